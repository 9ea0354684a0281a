#include "platform/key_decoder.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "platform/clock.hpp"
#include "platform/cp437.hpp"

namespace platform {

namespace {

constexpr KeyWord KEY_NUL = 0x0300;        // Ctrl-@ (Ctrl-Space)
constexpr KeyWord KEY_KEYPAD_5 = 0x4C00;   // the keypad's middle key, NumLock off
constexpr KeyWord KEY_SHIFT_TAB = 0x0F00;

// Bracketed paste: CSI 200 ~ text CSI 201 ~.
constexpr int PASTE_START = 200;
constexpr int PASTE_END = 201;

struct FinalKey {
    char final;
    KeyWord key;
};

// CSI <letter>, also with the modifier forms CSI 1 ; m <letter>.
constexpr FinalKey CSI_LETTER_KEYS[] = {
    {'A', KEY_UP},     {'B', KEY_DOWN},     {'C', KEY_RIGHT},    {'D', KEY_LEFT},
    {'H', KEY_HOME},   {'F', KEY_END},      {'E', KEY_KEYPAD_5}, {'G', KEY_KEYPAD_5},
    {'P', KEY_F1},     {'Q', KEY_F2},       {'R', KEY_F3},       {'S', KEY_F4},
    {'Z', KEY_SHIFT_TAB},
};

// SS3 <letter>: cursor keys in application mode, F1-F4, and the keypad in
// application mode (its digits as the BIOS gives them with NumLock on).
constexpr FinalKey SS3_KEYS[] = {
    {'A', KEY_UP},      {'B', KEY_DOWN},    {'C', KEY_RIGHT},  {'D', KEY_LEFT},
    {'H', KEY_HOME},    {'F', KEY_END},     {'E', KEY_KEYPAD_5},
    {'P', KEY_F1},      {'Q', KEY_F2},      {'R', KEY_F3},     {'S', KEY_F4},
    {'M', KEY_KEYPAD_ENTER},
    {'j', 0x372A},      {'k', 0x4E2B},      {'m', 0x4A2D},     {'n', 0x532E},  {'o', 0xE02F},
    {'p', 0x5230},      {'q', 0x4F31},      {'r', 0x5032},     {'s', 0x5133},  {'t', 0x4B34},
    {'u', 0x4C35},      {'v', 0x4D36},      {'w', 0x4737},     {'x', 0x4838},  {'y', 0x4939},
};

// Linux console F1-F5: CSI [ <letter>.
constexpr FinalKey LINUX_F_KEYS[] = {
    {'A', KEY_F1}, {'B', KEY_F2}, {'C', KEY_F3}, {'D', KEY_F4}, {'E', KEY_F5},
};

struct NumberKey {
    int number;
    KeyWord key;
};

// CSI <n> ~ (and CSI <n> ; m ~): the editing keys and the function keys.
constexpr NumberKey CSI_TILDE_KEYS[] = {
    {1, KEY_HOME},  {2, KEY_INSERT}, {3, KEY_DELETE}, {4, KEY_END},  {5, KEY_PGUP},
    {6, KEY_PGDN},  {7, KEY_HOME},   {8, KEY_END},    {11, KEY_F1},  {12, KEY_F2},
    {13, KEY_F3},   {14, KEY_F4},    {15, KEY_F5},    {17, KEY_F6},  {18, KEY_F7},
    {19, KEY_F8},   {20, KEY_F9},    {21, KEY_F10},   {23, KEY_F11}, {24, KEY_F12},
};

template <size_t N>
std::optional<KeyWord> find_final(const FinalKey (&table)[N], int final) {
    for (const auto& e : table)
        if (e.final == final) return e.key;
    return std::nullopt;
}

std::optional<KeyWord> find_number(int number) {
    for (const auto& e : CSI_TILDE_KEYS)
        if (e.number == number) return e.key;
    return std::nullopt;
}

bool is_parameter_byte(int b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate_byte(int b) { return b >= 0x20 && b <= 0x2F; }
bool is_final_byte(int b) { return b >= 0x40 && b <= 0x7E; }

// The numeric parameters of a sequence: "1;5" gives 1 and 5. Anything but
// digits and ';' (private markers, sub-parameters) makes it unusable.
struct Parameters {
    int count = 0;
    int value[2] = {0, 0};
    bool usable = true;

    void add(int b) {
        if (!usable) return;
        if (b == ';') {
            if (++count >= 2) usable = false;  // more than a key and a modifier
        } else if (b >= '0' && b <= '9') {
            int& v = value[count];
            v = v * 10 + (b - '0');
            if (v > 9999) usable = false;
        } else {
            usable = false;
        }
    }
};

}  // namespace

uint64_t ByteSource::now_ms() { return monotonic_ms(); }

int FdByteSource::next_byte(int timeout_ms) {
    if (pos_ < len_) return buf_[pos_++];
    if (closed_) return NO_BYTE;
    const bool forever = timeout_ms < 0;
    const int64_t deadline = forever ? 0 : static_cast<int64_t>(monotonic_ms()) + timeout_ms;
    for (;;) {
        struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        int nfds = (forever && wake_fd_ >= 0) ? 2 : 1;
        int wait = forever ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - static_cast<int64_t>(monotonic_ms())));
        int rc = poll(fds, nfds, wait);
        if (rc < 0) {
            if (errno == EINTR) continue;  // a signal: its self-pipe, if any, ends the wait
            closed_ = true;
            return NO_BYTE;
        }
        if (rc == 0) return NO_BYTE;  // the time is up
        if (nfds == 2 && (fds[1].revents & POLLIN) && !(fds[0].revents & POLLIN)) return NO_BYTE;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            ssize_t n = read(fd_, buf_, sizeof buf_);
            if (n > 0) {
                len_ = static_cast<int>(n);
                pos_ = 1;
                return buf_[0];
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            closed_ = true;  // end of input or the terminal is gone
            return NO_BYTE;
        }
    }
}

