// Reply handling of the radio protocol, byte by byte, over a stand-in line
// whose far end is a function of each frame, with the test's fake clock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/clock.hpp"
#include "platform/serial.hpp"
#include "support/model_fixture.hpp"

namespace {

const std::string NAK(1, '\x15');
const std::string ACK(1, '\x06');

// The far end: each frame written gets the answer `respond` gives it.
class ScriptedLine : public platform::SerialLine {
public:
    std::function<std::string(const std::string& frame, int n)> respond;
    std::vector<std::string> written;
    std::vector<uint64_t> written_at;  // clock time of each frame

    // When set, answers arrive one byte every `drip_ms`.
    uint32_t drip_ms = 0;
    // When set, each answer arrives as a line of that pace delivers it: its
    // byte k at k * `pace_us` microseconds of the clock after its frame.
    // answer_in_at: when the last byte of each answer is in.
    uint32_t pace_us = 0;
    std::vector<uint64_t> answer_in_at;
    // With pace_us: the answer begins only once the frame itself has crossed
    // the line at that pace, as on a real line.
    bool frame_on_the_line = false;
    int waits = 0;  // calls of wait_readable

    bool write_all(const uint8_t* data, size_t n) override {
        std::string frame(reinterpret_cast<const char*>(data), n);
        written.push_back(frame);
        written_at.push_back(platform::clock().now_ms());
        if (!respond) return true;
        const std::string answer = respond(frame, static_cast<int>(written.size()));
        if (pace_us) {
            const uint64_t start_us = written_at.back() * 1000 + (frame_on_the_line ? n * pace_us : 0);
            for (size_t k = 1; k <= answer.size(); ++k)
                paced_.push_back({(start_us + k * pace_us + 999) / 1000, answer[k - 1]});
            if (!answer.empty()) answer_in_at.push_back(paced_.back().due_ms);
        } else {
            (drip_ms ? pending_ : input_) += answer;
        }
        return true;
    }
    long read_some(uint8_t* buf, size_t n) override {
        take_paced_bytes_due();
        size_t k = std::min(n, input_.size());
        std::memcpy(buf, input_.data(), k);
        input_.erase(0, k);
        return static_cast<long>(k);
    }
    platform::SerialWait wait_readable(uint32_t timeout_ms) override {
        ++waits;
        take_paced_bytes_due();
        if (!input_.empty()) return platform::SerialWait::readable;
        if (!paced_.empty() && paced_.front().due_ms <= platform::clock().now_ms() + timeout_ms) {
            platform::clock().sleep_ms(static_cast<uint32_t>(paced_.front().due_ms - platform::clock().now_ms()));
            take_paced_bytes_due();
            return platform::SerialWait::readable;
        }
        if (!pending_.empty() && drip_ms <= timeout_ms) {
            platform::clock().sleep_ms(drip_ms);
            input_ += pending_[0];
            pending_.erase(0, 1);
            return platform::SerialWait::readable;
        }
        platform::clock().sleep_ms(timeout_ms);
        return platform::SerialWait::timed_out;
    }
    void drain() override {
        input_.clear();
        pending_.clear();
        paced_.clear();
    }
    // Bytes that arrive on their own.
    void arrive(const std::string& s) { input_ += s; }

private:
    struct PacedByte {
        uint64_t due_ms;
        char byte;
    };
    void take_paced_bytes_due() {
        while (!paced_.empty() && paced_.front().due_ms <= platform::clock().now_ms()) {
            input_ += paced_.front().byte;
            paced_.erase(paced_.begin());
        }
    }

