// The running program among others on POSIX.
#include "platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// StopRequestGuard walks this array and g_old by the same index, so g_old[i] holds the former
// action of STOP_SIGNALS[i].
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
void (*g_stop_handler)() = nullptr;
struct sigaction g_old[std::size(STOP_SIGNALS)] {};

extern "C" void on_stop_signal(int) {
    if (g_stop_handler) g_stop_handler();
}

// A space, $, * or a byte above 0x7F is not among these, so a word holding one gets quoted.
bool plain_shell_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("@%_+=:,./-").find(static_cast<char>(c)) != std::string_view::npos;
}

bool control_char(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string shell_word(const std::string& word) {
    // An empty word fails this test and comes out as '', since unquoted it would vanish from the
    // command line.
    if (!word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) { return plain_shell_char(c); }))
        return word;
    if (std::any_of(word.begin(), word.end(), [](unsigned char c) { return control_char(c); })) {
        std::string out = "$'";
        for (unsigned char c : word) {
            // A tab becomes \x09 and a quote \x27; a bare backslash would be read as the start of
            // an escape.
            if (control_char(c) || c == '\'' || c == '\\') {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "'";
    }
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // one and reopens it: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string replace_process(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv failed, as on success it does not return.
    return "cannot start " + path + ": " + std::strerror(errno);
}

bool is_program_file(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool is_terminal(std::FILE* out) { return out && isatty(fileno(out)) == 1; }

bool takes_terminal_sequences(std::FILE* out) { return is_terminal(out); }

bool terminal_size(std::FILE* out, int& rows, int& columns) {
    winsize w{};
    const int fd = out ? fileno(out) : -1;
    // A size of 0 counts as unknown; rows and columns are then left untouched.
    if (fd < 0 || ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return false;
    rows = w.ws_row;
    columns = w.ws_col;
    return true;
}

StopRequestGuard::StopRequestGuard(void (*handler)()) {
    // Set before the signals are redirected, so that one arriving at once finds the handler.
    g_stop_handler = handler;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i) sigaction(STOP_SIGNALS[i], &sa, &g_old[i]);
}

StopRequestGuard::~StopRequestGuard() {
    // The former actions come back before the pointer is cleared; the other way round, a signal in
    // between would be swallowed.
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i) sigaction(STOP_SIGNALS[i], &g_old[i], nullptr);
    g_stop_handler = nullptr;
}

}  // namespace platform
