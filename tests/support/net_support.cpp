#include "support/net_support.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net_support {

namespace {

uint64_t monotonic_ms() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int left(uint64_t deadline) {
    uint64_t now = monotonic_ms();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

}  // namespace

LocalSocket::LocalSocket(bool listening, int backlog) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || (listening && listen(fd_, backlog) != 0)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
}

LocalSocket::~LocalSocket() {
    if (fd_ >= 0) ::close(fd_);
}

int LocalSocket::accept_within(int timeout_ms) {
    struct pollfd p {fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string local_url(const char* scheme, uint16_t port) {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

uint16_t free_local_port() {
    LocalSocket s(false);
    return s.port();
}

bool wait_for_listener(uint16_t port, int timeout_ms) {
    const uint64_t deadline = monotonic_ms() + timeout_ms;
    do {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(port);
        bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0) ::close(fd);
        if (ok) return true;
        struct timespec pause {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    } while (left(deadline) > 0);
    return false;
}

std::string read_until(int fd, const std::string& marker, int timeout_ms) {
    const uint64_t deadline = monotonic_ms() + timeout_ms;
    std::string got;
    while (marker.empty() || got.find(marker) == std::string::npos) {
        struct pollfd p {fd, POLLIN, 0};
        int r = poll(&p, 1, left(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

std::string read_bytes(int fd, size_t n, int timeout_ms) {
    const uint64_t deadline = monotonic_ms() + timeout_ms;
    std::string got;
    while (got.size() < n) {
        struct pollfd p {fd, POLLIN, 0};
        int r = poll(&p, 1, left(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[512];
        ssize_t k = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (k <= 0) break;
        got.append(buf, static_cast<size_t>(k));
    }
    return got;
}

bool write_bytes(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace net_support
