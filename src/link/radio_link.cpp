#include "link/radio_link.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "family/family.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "platform/clock.hpp"
#include "platform/named_line.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"

uint8_t com_port = 0;

namespace {

platform::NamedLine g_port;  // a local port or a network line
platform::SerialLine* g_test_line = nullptr;
platform::SerialLine* g_line = nullptr;  // the line in use since serial_open
bool g_line_gone = false;
std::string g_reason;

// Bytes queued by serial_put_byte: one frame at most, so one write.
uint8_t g_tx[64];
size_t g_tx_len = 0;
// Bytes read from the line and not yet handed out by serial_get_byte.
uint8_t g_rx[256];
size_t g_rx_len = 0;
size_t g_rx_pos = 0;
// The last read took everything the driver held: the next byte is awaited in
// poll() before another read is tried. At 9600 baud the bytes of an answer
// come one at a time, and a read that can only fail would cost a third of the
// system calls per byte.
bool g_rx_emptied = false;

// What one attempt of a transaction came to.
enum class Attempt { ok, failed, mismatch, gone };

void line_gone() {
    if (!g_line_gone && g_reason.empty()) {
        g_reason = g_line == &g_port && !g_port.error().empty() ? g_port.error()
                                                                : "the radio's line: device disconnected";
    }
    g_line_gone = true;
    if (g_line == &g_port) g_port.close();  // the next serial_open tries again
    g_line = nullptr;
}

// Milliseconds until the tick count will have advanced `ticks` more (rounded
// up to a whole millisecond, at least 1).
uint32_t ms_until_ticks(uint64_t now_ms, uint32_t ticks) {
    uint64_t tick_now = now_ms * 182 / 10000;
    uint64_t target_ms = ((tick_now + ticks) * 10000 + 181) / 182;
    return target_ms > now_ms ? static_cast<uint32_t>(target_ms - now_ms) : 1;
}

enum class Got { byte, timed_out, gone };

// The next received byte, or the end of the reply time-out that started at
// tick t0. Blocks in poll() for the time that is left, never spins.
Got next_byte(uint32_t t0, uint8_t& out) {
    for (;;) {
        if ((g_rx_pos < g_rx_len || !g_rx_emptied) && serial_get_byte(out)) return Got::byte;
        if (g_line_gone || !g_line) return Got::gone;
        uint32_t elapsed = platform::ticks_since(t0, platform::bios_ticks());
        if (elapsed >= REPLY_TIMEOUT_TICKS) return Got::timed_out;
        uint64_t before = platform::clock().now_ms();
        uint32_t wait = ms_until_ticks(before, REPLY_TIMEOUT_TICKS - elapsed);
        g_rx_emptied = false;  // after any wait, a read looks again
        switch (g_line->wait_readable(wait)) {
        case platform::SerialWait::gone:
            line_gone();
            return Got::gone;
        case platform::SerialWait::timed_out: {
            // The wait really lasted `wait`; a clock that did not move with it
            // (a test's) is brought level, so the time-out still comes.
            uint64_t after = platform::clock().now_ms();
            if (after < before + wait) platform::clock().sleep_ms(static_cast<uint32_t>(before + wait - after));
            break;
        }
        case platform::SerialWait::readable:
            break;
        }
    }
}

bool send_frame(const uint8_t* frame, size_t n) {
    // Whatever came in before the frame goes out (noise after the last reply's
    // CR) cannot be its answer. Kept, it would shift the next reply line; two
    // equal shifts in the two reads of a block would pass their comparison
    // with the data moved by some digits.
    g_rx_len = g_rx_pos = 0;
    if (g_line && !g_line_gone) g_line->drain();
    for (size_t i = 0; i < n; ++i) serial_put_byte(frame[i]);
    return serial_flush();
}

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

// Waits for ACK; NAK or the time-out fail the attempt, other bytes are ignored.
Attempt wait_for_ack() {
    uint32_t t0 = platform::bios_ticks();
    uint8_t b = 0;
    for (;;) {
        switch (next_byte(t0, b)) {
        case Got::gone: return Attempt::gone;
        case Got::timed_out: return Attempt::failed;
        case Got::byte:
            if (b == CHAR_ACK) return Attempt::ok;
            if (b == CHAR_NAK) return Attempt::failed;
            break;
        }
    }
}

// Collects a reply line up to and including its CR into `line` (terminated),
// its length in `len`. A NAK fails the attempt when `nak_fails`, otherwise it is
// kept as part of the line. A line that does not fit fails the attempt; the
// rest of it is read and dropped, so it cannot spill into the next reply.
Attempt collect_line(uint8_t* line, size_t size, bool nak_fails, size_t& len) {
    uint32_t t0 = platform::bios_ticks();
    bool too_long = false;
    len = 0;
    line[0] = 0;
    uint8_t b = 0;
    for (;;) {
        switch (next_byte(t0, b)) {
        case Got::gone: return Attempt::gone;
        case Got::timed_out: return Attempt::failed;
        case Got::byte:
            if (b == CHAR_NAK && nak_fails) return Attempt::failed;
            if (len + 1 < size) {
                line[len++] = b;
                line[len] = 0;
            } else {
                too_long = true;
            }
            if (b == CHAR_CR) return too_long ? Attempt::failed : Attempt::ok;
            break;
        }
    }
}

int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return hex_digit_value(static_cast<char>(c));
    if (c >= 'A' && c <= 'F') return hex_digit_value(static_cast<char>(c));
    if (c >= 'a' && c <= 'f') return hex_digit_value(static_cast<char>(c - 'a' + 'A'));
    return -1;
}

