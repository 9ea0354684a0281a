// Stand-ins for the DOS services the programs use.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Date {
    int year;   // four digits
    int month;  // 1-12
    int day;    // 1-31
};

// Today's local date; tests may fix it.
Date today();
void set_today_for_tests(std::optional<Date> date);

// Runs the user's shell ($SHELL, else /bin/sh) with the terminal handed over,
// and waits for it; `banner` (if any) is printed on the terminal first.
// Returns the shell's exit status, or -1 when it could not start.
int run_shell(const char* banner = nullptr);

// Starts `path` with the arguments (argv[0] is path) and waits for it, with the
// terminal handed over. Returns the exit status, or -1 with *error set when the
// program could not be started.
int run_program(const std::string& path, const std::vector<std::string>& args, std::string* error);

// The directory that holds this program's own executable file; "" when it
// cannot be told, with *error set to the system's reason (or "").
std::string own_directory(std::string* error);

}  // namespace platform
