// READ RADIO, PROGRAM RADIO and ERASE PROGRAM against the simulated radio on a
// real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/serial.hpp"
#include "screens/radio_ops.hpp"
#include "storage/program_file.hpp"
#include "support/fixture.hpp"

#ifdef QD6_HAVE_SIM
#include "qd6sim/sim_radio.hpp"
#endif

using testing_support::keys;

namespace {

using Image = std::array<uint8_t, IMAGE_SIZE>;

// Returns a copy, so a test can keep the image from before an operation and compare it with the
// global radio_image afterwards.
Image current_image() {
    Image i;
    std::memcpy(i.data(), radio_image, IMAGE_SIZE);
    return i;
}

// A program of the factory radio's kind (UHF, 6.25 kHz, model 0): one group
// of three channels.
void build_small_program() {
    group_count = 1;
    for (int k = 0; k < 3; ++k) image_test::add_channel(0, 32000 + 8 * k, 32000 + 8 * k);
}

// The sample program encoded over an erased image: what a radio that holds it
// keeps in its EEPROM.
Image sample_radio_contents() {
    // The global model and image are working space here. The copy in e is taken before
    // start_new_program() resets the model, so a caller that also needs the sample in the model
    // has to build it again.
    image_test::build_sample_program();
    encode_image();
    Image e = current_image();
    start_new_program();
    return e;
}

// Fixture for the tests that can do without a radio. The backend keeps a snapshot of the screen at
// each key request, because messages are wiped once their key arrives and could not be checked
// after the operation has returned.
class RadioOpsScreen : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        screen->keep_snapshots = true;
        program_file_named = 0;
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT ends a test early, so the link lets go here of a line
        // object that lived on that test's stack.
        link_use_line(nullptr);
        serial_close();
        // The environment belongs to the whole test process; a device name left in it would reach
        // the next test.
        unsetenv("QD6_COM1");
        ProgramTest::TearDown();
    }
    // Row y (1-based) as it stood when the last key was asked for.
    std::string shown_row(int y) const {
        if (screen->snapshots.empty()) return "";
        // Rows count from 1 and the snapshot's elements from 0, so row 22 is element 21.
        return screen->snapshots.back()[y - 1];
    }
    // True when message n stood on row 22 when the last key was asked for.
    bool message_was_shown(int n) const {
        const std::string m = message_text(n);
        // Messages start in column 2, which is index 1 of the row. The comparison covers the
        // length of the message and ignores what follows it.
        return shown_row(22).compare(1, m.size(), m) == 0;
    }
    bool rows_22_to_24_blank() const {
        // row() reads the screen as it stands now, not a snapshot, so this judges what the
        // operation left behind when it returned.
        for (int y = 22; y <= 24; ++y)
            if (row(y) != std::string(80, ' ')) return false;
        return true;
    }
};

TEST_F(RadioOpsScreen, EraseAnsweredYesGivesANewProgramAndLeavesTheImage) {
    image_test::build_sample_program();
    encode_image();
    const Image image = current_image();
    // A named file and a date byte of 0x99 are planted so that the reset has something to change;
    // without them the checks on both fields below could pass by accident.
    program_file_named = 1;
    initial_data.program_date[0] = 0x99;
    script(keys("y"));
    EXPECT_EQ(erase_program(), 0);

    EXPECT_EQ(text(50, 1, 22), "ERASE PROGRAM         ");
    EXPECT_EQ(text(1, 2, 16), "  Selcall Data :");
    EXPECT_EQ(row(25), std::string(80, ' ')) << "no key help on this screen";
    EXPECT_EQ(text(35, 8, 19), "ROM DATA ERASING !!");
    EXPECT_EQ(attr(35, 8), attr_select);

    EXPECT_EQ(selcall_menu_count, 0);
    EXPECT_EQ(group_count, 0);
    EXPECT_EQ(total_channel_count, 0);
    EXPECT_EQ(total_status_tags, 0);
    EXPECT_EQ(total_call_tags, 0);
    EXPECT_EQ(program_file_named, 0);
    // The reset also stamps the program date, expected as the bytes 26 12 22, so the planted 0x99
    // must be gone.
    const uint8_t today[3] = {0x26, 0x12, 0x22};
    EXPECT_EQ(std::memcmp(initial_data.program_date, today, 3), 0);
    EXPECT_EQ(initial_data.model_byte, 0);
    EXPECT_EQ(groups[0].channel_count, 0);
    EXPECT_EQ(selcall_menus[0].status_tag_count, 0);
    EXPECT_EQ(current_image(), image) << "the image waits for the next encode";

    // The reset model is what start-up gives.
    const image_test::ModelCopy erased = image_test::copy_model();
    // The erased model was copied first; the global model is then reset directly and the two are
    // compared whole, which also covers fields not checked one by one above.
    start_new_program();
    image_test::expect_same_model(image_test::copy_model(), erased);
}

TEST_F(RadioOpsScreen, EraseNotConfirmedChangesNothing) {
    // A plain no, Esc at the question, and two Enters before the Esc: Enter must not pass for a
    // yes.
    const std::vector<KeyWord> answers[] = {keys("n"), {KEY_ESC}, {KEY_ENTER, KEY_ENTER, KEY_ESC}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.size());
        start_new_program();
        image_test::build_sample_program();
        encode_image();
        program_file_named = 1;
        const image_test::ModelCopy before = image_test::copy_model();
        const Image image = current_image();
        script(answer);
        // erase_program() returns 0 after a yes as well, so the result cannot show that nothing
        // was erased. The model, the image and the file flag are compared instead.
        EXPECT_EQ(erase_program(), 0);
        image_test::expect_same_model(before, image_test::copy_model());
        EXPECT_EQ(current_image(), image);
        EXPECT_EQ(program_file_named, 1);
        EXPECT_NE(text(35, 8, 19), "ROM DATA ERASING !!");
        EXPECT_EQ(text(2, 23, 19), "Are You Sure (Y/N)?") << "rows 22-24 stay as they are";
    }
}

