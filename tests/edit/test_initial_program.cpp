// The INITIAL PROGRAM form: its fields, their editors and what a band, step
// or delay change does to the rest of the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_menu.hpp"
#include "edit/initial_program.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "screens/radio_ops.hpp"
#include "support/fixture.hpp"

#ifdef QD6_HAVE_SIM
#include <cstdlib>
#include <memory>

#include "qd6sim/sim_radio.hpp"
#endif

using testing_support::keys;

// Space, used below to answer the erase warning and to dismiss messages. A const at namespace
// scope has internal linkage in C++, so these three names stay private to this translation unit.
const KeyWord KEY_SPACE = key_for_char(' ');
const KeyWord KEY_DIGIT_1 = key_for_char('1');
const KeyWord KEY_DIGIT_2 = key_for_char('2');

namespace {

// The order is that of the form from top to bottom, and the numbers are used in three ways: as the
// count of Down presses that reach a field, as the offset in row_of and as an index into the
// snapshots. A field added on the form has to be added here at the same place.
enum Row : int {
    TEST_MODE, SERVICE_DISABLE, LOT_NUMBER, SERIAL_NUMBER, FREQUENCY_RANGE, CHANNEL_STEP,
    TX_B_DELAY, CTCSS_THRESHOLD, RX_DCS_PHASE, READ_WRITE
};
constexpr int VALUE_COL = 53;
// Screen rows count from 1, so TEST_MODE (0) stands on row 6 and READ_WRITE (9) on row 15.
int row_of(int field) { return 6 + field; }

// Each test scripts its keys first, runs the form on them, then compares the model and the screen
// that is left behind. A run whose keys give out before the form is left returns false, which is
// how a stuck or unexpectedly waiting form shows up. The helpers for channels fill a small group
// and later tell whether the erase took it.
class InitialProgram : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // message_shown, any_warning_shown and the tests that look at row 24 search these copies
        // of the screen. A message is gone again by the time the form returns, so the final screen
        // can't prove that it appeared.
        screen->keep_snapshots = true;
    }

    // Moves to `field`, presses Enter, then the given keys; Esc leaves the form.
    // True when the form returned by itself.
    bool edit(int field, const std::vector<KeyWord>& then) {
        // Round brackets matter here: they make `field` copies of KEY_DOWN, where braces would
        // make a list of two elements. The count assumes that the form opens with its cursor on
        // TEST_MODE.
        std::vector<KeyWord> k(field, KEY_DOWN);
        k.push_back(KEY_ENTER);
        k.insert(k.end(), then.begin(), then.end());
        // This Esc reaches the form only if `then` has finished the editor and answered its
        // messages. If something is still open, it is used up there, the form waits for another
        // key and the result is false.
        k.push_back(KEY_ESC);
        script(k);
        return run([] { initial_program(); });
    }
    // Reads what stands on the screen after the run; the form is not cleared when it is left.
    std::string value(int field, int len) { return text(VALUE_COL, row_of(field), len); }

    // Whether message n stood on row 22 while a key was awaited.
    bool message_shown(int n) const {
        // The whole text is compared, starting at the second character of the row. One matching
        // snapshot is enough, so a loop that must look at one run alone clears the snapshots
        // before it.
        const std::string m = message_text(n);
        for (const auto& rows : screen->snapshots)
            if (rows[21].compare(1, m.size(), m) == 0) return true;
        return false;
    }
    // For the opposite check, that no message came up: there is no message number to look for, so
    // the common heading is searched for anywhere in row 22.
    bool any_warning_shown() const {
        for (const auto& rows : screen->snapshots)
            if (rows[21].find("** WARNING **") != std::string::npos) return true;
        return false;
    }

    // A group with three channels, as page 4 leaves it.
    void add_channels() {
        // The counts and the first and last channel describe the same three channels and have to
        // change together. Every value set here differs from its erased state, for example
        // memory_channel 0 against 1 and TONE_CTCSS against TONE_NONE, so an erase that misses a
        // field is noticed.
        group_count = 1;
        total_channel_count = 3;
        GroupRecord& g = groups[0];
        g.channel_count = 3;
        g.first_channel = 0;
        g.last_channel = 2;
        g.emergency_channel = 2;
        g.priority_channel_index = 1;
        g.priority2_channel_index = 0;
        for (int c = 0; c < 3; ++c) {
            g.channels[c].rx_frequency_steps = 32000 + c;
            g.channels[c].tx_frequency_steps = 32000 + c;
            g.channels[c].tone_select = TONE_CTCSS;
            g.channels[c].memory_channel = 0;
        }
        // A control value: it lies outside the channel data and must survive the erase.
        selcall_menu_count = 1;
        std::memcpy(selcall_menus[0].rx_id_number, "1234", 4);
    }
    void expect_channels_erased() {
        EXPECT_EQ(group_count, 0);
        EXPECT_EQ(total_channel_count, 0);
        const GroupRecord& g = groups[0];
        EXPECT_EQ(g.channel_count, 0);
        EXPECT_EQ(g.first_channel, NOT_SET);
        EXPECT_EQ(g.last_channel, NOT_SET);
        EXPECT_EQ(g.emergency_channel, NOT_SET);
        // The priority indexes are checked for this family alone. The function is no template, so
        // the branch must still compile for the other families.
        if constexpr (family::IS_D) {
            EXPECT_EQ(g.priority_channel_index, NOT_SET);
            EXPECT_EQ(g.priority2_channel_index, NOT_SET);
        }
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(g.channels[c].rx_frequency_steps, NO_FREQUENCY);
            EXPECT_EQ(g.channels[c].tone_select, TONE_NONE);
            EXPECT_EQ(g.channels[c].memory_channel, 1);
        }
        // The selcall data is not channel data.
        EXPECT_EQ(selcall_menu_count, 1);
        EXPECT_EQ(std::string(selcall_menus[0].rx_id_number, 4), "1234");
    }
    // Looks at the last channel, since its frequency, 32000 + 2, differs from those of the other
    // two and would show a shifted or shortened list.
    void expect_channels_kept() {
        EXPECT_EQ(group_count, 1);
        EXPECT_EQ(total_channel_count, 3);
        EXPECT_EQ(groups[0].channel_count, 3);
        EXPECT_EQ(groups[0].channels[2].rx_frequency_steps, 32002u);
    }
};

