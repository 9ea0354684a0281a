#include "platform/network_line.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// As for a local port: a working connection takes a frame at once.
constexpr int WRITE_STALL_MS = 2000;
// How much of a server's notice (ser2net's "Port's device already in use")
// an open error quotes.
constexpr size_t NOTICE_MAX = 60;

uint64_t monotonic_ms() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int ms_left(uint64_t deadline) {
    uint64_t now = monotonic_ms();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// Waits until the connection that `fd` started is made, refused or out of
// time: 0, or the errno value of the failure.
int wait_connected(int fd, uint64_t deadline) {
    for (;;) {
        struct pollfd p {fd, POLLOUT, 0};
        int r = poll(&p, 1, ms_left(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) return ETIMEDOUT;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
        return err;
    }
}

// A name lookup running on its own: the resolver has no time-out of ours,
// and a name server that does not answer would hold the open for half a
// minute. Whoever finishes last, the lookup or its caller, frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    int rc = 0;
    int err = 0;
    struct addrinfo* result = nullptr;
};

// getaddrinfo for the line's host, within `deadline`: 0 with the addresses
// in `out`, or its error code (EAI_AGAIN when the time ran out).
int resolve(const NetworkAddress& address, uint64_t deadline, struct addrinfo** out) {
    struct addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    // An address needs no lookup.
    int rc = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, out);
    if (rc != EAI_NONAME) return rc;
    hints.ai_flags = AI_NUMERICSERV;
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, hints, host = address.host, port = address.port] {
        struct addrinfo* result = nullptr;
        int r = getaddrinfo(host.c_str(), port.c_str(), &hints, &result);
        int e = errno;
        std::lock_guard<std::mutex> lock(lookup->mutex);
        if (lookup->abandoned) {
            if (r == 0) freeaddrinfo(result);
            return;
        }
        lookup->rc = r;
        lookup->err = e;
        lookup->result = result;
        lookup->done = true;
        lookup->finished.notify_one();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    lookup->finished.wait_for(lock, std::chrono::milliseconds(ms_left(deadline)), [&] { return lookup->done; });
    if (!lookup->done) {
        lookup->abandoned = true;
        return EAI_AGAIN;
    }
    *out = lookup->result;
    errno = lookup->err;
    return lookup->rc;
}

// The printable start of what a server said before closing.
std::string notice_of(const std::vector<uint8_t>& said) {
    std::string s;
    for (uint8_t c : said) {
        if (c == '\r' || c == '\n') {
            if (!s.empty()) break;
            continue;
        }
        if (c >= 0x20 && c < 0x7F && s.size() < NOTICE_MAX) s += static_cast<char>(c);
    }
    return s;
}

}  // namespace

NetworkLine::~NetworkLine() { close(); }

bool NetworkLine::fail(const std::string& text) {
    error_ = text;
    close();
    return false;
}

bool NetworkLine::open(const std::string& name) {
    close();
    error_.clear();
    gone_ = false;
    name_ = name;
    decoder_ = {};
    client_ = {};
    NetworkAddress address;
    std::string why;
    if (!parse_network_line_name(name, address, why)) return fail(name + ": " + why);
    rfc2217_ = address.rfc2217;
    if (!connect_to(address)) return false;
    if (address.tls && !start_tls(address)) return false;
    trace_.start(name_);
    if (tls_) trace_.note("tls", tls_->summary());
    if (rfc2217_ && !negotiate()) return false;
    return true;
}

bool NetworkLine::start_tls(const NetworkAddress& address) {
    TlsFiles files;
    std::string why;
    if (!tls_files_for(address.host, files, why)) return fail(name_ + ": " + why);
    tls_ = std::make_unique<TlsSession>();
    // The handshake has the connection's own time again: a server a
    // connection reaches answers it at once or not at all.
    if (!tls_->start(fd_, address.host, files, monotonic_ms() + CONNECT_TIMEOUT_MS, why)) return fail(name_ + ": " + why);
    return true;
}

bool NetworkLine::connect_to(const NetworkAddress& address) {
    const uint64_t deadline = monotonic_ms() + CONNECT_TIMEOUT_MS;
    struct addrinfo* found = nullptr;
    int rc = resolve(address, deadline, &found);
    if (rc != 0) return fail(name_ + ": " + (rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc)));

    // Each address of the host in turn, all within the one time-out.
    int err = ETIMEDOUT;
    for (struct addrinfo* a = found; a && fd_ < 0 && ms_left(deadline) > 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        err = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS) err = wait_connected(fd, deadline);
        if (err == 0) fd_ = fd;
        else ::close(fd);
    }
    freeaddrinfo(found);
    if (fd_ < 0) return fail(serial_open_error(name_, err));
    // A frame leaves at once, not when Nagle's algorithm sees fit.
    int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

// Why the server closed the connection while the line was being set up.
std::string NetworkLine::closed_text(const std::vector<uint8_t>& said) const {
    const std::string refusal = tls_ ? tls_->refusal_if_unjudged() : "";
    if (!refusal.empty()) return name_ + ": " + refusal;
    std::string notice = notice_of(said);
    return name_ + ": the server closed the connection" + (notice.empty() ? "" : " (" + notice + ")");
}

