// Small TCP helpers for the network line tests: everything on 127.0.0.1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

namespace net_support {

// A socket on 127.0.0.1 at a port the system chose, listening with `backlog`
// (or only bound, refusing every connection, when `listening` is false).
// Closed by the destructor.
class LocalSocket {
public:
    explicit LocalSocket(bool listening = true, int backlog = 4);
    ~LocalSocket();
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;
    int fd() const { return fd_; }
    uint16_t port() const { return port_; }
    // The next connection, within `timeout_ms`; -1 when none came.
    int accept_within(int timeout_ms);

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// "tcp://127.0.0.1:PORT" or "rfc2217://127.0.0.1:PORT".
std::string local_url(const char* scheme, uint16_t port);

// A port nothing listens on just now (the system's choice, given back).
uint16_t free_local_port();
// True when something listens on TCP `port` just now (seen in the kernel's
// socket table, without connecting to it).
bool accepts_connections(uint16_t port);

// Reads from `fd` until `n` bytes came, the other end closed or `timeout_ms`
// passed; what came.
std::string read_bytes(int fd, size_t n, int timeout_ms);
// Reads until `marker` has come (or the end, or the time-out).
std::string read_until(int fd, const std::string& marker, int timeout_ms);
bool write_bytes(int fd, const std::string& bytes);

// Bytes as a string, e.g. chars({255, 253, 44}).
std::string chars(std::initializer_list<int> bytes);
// IAC SB COM-PORT-OPTION command value IAC SE.
std::string com_port_sb(uint8_t command, const std::string& value);
// What an RFC 2217 server greets with: DO COM-PORT-OPTION.
std::string rfc2217_greeting();
// A server's answers to the settings: 9600 baud, 8 data bits, no parity,
// `stop_bits` stop bits, no flow control.
std::string rfc2217_answers(int stop_bits);

// An RFC 2217 server standing in for ser2net on 127.0.0.1: greets, waits for
// the client's seven settings, gives its answers, then runs `then` on the
// connection (or waits for the client to close), and closes it.
class Rfc2217StandIn {
public:
    Rfc2217StandIn(std::string greeting, std::string answers, std::function<void(int)> then = {});
    ~Rfc2217StandIn() { join(); }
    Rfc2217StandIn(const Rfc2217StandIn&) = delete;
    Rfc2217StandIn& operator=(const Rfc2217StandIn&) = delete;
    void join();
    uint16_t port() const { return listener_.port(); }
    std::string url() const { return local_url("rfc2217", port()); }
    // What the client sent before the answers; read after join().
    const std::string& heard() const { return heard_; }

private:
    void serve(const std::string& greeting, const std::string& answers, const std::function<void(int)>& then);

    LocalSocket listener_;
    std::string heard_;
    std::thread thread_;
};

}  // namespace net_support
