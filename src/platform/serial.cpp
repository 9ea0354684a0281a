#include "platform/serial.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.hpp"

namespace platform {

struct SerialPort::Native {
    struct termios saved {};  // the device's settings before open
};

namespace {

// How long a write may wait for the driver to take a frame before the device
// counts as gone. A frame is at most a few dozen bytes; a working line takes
// it at once.
constexpr int WRITE_STALL_MS = 2000;

// The group that may use the device, for the hint after "Permission denied":
// only a group the device lets read and write (crw-rw---- root dialout), since
// joining the group of a crw------- device gives nothing.
std::string device_group(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return {};
    struct group grp {};
    struct group* found = nullptr;
    char buf[4096];
    if (getgrgid_r(st.st_gid, &grp, buf, sizeof buf, &found) != 0 || !found) return {};
    return found->gr_name;
}

void set_raw_9600_8n2(struct termios& t) {
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~(OPOST | ONLCR | OCRNL | ONOCR | ONLRET);
    t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CRTSCTS);
    t.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
}

// The settings the line depends on, as read back from the driver.
bool is_raw_9600_8n2(const struct termios& t) {
    return cfgetispeed(&t) == B9600 && cfgetospeed(&t) == B9600 && (t.c_cflag & CSIZE) == CS8 &&
           (t.c_cflag & (PARENB | CRTSCTS)) == 0 && (t.c_cflag & CSTOPB) != 0 &&
           (t.c_cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD) &&
           (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_oflag & OPOST) == 0 &&
           (t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP)) == 0 &&
           t.c_cc[VMIN] == 0 && t.c_cc[VTIME] == 0;
}

// The open ports, where a signal handler can reach them: a fixed table,
// claimed and given up with atomic operations only, so that ports of several
// threads come and go while a handler may read it. A port that finds the
// table full is restored by its close alone.
constexpr int MAX_OPEN_PORTS = 64;
struct OpenPort {
    std::atomic<int> fd{-1};  // -1 free, CLAIMED while being filled in
    std::atomic<bool> have_saved{false};
    std::atomic<bool> exclusive{false};
    struct termios saved {};  // written before have_saved is set
};
constexpr int CLAIMED = -2;
OpenPort g_open_ports[MAX_OPEN_PORTS];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handlers read the table");

int claim_slot(int fd) {
    for (int i = 0; i < MAX_OPEN_PORTS; ++i) {
        int expected = -1;
        if (g_open_ports[i].fd.compare_exchange_strong(expected, CLAIMED)) {
            g_open_ports[i].have_saved.store(false);
            g_open_ports[i].exclusive.store(false);
            g_open_ports[i].fd.store(fd);
            return i;
        }
    }
    return -1;
}

void note_saved(int slot, const struct termios& saved) {
    if (slot < 0) return;
    g_open_ports[slot].saved = saved;
    g_open_ports[slot].have_saved.store(true);
}

void note_exclusive(int slot, bool exclusive) {
    if (slot >= 0) g_open_ports[slot].exclusive.store(exclusive);
}

void release_slot(int slot) {
    if (slot >= 0) g_open_ports[slot].fd.store(-1);
}

}  // namespace

void restore_serial_ports_for_exit() {
    for (OpenPort& p : g_open_ports) {
        const int fd = p.fd.load();
        if (fd < 0) continue;
        if (p.have_saved.load()) tcsetattr(fd, TCSANOW, &p.saved);
        if (p.exclusive.load()) ioctl(fd, TIOCNXCL);
    }
}

std::string serial_device_path(int port) {
    const char* var = port == 1 ? "QD6_COM2" : "QD6_COM1";
    const char* value = std::getenv(var);
    if (value && *value) return value;
    return default_serial_device(port);
}

const char* default_serial_device(int port) { return port == 1 ? "/dev/ttyS1" : "/dev/ttyS0"; }

const char* example_adapter_device() { return "/dev/ttyUSB0"; }

std::string serial_open_error(const std::string& path, int err) {
    std::string text = path + ": ";
    if (err == EBUSY || err == EWOULDBLOCK) return text + "Device or resource busy (in use by another program)";
    text += std::strerror(err);
    if (err == EACCES || err == EPERM) {
        std::string group = device_group(path);
        if (!group.empty() && group != "root") text += " (join group " + group + ")";
    }
    return text;
}

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() { close(); }

bool SerialPort::fail(const std::string& text) {
    error_ = text;
    close();
    return false;
}

