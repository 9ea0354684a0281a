/*
 * Feeds byte sequences to the key decoder and compares the key words that come out. The decoder
 * pulls its bytes from a ByteSource, and the tests supply three kinds: a script with marked
 * pauses, a list of bytes with arrival times on a simulated clock, and the real descriptor source
 * over a pipe. A key word has the scan code in its high byte and the character in its low byte, so
 * q is 0x1071. Pauses matter throughout, since they tell a lone Esc from a sequence and end a
 * paste whose end marker is lost.
 */
#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::ByteSource;
using platform::FdByteSource;
using platform::KeyDecoder;

// Bytes as typed; '|' in a script stands for a pause (the sequence delay runs
// out before the next byte), the end of the script for a pause that lasts.
class ScriptedBytes : public ByteSource {
public:
    explicit ScriptedBytes(std::string script) : script_(std::move(script)) {}
    // The time-out is ignored, so no test waits for real. Each '|' uses up one call and gives no
    // byte, which means a script cannot type that character. Past the end the answer stays
    // NO_BYTE.
    int next_byte(int) override {
        if (pos_ >= script_.size()) return NO_BYTE;
        unsigned char c = static_cast<unsigned char>(script_[pos_++]);
        if (c == '|') return NO_BYTE;
        return c;
    }
    bool used_up() const { return pos_ >= script_.size(); }

private:
    std::string script_;
    size_t pos_ = 0;
};

std::vector<KeyWord> decode_all(const std::string& script) {
    ScriptedBytes bytes(script);
    KeyDecoder decoder(bytes);
    std::vector<KeyWord> keys;
    // Each key takes at least one byte, so this ends; a pause between keys
    // gives no key and the loop goes on.
    while (!bytes.used_up()) {
        if (std::optional<KeyWord> k = decoder.next_key(0)) keys.push_back(*k);
    }
    // An Esc followed at once by y gives two keys from bytes read in a single call: KEY_ESC is
    // returned and y waits in the decoder. The loop above then sees an empty script, so one more
    // call is needed to fetch it.
    if (std::optional<KeyWord> k = decoder.next_key(0)) keys.push_back(*k);  // one held back
    return keys;
}

std::string hex(const std::string& bytes) {
    std::string s;
    char buf[8];
    // Going through unsigned char keeps bytes from 0x80 up at two digits; a signed char would be
    // widened with leading F's.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyWord> keys;
};

// Each case gets a new source and decoder through decode_all, so nothing carries over from one
// sequence to the next. The trace shows the bytes in hex because most of them do not print.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.bytes));
        EXPECT_EQ(decode_all(c.bytes), c.keys);
    }
}

// Terminals disagree on these keys, so several sequences lead to one key word. A modifier is
// accepted and ignored: in ESC [ 1 ; 5 A the 5 stands for Ctrl, and the result is still plain
// KEY_UP.
TEST(KeyDecoder, CursorAndEditingKeysInEveryTerminalsForm) {
    check({
        {"CSI up", "\x1b[A", {KEY_UP}},
        {"CSI down", "\x1b[B", {KEY_DOWN}},
        {"CSI right", "\x1b[C", {KEY_RIGHT}},
        {"CSI left", "\x1b[D", {KEY_LEFT}},
        {"SS3 up (application mode)", "\x1bOA", {KEY_UP}},
        {"SS3 left", "\x1bOD", {KEY_LEFT}},
        {"CSI home", "\x1b[H", {KEY_HOME}},
        {"CSI end", "\x1b[F", {KEY_END}},
        {"SS3 home", "\x1bOH", {KEY_HOME}},
        {"SS3 end", "\x1bOF", {KEY_END}},
        {"vt home", "\x1b[1~", {KEY_HOME}},
        {"insert", "\x1b[2~", {KEY_INSERT}},
        {"delete", "\x1b[3~", {KEY_DELETE}},
        {"vt end", "\x1b[4~", {KEY_END}},
        {"page up", "\x1b[5~", {KEY_PGUP}},
        {"page down", "\x1b[6~", {KEY_PGDN}},
        {"rxvt home", "\x1b[7~", {KEY_HOME}},
        {"rxvt end", "\x1b[8~", {KEY_END}},
        {"ctrl-up is up", "\x1b[1;5A", {KEY_UP}},
        {"shift-end is end", "\x1b[1;2F", {KEY_END}},
        {"ctrl-delete is delete", "\x1b[3;5~", {KEY_DELETE}},
        {"shift-page-down", "\x1b[6;2~", {KEY_PGDN}},
        {"old xterm modifier in SS3", "\x1bO5A", {KEY_UP}},
    });
}

