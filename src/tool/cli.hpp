// qd6tool's command line, defined once for the tool that chooses the family
// and for the two family builds that do the work. Knows no family.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace tool {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_PROBLEM = 1;  // a difference or a problem found
inline constexpr int EXIT_USAGE = 2;    // usage, or input that cannot be read

struct Options {
    std::string command;  // "show", "export", ...
    std::string family;   // "", "a" or "d"
    bool json = false;
    std::vector<std::string> inputs;  // the FILE operands
    std::string output;               // -o
    std::string base;                 // --base
    int group = 0;                    // --group, 0 = not given
    // The radio commands.
    std::vector<std::string> ports;   // --port, in the order given
    std::string from;                 // clone --from
    int mode = 0;                     // --mode: 0 leaves the factory data, 1 writes all
    bool no_backup = false;
    bool force = false;               // read: keep data of the other family
    // Not on the command line: no --family and no file, so each radio's own
    // data say its family (read, clone).
    bool family_from_radio = false;
    std::string name, address, comment;  // read: header texts of the file written
    // TLS lines: the server's CA and this side's certificate and key, over
    // the ports file's host lines for every TLS line of the run.
    std::string ca, cert, key;
    // Fleets.
    std::string roster;               // --roster: one row per radio, keyed by serial number
    bool roster_default = false;      // radios not in the roster take the template
    bool all_blocks = false;          // write every block, not only those that differ
    bool watch = false;               // program each radio plugged in, until Ctrl-C
    bool again = false;               // --watch: a radio seen before is written again
    std::string serial;               // history, restore: --serial
    std::string since;                // history --since
    std::string at;                   // restore --at
    std::vector<std::string> port_filter;  // history --port
};

// Parses argv. Returns -1 when the command is to run; otherwise the exit
// status, after --help or --version (on `out`) or a usage error (one line on `err`).
int parse_command_line(int argc, const char* const* argv, Options& options, std::ostream& out, std::ostream& err);

}  // namespace tool
