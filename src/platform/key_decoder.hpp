// Terminal input bytes to BIOS key words.
//
// A terminal sends most keys as one byte, the cursor and function keys as
// escape sequences (xterm, tmux, screen and the Linux console each have their
// forms), and characters beyond ASCII as UTF-8. The decoder reads from a byte
// source, so tests and the fuzzer feed it bytes directly; a lone Esc is told
// apart from the start of a sequence by a short wait for the next byte.
//
// Bracketed paste: between ESC [ 200 ~ and ESC [ 201 ~ the terminal sends
// pasted text. Its characters come out as keys marked pasted
// (last_key_pasted); its control bytes and escape sequences are dropped, so a
// pasted line end is never an Enter.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/keys.hpp"
#include "platform/pasted_keys.hpp"

namespace platform {

class ByteSource {
public:
    static constexpr int NO_BYTE = -1;
    static constexpr int WAIT_FOREVER = -1;
    virtual ~ByteSource() = default;
    // The next input byte (0..255), or NO_BYTE when none arrived within
    // `timeout_ms` (0: only what is already there; WAIT_FOREVER: until a byte
    // comes or the source is interrupted).
    virtual int next_byte(int timeout_ms) = 0;
    // The time the bytes arrive by, in milliseconds (the monotonic clock).
    virtual uint64_t now_ms();
};

// Bytes from a file descriptor (the terminal), waited for in poll(). A second
// descriptor, when given, interrupts an endless wait when it becomes readable
// (the self-pipe of a signal handler); it is not read here.
class FdByteSource : public ByteSource {
public:
    explicit FdByteSource(int fd, int wake_fd = -1) : fd_(fd), wake_fd_(wake_fd) {}
    int next_byte(int timeout_ms) override;
    void set_wake_fd(int wake_fd) { wake_fd_ = wake_fd; }
    // Drops the bytes read ahead but not yet handed out.
    void discard_buffer() { pos_ = len_ = 0; }
    // True once the descriptor reported end of input or an error (the
    // terminal is gone).
    bool closed() const { return closed_; }

private:
    int fd_;
    int wake_fd_;
    unsigned char buf_[256] = {};
    int pos_ = 0;
    int len_ = 0;
    bool closed_ = false;
};

class KeyDecoder {
public:
    // How long the rest of a sequence may take after its first byte: long
    // enough for a remote terminal, short enough that Esc feels immediate.
    static constexpr int SEQUENCE_DELAY_MS = 40;
    // A paste whose end marker has not come this long after its start is over
    // (the marker was lost): the keys after it are typed again, so that a
    // typed Enter works within this time however steadily the user types.
    static constexpr int PASTE_LIMIT_MS = 500;

    explicit KeyDecoder(ByteSource& source, int sequence_delay_ms = SEQUENCE_DELAY_MS)
        : source_(source), delay_ms_(sequence_delay_ms) {}

    // The next whole key. Its first byte is waited for up to
    // `first_byte_timeout_ms`; each further byte of a sequence for the sequence
    // delay. Sequences the decoder does not know are consumed and dropped.
    // Empty when no key began in time.
    std::optional<KeyWord> next_key(int first_byte_timeout_ms);

    // True when the key next_key returned last came from a paste.
    bool last_key_pasted() const { return last_pasted_; }

    // Reads and discards every whole key already waiting (a sequence whose
    // first bytes are there is read to its end, not split); pasted keys go to
    // `pasted` when it is given (it keeps them only while it accepts).
    void discard_waiting_keys(PastedKeys* pasted = nullptr);

    // Forgets the byte held back after an Esc and any paste begun (the input
    // was flushed).
    void reset() {
        held_ = ByteSource::NO_BYTE;
        in_paste_ = false;
    }

private:
    int first_byte(int timeout_ms);
    int next_in_sequence();
    std::optional<KeyWord> decode_escape();
    std::optional<KeyWord> decode_csi();
    std::optional<KeyWord> decode_ss3();
    std::optional<KeyWord> decode_utf8(int lead);

    ByteSource& source_;
    int delay_ms_;
    int held_ = ByteSource::NO_BYTE;  // a byte read ahead that begins the next key
    bool in_paste_ = false;           // between the paste's start and end markers
    uint64_t paste_ends_ms_ = 0;      // when a paste without its end marker is over
    bool last_pasted_ = false;
};

}  // namespace platform
