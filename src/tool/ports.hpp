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
    // A TLS line (tls://, rfc2217+tls://), from its host line's files.
    bool tls = false;
    std::string server_check;    // "pinned", "ca" or "system" (the system's CAs)
    std::string server_subject;  // of the pinned certificate, or of the CA
    std::string server_expires;  // YYYY-MM-DD, " (expired)" after it when past
    bool client_cert = false;    // a client certificate is set
    std::string client_subject;
    std::string tls_problem;     // a file that cannot be used, or the host line's fault
};

// The devices /dev/ttyS* (only those with a UART behind them), /dev/ttyUSB*
// and /dev/ttyACM*, sorted by name, from the system's device database.
std::vector<PortInfo> list_serial_ports();

// The network lines named in the ports file ($XDG_CONFIG_HOME/qd6/ports, else
// ~/.config/qd6/ports): one tcp://, rfc2217://, tls:// or rfc2217+tls://
// name a line, then words of its own; blank lines and lines starting with #
// are skipped, and so are host lines (the TLS files of a host), whose faults
// go to `problems` as well. A line that is not such a name goes to `problems`
// ("FILE:LINE: ..."). They are listed, not tried: a ser2net port takes one
// connection, which may be a transfer's; a TLS line shows what its files say.
std::vector<PortInfo> network_ports_from(const std::string& path, std::vector<std::string>& problems);
std::string ports_file_path();

// True for the device names the list takes: ttyS<n>, ttyUSB<n>, ttyACM<n>.
bool is_listed_tty_name(const std::string& name);

// One line per port for a reader, or a short line when there are none.
std::string format_ports_text(const std::vector<PortInfo>& ports);
std::string format_ports_json(const std::vector<PortInfo>& ports);

}  // namespace tool