// The note is sent to the terminal and left standing a moment before the main
// menu draws over it; drawn into the grid alone, nobody would ever see it.
TEST_F(RadioOpsScreen, EraseShowsItsNoteBeforeReturning) {
    // Looks at the grid each time it is sent to the terminal and notes the fake clock's time when
    // the erase note is first on it. A note that was drawn but not presented leaves note_sent
    // false.
    struct Recorder : platform::HeadlessBackend {
        platform::FakeClock* clock = nullptr;
        uint64_t note_sent_at = 0;
        bool note_sent = false;
        void present(const platform::Grid&) override {
            ++presents;
            // Just the first sighting counts. Later presents with the note still up must not move
            // the start time, or the measured time would come out too short.
            if (!note_sent && platform::text_at(35, 8, 19) == "ROM DATA ERASING !!") {
                note_sent = true;
                note_sent_at = clock->ms;
            }
        }
    };
    auto backend = std::make_unique<Recorder>();
    // The reference is taken before the move, since the unique_ptr is empty afterwards while the
    // object lives on as the installed backend.
    Recorder& recorder = *backend;
    recorder.clock = &fake_clock;
    platform::set_backend(std::move(backend));
    // The key script is kept in the backend, so screen has to point at the new one before script()
    // is called.
    screen = &recorder;
    script(keys("y"));
    EXPECT_EQ(erase_program(), 0);
    ASSERT_TRUE(recorder.note_sent);
    // Measured on the fake clock from the first present to the return of erase_program(), so the
    // bounds of 300 and 1000 ms do not depend on how fast the machine is.
    EXPECT_GE(fake_clock.ms - recorder.note_sent_at, 300u) << "left up long enough to be read";
    EXPECT_LE(fake_clock.ms - recorder.note_sent_at, 1000u) << "a moment, not a wait";
}

TEST_F(RadioOpsScreen, ProgramRadioWithoutAGroupShowsTheSummaryAndSendsNothing) {
    // No port may be opened: the device named here does not exist, so any
    // attempt would leave its reason behind.
    setenv("QD6_COM1", "/nonexistent/qd6-never-opened", 1);
    // The y would confirm a question if one were asked, and Enter would close a screen that takes
    // any key. Both must be passed over, and the Esc must be the key that ends the summary.
    script({key_for_char('y'), KEY_ENTER, KEY_ESC});
    // Starts at a value the test does not expect, so a result that was not assigned shows up.
    int rc = -9;
    ASSERT_TRUE(run([&] { rc = program_radio(0); }));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(screen->script.empty()) << "only Esc ends the summary";
    EXPECT_EQ(text(50, 1, 22), "PROGRAM RADIO         ");
    EXPECT_EQ(text(2, 25, 23), "Esc = Back To Main Menu");
    EXPECT_EQ(text(family::IS_D ? 32 : 31, 11, 18), "NO GROUP AVAILABLE");
    EXPECT_FALSE(screen_contains("Are You Sure")) << "nothing to confirm";
    EXPECT_STREQ(link_failure_reason(), "");
    EXPECT_EQ(current_image()[0x040], 0xFF) << "nothing encoded";
}

TEST_F(RadioOpsScreen, PortThatCannotBeOpenedShowsTheMessageAndTheReason) {
    // The operations are captureless lambdas, which convert to plain function pointers; this lets
    // read_radio() and program_radio() with its mode argument share one table.
    struct Case {
        const char* name;
        int (*op)();
        int message;
    } cases[] = {
        {"read", [] { return read_radio(); }, MSG_EEPROM_READ_ERROR},
        {"program", [] { return program_radio(0); }, MSG_EEPROM_WRITE_ERROR},
        {"program mode 1", [] { return program_radio(1); }, MSG_EEPROM_WRITE_ERROR},
    };
    const std::string device = "/nonexistent/qd6-port";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_new_program();
        // A group has to exist, because program_radio() without one shows the summary and does not
        // get as far as opening the port.
        build_small_program();
        setenv("QD6_COM1", device.c_str(), 1);
        // The y confirms the operation and the Esc dismisses the error message. The request for
        // that Esc takes the last snapshot, which is the one shown_row() and message_was_shown()
        // read. Other tests in this file that expect a message use the same pair of keys.
        script({key_for_char('y'), KEY_ESC});
        EXPECT_EQ(c.op(), -1);
        EXPECT_TRUE(message_was_shown(c.message)) << shown_row(22);
        // Row 23 holds the device name, a colon with a space, and the system's reason. The path
        // has 21 characters, so 23 are compared from column 2 on.
        EXPECT_EQ(shown_row(23).substr(1, device.size() + 2), device + ": ") << shown_row(23);
        EXPECT_NE(shown_row(23).find("No such file or directory"), std::string::npos) << shown_row(23);
        EXPECT_EQ(text(2, 23, 79), std::string(79, ' ')) << "the reason goes with the message";
    }
}

#ifdef QD6_HAVE_SIM

