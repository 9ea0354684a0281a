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
// SIGTERM, SIGHUP and SIGINT that come meanwhile are passed on to the child,
// which is waited for all the same (so that it gives back the port and the
// terminal); signal_passed_on() then tells the last of them, the terminal is
// left as the child left it, and the caller is to end with end_by_signal().
int run_program(const std::string& path, const std::vector<std::string>& args, std::string* error);
// The signal the last run_program passed on to its child; 0 when none came.
int signal_passed_on();
// Ends this program as `sig` would have: the screen shut down (the terminal as
// the user had it), the ports and the files in hand given back, then the
// signal's own end (exit status 128 + sig to a shell).
[[noreturn]] void end_by_signal(int sig);
// The last step of both: `sig` with its default action, delivered now (async-
// signal-safe, for the signal handlers too).
[[noreturn]] void raise_default_signal(int sig);

// The directory that holds this program's own executable file; "" when it
// cannot be told, with *error set to the system's reason (or "").
std::string own_directory(std::string* error);

}  // namespace platform
