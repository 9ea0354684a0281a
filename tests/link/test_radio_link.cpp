// The radio protocol over a real pseudo-terminal against the simulated radio.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "frame/toolkit.hpp"
#include "image/hex.hpp"
#include "image/model.hpp"
#include "link/link_fixture.hpp"
#include "link/radio_link.hpp"
#include "platform/serial.hpp"

using namespace link_testing;

namespace {

// Tests that use the radio without calling start_radio talk to the one the fixture has already
// started.
class RadioLinkTest : public LinkTest {};

// Builds the frames a whole transfer should send, in order, from the block at `from` to the last
// one at 0x7F0. For "130" a block gives its write and one read-back, and `twice` has no effect;
// otherwise it gives one or two reads. From 0x040 a write makes 2 * 124 = 248 frames; from 0 a
// double read makes 2 * 128 = 256.
std::vector<std::string> block_frames(const char* command, int from, bool twice) {
    std::vector<std::string> out;
    for (int a = from; a <= 0x7F0; a += 16) {
        if (std::strcmp(command, "130") == 0) {
            // The data is taken from radio_image at the time of the call, so the image must still
            // hold what was written.
            out.push_back(frame("130", a, &radio_image[a], 16));
            out.push_back(frame("140", a));
        } else {
            out.push_back(frame("140", a));
            if (twice) out.push_back(frame("140", a));
        }
    }
    return out;
}

TEST_F(RadioLinkTest, ReadByteSendsOneFrameAndReturnsTheByte) {
    qd6sim::Eeprom e = pattern_image(3);
    e[0x7FF] = 0xA5;
    e[0x030] = 0x0C;
    start_radio({}, e);
    struct Case {
        uint16_t addr;
        uint8_t expected;
    } cases[] = {{0x030, 0x0C}, {0x7FF, 0xA5}, {0x000, e[0]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr);
        // Frames pile up over the radio's life; clearing them lets the check below see this read
        // alone.
        radio->clear_frames();
        uint8_t out = 0;
        ASSERT_EQ(link_read_byte(c.addr, out), 0);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(frames(), std::vector<std::string>{frame("120", c.addr)});
    }
}

TEST_F(RadioLinkTest, WriteByteIsFamilyDOnly) {
    uint8_t value = 0x02;
    int r = link_write_byte(0x03B, value);
    if (program_family().writes_single_bytes) {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(frames(), std::vector<std::string>{frame("110", 0x03B, &value, 1)});
        EXPECT_EQ(radio->eeprom()[0x03B], 0x02);
    } else {
        EXPECT_EQ(r, -1);
        EXPECT_TRUE(frames().empty()) << "a family without single-byte writes never sends one";
    }
}

TEST_F(RadioLinkTest, WriteImageSendsEveryBlockAndReadsItBack) {
    struct Case {
        int mode;
        // Address of the first block the mode writes; bytes below it must stay as the radio had
        // them.
        int first;
    } cases[] = {{0, 0x040}, {1, 0x000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const qd6sim::Eeprom before = qd6sim::factory_image();
        start_radio({}, before);
        // Seeds 9 and 10, so the two cases write different programs over the same factory image.
        qd6sim::Eeprom program = pattern_image(static_cast<uint8_t>(c.mode + 9));
        std::memcpy(radio_image, program.data(), IMAGE_SIZE);

        ASSERT_EQ(write_image(c.mode), 0);
        EXPECT_EQ(frames(), block_frames("130", c.first, false));
        qd6sim::Eeprom after = radio->eeprom();
        for (int a = 0; a < IMAGE_SIZE; ++a) {
            uint8_t expected = a < c.first ? before[a] : program[a];
            ASSERT_EQ(after[a], expected) << "byte " << a;
        }
        // The number is padded to three places, which makes the text 22 characters long whatever
        // the percentage.
        EXPECT_EQ(text(30, 7, 22), "100 percent completed.");
        EXPECT_EQ(attr(30, 7), attr_progress);
    }
}

TEST_F(RadioLinkTest, ReadImageReadsEveryBlockTwiceIntoTheImage) {
    qd6sim::Eeprom e = pattern_image(5);
    start_radio({}, e);
    ASSERT_EQ(read_image(), 0);
    EXPECT_EQ(frames(), block_frames("140", 0, true));
    EXPECT_EQ(std::memcmp(radio_image, e.data(), IMAGE_SIZE), 0);
    EXPECT_EQ(text(30, 7, 22), "100 percent completed.");
}

TEST_F(RadioLinkTest, ProgressCountsBlocksFromTheFirstOneWritten) {
    // Mode 0 starts at 0x040: the first block shown is 3 percent.
    qd6sim::Faults f;
    f.hang_up_after = 3;  // the first block's two frames, then the line goes
    start_radio(f);
    EXPECT_EQ(write_image(0), -1);
    // The last progress text stays on the screen after the failure: the block at 0x040 was
    // finished, the next one was not.
    EXPECT_EQ(text(30, 7, 22), "  3 percent completed.");
}

TEST_F(RadioLinkTest, NakOnEveryBlockWriteGivesFourAttemptsThenLinkFailure) {
    qd6sim::Faults f;
    f.nak_every = 1;
    f.nak_command = "130";
    start_radio(f);
    std::memcpy(radio_image, qd6sim::factory_image().data(), IMAGE_SIZE);
    EXPECT_EQ(write_image(0), -1);
    // Four copies of one write and no "140" among them: a write the radio refuses is not read
    // back, and the transfer ends without trying the next block.
    std::vector<std::string> expected(4, frame("130", 0x040, &radio_image[0x040], 16));
    EXPECT_EQ(frames(), expected);
    // Pauses lie between attempts, so four attempts have three and none follows the last.
    EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), 3);
    // The reason text is for a line that cannot be opened or has gone. A radio that answers with a
    // refusal leaves it empty.
    EXPECT_STREQ(link_failure_reason(), "");
}

