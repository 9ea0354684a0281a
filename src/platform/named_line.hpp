// The serial line a user names: a device path (/dev/ttyUSB0, the simulated
// radio's pseudo-terminal), tcp://HOST:PORT or rfc2217://HOST:PORT (a port on
// another machine served by ser2net). Holds the one line the name's form
// gives and passes everything to it: the radio link never knows which kind it
// has.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial.hpp"

namespace platform {

class NamedLine : public SerialLine {
public:
    NamedLine() = default;
    NamedLine(const NamedLine&) = delete;
    NamedLine& operator=(const NamedLine&) = delete;

    bool open(const std::string& name) override;
    void close() override;
    bool is_open() const override { return line_ && line_->is_open(); }
    // The name it was opened by.
    const std::string& path() const { return name_; }
    const std::string& error() const override { return line_ ? line_->error() : SerialLine::error(); }
    bool gone() const override { return line_ && line_->gone(); }
    bool configure() override { return line_ && line_->configure(); }
    bool is_network() const { return network_; }

    bool write_all(const uint8_t* data, size_t n) override { return line_ && line_->write_all(data, n); }
    long read_some(uint8_t* buf, size_t n) override { return line_ ? line_->read_some(buf, n) : -1; }
    SerialWait wait_readable(uint32_t timeout_ms) override {
        return line_ ? line_->wait_readable(timeout_ms) : SerialWait::gone;
    }
    void drain() override {
        if (line_) line_->drain();
    }
    bool keeps_bytes_while_asleep() const override { return !line_ || line_->keeps_bytes_while_asleep(); }

private:
    std::unique_ptr<SerialLine> line_;
    std::string name_;
    bool network_ = false;
};

}  // namespace platform