// The numbers before the tilde have gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23. A
// formula over the whole range would therefore be off.
TEST(KeyDecoder, FunctionKeys) {
    check({
        {"SS3 F1", "\x1bOP", {KEY_F1}},
        {"SS3 F2", "\x1bOQ", {KEY_F2}},
        {"SS3 F3", "\x1bOR", {KEY_F3}},
        {"SS3 F4", "\x1bOS", {KEY_F4}},
        {"CSI F1-F4 (modified)", "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;2S", {KEY_F1, KEY_F2, KEY_F3, KEY_F4}},
        {"vt F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5}},
        {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10}},
        {"F11 F12", "\x1b[23~\x1b[24~", {KEY_F11, KEY_F12}},
        {"linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5}},
    });
}

// The final letter lies 0x40 above the character it stands for: x is 0x78 and gives 0x38, the
// digit 8. The scan code is the keypad's, 0x48, and not that of the 8 in the top row.
TEST(KeyDecoder, KeypadInApplicationMode) {
    check({
        {"keypad enter", "\x1bOM", {KEY_KEYPAD_ENTER}},
        {"keypad digits keep their digit", "\x1bOx\x1bOp", {0x4838, 0x5230}},
        {"keypad minus", "\x1bOm", {0x4A2D}},
    });
}

// Control characters keep the scan code of their letter, so Ctrl-C is 0x2E03 with the 0x2E of the
// C key. The NUL case builds its string by length, because a plain literal would come out empty.
TEST(KeyDecoder, SingleBytes) {
    check({
        {"CR is Enter", "\r", {KEY_ENTER}},
        {"LF is Enter", "\n", {KEY_ENTER}},
        {"DEL is Backspace", "\x7f", {KEY_BACKSPACE}},
        {"BS is Backspace", "\x08", {KEY_BACKSPACE}},
        {"tab", "\t", {KEY_TAB}},
        {"letters with US scan codes", "aZ", {0x1E61, 0x2C5A}},
        {"digits and punctuation", "1~ ", {0x0231, 0x297E, 0x3920}},
        {"ctrl-c is a key, not a signal", "\x03", {0x2E03}},
        {"NUL is ctrl-@", std::string(1, '\0'), {0x0300}},
    });
}

// The Esc key sends the same byte that starts a sequence. With a pause after it, ESC [ A is three
// keys: Esc, the bracket and a capital A. Without one it is the up arrow. A byte that cannot
// continue a sequence gives Esc first and is then decoded by itself.
TEST(KeyDecoder, LoneEscapeIsToldApartByThePause) {
    check({
        {"esc, then nothing", "\x1b", {KEY_ESC}},
        {"esc, pause, then [A typed", "\x1b|[A", {KEY_ESC, 0x1A5B, 0x1E41}},
        {"esc then y at once", "\x1by", {KEY_ESC, 0x1579}},
        {"esc esc", "\x1b\x1b", {KEY_ESC, KEY_ESC}},
        {"alt-arrow: esc, then the arrow", "\x1b\x1b[A", {KEY_ESC, KEY_UP}},
        {"esc then enter", "\x1b\r", {KEY_ESC, KEY_ENTER}},
    });
}

// The q behind most sequences is a probe. If the decoder stopped too early, leftover bytes would
// show up as keys before it; if it read too far, the q would be missing. In the case with the
// intermediate byte the first q is the final byte of the sequence and the second is the probe.
TEST(KeyDecoder, UnknownAndBrokenSequencesAreDroppedWhole) {
    check({
        {"unknown CSI final", "\x1b[99zq", {0x1071}},
        {"unknown tilde number", "\x1b[99~q", {0x1071}},
        {"private marker (mouse report)", "\x1b[<0;12;5Mq", {0x1071}},
        {"focus event", "\x1b[Iq", {0x1071}},
        {"intermediate byte", "\x1b[1 qq", {0x1071}},
        {"three parameters", "\x1b[1;2;3Aq", {0x1071}},
        {"sub-parameters", "\x1b[1:5Aq", {0x1071}},
        {"huge number", "\x1b[99999999999999999999~q", {0x1071}},
        {"letter key with a number other than 1", "\x1b[2Aq", {0x1071}},
        {"unknown SS3", "\x1bOzq", {0x1071}},
        {"cut short by a pause", "\x1b[1;|q", {0x1071}},
        {"SS3 cut short", "\x1bO|q", {0x1071}},
        {"linux form cut short", "\x1b[[|q", {0x1071}},
        {"control byte inside: it is a key of its own", "\x1b[1\r", {KEY_ENTER}},
        {"esc inside starts the next sequence", "\x1b[1\x1b[B", {KEY_DOWN}},
        {"long run of parameter bytes", "\x1b[" + std::string(300, '1') + "~q", {0x1071}},
    });
}

// Characters of the upper half come as their code page byte with scan code 0, so U+00E9 is 0x0082.
// U+263A is the graphic of byte 0x01 and is dropped, since that byte as a key would be a control
// character. Malformed input is dropped too, but an ASCII byte that cuts a character short still
// counts as a key.
TEST(KeyDecoder, Utf8ToCodePage437) {
    check({
        {"e acute", "\xc3\xa9", {0x0082}},
        {"u umlaut", "\xc3\xbc", {0x0081}},
        {"pound sign", "\xc2\xa3", {0x009C}},
        {"box line", "\xe2\x94\x82", {0x00B3}},
        {"no such character: dropped", "\xe2\x82\xac" "q", {0x1071}},
        {"emoji: dropped", "\xf0\x9f\x98\x80q", {0x1071}},
        {"lower graphics are not control keys", "\xe2\x98\xbaq", {0x1071}},
        {"stray continuation", "\xa9q", {0x1071}},
        {"overlong form", "\xc0\xafq", {0x1071}},
        {"overlong three bytes", "\xe0\x82\xa9q", {0x1071}},
        {"surrogate", "\xed\xa0\x80q", {0x1071}},
        {"cut by an ASCII byte", "\xc3q", {0x1071}},
        {"cut by a pause", "\xe2\x94|q", {0x1071}},
        {"invalid lead byte", "\xffq", {0x1071}},
    });
}

TEST(KeyDecoder, DiscardWaitingKeysReadsSequencesWhole) {
    // Three keys wait, the third split across two reads; the pause ends the
    // type-ahead, and only what is typed after it counts.
    ScriptedBytes bytes("x\x1b[A\x1b[5~|q");
    KeyDecoder decoder(bytes);
    decoder.discard_waiting_keys();
    // The discard used up the pause as its signal to stop, so the next read goes straight to the
    // q.
    EXPECT_EQ(decoder.next_key(0), std::optional<KeyWord>(0x1071));
    EXPECT_EQ(decoder.next_key(0), std::nullopt);
}

TEST(KeyDecoder, DiscardTakesTheKeyHeldBackAfterEsc) {
    // Reading the Esc also reads the y, which then sits in the decoder and no longer in the
    // source. Discarding must empty that place as well, or the y would come out ahead of the q.
    ScriptedBytes bytes("\x1by|q");
    KeyDecoder decoder(bytes);
    decoder.discard_waiting_keys();
    EXPECT_EQ(decoder.next_key(0), std::optional<KeyWord>(0x1071));
}

// ---- bracketed paste -------------------------------------------------------

// Each key with 'p' when it came from a paste, ' ' when typed.
struct MarkedKey {
    KeyWord key;
    char how;
    // Compares the mark as well as the key, so a right key with the wrong origin fails.
    bool operator==(const MarkedKey&) const = default;
};

// Lets gtest print a mismatch readably, as 0071p style text instead of raw bytes. It has to be in
// the namespace of MarkedKey to be found.
std::ostream& operator<<(std::ostream& os, const MarkedKey& k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X%c", k.key, k.how);
    return os << buf;
}

// Stops when a call gives no key and the script is used up. Asking for both carries the loop over
// pauses in the middle and still fetches a key held back after the last byte.
std::vector<MarkedKey> decode_marked(const std::string& script, int timeout_ms = 0) {
    ScriptedBytes bytes(script);
    KeyDecoder decoder(bytes);
    std::vector<MarkedKey> keys;
    for (;;) {
        std::optional<KeyWord> k = decoder.next_key(timeout_ms);
        // The mark belongs to the key returned last, so it is read before the next call.
        if (k) keys.push_back({*k, decoder.last_key_pasted() ? 'p' : ' '});
        else if (bytes.used_up()) break;
    }
    return keys;
}

MarkedKey typed(char c) { return {key_for_char(static_cast<unsigned char>(c)), ' '}; }
MarkedKey pasted(char c) { return {key_for_char(static_cast<unsigned char>(c)), 'p'}; }

// The markers a terminal puts around pasted text once bracketed paste is switched on. They look
// like tilde keys with the numbers 200 and 201.
const std::string START = "\x1b[200~";
const std::string END = "\x1b[201~";

TEST(KeyDecoder, BracketedPasteGivesItsCharactersMarked) {
    // Inside a paste only characters count. Line ends, tabs and cursor sequences vanish, so pasted
    // text cannot press Enter or move the cursor. After a lone Esc the x survives while the Esc
    // does not. The Enter that follows the end marker is typed and comes through unmarked.
    struct PasteCase {
        const char* name;
        std::string bytes;
        std::vector<MarkedKey> keys;
    } cases[] = {
        {"a frequency between typed keys", "a" + START + "451.12500" + END + "b",
         {typed('a'), pasted('4'), pasted('5'), pasted('1'), pasted('.'), pasted('1'), pasted('2'), pasted('5'),
          pasted('0'), pasted('0'), typed('b')}},
        {"line ends, tabs and other control bytes are dropped", START + "1\r\n2\t3\x08\x7f\x03" + END,
         {pasted('1'), pasted('2'), pasted('3')}},
        {"escape sequences and a lone Esc inside are dropped", START + "1\x1b[A\x1b[5~\x1bx" + END + "\r",
         {pasted('1'), pasted('x'), {KEY_ENTER, ' '}}},
        {"a character of the code page's upper half", START + "\xc3\xa9" + END, {{0x0082, 'p'}}},
        {"an empty paste gives nothing", START + END + "q", {typed('q')}},
        {"a start inside a paste changes nothing", START + "1" + START + "2" + END + "3",
         {pasted('1'), pasted('2'), typed('3')}},
        {"an end without a start is dropped", END + "q", {typed('q')}},
        {"the markers with a modifier are unknown keys", "\x1b[200;2~q", {typed('q')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.bytes));
        EXPECT_EQ(decode_marked(c.bytes), c.keys);
    }
}

TEST(KeyDecoder, APasteWhoseEndIsLostIsOverAfterAPause) {
    // '|' is the pause: while waiting for a key, the paste gap runs out.
    EXPECT_EQ(decode_marked(START + "12|q", ByteSource::WAIT_FOREVER),
              (std::vector<MarkedKey>{pasted('1'), pasted('2'), typed('q')}));
    // Reading only what is there (a flush) does not end it.
    EXPECT_EQ(decode_marked(START + "1|2" + END + "q", 0),
              (std::vector<MarkedKey>{pasted('1'), pasted('2'), typed('q')}));
}

// Bytes that arrive at given times, on a clock of their own that moves only
// while the decoder waits: a wait ends at the next byte's time, or when its
// time-out runs out first.
class TimedBytes : public ByteSource {
public:
    struct Byte {
        uint64_t at_ms;
        unsigned char value;
    };
    // The bytes must be in order of arrival, because next_byte looks at the next one in the list
    // and no further.
    explicit TimedBytes(std::vector<Byte> bytes) : bytes_(std::move(bytes)) {}
    int next_byte(int timeout_ms) override {
        // A byte is delivered if it is due by the end of the wait: at time 0, one due at 50 ms is
        // out of reach with a time-out of 20 and is returned with 50. A negative time-out waits
        // for as long as it takes.
        if (pos_ < bytes_.size() && (timeout_ms < 0 || bytes_[pos_].at_ms <= now_ + static_cast<uint64_t>(timeout_ms))) {
            // A byte that was already due leaves the clock alone; taking its earlier time would
            // turn the clock back.
            now_ = std::max(now_, bytes_[pos_].at_ms);
            return bytes_[pos_++].value;
        }
        // An endless wait gets here only when the list is used up, and then there is no later time
        // to move to.
        if (timeout_ms > 0) now_ += static_cast<uint64_t>(timeout_ms);
        return NO_BYTE;
    }
    uint64_t now_ms() override { return now_; }
    bool used_up() const { return pos_ >= bytes_.size(); }

private:
    std::vector<Byte> bytes_;
    size_t pos_ = 0;
    uint64_t now_ = 0;
};

TEST(KeyDecoder, APasteWithoutItsEndIsOverHalfASecondAfterItsStart) {
    // The start marker and "12" at once, then a steady typist: a key every
    // 100 ms from 50 ms on, never a pause of half a second. What comes once
    // the paste has lasted half a second is typed: the Enter at 450 ms is
    // still the paste's (dropped), the one at 550 ms is the Enter key.
    std::vector<TimedBytes::Byte> bytes;
    for (char c : START + "12") bytes.push_back({0, static_cast<unsigned char>(c)});
    const std::string typist = "abcd\r\refg";
    // Byte i comes at 50 + 100 * i ms, so a to d arrive from 50 to 350 ms, the two Enters at 450
    // and 550, and g at 850.
    for (size_t i = 0; i < typist.size(); ++i)
        bytes.push_back({50 + 100 * i, static_cast<unsigned char>(typist[i])});
    TimedBytes source(bytes);
    KeyDecoder decoder(source);
    std::vector<MarkedKey> keys;
    while (!source.used_up())
        if (std::optional<KeyWord> k = decoder.next_key(ByteSource::WAIT_FOREVER))
            keys.push_back({*k, decoder.last_key_pasted() ? 'p' : ' '});
    EXPECT_EQ(keys, (std::vector<MarkedKey>{pasted('1'), pasted('2'), pasted('a'), pasted('b'), pasted('c'),
                                            pasted('d'), {KEY_ENTER, ' '}, typed('e'), typed('f'), typed('g')}));
}

TEST(KeyDecoder, DiscardKeepsPastedKeysOnlyForAnEditorThatTakesThem) {
    for (bool editor_open : {true, false}) {
        SCOPED_TRACE(editor_open ? "in a line editor" : "elsewhere");
        ScriptedBytes bytes("x" + START + "4" + "\x1b[A" + "5" + END + "y|q");
        KeyDecoder decoder(bytes);
        platform::PastedKeys kept;
        // Whether pasted keys are kept is settled before the discard, which hands them over as it
        // reads.
        kept.accept(editor_open);
        decoder.discard_waiting_keys(&kept);
        std::vector<KeyWord> from_paste;
        while (std::optional<KeyWord> k = kept.take()) from_paste.push_back(*k);
        // The arrow inside the paste is missing from both results: it is dropped in decoding and
        // never becomes a pasted key.
        const std::vector<KeyWord> expected =
            editor_open ? std::vector<KeyWord>{key_for_char('4'), key_for_char('5')} : std::vector<KeyWord>{};
        EXPECT_EQ(from_paste, expected);
        // The typed keys around the paste were type-ahead: gone.
        EXPECT_EQ(decoder.next_key(0), std::optional<KeyWord>(0x1071));
    }
}

TEST(KeyDecoder, ResetEndsAPasteBegun) {
    ScriptedBytes bytes(START + "1|2");
    KeyDecoder decoder(bytes);
    EXPECT_EQ(decoder.next_key(0), std::optional<KeyWord>(key_for_char('1')));
    // No end marker ever comes, and reads with a time-out of 0 do not end a paste, so it is the
    // reset that makes the 2 count as typed.
    decoder.reset();
    EXPECT_EQ(decoder.next_key(0), std::nullopt);  // the pause
    EXPECT_EQ(decoder.next_key(0), std::optional<KeyWord>(key_for_char('2')));
    EXPECT_FALSE(decoder.last_key_pasted());
}

// The real byte source, over a pipe.
class PipeBytes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe2(data_, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(wake_, O_CLOEXEC | O_NONBLOCK), 0);
    }
    // A descriptor of -1 is not open. That covers a SetUp that failed halfway and a test that has
    // closed an end itself.
    void TearDown() override {
        for (int fd : {data_[0], data_[1], wake_[0], wake_[1]})
            if (fd >= 0) close(fd);
    }
    void type(const std::string& s) { ASSERT_EQ(write(data_[1], s.data(), s.size()), ssize_t(s.size())); }
    int data_[2] = {-1, -1};
    int wake_[2] = {-1, -1};
};