// Adds a running simulated radio to the screen fixture. Each test starts with a factory radio and
// may swap it through start_radio(); the operations reach it by the device path in QD6_COM1, as
// they would a real port.
class RadioOps : public RadioOpsScreen {
protected:
    void SetUp() override {
        RadioOpsScreen::SetUp();
        start_radio(qd6sim::factory_image());
    }
    void TearDown() override {
        // The programmer lets go of the port before the radio at the other end is stopped and
        // destroyed. The base TearDown closes the port once more, so serial_close() has to accept
        // a port that is already closed.
        serial_close();
        if (radio) radio->stop();
        radio.reset();
        RadioOpsScreen::TearDown();
    }
    // Replaces the radio. The port is given back first unless `keep_port`,
    // which leaves the programmer holding the old radio's device.
    void start_radio(const Image& eeprom, const qd6sim::Faults& faults = {}, bool keep_port = false) {
        if (!keep_port) serial_close();
        // The pointer is still null on the first call from SetUp. Later calls stop the old radio
        // and destroy it before the new one is made, so frame records and counts start from
        // nothing.
        if (radio) radio->stop();
        radio.reset();
        qd6sim::Eeprom e;
        std::memcpy(e.data(), eeprom.data(), IMAGE_SIZE);
        radio = std::make_unique<qd6sim::SimRadio>(faults, e);
        std::string error;
        ASSERT_TRUE(radio->open(error)) << error;
        // The device path is asked for once open() has succeeded, so the variable is set anew for
        // each radio and before an operation can look for the port.
        setenv("QD6_COM1", radio->device_path().c_str(), 1);
        radio->start();
    }
    Image radio_eeprom() const {
        Image i;
        qd6sim::Eeprom e = radio->eeprom();
        std::memcpy(i.data(), e.data(), IMAGE_SIZE);
        return i;
    }
    // The frames in the order the radio recorded them, in the form frame() builds, so a whole
    // conversation can be compared as one list.
    std::vector<std::string> frames() const {
        std::vector<std::string> out;
        for (const auto& f : radio->frames()) out.push_back(f.frame);
        return out;
    }
    int count(const char* command) const { return radio->frame_count(command); }

    std::unique_ptr<qd6sim::SimRadio> radio;
};

// With nak_every at 1 each frame of the given command is refused, which uses up the programmer's
// retries; frames of other commands are not affected.
qd6sim::Faults nak_every_frame_of(const char* command) {
    qd6sim::Faults f;
    f.nak_every = 1;
    f.nak_command = command;
    return f;
}

// A corrupt_times of -1 sets no limit, so a retry does not find the block good again and the
// operation has to give up.
qd6sim::Faults read_back_always_wrong(int block) {
    qd6sim::Faults f;
    f.corrupt_block = block;
    f.corrupt_times = -1;
    return f;
}

// A frame as the programmer sends it.
std::string frame(const char* command, int addr, const uint8_t* data = nullptr, int n = 0) {
    static const char* digits = "0123456789ABCDEF";
    // Layout: the byte 0x01, the command, three address digits, two digits for each data byte, and
    // a carriage return. frame("120", 0x00E) gives 12000E between the two control bytes. The
    // escape stands in a literal of its own, since hex digits written straight after it would be
    // taken as part of it.
    std::string f = "\x01";
    f += command;
    // Takes the address apart from the top digit down: 0x7F0 gives 7, F and 0.
    for (int shift : {8, 4, 0}) f += digits[(addr >> shift) & 0xF];
    for (int i = 0; i < n; ++i) {
        f += digits[data[i] >> 4];
        f += digits[data[i] & 0xF];
    }
    return f + "\r";
}

// A radio whose every byte differs from the sample program's image except the
// five bytes the model check reads, which match it (the high nibble of 0x030
// need not).
Image radio_of_the_samples_kind(const Image& program) {
    Image e;
    // An exclusive-or with a non-zero constant changes each byte, so a byte that was written can
    // be told from one that was left alone.
    for (int i = 0; i < IMAGE_SIZE; ++i) e[i] = static_cast<uint8_t>(program[i] ^ 0x5C);
    e[0x00E] = program[0x00E];
    e[0x01D] = program[0x01D];
    // The low nibble comes from the program and must match, while the high one is set to 7. A
    // program byte of 0x13 would give 0x73.
    e[0x030] = static_cast<uint8_t>(0x70 | (program[0x030] & 0x0F));
    e[0x01B] = program[0x01B];
    e[0x01C] = program[0x01C];
    return e;
}

TEST_F(RadioOps, ReadRadioBringsTheRadiosProgramIntoTheModel) {
    const Image contents = sample_radio_contents();
    image_test::build_sample_program();
    const image_test::ModelCopy want = image_test::copy_model();
    // The wanted model has been copied, so the global one is emptied: a match after the read can
    // then come just from the radio.
    start_new_program();
    start_radio(contents);

    script(keys("y"));
    EXPECT_EQ(read_radio(), 0);
    image_test::expect_same_model(want, image_test::copy_model());
    EXPECT_EQ(current_image(), contents);
    // The image has 128 blocks of 16 bytes, from 0x000 to 0x7F0, and each is read twice so that
    // the two reads can be compared: 2 x 128 = 256.
    EXPECT_EQ(count("140"), 256);
    // A read sends neither single-byte reads (120) nor writes of one byte (110) or of a block
    // (130).
    EXPECT_EQ(count("120") + count("110") + count("130"), 0);

    EXPECT_EQ(text(50, 1, 22), "READ RADIO            ");
    EXPECT_EQ(row(2), std::string(80, ' ')) << "no memory line";
    EXPECT_EQ(text(2, 25, 23), "Esc = Back To Main Menu");
    EXPECT_EQ(text(34, 11, 15), "DATA READING !!");
    EXPECT_EQ(attr(34, 11), attr_select);
    EXPECT_EQ(text(30, 7, 22), "100 percent completed.");
    // Family D clears the question after the answer; the other family leaves the question and its
    // answer standing.
    if constexpr (family::IS_D) {
        EXPECT_TRUE(rows_22_to_24_blank());
    } else {
        EXPECT_EQ(text(2, 23, 19), "Are You Sure (Y/N)?");
        EXPECT_EQ(text(10, 24, 1), "Y");
    }
}