TEST_F(RadioLinkTest, NakOnEveryByteReadGivesFourAttempts) {
    qd6sim::Faults f;
    f.nak_every = 1;
    start_radio(f);
    uint8_t out = 0x55;
    EXPECT_EQ(link_read_byte(0x00E, out), -1);
    EXPECT_EQ(frames(), std::vector<std::string>(4, frame("120", 0x00E)));
    EXPECT_EQ(out, 0x55) << "nothing stored on failure";
}

TEST_F(RadioLinkTest, OccasionalNakIsRetriedAndTheTransferCompletes) {
    qd6sim::Faults f;
    // After a refusal the next six frames are answered. An attempt at a block takes at most two,
    // so the first repeat gets through and four attempts are not used up.
    f.nak_every = 7;  // every 7th frame of any kind
    start_radio(f);
    qd6sim::Eeprom program = pattern_image(1);
    std::memcpy(radio_image, program.data(), IMAGE_SIZE);
    ASSERT_EQ(write_image(1), 0);
    // Mode 1 starts at 0x000, so the radio's whole contents can be compared, not just the part
    // from 0x040.
    EXPECT_EQ(radio->eeprom(), program);
    ASSERT_EQ(read_image(), 0);
    EXPECT_EQ(std::memcmp(radio_image, program.data(), IMAGE_SIZE), 0);
}

