// EDIT PROGRAM page 1 and the page chain.
#include <gtest/gtest.h>

#include <cstring>

#include "edit/edit_program.hpp"
#include "edit/page_tables.hpp"
#include "edit/pages.hpp"
#include "edit_page_fixture.hpp"
#include "family/this_family.hpp"

using namespace edit_testing;
using testing_support::keys;

namespace {

// Drives page 1 of the edit program with scripted keys and then inspects what is left behind:
// characters and attributes on the screen, the bell count, and the model in common_data,
// initial_data and selcall_menus. A test sets model values first, calls at(), then reads the
// results. The model and the bell count carry over from one at() to the next within a test, so
// later steps build on what earlier ones stored. Unless a test shows otherwise, a scripted run
// stops with the page still open.
class Page1 : public EditPageTest {
protected:
    // The page's own field table for the family being built. Tests look up labels, columns and
    // rows in it, so cursor walks follow the family's layout.
    std::span<const page_fields::Field> fields = page1_fields();
    // Runs page 1 with the cursor walked to `label` first, then `then`.
    bool at(const std::string& label, const std::vector<KeyWord>& then) {
        // The walk starts from the first field, so each call begins at the top of the page
        // wherever the previous run left the cursor. The start of a label is enough to name a
        // field.
        script(downs_to(fields, label) + then);
        // True means the page returned by itself, as after Esc. False means the keys ran out while
        // it was still waiting, which is why most callers expect false and can look at an open
        // editor or message.
        return run([] { edit_page_1(); });
    }
};

// The expected strings include trailing blanks, so the padding behind a value is checked too. A
// step factor of 1 gives 12.50 because the 6.25 base is multiplied by factor plus one.
TEST_F(Page1, DrawsTitleHeadingsLabelsAndValues) {
    common_data.busy_led = 1;
    common_data.voice_scrambler_code = 12;
    initial_data.step_factor = 1;
    EXPECT_FALSE(at("FREQUENCY", {}));
    EXPECT_EQ(text(50, 1, 15), "EDIT PROGRAM   ");
    EXPECT_EQ(text(65, 1, 5), "(1/4)");
    EXPECT_EQ(text(1, 4, 15), "< COMMON DATA >");
    EXPECT_EQ(attr(1, 4), ATTR_HEADING);
    EXPECT_EQ(text(3, 5, 34), "FREQUENCY RANGE(MHz) : UHF 400-520");
    EXPECT_EQ(text(26, 6, 5), "12.50");
    EXPECT_EQ(text(26, 7, 10), "FLASHING  ");
    EXPECT_EQ(text(69, 5, 3), "50 ");
    EXPECT_EQ(text(69, 20, 3), "12 ");
    EXPECT_EQ(text(2, 25, 48), "Esc = Back To Main Menu  , Page Down = Next Page");
    // FREQUENCY RANGE is the first field, so with no further keys the cursor rests there.
    EXPECT_EQ(highlighted(fields), "FREQUENCY RANGE(MHz) :");
    if constexpr (family::IS_D) {
        EXPECT_EQ(text(46, 9, 22), "'A'POSITION          :");
        EXPECT_EQ(text(3, 9, 22), "ROTARY PIP TONE      :");
    } else {
        EXPECT_EQ(text(46, 7, 22), "PTT SCAN CLEAR       :");
        EXPECT_EQ(text(3, 9, 22), "KEY PUSH PIP TONE    :");
    }
}

// Each value at its place on the page, from the model by the field's formula.
TEST_F(Page1, ValuesShowByTheirFormulas) {
    // Stored numbers are mostly not the displayed ones. TX timeout is (n+1)*15, so 16 shows 255;
    // TX inhibit is (n+1)*0.5, so 253 shows 127.0. Off time is (n+1)*50 but on time is n*50, so
    // 1500 is stored as 29 in one and 30 in the other. Scan speed is n*10, and group tones 10 to
    // 13 show as A to D.
    struct Case {
        const char* name;
        // A captureless lambda fits this plain function pointer because the model is global.
        // Changes stay in place for the following rows, so each row sets everything its own value
        // depends on, including battery_save_enable for the three times.
        void (*set)();
        int col, row;
        const char* shown;
    } cases[] = {
        {"VHF range", [] { initial_data.frequency_range = 1; }, 26, 5, "VHF 135-250"},
        {"5 kHz base, factor 2", [] { initial_data.channel_step = 1; initial_data.step_factor = 2; }, 26, 6, "15.00"},
        {"6.25 kHz base, factor 0", [] { initial_data.channel_step = 0; initial_data.step_factor = 0; }, 26, 6, "6.25 "},
        {"TX timeout top", [] { common_data.tx_timeout_time = 16; }, 26, 14, "255"},
        {"TX inhibit top", [] { common_data.tx_inhibit_time = 253; }, 26, 15, "127.0"},
        {"off time top", [] { common_data.battery_save_enable = 1; common_data.battery_save_off_time = 29; }, 26, 18, "1500"},
        {"on time top", [] { common_data.battery_save_enable = 1; common_data.battery_save_on_time = 30; }, 26, 19, "1500"},
        {"resume time", [] { common_data.battery_save_enable = 1; common_data.battery_save_resume_time = 255; }, 26, 20, "255"},
        {"scan speed 100", [] { common_data.scan_speed = 10; }, 69, 5, "100"},
        {"scan speed 40", [] { common_data.scan_speed = 4; }, 69, 5, "40 "},
        {"group tone D", [] { common_data.group_tone = 13; }, 69, 15, "D"},
        {"group call alert OFF", [] { common_data.group_call_alert = 0; }, 69, 16, "OFF    "},
        {"scrambler 127", [] { common_data.voice_scrambler_code = 127; }, 69, 20, "127"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        // The cursor is already on the first field, so this run just draws the page from the
        // model.
        EXPECT_FALSE(at("FREQUENCY", {}));
        EXPECT_EQ(text(c.col, c.row, static_cast<int>(std::strlen(c.shown))), c.shown);
        // Highlighting belongs to the label under the cursor; values on the page stay in the
        // normal attribute.
        EXPECT_EQ(attr(c.col, c.row), attr_normal);
    }
    // Outside a template both branches of if constexpr are still compiled, so the model must have
    // a_position and priority_delay_time in either family. The family decides just which of the
    // two is run.
    if constexpr (family::IS_D) {
        common_data.a_position = 0;
        EXPECT_FALSE(at("FREQUENCY", {}));
        EXPECT_EQ(text(69, 9, 10), "SCAN INHI ");
    } else {
        common_data.priority_delay_time = 15;
        EXPECT_FALSE(at("FREQUENCY", {}));
        EXPECT_EQ(text(69, 9, 3), "15 ");
    }
}

// Relies on the fixture starting with battery save off; the test turns it on itself further down.
TEST_F(Page1, BatterySaveOffHidesAndSkipsTheThreeTimes) {
    // Down from BATTERY SAVE ENABLE goes straight to SCAN SPEED and Up comes back.
    EXPECT_FALSE(at("BATTERY SAVE ENABLE", {KEY_DOWN}));
    EXPECT_EQ(highlighted(fields), "SCAN SPEED(msec)     :");
    // The hidden rows must be blank across the label as well as the value.
    for (int y = 18; y <= 20; ++y) EXPECT_EQ(text(3, y, 32), std::string(32, ' ')) << "row " << y;
    // A fresh run from the top, not a continuation of the one above, so Down has to be given again
    // before Up.
    EXPECT_FALSE(at("BATTERY SAVE ENABLE", {KEY_DOWN, KEY_UP}));
    EXPECT_EQ(highlighted(fields), "BATTERY SAVE ENABLE  :");
    // Left from VOICE SCRAMBLER CODE lands on BATTERY SAVE ENABLE while the times are hidden.
    EXPECT_FALSE(at("VOICE SCRAMBLER", {KEY_LEFT}));
    EXPECT_EQ(highlighted(fields), "BATTERY SAVE ENABLE  :");
    // Written straight into the model, not through the editor, so no defaults are filled in. The
    // next run draws the times, and Left can reach RESUME TIME on the same row 20.
    common_data.battery_save_enable = 1;
    EXPECT_FALSE(at("VOICE SCRAMBLER", {KEY_LEFT}));
    EXPECT_EQ(highlighted(fields), "RESUME TIME(sec)     :");
}

TEST_F(Page1, BatterySaveOnShowsDefaultsOnlyWhenItWasOff) {
    // Values different from the defaults, so the times seen after switching on can only come from
    // the switch.
    common_data.battery_save_off_time = 9;
    common_data.battery_save_on_time = 9;
    common_data.battery_save_resume_time = 99;
    // OFF -> ON: the defaults 200, 800, 6.
    EXPECT_FALSE(at("BATTERY SAVE ENABLE", {KEY_ENTER, KEY_RIGHT, KEY_ENTER}));
    EXPECT_EQ(common_data.battery_save_enable, 1);
    EXPECT_EQ(text(3, 18, 26), "OFF TIME(msec)       : 200");
    EXPECT_EQ(text(3, 19, 26), "ON TIME(msec)        : 800");
    EXPECT_EQ(text(3, 20, 26), "RESUME TIME(sec)     : 6  ");
    // Raise the off time, switch battery save off: rows blank, times kept.
    EXPECT_FALSE(at("OFF TIME", {KEY_ENTER, KEY_RIGHT, KEY_ENTER, KEY_UP, KEY_ENTER, KEY_LEFT, KEY_ENTER}));
    EXPECT_EQ(common_data.battery_save_enable, 0);
    // Hiding the times does not reset them; the edited 4 is still there after the switch to OFF.
    EXPECT_EQ(common_data.battery_save_off_time, 4);
    for (int y = 18; y <= 20; ++y) EXPECT_EQ(text(3, y, 36), std::string(36, ' ')) << "row " << y;
    // Off and on again within one editor (it started with ON): the times stay.
    common_data.battery_save_enable = 1;
    // Whether defaults are filled in depends on the stored setting when the editor opened, not on
    // the last step of the working copy. Passing through OFF here must therefore leave 4, 16 and 6
    // alone.
    EXPECT_FALSE(at("BATTERY SAVE ENABLE", {KEY_ENTER, KEY_LEFT, KEY_RIGHT, KEY_ENTER}));
    EXPECT_EQ(text(26, 18, 4), "250 ");
    EXPECT_EQ(common_data.battery_save_off_time, 4);
    EXPECT_EQ(common_data.battery_save_on_time, 16);
    EXPECT_EQ(common_data.battery_save_resume_time, 6);
    // Enter on ON when it already was ON keeps the stored times.
    common_data.battery_save_on_time = 2;
    EXPECT_FALSE(at("BATTERY SAVE ENABLE", {KEY_ENTER, KEY_RIGHT, KEY_ENTER}));
    EXPECT_EQ(common_data.battery_save_on_time, 2);
    EXPECT_EQ(text(26, 19, 4), "100 ");
}

// A scan speed is accepted when n*10 is strictly greater than tx_b_delay*5. Equality is refused:
// delay 8 gives 40 ms, so speed 4 (40 ms) fails while delay 7 (35 ms) lets it pass.
TEST_F(Page1, ScanSpeedMustExceedTxBDelay) {
    struct Case {
        int delay;
        // The stored speed before the edit. Stepping goes round the list 4, 5, 10, so Right from
        // 10 tries 4, and Left from 5 also tries 4.
        int start;
        KeyWord step;
        int tried;
        bool refused;
    } cases[] = {
        {19, 10, KEY_RIGHT, 4, true},   // 40 ms against 95 ms
        {19, 4, KEY_RIGHT, 5, true},    // 50 ms
        {19, 5, KEY_RIGHT, 10, false},  // 100 ms
        {7, 5, KEY_LEFT, 4, false},     // 40 ms against 35 ms
        {8, 5, KEY_LEFT, 4, true},      // 40 ms against 40 ms
        {8, 4, KEY_RIGHT, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " trying " << c.tried);
        initial_data.tx_b_delay = static_cast<uint8_t>(c.delay);
        common_data.scan_speed = static_cast<uint8_t>(c.start);
        // The bell count runs on across cases, so each case compares against its own starting
        // count.
        const int bells = screen->bells;
        // No key follows the last Enter. A refusal message therefore stays on the screen for the
        // check on row 22.
        EXPECT_FALSE(at("SCAN SPEED", {KEY_ENTER, c.step, KEY_ENTER}));
        // A refusal must leave the stored speed as it was, even though the working copy has moved
        // on.
        EXPECT_EQ(common_data.scan_speed, c.refused ? c.start : c.tried);
        EXPECT_EQ(text(2, 22, 48) == "** WARNING ** !! INPUT GREATER THAN TX + B DELAY", c.refused);
        EXPECT_EQ(screen->bells - bells, c.refused ? 1 : 0);
    }
}

TEST_F(Page1, RefusedScanSpeedKeepsTheEditorOpen) {
    initial_data.tx_b_delay = 19;
    common_data.scan_speed = 10;
    // 40 refused, key for the message, Right to 50 refused, key, Right to 100 accepted.
    const KeyWord any = testing_support::keys(" ")[0];
    // After a refusal the working copy keeps the refused value: Right goes from 40 to 50 and then
    // to 100, rather than starting again from the stored 100. With delay 19 the limit is 95 ms, so
    // just the last try passes.
    EXPECT_FALSE(at("SCAN SPEED", {KEY_ENTER, KEY_RIGHT, KEY_ENTER, any, KEY_RIGHT, KEY_ENTER, any,
                                   KEY_RIGHT, KEY_ENTER}));
    // The final value equals the starting one, so this check alone would not show that anything
    // was tried; the two bells below do.
    EXPECT_EQ(common_data.scan_speed, 10);
    EXPECT_EQ(text(69, 5, 3), "100");
    EXPECT_EQ(screen->bells, 2);
    for (int y = 22; y <= 24; ++y) EXPECT_EQ(text(2, y, 79), std::string(79, ' ')) << "row " << y;
}

TEST_F(Page1, StoredScanSpeedOutsideTheListIsShownAndSteppedBack) {
    // 3 is not one of the selectable speeds 4, 5 and 10. It is displayed by the same n*10 formula,
    // both on the page and in the editor, until a step brings it back into the list.
    common_data.scan_speed = 3;
    EXPECT_FALSE(at("SCAN SPEED", {KEY_ENTER}));
    EXPECT_EQ(text(69, 5, 3), "30 ");
    EXPECT_EQ(text(10, 24, 3), "30 ");
    // From 3, Right arrives at 4, the first speed in the list. It is stored because 40 ms exceeds
    // the limit set by the fixture's delay.
    EXPECT_FALSE(at("SCAN SPEED", {KEY_ENTER, KEY_RIGHT, KEY_ENTER}));
    EXPECT_EQ(common_data.scan_speed, 4);
}

TEST_F(Page1, OffTimeOf50msRefusedAboveNineDelay) {
    // The off time field is hidden and skipped while battery save is off, so it must be on for the
    // cursor to reach it.
    common_data.battery_save_enable = 1;
    common_data.battery_save_off_time = 0;
    struct Case {
        int delay;
        bool refused;
    } cases[] = {{9, false}, {10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        initial_data.tx_b_delay = static_cast<uint8_t>(c.delay);
        common_data.battery_save_off_time = 0;
        // Two Enters without a step submit the stored value unchanged, so the limit is checked
        // even when nothing was edited.
        EXPECT_FALSE(at("OFF TIME", {KEY_ENTER, KEY_ENTER}));
        EXPECT_EQ(text(2, 22, 48) == "** WARNING ** !! INPUT GREATER THAN TX + B DELAY", c.refused);
        EXPECT_EQ(text(26, 18, 4), "50  ");
    }
}

// The scrambler code goes round 0 to 127 and then OFF, stored as 0xFF and not as 128. TX timeout,
// TX inhibit and group call alert wrap between their last and first values. BUSY LED does not wrap
// leftwards: Left on 0 stays on 0.
TEST_F(Page1, SteppersWrapAtTheirEnds) {
    struct Case {
        const char* label;
        // Points into the shared model, so one loop can set the start value and read back the
        // stored one for different fields.
        uint8_t* field;
        uint8_t start;
        KeyWord key;
        uint8_t stored;
        int col, row;
        const char* shown;
    } cases[] = {
        {"VOICE SCRAMBLER", &common_data.voice_scrambler_code, 127, KEY_RIGHT, 0xFF, 69, 20, "OFF"},
        {"VOICE SCRAMBLER", &common_data.voice_scrambler_code, 0xFF, KEY_RIGHT, 0, 69, 20, "0  "},
        {"VOICE SCRAMBLER", &common_data.voice_scrambler_code, 0, KEY_LEFT, 0xFF, 69, 20, "OFF"},
        {"VOICE SCRAMBLER", &common_data.voice_scrambler_code, 0xFF, KEY_LEFT, 127, 69, 20, "127"},
        {"TX TIMEOUT", &common_data.tx_timeout_time, 16, KEY_RIGHT, 0, 26, 14, "15 "},
        {"TX TIMEOUT", &common_data.tx_timeout_time, 0, KEY_LEFT, 16, 26, 14, "255"},
        {"TX INHIBIT", &common_data.tx_inhibit_time, 253, KEY_RIGHT, 0, 26, 15, "0.5  "},
        {"TX INHIBIT", &common_data.tx_inhibit_time, 0, KEY_LEFT, 253, 26, 15, "127.0"},
        {"GROUP CALL ALERT", &common_data.group_call_alert, 3, KEY_RIGHT, 0, 69, 16, "OFF    "},
        {"BUSY LED", &common_data.busy_led, 0, KEY_RIGHT, 1, 26, 7, "FLASHING  "},
        {"BUSY LED", &common_data.busy_led, 0, KEY_LEFT, 0, 26, 7, "CONTINUOUS"},
    };
    for (const auto& c : cases) {
        // The cast makes the message print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << c.label << " from " << int(c.start));
        *c.field = c.start;
        EXPECT_FALSE(at(c.label, {KEY_ENTER, c.key, KEY_ENTER}));
        EXPECT_EQ(*c.field, c.stored);
        EXPECT_EQ(text(c.col, c.row, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
}

// Enter on each field: its prompt on row 23 and its working copy, shown as on
// the page, at column 10 of row 24 in attr_select.
TEST_F(Page1, EachEditorShowsItsPromptAndWorkingCopy) {
    struct Case {
        const char* label;
        const char* prompt;
        const char* copy;
        // Says in which family the field exists, so one table serves both builds.
        bool family_d, family_a;
    } cases[] = {
        {"BUSY LED", "Input Busy LED(CONTINUOUS,FLASHING)", "CONTINUOUS", true, true},
        {"BUSY WARNING", "Input Busy Warning Tone(SINGLE PIP,ENGAGED)", "ENGAGED   ", true, true},
        {"ROTARY PIP", "Input Rotary PIP Tone(OFF,ON)", "ON ", true, false},
        {"KEY PUSH PIP", "Input Key Push PIP Tone(OFF,ON)", "ON ", false, true},
        {"MUTE OVERRIDE", "Input Mute Override Enable(OFF,ON)", "ON ", true, true},
        {"TX TIMEOUT", "Input TX Timeout Time(15-255)sec", "30 ", true, true},
        {"TX INHIBIT", "Input TX Inhibit Time(0.5-127)sec", "10.0 ", true, true},
        {"BATTERY SAVE", "Input Battery Save Enable(OFF,ON)", "ON ", true, true},
        {"OFF TIME", "Input Battery Save Off Time(100-1500)msec", "200 ", true, true},
        {"ON TIME", "Input Battery Save On Time(0-1500)msec", "0   ", true, true},
        {"RESUME TIME", "Input Battery Save Resume Time(0-255)sec", "6  ", true, true},
        {"SCAN SPEED", "Input Scan Speed(40,50,100)msec", "50 ", true, true},
        {"SCAN RESUME", "Input Scan Resume Time(0-255)sec", "10 ", true, true},
        {"PTT SCAN CLEAR", "Input PTT Scan Clear(OFF,ON)", "OFF", false, true},
        {"DUAL WATCH", "Input Dual Watch Pause(PRIORITY CH,BUSY CH)", "PRIORITY CH", true, true},
        {"PRIORITY DELAY", "Input Priority Delay Time(0-15)sec", "10", false, true},
        {"SELCALL SCAN PAUSE", "Input Selcall Scan Pause(LEAD,BUSY)", "BUSY", true, true},
        {"'A'POSITION", "Input 'A'POSITION(SCAN INHIBIT,SCAN,AUX CH)", "SCAN     ", true, false},
        {"SEND IDENT", "Input Send Ident Switch(CALL,CALL+PTT)", "CALL    ", true, true},
        {"RX CALL ALERT", "Input RX Call Alert Tone(PIP,RING)", "RING", true, true},
        {"CALL LED", "Input Call LED Timeout(OFF,ON)", "ON ", true, true},
        {"GROUP TONE", "Input Group Tone(0-9,A-D)", "A", true, true},
        {"GROUP CALL ALERT", "Input Group Call Alert(OFF,LED,PIP,LED+PIP)", "LED+PIP", true, true},
        {"SIDE TONES", "Input Side Tone(OFF,ON)", "ON ", true, true},
        {"VOICE SCRAMBLER", "Input Voice Scrambler Code(OFF,0-127)", "OFF", true, true},
    };
    // Without this the three battery save times would be hidden and their editors could not be
    // opened.
    common_data.battery_save_enable = 1;
    int listed = 2;  // FREQUENCY RANGE and CHANNEL STEP have no editor
    for (const auto& c : cases) {
        if (!(family::IS_D ? c.family_d : c.family_a)) continue;
        ++listed;
        SCOPED_TRACE(c.label);
        // The run ends with the editor still open, so its prompt and working copy are on the
        // screen and nothing has been stored.
        EXPECT_FALSE(at(c.label, {KEY_ENTER}));
        // Compares the full 80 columns: one blank, the prompt from column 2, then blanks to the
        // end, so leftovers of a longer text would show.
        EXPECT_EQ(row(23), " " + std::string(c.prompt) + std::string(79 - std::strlen(c.prompt), ' '));
        const int len = static_cast<int>(std::strlen(c.copy));
        // Reads one column more than the copy, so a value drawn too wide is noticed.
        EXPECT_EQ(text(10, 24, len + 1), std::string(c.copy) + " ");
        EXPECT_EQ(attr(10, 24), attr_select);
        // The last column of the copy is checked as well, so the highlight has to cover the
        // padding, as in "CONTINUOUS" against "ENGAGED   ".
        EXPECT_EQ(attr(10 + len - 1, 24), attr_select);
    }
    // Ties the table to the page: a field added to the page without a row here makes the counts
    // differ.
    EXPECT_EQ(listed, static_cast<int>(fields.size()));
}

TEST_F(Page1, EscInAnEditorKeepsModelAndPageAndBlanksRows22To24) {
    common_data.tx_timeout_time = 3;
    // First run without Esc, to prove the working copy really moved: 3 is 60 seconds, and two
    // steps make 5, which is 90.
    EXPECT_FALSE(at("TX TIMEOUT", {KEY_ENTER, KEY_RIGHT, KEY_RIGHT}));
    EXPECT_EQ(text(10, 24, 3), "90 ");
    EXPECT_EQ(text(2, 23, 32), "Input TX Timeout Time(15-255)sec");
    // The same keys again with Esc added. Esc closes just the editor, and the run still ends with
    // the page open.
    EXPECT_FALSE(at("TX TIMEOUT", {KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_ESC}));
    EXPECT_EQ(common_data.tx_timeout_time, 3);
    EXPECT_EQ(text(26, 14, 3), "60 ");
    for (int y = 22; y <= 24; ++y) EXPECT_EQ(text(2, y, 79), std::string(79, ' ')) << "row " << y;
}

TEST_F(Page1, ReadOnlyFieldsPointToTheInitialProgram) {
    // Remembered before the keys, so the check holds whatever range the fixture starts with.
    const uint8_t range = initial_data.frequency_range;
    EXPECT_FALSE(at("CHANNEL STEP", {KEY_ENTER}));
    EXPECT_EQ(text(2, 22, 46), "** WARNING ** !! SELECT IN THE INITIAL PROGRAM");
    // Enter brings up the message and Esc merely ends it; the page does not return. Right then
    // goes to SCAN SPEED and Left comes back, which shows the arrows move the cursor instead of
    // changing the range.
    EXPECT_FALSE(at("FREQUENCY RANGE", {KEY_ENTER, KEY_ESC, KEY_RIGHT, KEY_LEFT}));
    EXPECT_EQ(initial_data.frequency_range, range);
    EXPECT_EQ(highlighted(fields), "FREQUENCY RANGE(MHz) :");
}

// A number is cleared when the new group tone occurs anywhere in it, so "12345" and "55555555" go
// while "1234" stays. The search stops at selcall_menu_count, leaving the fourth menu untouched.
TEST_F(Page1, GroupToneClearsMatchingRxIdNumbersOnce) {
    selcall_menu_count = 3;
    std::memcpy(selcall_menus[0].rx_id_number, "12345\0\0\0", 8);
    std::memcpy(selcall_menus[1].rx_id_number, "1234\0\0\0\0", 8);
    // All eight characters are used, leaving no terminator, so comparisons have to give the length
    // explicitly.
    std::memcpy(selcall_menus[2].rx_id_number, "55555555", 8);
    std::memcpy(selcall_menus[3].rx_id_number, "5\0\0\0\0\0\0\0", 8);  // not in use
    common_data.group_tone = 4;
    // Right to "5": menus 1 and 3 cleared, one message; the key ends it.
    const KeyWord any = testing_support::keys(" ")[0];
    EXPECT_FALSE(at("GROUP TONE", {KEY_ENTER, KEY_RIGHT, KEY_ENTER, any}));
    EXPECT_EQ(common_data.group_tone, 5);
    EXPECT_EQ(text(69, 15, 1), "5");
    EXPECT_EQ(screen->bells, 1);
    // The full eight bytes are zeroed, not just the first.
    EXPECT_EQ(std::string(selcall_menus[0].rx_id_number, 8), std::string(8, '\0'));
    EXPECT_EQ(std::string(selcall_menus[1].rx_id_number, 4), "1234");
    EXPECT_EQ(std::string(selcall_menus[2].rx_id_number, 8), std::string(8, '\0'));
    EXPECT_EQ(selcall_menus[3].rx_id_number[0], '5');
    // Enter again on the same tone: nothing left to clear, no message.
    EXPECT_FALSE(at("GROUP TONE", {KEY_ENTER, KEY_ENTER}));
    // Still the one bell from the first run, since the count is not reset between runs.
    EXPECT_EQ(screen->bells, 1);
    EXPECT_EQ(std::string(selcall_menus[1].rx_id_number, 4), "1234");
}

// Right from tone 9 reaches 10, shown as A, which matches the first character of "A1". With no key
// to end the message, it stays on the screen, and the number is already gone by then.
TEST_F(Page1, GroupToneMessageShownAfterTheSearch) {
    selcall_menu_count = 1;
    std::memcpy(selcall_menus[0].rx_id_number, "A1\0\0\0\0\0\0", 8);
    common_data.group_tone = 9;
    EXPECT_FALSE(at("GROUP TONE", {KEY_ENTER, KEY_RIGHT, KEY_ENTER}));
    EXPECT_EQ(text(2, 22, 53), "** WARNING ** !! DELETED RX ID NUMBER IN SELCALL MENU");
    EXPECT_EQ(selcall_menus[0].rx_id_number[0], '\0');
}

// Left and Right from every field, both families, from one table.
TEST_F(Page1, LeftRightJumpTables) {
    // Right and Left are not mirror images. In family D, for example, Right from MUTE OVERRIDE
    // goes to 'A'POSITION, but Left from there goes to ROTARY PIP.
    struct Jump {
        const char* from;
        KeyWord key;
        const char* d;  // nullptr: the field is not in this family
        const char* a;
    } jumps[] = {
        {"FREQUENCY RANGE", KEY_RIGHT, "SCAN SPEED", "SCAN SPEED"},
        {"CHANNEL STEP", KEY_RIGHT, "SCAN RESUME", "SCAN RESUME"},
        {"BUSY LED", KEY_RIGHT, "DUAL WATCH", "PTT SCAN CLEAR"},
        {"BUSY WARNING", KEY_RIGHT, "SELCALL SCAN PAUSE", "DUAL WATCH"},
        {family::IS_D ? "ROTARY PIP" : "KEY PUSH PIP", KEY_RIGHT, "'A'POSITION", "PRIORITY DELAY"},
        {"MUTE OVERRIDE", KEY_RIGHT, "'A'POSITION", "SELCALL SCAN PAUSE"},
        {"TX TIMEOUT", KEY_RIGHT, "CALL LED", "CALL LED"},
        {"TX INHIBIT", KEY_RIGHT, "GROUP TONE", "GROUP TONE"},
        {"BATTERY SAVE", KEY_RIGHT, "SIDE TONES", "SIDE TONES"},
        {"OFF TIME", KEY_RIGHT, "SIDE TONES", "VOICE SCRAMBLER"},
        {"ON TIME", KEY_RIGHT, "VOICE SCRAMBLER", "VOICE SCRAMBLER"},
        {"RESUME TIME", KEY_RIGHT, "VOICE SCRAMBLER", "VOICE SCRAMBLER"},
        {"SCAN SPEED", KEY_LEFT, "FREQUENCY RANGE", "FREQUENCY RANGE"},
        {"SCAN RESUME", KEY_LEFT, "CHANNEL STEP", "CHANNEL STEP"},
        {"PTT SCAN CLEAR", KEY_LEFT, nullptr, "BUSY LED"},
        {"DUAL WATCH", KEY_LEFT, "BUSY LED", "BUSY WARNING"},
        {"PRIORITY DELAY", KEY_LEFT, nullptr, "KEY PUSH PIP"},
        {"SELCALL SCAN PAUSE", KEY_LEFT, "BUSY WARNING", "MUTE OVERRIDE"},
        {"'A'POSITION", KEY_LEFT, "ROTARY PIP", nullptr},
        {"SEND IDENT", KEY_LEFT, "MUTE OVERRIDE", "TX TIMEOUT"},
        {"RX CALL ALERT", KEY_LEFT, "TX TIMEOUT", "TX TIMEOUT"},
        {"CALL LED", KEY_LEFT, "TX TIMEOUT", "TX TIMEOUT"},
        {"GROUP TONE", KEY_LEFT, "TX INHIBIT", "TX INHIBIT"},
        {"GROUP CALL ALERT", KEY_LEFT, "BATTERY SAVE", "BATTERY SAVE"},
        {"SIDE TONES", KEY_LEFT, "BATTERY SAVE", "BATTERY SAVE"},
        {"VOICE SCRAMBLER", KEY_LEFT, "RESUME TIME", "RESUME TIME"},
    };
    common_data.battery_save_enable = 1;
    for (const Jump& j : jumps) {
        const char* to = family::IS_D ? j.d : j.a;
        if (!to) continue;
        SCOPED_TRACE(testing::Message() << j.from << (j.key == KEY_LEFT ? " Left" : " Right"));
        const int from = index_of(fields, j.from);
        EXPECT_EQ(page_fields::move_cursor(fields, from, j.key), index_of(fields, to));
        // The opposite key does nothing in this column.
        EXPECT_EQ(page_fields::move_cursor(fields, from, j.key == KEY_LEFT ? KEY_RIGHT : KEY_LEFT), from);
    }
    // Every field of the page is in the table.
    int listed = 0;
    // Adds one for each row that applies to this family; a row is skipped by the same nullptr test
    // as in the loop above.
    for (const Jump& j : jumps) listed += (family::IS_D ? j.d : j.a) != nullptr;
    EXPECT_EQ(listed, static_cast<int>(fields.size()));
}

TEST_F(Page1, UpDownEndsAndRightColumnAfterLeft) {
    // Up on the first field and Down on the last one stay put; the cursor does not wrap round.
    EXPECT_FALSE(at("FREQUENCY RANGE", {KEY_UP}));
    EXPECT_EQ(highlighted(fields), "FREQUENCY RANGE(MHz) :");
    EXPECT_FALSE(at("VOICE SCRAMBLER", {KEY_DOWN}));
    EXPECT_EQ(highlighted(fields), "VOICE SCRAMBLER CODE :");
    common_data.battery_save_enable = 1;
    // SCAN SPEED heads the right column, so Up crosses back to the bottom of the left one, which
    // is RESUME TIME when the times are visible.
    EXPECT_FALSE(at("SCAN SPEED", {KEY_UP}));
    EXPECT_EQ(highlighted(fields), "RESUME TIME(sec)     :");
    // Only the current label is highlighted: the ones passed are normal again.
    int selected = 0;
    // Counts highlighted labels over the page, since highlighted() alone would not prove that a
    // second one is absent.
    for (const auto& f : fields) selected += attr(f.label_col, f.row) == attr_select;
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(attr(46, 5), attr_normal);
    EXPECT_EQ(attr(3, 5), attr_normal);
}

// The page chain as seen from the main menu's call.
TEST_F(Page1, PageChainReturnCodes) {
    struct Case {
        const char* name;
        std::vector<KeyWord> keys;
        // Whether edit_program() comes back before the keys run out.
        bool returns;
        const char* page;  // page number on the screen at the end
    } cases[] = {
        {"Esc on page 1", {KEY_ESC}, true, "(1/4)"},
        {"PgUp on page 1 is ignored", {KEY_PGUP}, false, "(1/4)"},
        {"Esc on page 2 unwinds at once", {KEY_PGDN, KEY_ESC}, true, "(2/4)"},
        {"PgUp on page 2 comes back", {KEY_PGDN, KEY_PGUP}, false, "(1/4)"},
        {"PgDn from page 2 and back, then Esc", {KEY_PGDN, KEY_PGDN, KEY_PGUP, KEY_ESC}, true, "(2/4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.keys);
        // The inner check is reached just when edit_program() returns. For the rows that end with
        // a page still open, the outer comparison is the one that counts.
        EXPECT_EQ(run([] { EXPECT_EQ(edit_program(), 0); }), c.returns);
        // Esc on page 2 leaves "(2/4)" on the screen, showing that the chain unwinds without
        // drawing page 1 again.
        EXPECT_EQ(text(65, 1, 5), c.page);
    }
    // Back from page 2 the cursor is on FREQUENCY RANGE again.
    EXPECT_FALSE(at("TX TIMEOUT", {KEY_PGDN, KEY_PGUP}));
    EXPECT_EQ(highlighted(fields), "FREQUENCY RANGE(MHz) :");
    script({KEY_PGDN, KEY_PGDN, KEY_ESC});
    // A value neither expected result uses, so a missing assignment cannot pass for a return code.
    int result = -5;
    EXPECT_TRUE(run([&] { result = edit_page_1(); }));
    // Esc two pages further on reaches the caller of page 1 as 1, whereas edit_program() gives 0
    // to its own caller.
    EXPECT_EQ(result, 1);
}

}  // namespace
