/*
 * Runs a real ser2net as a child process and reports success once something listens on its port.
 * start_tls ends any earlier child, makes the temporary directory if there is none yet and calls
 * start_once, with a new port each time when the caller named none. start_once writes the
 * configuration, forks, and polls for a listener or for the child's early end. url is built from
 * the mode and port left by the latest start. The destructor stops the child before it removes the
 * files.
 */
#include "support/ser2net_runner.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/net_support.hpp"

namespace ser2net_runner {

namespace {

constexpr int START_TIMEOUT_MS = 10000;
constexpr int STOP_TIMEOUT_MS = 5000;
constexpr int START_ATTEMPTS = 3;  // another program may take the free port first

uint64_t monotonic_ms() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// All of the pause goes into tv_nsec, which must stay below one second, so ms has to be under
// 1000.
void pause_ms(long ms) {
    struct timespec t {0, ms * 1000000};
    nanosleep(&t, nullptr);
}

// The configuration: one connection, 127.0.0.1 only, the device at 9600 8N2
// without modem control (a pseudo-terminal has none). Without chardelay,
// ser2net passes each byte on as it comes instead of waiting for a pause;
// nodelay sends it at once (no Nagle's algorithm on ser2net's side).
// With TLS, ssl(...) sits between telnet and tcp; clientauth has ser2net ask
// for the client's certificate and look it up in the authdir.
std::string config(const std::string& device, bool rfc2217, const TlsServe& tls, uint16_t port) {
    std::ostringstream c;
    c << "%YAML 1.1\n---\n"
      << "connection: &radio\n"
      << "    accepter: " << (rfc2217 ? "telnet(rfc2217)," : "");
    if (!tls.cert.empty())
        c << "ssl(key=" << tls.key << ",cert=" << tls.cert << (tls.authdir.empty() ? "" : ",clientauth") << "),";
    c << "tcp(nodelay),127.0.0.1," << port << "\n"
      << "    options:\n"
      << "      chardelay: false\n";
    if (!tls.authdir.empty()) c << "      authdir: " << tls.authdir << "\n";
    c << "    connector: serialdev," << device << ",9600n82,local\n";
    return c.str();
}

}  // namespace

std::string ser2net_program() {
    // Looked at first because /usr/sbin is often not on an ordinary user's PATH.
    if (access("/usr/sbin/ser2net", X_OK) == 0) return "/usr/sbin/ser2net";
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/ser2net").c_str(), X_OK) == 0) return dir + "/ser2net";
    return "";
}

Ser2net::~Ser2net() {
    stop();
    if (!dir_.empty()) {
        // rmdir removes only an empty directory, so any further file written there has to join
        // this list.
        for (const char* f : {"/ser2net.yaml", "/ser2net.pid", "/ser2net.log"}) std::remove((dir_ + f).c_str());
        rmdir(dir_.c_str());
    }
}

std::string Ser2net::url() const {
    // A certificate alone decides whether the line counts as TLS, the same test that config makes.
    const bool tls = !tls_.cert.empty();
    return net_support::local_url(rfc2217_ ? (tls ? "rfc2217+tls" : "rfc2217") : (tls ? "tls" : "tcp"), port_);
}

bool Ser2net::start(const std::string& device, bool rfc2217, std::string& error, uint16_t port) {
    return start_tls(device, rfc2217, {}, error, port);
}

bool Ser2net::start_tls(const std::string& device, bool rfc2217, const TlsServe& tls, std::string& error,
                        uint16_t port) {
    // Has to come first: start_once overwrites pid_, and a child still running would then be out
    // of stop's reach.
    stop();
    rfc2217_ = rfc2217;
    tls_ = tls;
    if (ser2net_program().empty()) {
        error = "ser2net is not installed (scripts/deps.sh installs it)";
        return false;
    }
    if (dir_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the six X's in place, so it needs a writable string. The directory is
        // kept for later starts of the same object.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qd6-ser2net-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            error = "mkdtemp: " + std::string(std::strerror(errno));
            return false;
        }
        dir_ = pattern;
    }
    for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
        // With port 0 each attempt picks another free port. A port the caller named is tried once,
        // and `error` keeps the last attempt's reason.
        if (start_once(device, port ? port : net_support::free_local_port(), error)) return true;
        if (port) break;
    }
    return false;
}

bool Ser2net::start_once(const std::string& device, uint16_t port, std::string& error) {
    const std::string conf = dir_ + "/ser2net.yaml", pidfile = dir_ + "/ser2net.pid", log = dir_ + "/ser2net.log";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child reads it.
    std::ofstream(conf) << config(device, rfc2217_, tls_, port);
    const std::string program = ser2net_program();
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        error = "fork: " + std::string(std::strerror(errno));
        return false;
    }
    if (pid_ == 0) {
        // ser2net ends with this program, also when a test crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come; a changed
        // parent id shows that case.
        if (getppid() != parent) _exit(127);
        // Emptied at each start, so the text log_text adds to an error comes from this attempt
        // alone.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // -n: stay in the foreground; -u: no UUCP lock files in /var/lock.
        execl(program.c_str(), program.c_str(), "-n", "-u", "-c", conf.c_str(), "-P", pidfile.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output copied
        // from the test program.
        _exit(127);
    }
    port_ = port;
    const uint64_t deadline = monotonic_ms() + START_TIMEOUT_MS;
    while (monotonic_ms() < deadline) {
        if (net_support::accepts_connections(port)) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped and its id may be given to another process, so stop must
            // not signal it.
            pid_ = -1;
            error = "ser2net ended at start: " + log_text();
            return false;
        }
        pause_ms(10);
    }
    error = "ser2net does not listen on port " + std::to_string(port) + ": " + log_text();
    stop();
    return false;
}

void Ser2net::stop() {
    // kill with 0 or -1 would reach a whole group of processes, not one child.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const uint64_t deadline = monotonic_ms() + STOP_TIMEOUT_MS;
    int status = 0;
    // WNOHANG gives 0 while the child still runs; any other result ends the wait. After five
    // seconds SIGKILL follows, and the blocking waitpid then leaves no zombie.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (monotonic_ms() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        pause_ms(5);
    }
    pid_ = -1;
}

std::string Ser2net::log_text() const {
    std::ifstream in(dir_ + "/ser2net.log");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace ser2net_runner
