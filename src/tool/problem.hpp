// A problem in what the user gave qd6tool (a program file, a CSV channel
// list, a roster, the program in memory): where it is, what is wrong and
// what is allowed instead. Import, check, import-csv and the roster return
// these; the commands say them, one line each.
#pragma once
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace tool {

struct Problem {
    enum class Kind {
        error,    // refused: the file or the row is not taken
        note,     // taken; what a follow-up of the pages changed besides
        warning,  // taken, and worth a look
    };
    // Where: the line of the file (1-based; 0 for the file as a whole) and
    // the keys of the values it concerns, the one it is about first, as the
    // message names them: check gives export's keys ("common.busy_led"),
    // import and the roster the key as their lines show it (none: the line
    // or the file as a whole).
    int line = 0;
    std::vector<std::string> keys;
    // What: the value's text, what is wrong with it ("LIMIT ERROR"), and what
    // is allowed instead ("400.00000 to 520.00000 MHz"; "" where the message
    // says it all).
    std::string value;
    std::string message;
    std::string allowed;
    Kind kind = Kind::error;

    Problem() = default;
    Problem(int at, std::vector<std::string> keys_concerned, std::string value_text, std::string what,
            std::string allowed_instead = "", Kind of_kind = Kind::error)
        : line(at), keys(std::move(keys_concerned)), value(std::move(value_text)), message(std::move(what)),
          allowed(std::move(allowed_instead)), kind(of_kind) {}

    // The key it is about; "" for none.
    const std::string& key() const;
    // What and what is allowed: "LIMIT ERROR, allowed 400.00000 to 520.00000 MHz".
    std::string text() const;
    // `more` at the end of text(): " (with common.on_time at line 4)".
    void add_to_text(const std::string& more);
};

using Problems = std::vector<Problem>;

// The keys of a problem about the value `key` ("" for none).
std::vector<std::string> problem_keys(const std::string& key);

// "KEY: VALUE: TEXT", of each part what there is, as printable text.
std::string problem_text(const Problem& p);
// "FILE:LINE: KEY: VALUE: TEXT", "note: " before the key of a note; `file`
// as it is to be shown.
std::string problem_line(const std::string& file, const Problem& p);
// Each problem as problem_line, one a line.
void print_problems(const std::string& file, const Problems& problems, std::ostream& err);

bool any_error(const Problems& problems);

}  // namespace tool
