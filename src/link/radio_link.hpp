// The serial line to the radio and its command protocol: short ASCII frames,
// SOH, three command digits, three address digits, hex data, CR; the radio
// answers ACK, NAK or a line ending in CR.
//
// Results: 0 done, -1 link failure (NAK, time-out, a bad or over-long reply,
// a port that cannot be opened or that vanished), -2 a read-back mismatch.
// After a -1, link_failure_reason() tells a port problem apart from a radio
// that did not answer properly.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {
class SerialLine;
}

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
inline constexpr size_t READBACK_LINE_SIZE = 64;  // block read-back of write_image
inline constexpr size_t REPLY_LINE_SIZE = 256;    // every other reply line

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

// Command "120": one byte of the radio's EEPROM.
int link_read_byte(uint16_t addr, uint8_t& out);
// Command "110": writes one byte (model family D; family A never sends it and
// gets -1).
int link_write_byte(uint16_t addr, uint8_t value);
// Commands "130" and "140": writes radio_image into the radio block by block,
// each block read back and compared; from 0x040 for mode 0, from 0x000 for
// any other mode. Shows the progress counter.
int write_image(int mode);
// Command "140": reads the whole radio, every block twice and compared, into
// radio_image. radio_image changes only when the whole radio has been read;
// a radio whose byte 0x00E is 0xFF (never programmed) fails after the first
// block. Shows the progress counter.
int read_image();

// Why the last procedure failed when the port was at fault, e.g.
// "/dev/ttyUSB0: Permission denied (join group dialout)" or
// "/dev/ttyUSB0: device disconnected"; "" when the radio did not answer
// properly (or nothing failed).
const char* link_failure_reason();

// Tests and the fuzzer put a stand-in line under the protocol; nullptr gives
// the serial port back.
void link_use_line(platform::SerialLine* line);
