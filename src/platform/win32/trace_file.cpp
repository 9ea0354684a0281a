// The line trace's file and clock on Windows.
#include "platform/trace_file.hpp"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/win32/wide.hpp"

namespace platform::trace_file {

// Opens the trace in binary for appending, so earlier lines stay and "\n" is written as it is;
// append and close take the C runtime descriptor returned here, which child processes do not
// inherit.
int open(const char* path) {
    return _wopen(win32::widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

void append(int file, const std::string& text) { (void)_write(file, text.data(), static_cast<unsigned>(text.size())); }

void close(int file) { _close(file); }

std::string time_of_day() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // "23:59:59.999" is 12 characters, which leaves room for the terminator.
    char stamp[16];
    int len = std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond,
                            t.wMilliseconds);
    return std::string(stamp, len > 0 ? static_cast<size_t>(len) : 0);
}

}  // namespace platform::trace_file