bool NetworkLine::negotiate() {
    std::vector<uint8_t> opening = client_.opening();
    if (!send_bytes(opening.data(), opening.size())) return fail(closed_text({}));
    const uint64_t deadline = monotonic_ms() + SETTINGS_TIMEOUT_MS;
    std::vector<uint8_t> said;  // data before the settings were answered
    while (client_.state() == telnet::ComPortClient::State::negotiating) {
        short revents = 0;
        int r = poll_input(ms_left(deadline), revents);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        if (receive(SIZE_MAX, said) < 0) return fail(closed_text(said));
    }
    if (client_.state() == telnet::ComPortClient::State::settled) return true;
    if (!client_.detail().empty()) trace_.note("note", client_.detail());
    return fail(name_ + ": " + client_.problem());
}

bool NetworkLine::configure() {
    return is_open() && !gone_ && (!rfc2217_ || client_.state() == telnet::ComPortClient::State::settled);
}

void NetworkLine::close() {
    if (fd_ < 0) return;
    tls_.reset();
    ::close(fd_);
    fd_ = -1;
    trace_.stop();
}

void NetworkLine::mark_gone(const char* what, int err) {
    gone_ = true;
    const std::string refusal = tls_ ? tls_->refusal_if_unjudged() : "";
    error_ = name_ + ": " + (refusal.empty() ? "device disconnected" : refusal);
    std::string why = tls_ ? tls_->failure() : "";
    if (why.empty() && err) why = std::strerror(err);
    trace_.note("gone", std::string(what) + (why.empty() ? "" : ": " + why));
}

ssize_t NetworkLine::recv_some(uint8_t* buf, size_t n) {
    return tls_ ? tls_->receive(buf, n) : recv(fd_, buf, n, MSG_DONTWAIT);
}

ssize_t NetworkLine::send_some(const uint8_t* data, size_t n) {
    // MSG_NOSIGNAL: a connection the server dropped is a failed write, not a
    // SIGPIPE that ends the program (TLS sends the same way).
    return tls_ ? tls_->send(data, n) : send(fd_, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
}

int NetworkLine::poll_input(int timeout_ms, short& revents) {
    if (tls_ && tls_->has_buffered_data()) {
        revents = POLLIN;
        return 1;
    }
    struct pollfd p {fd_, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    revents = p.revents;
    return r;
}

long NetworkLine::receive(size_t max, std::vector<uint8_t>& data) {
    uint8_t raw[512];
    const size_t want = std::min(max, sizeof raw);
    for (;;) {
        ssize_t r = recv_some(raw, want);
        if (r > 0) {
            // An answer comes a byte at a time. A server whose socket keeps
            // Nagle's algorithm holds each next byte until this side has
            // acknowledged the last: acknowledge at once, not after the
            // system's delay (up to 40 ms an answer). The flag does not last,
            // so it is set after every read.
            int on = 1;
            setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
            if (!rfc2217_) {
                data.insert(data.end(), raw, raw + r);
            } else {
                events_.clear();
                decoder_.feed(raw, static_cast<size_t>(r), data, events_);
                answer(events_);
            }
            return r;
        }
        if (r == 0) {
            mark_gone("closed by the server", 0);
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        mark_gone("read", errno);
        return -1;
    }
}

void NetworkLine::answer(const std::vector<telnet::Event>& events) {
    reply_.clear();
    for (const telnet::Event& e : events) client_.handle(e, reply_);
    if (!reply_.empty()) send_bytes(reply_.data(), reply_.size());
}

bool NetworkLine::send_bytes(const uint8_t* data, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = send_some(data + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            mark_gone("write", errno);
            return false;
        }
        struct pollfd p {fd_, POLLOUT, 0};
        int r = poll(&p, 1, WRITE_STALL_MS);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            mark_gone("write stalled", r < 0 ? errno : 0);
            return false;
        }
    }
    return true;
}

bool NetworkLine::write_all(const uint8_t* data, size_t n) {
    if (fd_ < 0 || gone_) return false;
    const uint8_t* out = data;
    size_t len = n;
    if (rfc2217_) {
        wire_.clear();
        telnet::escape(data, n, wire_);
        out = wire_.data();
        len = wire_.size();
    }
    if (!send_bytes(out, len)) return false;
    trace_.bytes("TX", data, n);
    return true;
}

long NetworkLine::read_some(uint8_t* buf, size_t n) {
    if (fd_ < 0 || gone_) return -1;
    rx_.clear();
    if (receive(n, rx_) < 0) return -1;
    if (rx_.empty()) return 0;
    // Decoding only ever shortens: the data fits in the n bytes asked for.
    std::memcpy(buf, rx_.data(), rx_.size());
    trace_.bytes("RX", buf, rx_.size());
    return static_cast<long>(rx_.size());
}

SerialWait NetworkLine::wait_readable(uint32_t timeout_ms) {
    if (fd_ < 0 || gone_) return SerialWait::gone;
    const uint64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        short revents = 0;
        int r = poll_input(ms_left(deadline), revents);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            mark_gone("poll", errno);
            return SerialWait::gone;
        }
        if (r == 0) return SerialWait::timed_out;
        // What came before a hang-up is still read; the read then sees the end.
        if (!(revents & POLLIN)) {
            mark_gone("hang-up", 0);
            return SerialWait::gone;
        }
        return SerialWait::readable;
    }
}

void NetworkLine::drain() {
    if (fd_ < 0 || gone_) return;
    for (;;) {
        rx_.clear();
        if (receive(SIZE_MAX, rx_) <= 0) return;
    }
}

}  // namespace platform
