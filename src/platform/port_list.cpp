// The serial ports of this machine from udev, the system's device database.
#include "platform/port_list.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <libudev.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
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

void fill_access(SystemSerialPort& p) {
    p.accessible = ::access(p.device.c_str(), R_OK | W_OK) == 0;
    struct stat st {};
    if (::stat(p.device.c_str(), &st) != 0) return;
    if (group* g = getgrgid(st.st_gid)) p.group = g->gr_name;
    if (passwd* pw = getpwuid(st.st_uid)) p.owner = pw->pw_name;
    p.group_may_use = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    p.in_group_now = user_in_group(st.st_gid);
    p.in_group = p.in_group_now || listed_in_group(st.st_gid);
}

SystemSerialPort describe(udev_device* dev, const std::string& devnode) {
    SystemSerialPort p;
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

}  // namespace

bool is_listed_tty_name(const std::string& name) {
    return has_number_after(name, "ttyS") || has_number_after(name, "ttyUSB") || has_number_after(name, "ttyACM");
}

std::vector<SystemSerialPort> system_serial_ports() {
    std::vector<SystemSerialPort> ports;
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
    std::sort(ports.begin(), ports.end(), [](const SystemSerialPort& a, const SystemSerialPort& b) { return a.device < b.device; });
    return ports;
}

const char* usb_adapter_appears_as() { return "/dev/ttyUSB0"; }

}  // namespace platform
