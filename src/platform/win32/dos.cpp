// The DOS services on Windows: the date, child programs and the command shell.
#include "platform/dos.hpp"

#include <cstdio>
#include <cwchar>

#include "platform/files.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"
#include "platform/win32/process_util.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

namespace {
std::optional<Date> g_fixed_today;

// Starts the program itself, never one found on PATH, on this console, and
// waits; the caller has handed the console over.
int spawn_and_wait(const std::wstring& file, const std::vector<std::string>& args, const std::string& shown,
                   std::string* error) {
    std::wstring line = win32::command_line(file, args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        if (error) *error = shown + ": " + win32::system_message(GetLastError());
        return -1;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    return static_cast<int>(status);
}

}  // namespace

Date today() {
    if (g_fixed_today) return *g_fixed_today;
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return Date{local.wYear, local.wMonth, local.wDay};
}

void set_today_for_tests(std::optional<Date> date) { g_fixed_today = date; }

int run_program(const std::string& path, const std::vector<std::string>& args, std::string* error) {
    suspend_screen();
    const std::wstring file = win32::program_file(path);
    int rc = spawn_and_wait(file, args, win32::narrow(file), error);
    resume_screen();
    return rc;
}

// The console's Ctrl-C and Ctrl-Break reach the child as they reach this
// program, which lets them by while it waits: nothing is passed on.
int signal_passed_on() { return 0; }

void end_by_signal(int sig) {
    shutdown_screen();
    restore_serial_ports_for_exit();
    remove_copies_for_exit();
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(128 + sig));
}

int run_shell(const char* banner) {
    wchar_t comspec[MAX_PATH] = {};
    std::wstring shell;
    const DWORD n = GetEnvironmentVariableW(L"COMSPEC", comspec, MAX_PATH);
    if (n > 0 && n < MAX_PATH) shell = comspec;
    wchar_t system_dir[MAX_PATH] = {};
    const UINT m = GetSystemDirectoryW(system_dir, MAX_PATH);
    const std::wstring fallback = std::wstring(system_dir, m) + L"\\cmd.exe";
    if (shell.empty()) shell = fallback;
    std::string error;
    suspend_screen();
    if (banner) {
        std::fputs(banner, stdout);
        std::fflush(stdout);
    }
    int rc = spawn_and_wait(shell, {win32::narrow(shell)}, win32::narrow(shell), &error);
    if (rc < 0 && shell != fallback) rc = spawn_and_wait(fallback, {win32::narrow(fallback)}, "cmd.exe", &error);
    resume_screen();
    return rc;
}

std::string own_directory(std::string* error) {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            if (error) *error = win32::system_message(GetLastError());
            return "";
        }
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);  // the path filled the buffer: it may be cut
    }
    const size_t slash = buf.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        if (error) error->clear();
        return "";
    }
    return win32::narrow(buf.substr(0, slash));
}

}  // namespace platform