int KeyDecoder::next_in_sequence() { return source_.next_byte(delay_ms_); }

int KeyDecoder::first_byte(int timeout_ms) {
    if (in_paste_ && source_.now_ms() >= paste_ends_ms_) in_paste_ = false;  // its end marker was lost
    if (in_paste_ && timeout_ms != 0) {
        const int left = static_cast<int>(paste_ends_ms_ - source_.now_ms());
        const int wait = timeout_ms < 0 ? left : std::min(timeout_ms, left);
        int b = source_.next_byte(wait);
        if (b != ByteSource::NO_BYTE) return b;
        if (wait == left) in_paste_ = false;  // the paste's time ran out first
        if (timeout_ms > 0) {
            timeout_ms -= wait;  // what is left of the caller's wait
            if (timeout_ms == 0) return ByteSource::NO_BYTE;
        }
    }
    return source_.next_byte(timeout_ms);
}

std::optional<KeyWord> KeyDecoder::next_key(int first_byte_timeout_ms) {
    for (;;) {
        int b = held_;
        held_ = ByteSource::NO_BYTE;
        if (b == ByteSource::NO_BYTE) b = first_byte(first_byte_timeout_ms);
        if (b == ByteSource::NO_BYTE) return std::nullopt;

        const bool pasted = in_paste_;
        std::optional<KeyWord> key;
        if (b == 0x1B)
            key = decode_escape();
        else if (b == 0x00)
            key = KEY_NUL;
        else if (b < 0x80)
            key = key_for_char(static_cast<unsigned char>(b));
        else
            key = decode_utf8(b);
        // A paste brings characters only: no Enter, Esc or cursor key.
        if (pasted && (b == 0x1B || b < 0x20 || b == 0x7F)) key.reset();
        last_pasted_ = pasted;
        if (key) return key;
        // The bytes made no key (an unknown sequence, a paste marker): go on
        // with the next.
    }
}