    std::string input_;
    std::string pending_;
    std::vector<PacedByte> paced_;
};

// What a working radio answers, from `eeprom`.
std::string radio_answer(const std::string& frame, const uint8_t* eeprom) {
    std::string cmd = frame.substr(1, 3);
    int addr = std::stoi(frame.substr(4, 3), nullptr, 16);
    if (cmd == "110" || cmd == "130") return ACK;
    static const char* hex = "0123456789ABCDEF";
    std::string line = cmd;
    for (int k = 0; k < (cmd == "140" ? 16 : 1); ++k) {
        line += hex[eeprom[addr + k] >> 4];
        line += hex[eeprom[addr + k] & 0xF];
    }
    return line + "\r";
}

class LinkProtocolTest : public testing_support::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        for (int i = 0; i < IMAGE_SIZE; ++i) eeprom[i] = static_cast<uint8_t>(i * 13 + 1);
        eeprom[0x0E] = 0;
        link_use_line(&line);
    }
    void TearDown() override {
        link_use_line(nullptr);
        ModelTest::TearDown();
    }
    int frames_for(const std::string& prefix) const {
        int n = 0;
        for (const auto& f : line.written) n += f.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    uint8_t eeprom[IMAGE_SIZE];
    ScriptedLine line;
};

TEST_F(LinkProtocolTest, BytesOtherThanAckAndNakAreIgnoredWhileWaitingForAck) {
    line.respond = [&](const std::string& f, int) {
        return f[2] == '3' ? std::string("\r\x07\x33") + ACK : radio_answer(f, radio_image);
    };
    std::memset(radio_image, 0x5A, IMAGE_SIZE);
    EXPECT_EQ(write_image(0), 0);
    EXPECT_EQ(frames_for("\x01" "130"), 124) << "every block once, none retried";
}