// With three corruptions, write attempts 1 to 3 each lose their one read-back and the fourth
// succeeds. A read loses both reads in attempt 1 and one in attempt 2, and attempt 3 succeeds.
// Seven are needed to fail a read: six spoil attempts 1 to 3 and the seventh spoils the fourth.
// Two spoiled reads in one attempt therefore must not pass as agreeing.
TEST_F(RadioLinkTest, CorruptedReadBackIsRetriedWithTheCounterCarriedOver) {
    // Each corruption spoils one read of the block. A write attempt reads the
    // block once, a read attempt twice.
    struct Case {
        const char* name;
        int corruptions;
        int write_result;
        int write_attempts;
        int read_result;
        int read_attempts;
    } cases[] = {
        {"once", 1, 0, 2, 0, 2},
        {"three times", 3, 0, 4, 0, 3},
        {"four times", 4, -2, 4, 0, 3},
        {"seven times", 7, -2, 4, -2, 4},
        {"always", -1, -2, 4, -2, 4},
    };
    const int block = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults f;
        f.corrupt_block = block;
        f.corrupt_times = c.corruptions;
        qd6sim::Eeprom program = pattern_image(2);
        // The radio already holds the program, so the read half below can expect it even in the
        // cases where the write gave up.
        start_radio(f, program);
        skip_clock.sleeps.clear();

        std::memcpy(radio_image, program.data(), IMAGE_SIZE);
        EXPECT_EQ(write_image(0), c.write_result);
        int writes_of_block = 0;
        // Compares whole frames, data included, so a repeat counts only if it carries the same 16
        // bytes; each match adds 1.
        for (const std::string& fr : frames()) writes_of_block += fr == frame("130", block, &program[block], 16);
        EXPECT_EQ(writes_of_block, c.write_attempts);
        EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), c.write_attempts - 1);

        radio->set_faults(f);  // corruptions counted afresh
        radio->clear_frames();
        skip_clock.sleeps.clear();
        // Filled with another value, so the comparison at the end cannot pass on what the write
        // half left here.
        std::memset(radio_image, 0xFF, IMAGE_SIZE);
        EXPECT_EQ(read_image(), c.read_result);
        // A success takes 256 reads plus two for each extra attempt, so 258 with two attempts and
        // 260 with three. A failure stops at block 0x100: the 16 blocks before it and four
        // attempts, two reads each, make 2 * (16 + 4) = 40.
        EXPECT_EQ(count("140"), c.read_result == 0 ? 256 + 2 * (c.read_attempts - 1) : 2 * (0x100 / 16 + 4));
        EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), c.read_attempts - 1);
        if (c.read_result == 0) {
            EXPECT_EQ(std::memcmp(radio_image, program.data(), IMAGE_SIZE), 0);
        }
    }
}

