// Where the programs taken out of radios before they are written are kept.
#pragma once
#include <cstddef>
#include <ctime>
#include <string>

namespace tool {

// $XDG_STATE_HOME/qd6, else ~/.local/state/qd6 (HOME, else the user's
// entry in the password database); "" when neither can be found.
std::string state_directory();

// The most characters of a port's name a backup's file name carries.
inline constexpr size_t PORT_PART_LIMIT = 24;

// A port's name as a file name part: /dev/ttyUSB0 -> ttyUSB0,
// /dev/serial/by-id/usb-FTDI_X-if00-port0 -> usb-FTDI_X-if00-port0,
// tcp://shelf2:4001 -> tcp-shelf2-4001. Only letters, digits, '.', '_'
// and '-' remain, so no name can leave the backups directory; a name longer
// than PORT_PART_LIMIT keeps its start and its end, joined by "--".
std::string port_file_part(const std::string& port);

// backups/<date>-<time>-<port>-<serial number>.ROM under `state_dir`,
// e.g. .../backups/20261222-081500-ttyUSB0-123456.ROM.
std::string backup_path(const std::string& state_dir, std::time_t when, const std::string& port,
                        const std::string& serial_number);

// Makes `dir` and its missing parents (mode 0700 for new ones). "" when
// done, else the reason, with the path (a dangling link says where it goes).
std::string make_directories(const std::string& dir);

// A warning when other users may read `dir` (a radio's program is private);
// "" when only its owner may.
std::string readable_by_others(const std::string& dir);

// Creates dir/name with mode 0600 and writes `contents`, flushed to disk;
// never replaces a file (`exists` tells that one was there). False with the
// path and the reason.
bool write_new_private_file(const std::string& dir, const std::string& name, const std::string& contents,
                            std::string& error, bool& exists);

}  // namespace tool
