/*
 * Plays the radio's end of a serial line on a pseudo-terminal. The thread made by start() waits
 * for bytes in serve(), handle_input gathers them into frames, and finish_frame lets answer()
 * carry out the command on the EEPROM image before it logs and sends the reply. mutex_ guards the
 * image, the faults, the frame records and the log against other threads and is not held during
 * sleeps or while sending. open() has to succeed before start(), and a pipe wakes the thread when
 * it is to end.
 */
#include "qd6sim/sim_radio.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace qd6sim {

namespace {

constexpr uint8_t SOH = 0x01;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t ACK = 0x06;
constexpr uint8_t NAK = 0x15;
// Longer than any frame ("130" is 40 bytes): past this it is garbage.
constexpr size_t MAX_BODY = 64;

int hex_digit(char c) {  // upper case only, as the protocol sends
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "12F" builds up as 1, 18, 303. The caller has to make sure that pos + digits lies inside s; on a
// bad digit value holds only the part read so far.
bool parse_hex(const std::string& s, size_t pos, size_t digits, int& value) {
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int d = hex_digit(s[pos + i]);
        if (d < 0) return false;
        value = value * 16 + d;
    }
    return true;
}

std::string hex_bytes(const uint8_t* data, size_t n, bool lowercase) {
    const char* digits = lowercase ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 0x0F];
    }
    return s;
}

// The monotonic clock is not moved by setting the time of day, so schedules built on it hold.
uint64_t monotonic_ns() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Sleeps until the monotonic clock reads `ns`: paced bytes keep to their
// schedule however late each wake-up comes.
void sleep_until_ns(uint64_t ns) {
    struct timespec ts {static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
    // The deadline is absolute, so an interrupted sleep is simply repeated, and one already past
    // returns at once. This call returns its error instead of setting errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void sleep_ns(uint64_t ns) {
    struct timespec ts {static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
    // nanosleep writes the time left back into ts, so an interrupted sleep goes on with the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string time_stamp() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local {};
    localtime_r(&ts.tv_sec, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec,
                  ts.tv_nsec / 1000000);
    return buf;
}

// Without raw mode the terminal would echo the answers back to the simulator as input and turn the
// CR that ends an answer into LF. The speed set here does not slow a pseudo-terminal; pacing is
// done in handle_input and send.
void make_raw(int fd) {
    struct termios t {};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD | CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

std::string printable(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        switch (c) {
        case SOH: s += "<SOH>"; break;
        case CR: s += "<CR>"; break;
        case ACK: s += "<ACK>"; break;
        case NAK: s += "<NAK>"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                s += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                s += buf;
            }
        }
    }
    return s;
}

Eeprom blank_image() {
    Eeprom e;
    e.fill(0xFF);
    return e;
}

SimRadio::SimRadio(Faults faults, const Eeprom& eeprom) : faults_(std::move(faults)), eeprom_(eeprom) {}

SimRadio::~SimRadio() {
    // The thread has to be joined first, since it uses the terminal, the pipe and the log that are
    // closed next.
    stop();
    close_fds();
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
    if (log_) std::fclose(log_);
}

bool SimRadio::open(std::string& error) {
    // The pipe is made once and kept for later calls of open(). It is non-blocking so that stop()
    // can read it until it is empty.
    if (wake_[0] < 0 && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    master_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_fd_ < 0 || grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0) {
        error = std::string("pseudo-terminal: ") + std::strerror(errno);
        close_fds();
        return false;
    }
    char name[128];
    if (ptsname_r(master_fd_, name, sizeof name) != 0) {
        error = std::string("ptsname: ") + std::strerror(errno);
        close_fds();
        return false;
    }
    device_path_ = name;
    // While this descriptor is open, the master side does not see a hang-up each time a programmer
    // closes the device.
    slave_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_fd_ < 0) {
        error = device_path_ + ": " + std::strerror(errno);
        close_fds();
        return false;
    }
    make_raw(slave_fd_);
    int flags = fcntl(master_fd_, F_GETFL);
    // busy_read relies on reads that return at once, and send on EAGAIN when the terminal's buffer
    // is full.
    fcntl(master_fd_, F_SETFL, flags | O_NONBLOCK);
    return true;
}

void SimRadio::close_fds() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_fd_ >= 0) ::close(master_fd_);
    if (slave_fd_ >= 0) ::close(slave_fd_);
    // The value -1 tells serve, handle_input and send that the line is gone, and makes a second
    // call harmless.
    master_fd_ = slave_fd_ = -1;
}