bool SerialPort::open(const std::string& path) {
    close();
    error_.clear();
    gone_ = false;
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = serial_open_error(path, errno);
        return false;
    }
    if (!isatty(fd_)) return fail(path + ": not a serial port");
    // Two programmers on one line would interleave their frames: take it alone.
    // The lock holds for root too, who is not stopped by TIOCEXCL.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return fail(serial_open_error(path, errno));
    // Known to the signal handlers before anything of the device is changed.
    slot_ = claim_slot(fd_);
    exclusive_ = ioctl(fd_, TIOCEXCL) == 0;
    note_exclusive(slot_, exclusive_);
    native_ = std::make_unique<Native>();
    if (tcgetattr(fd_, &native_->saved) != 0) return fail(path + ": " + std::strerror(errno));
    have_saved_ = true;
    note_saved(slot_, native_->saved);
    if (!configure()) return false;

    // Cables that take their power from the modem lines need DTR and RTS up;
    // a pseudo-terminal has no modem lines, which is fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIS, &lines);
    // Answers are short and awaited one by one: ask the driver not to hold
    // received bytes back. Drivers that do not know the flag refuse; so be it.
    struct serial_struct ss {};
    if (ioctl(fd_, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        ioctl(fd_, TIOCSSERIAL, &ss);
    }

    trace_.start(path_);
    drain();
    return true;
}

bool SerialPort::configure() {
    if (fd_ < 0) return false;
    struct termios t {};
    if (tcgetattr(fd_, &t) != 0) return fail(path_ + ": " + std::strerror(errno));
    set_raw_9600_8n2(t);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return fail(path_ + ": " + std::strerror(errno));
    struct termios back {};
    if (tcgetattr(fd_, &back) != 0 || !is_raw_9600_8n2(back))
        return fail(path_ + ": the port does not take 9600 baud, 8 data bits, 2 stop bits");
    return true;
}

void SerialPort::close() {
    if (fd_ < 0) return;
    if (have_saved_ && !gone_) tcsetattr(fd_, TCSANOW, &native_->saved);
    have_saved_ = false;
    // The exclusive mark stays with the device, not with this descriptor: on a
    // pseudo-terminal whose other end stays open it would outlive the close
    // and refuse every later open by an ordinary user. Only the mark this port
    // set: a refused open must not take it from the program holding the line.
    if (exclusive_ && !gone_) ioctl(fd_, TIOCNXCL);
    exclusive_ = false;
    // Out of the handlers' table before the number can be another file's.
    release_slot(slot_);
    slot_ = -1;
    ::close(fd_);  // releases the lock
    fd_ = -1;
    trace_.stop();
    said_readable_ = false;
}

void SerialPort::mark_gone(const char* what, int err) {
    gone_ = true;
    error_ = path_ + ": device disconnected";
    trace_.note("gone", std::string(what) + (err ? std::string(": ") + std::strerror(err) : ""));
}

void SerialPort::drain() {
    if (fd_ < 0 || gone_) return;
    tcflush(fd_, TCIFLUSH);
    uint8_t buf[256];
    while (::read(fd_, buf, sizeof buf) > 0) {
    }
    said_readable_ = false;
}

bool SerialPort::write_all(const uint8_t* data, size_t n) {
    if (fd_ < 0 || gone_) return false;
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd_, data + done, n - done);
        if (w > 0) {
            trace_.bytes("TX", data + done, static_cast<size_t>(w));
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN) {
            mark_gone("write", errno);
            return false;
        }
        // The driver's buffer is full: wait for room.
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

long SerialPort::read_some(uint8_t* buf, size_t n) {
    if (fd_ < 0 || gone_) return -1;
    for (;;) {
        ssize_t r = ::read(fd_, buf, n);
        if (r > 0) {
            said_readable_ = false;
            trace_.bytes("RX", buf, static_cast<size_t>(r));
            return r;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) return 0;
        // Nothing to read right after poll() said there was: the device hung up.
        if (r == 0 && !said_readable_) return 0;
        mark_gone("read", r < 0 ? errno : 0);
        return -1;
    }
}

SerialWait SerialPort::wait_readable(uint32_t timeout_ms) {
    if (fd_ < 0 || gone_) return SerialWait::gone;
    const uint64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        uint64_t now = monotonic_ms();
        int left = now >= deadline ? 0 : static_cast<int>(deadline - now);
        struct pollfd p {fd_, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            mark_gone("poll", errno);
            return SerialWait::gone;
        }
        if (r == 0) return SerialWait::timed_out;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            mark_gone("hang-up", 0);
            return SerialWait::gone;
        }
        said_readable_ = true;
        return SerialWait::readable;
    }
}

}  // namespace platform
