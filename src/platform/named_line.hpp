// The serial line a user names: a device path (/dev/ttyUSB0, the simulated
// radio's pseudo-terminal), tcp://HOST:PORT or rfc2217://HOST:PORT (a port on
// another machine served by ser2net). Owns whichever kind the name gives and
// is the line to the radio link, which never knows which kind it has.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/network_line.hpp"
#include "platform/serial.hpp"

namespace platform {

class NamedLine : public SerialLine {
public:
    NamedLine() = default;
    NamedLine(const NamedLine&) = delete;
    NamedLine& operator=(const NamedLine&) = delete;

    // Opens the line `name` names and sets it up. False with error() set when
    // it cannot be opened or does not take 9600 baud, 8 data bits, 2 stop bits.
    bool open(const std::string& name);
    void close();
    bool is_open() const { return network_ ? net_.is_open() : local_.is_open(); }
    // The name it was opened by.
    const std::string& path() const { return network_ ? net_.path() : local_.path(); }
    const std::string& error() const { return network_ ? net_.error() : local_.error(); }
    // True once the device has hung up or the connection dropped.
    bool gone() const { return network_ ? net_.gone() : local_.gone(); }
    // Sets the line up again where it can be, and checks that it holds.
    bool configure() { return network_ ? net_.configure() : local_.configure(); }
    bool is_network() const { return network_; }

    bool write_all(const uint8_t* data, size_t n) override { return line().write_all(data, n); }
    long read_some(uint8_t* buf, size_t n) override { return line().read_some(buf, n); }
    SerialWait wait_readable(uint32_t timeout_ms) override { return line().wait_readable(timeout_ms); }
    void drain() override { line().drain(); }

private:
    SerialLine& line() { return network_ ? static_cast<SerialLine&>(net_) : local_; }

    SerialPort local_;
    NetworkLine net_;
    bool network_ = false;
};

}  // namespace platform