TEST_F(RadioOps, ReadAndProgramNotConfirmedSendNothing) {
    struct Case {
        const char* name;
        int (*op)();
    } ops[] = {{"read", [] { return read_radio(); }}, {"program", [] { return program_radio(0); }}};
    const std::vector<KeyWord> answers[] = {keys("n"), {KEY_ESC}, {KEY_ENTER, KEY_ENTER, KEY_ESC}};
    for (const Case& c : ops) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(answer.size()));
            start_new_program();
            build_small_program();
            const image_test::ModelCopy before = image_test::copy_model();
            const Image image = current_image();
            script(answer);
            // A declined read or program returns 1, apart from 0 for success and -1 for failure.
            // erase_program() makes no such difference.
            EXPECT_EQ(c.op(), 1);
            // The radio is not restarted within these loops, so a frame sent in any earlier round
            // would still be found here.
            EXPECT_TRUE(frames().empty());
            EXPECT_EQ(current_image(), image) << "nothing encoded before the answer";
            image_test::expect_same_model(before, image_test::copy_model());
            if constexpr (family::IS_D) {
                EXPECT_TRUE(rows_22_to_24_blank());
            } else {
                EXPECT_EQ(text(2, 23, 19), "Are You Sure (Y/N)?");
            }
        }
    }
}