// The bytes a reply line carries from position 3 on, two hex digits each. A
// line too short to hold them, or with anything but hex digits there, is not
// a valid answer.
bool reply_bytes(const uint8_t* line, size_t len, uint8_t* out, size_t count) {
    if (len < 3 + 2 * count + 1) return false;
    for (size_t k = 0; k < count; ++k) {
        int hi = hex_value(line[3 + 2 * k]);
        int lo = hex_value(line[4 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        out[k] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The retry rule: counts a failed attempt; true when another one may follow,
// after the pause. Whatever the radio sent for the failed attempt (a late
// answer, the rest of a refused line) is dropped then, so that it cannot be
// taken for the answer to the next frame.
bool may_retry(int& counter) {
    if (++counter > LINK_MAX_RETRIES) return false;
    platform::delay_ms(RETRY_PAUSE_MS);
    g_rx_len = g_rx_pos = 0;
    if (g_line && !g_line_gone) g_line->drain();
    return true;
}

void show_progress(int addr) {
    select_attr(attr_progress);
    print_atf(30, 7, "%3d percent completed.", (addr / LINK_BLOCK_SIZE) * 100 / 127);
    platform::present();
}

// Opens the line for a procedure: the reason is cleared first.
bool start_procedure() {
    g_reason.clear();
    return serial_open() == 0;
}

// One attempt at writing block `a` and reading it back.
Attempt write_block_attempt(int a) {
    uint8_t frame[48];
    size_t n = build_frame(frame, "130", static_cast<uint16_t>(a), &radio_image[a], LINK_BLOCK_SIZE);
    if (!send_frame(frame, n)) return Attempt::gone;
    Attempt r = wait_for_ack();
    if (r != Attempt::ok) return r;

    platform::delay_ms(FRAME_PAUSE_MS);
    uint8_t read_frame[8];
    size_t rn = build_frame(read_frame, "140", static_cast<uint16_t>(a), nullptr, 0);
    if (!send_frame(read_frame, rn)) return Attempt::gone;
    uint8_t line[READBACK_LINE_SIZE];
    size_t len = 0;
    r = collect_line(line, sizeof line, true, len);
    if (r != Attempt::ok) return r;
    // A line too short to hold the block does not show what was sent either.
    if (len < 3 + 2 * LINK_BLOCK_SIZE + 1) return Attempt::mismatch;
    // The digits as sent, character by character: upper case is the rule.
    if (std::memcmp(&frame[7], &line[3], 2 * LINK_BLOCK_SIZE) != 0) return Attempt::mismatch;
    return Attempt::ok;
}

// One attempt at reading block `a`: two reads, compared, into `block`.
Attempt read_block_attempt(int a, uint8_t* block) {
    uint8_t frame[8];
    size_t n = build_frame(frame, "140", static_cast<uint16_t>(a), nullptr, 0);
    if (!send_frame(frame, n)) return Attempt::gone;
    uint8_t line1[REPLY_LINE_SIZE];
    size_t len1 = 0;
    Attempt r = collect_line(line1, sizeof line1, true, len1);
    if (r != Attempt::ok) return r;

    platform::delay_ms(FRAME_PAUSE_MS);
    if (!send_frame(frame, n)) return Attempt::gone;
    uint8_t line2[REPLY_LINE_SIZE];
    size_t len2 = 0;
    r = collect_line(line2, sizeof line2, false, len2);
    if (r != Attempt::ok) return r;

    // Positions 3 to 34 of the two lines, or as much of them as a short line
    // holds (its CR included): lines that differ there are a mismatch; two
    // equal lines that hold no block are not an answer.
    constexpr size_t BLOCK_LINE = 3 + 2 * LINK_BLOCK_SIZE + 1;
    auto data_span = [](size_t len) { return len > 3 ? std::min(len, BLOCK_LINE - 1) - 3 : 0; };
    size_t span = data_span(len1);
    if (span != data_span(len2) || std::memcmp(&line1[3], &line2[3], span) != 0) return Attempt::mismatch;
    if (len1 < BLOCK_LINE) return Attempt::failed;
    return reply_bytes(line1, len1, block, LINK_BLOCK_SIZE) ? Attempt::ok : Attempt::failed;
}

}  // namespace

int serial_open() {
    g_tx_len = 0;
    g_rx_len = g_rx_pos = 0;
    g_rx_emptied = false;
    g_line_gone = false;
    if (g_test_line) {
        g_line = g_test_line;
        g_line->drain();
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
        g_line = nullptr;
        return -1;
    }
    g_line = &g_port;
    g_port.drain();
    return 0;
}

void serial_close() {
    g_port.close();
    g_line = nullptr;
    g_tx_len = 0;
    g_rx_len = g_rx_pos = 0;
    g_rx_emptied = false;
}

void serial_put_byte(uint8_t b) {
    if (g_tx_len == sizeof g_tx) serial_flush();
    g_tx[g_tx_len++] = b;
}

bool serial_flush() {
    if (g_tx_len == 0) return !g_line_gone;
    size_t n = g_tx_len;
    g_tx_len = 0;
    if (!g_line || g_line_gone) return false;
    if (!g_line->write_all(g_tx, n)) {
        line_gone();
        return false;
    }
    return true;
}

int serial_get_byte(uint8_t& out) {
    if (g_tx_len > 0 && !serial_flush()) return 0;
    if (g_rx_pos == g_rx_len) {
        g_rx_pos = g_rx_len = 0;
        if (!g_line || g_line_gone) return 0;
        long n = g_line->read_some(g_rx, sizeof g_rx);
        if (n < 0) {
            line_gone();
            return 0;
        }
        g_rx_len = static_cast<size_t>(n);
        g_rx_emptied = g_rx_len < sizeof g_rx;
        if (n == 0) return 0;
    }
    out = g_rx[g_rx_pos++];
    return 1;
}

int link_read_byte(uint16_t addr, uint8_t& out) {
    if (!start_procedure()) return -1;
    platform::delay_ms(BLOCK_PAUSE_MS);
    uint8_t frame[8];
    size_t n = build_frame(frame, "120", addr, nullptr, 0);
    int counter = 0;
    for (;;) {
        Attempt r = send_frame(frame, n) ? Attempt::ok : Attempt::gone;
        uint8_t line[REPLY_LINE_SIZE];
        size_t len = 0;
        if (r == Attempt::ok) r = collect_line(line, sizeof line, true, len);
        uint8_t value = 0;
        if (r == Attempt::ok && !reply_bytes(line, len, &value, 1)) r = Attempt::failed;
        if (r == Attempt::ok) {
            out = value;
            return 0;
        }
        if (r == Attempt::gone || !may_retry(counter)) return -1;
    }
}

int link_write_byte(uint16_t addr, uint8_t value) {
    if constexpr (!family::IS_D) {
        // Family A radios take whole blocks only.
        (void)addr;
        (void)value;
        g_reason.clear();
        return -1;
    } else {
        if (!start_procedure()) return -1;
        platform::delay_ms(BLOCK_PAUSE_MS);
        uint8_t frame[10];
        size_t n = build_frame(frame, "110", addr, &value, 1);
        int counter = 0;
        for (;;) {
            Attempt r = send_frame(frame, n) ? wait_for_ack() : Attempt::gone;
            if (r == Attempt::ok) return 0;
            if (r == Attempt::gone || !may_retry(counter)) return -1;
        }
    }
}

int write_image(int mode) {
    if (!start_procedure()) return -1;
    const int start = mode == 0 ? 0x040 : 0x000;
    for (int a = start; a <= LAST_BLOCK_ADDRESS; a += LINK_BLOCK_SIZE) {
        int counter = 0;
        for (;;) {
            platform::delay_ms(BLOCK_PAUSE_MS);
            Attempt r = write_block_attempt(a);
            if (r == Attempt::ok) break;
            if (r == Attempt::gone) return -1;
            if (!may_retry(counter)) return r == Attempt::mismatch ? -2 : -1;
        }
        show_progress(a);
    }
    return 0;
}

int read_image() {
    if (!start_procedure()) return -1;
    // The radio's bytes go to a scratch image first, so that a failed read
    // leaves the program in memory as it was.
    static uint8_t scratch[IMAGE_SIZE];
    std::memset(scratch, 0xFF, sizeof scratch);
    for (int a = 0; a <= LAST_BLOCK_ADDRESS; a += LINK_BLOCK_SIZE) {
        int counter = 0;
        for (;;) {
            platform::delay_ms(BLOCK_PAUSE_MS);
            Attempt r = read_block_attempt(a, &scratch[a]);
            if (r == Attempt::ok) break;
            if (r == Attempt::gone) return -1;
            if (!may_retry(counter)) return r == Attempt::mismatch ? -2 : -1;
        }
        show_progress(a);
        if (scratch[0x0E] == 0xFF) return -1;  // a radio that was never programmed
    }
    std::memcpy(radio_image, scratch, sizeof scratch);
    return 0;
}

const char* link_failure_reason() { return g_reason.c_str(); }

void link_use_line(platform::SerialLine* line) {
    g_test_line = line;
    g_line = nullptr;
    if (line) g_port.close();
}