void KeyDecoder::discard_waiting_keys(PastedKeys* pasted) {
    while (std::optional<KeyWord> k = next_key(0))
        if (pasted && last_pasted_) pasted->add(*k);
}

std::optional<KeyWord> KeyDecoder::decode_escape() {
    int b = next_in_sequence();
    if (b == ByteSource::NO_BYTE) return KEY_ESC;  // nothing followed in time: the Esc key
    if (b == '[') return decode_csi();
    if (b == 'O') return decode_ss3();
    held_ = b;  // Esc, then this byte is a key of its own
    return KEY_ESC;
}

std::optional<KeyWord> KeyDecoder::decode_csi() {
    int b = next_in_sequence();
    if (b == '[') {  // the Linux console's F1-F5
        int f = next_in_sequence();
        if (f == ByteSource::NO_BYTE) return std::nullopt;
        if (!is_final_byte(f)) {
            held_ = f;
            return std::nullopt;
        }
        return find_final(LINUX_F_KEYS, f);
    }
    Parameters params;
    bool intermediates = false;
    while (b != ByteSource::NO_BYTE && (is_parameter_byte(b) || is_intermediate_byte(b))) {
        if (is_intermediate_byte(b))
            intermediates = true;
        else if (intermediates)
            params.usable = false;  // parameters after intermediates: malformed
        else
            params.add(b);
        b = next_in_sequence();
    }
    if (b == ByteSource::NO_BYTE) return std::nullopt;  // cut short: dropped
    if (!is_final_byte(b)) {
        held_ = b;  // not part of a sequence: it begins the next key
        return std::nullopt;
    }
    if (intermediates || !params.usable) return std::nullopt;
    if (b == '~' && params.count == 0 && (params.value[0] == PASTE_START || params.value[0] == PASTE_END)) {
        const bool start = params.value[0] == PASTE_START;
        if (start && !in_paste_) paste_ends_ms_ = source_.now_ms() + PASTE_LIMIT_MS;
        in_paste_ = start;
        return std::nullopt;
    }
    if (b == '~') return params.value[0] ? find_number(params.value[0]) : std::nullopt;
    // Letter keys: no parameters, or 1 with a modifier (CSI 1;5A is Ctrl-Up).
    if (params.count == 0 && params.value[0] == 0) return find_final(CSI_LETTER_KEYS, b);
    if (params.value[0] == 1) return find_final(CSI_LETTER_KEYS, b);
    return std::nullopt;
}

std::optional<KeyWord> KeyDecoder::decode_ss3() {
    // Old terminals put a modifier digit between SS3 and the letter.
    int b = next_in_sequence();
    Parameters params;
    while (b != ByteSource::NO_BYTE && is_parameter_byte(b)) {
        params.add(b);
        b = next_in_sequence();
    }
    if (b == ByteSource::NO_BYTE) return std::nullopt;
    if (!is_final_byte(b)) {
        held_ = b;
        return std::nullopt;
    }
    if (!params.usable) return std::nullopt;
    return find_final(SS3_KEYS, b);
}

std::optional<KeyWord> KeyDecoder::decode_utf8(int lead) {
    int more;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
    } else {
        return std::nullopt;  // a stray continuation byte or no UTF-8 at all
    }
    const int length = more + 1;
    for (; more > 0; --more) {
        int b = next_in_sequence();
        if (b == ByteSource::NO_BYTE) return std::nullopt;
        if ((b & 0xC0) != 0x80) {
            held_ = b;
            return std::nullopt;
        }
        cp = (cp << 6) | static_cast<char32_t>(b & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    int byte = cp437_from_unicode(cp);
    // Only the code page's upper half: its lower graphic characters share
    // their bytes with control keys.
    if (byte < 0x80) return std::nullopt;
    return static_cast<KeyWord>(byte);
}

}  // namespace platform