TEST_F(InitialProgram, NewProgramShowsTheDefaults) {
    // A single Esc leaves at once, so what is tested is the first drawing, with no field touched.
    script({KEY_ESC});
    ASSERT_TRUE(run([] { initial_program(); }));
    EXPECT_EQ(text(50, 1, 22), "INITIAL PROGRAM       ");
    EXPECT_EQ(text(1, 2, 16), "  Selcall Data :");
    EXPECT_EQ(text(20, 6, 30), "TEST MODE ENABLE             :");
    EXPECT_EQ(text(20, 15, 30), "READ/WRITE INITIAL DATA       ");
    EXPECT_EQ(text(2, 25, 23), "Esc = Back To Main Menu");
    const struct {
        int field;
        const char* shown;
    } cases[] = {
        {TEST_MODE, "ON "},    {SERVICE_DISABLE, "OFF    "}, {LOT_NUMBER, "01"},
        {SERIAL_NUMBER, "000000"}, {FREQUENCY_RANGE, "UHF"}, {CHANNEL_STEP, "6.25"},
        {TX_B_DELAY, "10"},     {CTCSS_THRESHOLD, "48"},     {RX_DCS_PHASE, "INVERT"},
        {READ_WRITE, "     "},
    };
    // The length of the expected text sets how many cells are read, so blanks at its end are
    // compared too. READ/WRITE holds no value and must show five blanks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(value(c.field, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
}

TEST_F(InitialProgram, CursorStopsAtBothEnds) {
    // Up on the first field must not wrap to the last, and Right must do nothing outside an
    // editor. No Esc follows, so false is the expected result: the form was still waiting.
    script({KEY_UP, KEY_RIGHT});
    EXPECT_FALSE(run([] { initial_program(); }));
    EXPECT_EQ(attr(20, row_of(TEST_MODE)), attr_select);
    // Nine presses reach READ/WRITE; the other three must have no effect. The field above is
    // checked as well, to see that the highlight was taken off on the way.
    std::vector<KeyWord> k(12, KEY_DOWN);
    script(k);
    EXPECT_FALSE(run([] { initial_program(); }));
    EXPECT_EQ(attr(20, row_of(READ_WRITE)), attr_select);
    EXPECT_EQ(attr(20, row_of(RX_DCS_PHASE)), attr_normal);
}

