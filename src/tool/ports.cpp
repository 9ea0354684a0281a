#include "tool/ports.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <grp.h>
#include <libudev.h>
#include <linux/serial.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/network_line.hpp"
#include "platform/tls_settings.hpp"
#include "tool/show.hpp"

namespace tool {
namespace {

bool has_number_after(const std::string& name, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (name.size() <= n || name.compare(0, n, prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<long>(n), name.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string text_or_empty(const char* s) { return s ? s : ""; }

std::string property(udev_device* dev, const char* key) {
    return text_or_empty(udev_device_get_property_value(dev, key));
}

// The first of the device's links under /dev/serial/by-id/.
std::string by_id_link(udev_device* dev) {
    for (udev_list_entry* e = udev_device_get_devlinks_list_entry(dev); e; e = udev_list_entry_get_next(e)) {
        std::string link = text_or_empty(udev_list_entry_get_name(e));
        if (link.rfind("/dev/serial/by-id/", 0) == 0) return link;
    }
    return "";
}

// The driver of the nearest device above the tty that has one.
std::string driver_of(udev_device* dev) {
    std::string usb = property(dev, "ID_USB_DRIVER");
    if (!usb.empty()) return usb;
    for (udev_device* p = udev_device_get_parent(dev); p; p = udev_device_get_parent(p)) {
        const char* d = udev_device_get_driver(p);
        // "ctrl" and "port" are the serial core's own devices, not the hardware's.
        if (d && std::strcmp(d, "port") != 0 && std::strcmp(d, "ctrl") != 0) return d;
    }
    return "";
}

// A legacy ttyS port answers when the kernel found a UART at it. When the
// device cannot be opened to ask, a port behind the generic platform device
// is taken to be one of the placeholder ports every kernel creates.
bool uart_present(const std::string& devnode, udev_device* dev) {
    int fd = ::open(devnode.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        serial_struct ss {};
        bool known = ::ioctl(fd, TIOCGSERIAL, &ss) == 0;
        ::close(fd);
        if (known) return ss.type != PORT_UNKNOWN;
        return true;
    }
    udev_device* parent = udev_device_get_parent(dev);
    const char* sub = parent ? udev_device_get_subsystem(parent) : nullptr;
    return !(sub && std::strcmp(sub, "platform") == 0);
}

bool user_in_group(gid_t gid) {
    if (getegid() == gid) return true;
    int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    n = getgroups(n, groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(n, 0), gid) != groups.begin() + std::max(n, 0);
}

// True when the user's entry in the group database puts them in `gid`,
// whether or not this login has it yet.
bool listed_in_group(gid_t gid) {
    passwd* pw = getpwuid(getuid());
    if (!pw) return false;
    int n = 64;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) < 0) {
        groups.resize(static_cast<size_t>(n));
        if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) < 0) return false;
    }
    return std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

void fill_access(PortInfo& p) {
    p.accessible = ::access(p.device.c_str(), R_OK | W_OK) == 0;
    struct stat st {};
    if (::stat(p.device.c_str(), &st) != 0) return;
    if (group* g = getgrgid(st.st_gid)) p.group = g->gr_name;
    if (passwd* pw = getpwuid(st.st_uid)) p.owner = pw->pw_name;
    p.group_may_use = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    p.in_group_now = user_in_group(st.st_gid);
    p.in_group = p.in_group_now || listed_in_group(st.st_gid);
}

// How to get at a port this user may not open: join its group only where
// that group may read and write it, log in again only where the user joined
// it since this login began.
std::string access_advice(const PortInfo& p) {
    if (p.group.empty()) return "no access";
    if (!p.group_may_use)
        return "no access (only " + (p.owner.empty() ? std::string("its owner") : p.owner) + " may open it)";
    if (p.in_group_now) return "no access";
    if (p.in_group) return "no access (you are in group " + p.group + ": log in again)";
    return "no access (join group " + p.group + ")";
}

PortInfo describe(udev_device* dev, const std::string& devnode) {
    PortInfo p;
    p.device = devnode;
    p.driver = driver_of(dev);
    p.vendor_id = property(dev, "ID_VENDOR_ID");
    p.product_id = property(dev, "ID_MODEL_ID");
    p.vendor = property(dev, "ID_VENDOR_FROM_DATABASE");
    if (p.vendor.empty()) p.vendor = property(dev, "ID_VENDOR");
    p.product = property(dev, "ID_MODEL_FROM_DATABASE");
    if (p.product.empty()) p.product = property(dev, "ID_MODEL");
    p.serial = property(dev, "ID_SERIAL_SHORT");
    p.by_id = by_id_link(dev);
    fill_access(p);
    return p;
}

// A TLS line's server check and client certificate, as its files give them.
void fill_tls(PortInfo& p, const std::string& host, const std::string& ports_file) {
    p.tls = true;
    platform::TlsFiles files;
    if (!platform::tls_files_from(ports_file, host, files, p.tls_problem)) return;
    const std::string& anchor = !files.ca.empty() ? files.ca : files.server_cert;
    p.server_check = anchor.empty() ? "system" : files.ca.empty() ? "pinned" : "ca";
    platform::CertificateSummary c;
    if (!anchor.empty()) {
        if (!platform::summarize_certificate(anchor, c, p.tls_problem)) return;
        p.server_subject = c.subject;
        p.server_expires = c.expires + (c.expired ? " (expired)" : "");
    }
    p.client_cert = !files.cert.empty();
    if (p.client_cert) {
        if (!platform::summarize_certificate(files.cert, c, p.tls_problem)) return;
        p.client_subject = c.subject;
    }
}

std::string tls_fields(const PortInfo& p) {
    if (!p.tls_problem.empty()) return "  TLS files: " + p.tls_problem;
    std::string s = "  server ";
    if (p.server_check == "system") s += "from the system's CAs";
    else s += (p.server_check == "ca" ? "from CA " : "") + p.server_subject + " until " + p.server_expires;
    s += p.client_cert ? "  client certificate " + p.client_subject : "  no client certificate";
    return s;
}

void add_field(std::string& line, const char* label, const std::string& value) {
    if (value.empty()) return;
    line += "  ";
    line += label;
    line += value;
}

}  // namespace

std::string ports_file_path() { return platform::ports_file_path(); }

std::vector<PortInfo> network_ports_from(const std::string& path, std::vector<std::string>& problems) {
    std::vector<PortInfo> ports;
    std::ifstream in(path);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::istringstream words(text);
        std::string name;
        if (!(words >> name) || name[0] == '#' || platform::is_tls_host_entry(name)) continue;
        platform::NetworkAddress address;
        std::string error;
        if (!platform::is_network_line_name(name) || !platform::parse_network_line_name(name, address, error)) {
            problems.push_back(path + ":" + std::to_string(number) + ": " + name + ": " +
                               (error.empty() ? "not a tcp://, rfc2217://, tls:// or rfc2217+tls://HOST:PORT line" : error));
            continue;
        }
        PortInfo p;
        p.device = name;
        p.network = true;
        std::getline(words >> std::ws, p.note);
        if (address.tls) fill_tls(p, address.host, path);
        ports.push_back(p);
    }
    for (std::string& problem : platform::tls_host_entry_problems(path)) problems.push_back(std::move(problem));
    return ports;
}

