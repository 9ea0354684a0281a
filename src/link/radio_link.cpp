#include "link/radio_link.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "family/family.hpp"
#include "image/hex.hpp"
#include "platform/clock.hpp"
#include "platform/named_line.hpp"
#include "platform/serial.hpp"

namespace {

// Milliseconds until the tick count will have advanced `ticks` more (rounded
// up to a whole millisecond, at least 1).
uint32_t ms_until_ticks(uint64_t now_ms, uint32_t ticks) {
    uint64_t tick_now = now_ms * 182 / 10000;
    uint64_t target_ms = ((tick_now + ticks) * 10000 + 181) / 182;
    return target_ms > now_ms ? static_cast<uint32_t>(target_ms - now_ms) : 1;
}

// Reply lines as a radio sends them: "140", 32 digits, CR; "120", 2 digits, CR.
constexpr size_t BLOCK_LINE = 3 + 2 * LINK_BLOCK_SIZE + 1;
constexpr size_t BYTE_LINE = 3 + 2 + 1;

// The least time `bytes` bytes take on the radio's 9600-baud line, in
// microseconds rounded down: 10 bits each (start, 8 data bits, one stop bit;
// the second stop bit of the radio and of the port only makes them longer).
uint32_t line_us_at_least(size_t bytes) { return static_cast<uint32_t>(bytes * 10 * 1000000 / 9600); }

// With fewer bytes than this still to come, waking for each costs no more
// than a sleep and the wake-up for the last ones after it.
constexpr size_t SLEEP_FOR_AT_LEAST = 3;
// The same on a network line, where each wake-up takes one byte.
constexpr size_t NETWORK_SLEEP_FOR_AT_LEAST = 8;

// SOH, the command, the three address digits, the data as hex digits, CR.
size_t build_frame(uint8_t* f, const char* command, uint16_t addr, const uint8_t* data, size_t count) {
    size_t n = 0;
    f[n++] = CHAR_SOH;
    for (int i = 0; i < 3; ++i) f[n++] = static_cast<uint8_t>(command[i]);
    f[n++] = static_cast<uint8_t>(hex_digit_char(addr >> 8));
    f[n++] = static_cast<uint8_t>(hex_digit_char(addr >> 4));
    f[n++] = static_cast<uint8_t>(hex_digit_char(addr));
    for (size_t i = 0; i < count; ++i) {
        f[n++] = static_cast<uint8_t>(hex_digit_char(data[i] >> 4));
        f[n++] = static_cast<uint8_t>(hex_digit_char(data[i]));
    }
    f[n++] = CHAR_CR;
    return n;
}

// The bytes a reply line carries from position 3 on, two hex digits each. A
// line too short to hold them, or with anything but hex digits there, is not
// a valid answer.
bool reply_bytes(const uint8_t* line, size_t len, uint8_t* out, size_t count) {
    if (len < 3 + 2 * count + 1) return false;
    for (size_t k = 0; k < count; ++k) {
        int hi = hex_nibble(line[3 + 2 * k]);
        int lo = hex_nibble(line[4 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        out[k] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

}  // namespace

// ---- LinkSession -------------------------------------------------------------

LinkSession::LinkSession(platform::SerialLine& line, platform::Clock& clock, const family::Descriptor& family,
                         LinkProgress progress)
    : line_(line), clock_(clock), family_(family), progress_(std::move(progress)) {}

uint32_t LinkSession::ticks() { return platform::ticks_at_ms(clock_.now_ms()); }

void LinkSession::pause(uint32_t ms) { clock_.sleep_ms(ms); }

void LinkSession::mark_gone() { gone_ = true; }

// Whatever came in and was not read is dropped, here and in the driver.
void LinkSession::discard_input() {
    rx_len_ = rx_pos_ = 0;
    if (!gone_) line_.drain();
}

// The next received byte, or the end of the reply time-out that started at
// tick t0. Blocks in poll() for the time that is left, never spins.
LinkSession::Got LinkSession::next_byte(uint32_t t0, uint8_t& out) {
    for (;;) {
        if ((rx_pos_ < rx_len_ || !rx_emptied_) && get_byte(out)) return Got::byte;
        if (gone_) return Got::gone;
        uint32_t elapsed = platform::ticks_since(t0, ticks());
        if (elapsed >= REPLY_TIMEOUT_TICKS) return Got::timed_out;
        uint64_t before = clock_.now_ms();
        uint32_t wait = ms_until_ticks(before, REPLY_TIMEOUT_TICKS - elapsed);
        rx_emptied_ = false;  // after any wait, a read looks again
        switch (line_.wait_readable(wait)) {
        case platform::SerialWait::gone:
            mark_gone();
            return Got::gone;
        case platform::SerialWait::timed_out: {
            // The wait really lasted `wait`; a clock that did not move with it
            // (a test's) is brought level, so the time-out still comes.
            uint64_t after = clock_.now_ms();
            if (after < before + wait) clock_.sleep_ms(static_cast<uint32_t>(before + wait - after));
            break;
        }
        case platform::SerialWait::readable:
            break;
        }
    }
}

bool LinkSession::send_frame(const uint8_t* frame, size_t n) {
    // Whatever came in before the frame goes out (noise after the last reply's
    // CR) cannot be its answer. Kept, it would shift the next reply line; two
    // equal shifts in the two reads of a block would pass their comparison
    // with the data moved by some digits.
    discard_input();
    for (size_t i = 0; i < n; ++i) put_byte(frame[i]);
    sent_at_us_ = clock_.now_us();
    sent_bytes_ = n;
    return flush();
}

// Waits for ACK; NAK or the time-out fail the attempt, other bytes are ignored.
LinkSession::Attempt LinkSession::wait_for_ack() {
    uint32_t t0 = ticks();
    uint8_t b = 0;
    bool first = true;
    for (;;) {
        switch (next_byte(t0, b)) {
        case Got::gone: return Attempt::gone;
        case Got::timed_out: return Attempt::failed;
        case Got::byte:
            if (first) note_reply_began();
            first = false;
            if (b == CHAR_ACK) return Attempt::ok;
            if (b == CHAR_NAK) return Attempt::failed;
            break;
        }
    }
}

// Microseconds until the reply time-out that started at tick t0 ends; 0 once it has.
uint32_t LinkSession::us_left_of_reply_time(uint32_t t0) {
    const uint32_t elapsed = platform::ticks_since(t0, ticks());
    if (elapsed >= REPLY_TIMEOUT_TICKS) return 0;
    return ms_until_ticks(clock_.now_ms(), REPLY_TIMEOUT_TICKS - elapsed) * 1000;
}

// The first byte of an answer, awaited from its frame's write: on a line of
// 9600 baud it cannot come before the frame has crossed the line to the
// radio. Sooner, and the line is a faster one for the rest of the session.
void LinkSession::note_reply_began() {
    if (pace_ == Pace::faster) return;
    const uint64_t now = clock_.now_us();
    const bool paced = now >= sent_at_us_ && now - sent_at_us_ >= line_us_at_least(sent_bytes_);
    pace_ = paced ? Pace::baud_9600 : Pace::faster;
}

// The first byte of a reply line. Awaited, it tells the line's pace. After
// a sleep through the reply, a line already whole before the frame and the
// whole line could have crossed at 9600 baud came faster: no more such sleeps
// on this line. (Whole after a wake-up later than that tells nothing: a busy
// machine wakes threads late.)
void LinkSession::note_line_began(bool slept, size_t expected) {
    if (!slept) {
        note_reply_began();
        return;
    }
    const uint64_t now = clock_.now_us();
    const bool too_soon = now < sent_at_us_ + line_us_at_least(sent_bytes_ + expected);
    if (rx_len_ >= expected && too_soon) pace_ = Pace::faster;
}

// On a line that keeps the pace of 9600 baud, a reply line cannot be whole
// before the frame and then the line itself have crossed it (one byte less,
// for the clock read before the frame's write): the session sleeps that long
// from the write at once, instead of waking for the first byte and sleeping
// again for the rest. Never past the reply time-out that started at tick t0.
// True when it slept.
bool LinkSession::sleep_through_reply(size_t expected, uint32_t t0) {
    if (pace_ != Pace::baud_9600 || expected < SLEEP_FOR_AT_LEAST || !line_.keeps_bytes_while_asleep()) return false;
    const uint64_t whole_at = sent_at_us_ + line_us_at_least(sent_bytes_ + expected - 1);
    const uint64_t now = clock_.now_us();
    const uint32_t left = us_left_of_reply_time(t0);
    if (whole_at <= now || left == 0) return false;
    clock_.sleep_us(static_cast<uint32_t>(std::min<uint64_t>(whole_at - now, left)));
    rx_emptied_ = false;  // after the wait, a read looks again
    return true;
}

// Every byte of a line that was there has been taken and `missing` more are
// to come: they cannot all be in before all but the first of them have
// crossed the line at 9600 baud (the first is not in yet). Waiting for them
// in poll() would wake the thread for every byte (36 a block); the session
// sleeps that long at once instead, never past the reply time-out that
// started at tick t0, then collects what came. Not on a line faster than
// 9600 baud, whose lines that long a sleep would hold back.
void LinkSession::await_rest_of_line(size_t missing, uint32_t t0) {
    if (missing < SLEEP_FOR_AT_LEAST || pace_ == Pace::faster) return;
    // Only once the line holds nothing more: a network line may hand over
    // what came in pieces (a TLS record a byte), each read one of them.
    if (refill() || gone_) return;
    const uint32_t left = us_left_of_reply_time(t0);
    if (left == 0) return;
    clock_.sleep_us(std::min(line_us_at_least(missing - 1), left));
    rx_emptied_ = false;  // after the wait, a read looks again
}

// A network line: once the first byte of a reply line is in, the rest of it
// cannot all be in before the bytes still missing have crossed the radio's
// line. The session sleeps that long once, then takes the bytes as they come,
// reading each as soon as it is there.
void LinkSession::await_rest_of_network_line(size_t expected_more, uint32_t t0) {
    const size_t here = rx_len_ - rx_pos_;
    if (expected_more < here + NETWORK_SLEEP_FOR_AT_LEAST) return;
    const uint32_t left = us_left_of_reply_time(t0);
    if (left == 0) return;
    pause(std::min(line_us_at_least(expected_more - here - 1) / 1000, left / 1000));
    rx_emptied_ = false;  // after the wait, a read looks again
}

// Collects a reply line up to and including its CR into `line` (terminated),
// its length in `len`. A NAK fails the attempt when `nak_fails`, otherwise it is
// kept as part of the line. A line that does not fit fails the attempt; the
// rest of it is read and dropped, so it cannot spill into the next reply.
// `expected` is the length of the line a radio sends.
LinkSession::Attempt LinkSession::collect_line(uint8_t* line, size_t size, bool nak_fails, size_t expected,
                                               size_t& len) {
    uint32_t t0 = ticks();
    bool too_long = false;
    len = 0;
    line[0] = 0;
    uint8_t b = 0;
    const bool slept = sleep_through_reply(expected, t0);
    for (;;) {
        switch (next_byte(t0, b)) {
        case Got::gone: return Attempt::gone;
        case Got::timed_out: return Attempt::failed;
        case Got::byte:
            if (len == 0 && !too_long) note_line_began(slept, expected);
            if (b == CHAR_NAK && nak_fails) return Attempt::failed;
            if (len + 1 < size) {
                line[len++] = b;
                line[len] = 0;
            } else {
                too_long = true;
            }
            if (b == CHAR_CR) return too_long ? Attempt::failed : Attempt::ok;
            if (!line_.keeps_bytes_while_asleep()) {
                if (len == 1) await_rest_of_network_line(expected - 1, t0);
            } else if (rx_pos_ == rx_len_ && len < expected) {
                await_rest_of_line(expected - len, t0);
            }
            break;
        }
    }
}

// The retry rule: counts a failed attempt; true when another one may follow,
// after the pause. Whatever the radio sent for the failed attempt (a late
// answer, the rest of a refused line) is dropped then, so that it cannot be
// taken for the answer to the next frame.
bool LinkSession::may_retry(int& counter) {
    if (++counter > LINK_MAX_RETRIES) return false;
    ++retries_;
    pause(RETRY_PAUSE_MS);
    discard_input();
    return true;
}

void LinkSession::report_block(int addr) {
    if (progress_) progress_((addr / LINK_BLOCK_SIZE) * 100 / 127);
}

// One attempt at writing block `a` and reading it back.
LinkSession::Attempt LinkSession::write_block_attempt(const uint8_t* image, int a) {
    uint8_t frame[48];
    size_t n = build_frame(frame, "130", static_cast<uint16_t>(a), &image[a], LINK_BLOCK_SIZE);
    wrote_ = true;
    if (!send_frame(frame, n)) return Attempt::gone;
    Attempt r = wait_for_ack();
    if (r != Attempt::ok) return r;

    pause(FRAME_PAUSE_MS);
    uint8_t read_frame[8];
    size_t rn = build_frame(read_frame, "140", static_cast<uint16_t>(a), nullptr, 0);
    if (!send_frame(read_frame, rn)) return Attempt::gone;
    uint8_t line[READBACK_LINE_SIZE];
    size_t len = 0;
    r = collect_line(line, sizeof line, true, BLOCK_LINE, len);
    if (r != Attempt::ok) return r;
    // The bytes the read-back stands for, compared with the bytes sent. Its
    // digits are read as every other reply is (lower case included), so that
    // a radio the model check accepted is not written and then refused for
    // the case of its digits. A line too short to hold the block, or with
    // anything but hex digits there, does not show what was sent.
    uint8_t held[LINK_BLOCK_SIZE];
    if (!reply_bytes(line, len, held, LINK_BLOCK_SIZE)) return Attempt::mismatch;
    if (std::memcmp(held, &image[a], LINK_BLOCK_SIZE) != 0) return Attempt::mismatch;
    return Attempt::ok;
}

// One attempt at reading block `a`: two reads, compared, into `block`.
LinkSession::Attempt LinkSession::read_block_attempt(int a, uint8_t* block) {
    uint8_t frame[8];
    size_t n = build_frame(frame, "140", static_cast<uint16_t>(a), nullptr, 0);
    if (!send_frame(frame, n)) return Attempt::gone;
    uint8_t line1[REPLY_LINE_SIZE];
    size_t len1 = 0;
    Attempt r = collect_line(line1, sizeof line1, true, BLOCK_LINE, len1);
    if (r != Attempt::ok) return r;

    pause(FRAME_PAUSE_MS);
    if (!send_frame(frame, n)) return Attempt::gone;
    uint8_t line2[REPLY_LINE_SIZE];
    size_t len2 = 0;
    r = collect_line(line2, sizeof line2, false, BLOCK_LINE, len2);
    if (r != Attempt::ok) return r;

    // Positions 3 to 34 of the two lines, or as much of them as a short line
    // holds (its CR included): lines that differ there are a mismatch; two
    // equal lines that hold no block are not an answer.
    auto data_span = [](size_t len) { return len > 3 ? std::min(len, BLOCK_LINE - 1) - 3 : 0; };
    size_t span = data_span(len1);
    if (span != data_span(len2) || std::memcmp(&line1[3], &line2[3], span) != 0) return Attempt::mismatch;
    if (len1 < BLOCK_LINE) return Attempt::failed;
    return reply_bytes(line1, len1, block, LINK_BLOCK_SIZE) ? Attempt::ok : Attempt::failed;
}

void LinkSession::put_byte(uint8_t b) {
    if (tx_len_ == sizeof tx_) flush();
    tx_[tx_len_++] = b;
}

bool LinkSession::flush() {
    if (tx_len_ == 0) return !gone_;
    size_t n = tx_len_;
    tx_len_ = 0;
    if (gone_) return false;
    if (!line_.write_all(tx_, n)) {
        mark_gone();
        return false;
    }
    return true;
}

// Reads what the line holds into the receive buffer, which is empty: false
// when it held nothing (or is gone).
bool LinkSession::refill() {
    rx_pos_ = rx_len_ = 0;
    if (gone_) return false;
    long n = line_.read_some(rx_, sizeof rx_);
    if (n < 0) {
        mark_gone();
        return false;
    }
    rx_len_ = static_cast<size_t>(n);
    rx_emptied_ = rx_len_ < sizeof rx_;
    return n > 0;
}

int LinkSession::get_byte(uint8_t& out) {
    if (tx_len_ > 0 && !flush()) return 0;
    if (rx_pos_ == rx_len_ && !refill()) return 0;
    out = rx_[rx_pos_++];
    return 1;
}

int LinkSession::read_byte(uint16_t addr, uint8_t& out) {
    pause(BLOCK_PAUSE_MS);
    uint8_t frame[8];
    size_t n = build_frame(frame, "120", addr, nullptr, 0);
    int counter = 0;
    for (;;) {
        Attempt r = send_frame(frame, n) ? Attempt::ok : Attempt::gone;
        uint8_t line[REPLY_LINE_SIZE];
        size_t len = 0;
        if (r == Attempt::ok) r = collect_line(line, sizeof line, true, BYTE_LINE, len);
        uint8_t value = 0;
        if (r == Attempt::ok && !reply_bytes(line, len, &value, 1)) r = Attempt::failed;
        if (r == Attempt::ok) {
            out = value;
            return 0;
        }
        if (r == Attempt::gone || !may_retry(counter)) return -1;
    }
}

int LinkSession::write_byte(uint16_t addr, uint8_t value) {
    // Some radios take whole blocks only.
    if (!family_.writes_single_bytes) return -1;
    pause(BLOCK_PAUSE_MS);
    uint8_t frame[10];
    size_t n = build_frame(frame, "110", addr, &value, 1);
    wrote_ = true;
    int counter = 0;
    for (;;) {
        Attempt r = send_frame(frame, n) ? wait_for_ack() : Attempt::gone;
        if (r == Attempt::ok) return 0;
        if (r == Attempt::gone || !may_retry(counter)) return -1;
    }
}

int LinkSession::write_image(const uint8_t (&image)[IMAGE_SIZE], int mode) {
    const int start = mode == 0 ? 0x040 : 0x000;
    bool blocks[IMAGE_BLOCKS];
    for (int b = 0; b < IMAGE_BLOCKS; ++b) blocks[b] = b * LINK_BLOCK_SIZE >= start;
    return write_blocks(image, blocks);
}

int LinkSession::write_blocks(const uint8_t (&image)[IMAGE_SIZE], const bool (&blocks)[IMAGE_BLOCKS]) {
    for (int a = 0; a <= LAST_BLOCK_ADDRESS; a += LINK_BLOCK_SIZE) {
        if (!blocks[a / LINK_BLOCK_SIZE]) continue;
        if (stop_asked()) return LINK_STOPPED;
        int counter = 0;
        for (;;) {
            pause(BLOCK_PAUSE_MS);
            Attempt r = write_block_attempt(image, a);
            if (r == Attempt::ok) break;
            if (r == Attempt::gone) return -1;
            if (!may_retry(counter)) return r == Attempt::mismatch ? -2 : -1;
        }
        report_block(a);
    }
    return 0;
}

int LinkSession::read_image(uint8_t (&image)[IMAGE_SIZE], bool erased_ok) {
    // The radio's bytes go to a scratch image first, so that a failed read
    // leaves the caller's image as it was.
    uint8_t scratch[IMAGE_SIZE];
    std::memset(scratch, 0xFF, sizeof scratch);
    for (int a = 0; a <= LAST_BLOCK_ADDRESS; a += LINK_BLOCK_SIZE) {
        if (stop_asked()) return LINK_STOPPED;
        int counter = 0;
        for (;;) {
            pause(BLOCK_PAUSE_MS);
            Attempt r = read_block_attempt(a, &scratch[a]);
            if (r == Attempt::ok) break;
            if (r == Attempt::gone) return -1;
            if (!may_retry(counter)) return r == Attempt::mismatch ? -2 : -1;
        }
        report_block(a);
        if (scratch[0x0E] == 0xFF && !erased_ok) return -1;  // a radio that was never programmed
    }
    std::memcpy(image, scratch, sizeof scratch);
    return 0;
}

// ---- the programmers' link ------------------------------------------------------

uint8_t com_port = 0;

namespace {

platform::NamedLine g_port;  // a local port or a network line
platform::SerialLine* g_test_line = nullptr;
// The session on the line in use since serial_open.
std::optional<LinkSession> g_session;
LinkProgress g_progress;
std::string g_reason;

// A line that failed during a procedure: its reason is kept, and the port is
// closed so that the next serial_open tries again.
void note_line_gone() {
    if (!g_session || !g_session->line_gone()) return;
    bool on_port = !g_test_line;
    if (g_reason.empty())
        g_reason = on_port && !g_port.error().empty() ? g_port.error() : "the radio's line: device disconnected";
    if (on_port) g_port.close();
}

// Opens the line for a procedure: the reason is cleared first.
bool start_procedure() {
    g_reason.clear();
    return serial_open() == 0;
}

int end_procedure(int result) {
    note_line_gone();
    return result;
}

}  // namespace

int serial_open() {
    g_session.reset();
    if (g_test_line) {
        g_test_line->drain();
        g_session.emplace(*g_test_line, platform::clock(), program_family(), g_progress);
        return 0;
    }
    std::string path = platform::serial_device_path(com_port);
    if (g_port.is_open() && (g_port.path() != path || g_port.gone())) g_port.close();
    bool ready = g_port.is_open() && g_port.configure();
    if (!ready) {
        // Not open yet, or the device behind the open port went away since the
        // last transfer (adapter unplugged and plugged in again): open afresh.
        g_port.close();
        ready = g_port.open(path);
    }
    if (!ready) {
        g_reason = g_port.error();
        return -1;
    }
    g_port.drain();
    g_session.emplace(g_port, platform::clock(), program_family(), g_progress);
    return 0;
}

void serial_close() {
    g_session.reset();
    g_port.close();
}

void serial_put_byte(uint8_t b) {
    if (g_session) g_session->put_byte(b);
}

bool serial_flush() {
    bool sent = g_session && g_session->flush();
    note_line_gone();
    return sent;
}

int serial_get_byte(uint8_t& out) {
    int got = g_session ? g_session->get_byte(out) : 0;
    note_line_gone();
    return got;
}

int link_read_byte(uint16_t addr, uint8_t& out) {
    if (!start_procedure()) return -1;
    return end_procedure(g_session->read_byte(addr, out));
}

int link_write_byte(uint16_t addr, uint8_t value) {
    if (!program_family().writes_single_bytes) {
        // Not even the port is opened for a frame the radio does not take.
        g_reason.clear();
        return -1;
    }
    if (!start_procedure()) return -1;
    return end_procedure(g_session->write_byte(addr, value));
}

int write_image(int mode) {
    if (!start_procedure()) return -1;
    return end_procedure(g_session->write_image(radio_image, mode));
}

int read_image() { return read_image(radio_image); }

int read_image(uint8_t (&image)[IMAGE_SIZE]) {
    if (!start_procedure()) return -1;
    return end_procedure(g_session->read_image(image));
}

void set_link_progress(LinkProgress progress) { g_progress = std::move(progress); }

const char* link_failure_reason() { return g_reason.c_str(); }

void link_use_line(platform::SerialLine* line) {
    g_session.reset();
    g_test_line = line;
    if (line) g_port.close();
}
