/*
 * Appends one time-stamped text line per event to a trace file while tracing is on. A non-negative
 * fd_ is what marks it as on: start() sets it, stop() clears it, and the calls between do nothing
 * without it.
 */
#include "platform/line_trace.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/trace_file.hpp"

namespace platform {

void LineTrace::start(const std::string& line) {
    stop();
    const char* file = std::getenv("QD6_TRACE");
    if (!file || !*file) return;
    fd_ = trace_file::open(file);
    note("open", line);
}

void LineTrace::stop() {
    if (fd_ < 0) return;
    write_line("close", "");
    trace_file::close(fd_);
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

// Expects fd_ to be open, as its callers check. Short names are padded to five characters, so "TX"
// and "close" line up.
void LineTrace::write_line(const char* what, const std::string& rest) {
    std::string name = what;
    if (name.size() < 5) name.resize(5, ' ');
    std::string line = trace_file::time_of_day() + " " + name + rest + '\n';
    trace_file::append(fd_, line);
}

}  // namespace platform