// Appends to the file and closes the log used before. An empty path turns logging off and counts
// as success.
bool SimRadio::set_log_file(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (log_) std::fclose(log_);
    log_ = nullptr;
    if (path.empty()) return true;
    log_ = std::fopen(path.c_str(), "ae");
    return log_ != nullptr;
}

void SimRadio::start() {
    // Assigning to a std::thread that is still joinable would end the program, so an earlier run
    // is stopped first.
    stop();
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
}

void SimRadio::stop() {
    stopping_ = true;
    if (wake_[1] >= 0) {
        // poll() in serve() has no time-out, so the flag alone would not wake it; the byte does. A
        // failed write because the pipe is full does no harm, as there is then already something
        // to wake it.
        ssize_t ignored = ::write(wake_[1], "x", 1);
        (void)ignored;
    }
    // Not to be called from the serving thread, which would then wait for itself.
    if (thread_.joinable()) thread_.join();
    // Empty the wake-up pipe for the next serve().
    char buf[16];
    // The thread may have ended on the flag without reading the byte; left in the pipe, it would
    // end the next serve() at once.
    while (wake_[0] >= 0 && ::read(wake_[0], buf, sizeof buf) > 0) {
    }
    stopping_ = false;
}

// Closes the line without joining, because finish_frame calls it on the serving thread itself.
void SimRadio::hang_up() {
    close_fds();
    if (wake_[1] >= 0) {
        ssize_t ignored = ::write(wake_[1], "x", 1);
        (void)ignored;
    }
}

void SimRadio::serve() {
    // Paced answers wake up every byte: the default timer slack would make
    // each of them late.
    prctl(PR_SET_TIMERSLACK, 1000UL);
    uint8_t buf[512];
    const uint64_t window_ns = static_cast<uint64_t>(serving_.busy_poll_us) * 1000u;
    bool after_input = false;
    while (!stopping_) {
        int master = master_fd_;
        if (master < 0) return;
        // Busy reading follows only on input. Each read that brings bytes opens a new window; once
        // a window passes empty, the thread goes back to sleeping in poll().
        if (after_input && window_ns) {
            ssize_t n = busy_read(master, buf, sizeof buf, window_ns);
            if (n > 0) {
                handle_input(buf, static_cast<size_t>(n));
                continue;
            }
        }
        after_input = false;
        struct pollfd p[2] = {{master, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int r = poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;  // stop() or hang_up()
        if (p[0].revents & POLLNVAL) return;
        if (p[0].revents & POLLIN) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                handle_input(buf, static_cast<size_t>(n));
                after_input = true;
                continue;
            }
        }
        if (p[0].revents & (POLLHUP | POLLERR)) {
            // The other side is closed (cannot last while we hold it): wait a
            // little rather than spin.
            sleep_ns(20000000);
        }
    }
}

ssize_t SimRadio::busy_read(int master, uint8_t* buf, size_t size, uint64_t window_ns) {
    const uint64_t end = monotonic_ns() + window_ns;
    // Reads at least once, however short the window. EAGAIN only means that no byte has come yet.
    do {
        ssize_t n = ::read(master, buf, size);
        if (n > 0) return n;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return 0;  // poll() sees to it
    } while (!stopping_ && master_fd_ >= 0 && monotonic_ns() < end);
    return 0;
}

uint64_t SimRadio::byte_ns() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // One start bit, 8 data bits and 2 stop bits: at 9600 baud 11 / 9600 s, or 1145833 ns a byte.
    // Zero means no pacing.
    return faults_.baud ? 11ull * 1000000000ull / faults_.baud : 0;
}

