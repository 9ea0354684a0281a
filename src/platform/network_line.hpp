// A serial line on another machine, served by ser2net: `tcp://HOST:PORT`
// (raw: ser2net's side of the port is set to 9600 baud, 8 data bits, no
// parity, 2 stop bits) or `rfc2217://HOST:PORT` (telnet with the
// serial-control option: this side sets 9600 8N2, DTR and RTS itself and
// checks what the server took); `tls://HOST:PORT` and
// `rfc2217+tls://HOST:PORT` are the same inside TLS, to ser2net's ssl
// accepter (see tls_line.hpp). To the radio link it is a serial line like
// any other. It connects only to the host named and listens on nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/line_trace.hpp"
#include "platform/serial.hpp"
#include "platform/telnet.hpp"
#include "platform/tls_line.hpp"

namespace platform {

// A network line's name taken apart.
struct NetworkAddress {
    bool rfc2217 = false;
    bool tls = false;
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    std::string port;  // digits, 1 to 65535
};

// True when `name` names a network line (it begins with tcp://, rfc2217://,
// tls:// or rfc2217+tls://, in any case); anything else is a device path.
bool is_network_line_name(const std::string& name);
// Takes `name` apart; false with `error` set (the text after "NAME: ") when
// it is not HOST:PORT.
bool parse_network_line_name(const std::string& name, NetworkAddress& out, std::string& error);

class NetworkLine : public SerialLine {
public:
    // How long the host's name and the connection may take together, and an
    // RFC 2217 server to answer the settings: a host that is down, unknown or
    // unreachable fails within seconds, never hangs.
    static constexpr uint32_t CONNECT_TIMEOUT_MS = 3000;
    static constexpr uint32_t SETTINGS_TIMEOUT_MS = 2000;

    NetworkLine() = default;
    ~NetworkLine() override;
    NetworkLine(const NetworkLine&) = delete;
    NetworkLine& operator=(const NetworkLine&) = delete;

    // Connects to the line `name` names and, for rfc2217://, sets it up.
    // False with error() set, e.g. "tcp://10.0.0.5:4001: Connection refused".
    bool open(const std::string& name) override;
    void close() override;
    bool is_open() const override { return fd_ >= 0; }
    const std::string& path() const { return name_; }
    const std::string& error() const override { return error_; }
    // True once the connection has dropped: nothing more will pass.
    bool gone() const override { return gone_; }
    // True while the connection stands (and, for rfc2217://, its settings).
    bool configure() override;

    bool write_all(const uint8_t* data, size_t n) override;
    long read_some(uint8_t* buf, size_t n) override;
    SerialWait wait_readable(uint32_t timeout_ms) override;
    void drain() override;
    bool keeps_bytes_while_asleep() const override { return false; }

private:
    bool fail(const std::string& text);
    bool connect_to(const NetworkAddress& address);
    bool start_tls(const NetworkAddress& address);
    bool negotiate();
    std::string closed_text(const std::vector<uint8_t>& said) const;
    // The socket's recv() and send(), through TLS on a TLS line.
    ssize_t recv_some(uint8_t* buf, size_t n);
    ssize_t send_some(const uint8_t* data, size_t n);
    // Waits for input on the socket (or TLS's data already decrypted):
    // poll()'s result.
    int poll_input(int timeout_ms, short& revents);
    // Reads what has arrived into `data` (telnet commands taken out and
    // answered): the bytes read from the socket, 0 for none, -1 when the
    // connection has dropped.
    long receive(size_t max, std::vector<uint8_t>& data);
    bool send_bytes(const uint8_t* data, size_t n);
    void answer(const std::vector<telnet::Event>& events);
    void mark_gone(const char* what, int err);

    int fd_ = -1;
    bool rfc2217_ = false;
    bool gone_ = false;
    std::string name_;
    std::string error_;
    std::unique_ptr<TlsSession> tls_;  // on a TLS line, while it is open
    telnet::Decoder decoder_;
    telnet::ComPortClient client_;
    // Scratch, kept between calls: an escaped frame, received data, the
    // commands found in it and the answers to them.
    std::vector<uint8_t> wire_;
    std::vector<uint8_t> rx_;
    std::vector<telnet::Event> events_;
    std::vector<uint8_t> reply_;
    LineTrace trace_;
};

}  // namespace platform
