// Small TCP helpers for the network line tests: everything on 127.0.0.1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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
// Polls until something accepts connections on 127.0.0.1:`port`; false when
// nothing did within `timeout_ms`.
bool wait_for_listener(uint16_t port, int timeout_ms);

// Reads from `fd` until `n` bytes came, the other end closed or `timeout_ms`
// passed; what came.
std::string read_bytes(int fd, size_t n, int timeout_ms);
// Reads until `marker` has come (or the end, or the time-out).
std::string read_until(int fd, const std::string& marker, int timeout_ms);
bool write_bytes(int fd, const std::string& bytes);

}  // namespace net_support