void SimRadio::handle_input(const uint8_t* data, size_t n) {
    // Paced, the bytes read together came in one after another on the line,
    // from when they were read (or when the line was free, if later).
    const uint64_t per_byte = byte_ns();
    const uint64_t start = per_byte ? std::max(monotonic_ns(), rx_free_ns_) : 0;
    // At 9600 baud an 8-byte "120" frame read in one go occupies the line for about 9.17 ms. Bytes
    // read before that time is over are scheduled behind it.
    if (per_byte) rx_free_ns_ = start + n * per_byte;
    // The state and the body are kept in members, so a frame may be spread over several reads. The
    // loop also ends when a hang-up closes the device, and the remaining bytes are dropped.
    for (size_t i = 0; i < n && master_fd_ >= 0; ++i) {
        rx_arrival_ns_ = per_byte ? start + (i + 1) * per_byte : 0;
        uint8_t b = data[i];
        switch (rx_) {
        case Rx::idle:
            if (b == SOH) {
                if (skipped_) log_note("skipped " + std::to_string(skipped_) + " bytes before SOH");
                skipped_ = 0;
                body_.clear();
                rx_ = Rx::frame;
            } else {
                ++skipped_;
            }
            break;
        case Rx::frame:
            if (b == SOH) {
                // A new SOH drops the unfinished frame without an answer or a record; only the log
                // shows it.
                log_note("frame restarted: <SOH>" + printable(body_));
                body_.clear();
            } else if (b == CR) {
                finish_frame();
                rx_ = Rx::idle;
            } else if (body_.size() >= MAX_BODY) {
                // Reached by the 65th body byte. The NAK goes out without waiting for a CR and
                // without passing through answer(), so this frame does not advance the nak_every
                // counters.
                wait_for_arrival();
                std::string frame = "\x01" + body_;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    frames_.push_back({frame, std::string(1, static_cast<char>(NAK))});
                }
                log_frame(frame, std::string(1, static_cast<char>(NAK)));
                send(std::string(1, static_cast<char>(NAK)));
                rx_ = Rx::skip;
            } else {
                body_ += static_cast<char>(b);
            }
            break;
        case Rx::skip:  // the rest of an over-long frame
            // Only a new SOH ends the skipping; a CR in the rest is dropped too, so the long frame
            // gets no second NAK.
            if (b == SOH) {
                body_.clear();
                rx_ = Rx::frame;
            }
            break;
        }
    }
}

void SimRadio::wait_for_arrival() {
    if (rx_arrival_ns_) sleep_until_ns(rx_arrival_ns_);
}

void SimRadio::finish_frame() {
    wait_for_arrival();
    std::string frame = "\x01" + body_ + "\r";
    bool hang = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before it is answered, so the frame counts towards hang_up_after itself. With a
        // value of 3 the third frame closes the device and keeps an empty reply.
        frames_.push_back({frame, ""});
        hang = faults_.hang_up_after > 0 && static_cast<int>(frames_.size()) >= faults_.hang_up_after;
    }
    if (hang) {
        log_frame(frame, "");
        log_note("hang-up");
        hang_up();
        return;
    }
    // answer() locks mutex_ itself, so the lock above has to be released by now.
    std::string reply = answer(body_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.back().reply = reply;
    }
    log_frame(frame, reply);
    if (!reply.empty()) send(reply);
}

std::string SimRadio::answer(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string nak(1, static_cast<char>(NAK));
    const std::string ack(1, static_cast<char>(ACK));
    std::string command = body.substr(0, 3);
    // Counted before any check, so silent periods and malformed frames advance the counters as
    // well.
    int nth = ++command_counts_[command];
    int nth_of_all = ++frames_answered_;
    if (faults_.silent) return "";
    if (faults_.nak_every > 0) {
        bool all = faults_.nak_command.empty();
        // With nak_every 3 and nak_command "130", the third and sixth "130" frames are refused,
        // whatever comes between them. The refusal comes before the EEPROM is touched, so a
        // refused write changes nothing.
        if ((all || faults_.nak_command == command) && (all ? nth_of_all : nth) % faults_.nak_every == 0)
            return nak;
    }

    size_t data_digits = command == "110" ? 2 : command == "130" ? 32 : 0;
    bool known = command == "110" || command == "120" || command == "130" || command == "140";
    int addr = 0;
    // A body is 3 command characters, 3 address digits and the data: 8 characters for "110", 38
    // for "130", 6 for the reads. The length is tested first because parse_hex does not check it.
    if (!known || body.size() != 6 + data_digits || !parse_hex(body, 3, 3, addr)) return nak;
    bool block = command == "130" || command == "140";
    // Block commands need a multiple of 16 up to 0x7F0; byte commands reach 0x7FF.
    if (block ? (addr % 16 != 0 || addr > EEPROM_SIZE - 16) : addr >= EEPROM_SIZE) return nak;
    uint8_t data[16];
    // All data is decoded before anything is stored, so a bad digit in the last pair leaves the
    // EEPROM unchanged.
    for (size_t k = 0; k < data_digits / 2; ++k) {
        int v = 0;
        if (!parse_hex(body, 6 + 2 * k, 2, v)) return nak;
        data[k] = static_cast<uint8_t>(v);
    }

    if (command == "110") {
        eeprom_[addr] = data[0];
        return ack;
    }
    if (command == "130") {
        std::memcpy(&eeprom_[addr], data, 16);
        return ack;
    }
    std::string digits = hex_bytes(&eeprom_[addr], command == "140" ? 16 : 1, faults_.lowercase);
    if (command == "140" && addr == faults_.corrupt_block &&
        (faults_.corrupt_times < 0 || corruptions_done_ < faults_.corrupt_times)) {
        // A different wrong digit each time, as line noise would give: two
        // corrupted reads in a row differ from each other too.
        ++corruptions_done_;
        // The mask runs from 1 to 15 and is never 0, so the digit is always wrong. For a first
        // byte of 0x26 the digit 2 becomes 3 the first time (2 ^ 1) and 0 the second (2 ^ 2). Only
        // the answer is altered, not the EEPROM.
        int wrong = (eeprom_[addr] >> 4) ^ ((corruptions_done_ - 1) % 15 + 1);
        digits[0] = (faults_.lowercase ? "0123456789abcdef" : "0123456789ABCDEF")[wrong];
    }
    // The answer repeats the command but not the address: a byte 0x26 read with "120" comes back
    // as "12026" and CR.
    return command + digits + std::string(faults_.pad_reply > 0 ? faults_.pad_reply : 0, '0') + "\r";
}

