// QD6_TRACE=FILE: every byte a serial line sends and receives, with the time,
// appended to FILE; a support aid, the same for local and network lines.
// Nothing is written when the variable is not set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class LineTrace {
public:
    LineTrace() = default;
    ~LineTrace() { stop(); }
    LineTrace(const LineTrace&) = delete;
    LineTrace& operator=(const LineTrace&) = delete;

    // Opens the file QD6_TRACE names, if any, with an "open" line for `line`.
    void start(const std::string& line);
    // A "close" line, and the file is closed.
    void stop();
    // One line: the time, `what` ("TX", "RX") and the bytes in hex.
    void bytes(const char* what, const uint8_t* data, size_t n);
    // One line: the time, `what` ("gone", ...) and a remark.
    void note(const char* what, const std::string& text);

private:
    void write_line(const char* what, const std::string& rest);

    int fd_ = -1;
};

}  // namespace platform
