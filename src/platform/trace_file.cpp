// The line trace's file and clock on POSIX.
#include "platform/trace_file.hpp"

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace platform::trace_file {

// The leading :: reaches the system call, as a plain open would find this namespace's own.
// O_APPEND puts each write at the file's current end.
int open(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }

void append(int file, const std::string& text) {
    // One write for the whole text; a failed or short one is not reported to the caller.
    ssize_t ignored = ::write(file, text.data(), text.size());
    (void)ignored;
}

void close(int file) { ::close(file); }

std::string time_of_day() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local {};
    localtime_r(&ts.tv_sec, &local);
    char stamp[16];
    // Nanoseconds are cut, not rounded, to milliseconds: 45600000 gives "045". The usual 12
    // characters and the terminator fit in 16.
    int len = std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec,
                            ts.tv_nsec / 1000000);
    return std::string(stamp, len > 0 ? static_cast<size_t>(len) : 0);
}

}  // namespace platform::trace_file