void SimRadio::send(const std::string& reply) {
    int delay_ms = 0;
    unsigned baud = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied so that the lock is free during the sleeps; new faults set meanwhile apply from
        // the next answer.
        delay_ms = faults_.reply_delay_ms;
        baud = faults_.baud;
    }
    if (delay_ms > 0) sleep_ns(static_cast<uint64_t>(delay_ms) * 1000000u);
    // Paced, a byte reaches the other end once its start bit, 8 data bits
    // and 2 stop bits are through: byte k of the answer k + 1 byte times after
    // the answer began, on a schedule that late wake-ups do not stretch.
    const uint64_t byte_ns = baud ? 11ull * 1000000000ull / baud : 0;
    // At 9600 baud the 36 bytes of a "140" answer take about 41.2 ms from here.
    uint64_t due = byte_ns ? monotonic_ns() : 0;
    bool on_time = false;  // the current byte's time has come
    size_t done = 0;
    while (done < reply.size()) {
        // Read afresh for each write, so that closing the device ends the sending.
        int fd = master_fd_;
        if (fd < 0) return;
        // When a write has to be repeated, on_time keeps the same byte from being given a second
        // byte time.
        if (byte_ns && !on_time) {
            due += byte_ns;
            sleep_until_ns(due);
            on_time = true;
        }
        size_t chunk = byte_ns ? 1 : reply.size() - done;
        ssize_t w = ::write(fd, reply.data() + done, chunk);
        if (w > 0) {
            done += static_cast<size_t>(w);
            on_time = false;
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            struct pollfd p {fd, POLLOUT, 0};
            // The buffer is full because nobody is reading; waits up to 100 ms for room, then
            // tries the same bytes again.
            poll(&p, 1, 100);
            continue;
        }
        return;
    }
}

void SimRadio::log_frame(const std::string& frame, const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!log_) return;
    std::fprintf(log_, "%s  %s  ->  %s\n", time_stamp().c_str(), printable(frame).c_str(),
                 reply.empty() ? "(no answer)" : printable(reply).c_str());
    // Flushed line by line so that the log can be followed during the run.
    std::fflush(log_);
}

void SimRadio::log_note(const std::string& note) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!log_) return;
    std::fprintf(log_, "%s  %s\n", time_stamp().c_str(), note.c_str());
    std::fflush(log_);
}

// Returns a copy made under the lock, so the caller never sees a block half written.
Eeprom SimRadio::eeprom() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return eeprom_;
}

void SimRadio::set_eeprom(const Eeprom& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    eeprom_ = e;
}

// Image and silence change under one lock, so the first answer after plugging in already comes
// from the new radio.
void SimRadio::plug(const Eeprom& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    eeprom_ = e;
    faults_.silent = false;
}

// Frames are still received, counted and logged, but get no answer. The EEPROM stays as it is.
void SimRadio::unplug() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.silent = true;
}

std::vector<FrameRecord> SimRadio::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

int SimRadio::frame_count(const std::string& command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& f : frames_)
        if (f.frame.compare(1, 3, command) == 0) ++n;
    return n;
}

// Starts the counts behind nak_every, hang_up_after and corrupt_times afresh; the faults
// themselves stay set.
void SimRadio::clear_frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.clear();
    command_counts_.clear();
    frames_answered_ = 0;
    corruptions_done_ = 0;
}

// Restarts the counters but keeps the frame records, so hang_up_after still counts the frames
// received before. Call clear_frames as well to count from zero.
void SimRadio::set_faults(const Faults& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = f;
    corruptions_done_ = 0;
    command_counts_.clear();
    frames_answered_ = 0;
}

}  // namespace qd6sim