TEST_F(PipeBytes, SequenceSplitAcrossWritesIsOneKey) {
    FdByteSource source(data_[0], wake_[0]);
    KeyDecoder decoder(source);
    type("\x1b[");
    type("A");
    type("\x1b");
    // The three writes are in the pipe before the first read, so it holds ESC [ A ESC. The first
    // key must stop after the A and leave the last Esc for the next call.
    EXPECT_EQ(decoder.next_key(ByteSource::WAIT_FOREVER), std::optional<KeyWord>(KEY_UP));
    // Nothing follows the Esc: the delay runs out and it is the Esc key.
    EXPECT_EQ(decoder.next_key(ByteSource::WAIT_FOREVER), std::optional<KeyWord>(KEY_ESC));
    EXPECT_EQ(decoder.next_key(0), std::nullopt);
}

TEST_F(PipeBytes, WakePipeEndsAnEndlessWait) {
    FdByteSource source(data_[0], wake_[0]);
    KeyDecoder decoder(source);
    ASSERT_EQ(write(wake_[1], "w", 1), 1);
    // The answer is the same as for a wait that ran out. closed() tells a wake-up from the end of
    // the input.
    EXPECT_EQ(decoder.next_key(ByteSource::WAIT_FOREVER), std::nullopt);
    EXPECT_FALSE(source.closed());
    // A key that is there wins over the wake-up.
    type("q");
    EXPECT_EQ(decoder.next_key(ByteSource::WAIT_FOREVER), std::optional<KeyWord>(0x1071));
}

TEST_F(PipeBytes, EndOfInputIsReportedNotSpun) {
    // There is no wake pipe here, so only the data pipe can end the waits.
    FdByteSource source(data_[0], -1);
    KeyDecoder decoder(source);
    type("q");
    close(data_[1]);
    // Keeps TearDown from closing the same number twice.
    data_[1] = -1;
    EXPECT_EQ(decoder.next_key(ByteSource::WAIT_FOREVER), std::optional<KeyWord>(0x1071));
    // With the writing end closed and the q read, the pipe reports end of file at once, so even an
    // endless wait has to return.
    EXPECT_EQ(decoder.next_key(ByteSource::WAIT_FOREVER), std::nullopt);
    EXPECT_TRUE(source.closed());
}

}  // namespace
