// A network line on Windows: the socket through Winsock, waited on with
// WSAPoll; the telnet side is the same code as everywhere.
#include "platform/network_line.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.hpp"
#include "platform/win32/tls_unavailable.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

namespace {

// As for a local port: a working connection takes a frame at once.
constexpr int WRITE_STALL_MS = 2000;
// How much of a server's notice (ser2net's "Port's device already in use")
// an open error quotes.
constexpr size_t NOTICE_MAX = 60;

// Windows handles carry 32 significant bits (32-bit programs share them), so
// a socket fits the line's descriptor field.
SOCKET sock(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }

int ms_left(uint64_t deadline) {
    uint64_t now = monotonic_ms();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

bool winsock_ready() {
    static const bool ready = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

// Waits for `events` on the socket: the poll's revents, 0 when the time ran
// out, -1 on failure.
int wait_socket(int fd, short events, int timeout_ms) {
    WSAPOLLFD p{sock(fd), events, 0};
    int r = WSAPoll(&p, 1, timeout_ms);
    if (r < 0) return -1;
    return r == 0 ? 0 : (p.revents ? p.revents : events);
}

// Waits until the connection started is made, refused or out of time: 0, or
// the Winsock error of the failure.
int wait_connected(int fd, uint64_t deadline) {
    const int r = wait_socket(fd, POLLWRNORM, ms_left(deadline));
    if (r < 0) return WSAGetLastError();
    if (r == 0) return WSAETIMEDOUT;
    int err = 0;
    int len = sizeof err;
    if (getsockopt(sock(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        return WSAGetLastError();
    return err;
}

// A name lookup running on its own: the resolver has no time-out of ours.
// Whoever finishes last, the lookup or its caller, frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    int rc = 0;
    addrinfo* result = nullptr;
};

int resolve(const NetworkAddress& address, uint64_t deadline, addrinfo** out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    // An address needs no lookup.
    int rc = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, out);
    if (rc == 0) return 0;
    hints.ai_flags = 0;
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, hints, host = address.host, port = address.port] {
        addrinfo* result = nullptr;
        int r = getaddrinfo(host.c_str(), port.c_str(), &hints, &result);
        std::lock_guard<std::mutex> lock(lookup->mutex);
        if (lookup->abandoned) {
            if (r == 0) freeaddrinfo(result);
            return;
        }
        lookup->rc = r;
        lookup->result = result;
        lookup->done = true;
        lookup->finished.notify_one();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    lookup->finished.wait_for(lock, std::chrono::milliseconds(ms_left(deadline)), [&] { return lookup->done; });
    if (!lookup->done) {
        lookup->abandoned = true;
        return WSATRY_AGAIN;
    }
    *out = lookup->result;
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

// The reason of a failed connection, in the words a user knows.
std::string connect_error(int err) {
    switch (err) {
        case WSAECONNREFUSED: return "Connection refused";
        case WSAETIMEDOUT: return "Connection timed out";
        case WSAEHOSTUNREACH: return "No route to host";
        case WSAENETUNREACH: return "Network is unreachable";
        case WSATRY_AGAIN: return "Temporary failure in name resolution";
        case WSAHOST_NOT_FOUND: return "Name or service not known";
        default: return win32::system_message(static_cast<DWORD>(err));
    }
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
    if (address.tls) return fail(name + ": " + win32::TLS_UNAVAILABLE);
    if (!winsock_ready()) return fail(name + ": the network is not available");
    rfc2217_ = address.rfc2217;
    if (!connect_to(address)) return false;
    trace_.start(name_);
    if (rfc2217_ && !negotiate()) return false;
    return true;
}

bool NetworkLine::connect_to(const NetworkAddress& address) {
    const uint64_t deadline = monotonic_ms() + CONNECT_TIMEOUT_MS;
    addrinfo* found = nullptr;
    int rc = resolve(address, deadline, &found);
    if (rc != 0) return fail(name_ + ": " + connect_error(rc));

    // Each address of the host in turn, all within the one time-out.
    int err = WSAETIMEDOUT;
    for (addrinfo* a = found; a && fd_ < 0 && ms_left(deadline) > 0; a = a->ai_next) {
        SOCKET s = WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET) {
            err = WSAGetLastError();
            continue;
        }
        u_long nonblocking = 1;
        ioctlsocket(s, FIONBIO, &nonblocking);
        const int fd = static_cast<int>(s);
        err = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 ? 0 : WSAGetLastError();
        if (err == WSAEWOULDBLOCK) err = wait_connected(fd, deadline);
        if (err == 0) fd_ = fd;
        else closesocket(s);
    }
    freeaddrinfo(found);
    if (fd_ < 0) return fail(name_ + ": " + connect_error(err));
    // A frame leaves at once, not when Nagle's algorithm sees fit.
    BOOL on = TRUE;
    setsockopt(sock(fd_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    // An answer comes a byte at a time; a server that keeps Nagle's algorithm
    // holds each next byte until this side has acknowledged the last: every
    // segment is acknowledged at once, not after the system's delay. Systems
    // without the control (before Windows 8) refuse it; so be it.
    DWORD every_segment = 1, returned = 0;
    WSAIoctl(sock(fd_), SIO_TCP_SET_ACK_FREQUENCY, &every_segment, sizeof every_segment, nullptr, 0, &returned,
             nullptr, nullptr);
    return true;
}

bool NetworkLine::negotiate() {
    std::vector<uint8_t> opening = client_.opening();
    if (!send_bytes(opening.data(), opening.size())) return fail(name_ + ": the server closed the connection");
    const uint64_t deadline = monotonic_ms() + SETTINGS_TIMEOUT_MS;
    std::vector<uint8_t> said;  // data before the settings were answered
    while (client_.state() == telnet::ComPortClient::State::negotiating) {
        if (wait_socket(fd_, POLLRDNORM, ms_left(deadline)) <= 0) break;
        if (receive(SIZE_MAX, said) < 0) {
            std::string notice = notice_of(said);
            return fail(name_ + ": the server closed the connection" + (notice.empty() ? "" : " (" + notice + ")"));
        }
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
    closesocket(sock(fd_));
    fd_ = -1;
    trace_.stop();
}

void NetworkLine::mark_gone(const char* what, int err) {
    gone_ = true;
    error_ = name_ + ": device disconnected";
    trace_.note("gone", std::string(what) + (err ? ": " + win32::system_message(static_cast<DWORD>(err)) : ""));
}

long NetworkLine::receive(size_t max, std::vector<uint8_t>& data) {
    uint8_t raw[512];
    const int want = static_cast<int>(std::min(max, sizeof raw));
    const int r = recv(sock(fd_), reinterpret_cast<char*>(raw), want, 0);
    if (r > 0) {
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
    const int e = WSAGetLastError();
    if (e == WSAEWOULDBLOCK) return 0;
    mark_gone("read", e);
    return -1;
}

void NetworkLine::answer(const std::vector<telnet::Event>& events) {
    reply_.clear();
    for (const telnet::Event& e : events) client_.handle(e, reply_);
    if (!reply_.empty()) send_bytes(reply_.data(), reply_.size());
}

bool NetworkLine::send_bytes(const uint8_t* data, size_t n) {
    size_t done = 0;
    while (done < n) {
        const int w = send(sock(fd_), reinterpret_cast<const char*>(data + done), static_cast<int>(n - done), 0);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        const int e = WSAGetLastError();
        if (w < 0 && e != WSAEWOULDBLOCK) {
            mark_gone("write", e);
            return false;
        }
        const int r = wait_socket(fd_, POLLWRNORM, WRITE_STALL_MS);
        if (r <= 0 || (r & (POLLHUP | POLLERR | POLLNVAL))) {
            mark_gone("write stalled", r < 0 ? WSAGetLastError() : 0);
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
    const int r = wait_socket(fd_, POLLRDNORM, ms_left(deadline));
    if (r < 0) {
        mark_gone("poll", WSAGetLastError());
        return SerialWait::gone;
    }
    if (r == 0) return SerialWait::timed_out;
    // What came before a hang-up is still read; the read then sees the end.
    if (!(r & POLLRDNORM)) {
        mark_gone("hang-up", 0);
        return SerialWait::gone;
    }
    return SerialWait::readable;
}

void NetworkLine::drain() {
    if (fd_ < 0 || gone_) return;
    for (;;) {
        rx_.clear();
        if (receive(SIZE_MAX, rx_) <= 0) return;
    }
}

}  // namespace platform
