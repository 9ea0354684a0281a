#include "platform/line_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void LineTrace::start(const std::string& line) {
    stop();
    const char* file = std::getenv("QD6_TRACE");
    if (!file || !*file) return;
    fd_ = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    note("open", line);
}

void LineTrace::stop() {
    if (fd_ < 0) return;
    write_line("close", "");
    ::close(fd_);
    fd_ = -1;
}

void LineTrace::bytes(const char* what, const uint8_t* data, size_t n) {
    if (fd_ < 0) return;
    std::string hex;
    hex.reserve(3 * n);
    for (size_t i = 0; i < n; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02X", data[i]);
        hex += b;
    }
    write_line(what, hex);
}

void LineTrace::note(const char* what, const std::string& text) {
    if (fd_ < 0) return;
    write_line(what, text.empty() ? text : " " + text);
}

void LineTrace::write_line(const char* what, const std::string& rest) {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local {};
    localtime_r(&ts.tv_sec, &local);
    char stamp[32];
    int len = std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03ld %-5s", local.tm_hour, local.tm_min,
                            local.tm_sec, ts.tv_nsec / 1000000, what);
    std::string line(stamp, len > 0 ? static_cast<size_t>(len) : 0);
    line += rest;
    line += '\n';
    ssize_t ignored = ::write(fd_, line.data(), line.size());
    (void)ignored;
}

}  // namespace platform
