// The serial line to the radio and its command protocol: short ASCII frames,
// SOH, three command digits, three address digits, hex data, CR; the radio
// answers ACK, NAK or a line ending in CR.
//
// Results: 0 done, -1 link failure (NAK, time-out, a bad or over-long reply,
// a port that cannot be opened or that vanished), -2 a read-back mismatch.
// After a -1, link_failure_reason() tells a port problem apart from a radio
// that did not answer properly.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "image/model.hpp"

namespace platform {
class Clock;
class SerialLine;
}  // namespace platform

inline constexpr uint8_t CHAR_SOH = 0x01;  // frame start
inline constexpr uint8_t CHAR_CR = 0x0D;   // frame and reply end
inline constexpr uint8_t CHAR_ACK = 0x06;  // accepted
inline constexpr uint8_t CHAR_NAK = 0x15;  // refused

inline constexpr uint32_t REPLY_TIMEOUT_TICKS = 12;  // about 0.66 s
inline constexpr int LINK_MAX_RETRIES = 3;           // so 4 attempts
inline constexpr uint32_t RETRY_PAUSE_MS = 500;
inline constexpr uint32_t BLOCK_PAUSE_MS = 2;
inline constexpr uint32_t FRAME_PAUSE_MS = 5;
inline constexpr int LINK_BLOCK_SIZE = 16;
inline constexpr int LAST_BLOCK_ADDRESS = 0x7F0;
inline constexpr int IMAGE_BLOCKS = IMAGE_SIZE / LINK_BLOCK_SIZE;
inline constexpr size_t READBACK_LINE_SIZE = 64;  // block read-back of write_image
inline constexpr size_t REPLY_LINE_SIZE = 256;    // every other reply line
// A block transfer given up between two blocks because its caller asked it to
// stop (the programmers never do).
inline constexpr int LINK_STOPPED = -3;

// How far a block transfer has come: the percent of the radio's blocks done,
// after each block. The programmers draw it; other callers count or ignore it.
using LinkProgress = std::function<void(int percent)>;

// One conversation with one radio: the line it talks on, the clock its pauses
// and time-outs run on, what it tells of its progress, and its own receive and
// transmit buffers. It draws nothing and keeps no state outside itself, so
// sessions on different lines may run at once, one per thread. The line may
// be any kind of SerialLine; the session never opens or closes it.
class LinkSession {
public:
    // `family` is the radio's: whether it takes single bytes ("110").
    LinkSession(platform::SerialLine& line, platform::Clock& clock, const family::Descriptor& family,
                LinkProgress progress = {});
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // The procedures, with the results above.
    int read_byte(uint16_t addr, uint8_t& out);     // command "120"
    int write_byte(uint16_t addr, uint8_t value);   // command "110", family D only
    // Every block from 0x040 (mode 0) or 0x000 (any other mode), each read back.
    int write_image(const uint8_t (&image)[IMAGE_SIZE], int mode);
    // The blocks marked in `blocks` (one flag per 16 bytes), in address
    // order, each read back as write_image reads it back.
    int write_blocks(const uint8_t (&image)[IMAGE_SIZE], const bool (&blocks)[IMAGE_BLOCKS]);
    // The whole radio, every block twice and compared, into `image`, which
    // changes only when all of it was read; a radio whose byte 0x00E is 0xFF
    // (never programmed) fails after the first block, unless `erased_ok`
    // (a radio about to get its factory data is read whole all the same).
    int read_image(uint8_t (&image)[IMAGE_SIZE], bool erased_ok = false);

    // The byte level below them: bytes queued by put_byte leave in one write
    // at flush() or before the next byte is read; get_byte never waits.
    void put_byte(uint8_t b);
    bool flush();
    int get_byte(uint8_t& out);

    // True once the line has failed (hung up, vanished): nothing more is sent
    // or read on it.
    bool line_gone() const { return gone_; }
    const family::Descriptor& family() const { return family_; }

    // A flag the caller may raise from anywhere (a signal, another thread):
    // read_image and write_image then stop before their next block and give
    // LINK_STOPPED. The block under way is finished or given up as usual.
    void set_stop_flag(const std::atomic<bool>* stop) { stop_ = stop; }
    // Attempts repeated after a NAK, a time-out or a mismatch, so far.
    int retries() const { return retries_; }
    // True once a frame that changes the radio ("110" or "130") has been sent.
    bool wrote() const { return wrote_; }

private:
    enum class Attempt { ok, failed, mismatch, gone };
    enum class Got { byte, timed_out, gone };

