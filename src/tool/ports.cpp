#include "tool/ports.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/network_line.hpp"
#include "platform/port_list.hpp"
#include "platform/whole_files.hpp"
#include "tool/show.hpp"

namespace tool {
namespace {

void add_field(std::string& line, const char* label, const std::string& value) {
    if (value.empty()) return;
    line += "  ";
    line += label;
    line += value;
}

}  // namespace

std::string ports_file_path() {
    const std::string dir = platform::user_config_directory();
    return dir.empty() ? "" : dir + "/ports";
}

std::vector<PortInfo> network_ports_from(const std::string& path, std::vector<std::string>& problems) {
    std::vector<PortInfo> ports;
    std::ifstream in(path);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::istringstream words(text);
        std::string name;
        if (!(words >> name) || name[0] == '#') continue;
        platform::NetworkAddress address;
        std::string error;
        if (!platform::is_network_line_name(name) || !platform::parse_network_line_name(name, address, error)) {
            problems.push_back(path + ":" + std::to_string(number) + ": " + name + ": " +
                               (error.empty() ? "not a tcp://HOST:PORT or rfc2217://HOST:PORT line" : error));
            continue;
        }
        PortInfo p;
        p.device = name;
        p.network = true;
        std::getline(words >> std::ws, p.note);
        ports.push_back(p);
    }
    return ports;
}

bool is_listed_tty_name(const std::string& name) { return platform::is_listed_tty_name(name); }

std::vector<PortInfo> list_serial_ports() {
    std::vector<PortInfo> ports;
    for (platform::SystemSerialPort& found : platform::system_serial_ports()) {
        PortInfo p;
        static_cast<platform::SystemSerialPort&>(p) = std::move(found);
        ports.push_back(std::move(p));
    }
    return ports;
}

std::string format_ports_text(const std::vector<PortInfo>& ports) {
    if (ports.empty())
        return std::string("no serial ports found (a USB adapter shows up as ") + platform::usb_adapter_appears_as() +
               " once plugged in)\n";
    std::string out;
    for (const PortInfo& p : ports) {
        std::string line = p.device;
        if (p.network) {
            line += "  network line (ser2net), not tried";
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
        if (p.accessible) {
            line += "  ok";
        } else if (!p.group.empty() && p.in_group) {
            line += "  no access (you are in group " + p.group + ": log in again)";
        } else if (!p.group.empty()) {
            line += "  no access (join group " + p.group + ")";
        } else if (p.in_use) {
            line += "  in use by another program";
        } else {
            line += "  no access";
        }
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
               ", \"in_group\": " + (p.in_group ? "true" : "false") + ", \"in_use\": " + (p.in_use ? "true" : "false") +
               "}";
    }
    return out + (ports.empty() ? "]\n" : "\n]\n");
}

}  // namespace tool
