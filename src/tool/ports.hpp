// The serial devices of this machine, as `qd6tool ports` lists them.
#pragma once
#include <string>
#include <vector>

namespace tool {

struct PortInfo {
    std::string device;    // /dev/ttyUSB0, or a network line tcp://HOST:PORT
    bool network = false;  // named in the ports file, served by ser2net elsewhere
    std::string note;      // the ports file's words about it
    std::string driver;    // ftdi_sio, cdc_acm, serial8250 ...
    std::string vendor_id; // USB vendor and product, hex as udev gives them
    std::string product_id;
    std::string vendor;    // names from the device or the USB database
    std::string product;
    std::string serial;    // the adapter's serial number
    std::string by_id;     // /dev/serial/by-id/... (stays the same across replugging)
    bool accessible = false;  // this user may open it for reading and writing
    std::string group;        // the device's group, to join when not accessible
    std::string owner;        // the device's owner
    bool group_may_use = true;  // its mode lets the group read and write it
    bool in_group = false;    // the user is in that group (a new login may be due)
    bool in_group_now = false;  // ... and this login has it already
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
