// The serial devices of this machine, as `qd6tool ports` lists them.
#pragma once
#include <string>
#include <vector>

#include "platform/port_list.hpp"

namespace tool {

// A port of this machine as the system describes it (platform::SystemSerialPort:
// device, driver, USB vendor and product, serial number, access), or a
// network line named in the ports file.
struct PortInfo : platform::SystemSerialPort {
    bool network = false;  // named in the ports file, served by ser2net elsewhere
    std::string note;      // the ports file's words about it
};

// The devices /dev/ttyS* (only those with a UART behind them), /dev/ttyUSB*
// and /dev/ttyACM*, sorted by name, from the system's device database.
std::vector<PortInfo> list_serial_ports();

// The network lines named in the ports file ($XDG_CONFIG_HOME/qd6/ports, else
// ~/.config/qd6/ports): one tcp:// or rfc2217:// name a line, then words of
// its own; blank lines and lines starting with # are skipped. A line that is
// not such a name goes to `problems` ("FILE:LINE: ..."). They are listed, not
// tried: a ser2net port takes one connection, which may be a transfer's.
std::vector<PortInfo> network_ports_from(const std::string& path, std::vector<std::string>& problems);
std::string ports_file_path();

// True for the device names the list takes: ttyS<n>, ttyUSB<n>, ttyACM<n>.
bool is_listed_tty_name(const std::string& name);

// One line per port for a reader, or a short line when there are none.
std::string format_ports_text(const std::vector<PortInfo>& ports);
std::string format_ports_json(const std::vector<PortInfo>& ports);

}  // namespace tool