    uint32_t ticks();
    void pause(uint32_t ms);
    void mark_gone();
    void discard_input();
    Got next_byte(uint32_t t0, uint8_t& out);
    bool send_frame(const uint8_t* frame, size_t n);
    Attempt wait_for_ack();
    uint32_t us_left_of_reply_time(uint32_t t0);
    bool sleep_through_reply(size_t expected, uint32_t t0);
    void note_reply_began();
    void note_line_began(bool slept, size_t expected);
    void await_rest_of_line(size_t missing, uint32_t t0);
    bool refill();
    void await_rest_of_network_line(size_t expected_more, uint32_t t0);
    Attempt collect_line(uint8_t* line, size_t size, bool nak_fails, size_t expected, size_t& len);
    bool may_retry(int& counter);
    bool stop_asked() const { return stop_ && stop_->load(std::memory_order_relaxed); }
    void report_block(int addr);
    Attempt write_block_attempt(const uint8_t* image, int a);
    Attempt read_block_attempt(int a, uint8_t* block);

    platform::SerialLine& line_;
    platform::Clock& clock_;
    const family::Descriptor& family_;
    LinkProgress progress_;
    bool gone_ = false;
    const std::atomic<bool>* stop_ = nullptr;
    int retries_ = 0;
    bool wrote_ = false;
    // Bytes queued by put_byte: one frame at most, so one write.
    uint8_t tx_[64];
    size_t tx_len_ = 0;
    // Bytes read from the line and not yet handed out by get_byte.
    uint8_t rx_[256];
    size_t rx_len_ = 0;
    size_t rx_pos_ = 0;
    // The last read took everything the driver held: the next byte is awaited
    // in poll() before another read is tried. At 9600 baud the bytes of an
    // answer come one at a time, and a read that can only fail would cost a
    // third of the system calls per byte.
    bool rx_emptied_ = false;
    // When the last frame went out (the clock's microseconds, just before its
    // write) and how many bytes it had: no answer to it can be in before they
    // have crossed the line.
    uint64_t sent_at_us_ = 0;
    size_t sent_bytes_ = 0;
    // Whether the line has shown the pace of a 9600-baud line: answers that
    // came no sooner than their frame could have reached the radio. A line
    // that was ever faster (a simulator without pacing, a test's stand-in)
    // is never slept on before its bytes come.
    enum class Pace { unknown, baud_9600, faster };
    Pace pace_ = Pace::unknown;
};

// ---- The programmers' link: one port, the working image, the program's clock.

// The port chosen on the command line: 0 = COM1, 1 = COM2.
extern uint8_t com_port;

// Opens the port of `com_port` (COM1 /dev/ttyS0, COM2 /dev/ttyS1, or the
// devices named by QD6_COM1 / QD6_COM2) if it is not open yet, sets it up
// and discards anything waiting. 0, or -1 with the reason set.
int serial_open();
// Gives the port back (settings restored, lock released).
void serial_close();
// Queues a byte; the queued bytes leave in one write when serial_flush() is
// called or before the next byte is read.
void serial_put_byte(uint8_t b);
bool serial_flush();
// 1 with a received byte in `out`, 0 when none is waiting. Never waits.
int serial_get_byte(uint8_t& out);

// The procedures of LinkSession on the port of `com_port` and the program's
// clock, each opening the port first.
int link_read_byte(uint16_t addr, uint8_t& out);
// Family A never sends it and gets -1.
int link_write_byte(uint16_t addr, uint8_t value);
// Writes radio_image into the radio.
int write_image(int mode);
// Reads the whole radio into `image`, which changes only when all of it was
// read; the first form reads into radio_image.
int read_image();
int read_image(uint8_t (&image)[IMAGE_SIZE]);

// Where write_image and read_image report their progress; none by default.
void set_link_progress(LinkProgress progress);

// Why the last procedure failed when the port was at fault, e.g.
// "/dev/ttyUSB0: Permission denied (join group dialout)" or
// "/dev/ttyUSB0: device disconnected"; "" when the radio did not answer
// properly (or nothing failed).
const char* link_failure_reason();

// Tests and the fuzzer put a stand-in line under the protocol; nullptr gives
// the serial port back.
void link_use_line(platform::SerialLine* line);
