// The simulated radio itself: its answers, its faults, its image files.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/serial.hpp"
#include "qd6sim/image_file.hpp"
#include "qd6sim/sim_radio.hpp"

namespace {

// A refusal or an acknowledgement is this one character with no CR after it, unlike the answers to
// read commands.
const std::string NAK(1, '\x15');
const std::string ACK(1, '\x06');

// The process number goes in front, so the name keeps its ending: the image file functions choose
// between text and raw bytes by it.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

// Opened as binary so the size counts the bytes on disk. A file that cannot be opened gives an
// empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SimRadio, AnswersEachCommandAndRefusesBadFrames) {
    qd6sim::Eeprom e = qd6sim::blank_image();
    e[0x030] = 0x10;
    e[0x7FF] = 0x5A;
    // One radio serves all the cases, so their order matters: 0x7FF is read as 5A, written as 3C,
    // read back, and then set to 00 by the block write. Moving a case changes the answers expected
    // after it.
    qd6sim::SimRadio radio({}, e);
    struct Case {
        std::string body;
        std::string reply;
    } cases[] = {
        {"120030", "12010\r"},
        {"1207FF", "1205A\r"},
        {"1107FF3C", ACK},
        {"1207FF", "1203C\r"},
        {"1307F0" + std::string(32, '0'), ACK},
        {"1407F0", "140" + std::string(32, '0') + "\r"},
        // Wrong length, bad digits, addresses out of range, unknown commands.
        {"12003", NAK},
        {"1200300", NAK},
        {"110030", NAK},
        {"1300400102", NAK},
        {"14000G", NAK},
        {"1400e0", NAK},
        {"120800", NAK},
        {"140800", NAK},
        {"140008", NAK},
        {"1307F8" + std::string(32, '0'), NAK},
        {"150000", NAK},
        {"", NAK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // answer() takes the body alone, without start byte and CR, so no terminal or thread is
        // involved. The limits tested are 0x7FF as the last address and block addresses in steps
        // of 16: 1407F0 is answered, 140008 is not.
        EXPECT_EQ(radio.answer(c.body), c.reply);
    }
    // The refused frames all follow that write, so this also shows that none of them changed the
    // last byte.
    EXPECT_EQ(radio.eeprom()[0x7FF], 0x00) << "the block write came last";
}

TEST(SimRadio, NakEveryNthFrameOfTheChosenCommand) {
    qd6sim::Faults f;
    f.nak_every = 2;
    f.nak_command = "140";
    qd6sim::SimRadio radio(f);
    std::vector<std::string> got;
    // The 140 frames stand at places 1, 3, 5 and 6. Counting those alone, the refusals fall on
    // places 3 and 6; if the 120 frames were counted too, they would fall elsewhere.
    for (const char* body : {"140000", "120000", "140000", "120000", "140000", "140000"})
        got.push_back(radio.answer(body) == NAK ? "NAK" : "line");
    EXPECT_EQ(got, (std::vector<std::string>{"line", "line", "NAK", "line", "line", "NAK"}))
        << "the second and fourth 140 only";
}

TEST(SimRadio, GarbageBeforeSohIsSkippedAndOverLongFramesGetNak) {
    qd6sim::SimRadio radio({}, qd6sim::factory_image());
    std::string error;
    ASSERT_TRUE(radio.open(error)) << error;
    radio.start();
    platform::SerialPort port;
    ASSERT_TRUE(port.open(radio.device_path())) << port.error();
    // Noise without a start byte, a good frame, one of 100 characters and another good frame, all
    // in one write. The literals are split after \x01 because the digits that follow would
    // otherwise be read as part of the escape.
    std::string input = "xyz\r\x06" "\x01" "12000E\r" "\x01" + std::string(100, '1') + "\r" + "\x01" "12003E\r";
    ASSERT_TRUE(port.write_all(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
    std::string got;
    const std::string expected = "12000\r" + NAK + "12001\r";
    // Ends when all 13 bytes (6, 1 and 6) are in, or after five seconds without any. The answers
    // may come in several pieces.
    while (got.size() < expected.size() && port.wait_readable(5000) == platform::SerialWait::readable) {
        uint8_t buf[64];
        long n = port.read_some(buf, sizeof buf);
        if (n <= 0) break;
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    EXPECT_EQ(got, expected);
    port.close();
    // The serving thread is stopped before its record of frames is examined, so the list no longer
    // changes.
    radio.stop();
    // The noise makes no frame of its own, while the over-long one is recorded though it was
    // refused: three in all.
    ASSERT_EQ(radio.frames().size(), 3u);
    EXPECT_EQ(radio.frames()[0].frame, "\x01" "12000E\r");
}

// Paced, the radio hears a frame when its last byte would have arrived and
// answers at the line's pace after that: a lower bound of the wall clock (a
// late wake-up only adds), not a measure of speed.
TEST(SimRadio, PacingCoversTheFrameInAndTheAnswerOut) {
    qd6sim::Faults f;
    f.baud = 1200;  // 9.17 ms a byte
    qd6sim::SimRadio radio(f, qd6sim::factory_image());
    std::string error;
    ASSERT_TRUE(radio.open(error)) << error;
    radio.start();
    platform::SerialPort port;
    ASSERT_TRUE(port.open(radio.device_path())) << port.error();
    // The monotonic clock does not jump when the system's time is set, so the differences below
    // can be trusted as elapsed time.
    auto now_ns = [] {
        struct timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    };
    // Eleven bits to a byte at 1200 baud: 11000000000 / 1200 = 9166666 ns, rounded down, which
    // keeps the lower bounds from being too strict.
    const uint64_t byte_ns = 11ull * 1000000000ull / 1200;
    const std::string frame = "\x01" "12003F\r";  // 8 bytes in, "12000" CR (6 bytes) out
    // Taken before the write, so the measured times include all of the frame's own time on the
    // line.
    const uint64_t t0 = now_ns();
    ASSERT_TRUE(port.write_all(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
    std::string got;
    uint64_t first_byte_at = 0;
    while (got.size() < 6 && port.wait_readable(5000) == platform::SerialWait::readable) {
        uint8_t buf[16];
        long n = port.read_some(buf, sizeof buf);
        if (n <= 0) break;
        // The time is taken at the first piece alone; later pieces must not move it.
        if (got.empty()) first_byte_at = now_ns();
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    const uint64_t done = now_ns();
    EXPECT_EQ(got, "12000\r");
    // Eight bytes in and the first one out come to about 82.5 ms. The whole exchange, checked
    // next, is 14 bytes, or about 128.3 ms.
    EXPECT_GE(first_byte_at - t0, (8 + 1) * byte_ns) << "the answer waits for the whole frame";
    EXPECT_GE(done - t0, (8 + 6) * byte_ns);
    port.close();
    radio.stop();
}

TEST(SimRadio, ProgrammerMayCloseAndReopenItsSide) {
    qd6sim::SimRadio radio;
    std::string error;
    ASSERT_TRUE(radio.open(error)) << error;
    radio.start();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The port is destroyed at the end of each round while the radio goes on serving, so the
        // next round opens the same device again.
        platform::SerialPort port;
        ASSERT_TRUE(port.open(radio.device_path())) << port.error();
        const std::string frame = "\x01" "12003F\r";
        ASSERT_TRUE(port.write_all(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
        std::string got;
        while (got.size() < 6 && port.wait_readable(5000) == platform::SerialWait::readable) {
            uint8_t buf[16];
            long n = port.read_some(buf, sizeof buf);
            if (n <= 0) break;
            got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        }
        EXPECT_EQ(got, "12000\r");
    }
    radio.stop();
}

// Frames the programmer sends while the serving thread spins, after it went
// back to sleep, and split over two writes, get the same answers; stop() ends
// a thread that is spinning.
TEST(SimRadio, BusyPollingServesLikeSleeping) {
    // 0 means no spinning at all; 200000 keeps the thread spinning for 200 ms after it has served.
    // Both must give the same results.
    for (unsigned busy_us : {0u, 200000u}) {
        SCOPED_TRACE(busy_us);
        qd6sim::Eeprom e = qd6sim::blank_image();
        e[0x03F] = 0x5A;
        qd6sim::SimRadio radio({}, e);
        // Set before start(), so the serving thread runs with it from the beginning.
        radio.set_serving({busy_us});
        std::string error;
        ASSERT_TRUE(radio.open(error)) << error;
        radio.start();
        platform::SerialPort port;
        ASSERT_TRUE(port.open(radio.device_path())) << port.error();
        // Sends one frame in one or more pieces, 2 ms apart so that the radio can meet an
        // unfinished frame, and returns the answer.
        auto ask = [&](std::initializer_list<std::string> pieces) {
            for (const std::string& p : pieces) {
                EXPECT_TRUE(port.write_all(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
                usleep(2000);
            }
            std::string got;
            // An answer is complete at its CR, or when it is the single ACK, which has none.
            // Anything else is waited on until the line has been quiet for five seconds.
            while ((got.empty() || (got.back() != '\r' && got != ACK)) &&
                   port.wait_readable(5000) == platform::SerialWait::readable) {
                uint8_t buf[16];
                long n = port.read_some(buf, sizeof buf);
                if (n <= 0) break;
                got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
            }
            return got;
        };
        EXPECT_EQ(ask({"\x01" "12003F\r"}), "1205A\r");
        EXPECT_EQ(ask({"\x01" "120", "03F\r"}), "1205A\r");
        EXPECT_EQ(ask({"\x01" "11003F", "A5\r"}), ACK);
        usleep(busy_us + 5000);  // past the spinning window: asleep in poll()
        EXPECT_EQ(ask({"\x01" "12003F\r"}), "120A5\r");
        // The answer is in before the stop, so the frame has been served however
        // busy the machine is; with busy polling the thread is now spinning.
        EXPECT_EQ(ask({"\x01" "12003F\r"}), "120A5\r");
        radio.stop();
        // Four reads and one write were asked for. The read sent in two pieces counts once, so
        // this also shows that the halves were not taken as separate frames.
        EXPECT_EQ(radio.frame_count("120"), 4);
        EXPECT_EQ(radio.eeprom()[0x03F], 0xA5);
    }
}

TEST(SimRadio, FactoryImagePassesTheReadRadioChecks) {
    qd6sim::Eeprom e = qd6sim::factory_image();
    // 0xFF is the value of an unwritten byte, so these four places must hold something else.
    for (int at : {0x00E, 0x030, 0x03F, 0x0AF}) {
        SCOPED_TRACE(at);
        EXPECT_NE(e[at], 0xFF);
    }
    EXPECT_EQ(e[0x03E], 1);
    EXPECT_EQ(e[0x030] & 0x0F, 0) << "UHF";
    EXPECT_EQ(e[0x01D], 0) << "step factor";
    // Numbers lie with the high byte first: 40000 is 0x009C40, stored as 00 9C 40. The two-byte
    // ones below work alike, 2016 being 07 E0 and 7192 being 1C 18.
    EXPECT_EQ((e[0x0B] << 16) | (e[0x0C] << 8) | e[0x0D], 40000);
    EXPECT_EQ((e[0x1B] << 8) | e[0x1C], 2016);
    EXPECT_EQ((e[0x2B] << 8) | e[0x2C], 7192);
    EXPECT_EQ(e[0x2E], 0x0F);
    EXPECT_EQ(e[0x0A9], 0) << "no groups";
    EXPECT_EQ(e[0x0AF], 0x11);
    for (int a = 0x40; a < 0x60; ++a) EXPECT_EQ(e[a], 0xFF) << "selcall slot byte " << a;
}

TEST(ImageFile, RomTextHasTheProgramFileShapeAndReadsBack) {
    qd6sim::Eeprom e = qd6sim::factory_image();
    // Marks the last byte, so the last row of the text shows whether the rows run to the end of
    // the memory in order.
    e[0x7FF] = 0xA0;
    std::string text = qd6sim::rom_text(e);
    // Nine heading lines of 32 characters and 128 rows of 49: 288 + 6272 = 6560. A row is 16 pairs
    // of digits, 15 commas and CR LF.
    EXPECT_EQ(text.size(), 6560u);
    EXPECT_EQ(text.substr(10, 22), std::string(20, ' ') + "\r\n") << "date line: YYYY/MM/DD and 20 blanks";
    EXPECT_EQ(text.substr(text.size() - 49), "FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,A0\r\n");

    struct Case {
        const char* name;
        std::string text;
    } cases[] = {{"CR LF", text}, {"LF", [&] {
                                       std::string t;
                                       for (char c : text)
                                           if (c != '\r') t += c;
                                       return t;
                                   }()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts blank, so equality with e has to come from the text that was parsed.
        qd6sim::Eeprom back = qd6sim::blank_image();
        std::string error;
        ASSERT_TRUE(qd6sim::parse_rom_text(c.text, back, error)) << error;
        EXPECT_EQ(back, e);
    }
}

TEST(ImageFile, BadProgramFilesAreRefusedAndLeaveTheImage) {
    std::string good = qd6sim::rom_text(qd6sim::factory_image());
    std::string bad_digit = good;
    bad_digit[9 * 32 + 5 * 49 + 3] = 'X';  // line 15
    std::string missing_comma = good;
    missing_comma[9 * 32 + 2] = ';';
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"empty", "", "too few lines for a program file (0)"},
        {"cut short", good.substr(0, 100 * 49), "too few lines"},
        {"bad digit", bad_digit, "line 15: not 16 comma-separated hex bytes"},
        {"missing comma", missing_comma, "line 10: not 16 comma-separated hex bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Eeprom e = qd6sim::blank_image();
        std::string error;
        EXPECT_FALSE(qd6sim::parse_rom_text(c.text, e, error));
        // Compares just as many characters as the case gives, so "too few lines" need not name the
        // count found in the shortened file.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        // A bad line can come after good rows, yet none of those may have reached the caller's
        // image.
        EXPECT_EQ(e, qd6sim::blank_image());
    }
}

TEST(ImageFile, SavesAndLoadsRomAndRawFiles) {
    qd6sim::Eeprom e = qd6sim::factory_image();
    // Gives 240 bytes varied values, 0x10 at 0x110 up to 0xFF at 0x1FF, so rows saved or loaded
    // out of place do not compare equal.
    for (int i = 0x110; i < 0x200; ++i) e[i] = static_cast<uint8_t>(i);
    struct Case {
        std::string name;
        size_t size;
    } cases[] = {{"RADIO.ROM", 6560}, {"radio.rom", 6560}, {"radio.bin", 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temp_path(c.name);
        std::string error;
        ASSERT_TRUE(qd6sim::save_image_file(path, e, error)) << error;
        // The size tells the format: 6560 for text, with the ending in capitals or not, and 2048
        // for the raw memory. Loading alone would not notice if both used the same wrong one.
        EXPECT_EQ(read_file(path).size(), c.size);
        qd6sim::Eeprom back = qd6sim::blank_image();
        ASSERT_TRUE(qd6sim::load_image_file(path, back, error)) << error;
        EXPECT_EQ(back, e);
        std::remove(path.c_str());
    }
    std::string error;
    qd6sim::Eeprom back;
    // A missing file must fail with the system's reason in the message, and a save into a
    // directory that does not exist must fail too.
    EXPECT_FALSE(qd6sim::load_image_file(temp_path("missing.rom"), back, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(qd6sim::save_image_file("/nonexistent/dir/x.rom", e, error));
}

}  // namespace