// The read-back is compared by the values its digits stand for, as every
// other reply is read: lower-case letters are the same bytes. A digit that
// stands for another value is a mismatch in either case.
TEST_F(RadioLinkTest, WriteReadBackIsComparedByValue) {
    struct Case {
        const char* name;
        bool lowercase;
        int corrupt_block;
        int result, writes;
    } cases[] = {
        {"lower-case radio", true, -1, 0, 124},
        {"lower-case radio, one block always read back wrong", true, 0x040, -2, 4},
        {"upper-case radio, one block always read back wrong", false, 0x040, -2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults f;
        f.lowercase = c.lowercase;
        f.corrupt_block = c.corrupt_block;
        f.corrupt_times = -1;
        qd6sim::Eeprom program = pattern_image(4);
        // Letters are needed for the case of the digits to matter: 0xAB comes back as "ab" from
        // the lower-case radio, while a byte such as 0x12 looks the same in both.
        for (int i = 0x40; i < 0x50; ++i) program[i] = 0xAB;  // letters in the first block written
        // The radio starts with another pattern, so the bytes compared at the end must have been
        // written by this transfer.
        start_radio(f, pattern_image(5));
        std::memcpy(radio_image, program.data(), IMAGE_SIZE);
        EXPECT_EQ(write_image(0), c.result);
        // Writes and read-backs come in pairs: 124 of each when all blocks pass, or four of each
        // when the first block, 0x040, uses up its attempts.
        EXPECT_EQ(count("130"), c.writes);
        EXPECT_EQ(count("140"), c.writes);
        if (c.result == 0) {
            const qd6sim::Eeprom held = radio->eeprom();
            EXPECT_EQ(std::memcmp(held.data() + 0x40, program.data() + 0x40, IMAGE_SIZE - 0x40), 0);
        }
    }
}

TEST_F(RadioLinkTest, LowerCaseHexIsReadAsTheSameBytes) {
    qd6sim::Faults f;
    f.lowercase = true;
    qd6sim::Eeprom e = pattern_image(6);
    start_radio(f, e);
    ASSERT_EQ(read_image(), 0);
    // Both reads of a block come in lower case and would agree as text, so it is the decoded image
    // that shows the digits were understood.
    EXPECT_EQ(std::memcmp(radio_image, e.data(), IMAGE_SIZE), 0);
}

TEST_F(RadioLinkTest, BlankRadioFailsAfterTheFirstBlockAndLeavesTheImage) {
    start_radio({}, qd6sim::blank_image());
    qd6sim::Eeprom held = pattern_image(8);
    std::memcpy(radio_image, held.data(), IMAGE_SIZE);
    EXPECT_EQ(read_image(), -1);
    // The two reads agree, so there is nothing to retry: the blank contents are recognised from
    // block 0 and end the transfer at once, with -1 and without the three further attempts.
    EXPECT_EQ(frames(), (std::vector<std::string>{frame("140", 0), frame("140", 0)}));
    EXPECT_EQ(std::memcmp(radio_image, held.data(), IMAGE_SIZE), 0);
    EXPECT_STREQ(link_failure_reason(), "");
}

TEST_F(RadioLinkTest, FailedReadLeavesTheImageAsItWas) {
    qd6sim::Faults f;
    // Half way through the image: 64 good blocks have been received when this one fails, so the
    // check below also covers data that had already arrived.
    f.corrupt_block = 0x400;
    f.corrupt_times = -1;
    start_radio(f, pattern_image(1));
    qd6sim::Eeprom held = pattern_image(9);
    std::memcpy(radio_image, held.data(), IMAGE_SIZE);
    EXPECT_EQ(read_image(), -2);
    EXPECT_EQ(std::memcmp(radio_image, held.data(), IMAGE_SIZE), 0);
}

TEST_F(RadioLinkTest, SilentRadioTimesOutAfterTwelveTicksPerAttempt) {
    qd6sim::Faults f;
    f.silent = true;
    start_radio(f);
    uint64_t start = skip_clock.now_ms();
    uint8_t out = 0;
    EXPECT_EQ(link_read_byte(0x00E, out), -1);
    // The silent radio still records what it hears, so the attempts can be counted without an
    // answer.
    EXPECT_EQ(frames(), std::vector<std::string>(4, frame("120", 0x00E)));
    // Four waits of 12 ticks (more than 11 whole ticks each, counted from the
    // tick the wait began in) and three pauses: a lower bound of the injected
    // clock, not a measure of speed.
    EXPECT_GE(skip_clock.now_ms() - start, 4 * ms_at_tick(REPLY_TIMEOUT_TICKS - 1) + 3 * RETRY_PAUSE_MS);
    // A time-out counts as a failed exchange, not as a lost line, so no reason is given.
    EXPECT_STREQ(link_failure_reason(), "");
}

TEST_F(RadioLinkTest, TimeOutEndsAcrossTheMidnightWrap) {
    struct Case {
        const char* name;
        bool silent;
        int result;
        size_t frames;
    } cases[] = {
        // The answer trickles in across the wrap, well inside the 12 ticks:
        // one attempt.
        {"slow answer", false, 0, 1},
        // No answer: every wait still ends.
        {"no answer", true, -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults f;
        f.silent = c.silent;
        f.baud = 600;  // 18 ms a byte: the frame takes 150 ms in, the answer line 110 ms out
        f.reply_delay_ms = 50;
        start_radio(f);
        // Two ticks are about 110 ms, less than the 150 ms the frame needs to go in, so the count
        // returns to 0 during the exchange. The whole answer is in after 150 + 50 + 110 = 310 ms,
        // about 6 ticks of the 12 allowed.
        skip_clock.set_now_ms(ms_at_tick(platform::TICKS_PER_DAY - 2));
        uint8_t out = 0;
        EXPECT_EQ(link_read_byte(0x030, out), c.result);
        EXPECT_EQ(frames().size(), c.frames);
        // The count stood two short of a full day at the start, so a small value here can come
        // only from the wrap.
        EXPECT_LT(platform::bios_ticks(), 1000u) << "the count has wrapped";
    }
}

TEST_F(RadioLinkTest, OverLongReplyLineFailsItsAttemptsWithoutOverrun) {
    // A block line is "140", 32 digits and CR (36 bytes); the read-back buffer
    // holds lines up to 63 bytes, the others up to 255.
    struct Case {
        const char* name;
        std::function<int()> run;
        int pad;
        int result;
        // Checked in the failing cases alone. A write attempt sends the block and asks for it
        // back, so four attempts make 8 frames. A block read gives up its attempt at the first bad
        // reply and does not send the second read, which makes 4.
        int frames_on_failure;
    } cases[] = {
        {"read-back fits", [] { return write_image(0); }, 63 - 36, 0, 0},
        {"read-back one too long", [] { return write_image(0); }, 64 - 36, -1, 8},
        {"block read fits", [] { return read_image(); }, 255 - 36, 0, 0},
        {"block read one too long", [] { return read_image(); }, 256 - 36, -1, 4},
        {"byte read fits", [] { uint8_t b; return link_read_byte(0x0E, b); }, 255 - 6, 0, 0},
        {"byte read one too long", [] { uint8_t b; return link_read_byte(0x0E, b); }, 256 - 6, -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults f;
        // Padding lengthens the reply line to the wanted size, CR included: 36 + 27 = 63 bytes fit
        // the read-back buffer and 36 + 28 = 64 do not. A byte reply is 6 bytes long, hence the 6
        // in its cases.
        f.pad_reply = c.pad;
        start_radio(f);
        std::memcpy(radio_image, qd6sim::factory_image().data(), IMAGE_SIZE);
        EXPECT_EQ(c.run(), c.result);
        if (c.result != 0) {
            EXPECT_EQ(frames().size(), static_cast<size_t>(c.frames_on_failure));
        }
    }
}

TEST_F(RadioLinkTest, PortThatVanishesFailsAtOnce) {
    struct Case {
        const char* name;
        std::function<int()> run;
        // Number of the frame at which the line goes, leaving it unanswered. Frame 10 of a read is
        // the second read of the fifth block, 0x040; frame 7 of a write in mode 0 is the write of
        // the fourth block, 0x070.
        int hang_up_at;
    } cases[] = {
        {"read image", [] { return read_image(); }, 10},
        {"write image", [] { return write_image(0); }, 7},
        {"read byte", [] { uint8_t b; return link_read_byte(0x0E, b); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults f;
        f.hang_up_after = c.hang_up_at;
        start_radio(f, pattern_image(3));
        std::string device = radio->device_path();
        qd6sim::Eeprom held = pattern_image(7);
        std::memcpy(radio_image, held.data(), IMAGE_SIZE);
        skip_clock.sleeps.clear();

        EXPECT_EQ(c.run(), -1);
        EXPECT_EQ(frames().size(), static_cast<size_t>(c.hang_up_at)) << "no attempt after the hang-up";
        // Unlike a refusal or a time-out, a lost line ends the operation without a pause or
        // another attempt.
        EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), 0);
        EXPECT_EQ(std::string(link_failure_reason()), device + ": device disconnected");
        if (std::string(c.name) != "write image") {
            EXPECT_EQ(std::memcmp(radio_image, held.data(), IMAGE_SIZE), 0);
        }
    }
}

TEST_F(RadioLinkTest, PortThatCannotBeOpenedFailsAtOnceWithTheReason) {
    setenv("QD6_COM1", "/nonexistent/ttyUSB9", 1);
    struct Case {
        const char* name;
        std::function<int()> run;
    } cases[] = {
        {"read image", [] { return read_image(); }},
        {"write image", [] { return write_image(1); }},
        {"read byte", [] { uint8_t b; return link_read_byte(0x0E, b); }},
        {"write byte", [] { return link_write_byte(0x3B, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skip_clock.sleeps.clear();
        EXPECT_EQ(c.run(), -1);
        EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), 0);
        // In a family without single-byte writes the call fails for that reason, whatever the
        // port, so the text is checked only where the write is supported.
        if (std::string(c.name) != "write byte" || program_family().writes_single_bytes) {
            EXPECT_STREQ(link_failure_reason(), "/nonexistent/ttyUSB9: No such file or directory");
        }
    }
    // The fixture's own radio is still running, and nothing may reach it by way of some other
    // port.
    EXPECT_TRUE(frames().empty());
}

TEST_F(RadioLinkTest, PortTakenByAnotherProgramIsRefused) {
    platform::SerialPort other;
    // A second handle in this process plays the other program; while it is open, the link's own
    // open must fail.
    ASSERT_TRUE(other.open(radio->device_path())) << other.error();
    uint8_t out = 0;
    EXPECT_EQ(link_read_byte(0x0E, out), -1);
    EXPECT_EQ(std::string(link_failure_reason()),
              radio->device_path() + ": Device or resource busy (in use by another program)");
    EXPECT_TRUE(frames().empty());

    other.close();
    // The earlier refusal is not remembered: the next call opens the port again, and its success
    // also clears the reason.
    EXPECT_EQ(link_read_byte(0x0E, out), 0) << "free again once the other program lets go";
    EXPECT_STREQ(link_failure_reason(), "");
}

TEST_F(RadioLinkTest, PortFollowsComPort) {
    // COM2 names its own device; COM1's radio hears nothing.
    qd6sim::SimRadio second({}, pattern_image(0x40));
    std::string error;
    ASSERT_TRUE(second.open(error)) << error;
    second.start();
    setenv("QD6_COM2", second.device_path().c_str(), 1);
    // com_port counts from 0, so 1 selects COM2 and the variable set above.
    com_port = 1;
    uint8_t out = 0;
    EXPECT_EQ(link_read_byte(0x001, out), 0);
    EXPECT_EQ(out, pattern_image(0x40)[1]);
    EXPECT_EQ(second.frames().size(), 1u);
    EXPECT_TRUE(frames().empty());
    // The link lets go of the port before its radio stops, as that radio lives only in this test.
    // Clearing the variable keeps its path from reaching later tests in the same process.
    serial_close();
    second.stop();
    unsetenv("QD6_COM2");
}

TEST_F(RadioLinkTest, TraceFileGetsEveryByteBothWays) {
    // The process number keeps test programs running at the same time from sharing a file, and
    // removing it first discards a leftover with the same name.
    std::string path = ::testing::TempDir() + "qd6_trace_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    setenv("QD6_TRACE", path.c_str(), 1);
    serial_close();  // the trace starts with the next open
    uint8_t out = 0;
    ASSERT_EQ(link_read_byte(0x030, out), 0);
    // Closed before the file is read, so that the trace is complete.
    serial_close();
    unsetenv("QD6_TRACE");

    // Every byte of each direction, in order, across the trace's lines.
    std::ifstream in(path);
    std::string line, sent, received;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, dir, hex, bytes;
        // A trace line is a time, a direction and then the bytes in hex. The bytes are joined per
        // direction, so the check does not depend on how they were split over lines.
        words >> time >> dir;
        while (words >> hex) bytes += hex + " ";
        if (dir == "TX") sent += bytes;
        if (dir == "RX") received += bytes;
    }
    EXPECT_EQ(sent, "01 31 32 30 30 33 30 0D ");  // SOH "120030" CR
    char reply[32];
    // The expected reply is the command, the byte as two digit characters with the high one first,
    // and CR. For 0x0C that is "31 32 30 30 43 0D ", 18 characters, which fits the buffer with its
    // terminator.
    std::snprintf(reply, sizeof reply, "31 32 30 %02X %02X 0D ", hex_digit_char(out >> 4), hex_digit_char(out));
    EXPECT_EQ(received, reply);
    std::remove(path.c_str());
}

}  // namespace
