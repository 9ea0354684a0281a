// The running program among others on Windows.
#include "platform/process.hpp"

#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/win32/process_util.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

namespace {

// Ties the program to its console and to the programs it starts. Console queries turn a stdio
// stream into its Windows handle through handle_of and then ask the console about it. A
// StopRequestGuard lends its handler to on_stop_event through one global slot for as long as it
// lives. The first console whose mode is changed is remembered in two globals, so that an atexit
// handler can put the mode back.
void (*g_stop_handler)() = nullptr;

// Windows calls this on a thread of its own, so the handler runs beside whatever the main thread
// is doing. TRUE keeps the default handler from ending the program on Ctrl-C.
BOOL WINAPI on_stop_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        if (g_stop_handler) g_stop_handler();
        return TRUE;
    }
    return FALSE;
}

// The child has the console's Ctrl-C as this program had it; this one waits.
BOOL WINAPI ignore_while_child_runs(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// A null stream, or one with no file behind it, gives the invalid handle, on which the console
// calls fail; callers need no check of their own.
HANDLE handle_of(std::FILE* out) {
    const int fd = out ? _fileno(out) : -1;
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool plain_shell_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("_+=:,./\\-").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string shell_word(const std::string& word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) { return plain_shell_char(c); }))
        return word;
    // cmd.exe takes a word in double quotes whole; the program's C runtime
    // takes \" for a quote inside it. A control character cannot be typed:
    // it is shown as ?.
    std::string out = "\"";
    for (unsigned char c : word) {
        if (c < 0x20 || c == 0x7F) out += '?';
        else if (c == '"') out += "\\\"";
        else out += static_cast<char>(c);
    }
    // Backslashes before the closing quote would escape it: doubled.
    for (size_t n = word.size(); n > 0 && word[n - 1] == '\\'; --n) out += '\\';
    return out + "\"";
}

// Comes back only when the child could not be started, with the reason; otherwise the program ends
// here with the child's exit status.
std::string replace_process(const std::string& path, const std::vector<std::string>& args) {
    const std::wstring file = win32::program_file(path);
    std::wstring line = win32::command_line(file, args);
    // What is still buffered must come out before the child's first output.
    std::fflush(stdout);
    std::fflush(stderr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return "cannot start " + win32::narrow(file) + ": " + win32::system_message(GetLastError());
    SetConsoleCtrlHandler(ignore_while_child_runs, TRUE);
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    // Stays 1, a failure, if the exit code cannot be had.
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    ExitProcess(status);
}

bool is_program_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::program_file(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_terminal(std::FILE* out) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(out), &mode) != 0;
}

namespace {

HANDLE g_switched_console = INVALID_HANDLE_VALUE;
DWORD g_console_mode = 0;

void give_console_mode_back() {
    if (g_switched_console != INVALID_HANDLE_VALUE) SetConsoleMode(g_switched_console, g_console_mode);
}

}  // namespace

bool takes_terminal_sequences(std::FILE* out) {
    const HANDLE h = handle_of(out);
    DWORD mode = 0;
    if (!GetConsoleMode(h, &mode)) return false;
    // A second stream on the same console ends here, so the mode saved below stays the one from
    // before the switch.
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    if (!SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    if (g_switched_console == INVALID_HANDLE_VALUE) {
        g_switched_console = h;
        g_console_mode = mode;
        std::atexit(give_console_mode_back);
    }
    return true;
}

bool terminal_size(std::FILE* out, int& rows, int& columns) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(handle_of(out), &info)) return false;
    // The window's edges are inclusive: 0 to 119 is 120 columns.
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return rows > 0 && columns > 0;
}

// One guard at a time: the destructor empties the slot and does not bring back an earlier handler.
StopRequestGuard::StopRequestGuard(void (*handler)()) {
    g_stop_handler = handler;
    SetConsoleCtrlHandler(on_stop_event, TRUE);
}

StopRequestGuard::~StopRequestGuard() {
    SetConsoleCtrlHandler(on_stop_event, FALSE);
    g_stop_handler = nullptr;
}

}  // namespace platform