// The stepping editors: wraps, the flipped test-mode switch, Esc, and values
// an image written elsewhere may hold, shown by the same formula and stepped
// back into range.
TEST_F(InitialProgram, SteppersWrapAndStore) {
    // The table starts from values inside and outside the range. Up from the top value or beyond
    // gives the lowest, down from the bottom value or from beyond the top gives the highest: lot
    // 165 becomes 1 with Right and 99 with Left. Delays count in 5 ms, so a stored 19 shows as 95.
    // In the test-mode byte 0 means ON.
    struct Case {
        const char* name;
        int field;
        // Points into the global model, so that one loop can set and check fields of different
        // editors.
        uint8_t* place;
        uint8_t before;
        std::vector<KeyWord> keys;
        uint8_t after;
        const char* shown;  // at column 53, trailing blanks included
    } cases[] = {
        {"test mode ON to OFF", TEST_MODE, &initial_data.test_mode_enable, 0, {KEY_LEFT, KEY_ENTER}, 1, "OFF"},
        {"test mode OFF to ON", TEST_MODE, &initial_data.test_mode_enable, 1, {KEY_RIGHT, KEY_ENTER}, 0, "ON "},
        {"test mode erased", TEST_MODE, &initial_data.test_mode_enable, 0xFF, {KEY_RIGHT, KEY_ENTER}, 0, "ON "},
        {"service wraps up", SERVICE_DISABLE, &initial_data.service_disable, 2, {KEY_RIGHT, KEY_ENTER}, 0, "OFF    "},
        {"service wraps down", SERVICE_DISABLE, &initial_data.service_disable, 0, {KEY_LEFT, KEY_ENTER}, 2, "DISABLE"},
        {"lot 99 to 01", LOT_NUMBER, &initial_data.lot_number, 99, {KEY_RIGHT, KEY_ENTER}, 1, "01 "},
        {"lot 01 to 99", LOT_NUMBER, &initial_data.lot_number, 1, {KEY_LEFT, KEY_ENTER}, 99, "99 "},
        {"lot 165 back in range", LOT_NUMBER, &initial_data.lot_number, 165, {KEY_RIGHT, KEY_ENTER}, 1, "01 "},
        {"lot 165 down", LOT_NUMBER, &initial_data.lot_number, 165, {KEY_LEFT, KEY_ENTER}, 99, "99 "},
        {"lot Esc", LOT_NUMBER, &initial_data.lot_number, 5, {KEY_RIGHT, KEY_RIGHT, KEY_ESC}, 5, "05 "},
        {"delay 95 to 5", TX_B_DELAY, &initial_data.tx_b_delay, 19, {KEY_RIGHT, KEY_ENTER}, 1, "5   "},
        {"delay 5 to 95", TX_B_DELAY, &initial_data.tx_b_delay, 1, {KEY_LEFT, KEY_ENTER}, 19, "95  "},
        {"delay 0 up", TX_B_DELAY, &initial_data.tx_b_delay, 0, {KEY_RIGHT, KEY_ENTER}, 1, "5   "},
        {"delay 200 down", TX_B_DELAY, &initial_data.tx_b_delay, 200, {KEY_LEFT, KEY_ENTER}, 19, "95  "},
        {"threshold 50 to 40", CTCSS_THRESHOLD, &initial_data.ctcss_decoder_threshold, 50, {KEY_RIGHT, KEY_ENTER}, 40, "40 "},
        {"threshold 40 to 50", CTCSS_THRESHOLD, &initial_data.ctcss_decoder_threshold, 40, {KEY_LEFT, KEY_ENTER}, 50, "50 "},
        {"threshold 255", CTCSS_THRESHOLD, &initial_data.ctcss_decoder_threshold, 255, {KEY_RIGHT, KEY_ENTER}, 40, "40 "},
        {"phase to NORMAL", RX_DCS_PHASE, &initial_data.rx_dcs_phase, 1, {KEY_LEFT, KEY_ENTER}, 0, "NORMAL"},
        {"phase to INVERT", RX_DCS_PHASE, &initial_data.rx_dcs_phase, 0, {KEY_RIGHT, KEY_ENTER}, 1, "INVERT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.place = c.before;
        // A raised scan speed would also bring up a message that waits for a key. These key lists
        // have none for it, so the message would take the Esc meant for the form.
        common_data.scan_speed = 10;  // so no delay raises it
        ASSERT_TRUE(edit(c.field, c.keys));
        // Byte and screen are checked separately because they can disagree: after "lot Esc" the
        // two steps must be gone from both.
        EXPECT_EQ(*c.place, c.after);
        EXPECT_EQ(value(c.field, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
}

TEST_F(InitialProgram, OutOfRangeValuesShowByTheSameFormula) {
    // None of these values can be reached with the editors. Numbers go through the usual formula,
    // so a delay of 200 shows 200 x 5 = 1000, while fields that normally show a word fall back to
    // the plain number, padded to the field's width.
    initial_data.lot_number = 165;
    initial_data.tx_b_delay = 200;
    initial_data.ctcss_decoder_threshold = 255;
    initial_data.service_disable = 7;
    initial_data.frequency_range = 15;
    initial_data.rx_dcs_phase = 0xFF;
    script({KEY_ESC});
    ASSERT_TRUE(run([] { initial_program(); }));
    EXPECT_EQ(value(LOT_NUMBER, 3), "165");
    EXPECT_EQ(value(TX_B_DELAY, 4), "1000");
    EXPECT_EQ(value(CTCSS_THRESHOLD, 3), "255");
    EXPECT_EQ(value(SERVICE_DISABLE, 7), "7      ");
    EXPECT_EQ(value(FREQUENCY_RANGE, 3), "15 ");
    EXPECT_EQ(value(RX_DCS_PHASE, 6), "255   ");
}

// An erased model (every byte 0xFF) draws without leaving a table, and every
// editor runs from it.
TEST_F(InitialProgram, ErasedModelDrawsAndEdits) {
    std::memset(&initial_data, 0xFF, sizeof initial_data);
    std::memset(&common_data, 0xFF, sizeof common_data);
    // The memset has just made this 255; with zero the program has no groups, and the test stays
    // with the fields of the form.
    common_data.group_count = 0;
    script({KEY_ESC});
    ASSERT_TRUE(run([] { initial_program(); }));
    // The step shown is the basic step times step_factor + 1: with both bytes at 255 that is 5.00
    // x 256 = 1280.00. The delay is 255 x 5 = 1275.
    const struct {
        int field;
        const char* shown;
    } cases[] = {
        {TEST_MODE, "255"},       {SERVICE_DISABLE, "255    "}, {LOT_NUMBER, "255"},
        {SERIAL_NUMBER, "FFFFFF"}, {FREQUENCY_RANGE, "255"},    {CHANNEL_STEP, "1280.00"},
        {TX_B_DELAY, "1275"},     {CTCSS_THRESHOLD, "255"},     {RX_DCS_PHASE, "255   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(value(c.field, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
    // Space answers the erase warning and the delay's message; Enter on the
    // serial number accepts the six characters as offered.
    for (int field = TEST_MODE; field < READ_WRITE; ++field) {
        SCOPED_TRACE(field);
        // One key list serves all nine editors, so a Space that has nothing to answer must be
        // ignored. Left then Right brings 255 into range and on to the first or the right-hand
        // value: the lot goes 255, 99, 1 and the threshold 255, 50, 40.
        ASSERT_TRUE(edit(field, {KEY_SPACE, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_SPACE}));
    }
    EXPECT_EQ(initial_data.test_mode_enable, 0);
    EXPECT_EQ(initial_data.service_disable, 0);
    EXPECT_EQ(initial_data.lot_number, 1);
    EXPECT_EQ(initial_data.serial_number[0], 0xFF);
    EXPECT_EQ(initial_data.frequency_range, 1);
    EXPECT_EQ(initial_data.channel_step, 1);
    EXPECT_EQ(initial_data.tx_b_delay, 1);
    EXPECT_EQ(initial_data.ctcss_decoder_threshold, 40);
    // The band editor ran earlier in the loop and chose VHF, which sets the phase to 0. The 1
    // therefore comes from the phase editor itself.
    EXPECT_EQ(initial_data.rx_dcs_phase, 1);
}

// A band change brings the band's step, DCS phase and synthesiser constants
// and takes the channels with it.
TEST_F(InitialProgram, BandChange) {
    // `from` and `choice` drive the form; the remaining members are what the new band must bring.
    struct Case {
        const char* name;
        uint8_t from;
        KeyWord choice;
        uint8_t range, step, phase;
        uint32_t band_offset, divider, if_offset;
        const char* step_text;
        const char* phase_text;
    } cases[] = {
        {"UHF to VHF", 0, KEY_RIGHT, 1, 1, 0, 10000, 2520, 41758, "5.00   ", "NORMAL"},
        {"VHF to UHF", 1, KEY_LEFT, 0, 0, 1, 40000, 2016, 7192, "6.25   ", "INVERT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes what the case before left behind, so it has to come before the band, the step and
        // the channels are set.
        start_new_program();
        initial_data.frequency_range = c.from;
        // Step and phase start at the opposite of what is expected, so the test can't pass on
        // values that were right already.
        initial_data.channel_step = 1 - c.step;
        initial_data.rx_dcs_phase = 1 - c.phase;
        // Works out the constants for the old band and step, so that all three differ from the
        // expected ones. From UHF at 6.25 the offset starts at 40000 and must become 10000.
        set_synthesiser_values();
        add_channels();
        // Space accepts the erase warning, then the arrow picks the band and Enter stores it.
        ASSERT_TRUE(edit(FREQUENCY_RANGE, {KEY_SPACE, c.choice, KEY_ENTER}));
        EXPECT_TRUE(message_shown(MSG_ERASE_CHANNEL_DATA));
        EXPECT_EQ(initial_data.frequency_range, c.range);
        EXPECT_EQ(initial_data.channel_step, c.step);
        EXPECT_EQ(initial_data.rx_dcs_phase, c.phase);
        EXPECT_EQ(initial_data.band_offset_steps, c.band_offset);
        EXPECT_EQ(initial_data.reference_divider, c.divider);
        EXPECT_EQ(initial_data.if_offset_word, c.if_offset);
        EXPECT_EQ(value(FREQUENCY_RANGE, 3), c.range ? "VHF" : "UHF");
        EXPECT_EQ(value(CHANNEL_STEP, 7), c.step_text);
        EXPECT_EQ(value(RX_DCS_PHASE, 6), c.phase_text);
        expect_channels_erased();
        // The count is right-aligned in three columns, and its full value shows that the header
        // was redrawn after the erase.
        EXPECT_EQ(text(54, 2, 3), family::IS_D ? " 16" : "100");  // channels free again
    }
}

TEST_F(InitialProgram, StepChangeSetsTheSynthesiser) {
    // Offset and divider scale with the step so that their product with it stays the same: for UHF
    // 40000 x 6.25 = 50000 x 5.00 and 2016 x 6.25 = 2520 x 5.00. The VHF if_offset is the UHF one
    // for the same step plus 32768.
    struct Case {
        const char* name;
        uint8_t range, step_factor;
        KeyWord choice;
        uint8_t step;
        uint32_t band_offset, divider, if_offset;
        const char* shown;
    } cases[] = {
        {"UHF 5.00", 0, 0, KEY_RIGHT, 1, 50000, 2520, 8990, "5.00   "},
        {"UHF 6.25", 0, 0, KEY_LEFT, 0, 40000, 2016, 7192, "6.25   "},
        {"VHF 6.25", 1, 0, KEY_LEFT, 0, 8000, 2016, 39960, "6.25   "},
        {"VHF 5.00", 1, 0, KEY_RIGHT, 1, 10000, 2520, 41758, "5.00   "},
        // The form shows the raster the radio works on, as it does on entry.
        {"UHF 6.25 raster x2", 0, 1, KEY_LEFT, 0, 40000, 2016, 7192, "12.50  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_new_program();
        initial_data.frequency_range = c.range;
        // A factor of 1 doubles the step on the screen, 6.25 x 2 = 12.50, but leaves the constants
        // as they are for 6.25.
        initial_data.step_factor = c.step_factor;
        initial_data.channel_step = 1 - c.step;
        // For UHF this differs from the phase that a band change would bring, which is 1, so a
        // step change that went through the band's defaults would be noticed.
        initial_data.rx_dcs_phase = 0;
        add_channels();
        ASSERT_TRUE(edit(CHANNEL_STEP, {KEY_SPACE, c.choice, KEY_ENTER}));
        EXPECT_EQ(initial_data.channel_step, c.step);
        EXPECT_EQ(initial_data.frequency_range, c.range);
        EXPECT_EQ(initial_data.band_offset_steps, c.band_offset);
        EXPECT_EQ(initial_data.reference_divider, c.divider);
        EXPECT_EQ(initial_data.if_offset_word, c.if_offset);
        EXPECT_EQ(initial_data.rx_dcs_phase, 0);  // a step change keeps the phase
        EXPECT_EQ(value(CHANNEL_STEP, 7), c.shown);
        expect_channels_erased();
    }
}

// Esc on the warning, or at the choice, keeps the channels; accepting the band
// or step already set erases them all the same.
TEST_F(InitialProgram, EraseWarning) {
    // All cases start from a new UHF program at 6.25. Enter answers the warning just as Space
    // does. The two choices don't wrap: Left on 6.25 stays on 6.25, which makes the last case
    // accept the step already set.
    struct Case {
        const char* name;
        int field;
        std::vector<KeyWord> keys;
        bool erased;
    } cases[] = {
        {"band: Esc on warning", FREQUENCY_RANGE, {KEY_ESC}, false},
        {"band: Esc at the choice", FREQUENCY_RANGE, {KEY_ENTER, KEY_RIGHT, KEY_ESC}, false},
        {"band: same band accepted", FREQUENCY_RANGE, {KEY_ENTER, KEY_ENTER}, true},
        {"step: Esc on warning", CHANNEL_STEP, {KEY_ESC}, false},
        {"step: Esc at the choice", CHANNEL_STEP, {KEY_SPACE, KEY_RIGHT, KEY_ESC}, false},
        {"step: same step accepted", CHANNEL_STEP, {KEY_SPACE, KEY_LEFT, KEY_ENTER}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_new_program();
        initial_data.band_offset_steps = 1;  // anything but the table value
        add_channels();
        ASSERT_TRUE(edit(c.field, c.keys));
        EXPECT_TRUE(message_shown(MSG_ERASE_CHANNEL_DATA));
        // Band, step and phase end the same in all cases, either because the choice was dropped or
        // because the same one was stored again. Whether the change was carried out shows in the
        // channels and the offset.
        EXPECT_EQ(initial_data.frequency_range, 0);
        EXPECT_EQ(initial_data.channel_step, 0);
        EXPECT_EQ(initial_data.rx_dcs_phase, 1);
        if (c.erased) {
            expect_channels_erased();
            EXPECT_EQ(initial_data.band_offset_steps, 40000u);
        } else {
            expect_channels_kept();
            EXPECT_EQ(initial_data.band_offset_steps, 1u);
        }
        // Row 24 is where the choice was offered; it must be blank again whichever way the editor
        // was left.
        EXPECT_EQ(text(2, 24, 10), "          ");
    }
}

// Every delay against the three scan speeds and the battery-save off time:
// the scan step must outlast the delay, and a 50 ms off time is too short for
// a delay of 50 ms or more.
TEST_F(InitialProgram, DelayCoupling) {
    // The slowest scan speed (x 10 ms) each delay (x 5 ms) still fits, by delay.
    const int min_scan[20] = {0, 0, 0, 0, 3, 3, 4, 4, 5, 5, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    // An off time of 0 stands for 50 ms. The first entry has that same off time with battery save
    // disabled, and it must then be left alone; 1 and 3 are long enough already.
    struct Battery {
        uint8_t enable, off_time;
    } batteries[] = {{0, 0}, {1, 0}, {1, 1}, {1, 3}};
    // 0 and 3 come only from images written elsewhere.
    for (int scan : {0, 3, 4, 5, 10}) {
        for (const Battery& b : batteries) {
            // Starts at 1, the smallest delay the editor offers, so the first entry of min_scan is
            // never read. The limit is strict: delay 8 is 40 ms and needs scan speed 5, because a
            // 40 ms step doesn't outlast it.
            for (int d = 1; d <= 19; ++d) {
                SCOPED_TRACE(testing::Message() << "scan " << scan << " battery " << int(b.enable) << "/"
                                                << int(b.off_time) << " delay " << d);
                start_new_program();
                // Without this, a warning from an earlier combination would make the check for no
                // warning fail.
                screen->snapshots.clear();
                common_data.scan_speed = static_cast<uint8_t>(scan);
                common_data.battery_save_enable = b.enable;
                common_data.battery_save_off_time = b.off_time;
                initial_data.tx_b_delay = static_cast<uint8_t>(d);
                // The delay is accepted unchanged, which must still run the check. Space dismisses
                // the message if there is one; otherwise the form ignores it.
                ASSERT_TRUE(edit(TX_B_DELAY, {KEY_ENTER, KEY_SPACE}));
                // A speed that fits is kept, and a raise goes just as far as needed: scan 3 with
                // delay 6 (30 ms) becomes 4, with delay 10 (50 ms) it becomes 10.
                const bool scan_raised = scan < min_scan[d];
                const bool off_raised = b.enable == 1 && b.off_time == 0 && d >= 10;
                EXPECT_EQ(common_data.scan_speed, scan_raised ? min_scan[d] : scan);
                EXPECT_EQ(common_data.battery_save_off_time, off_raised ? 1 : b.off_time);
                EXPECT_EQ(initial_data.tx_b_delay, d);
                // When both values are raised, one combined message must appear in place of two,
                // so the single Space is enough. Zero stands for no message.
                const int expected = scan_raised && off_raised ? MSG_CHANGED_SCAN_SPEED_AND_BATTERY_SAVE
                                     : scan_raised             ? MSG_CHANGED_SCAN_SPEED
                                     : off_raised              ? MSG_CHANGED_BATTERY_SAVE
                                                               : 0;
                if (expected)
                    EXPECT_TRUE(message_shown(expected));
                else
                    EXPECT_FALSE(any_warning_shown());
            }
        }
    }
}

TEST_F(InitialProgram, DelayStepFromScanSpeed40) {
    // 50 ms with a 40 ms scan: raised to 100 ms, and with a 50 ms off time the
    // combined warning.
    common_data.scan_speed = 4;
    common_data.battery_save_enable = 1;
    common_data.battery_save_off_time = 0;
    // Starts at 45 ms, where scan speed 5 would do and the off time could stay. The results below
    // therefore show that the check uses the delay stepped to, not the one stored before.
    initial_data.tx_b_delay = 9;
    ASSERT_TRUE(edit(TX_B_DELAY, {KEY_RIGHT, KEY_ENTER, KEY_SPACE}));
    EXPECT_EQ(initial_data.tx_b_delay, 10);
    EXPECT_EQ(common_data.scan_speed, 10);
    EXPECT_EQ(common_data.battery_save_off_time, 1);
    EXPECT_TRUE(message_shown(MSG_CHANGED_SCAN_SPEED_AND_BATTERY_SAVE));
    EXPECT_EQ(value(TX_B_DELAY, 4), "50  ");
}

TEST_F(InitialProgram, SerialNumber) {
    // Each byte holds two digits, the left one in the high half. Typing overwrites the offered
    // digits from the left, so 12 on 987654 gives 127654. The sixth digit ends the entry without
    // Enter, which is why the first case has none. Halves above 9 show as letters and are kept if
    // not typed over.
    struct Case {
        const char* name;
        uint8_t before[3];
        std::vector<KeyWord> keys;
        uint8_t after[3];
        const char* offered;  // the working copy on row 24
        const char* shown;
    } cases[] = {
        {"012345 packed to BCD", {0, 0, 0}, keys("012345"), {0x01, 0x23, 0x45}, "000000", "012345"},
        {"Esc keeps the number", {0x98, 0x76, 0x54}, {KEY_DIGIT_1, KEY_ESC}, {0x98, 0x76, 0x54}, "987654", "987654"},
        {"two digits then Enter", {0x98, 0x76, 0x54}, {KEY_DIGIT_1, KEY_DIGIT_2, KEY_ENTER}, {0x12, 0x76, 0x54},
         "987654", "127654"},
        {"erased shows FFFFFF, Enter keeps it", {0xFF, 0xFF, 0xFF}, {KEY_ENTER}, {0xFF, 0xFF, 0xFF}, "FFFFFF",
         "FFFFFF"},
        {"erased, Esc keeps it", {0xFF, 0xFF, 0xFF}, {KEY_ESC}, {0xFF, 0xFF, 0xFF}, "FFFFFF", "FFFFFF"},
        {"erased, two digits typed", {0xFF, 0xFF, 0xFF}, {KEY_DIGIT_1, KEY_DIGIT_2, KEY_ENTER}, {0x12, 0xFF, 0xFF},
         "FFFFFF", "12FFFF"},
        {"letters are not digits", {0x00, 0x00, 0x00}, {key_for_char('A'), KEY_ENTER}, {0, 0, 0}, "000000",
         "000000"},
        {"mixed nibbles", {0x1A, 0xB2, 0x3C}, {KEY_ENTER}, {0x1A, 0xB2, 0x3C}, "1AB23C", "1AB23C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(initial_data.serial_number, c.before, 3);
        // The checks below index the snapshots from the start of this run.
        screen->snapshots.clear();
        ASSERT_TRUE(edit(SERIAL_NUMBER, c.keys));
        EXPECT_EQ(std::memcmp(initial_data.serial_number, c.after, 3), 0);
        EXPECT_EQ(value(SERIAL_NUMBER, 6), c.shown);
        // The first key of the entry was awaited with the old digits offered.
        ASSERT_GE(screen->snapshots.size(), 6u);
        // Snapshot 0 is taken before the first key. Three Downs and the Enter that opens the
        // editor lead to index 4, which is SERIAL_NUMBER + 1. The shortest case has six keys,
        // hence the size asserted before indexing.
        EXPECT_EQ(screen->snapshots[SERIAL_NUMBER + 1][23].substr(9, 6), c.offered);
        EXPECT_EQ(screen->snapshots[SERIAL_NUMBER + 1][22].substr(1, 34), "Input Serial Number(000000-999999)");
    }
}

// Without a radio the operations come back at once (no answer, or not yet
// confirmed); the form is drawn again and the cursor stays on READ/WRITE.
TEST_F(InitialProgram, ReadWriteRedrawsTheForm) {
    for (KeyWord choice : {KEY_LEFT, KEY_RIGHT}) {
        SCOPED_TRACE(choice == KEY_LEFT ? "READ" : "WRITE");
        std::vector<KeyWord> k(READ_WRITE, KEY_DOWN);
        // Right and Left walk through both choices before the one under test is taken. The Escs at
        // the end serve for whatever the operation asks and for leaving the form.
        k.insert(k.end(), {KEY_ENTER, KEY_RIGHT, KEY_LEFT, choice, KEY_ENTER, KEY_ESC, KEY_ESC, KEY_ESC});
        script(k);
        screen->snapshots.clear();
        initial_data.lot_number = 42;
        // The result is not checked, because how many of the Escs the operation uses depends on
        // how it ends.
        run([] { initial_program(); });
        // The choice starts at READ and was offered on row 24.
        EXPECT_EQ(screen->snapshots[READ_WRITE + 1][23].substr(9, 5), "READ ");
        // One snapshot later, after Right: the choice has moved on to WRITE.
        EXPECT_EQ(screen->snapshots[READ_WRITE + 2][23].substr(9, 5), "WRITE");
        EXPECT_EQ(text(50, 1, 15), "INITIAL PROGRAM");
        EXPECT_EQ(value(LOT_NUMBER, 2), "42");
    }
}

#ifdef QD6_HAVE_SIM

// READ and WRITE against the simulated radio on a real pseudo-terminal.
class InitialProgramRadio : public InitialProgram {
protected:
    // The base part comes first, since the probe already runs a scripted screen. After a skip the
    // test body is not run, but TearDown is.
    void SetUp() override {
        InitialProgram::SetUp();
        if (!radio_operations_built()) GTEST_SKIP() << "the radio operations are placeholders in this build";
        start_new_program();
    }
    void TearDown() override {
        // The program's end of the line is closed before the simulator stops. The pointer is
        // tested because a skipped test never made a radio. Unsetting the variable keeps later
        // tests from opening a device that no longer exists.
        serial_close();
        if (radio) radio->stop();
        radio.reset();
        unsetenv("QD6_COM1");
        InitialProgram::TearDown();
    }
    // The placeholders neither draw nor ask; the real ERASE PROGRAM shows its
    // screen and asks first (Esc leaves the program alone).
    bool radio_operations_built() {
        // The probe goes by the title left on the screen after Esc.
        script({KEY_ESC});
        run([] { erase_program(); });
        return text(50, 1, 13) == "ERASE PROGRAM";
    }
    // The device path is asked for after open has succeeded, and the variable must be set before
    // the form opens the port. The assertion needs a function returning void, and its failure ends
    // this helper, not the calling test.
    void start_radio(const qd6sim::Eeprom& eeprom) {
        radio = std::make_unique<qd6sim::SimRadio>(qd6sim::Faults{}, eeprom);
        std::string error;
        ASSERT_TRUE(radio->open(error)) << error;
        setenv("QD6_COM1", radio->device_path().c_str(), 1);
        radio->start();
    }
    // READ/WRITE, the choice, then yes to the operation's question.
    bool read_or_write(KeyWord choice, const std::vector<KeyWord>& after = {}) {
        // The choice starts at READ, so Left stays there and Right moves to WRITE. `after` holds
        // keys for messages that follow the operation.
        std::vector<KeyWord> k{choice, KEY_ENTER, key_for_char('y')};
        k.insert(k.end(), after.begin(), after.end());
        return edit(READ_WRITE, k);
    }
    std::unique_ptr<qd6sim::SimRadio> radio;
};

TEST_F(InitialProgramRadio, WriteSendsEveryBlockWithoutTheModelCheck) {
    qd6sim::Eeprom other = qd6sim::factory_image();
    other[0x0E] = 0x05;  // another model: a model check would refuse it
    start_radio(other);
    initial_data.lot_number = 42;
    const uint8_t serial[3] = {0x01, 0x23, 0x45};
    std::memcpy(initial_data.serial_number, serial, 3);
    ASSERT_EQ(group_count, 0);
    ASSERT_TRUE(read_or_write(KEY_RIGHT));

    std::vector<std::string> writes;
    // The command is the three characters after the first of the frame; for a 130 the next three
    // are the block's address.
    for (const auto& f : radio->frames()) {
        const std::string command = f.frame.substr(1, 3);
        EXPECT_NE(command, "120") << "model check";
        EXPECT_NE(command, "110") << "single byte";
        if (command == "130") writes.push_back(f.frame.substr(4, 3));
    }
    // The exact count also rules out repeated blocks, and it has to hold before the loop indexes
    // the list.
    ASSERT_EQ(writes.size(), 128u);
    for (int b = 0; b < 128; ++b) {
        char address[4];
        // Three hex digits and the closing zero fill the buffer. Blocks are 16 bytes and must go
        // out in rising order, from 000 to 7F0 (127 x 16 = 2032).
        std::snprintf(address, sizeof address, "%03X", b * 16);
        EXPECT_EQ(writes[b], address);
    }
    const qd6sim::Eeprom e = radio->eeprom();
    EXPECT_EQ(std::memcmp(e.data(), radio_image, IMAGE_SIZE), 0);
    // The comparison above takes the program's own image as its measure; these bytes tie the
    // serial number to fixed places and to its packed form.
    EXPECT_EQ(e[0x32], 0x01);
    EXPECT_EQ(e[0x33], 0x23);
    EXPECT_EQ(e[0x34], 0x45);
    // The form is back, with the current field still READ/WRITE.
    EXPECT_EQ(text(50, 1, 22), "INITIAL PROGRAM       ");
    EXPECT_EQ(value(LOT_NUMBER, 2), "42");
    EXPECT_EQ(value(SERIAL_NUMBER, 6), "012345");
    EXPECT_EQ(attr(20, row_of(READ_WRITE)), attr_select);
}

TEST_F(InitialProgramRadio, ReadDecodesTheRadioIntoTheForm) {
    qd6sim::Eeprom e = qd6sim::factory_image();
    e[0x30] = 0x11;  // test mode OFF, VHF
    // The divider is stored high byte first: 0x09D8 = 9 x 256 + 216 = 2520.
    e[0x1B] = 0x09;  // reference divider 2520: 5.00 kHz
    e[0x1C] = 0xD8;
    // The lot number is packed decimal in the radio: 0x77 must come out as 77, not as 119.
    e[0x31] = 0x77;
    e[0x32] = 0x65;
    e[0x33] = 0x43;
    e[0x34] = 0x21;
    start_radio(e);
    ASSERT_TRUE(read_or_write(KEY_LEFT));
    // At least one read must have gone out, and no block write: reading leaves the radio's memory
    // alone.
    EXPECT_GT(radio->frame_count("140"), 0);
    EXPECT_EQ(radio->frame_count("130"), 0);
    EXPECT_EQ(initial_data.frequency_range, 1);
    EXPECT_EQ(initial_data.channel_step, 1);
    const struct {
        int field;
        const char* shown;
    } cases[] = {
        {TEST_MODE, "OFF"}, {LOT_NUMBER, "77"},   {SERIAL_NUMBER, "654321"},
        {FREQUENCY_RANGE, "VHF"}, {CHANNEL_STEP, "5.00"}, {READ_WRITE, "     "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(value(c.field, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
}

// A radio that never answers: the operation reports it, the model stays and
// the form comes back.
TEST_F(InitialProgramRadio, FailedReadRedrawsTheFormWithTheModelKept) {
    qd6sim::Faults silent;
    silent.silent = true;
    // Built here because start_radio makes a radio without faults.
    radio = std::make_unique<qd6sim::SimRadio>(silent, qd6sim::factory_image());
    std::string error;
    ASSERT_TRUE(radio->open(error)) << error;
    setenv("QD6_COM1", radio->device_path().c_str(), 1);
    radio->start();
    initial_data.lot_number = 42;
    // The Space dismisses the read error, so that the closing Esc reaches the form again.
    ASSERT_TRUE(read_or_write(KEY_LEFT, {KEY_SPACE}));
    EXPECT_TRUE(message_shown(MSG_EEPROM_READ_ERROR));
    // The lot number set before the read shows that the failed operation left the model in place.
    EXPECT_EQ(initial_data.lot_number, 42);
    EXPECT_EQ(text(50, 1, 22), "INITIAL PROGRAM       ");
    EXPECT_EQ(value(LOT_NUMBER, 2), "42");
}

#endif  // QD6_HAVE_SIM

}  // namespace
