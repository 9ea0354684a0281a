/*
 * Gives the network tests loopback sockets, timed reads, complete writes and a scripted RFC 2217
 * peer. The read helpers turn their time-out into one monotonic deadline, so a trickle of small
 * arrivals cannot stretch the wait. Rfc2217StandIn runs serve on a thread of its own, which
 * accepts one client, greets it, counts its settings, answers and hands the connection on. That
 * thread fills heard_, so join has to come before anyone reads it.
 */
#include "support/net_support.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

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

// Stops at 0 because poll takes a negative time-out as "wait for ever". With 0 left, poll still
// reports data that has already arrived.
int left(uint64_t deadline) {
    uint64_t now = monotonic_ms();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

}  // namespace

LocalSocket::LocalSocket(bool listening, int backlog) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // Port 0 asks the system for a free port; getsockname then writes the chosen one back into the
    // same struct. On failure fd_ is -1 and port_ stays 0.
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
    // Close-on-exec keeps a program started by a test from inheriting the connection and holding
    // it open after the test closes it.
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string local_url(const char* scheme, uint16_t port) {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

// The number is copied out before the destructor closes the socket. Nothing reserves the port
// afterwards, so a caller must be ready to find it taken.
uint16_t free_local_port() {
    LocalSocket s(false);
    return s.port();
}

bool accepts_connections(uint16_t port) {
    // Read off the kernel's table of TCP sockets rather than tried with a
    // connection: ser2net opens its device for every connection and gives it
    // back only after the close, so a probe just before the test's own
    // connection could have that refused as "Port already in use".
    char wanted[8];
    // The kernel lists ports as four upper-case hex digits: 8080 becomes ":1F90" and 80 becomes
    // ":0050".
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    // An IPv6 listener appears only in the second table. A table that cannot be opened yields no
    // lines and is passed over.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos && local.substr(colon) == wanted) return true;  // LISTEN
        }
    }
    return false;
}

std::string read_until(int fd, const std::string& marker, int timeout_ms) {
    const uint64_t deadline = monotonic_ms() + timeout_ms;
    std::string got;
    // The whole text is searched each time, so a marker split over two reads is still found. Bytes
    // that came in the same read after the marker are returned too. An empty marker means reading
    // until the end or the time-out.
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
        // Never asks for more than is still wanted, so later bytes stay in the socket for the next
        // read.
        ssize_t k = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (k <= 0) break;
        got.append(buf, static_cast<size_t>(k));
    }
    return got;
}

bool write_bytes(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into a false result; otherwise SIGPIPE could end the test program.
        ssize_t w = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

std::string chars(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

std::string com_port_sb(uint8_t command, const std::string& value) {
    // The value goes in unescaped, so it must hold no byte 255, which telnet would read as the
    // start of a command.
    return chars({255, 250, 44, command}) + value + chars({255, 240});
}

std::string rfc2217_greeting() { return chars({255, 253, 44}); }

std::string rfc2217_answers(int stop_bits) {
    // The rate is four bytes, highest first: 0x00002580 is 9600. A server's answer carries the
    // client's command number plus 100, so 101 answers command 1.
    return com_port_sb(101, chars({0, 0, 0x25, 0x80})) + com_port_sb(102, chars({8})) +
           com_port_sb(103, chars({1})) + com_port_sb(104, chars({stop_bits})) + com_port_sb(105, chars({1}));
}

// The lambda copies its arguments because the thread outlives the constructor's parameters.
// thread_ is declared last, so listener_ and heard_ are ready before serve starts.
Rfc2217StandIn::Rfc2217StandIn(std::string greeting, std::string answers, std::function<void(int)> then)
    : thread_([this, greeting, answers, then] { serve(greeting, answers, then); }) {}

void Rfc2217StandIn::join() {
    // The check lets a test join early and the destructor join again.
    if (thread_.joinable()) thread_.join();
}

void Rfc2217StandIn::serve(const std::string& greeting, const std::string& answers,
                           const std::function<void(int)>& then) {
    int fd = listener_.accept_within(5000);
    if (fd < 0) return;
    write_bytes(fd, greeting);
    const std::string end = chars({255, 240});
    for (int settings = 0; settings < 7;) {
        std::string more = read_until(fd, end, 5000);
        if (more.empty()) break;
        heard_ += more;
        // Counted afresh over everything heard, since one read may bring several settings or only
        // part of one. Two settings in one read give 2, and the loop goes on until 7.
        settings = 0;
        for (size_t at = heard_.find(end); at != std::string::npos; at = heard_.find(end, at + 2)) ++settings;
    }
    write_bytes(fd, answers);
    // The connection is closed below, so `then` must leave it open.
    if (then) then(fd);
    else read_until(fd, "", 5000);  // until the client closes
    ::close(fd);
}

}  // namespace net_support
