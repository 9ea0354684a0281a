// EDIT PROGRAM page 2: DTMF timing, TX tones, emergency settings, ID memories.
#include <gtest/gtest.h>

#include <cstring>

#include "edit/page_tables.hpp"
#include "edit/pages.hpp"
#include "edit_page_fixture.hpp"
#include "family/this_family.hpp"

using namespace edit_testing;
using testing_support::keys;

namespace {

// Fixture for page 2: a test sets the global data, at() feeds the page a key list, and the checks
// then read the data and the screen. Both outlast a run, so a test can run the page several times
// and build on what the run before stored.
class Page2 : public EditPageTest {
protected:
    std::span<const page_fields::Field> fields = page2_fields();
    // Moves the cursor down to the field named by `label`, then sends `then`. The return value is
    // true when edit_page_2() came back by itself and false when the keys ran out while the page
    // was still waiting, which is how a test stops in the middle of an editor or message and looks
    // at the screen.
    bool at(const std::string& label, const std::vector<KeyWord>& then) {
        script(downs_to(fields, label) + then);
        return run([this] { result = edit_page_2(); });
    }
    // -5 is no return code of the page, so finding it after a run shows that the assignment in the
    // lambda was not reached.
    int result = -5;
    // A blank, sent to answer a "Press any key to continue" message.
    const KeyWord any = keys(" ")[0];
};

TEST_F(Page2, PageChainReturnCodes) {
    struct Case {
        const char* name;
        std::vector<KeyWord> keys;
        bool returns;
        int result;
    } cases[] = {
        {"Esc", {KEY_ESC}, true, 1},
        {"PgUp", {KEY_PGUP}, true, 0},
        {"PgDn, back from page 3, then Esc", {KEY_PGDN, KEY_PGUP, KEY_ESC}, true, 1},
        {"Down, PgDn and back: cursor on the first field", {KEY_DOWN, KEY_PGDN, KEY_PGUP}, false, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back before each run; otherwise the last row, which expects no return, would find
        // the 1 left by the row before it.
        result = -5;
        script(c.keys);
        EXPECT_EQ(run([this] { result = edit_page_2(); }), c.returns);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(text(65, 1, 5), "(2/4)");
    }
    // Reads the screen of the last case. That case moved down one field before PgDn, so a cursor
    // kept across pages would highlight the second label here.
    EXPECT_EQ(highlighted(fields), "DTMF SPEED(msec)   :");
}

TEST_F(Page2, DrawsTheFamilysLayout) {
    // The delay is stored in steps of 50 ms: 10 is drawn as 500.
    dtmf_data.dtmf_first_tone_delay = 10;
    EXPECT_FALSE(at("DTMF SPEED", {}));
    EXPECT_EQ(text(1, 4, 13), "< DTMF DATA >");
    EXPECT_EQ(text(3, 5, 29), "DTMF SPEED(msec)   :   80/ 80");
    EXPECT_EQ(text(25, 6, 4), "500 ");
    EXPECT_EQ(text(1, 9, 18), "< END OF TX TONE >");
    EXPECT_EQ(text(2, 25, 76), "Esc = Back To Main Menu  , Page Down = Next Page  ,  Page Up = Previous Page");
    if constexpr (family::IS_D) {
        // The switch timer counts 50 to the second, so 100 is drawn as 2.
        common_data.emergency_switch_timer = 100;
        EXPECT_FALSE(at("DTMF SPEED", {}));
        EXPECT_EQ(text(37, 4, 13), "< EMERGENCY >");
        EXPECT_EQ(text(3, 10, 20), "TX TONE ENABLE     :");
        EXPECT_EQ(text(40, 6, 32), "EMERGENCY SW TIMER(sec)   :    2");
        EXPECT_EQ(text(3, 7, 20), std::string(20, ' '));  // no hold time in this family
    } else {
        // All 16 bytes are used, so drawing has to stop by length. The row expected for MEMORY 0
        // ends in a blank right after the F, which would fail if the byte behind the code were
        // drawn as well.
        std::memcpy(dtmf_data.id_memory[0].code, "0123456789ABCDEF", 16);  // full, no terminator
        dtmf_data.id_memory[0].code_format = 1;
        dtmf_data.id_memory[1].code[0] = '7';
        EXPECT_FALSE(at("DTMF SPEED", {}));
        EXPECT_EQ(text(37, 4, 13), "< ID MEMORY >");
        EXPECT_EQ(text(3, 7, 26), "DTMF HOLD TIME     :  2000");
        // Reads just the first letter of the flag, the O that ON and OFF share, so the check holds
        // for either setting.
        EXPECT_EQ(text(3, 17, 23), "GROUP 8            :  O");
        EXPECT_EQ(text(39, 5, 26), "MEMORY 1            : S  7");
        EXPECT_EQ(text(39, 14, 42), "MEMORY 0            : D  0123456789ABCDEF ");
    }
}

// Enter on each field: its prompt on row 23 and its working copy at column 10
// of row 24; Left or Right there step and wrap as the field's range says.
TEST_F(Page2, EachEditorShowsItsPromptAndSteps) {
    struct Case {
        const char* label;
        const char* prompt;  // nullptr: the field is not in this family
        // The prompt on a family A page, again nullptr where that page lacks the field. Rows with
        // the same text in both columns run for both families.
        const char* prompt_a;
        std::vector<KeyWord> steps;
        const char* copy;  // after the steps
    } cases[] = {
        {"DTMF SPEED", "Input DTMF Speed(ON TIME/OFF TIME)msec", "Input DTMF Speed(ON TIME/OFF TIME)msec",
         {KEY_LEFT, KEY_LEFT, KEY_LEFT}, "600/600"},
        {"DTMF 1st", "Input DTMF 1st Tone Delay(0-2500)msec", "Input DTMF 1st Tone Delay(0-2500)msec",
         {KEY_LEFT}, "2500"},
        {"DTMF 1st", "Input DTMF 1st Tone Delay(0-2500)msec", "Input DTMF 1st Tone Delay(0-2500)msec",
         {KEY_LEFT, KEY_RIGHT, KEY_RIGHT}, "50  "},
        {"TX TONE ENABLE", "Input TX Tone Enable(OFF,ON)", nullptr, {KEY_RIGHT}, "ON "},
        {"EMERGENCY BEEP", "Input Emergency Beep(OFF,ON)", nullptr, {KEY_LEFT}, "OFF"},
        {"EMERGENCY SW", "Input Emergency Switch Timer(OFF,1-5)sec", nullptr, {}, "2   "},
        {"GROUP 3", nullptr, "Input End Of TX Tone(OFF,ON)", {KEY_RIGHT}, "ON "},
        {"MEMORY 4", nullptr, "Input Select(SELCALL,DTMF)", {KEY_RIGHT}, "D"},
    };
    // Zero is the lower end of the delay, so one Left wraps to 2500; in the third row two Rights
    // then go on to 0 and 50. No row sends a closing Enter, so the stored values stay as set here
    // for the rows that follow.
    dtmf_data.dtmf_first_tone_delay = 0;
    // Starts at ON so that one Left arrives at OFF. The speed is left at its default 80/80, which
    // is entry 2: three Lefts pass 1 and 0 and wrap to 8, shown as 600/600.
    common_data.emergency_beep = 1;
    common_data.emergency_switch_timer = 100;
    for (const auto& c : cases) {
        const char* prompt = family::IS_D ? c.prompt : c.prompt_a;
        if (!prompt) continue;
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(at(c.label, std::vector<KeyWord>{KEY_ENTER} + c.steps));
        // Compares the whole 80-column row, one blank plus the prompt plus filler, so remains of
        // an older and longer prompt would be noticed.
        EXPECT_EQ(row(23), " " + std::string(prompt) + std::string(79 - std::strlen(prompt), ' '));
        EXPECT_EQ(text(10, 24, static_cast<int>(std::strlen(c.copy))), c.copy);
        EXPECT_EQ(attr(10, 24), attr_select);
    }
}

// Accepting a speed rewrites the hold time as well. The stored value is the shown time divided by
// 50 plus a minimum that depends on the speed: at speed 0 the minimum is 1 and 2000 ms gives 40 +
// 1 = 41, at speed 8 it is 12 and 1500 ms gives 30 + 12 = 42.
TEST_F(Page2, EnterOnDtmfSpeedResetsTheHoldTime) {
    struct Case {
        uint8_t speed;
        KeyWord key;
        uint8_t stored;
        // Expected dtmf_hold_time as stored, with the minimum of the new speed included; 42
        // therefore means 2000 ms at speed 2 but 1500 ms at speeds 7 and 8.
        uint8_t hold;
        const char* shown;
    } cases[] = {
        {2, KEY_ENTER, 2, 42, "2000"},   // unchanged speed still resets
        {0, KEY_LEFT, 8, 42, "1500"},    // wraps to 600/600
        {6, KEY_RIGHT, 7, 42, "1500"},
        {8, KEY_RIGHT, 0, 41, "2000"},
        {3, KEY_RIGHT, 4, 44, "2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.speed));
        dtmf_data.dtmf_speed = c.speed;
        // No case expects 20, so a hold time that was not rewritten fails the check below.
        dtmf_data.dtmf_hold_time = 20;
        std::vector<KeyWord> k{KEY_ENTER};
        // KEY_ENTER in the table means "no step": the editor is opened and accepted at once, which
        // must reset the hold time too.
        if (c.key != KEY_ENTER) k.push_back(c.key);
        k.push_back(KEY_ENTER);
        EXPECT_FALSE(at("DTMF SPEED", k));
        EXPECT_EQ(dtmf_data.dtmf_speed, c.stored);
        EXPECT_EQ(dtmf_data.dtmf_hold_time, c.hold);
        // The stored value is checked in both families, the drawn one just where the page has a
        // hold time line.
        if constexpr (family::IS_A) {
            EXPECT_EQ(text(25, 7, 4), c.shown);
        }
    }
}

TEST_F(Page2, HoldTimeRaisedOnOpeningAndWrapsAtTheSpeedsLimit) {
    if constexpr (family::IS_D) GTEST_SKIP() << "no hold time on this family's page";
    // Below the minimum of 600/600: raised when the editor opens, even after Esc.
    dtmf_data.dtmf_speed = 8;
    // The minimum at 600/600 is 12, and a stored 12 is drawn as 0. A stored 5 would lie below the
    // range, so opening the editor lifts it to 12 and offers 0.
    dtmf_data.dtmf_hold_time = 5;
    EXPECT_FALSE(at("DTMF HOLD", {KEY_ENTER}));
    EXPECT_EQ(text(2, 23, 32), "Input DTMF Hold Time(0-1950)msec");
    EXPECT_EQ(text(10, 24, 4), "0   ");
    EXPECT_FALSE(at("DTMF HOLD", {KEY_ENTER, KEY_ESC}));
    EXPECT_EQ(dtmf_data.dtmf_hold_time, 12);
    EXPECT_EQ(text(25, 7, 4), "0   ");
    // Left from 0 goes to 1950, Right from there wraps to 0.
    EXPECT_FALSE(at("DTMF HOLD", {KEY_ENTER, KEY_LEFT, KEY_ENTER}));
    // 1950 / 50 + 12 = 51. The upper end 51 is the same at 50/50, where the minimum is 1 and the
    // range reaches (51 - 1) * 50 = 2500.
    EXPECT_EQ(dtmf_data.dtmf_hold_time, 51);
    EXPECT_EQ(text(25, 7, 4), "1950");
    EXPECT_FALSE(at("DTMF HOLD", {KEY_ENTER, KEY_RIGHT, KEY_ENTER}));
    EXPECT_EQ(dtmf_data.dtmf_hold_time, 12);
    // At 50/50 the range is 0-2500.
    dtmf_data.dtmf_speed = 0;
    // 1 is the minimum at 50/50, so the editor opens at 0 and one Left wraps to the top of the
    // range.
    dtmf_data.dtmf_hold_time = 1;
    EXPECT_FALSE(at("DTMF HOLD", {KEY_ENTER, KEY_LEFT}));
    EXPECT_EQ(text(2, 23, 32), "Input DTMF Hold Time(0-2500)msec");
    EXPECT_EQ(text(10, 24, 4), "2500");
}

// The timer runs through OFF and 1 to 5 seconds as 0, 50, 100 up to 250. The rows cover single
// steps in both directions and the wrap at each end: Right from 250 gives 0, Left from 0 gives
// 250.
TEST_F(Page2, EmergencySwitchTimerCycles) {
    if constexpr (family::IS_A) GTEST_SKIP() << "no emergency settings on this family's page 2";
    struct Case {
        uint8_t from;
        KeyWord key;
        uint8_t to;
        const char* shown;
    } cases[] = {
        {0, KEY_RIGHT, 50, "1   "},  {50, KEY_RIGHT, 100, "2   "}, {200, KEY_RIGHT, 250, "5   "},
        {250, KEY_RIGHT, 0, "OFF "}, {0, KEY_LEFT, 250, "5   "},   {100, KEY_LEFT, 50, "1   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << (c.key == KEY_LEFT ? " Left" : " Right"));
        common_data.emergency_switch_timer = c.from;
        EXPECT_FALSE(at("EMERGENCY SW", {KEY_ENTER, c.key, KEY_ENTER}));
        EXPECT_EQ(common_data.emergency_switch_timer, c.to);
        EXPECT_EQ(text(71, 6, 4), c.shown);
    }
}

// ID memories (family A): format, then the code for it.
class IdMemory : public Page2 {
protected:
    // The base class must set up first, as it owns the screen and data. GTEST_SKIP() in SetUp
    // keeps the test body from running, so the tests of this class need no family check of their
    // own.
    void SetUp() override {
        Page2::SetUp();
        if constexpr (family::IS_D) GTEST_SKIP() << "no ID memories in this family";
    }
    // Enter on MEMORY n, choose the format with `format_key`, type `code` and Enter.
    bool enter(const std::string& memory, KeyWord format_key, const std::string& code,
               const std::vector<KeyWord>& more = {}) {
        std::vector<KeyWord> k{KEY_ENTER, format_key, KEY_ENTER};
        k = k + keys(code);
        // A code of 16 characters fills the entry, which then ends by itself. A further Enter
        // would no longer belong to it but go to the page and open an editor there.
        if (code.size() < 16) k.push_back(KEY_ENTER);
        return at(memory, k + more);
    }
    // Returns all 16 bytes, NULs included, so leftovers behind a short code make a comparison
    // fail.
    std::string code(int entry) { return std::string(dtmf_data.id_memory[entry].code, 16); }
    // A code as it is stored: filled with NULs to 16 bytes. `s` may have at most 16 characters,
    // since the subtraction is unsigned and would wrap to a huge count.
    static std::string padded(const std::string& s) { return s + std::string(16 - s.size(), '\0'); }
};

// The two formats have different rules. SELCALL wants at least two characters and takes F and G
// but not E; DTMF accepts a single one and takes E and F but not B. An entry that starts with a
// blank is accepted as an empty code.
TEST_F(IdMemory, CodesAcceptedAndRefused) {
    struct Case {
        const char* name;
        KeyWord format;
        const char* typed;
        bool refused;
        const char* stored;
    } cases[] = {
        {"two selcall digits", KEY_LEFT, "12", false, "12"},
        {"one selcall digit", KEY_LEFT, "1", true, ""},
        {"selcall group and no-tone marks", KEY_LEFT, "1F2G", false, "1F2G"},
        {"selcall E not allowed", KEY_LEFT, "1E", true, ""},
        {"one dtmf digit", KEY_RIGHT, "1", false, "1"},
        {"dtmf star and hash", KEY_RIGHT, "1E2F", false, "1E2F"},
        {"dtmf B not allowed", KEY_RIGHT, "1B", true, ""},
        {"lower case folded", KEY_RIGHT, "1e", false, "1E"},
        {"blank ends the code", KEY_LEFT, "12 34", false, "12"},
        {"blank first clears", KEY_RIGHT, " 5", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the entry for each case, because typing overwrites the old code in place and its
        // remaining characters would become part of the new one.
        std::memset(dtmf_data.id_memory[1].code, 0, 16);
        dtmf_data.id_memory[1].code_format = 0;
        // The bell count adds up over the cases, so the check below uses the difference.
        const int bells = screen->bells;
        EXPECT_FALSE(enter("MEMORY 1", c.format, c.typed));
        // The format is stored by its own Enter, before the code is typed, and so it changes even
        // when the code is then refused.
        EXPECT_EQ(dtmf_data.id_memory[1].code_format, c.format == KEY_RIGHT ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(text(2, 22, 44), "INPUT ERROR !! Press any key to continue ...");
            EXPECT_EQ(screen->bells - bells, 1);
            EXPECT_EQ(code(1), padded(""));
        } else {
            EXPECT_EQ(code(1), padded(c.stored));
            // On the screen the rest of the 16 columns is blank, where the stored code has NULs:
            // "12" is followed by 14 blanks.
            EXPECT_EQ(text(64, 5, 16), (std::string(c.stored) + std::string(16, ' ')).substr(0, 16));
        }
    }
}

TEST_F(IdMemory, OldCharactersRightOfTheCursorStay) {
    std::memcpy(dtmf_data.id_memory[1].code, "99", 2);
    EXPECT_FALSE(enter("MEMORY 1", KEY_LEFT, "1"));
    // The 1 replaces the first 9 and Enter takes the whole line, not just the part left of the
    // cursor.
    EXPECT_EQ(code(1), padded("19"));
}

TEST_F(IdMemory, RefusedCodeIsOfferedAgainWithThePromptStillShown) {
    // One digit refused; after the message the editor runs on "1"; "12" then.
    EXPECT_FALSE(enter("MEMORY 3", KEY_LEFT, "1", {any, KEY_RIGHT}));
    // The blank answered the message and Right moved past the 1, so the entry goes on with the
    // refused text instead of starting empty.
    EXPECT_EQ(text(10, 24, 1), "1");
    EXPECT_EQ(text(2, 23, 30), "Input ID Memory Code(0-9,A-D,F");
    // The refused run stored no code, so this one starts alike. The 2 typed after Right lands in
    // the second place and makes "12", which is long enough.
    EXPECT_FALSE(enter("MEMORY 3", KEY_LEFT, "1", std::vector<KeyWord>{any, KEY_RIGHT} + keys("2") + std::vector<KeyWord>{KEY_ENTER}));
    EXPECT_EQ(code(3), padded("12"));
}

TEST_F(IdMemory, LeadingNoToneIsRefusedSilently) {
    EXPECT_FALSE(enter("MEMORY 2", KEY_LEFT, "F1"));
    // Unlike the other refusals, a leading F in SELCALL rings no bell.
    EXPECT_EQ(screen->bells, 0);
    EXPECT_EQ(code(2), padded(""));
    // The line editor is running again: Esc leaves the code, the format stays chosen.
    EXPECT_FALSE(enter("MEMORY 2", KEY_RIGHT, "A1", {KEY_ESC}));
    EXPECT_EQ(code(2), padded(""));
    EXPECT_EQ(dtmf_data.id_memory[2].code_format, 1);
    // Message, prompt and entry line use rows 22 to 24; all three must be blank once the editor is
    // left.
    for (int y = 22; y <= 24; ++y) EXPECT_EQ(text(2, y, 79), std::string(79, ' ')) << "row " << y;
}

TEST_F(IdMemory, EscInTheFormatEditorLeavesFormatAndCodeAndStartsNoEntry) {
    std::memcpy(dtmf_data.id_memory[7].code, "123", 3);
    // Right to DTMF, then Esc: nothing stored, no code entry; "9" reaches the page and is ignored.
    EXPECT_FALSE(at("MEMORY 7", std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ESC} + keys("9")));
    EXPECT_EQ(dtmf_data.id_memory[7].code_format, 0);
    EXPECT_EQ(code(7), padded("123"));
    EXPECT_EQ(text(61, 11, 7), "S  123 ");
    for (int y = 22; y <= 24; ++y) EXPECT_EQ(text(2, y, 79), std::string(79, ' ')) << "row " << y;
    EXPECT_EQ(highlighted(fields), "MEMORY 7            :");
}

TEST_F(IdMemory, RefusedCodeThenEscKeepsTheOldCodeAndTheNewFormat) {
    std::memcpy(dtmf_data.id_memory[2].code, "4567", 4);
    EXPECT_FALSE(enter("MEMORY 2", KEY_RIGHT, "1B", {any, KEY_ESC}));
    EXPECT_EQ(dtmf_data.id_memory[2].code_format, 1);
    // The typed characters went over a working copy, which Esc drops; the format had been accepted
    // earlier and stays DTMF.
    EXPECT_EQ(code(2), padded("4567"));
    EXPECT_EQ(text(61, 6, 8), "D  4567 ");
    for (int y = 22; y <= 24; ++y) EXPECT_EQ(text(2, y, 79), std::string(79, ' ')) << "row " << y;
}

TEST_F(IdMemory, SixteenDigitDtmfCodeFillsItsMemoryOnly) {
    // Entry 6 gets its own code and format so that a write running past entry 5 would show.
    std::memcpy(dtmf_data.id_memory[6].code, "55", 2);
    dtmf_data.id_memory[6].code_format = 1;
    // MEMORY 5 is entry 5; its neighbours in the table are entries 4 and 6.
    std::memcpy(dtmf_data.id_memory[4].code, "44", 2);
    EXPECT_FALSE(enter("MEMORY 5", KEY_RIGHT, "0123456789AEF012"));
    EXPECT_EQ(code(5), "0123456789AEF012");
    EXPECT_EQ(code(6), padded("55"));
    EXPECT_EQ(dtmf_data.id_memory[6].code_format, 1);
    EXPECT_EQ(code(4), padded("44"));
    EXPECT_EQ(text(64, 9, 17), "0123456789AEF012 ");
}

TEST_F(IdMemory, MemoryZeroIsTheLastRowAndEntryZero) {
    EXPECT_FALSE(enter("MEMORY 0", KEY_RIGHT, "77"));
    EXPECT_EQ(code(0), padded("77"));
    EXPECT_EQ(text(61, 14, 5), "D  77");
    // Down on the last field leaves the cursor where it is; it does not wrap to the top.
    EXPECT_EQ(page_fields::move_cursor(fields, index_of(fields, "MEMORY 0"), KEY_DOWN),
              index_of(fields, "MEMORY 0"));
}

TEST_F(IdMemory, SelcallEntryOffersTheFirstEightCharacters) {
    std::memcpy(dtmf_data.id_memory[1].code, "0123456789AEF012", 16);
    dtmf_data.id_memory[1].code_format = 1;
    // Switch to SELCALL: the old text stays until a new code is accepted.
    EXPECT_FALSE(at("MEMORY 1", {KEY_ENTER, KEY_LEFT, KEY_ENTER}));
    // SELCALL codes are cut to eight characters; the blank in the ninth column shows that the
    // offered text ends there.
    EXPECT_EQ(text(10, 24, 9), "01234567 ");
    EXPECT_EQ(code(1), "0123456789AEF012");
    // The first run already stored SELCALL, and Left picks it again without wrapping to DTMF. The
    // last Enter accepts the offered eight characters, and the other eight bytes become NUL.
    EXPECT_FALSE(at("MEMORY 1", {KEY_ENTER, KEY_LEFT, KEY_ENTER, KEY_ENTER}));
    EXPECT_EQ(code(1), padded("01234567"));
}

TEST_F(Page2, EndOfTxToneFlags) {
    struct Case {
        const char* label;
        int flag;
    } cases[] = {{"TX TONE ENABLE", 0}, {"GROUP 1", 0}, {"GROUP 5", 4}, {"GROUP 8", 7}};
    for (const auto& c : cases) {
        // GROUP rows exist in family A and TX TONE ENABLE in family D, where it uses flag 0 alone.
        // rfind() with position 0 tests whether the label starts with GROUP.
        if (std::string(c.label).rfind("GROUP", 0) == 0 ? family::IS_D : family::IS_A) continue;
        SCOPED_TRACE(c.label);
        std::memset(common_data.end_of_tx_tone, 0, 8);
        EXPECT_FALSE(at(c.label, {KEY_ENTER, KEY_RIGHT, KEY_ENTER}));
        // Checks all eight flags: the chosen one must be exactly 1 and the others still 0. GROUP 5
        // uses flag 4.
        for (int g = 0; g < 8; ++g) EXPECT_EQ(common_data.end_of_tx_tone[g], g == c.flag) << g;
        EXPECT_EQ(text(25, fields[index_of(fields, c.label)].row, 3), "ON ");
    }
}

// Left and Right from every field, both families, from one table.
TEST_F(Page2, LeftRightJumpTables) {
    // The targets follow the rows on the screen: GROUP 1 and MEMORY 6 share row 10. The memories
    // end at row 14 with MEMORY 0, so GROUP 5 and the groups below it jump there.
    struct Jump {
        const char* from;
        KeyWord key;
        const char* to;
        bool family_a;
    } jumps[] = {
        {"DTMF SPEED", KEY_RIGHT, "EMERGENCY BEEP", false},
        {"DTMF 1st", KEY_RIGHT, "EMERGENCY SW", false},
        {"TX TONE ENABLE", KEY_RIGHT, "EMERGENCY SW", false},
        {"EMERGENCY BEEP", KEY_LEFT, "DTMF SPEED", false},
        {"EMERGENCY SW", KEY_LEFT, "DTMF 1st", false},
        {"DTMF SPEED", KEY_RIGHT, "MEMORY 1", true},
        {"DTMF 1st", KEY_RIGHT, "MEMORY 2", true},
        {"DTMF HOLD", KEY_RIGHT, "MEMORY 3", true},
        {"GROUP 1", KEY_RIGHT, "MEMORY 6", true},
        {"GROUP 2", KEY_RIGHT, "MEMORY 7", true},
        {"GROUP 3", KEY_RIGHT, "MEMORY 8", true},
        {"GROUP 4", KEY_RIGHT, "MEMORY 9", true},
        {"GROUP 5", KEY_RIGHT, "MEMORY 0", true},
        {"GROUP 6", KEY_RIGHT, "MEMORY 0", true},
        {"GROUP 7", KEY_RIGHT, "MEMORY 0", true},
        {"GROUP 8", KEY_RIGHT, "MEMORY 0", true},
        {"MEMORY 1", KEY_LEFT, "DTMF SPEED", true},
        {"MEMORY 2", KEY_LEFT, "DTMF 1st", true},
        {"MEMORY 3", KEY_LEFT, "DTMF HOLD", true},
        {"MEMORY 4", KEY_LEFT, "DTMF HOLD", true},
        {"MEMORY 5", KEY_LEFT, "GROUP 1", true},
        {"MEMORY 6", KEY_LEFT, "GROUP 1", true},
        {"MEMORY 7", KEY_LEFT, "GROUP 2", true},
        {"MEMORY 8", KEY_LEFT, "GROUP 3", true},
        {"MEMORY 9", KEY_LEFT, "GROUP 4", true},
        {"MEMORY 0", KEY_LEFT, "GROUP 5", true},
    };
    int listed = 0;
    for (const Jump& j : jumps) {
        if (j.family_a != family::IS_A) continue;
        ++listed;
        SCOPED_TRACE(testing::Message() << j.from << (j.key == KEY_LEFT ? " Left" : " Right"));
        const int from = index_of(fields, j.from);
        EXPECT_EQ(page_fields::move_cursor(fields, from, j.key), index_of(fields, j.to));
        // The opposite key has no column to go to and must leave the cursor in place.
        EXPECT_EQ(page_fields::move_cursor(fields, from, j.key == KEY_LEFT ? KEY_RIGHT : KEY_LEFT), from);
    }
    // One row is listed for each field of the family, so a field added to the page without a row
    // here fails the test.
    EXPECT_EQ(listed, static_cast<int>(fields.size()));
    // And through the keys: Right from DTMF SPEED highlights the jump target.
    EXPECT_FALSE(at("DTMF SPEED", {KEY_RIGHT}));
    EXPECT_EQ(highlighted(fields), family::IS_D ? "EMERGENCY BEEP            :" : "MEMORY 1            :");
}

}  // namespace
