/*
 * Plays keystrokes into the entry of selcall menu codes and checks what is stored, refused, marked
 * and shown. The table tests go through run_case, which plants an old code, sets the marks to a
 * value the entry does not write, plays the keys and compares; the single tests cover the format
 * choice of long codes, the prompts and the follow-ups of an emptied code. The last tests enter
 * codes the same way, then call encode_image and compare exact image bytes, so the entry has to
 * come before the encoding. Both halves work on the same global menus.
 */
#include <cstring>
#include <string>
#include <vector>

#include "edit/code_entry.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "support/fixture.hpp"

namespace {

using testing_support::keys;

std::vector<KeyWord> operator+(std::vector<KeyWord> a, const std::vector<KeyWord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// run tells the first from the other two: a stored code lets edit_selcall_code return, a refused
// one keeps the field open until the keys run out. INPUT ERROR on row 22 then separates the
// refusal with a message from the silent one.
enum class Outcome { stored, refused_silently, refused_with_message };

const char* name_of(Outcome o) {
    switch (o) {
    case Outcome::stored: return "stored";
    case Outcome::refused_silently: return "refused silently";
    case Outcome::refused_with_message: return "refused with INPUT ERROR";
    }
    return "?";
}

constexpr int UNCHECKED = -1;

// One row is one entry: before is planted, typed is played, the rest is compared. In a refused row
// stored repeats before, since a refusal must leave the code as it was.
struct EntryCase {
    SelcallCode code;
    const char* before;  // the code's characters before the entry
    const char* typed;   // keys typed into the digit field (Enter added when shorter than the field)
    Outcome outcome;
    const char* stored;  // the code afterwards
    int status_mark;     // the field's status mark afterwards, or UNCHECKED
    int variable_mark;   // the field's variable mark afterwards, or UNCHECKED
};

// Null for a code that has no status mark. run_case dereferences the result whenever a row states
// a mark, so only rows for these three codes may give anything but UNCHECKED.
uint8_t* status_mark(SelcallMenu& m, SelcallCode code) {
    switch (code) {
    case SelcallCode::tx_id_number: return &m.id_status_flag;
    case SelcallCode::ack_to_reset_code: return &m.ack_to_reset_status_flag;
    case SelcallCode::ack_to_call_code: return &m.ack_to_call_status_flag;
    default: return nullptr;
    }
}

// As with status_mark, a row may state this mark only for the two ID numbers. The TX ID alone has
// both marks, so 12V45S can raise two at once.
uint8_t* variable_mark(SelcallMenu& m, SelcallCode code) {
    switch (code) {
    case SelcallCode::tx_id_number: return &m.tx_id_variable_flag;
    case SelcallCode::rx_id_number: return &m.rx_id_variable_flag;
    default: return nullptr;
    }
}

// Long codes have 16 characters and a format choice before the digits; the others have 8 and go
// straight to them. Both the width and the extra Enter in the scripts depend on this.
bool is_long(SelcallCode c) {
    return c == SelcallCode::tx_id_number || c == SelcallCode::repeater_access_code ||
           c == SelcallCode::automatic_id_code || c == SelcallCode::emergency_code;
}

// The stored form: the text, NUL-padded to the code's width.
std::string padded(const char* text, int len) {
    // The string begins as len NULs and the text is copied over its start: "12" at width 8 is two
    // digits and six NULs. The text must not be longer than len, or the copy runs past the string.
    std::string s(len, '\0');
    std::memcpy(s.data(), text, std::strlen(text));
    return s;
}

class CodeEntryTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Two menus are counted so that a channel can refer to the second one (index 1) in the
        // emergency code test; codes are entered into menu 0, which is cleared below.
        selcall_menu_count = 2;
        std::memset(&selcall_menus[0], 0, sizeof selcall_menus[0]);
        common_data.group_tone = 10;  // GROUP TONE digit 'A'
    }

    SelcallMenu& menu() { return selcall_menus[0]; }
    int width(SelcallCode c) { return is_long(c) ? 16 : 8; }