bool is_listed_tty_name(const std::string& name) {
    return has_number_after(name, "ttyS") || has_number_after(name, "ttyUSB") || has_number_after(name, "ttyACM");
}

std::vector<PortInfo> list_serial_ports() {
    std::vector<PortInfo> ports;
    udev* u = udev_new();
    if (!u) return ports;
    udev_enumerate* en = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(en, "tty");
    udev_enumerate_scan_devices(en);
    for (udev_list_entry* e = udev_enumerate_get_list_entry(en); e; e = udev_list_entry_get_next(e)) {
        udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(e));
        if (!dev) continue;
        std::string name = text_or_empty(udev_device_get_sysname(dev));
        std::string devnode = text_or_empty(udev_device_get_devnode(dev));
        if (devnode.empty()) devnode = "/dev/" + name;
        bool take = is_listed_tty_name(name) && (name.rfind("ttyS", 0) != 0 || uart_present(devnode, dev));
        if (take) ports.push_back(describe(dev, devnode));
        udev_device_unref(dev);
    }
    udev_enumerate_unref(en);
    udev_unref(u);
    std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) { return a.device < b.device; });
    return ports;
}

std::string format_ports_text(const std::vector<PortInfo>& ports) {
    if (ports.empty()) return "no serial ports found (a USB adapter shows up as /dev/ttyUSB0 once plugged in)\n";
    std::string out;
    for (const PortInfo& p : ports) {
        std::string line = p.device;
        if (p.network) {
            line += p.tls ? "  network line (ser2net), TLS, not tried" + tls_fields(p) : "  network line (ser2net), not tried";
            add_field(line, "", p.note);
            out += line + "\n";
            continue;
        }
        add_field(line, "driver ", p.driver);
        if (!p.vendor_id.empty()) add_field(line, "usb ", p.vendor_id + ":" + p.product_id);
        std::string name = p.vendor;
        if (!p.product.empty()) name += (name.empty() ? "" : " ") + p.product;
        add_field(line, "", name);
        add_field(line, "serial ", p.serial);
        add_field(line, "", p.by_id);
        line += p.accessible ? "  ok" : "  " + access_advice(p);
        out += line + "\n";
    }
    return out;
}

std::string format_ports_json(const std::vector<PortInfo>& ports) {
    std::string out = "[";
    for (size_t i = 0; i < ports.size(); ++i) {
        const PortInfo& p = ports[i];
        out += i ? ",\n {" : "\n {";
        out += "\"device\": " + json_string(p.device) + ", \"network\": " + (p.network ? "true" : "false") +
               ", \"note\": " + json_string(p.note) + ", \"driver\": " + json_string(p.driver) +
               ", \"vendor_id\": " + json_string(p.vendor_id) + ", \"product_id\": " + json_string(p.product_id) +
               ", \"vendor\": " + json_string(p.vendor) + ", \"product\": " + json_string(p.product) +
               ", \"serial\": " + json_string(p.serial) + ", \"by_id\": " + json_string(p.by_id) +
               ", \"accessible\": " + (p.accessible ? "true" : "false") + ", \"group\": " + json_string(p.group) +
               ", \"owner\": " + json_string(p.owner) + ", \"group_may_use\": " + (p.group_may_use ? "true" : "false") +
               ", \"in_group\": " + (p.in_group ? "true" : "false") + ", \"tls\": " + (p.tls ? "true" : "false") +
               ", \"server_check\": " + json_string(p.server_check) +
               ", \"server_subject\": " + json_string(p.server_subject) +
               ", \"server_expires\": " + json_string(p.server_expires) +
               ", \"client_certificate\": " + (p.client_cert ? "true" : "false") +
               ", \"client_subject\": " + json_string(p.client_subject) +
               ", \"tls_problem\": " + json_string(p.tls_problem) + "}";
    }
    return out + (ports.empty() ? "]\n" : "\n]\n");
}

}  // namespace tool
