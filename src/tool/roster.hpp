// A fleet's roster: one template program, each radio its own values (its
// unit ID above all), one row per radio keyed by its serial number. The rows
// are applied to the template as `import` applies a YAML file, with the same
// checks and the same messages.
#pragma once
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "storage/program_file.hpp"
#include "tool/problem.hpp"
#include "tool/radio_run.hpp"

namespace tool {

struct RosterRow {
    int line = 0;                 // of the file, 1-based
    std::string serial;           // six digits, as the radio reports its serial number
    std::vector<std::pair<std::string, std::string>> values;  // export's keys and their texts
};

// Reads a roster: CSV (a header of serial_number and export's keys, then a
// row per radio) or YAML (a list of maps with the same keys). Problems of the
// file itself (a row without a serial number, a serial number twice, ...)
// go to `problems`.
std::vector<RosterRow> read_roster_text(const std::string& text, bool yaml, Problems& problems);

// The program each row gives the radio, built on `templ` with import's rules;
// `mode` 0 refuses keys of the factory data, which mode 0 leaves in the radio.
// EXIT_OK, else every problem on `err` as FILE:LINE: KEY: VALUE: MESSAGE and
// the status. Leaves the template as the program in memory.
int build_roster(const std::string& path, const LoadedProgram& templ, int mode, RosterImages& out, std::ostream& err);

// The serial number as a roster cell may hold it ("123" from a spreadsheet
// that dropped the zeros) in the radio's six digits; "" when it is none.
std::string roster_serial(const std::string& cell);

}  // namespace tool