    void set_code(SelcallCode c, const char* text, uint8_t format = 0) {
        // Clearing the full width first leaves no tail of a longer earlier code. Only long codes
        // have a format to set; long_code gives null for the others.
        std::memset(code_chars(menu(), c), 0, width(c));
        std::memcpy(code_chars(menu(), c), text, std::strlen(text));
        if (LongCode* lc = long_code(menu(), c)) lc->code_format = format;
    }

    std::string stored(SelcallCode c) { return std::string(code_chars(menu(), c), width(c)); }

    // Keys for the digit field: the text, then Enter unless typing filled it.
    static std::vector<KeyWord> typed(const std::string& text, int field_len) {
        std::vector<KeyWord> k = keys(text);
        // A full field ends the entry by itself: 12345678 in a field of 8 gets no Enter, 12345
        // does, and an empty text becomes Enter alone.
        if (static_cast<int>(text.size()) < field_len) k.push_back(KEY_ENTER);
        return k;
    }

    // Runs the entry of a code for the table: long codes keep their format.
    void run_case(const EntryCase& c, uint8_t format) {
        set_code(c.code, c.before, format);
        for (uint8_t* mark : {&menu().id_status_flag, &menu().tx_id_variable_flag, &menu().rx_id_variable_flag,
                              &menu().ack_to_reset_status_flag, &menu().ack_to_call_status_flag})
            *mark = 7;  // neither 0 nor 1: shows which marks the entry wrote
        std::vector<KeyWord> k;
        if (is_long(c.code)) k.push_back(KEY_ENTER);  // keep the format
        // The field's length follows the format, not the code: a long code in SELCALL format (0)
        // takes 8 digits although 16 characters are stored for it, and in DTMF format (1) it takes
        // 16.
        std::vector<KeyWord> digits = typed(c.typed, format == 1 ? 16 : 8);
        k.insert(k.end(), digits.begin(), digits.end());
        script(k);
        bool returned = run([&] { edit_selcall_code(0, c.code); });

        EXPECT_EQ(returned, c.outcome == Outcome::stored) << name_of(c.outcome);
        // No key is left to dismiss the message, so it still stands on row 22 when the run ends.
        bool message_up = row(22).find("INPUT ERROR") != std::string::npos;
        EXPECT_EQ(message_up, c.outcome == Outcome::refused_with_message) << name_of(c.outcome);
        // Compared at full width: 12 typed over 87654321 must give 12654321, and a blank typed
        // first must leave nothing but NULs.
        EXPECT_EQ(stored(c.code), padded(c.stored, width(c.code)));
        if (c.status_mark != UNCHECKED) {
            EXPECT_EQ(*status_mark(menu(), c.code), c.status_mark);
        }
        if (c.variable_mark != UNCHECKED) {
            EXPECT_EQ(*variable_mark(menu(), c.code), c.variable_mark);
        }
        // Marks of other fields are never touched.
        for (SelcallCode other : {SelcallCode::tx_id_number, SelcallCode::ack_to_reset_code, SelcallCode::ack_to_call_code})
            if (other != c.code) {
                EXPECT_EQ(*status_mark(menu(), other), 7);
            }
        for (SelcallCode other : {SelcallCode::tx_id_number, SelcallCode::rx_id_number})
            if (other != c.code) {
                EXPECT_EQ(*variable_mark(menu(), other), 7);
            }
    }

    void run_table(const std::vector<EntryCase>& table, uint8_t format) {
        // Rows run on the same menu and screen. run_case writes the code and the marks anew but
        // clears no screen, so an INPUT ERROR left by one row has to be gone once the next row
        // stores.
        for (const EntryCase& c : table) {
            SCOPED_TRACE(std::string("code ") + std::to_string(static_cast<int>(c.code)) + " before \"" + c.before +
                         "\" typed \"" + c.typed + "\"");
            run_case(c, format);
        }
    }
};

using C = SelcallCode;
using O = Outcome;