TEST_F(LinkProtocolTest, ReplyThatIsNotAValidBlockFailsAndNothingIsStored) {
    struct Case {
        const char* name;
        std::string line;  // the same line for both reads of every attempt
    } cases[] = {
        {"too short", "140\r"},
        {"one digit short", "140" + std::string(31, '0') + "\r"},
        {"not hex", "140" + std::string(30, '0') + "G0\r"},
        {"blank", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.written.clear();
        line.respond = [&](const std::string&, int) { return c.line; };
        std::memset(radio_image, 0x77, IMAGE_SIZE);
        EXPECT_EQ(read_image(), -1);
        EXPECT_EQ(line.written.size(), 8u) << "four attempts of two reads";
        EXPECT_EQ(radio_image[0], 0x77);
    }
}

TEST_F(LinkProtocolTest, ReadBackThatDoesNotShowTheBlockIsAVerifyError) {
    // The radio took the block (ACK), but its read-back line does not carry
    // the digits that were sent at positions 3 to 34: that is a verify error,
    // however short the line. A refusal or an over-long line is a link failure.
    std::memset(radio_image, 0x5A, IMAGE_SIZE);
    std::string digits;
    for (int k = 0; k < 16; ++k) digits += "5A";
    struct Case {
        const char* name;
        std::string reply;
        int result;
    } cases[] = {
        {"blank line", "\r", -2},
        {"no data", "140\r", -2},
        {"one digit short", "140" + digits.substr(0, 31) + "\r", -2},
        {"one digit wrong", "140" + digits.substr(0, 31) + "B\r", -2},
        {"refused", NAK, -1},
        {"over-long", "140" + digits + std::string(40, '0') + "\r", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.written.clear();
        line.respond = [&](const std::string& f, int) { return f[2] == '3' ? ACK : c.reply; };
        EXPECT_EQ(write_image(0), c.result);
        EXPECT_EQ(line.written.size(), 8u) << "four attempts at the first block";
    }
}

TEST_F(LinkProtocolTest, TwoReadsOfABlockAreComparedAtTheDataPositionsOnly) {
    // Every block's two lines: positions 3 to 34 must agree, whatever stands
    // before or after them. Lines that disagree there are a verify error, also
    // when one of them is too short to hold a block.
    std::string digits;
    for (int k = 0; k < 16; ++k) digits += "C3";
    std::memset(eeprom, 0xC3, IMAGE_SIZE);
    const std::string full = "140" + digits + "\r";
    struct Case {
        const char* name;
        std::string first, second;
        int result;
        size_t frames;
    } cases[] = {
        {"other heads", "ABC" + digits + "\r", "\x7F\x7F\x7F" + digits + "\r", 0, 256},
        {"a tail after the data", "140" + digits + "XY\r", full, 0, 256},
        {"first too short", "140\r", full, -2, 8},
        {"first one digit short", "140" + digits.substr(0, 31) + "\r", full, -2, 8},
        {"second too short", full, "140" + digits.substr(0, 20) + "\r", -2, 8},
        {"both the same, too short", "140C3\r", "140C3\r", -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.written.clear();
        line.respond = [&](const std::string&, int n) { return n % 2 == 1 ? c.first : c.second; };
        std::memset(radio_image, 0x77, IMAGE_SIZE);
        EXPECT_EQ(read_image(), c.result);
        EXPECT_EQ(line.written.size(), c.frames);
        EXPECT_EQ(radio_image[0], c.result == 0 ? 0xC3 : 0x77);
    }
}

TEST_F(LinkProtocolTest, ReplyThatIsNotAValidByteFails) {
    struct Case {
        const char* name;
        std::string line;
    } cases[] = {{"too short", "12\r"}, {"one digit", "1205\r"}, {"not hex", "120X5\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.written.clear();
        line.respond = [&](const std::string&, int) { return c.line; };
        uint8_t out = 0x33;
        EXPECT_EQ(link_read_byte(0x10, out), -1);
        EXPECT_EQ(line.written.size(), 4u);
        EXPECT_EQ(out, 0x33);
    }
}

TEST_F(LinkProtocolTest, NakEndsTheFirstReadButIsPartOfTheSecond) {
    struct Case {
        const char* name;
        int nak_frame;       // which frame of the first block gets a NAK in front
        size_t block0_frames;  // frames until block 0 has passed
    } cases[] = {
        {"first read: attempt ends, second frame not sent", 1, 3},
        {"second read: kept in the line, lines differ", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.written.clear();
        line.respond = [&](const std::string& f, int n) {
            // A refusal on the first read is a NAK alone; on the second it
            // comes in front of the line.
            if (n != c.nak_frame) return radio_answer(f, eeprom);
            return n == 1 ? NAK : NAK + radio_answer(f, eeprom);
        };
        EXPECT_EQ(read_image(), 0);
        EXPECT_EQ(line.written.size(), 256 + c.block0_frames - 2);
        EXPECT_EQ(std::memcmp(radio_image, eeprom, IMAGE_SIZE), 0);
    }
}

TEST_F(LinkProtocolTest, OverLongLineIsDroppedWholeAndTheRetryReadsClean) {
    line.respond = [&](const std::string& f, int n) {
        return n == 1 ? std::string(300, '0') + "\r" : radio_answer(f, eeprom);
    };
    uint8_t out = 0;
    EXPECT_EQ(link_read_byte(0x123, out), 0);
    EXPECT_EQ(out, eeprom[0x123]);
    EXPECT_EQ(line.written.size(), 2u);
}

TEST_F(LinkProtocolTest, LateAnswerDoesNotSpillIntoTheRetry) {
    // The radio answers the first attempt only after the time-out, during the
    // pause: the retry must read its own answer, not that one.
    struct PauseClock : platform::FakeClock {
        std::function<void(uint32_t)> on_sleep;
        void sleep_ms(uint32_t d) override {
            FakeClock::sleep_ms(d);
            if (on_sleep) on_sleep(d);
        }
    } clock;
    uint8_t stale[IMAGE_SIZE];
    std::memset(stale, 0x11, sizeof stale);
    clock.on_sleep = [&](uint32_t d) {
        if (d == RETRY_PAUSE_MS) line.arrive(radio_answer("\x01" "120300\r", stale));
    };
    platform::set_clock(&clock);
    line.respond = [&](const std::string& f, int n) { return n == 1 ? std::string() : radio_answer(f, eeprom); };
    uint8_t out = 0;
    EXPECT_EQ(link_read_byte(0x300, out), 0);
    EXPECT_EQ(out, eeprom[0x300]);
    EXPECT_EQ(line.written.size(), 2u);
    platform::set_clock(&fake_clock);
}

TEST_F(LinkProtocolTest, EveryWaitLastsTwelveTicksAlsoAcrossMidnight) {
    struct Case {
        const char* name;
        uint32_t start_tick;
    } cases[] = {
        {"morning", 700000},
        {"one tick before midnight", platform::TICKS_PER_DAY - 1},
        {"five ticks before midnight", platform::TICKS_PER_DAY - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.written.clear();
        line.written_at.clear();
        line.respond = nullptr;  // no answer
        fake_clock.ms = (static_cast<uint64_t>(c.start_tick) * 10000 + 181) / 182;
        uint8_t out = 0;
        EXPECT_EQ(link_read_byte(0x0E, out), -1);
        ASSERT_EQ(line.written.size(), 4u);
        // Between two attempts: the 12-tick wait (more than 11 whole ticks)
        // and the 500 ms pause.
        const uint64_t tick_ms = 10000 / 182;
        for (size_t i = 1; i < 4; ++i) {
            uint64_t gap = line.written_at[i] - line.written_at[i - 1];
            EXPECT_GT(gap, 11 * tick_ms + RETRY_PAUSE_MS) << "attempt " << i;
            EXPECT_LE(gap, 12 * (tick_ms + 1) + RETRY_PAUSE_MS + 1) << "attempt " << i;
        }
    }
}

TEST_F(LinkProtocolTest, SlowAnswerAcrossMidnightIsWaitedFor) {
    // Six bytes 50 ms apart: the line is complete after 300 ms, inside the
    // 12 ticks however the count wraps meanwhile.
    uint32_t starts[] = {700000, platform::TICKS_PER_DAY - 1, platform::TICKS_PER_DAY - 3};
    for (uint32_t start : starts) {
        SCOPED_TRACE(start);
        line.written.clear();
        line.drip_ms = 50;
        line.respond = [&](const std::string& f, int) { return radio_answer(f, eeprom); };
        fake_clock.ms = (static_cast<uint64_t>(start) * 10000 + 181) / 182;
        uint8_t out = 0;
        EXPECT_EQ(link_read_byte(0x0E, out), 0);
        EXPECT_EQ(out, eeprom[0x0E]);
        EXPECT_EQ(line.written.size(), 1u);
    }
}

TEST_F(LinkProtocolTest, RetryPauseOnlyBetweenAttempts) {
    int naks = 2;
    line.respond = [&](const std::string& f, int) { return naks-- > 0 ? NAK : radio_answer(f, eeprom); };
    fake_clock.slept_ms = 0;
    uint8_t out = 0;
    EXPECT_EQ(link_read_byte(0x200, out), 0);
    EXPECT_EQ(out, eeprom[0x200]);
    EXPECT_EQ(line.written.size(), 3u);
    EXPECT_EQ(fake_clock.slept_ms, BLOCK_PAUSE_MS + 2 * RETRY_PAUSE_MS);
}

// 9600 baud, 11 bits a byte.
constexpr uint32_t BYTE_US_9600 = 11 * 1000000 / 9600;

TEST_F(LinkProtocolTest, LinesTricklingInAtTheRadiosPaceAreTakenTheMomentTheyAreIn) {
    // However the session waits for the bytes of a line, the next frame
    // follows its last byte after the protocol's pause and nothing more.
    line.pace_us = BYTE_US_9600;
    line.respond = [&](const std::string& f, int) { return radio_answer(f, eeprom); };
    uint8_t out = 0;
    ASSERT_EQ(link_read_byte(0x01D, out), 0);
    ASSERT_EQ(read_image(), 0);
    EXPECT_EQ(std::memcmp(radio_image, eeprom, IMAGE_SIZE), 0);
    std::memset(eeprom, 0, sizeof eeprom);  // the radio now holds what is written
    line.respond = [&](const std::string& f, int) {
        const int a = std::stoi(f.substr(4, 3), nullptr, 16);
        if (f.compare(1, 3, "130") == 0) std::memcpy(&eeprom[a], &radio_image[a], LINK_BLOCK_SIZE);
        return radio_answer(f, eeprom);
    };
    ASSERT_EQ(write_image(0), 0);
    ASSERT_EQ(line.written.size(), 1 + 2 * 128 + 2 * 124u) << "no attempt repeated";
    ASSERT_EQ(line.answer_in_at.size(), line.written.size());
    for (size_t i = 1; i < line.written.size(); ++i) {
        // The second frame of a block after 5 ms, the next block's after 2 ms.
        const bool second = line.written[i].compare(1, 3, "140") == 0 &&
                            line.written[i - 1].compare(4, 3, line.written[i], 4, 3) == 0;
        EXPECT_EQ(line.written_at[i] - line.answer_in_at[i - 1], second ? FRAME_PAUSE_MS : BLOCK_PAUSE_MS)
            << "frame " << i << ": " << line.written[i].substr(1);
    }
}

TEST_F(LinkProtocolTest, OnALineOf9600BaudEachLineIsAwaitedInAFewWakeUpsAndTakenTheMomentItIsIn) {
    // Frames and answers both cross the line at 11 bits a byte: the session
    // sleeps through the least time of each answer, and of the rest of it,
    // instead of waking for every byte, and still sends the next frame the
    // protocol's pause after each answer's last byte.
    line.pace_us = BYTE_US_9600;
    line.frame_on_the_line = true;
    line.respond = [&](const std::string& f, int) { return radio_answer(f, eeprom); };
    ASSERT_EQ(read_image(), 0);
    EXPECT_EQ(std::memcmp(radio_image, eeprom, IMAGE_SIZE), 0);
    ASSERT_EQ(line.written.size(), 2 * 128u) << "no attempt repeated";
    ASSERT_EQ(line.answer_in_at.size(), line.written.size());
    for (size_t i = 1; i < line.written.size(); ++i)
        EXPECT_EQ(line.written_at[i] - line.answer_in_at[i - 1], i % 2 ? FRAME_PAUSE_MS : BLOCK_PAUSE_MS)
            << "frame " << i;
    EXPECT_LE(line.waits, 3 * static_cast<int>(line.written.size())) << "woken for every byte of the lines";
}

TEST_F(LinkProtocolTest, ALineFoundFasterThan9600BaudIsNotSleptOnAgain) {
    // A stand-in that answers at the pace of 9600 baud at first, then at
    // once: the first answer found whole after a sleep ends the sleeps, and
    // every later one is taken the moment it is in.
    line.frame_on_the_line = true;
    line.respond = [&](const std::string& f, int n) {
        line.pace_us = n <= 6 ? BYTE_US_9600 : 0;
        return radio_answer(f, eeprom);
    };
    ASSERT_EQ(read_image(), 0);
    EXPECT_EQ(std::memcmp(radio_image, eeprom, IMAGE_SIZE), 0);
    ASSERT_EQ(line.written.size(), 2 * 128u);
    for (size_t i = 8; i < line.written.size(); ++i)
        EXPECT_EQ(line.written_at[i] - line.written_at[i - 1], i % 2 ? FRAME_PAUSE_MS : BLOCK_PAUSE_MS)
            << "frame " << i;
}

TEST_F(LinkProtocolTest, LineThatDoesNotCompleteTimesOutAsASilentOneDoes) {
    // Waiting for the rest of a line that has begun never stretches the
    // reply time-out: the attempts end when a silent radio's do.
    struct Case {
        const char* name;
        uint32_t pace_us;
        bool answers;  // the whole line, or its first byte only
    } cases[] = {
        {"the first byte, then nothing", BYTE_US_9600, false},
        {"the first byte just inside the time-out, the rest too late", 640000, true},
    };
    auto attempts_at = [&](const Case* c) {
        line.written.clear();
        line.written_at.clear();
        line.pace_us = c ? c->pace_us : BYTE_US_9600;
        fake_clock.ms = 3600000;  // the same start each time, so that the ticks fall alike
        line.respond = [&](const std::string& f, int) {
            return !c ? std::string() : c->answers ? radio_answer(f, eeprom) : std::string("1");
        };
        EXPECT_EQ(read_image(), -1);
        EXPECT_EQ(line.written.size(), 4u) << "four attempts at the first block";
        return line.written_at;
    };
    const std::vector<uint64_t> silent = attempts_at(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attempts_at(&c), silent);
    }
}

}  // namespace
