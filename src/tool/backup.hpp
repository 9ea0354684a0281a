// Where the programs taken out of radios before they are written are kept.
#pragma once
#include <ctime>
#include <string>

namespace tool {

// $XDG_STATE_HOME/qd6, else ~/.local/state/qd6 (HOME, else the user's
// entry in the password database); "" when neither can be found.
std::string state_directory();

// A port's name as a file name part: /dev/ttyUSB0 -> ttyUSB0,
// /dev/serial/by-id/usb-FTDI_X-if00-port0 -> usb-FTDI_X-if00-port0,
// tcp://shelf2:4001 -> tcp-shelf2-4001. Only letters, digits, '.', '_'
// and '-' remain, so no name can leave the backups directory.
std::string port_file_part(const std::string& port);

// backups/<date>-<time>-<port>-<serial number>.ROM under `state_dir`,
// e.g. .../backups/20261222-081500-ttyUSB0-123456.ROM.
std::string backup_path(const std::string& state_dir, std::time_t when, const std::string& port,
                        const std::string& serial_number);

// Makes `dir` and its missing parents (mode 0700 for new ones). "" when
// done, else the reason.
std::string make_directories(const std::string& dir);

}  // namespace tool
