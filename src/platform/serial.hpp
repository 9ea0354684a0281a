// The serial port to the radio: a Linux tty (or the pseudo-terminal of the
// simulated radio) held raw at 9600 baud, 8 data bits, no parity, 2 stop bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/line_trace.hpp"

namespace platform {

// The device of COM1 (port 0) or COM2 (port 1): /dev/ttyS0 or /dev/ttyS1,
// unless QD6_COM1 / QD6_COM2 name another one, or a network line
// (tcp://HOST:PORT, rfc2217://HOST:PORT; platform::NamedLine opens either).
std::string serial_device_path(int port);
// The device of COM1 or COM2 when no variable names one (/dev/ttyS0, or COM1
// on Windows), and a USB serial adapter's usual name, for the help texts.
const char* default_serial_device(int port);
const char* example_adapter_device();

// The text shown when `path` cannot be opened for the reason `err` (an errno
// value), e.g. "/dev/ttyUSB0: Permission denied (join group dialout)".
std::string serial_open_error(const std::string& path, int err);

// For the handlers of the signals that end the program: every port still open
// gets back the settings it had before it was opened and loses the exclusive
// mark this program set on it (the lock goes with the process). Ports of any
// thread; async-signal-safe; the ports stay open.
void restore_serial_ports_for_exit();

// What a wait for input ended with.
enum class SerialWait { readable, timed_out, gone };

// A line to the radio: the serial port below, a network line, or a stand-in
// in tests and fuzzing. The radio link uses the data side only; whoever holds
// the line opens, checks and closes it through the same interface, whatever
// kind it is. A stand-in is open from the start and never fails: the
// defaults of the first group are its.
class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Opens the line `name` names and sets it up. False with error() set when
    // it cannot be opened or does not take 9600 baud, 8 data bits, 2 stop bits.
    virtual bool open(const std::string& /*name*/) { return true; }
    // Gives the line back as it was found; nothing more passes.
    virtual void close() {}
    virtual bool is_open() const { return true; }
    // Sets the line up again where it can be, and checks that it holds.
    virtual bool configure() { return true; }
    // Why the last open, set-up or transfer failed, with the line's name first.
    virtual const std::string& error() const;
    // True once the device has hung up or the connection dropped: nothing
    // more will pass.
    virtual bool gone() const { return false; }

    // Sends the bytes in one write() (continuing only after a partial write);
    // false when they cannot be sent.
    virtual bool write_all(const uint8_t* data, size_t n) = 0;
    // Reads what has arrived, without waiting: the count (0 for nothing), or -1
    // when the device has gone.
    virtual long read_some(uint8_t* buf, size_t n) = 0;
    // Blocks until input is waiting, `timeout_ms` has passed or the device has
    // gone; never returns early for a signal.
    virtual SerialWait wait_readable(uint32_t timeout_ms) = 0;
    // Discards everything received and not yet read.
    virtual void drain() = 0;
    // True when received bytes simply wait in the driver while the reader
    // sleeps, and one read takes all of them: a serial port. A network line
    // is read as its bytes come (the far end's sending waits on the
    // acknowledgements of what it sent; a TLS record a read).
    virtual bool keeps_bytes_while_asleep() const { return true; }
};

// Owns one open port. Opening takes the port for this program alone (a second
// programmer on the same device is refused) and sets the line up; closing
// gives the device back with the settings it had before.
class SerialPort : public SerialLine {
public:
    SerialPort();
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device `path` and sets the line up. False with error() set
    // when the device cannot be opened, is taken by another program or is not
    // a serial port.
    bool open(const std::string& path) override;
    void close() override;
    bool is_open() const override { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& error() const override { return error_; }
    bool gone() const override { return gone_; }
    // Sets the line up again (9600 8N2 raw) and checks that it took.
    bool configure() override;

    bool write_all(const uint8_t* data, size_t n) override;
    long read_some(uint8_t* buf, size_t n) override;
    SerialWait wait_readable(uint32_t timeout_ms) override;
    void drain() override;

private:
    bool fail(const std::string& text);
    void mark_gone(const char* what, int err);

    int fd_ = -1;
    int slot_ = -1;  // in the table of open ports the signal handlers restore
    LineTrace trace_;
    bool gone_ = false;
    bool have_saved_ = false;
    bool exclusive_ = false;  // this port set the device's exclusive mark
    bool said_readable_ = false;  // the last wait reported input
    std::string path_;
    std::string error_;
    // The system's own record of the open device: the settings it had before
    // open (and on Windows its handle, fd_ being 0 while it is open).
    struct Native;
    std::unique_ptr<Native> native_;
};

}  // namespace platform
