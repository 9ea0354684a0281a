// The running program among others: starting another in its place, the
// terminal it writes to, and the user's request to stop (Ctrl-C).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Runs the program `path` (its extension may be left off on Windows) with
// `args` (argv[0] first) in place of this one, with the same standard files:
// on POSIX by exec, on Windows by starting it, waiting and ending with its
// exit status. Returns only when it could not be started, with the reason.
std::string replace_process(const std::string& path, const std::vector<std::string>& args);

// True when `path` is a program this user may start (on Windows its .exe
// when the name has no extension).
bool is_program_file(const std::string& path);

// `word` as the user's shell takes it back as one word, for a command shown
// to be typed again: POSIX sh's quoting (bash's $'...' for control
// characters); on Windows cmd.exe's double quotes.
std::string shell_word(const std::string& word);

// True when `out` is a terminal (a console on Windows).
bool is_terminal(std::FILE* out);
// True when `out` is a terminal that takes the escape sequences of a live
// view (cursor up, erase to the end of the line); a Windows console is
// switched to take them until the program ends.
bool takes_terminal_sequences(std::FILE* out);
// The terminal's rows and columns; false when `out` is none or cannot tell.
bool terminal_size(std::FILE* out, int& rows, int& columns);

// While one lives, the user's requests to stop (Ctrl-C; on POSIX also
// SIGTERM, SIGHUP and SIGQUIT, on Windows Ctrl-Break and the console closing) call
// `handler` instead of ending the program. The handler runs in a signal
// handler or a thread of the system's: it may only set atomics, give the
// serial ports back (restore_serial_ports_for_exit) and end with std::_Exit.
class StopRequestGuard {
public:
    explicit StopRequestGuard(void (*handler)());
    ~StopRequestGuard();
    StopRequestGuard(const StopRequestGuard&) = delete;
    StopRequestGuard& operator=(const StopRequestGuard&) = delete;
};

}  // namespace platform