TEST_F(RadioOps, ProgramRadioWritesTheEncodedProgram) {
    const Image contents = sample_radio_contents();
    struct Case {
        // Mode 0 checks the radio's kind first and writes from 0x040 up, in family D also 0x03B to
        // 0x03E. Mode 1 makes no check and writes the whole image from 0x000.
        int mode;
    } cases[] = {{0}, {1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const Image before = radio_of_the_samples_kind(contents);
        start_radio(before);
        start_new_program();
        image_test::build_sample_program();
        // A successful run asks for no key after the answer, so no Esc is needed in the script.
        script(keys("y"));
        EXPECT_EQ(program_radio(c.mode), 0);

        const Image image = current_image();
        EXPECT_EQ(image, contents) << "the image holds the encoded model";
        const Image after = radio_eeprom();
        std::vector<std::string> expected;
        if (c.mode == 0) {
            // The five single-byte reads of the model check, in the order they are sent; the list
            // comparison below makes this order part of the test.
            for (int a : {0x00E, 0x01D, 0x030, 0x01B, 0x01C}) expected.push_back(frame("120", a));
            if constexpr (family::IS_D)
                for (int a = 0x03B; a <= 0x03E; ++a) expected.push_back(frame("110", a, &image[a], 1));
        }
        // Each block is written and read back before the next one goes out. Mode 0 sends (0x7F0 -
        // 0x040) / 16 + 1 = 124 blocks, mode 1 all 128.
        for (int a = c.mode == 0 ? 0x040 : 0x000; a <= 0x7F0; a += 16) {
            expected.push_back(frame("130", a, &image[a], 16));
            expected.push_back(frame("140", a));
        }
        EXPECT_EQ(frames(), expected);
        for (int a = 0; a < IMAGE_SIZE; ++a) {
            // Bytes outside the written range must keep the old radio's value. In mode 0 that
            // covers the area below 0x040, apart from family D's four single bytes.
            bool written = c.mode != 0 || a >= 0x040 || (family::IS_D && a >= 0x03B && a <= 0x03E);
            ASSERT_EQ(after[a], written ? image[a] : before[a]) << "byte " << a;
        }

        EXPECT_EQ(text(50, 1, 22), "PROGRAM RADIO         ");
        EXPECT_EQ(text(1, 2, 16), "  Selcall Data :");
        EXPECT_EQ(text(34, 11, 15), "DATA WRITING !!");
        EXPECT_EQ(attr(34, 11), attr_select);
        EXPECT_EQ(text(30, 7, 22), "100 percent completed.");
        if constexpr (family::IS_A) {
            EXPECT_EQ(text(10, 24, 1), "Y") << "the answer stays";
        } else {
            EXPECT_TRUE(rows_22_to_24_blank());
        }
    }
}

TEST_F(RadioOps, ProgramRadioRefusesARadioOfAnotherKindBeforeWriting) {
    struct Case {
        const char* name;
        // Address and value pairs laid over the factory contents. The small program is of the
        // factory radio's kind, so these bytes alone decide whether the check passes.
        std::vector<std::pair<int, uint8_t>> radio_bytes;
        bool matches;
    } cases[] = {
        {"another model byte", {{0x00E, 0x01}}, false},
        {"another step factor", {{0x01D, 0x01}}, false},
        {"VHF radio, UHF program", {{0x030, 0x11}}, false},
        {"5.00 kHz divider, 6.25 kHz program", {{0x01B, 0x09}, {0x01C, 0xD8}}, false},
        {"only the divider's low byte differs", {{0x01C, 0xE1}}, false},
        {"test mode nibble alone differs", {{0x030, 0x00}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image radio_contents;
        const qd6sim::Eeprom f = qd6sim::factory_image();
        std::memcpy(radio_contents.data(), f.data(), IMAGE_SIZE);
        for (auto [addr, value] : c.radio_bytes) radio_contents[addr] = value;
        start_radio(radio_contents);
        start_new_program();
        build_small_program();
        script({key_for_char('y'), KEY_ESC});

        int rc = program_radio(0);
        if (c.matches) {
            EXPECT_EQ(rc, 0);
            // All the blocks from 0x040 to 0x7F0, each sent once: a radio that differs just in the
            // high nibble of 0x030 is programmed in full.
            EXPECT_EQ(count("130"), 124);
            continue;
        }
        EXPECT_EQ(rc, -1);
        EXPECT_TRUE(message_was_shown(MSG_MODEL_TYPE_UNMATCH)) << shown_row(22);
        // All five bytes are read even when the very first, 0x00E, already differs; the verdict
        // comes after the last read.
        EXPECT_EQ(count("120"), 5);
        EXPECT_EQ(count("110") + count("130"), 0) << "nothing written";
        EXPECT_EQ(radio_eeprom(), radio_contents);
        // The model is encoded after the yes but before the radio is judged, so a refusal leaves
        // the new image in memory while the radio keeps its contents.
        EXPECT_EQ(current_image()[0x060 + 2], 2) << "the image holds the encoded program all the same";
    }
}

// A radio that answers in lower case: its digits stand for the same values in
// every reply, the model check's and the write read-back's alike. It is
// programmed and verified; a read-back that really differs is still a verify
// error. Never written first and then refused for the case of its digits.
TEST_F(RadioOps, ALowerCaseRadioIsProgrammedAndVerified) {
    const Image contents = sample_radio_contents();
    // The test rests on this: if the checked byte 0x01C had no letter in its high digit, upper and
    // lower case replies could look the same and the model check would not be put to the proof.
    ASSERT_GE(contents[0x01C] >> 4, 0xA) << "the model check reads a letter";
    struct Case {
        const char* name;
        int wrong_block;  // -1: none
        int rc;
    } cases[] = {{"good radio", -1, 0}, {"read-back always wrong", 0x100, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults f = c.wrong_block < 0 ? qd6sim::Faults{} : read_back_always_wrong(c.wrong_block);
        f.lowercase = true;
        const Image before = radio_of_the_samples_kind(contents);
        start_radio(before, f);
        start_new_program();
        image_test::build_sample_program();
        script({key_for_char('y'), KEY_ESC});
        EXPECT_EQ(program_radio(0), c.rc);
        // Family D's four single bytes go out before the first block, so their number is the same
        // whether or not a block fails later.
        EXPECT_EQ(count("110"), family::IS_D ? 4 : 0);
        if (c.rc != 0) {
            EXPECT_TRUE(message_was_shown(MSG_VERIFY_ERROR)) << shown_row(22);
            // The twelve blocks from 0x040 to 0x0F0 pass at once and the one at 0x100 is tried
            // four times: (0x100 - 0x040) / 16 + 4 = 16 writes.
            EXPECT_EQ(count("130"), (c.wrong_block - 0x040) / 16 + 4);
            continue;
        }
        EXPECT_EQ(count("130"), 124) << "every block verified at the first attempt";
        const Image after = radio_eeprom();
        for (int a = 0; a < IMAGE_SIZE; ++a) {
            bool written = a >= 0x040 || (family::IS_D && a >= 0x03B && a <= 0x03E);
            ASSERT_EQ(after[a], written ? contents[a] : before[a]) << "byte " << a;
        }
    }
}

// Every operation gives the port back when it ends, however it ends: while
// the programmer waits at the main menu another program may use the line
// (no lock, no exclusive mark), and the line has its own settings again.
TEST_F(RadioOps, EveryOperationGivesThePortBackWhenItEnds) {
    const Image contents = sample_radio_contents();
    Image blank;
    // A radio with each byte at 0xFF fails a read and the model check, yet mode 1 can write to it
    // because it does not check the radio's kind.
    blank.fill(0xFF);
    struct Case {
        const char* name;
        Image radio;
        int (*op)();
        int rc;
    } cases[] = {
        {"READ RADIO", contents, [] { return read_radio(); }, 0},
        {"READ RADIO of a blank radio", blank, [] { return read_radio(); }, -1},
        {"PROGRAM RADIO", radio_of_the_samples_kind(contents), [] { return program_radio(0); }, 0},
        {"PROGRAM RADIO refused by the model check", blank, [] { return program_radio(0); }, -1},
        {"INITIAL PROGRAM's write", blank, [] { return program_radio(1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_radio(c.radio);
        start_new_program();
        image_test::build_sample_program();
        // The line as the user's system had it: cooked, 1200 baud.
        const std::string path = radio->device_path();
        // A second descriptor on the same line, held open across the operation, serves to set the
        // line up beforehand and to inspect it afterwards. O_NOCTTY keeps the pseudo-terminal from
        // becoming the test's controlling terminal.
        int keeper = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(keeper, 0);
        struct termios before {};
        ASSERT_EQ(tcgetattr(keeper, &before), 0);
        before.c_lflag |= ICANON | ECHO;
        // The slow speed and the canonical mode act as marks: finding both again at the end shows
        // that the operation restored the settings it met.
        cfsetispeed(&before, B1200);
        cfsetospeed(&before, B1200);
        ASSERT_EQ(tcsetattr(keeper, TCSANOW, &before), 0);

        script({key_for_char('y'), KEY_ESC});
        EXPECT_EQ(c.op(), c.rc);
        // Starts at -1, so the 0 expected below must have been filled in by the ioctl.
        int exclusive = -1;
        ASSERT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0) << "the exclusive mark is taken off";
        // flock() locks belong to an open file description, so this attempt would fail even
        // against a lock held by another descriptor of this same process. LOCK_NB makes it fail at
        // once instead of hanging the test.
        EXPECT_EQ(flock(keeper, LOCK_EX | LOCK_NB), 0) << "nobody holds the lock";
        struct termios after {};
        ASSERT_EQ(tcgetattr(keeper, &after), 0);
        EXPECT_EQ(cfgetospeed(&after), B1200);
        EXPECT_NE(after.c_lflag & ICANON, 0u);
        ::close(keeper);
    }
}

TEST_F(RadioOps, ProgramRadioLinkFailures) {
    struct Case {
        const char* name;
        qd6sim::Faults faults;
        int message;
        // Counts block write frames with their repeats, so a single block that keeps failing
        // counts as four.
        int blocks_tried;
    } cases[] = {
        {"model check read refused", nak_every_frame_of("120"), MSG_EEPROM_WRITE_ERROR, 0},
        {"single byte write refused", nak_every_frame_of("110"), MSG_EEPROM_WRITE_ERROR, 0},
        {"block write refused", nak_every_frame_of("130"), MSG_EEPROM_WRITE_ERROR, 4},  // the first block, four attempts
        {"read-back always wrong", read_back_always_wrong(0x100), MSG_VERIFY_ERROR, 12 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal of command 110 can show just where that command is sent, which is in family D.
        const bool applies = family::IS_D || c.faults.nak_command != "110";
        if (!applies) continue;  // family A sends no single bytes
        start_new_program();
        const qd6sim::Eeprom f = qd6sim::factory_image();
        Image factory;
        std::memcpy(factory.data(), f.data(), IMAGE_SIZE);
        // A new radio for each case starts the frame counts at zero, which the check of
        // blocks_tried relies on.
        start_radio(factory, c.faults);
        build_small_program();
        script({key_for_char('y'), KEY_ESC});
        EXPECT_EQ(program_radio(0), -1);
        EXPECT_TRUE(message_was_shown(c.message)) << shown_row(22);
        EXPECT_EQ(count("130"), c.blocks_tried);
        // Family D has cleared the row by the time the message stands. Otherwise the question is
        // still there: 20 characters with the leading space, padded with 60 blanks to the full
        // row.
        const std::string prompt_row = family::IS_D ? "" : " Are You Sure (Y/N)?";
        EXPECT_EQ(shown_row(23), prompt_row + std::string(80 - prompt_row.size(), ' '))
            << "a radio fault has no port reason";
    }
}

TEST_F(RadioOps, FailedReadKeepsTheProgramInMemory) {
    Image programmed;
    const qd6sim::Eeprom f = qd6sim::factory_image();
    std::memcpy(programmed.data(), f.data(), IMAGE_SIZE);
    // Sets the radio's contents apart from the program in memory, so that data slipping in from a
    // failed read would be noticed.
    programmed[0x060 + 2] = 0x00;  // a group table entry the read would bring in
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> radio_bytes;
        qd6sim::Faults faults;
        // Two kinds of failure are told apart: a refused read or an unprogrammed radio gives the
        // read error, while data that arrive whole but hold an erased byte where a value is needed
        // give the data error.
        int message;
    } cases[] = {
        {"never programmed", {{0x00E, 0xFF}}, {}, MSG_EEPROM_READ_ERROR},
        {"every read refused", {}, nak_every_frame_of("140"), MSG_EEPROM_READ_ERROR},
        {"range byte erased", {{0x030, 0xFF}}, {}, MSG_EEPROM_READ_DATA_ERROR},
        {"service byte erased", {{0x03F, 0xFF}}, {}, MSG_EEPROM_READ_DATA_ERROR},
        {"channel start erased", {{0x0AF, 0xFF}}, {}, MSG_EEPROM_READ_DATA_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image contents = programmed;
        for (auto [addr, value] : c.radio_bytes) contents[addr] = value;
        start_radio(contents, c.faults);
        start_new_program();
        image_test::build_sample_program();
        // The image is filled as well as the model, because a failed read must leave both as they
        // were.
        encode_image();
        const image_test::ModelCopy before = image_test::copy_model();
        const Image image = current_image();
        script({key_for_char('y'), KEY_ESC});
        EXPECT_EQ(read_radio(), -1);
        EXPECT_TRUE(message_was_shown(c.message)) << shown_row(22);
        image_test::expect_same_model(before, image_test::copy_model());
        EXPECT_EQ(current_image(), image);
    }
}

TEST_F(RadioOps, DataOfTheOtherKindAskFirstInFamilyD) {
    const Image contents = [] {
        Image e = sample_radio_contents();
        // This one byte makes the data count as the other kind; the rest is the plain sample
        // program.
        e[0x03E] = 0x00;
        return e;
    }();
    // sample_radio_contents() has reset the model, so the sample is built once more to copy the
    // model that an accepted read should give.
    image_test::build_sample_program();
    const image_test::ModelCopy sample = image_test::copy_model();
    struct Case {
        // The first key confirms the read; the keys after it answer the warning about the data.
        std::vector<KeyWord> answers;
        int rc;
    } cases[] = {
        {keys("yn"), -1},
        {{key_for_char('y'), KEY_ESC}, -1},
        {{key_for_char('y'), KEY_ENTER, KEY_ENTER, key_for_char('y')}, 0},  // asked again after INPUT ERROR
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.size());
        start_radio(contents);
        start_new_program();
        build_small_program();
        encode_image();
        const image_test::ModelCopy before = image_test::copy_model();
        const Image image = current_image();
        // The checks below pick snapshots by position, so those of the previous case must not be
        // in front.
        screen->snapshots.clear();
        script(c.answers);
        if constexpr (family::IS_A) {
            // Family A reads such data without a question.
            script(keys("y"));
            EXPECT_EQ(read_radio(), 0);
            image_test::expect_same_model(sample, image_test::copy_model());
            EXPECT_FALSE(screen_contains("WARNING"));
            continue;
        }
        EXPECT_EQ(read_radio(), c.rc);
        // Snapshot 0 belongs to the first question and snapshot 1 to the warning. Element 21 is
        // row 22, and the text fills 55 characters from column 2.
        EXPECT_EQ(screen->snapshots[1][21].substr(1, 55),
                  "*** WARNING KL640(EA) DATA *** Do you want to proceed ?");
        EXPECT_EQ(attr(2, 22), attr_normal);
        EXPECT_TRUE(rows_22_to_24_blank());
        if (c.rc == 0) {
            // In the accepted case the keys y, Enter, Enter, y meet the first question, the
            // warning, the input error and the warning again. The last snapshot is therefore the
            // repeated warning.
            EXPECT_EQ(screen->snapshots.back()[21].substr(1, 30), "*** WARNING KL640(EA) DATA ***")
                << "the warning comes back after a wrong answer";
            EXPECT_EQ(current_image(), contents);
            image_test::expect_same_model(sample, image_test::copy_model());
            // The image keeps the 0x00 read from 0x03E, while the model ends up with 1 in this
            // field.
            EXPECT_EQ(common_data.emergency_byte_3e, 1);
        } else {
            image_test::expect_same_model(before, image_test::copy_model());
            EXPECT_EQ(current_image(), image) << "the data read are dropped";
        }
    }
}

// While the user is asked about data of the other kind, the data read stand
// apart: the program in memory, image and model, is still the old one. A no
// leaves it so; a yes brings the radio's image in and the model decoded from it.
TEST_F(RadioOps, ReadDataStandApartUntilAccepted) {
    if (!family::THIS_FAMILY.checks_data_kind) GTEST_SKIP() << "this family asks nothing about the data read";
    struct Watcher : platform::HeadlessBackend {
        std::function<void()> on_question;
        // The operation is held inside this call while it waits for an answer, so the hook sees
        // the program in memory at just that moment. The base class then supplies the scripted
        // key.
        KeyWord wait_key(const platform::Grid& grid) override {
            if (on_question && platform::text_at(2, 22, 30) == "*** WARNING KL640(EA) DATA ***") on_question();
            return HeadlessBackend::wait_key(grid);
        }
    };
    const Image contents = [] {
        Image e = sample_radio_contents();
        e[0x03E] = 0x00;
        return e;
    }();
    image_test::build_sample_program();
    const image_test::ModelCopy sample = image_test::copy_model();
    start_new_program();
    const struct {
        char answer;
        int rc;
    } cases[] = {{'n', -1}, {'y', 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        start_radio(contents);
        start_new_program();
        build_small_program();
        encode_image();
        const image_test::ModelCopy before = image_test::copy_model();
        const Image image = current_image();

        auto backend = std::make_unique<Watcher>();
        Watcher& watcher = *backend;
        // Counts the runs of the hook. Without the check on it below, a warning that was not
        // recognised would let the test pass with nothing compared.
        int questions = 0;
        watcher.on_question = [&] {
            ++questions;
            EXPECT_EQ(current_image(), image) << "the data read are not in the program yet";
            image_test::expect_same_model(before, image_test::copy_model());
        };
        platform::set_backend(std::move(backend));
        screen = &watcher;
        script({key_for_char('y'), key_for_char(c.answer)});

        EXPECT_EQ(read_radio(), c.rc);
        EXPECT_GE(questions, 1);
        // A yes brings in the radio's image, byte 0x03E included; a no leaves the image encoded
        // from the small program.
        EXPECT_EQ(current_image(), c.rc == 0 ? contents : image);
        image_test::expect_same_model(c.rc == 0 ? sample : before, image_test::copy_model());
    }
}

TEST_F(RadioOps, ReadThenProgramCarriesTheProgramToASecondRadio) {
    const Image contents = sample_radio_contents();
    start_radio(contents);
    script(keys("y"));
    ASSERT_EQ(read_radio(), 0);

    const Image second_before = radio_of_the_samples_kind(contents);
    start_radio(second_before);
    // The model is not rebuilt between the two operations, so what goes to the second radio is the
    // program the read brought in.
    script(keys("y"));
    ASSERT_EQ(program_radio(0), 0);
    const Image second = radio_eeprom();
    // Family D writes 0x03B to 0x03E and then from 0x040 on, so 0x03F lies in a gap and must keep
    // the second radio's own value. In the other family it lies below the first written byte
    // anyway.
    const int first_written = family::IS_D ? 0x03B : 0x040;
    for (int a = 0; a < IMAGE_SIZE; ++a)
        ASSERT_EQ(second[a], a >= first_written && a != 0x03F ? contents[a] : second_before[a]) << "byte " << a;
}

// The simulated radio's answers straight in memory, one frame at a time, with
// the second read of every attempt at one block answered differently, as a
// noisy line would.
class NoisyReadLine : public platform::SerialLine {
public:
    NoisyReadLine(qd6sim::SimRadio& radio, int noisy_block) : radio_(radio), noisy_block_(noisy_block) {}
    // Collects the bytes between 0x01 and the carriage return, so a frame may arrive in several
    // pieces. The radio's reply is made as soon as the frame is complete and is queued for
    // read_some().
    bool write_all(const uint8_t* data, size_t n) override {
        for (size_t i = 0; i < n; ++i) {
            // A new start byte throws away whatever an unfinished frame had left.
            if (data[i] == 0x01) {
                body_.clear();
            } else if (data[i] == '\r') {
                std::string reply = radio_.answer(body_);
                // The address is the three hex digits after the command, so 140100 asks for block
                // 0x100. The counter is last in the condition and advances just for reads of the
                // noisy block: the first read passes unchanged, the second is altered, and so on.
                // Each attempt thus sees two reads that disagree.
                if (body_.rfind("140", 0) == 0 && std::stoi(body_.substr(3, 3), nullptr, 16) == noisy_block_ &&
                    reads_of_block_++ % 2 == 1)
                    reply[3] = reply[3] == '0' ? '1' : '0';
                pending_ += reply;
            } else {
                body_ += static_cast<char>(data[i]);
            }
        }
        return true;
    }
    // Hands out at most n bytes and keeps the rest queued, so a reply may be fetched in small
    // parts.
    long read_some(uint8_t* buf, size_t n) override {
        size_t k = std::min(n, pending_.size());
        std::memcpy(buf, pending_.data(), k);
        pending_.erase(0, k);
        return static_cast<long>(k);
    }
    // The timeout is ignored: replies are queued during write_all(), so with nothing pending there
    // is nothing to wait for, and a silent line costs the test no time.
    platform::SerialWait wait_readable(uint32_t) override {
        return pending_.empty() ? platform::SerialWait::timed_out : platform::SerialWait::readable;
    }
    void drain() override { pending_.clear(); }

private:
    // Held by reference, so the radio must outlive the line and must not be replaced while the
    // link uses it.
    qd6sim::SimRadio& radio_;
    int noisy_block_;
    int reads_of_block_ = 0;
    std::string body_, pending_;
};

TEST_F(RadioOps, ReadsThatDifferFourTimesAreAVerifyError) {
    const Image contents = sample_radio_contents();
    start_radio(contents);
    NoisyReadLine line(*radio, 0x100);
    // From here the link talks to this object instead of the pseudo-terminal, although the started
    // radio still has one.
    link_use_line(&line);
    image_test::build_sample_program();
    // The radio holds the same sample program, so a model taken over by mistake would look the
    // same as the one kept. The lot number is changed to tell them apart.
    initial_data.lot_number = 7;
    const image_test::ModelCopy before = image_test::copy_model();
    const Image image = current_image();
    script({key_for_char('y'), KEY_ESC});
    const int rc = read_radio();
    // Detached right after the read, before any check, because the line is a local object.
    link_use_line(nullptr);
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(message_was_shown(MSG_VERIFY_ERROR)) << shown_row(22);
    image_test::expect_same_model(before, image_test::copy_model());
    EXPECT_EQ(current_image(), image);
}

TEST_F(RadioOps, ARadioChangedBetweenOperationsIsReachedOnTheSamePort) {
    // The port's name stays; the device behind it is a new one, as when a
    // cable or USB adapter has been plugged in again.
    char dir_template[] = "/tmp/qd6-radio-ops-XXXXXX";
    // mkdtemp() writes the name it has chosen over the six X characters, so the template has to be
    // a writable array.
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string port = std::string(dir_template) + "/com1";
    const Image contents = sample_radio_contents();
    struct Step {
        Image eeprom;
        bool program;
    } steps[] = {{contents, false}, {radio_of_the_samples_kind(contents), true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.program);
        // The port is deliberately not closed here, which leaves it to the next operation to find
        // the new device behind the same name.
        start_radio(step.eeprom, {}, true);
        // symlink() fails if the name exists, so the old link goes first. In the first round there
        // is none, and the result is not looked at.
        unlink(port.c_str());
        ASSERT_EQ(symlink(radio->device_path().c_str(), port.c_str()), 0);
        // start_radio() has just put the device's own path in the variable; this replaces it with
        // the link, whose name stays the same in both rounds.
        setenv("QD6_COM1", port.c_str(), 1);
        script({key_for_char('y'), KEY_ESC});
        EXPECT_EQ(step.program ? program_radio(0) : read_radio(), 0);
        if (step.program) {
            const Image written = radio_eeprom();
            // Compared from 0x040 on, the range that both families write in blocks. The program
            // written is the one read in the first round.
            EXPECT_TRUE(std::equal(written.begin() + 0x40, written.end(), contents.begin() + 0x40));
        }
    }
    // The link has to go before the directory, since rmdir() removes just an empty one.
    unlink(port.c_str());
    rmdir(dir_template);
}

#endif  // QD6_HAVE_SIM

}  // namespace