// Checks that both families share.
const std::vector<EntryCase> COMMON_SELCALL_CASES = {
    {C::rx_reset_code, "", "12345", O::stored, "12345", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "", "F1234", O::refused_silently, "", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "", "f1234", O::refused_silently, "", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "", "1", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "5678", "", O::stored, "5678", UNCHECKED, UNCHECKED},       // Enter keeps the code
    {C::rx_reset_code, "5678", " ", O::stored, "", UNCHECKED, UNCHECKED},          // a blank first clears it
    {C::rx_reset_code, "", "", O::stored, "", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "", "12 34", O::stored, "12", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "87654321", "12", O::stored, "12654321", UNCHECKED, UNCHECKED},  // overtype keeps the rest
    {C::rx_reset_code, "", "12345678", O::stored, "12345678", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "", "12b4f", O::stored, "12B4F", UNCHECKED, UNCHECKED},      // folded to upper case
    {C::rx_reset_code, "", "12E4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "", "12#4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::rx_reset_code, "", "12G4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::repeater_access_code, "", "1234", O::stored, "1234", UNCHECKED, UNCHECKED},
    {C::repeater_access_code, "", "12G4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::emergency_code, "", "999", O::stored, "999", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "12G4", O::stored, "12G4", 0, 0},
    {C::tx_id_number, "", "1234G", O::stored, "1234G", 0, 0},
    // The RX ID never holds the GROUP TONE digit (A here).
    {C::rx_id_number, "", "12A45", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::rx_id_number, "", "12B45", O::stored, "12B45", UNCHECKED, 0},
    {C::rx_id_number, "", "12a45", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::rx_id_number, "", "12G4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::ack_to_call_code, "", "12345", O::stored, "12345", 0, UNCHECKED},
    {C::ack_to_reset_code, "", "12345", O::stored, "12345", 0, UNCHECKED},
};

// Family D has no STATUS and no VARIABLE digit.
const std::vector<EntryCase> FAMILY_D_SELCALL_CASES = {
    {C::tx_id_number, "", "1234S", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "12V4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::rx_id_number, "", "12V4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::rx_id_number, "", "123S", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::ack_to_call_code, "", "1234S", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::ack_to_reset_code, "", "1234S", O::refused_with_message, "", UNCHECKED, UNCHECKED},
};

// S is taken only as the last digit, and not alone: 1234S is stored, while 12S45, S and SS are
// refused. It raises the status mark of the TX ID and the two acknowledge codes; the RX ID takes
// 123S without having such a mark. V may stand inside either ID and raises its variable mark, but
// the acknowledge codes refuse it.
const std::vector<EntryCase> FAMILY_A_SELCALL_CASES = {
    {C::tx_id_number, "", "12V45S", O::stored, "12V45S", 1, 1},
    {C::tx_id_number, "", "12S45", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "1234S", O::stored, "1234S", 1, 0},
    {C::tx_id_number, "", "12V4", O::stored, "12V4", 0, 1},
    {C::tx_id_number, "", "SS", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::rx_id_number, "", "12V4", O::stored, "12V4", UNCHECKED, 1},
    {C::rx_id_number, "", "123S", O::stored, "123S", UNCHECKED, 0},
    {C::rx_id_number, "", "12S4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::ack_to_call_code, "", "1234S", O::stored, "1234S", 1, UNCHECKED},
    {C::ack_to_call_code, "", "12V4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::ack_to_reset_code, "", "12S", O::stored, "12S", 1, UNCHECKED},
    {C::ack_to_reset_code, "", "S", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::ack_to_reset_code, "", "1S 4", O::stored, "1S", 1, UNCHECKED},  // S last of the text before the blank
    {C::rx_reset_code, "", "12S", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::repeater_access_code, "", "12V4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::automatic_id_code, "", "123S", O::refused_with_message, "", UNCHECKED, UNCHECKED},
};

// Here E and F are digits, and B and G are refused. A is accepted after the first digit (1A2) but
// silently refused as the first, and one digit alone is enough (7), which the SELCALL rows refuse
// with a message. Sixteen characters fill the field, so that row gets no Enter.
const std::vector<EntryCase> DTMF_CASES = {
    {C::tx_id_number, "", "1E2F", O::stored, "1E2F", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "A123", O::refused_silently, "", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "a123", O::refused_silently, "", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "7", O::stored, "7", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "12B4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "12G4", O::refused_with_message, "", UNCHECKED, UNCHECKED},
    {C::tx_id_number, "", "1A2", O::stored, "1A2", UNCHECKED, UNCHECKED},
    {C::repeater_access_code, "", "1234567890EF1234", O::stored, "1234567890EF1234", UNCHECKED, UNCHECKED},
    {C::automatic_id_code, "123", " ", O::stored, "", UNCHECKED, UNCHECKED},
    {C::emergency_code, "", "12 34", O::stored, "12", UNCHECKED, UNCHECKED},  // nothing after a blank is kept
};

TEST_F(CodeEntryTest, SelcallDigitsOfBothFamilies) { run_table(COMMON_SELCALL_CASES, 0); }

TEST_F(CodeEntryTest, SelcallDigitsOfThisFamily) {
    if constexpr (family::IS_D)
        run_table(FAMILY_D_SELCALL_CASES, 0);
    else
        run_table(FAMILY_A_SELCALL_CASES, 0);
}

TEST_F(CodeEntryTest, DtmfDigits) {
    // Format 1 is planted with each code and kept by the first Enter, so the digits go into a DTMF
    // field of 16.
    run_table(DTMF_CASES, 1);
    // The DTMF entry leaves the SELCALL marks to the SELCALL entry.
    EXPECT_EQ(menu().id_status_flag, 7);
}

TEST_F(CodeEntryTest, RefusedTextStaysForCorrection) {
    // After INPUT ERROR the typed text is offered again; correcting it stores.
    script({KEY_ENTER});
    add_keys(keys("12#4"));
    add_keys({KEY_ENTER, KEY_ENTER /* dismisses the message */});
    // Typing starts again at the first digit of 12#4: 123 overwrites 12# and the old 4 stays,
    // which gives 1234.
    add_keys(keys("123"));
    add_keys({KEY_ENTER});
    ASSERT_TRUE(run([] { edit_selcall_code(0, SelcallCode::tx_id_number); }));
    EXPECT_EQ(stored(SelcallCode::tx_id_number), padded("1234", 16));
    EXPECT_EQ(text(28, 7, 16), "1234            ");
    EXPECT_EQ(text(26, 7, 1), "S");
}

TEST_F(CodeEntryTest, StoredCodeIsShownOverTheOldOne) {
    set_code(SelcallCode::tx_id_number, "1234567890123456", 1);
    set_code(SelcallCode::rx_id_number, "12345678");
    show_selcall_code(0, SelcallCode::tx_id_number);
    show_selcall_code(0, SelcallCode::rx_id_number);
    // The 18 columns are the format letter, a blank and 16 digits; the RX ID has no format, so its
    // digits begin in column 26 itself.
    EXPECT_EQ(text(26, 7, 18), "D 1234567890123456");
    EXPECT_EQ(text(26, 6, 8), "12345678");

    // A blank in front empties the code, so the 2 typed after it is not stored.
    script({key_for_char(' '), key_for_char('2'), KEY_ENTER});
    ASSERT_TRUE(run([] { edit_selcall_code(0, SelcallCode::rx_id_number); }));
    EXPECT_EQ(text(26, 6, 9), "         ");
    EXPECT_EQ(stored(SelcallCode::rx_id_number), padded("", 8));
    EXPECT_EQ(attr(26, 6), attr_normal);
}

TEST_F(CodeEntryTest, LongCodeFormatChoice) {
    struct Case {
        const char* name;
        uint8_t format_before;
        const char* before;
        std::vector<KeyWord> keys;
        uint8_t format_after;
        const char* stored;
        const char* shown_format;
    };
    // The first Enter accepts the format, the second the digits. Right goes to DTMF (1) and Left
    // to SELCALL (0).
    const std::vector<Case> table = {
        // Esc in the choice changes nothing.
        {"esc in choice", 0, "1234", {KEY_RIGHT, KEY_ESC}, 0, "1234", " "},
        // The format is stored before the digits: Esc there keeps the old digits under it.
        {"D then esc", 0, "1234", {KEY_RIGHT, KEY_ENTER, KEY_ESC}, 1, "1234", "D"},
        // A 16-digit DTMF code offers its first 8 digits as SELCALL and keeps only them.
        {"DTMF to SELCALL", 1, "1234567890123456", {KEY_LEFT, KEY_ENTER, KEY_ENTER}, 0, "12345678", "S"},
        {"left right left", 1, "12", {KEY_RIGHT, KEY_LEFT, KEY_ENTER, KEY_ENTER}, 0, "12", "S"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // On an empty screen a blank in column 26 says that the entry drew no format letter, as
        // after Esc in the choice.
        platform::clear_screen();
        set_code(SelcallCode::tx_id_number, c.before, c.format_before);
        script(c.keys);
        ASSERT_TRUE(run([] { edit_selcall_code(0, SelcallCode::tx_id_number); }));
        EXPECT_EQ(menu().tx_id_number.code_format, c.format_after);
        // For the row that goes from DTMF to SELCALL this wants 12345678 and eight NULs: the
        // second half has to be erased in the store, not just hidden.
        EXPECT_EQ(stored(SelcallCode::tx_id_number), padded(c.stored, 16));
        EXPECT_EQ(text(26, 7, 1), c.shown_format);
        EXPECT_EQ(text(2, 23, 40), std::string(40, ' '));  // prompt cleared
    }
}

TEST_F(CodeEntryTest, PromptsNameTheFieldAndFormat) {
    struct Case {
        SelcallCode code;
        uint8_t format;
        const char* prompt_start;
    };
    const std::vector<Case> table = {
        {C::rx_id_number, 0, "Input RX ID Number(0-9,A-D,F:NO TONE"},
        {C::ack_to_call_code, 0, "Input Ack To Call Code(0-9,A-D,F:NO TONE"},
        {C::automatic_id_code, 0, "Input Automatic ID Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)"},
        {C::emergency_code, 1, "Input Emergency Code(0-9,A:NO TONE,E:*,F:#)(MAX 16 DIGITS)"},
        {C::tx_id_number, 1, "Input TX ID Number(0-9,A:NO TONE,E:*,F:#)(MAX 16 DIGITS)"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.prompt_start);
        platform::clear_screen();
        set_code(c.code, "", c.format);
        // A long code shows its digit prompt only after the format is accepted, hence the Enter;
        // the others show it at once. The keys then run out with the prompt standing on row 23, so
        // the result of run is not looked at.
        if (is_long(c.code))
            script({KEY_ENTER});
        else
            script({});
        run([&] { edit_selcall_code(0, c.code); });
        EXPECT_EQ(text(2, 23, static_cast<int>(std::strlen(c.prompt_start))), c.prompt_start);
    }
}

TEST_F(CodeEntryTest, EmptiedAckToCallTurnsAutocallRepeatOff) {
    struct Case {
        const char* name;
        std::vector<KeyWord> keys;
        uint8_t repeat_after;
    };
    const std::vector<Case> table = {
        {"cleared", {key_for_char(' '), KEY_ENTER}, 0},
        {"changed", {key_for_char('5'), KEY_ENTER}, 1},
        {"esc", {key_for_char(' '), KEY_ESC}, 1},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        platform::clear_screen();
        set_code(SelcallCode::ack_to_call_code, "1234");
        // Starts on, so that only an emptied code can account for a 0. The changed row ends with
        // 5234, which is not empty, and Esc drops the typed blank.
        menu().autocall_repeat_enable = 1;
        script(c.keys);
        ASSERT_TRUE(run([] { edit_selcall_code(0, SelcallCode::ack_to_call_code); }));
        EXPECT_EQ(menu().autocall_repeat_enable, c.repeat_after);
        EXPECT_EQ(text(32, 17, 3), c.repeat_after ? "   " : "OFF");
    }
}

TEST_F(CodeEntryTest, EmptyAutomaticIdTurnsAutoIdentOff) {
    struct Case {
        const char* name;
        const char* before;
        std::vector<KeyWord> keys;
        bool turned_off;
    };
    const std::vector<Case> table = {
        {"cleared", "1234", {KEY_ENTER, key_for_char(' '), KEY_ENTER}, true},
        {"changed", "1234", {KEY_ENTER, key_for_char('5'), KEY_ENTER}, false},
        // The follow-up runs after the format choice whatever the digits did.
        {"still empty after esc", "", {KEY_ENTER, KEY_ESC}, true},
        {"esc in format choice", "", {KEY_ESC}, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        platform::clear_screen();
        set_code(SelcallCode::automatic_id_code, c.before);
        // Both values start away from 0, so a follow-up that runs shows in each. Esc in the digits
        // still leads to it, while Esc in the format choice leaves before it: the code is empty in
        // both rows, but only the first is turned off.
        menu().auto_ident_format = 3;
        menu().auto_ident_after_tx_call = 1;
        script(c.keys);
        ASSERT_TRUE(run([] { edit_selcall_code(0, SelcallCode::automatic_id_code); }));
        EXPECT_EQ(menu().auto_ident_format, c.turned_off ? 0 : 3);
        EXPECT_EQ(menu().auto_ident_after_tx_call, c.turned_off ? 0 : 1);
        EXPECT_EQ(text(26, 14, 16), c.turned_off ? "OFF             " : std::string(16, ' '));
        EXPECT_EQ(text(32, 18, 3), c.turned_off ? "OFF" : "   ");
    }
}

TEST_F(CodeEntryTest, EmptyEmergencyCodeDropsTheMenusEmergencyChannels) {
    // Family D is given one group and family A two, so only A checks a group whose emergency
    // channel belongs to another menu.
    const int group_total = family::IS_A ? 2 : 1;
    group_count = group_total;
    for (int g = 0; g < group_total; ++g) {
        groups[g].channel_count = 3;
        for (int c = 0; c < 3; ++c) groups[g].channels[c] = ChannelRecord{};
    }
    // Group 0: channel 2 is the emergency channel through menu 1 (index 0).
    groups[0].channels[0].selcall_enable = 1;
    groups[0].channels[0].selcall_menu_number = 1;
    groups[0].channels[1].selcall_enable = 1;
    groups[0].channels[1].selcall_menu_number = 0;
    groups[0].channels[1].emergency_channel_flag = 1;
    // Counted from 1, unlike the index: 2 names channels[1]. The flag and this number describe the
    // same channel, so both are set here and both have to be dropped.
    groups[0].emergency_channel = 2;
    if constexpr (family::IS_A) {
        // Group 1: its emergency channel uses menu 2 and stays.
        groups[1].channels[0].selcall_enable = 1;
        groups[1].channels[0].selcall_menu_number = 1;
        groups[1].channels[0].emergency_channel_flag = 1;
        groups[1].emergency_channel = 1;
    }
    set_code(SelcallCode::emergency_code, "1234");
    script({KEY_ENTER, key_for_char(' '), KEY_ENTER});
    ASSERT_TRUE(run([] { edit_selcall_code(0, SelcallCode::emergency_code); }));
    EXPECT_EQ(stored(SelcallCode::emergency_code), padded("", 16));
    EXPECT_EQ(groups[0].channels[1].emergency_channel_flag, 0);
    EXPECT_EQ(groups[0].emergency_channel, NOT_SET);
    EXPECT_EQ(groups[0].channels[1].selcall_enable, 1);  // the channel keeps its menu
    if constexpr (family::IS_A) {
        EXPECT_EQ(groups[1].channels[0].emergency_channel_flag, 1);
        EXPECT_EQ(groups[1].emergency_channel, 1);
    }
}

TEST_F(CodeEntryTest, MenuIndexOutsideTheTableDoesNothing) {
    // With no keys queued, a true result from run shows that the call returned without waiting for
    // one.
    script({});
    for (int m : {-1, 8, 255}) {
        EXPECT_TRUE(run([m] { edit_selcall_code(m, SelcallCode::tx_id_number); }));
        EXPECT_TRUE(run([m] { show_selcall_code(m, SelcallCode::rx_id_number); }));
    }
}

}  // namespace

namespace {

using testing_support::keys;

std::vector<uint8_t> bytes_at(int offset, int n) {
    return std::vector<uint8_t>(radio_image + offset, radio_image + offset + n);
}

// Where the record of menu 0 begins in the encoded image; the tests add the offset of each code to
// it.
constexpr int FIRST_MENU_RECORD = 0x110;

class CodeEntryEncodingTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        selcall_menu_count = 1;
        // The digit G is sent as the group tone, so 12G4 reaches the image as 12 34 with this
        // setting.
        common_data.group_tone = 3;
    }
    // For a long code the keys must begin with the format choice. ASSERT_TRUE leaves only this
    // helper, so a failed entry is reported and the test runs on.
    void enter(SelcallCode code, std::vector<KeyWord> k) {
        script(k);
        ASSERT_TRUE(run([code] { edit_selcall_code(0, code); }));
    }
};

TEST_F(CodeEntryEncodingTest, StoredCodesReachTheImage) {
    enter(SelcallCode::rx_id_number, keys("12B45\r"));
    enter(SelcallCode::tx_id_number, std::vector<KeyWord>{KEY_ENTER} + keys("12G4\r"));
    enter(SelcallCode::repeater_access_code, std::vector<KeyWord>{KEY_RIGHT, KEY_ENTER} + keys("1E2F\r"));
    encode_image();
    const int r = FIRST_MENU_RECORD;
    // Two digits to a byte, the first in the high half, unused halves F: 12B45 becomes 12 B4 5F
    // FF.
    EXPECT_EQ(bytes_at(r + 32, 4), (std::vector<uint8_t>{0x12, 0xB4, 0x5F, 0xFF}));
    // SELCALL format: two B nibbles, six F nibbles, then the digits; G is sent as the group tone.
    EXPECT_EQ(bytes_at(r + 24, 8), (std::vector<uint8_t>{0xBB, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF}));
    // DTMF format: the digits, then a B nibble.
    EXPECT_EQ(bytes_at(r + 16, 8), (std::vector<uint8_t>{0x1E, 0x2F, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(radio_image[0x41] & 0x0F, 0x02);  // only the repeater access code is DTMF
}

TEST_F(CodeEntryEncodingTest, StatusAndVariableDigitsReachTheImage) {
    if constexpr (family::IS_D) GTEST_SKIP() << "family A only";
    enter(SelcallCode::tx_id_number, std::vector<KeyWord>{KEY_ENTER} + keys("12V45S\r"));
    enter(SelcallCode::ack_to_call_code, keys("1234S\r"));
    encode_image();
    const int r = FIRST_MENU_RECORD;
    // V and S are both written as E: 12V45S becomes 12 E4 5E. The nibbles alone cannot tell them
    // apart, so the flag bits below matter as much as the digits.
    EXPECT_EQ(bytes_at(r + 24, 8), (std::vector<uint8_t>{0xBB, 0xFF, 0xFF, 0xFF, 0x12, 0xE4, 0x5E, 0xFF}));
    EXPECT_EQ(bytes_at(r + 44, 4), (std::vector<uint8_t>{0x12, 0x34, 0xEF, 0xFF}));
    // id status (bit 3), ack to call status (bit 4), tx id variable (bit 6).
    EXPECT_EQ(radio_image[r + 49] & 0xF8, 0x08 | 0x10 | 0x40);

    // Decoding gives the same texts back.
    decode_image();
    // Seven characters are compared for a text of six, so the NUL after it is checked too; the two
    // E nibbles have to come back as V and S.
    EXPECT_EQ(std::string(selcall_menus[0].tx_id_number.code, 7), std::string("12V45S\0", 7));
    EXPECT_EQ(std::string(selcall_menus[0].ack_to_call_code, 6), std::string("1234S\0", 6));
}

}  // namespace
