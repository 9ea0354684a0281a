/*
 * Drives the screen toolkit through a headless backend: a test scripts keys, calls a prompt,
 * message, line editor or memory line, and then reads back text, attributes, cursor, bells and the
 * returned code. Keys are taken from the script in order, and a wait on an empty script throws,
 * which run() reports as false; several tests use that to stop an editor in mid-edit and look at
 * the screen. The model counters and the backend are shared state, so tests that loop over cases
 * reset what they changed. Tests that install a backend of their own must point screen at a new
 * headless one before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/memory.hpp"
#include "image/model.hpp"
#include "support/model_fixture.hpp"

using testing_support::keys;

namespace {

class Toolkit : public testing_support::ModelTest {};

const std::string BLANKS_79(79, ' ');

// The memory line shows a group figure for a family of several groups.
bool several_groups() { return program_family().group_limit > 1; }

TEST_F(Toolkit, PromptZeroBlanksTheThreeBottomRows) {
    // The rows are filled across 80 columns first, so a cell the prompt fails to blank, or one it
    // blanks too many, shows up as a wrong character.
    for (int y : {22, 23, 24}) print_at(1, y, std::string(80, 'x').c_str());
    show_prompt(0);
    for (int y : {22, 23, 24}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(text(2, y, 79), BLANKS_79);
        EXPECT_EQ(text(1, y, 1), "x");  // column 1 is not the prompt's
        EXPECT_EQ(attr(2, y), attr_normal);
    }
}

TEST_F(Toolkit, PromptDoesNotClearTheRestOfItsRow) {
    print_at(1, 23, std::string(80, 'x').c_str());
    show_prompt(1);
    EXPECT_EQ(text(2, 23, 19), "Are You Sure (Y/N)?");
    // The question is 19 characters from column 2, so it ends at column 20 and column 21 must
    // still hold the old x. Callers that need a clean row show prompt 0 first.
    EXPECT_EQ(text(21, 23, 1), "x");
}

TEST_F(Toolkit, MessageBeepsWaitsAndBlanksItsRow) {
    script({KEY_F3});
    KeyWord k = show_message(MSG_INPUT_ERROR);
    EXPECT_EQ(k, KEY_F3);
    EXPECT_EQ(screen->bells, 1);
    // The sleep is counted by the fake clock, so the beep's 100 ms is checked without the test
    // waiting for it.
    EXPECT_EQ(fake_clock.slept_ms, 100u);
    EXPECT_EQ(text(2, 22, 78), std::string(78, ' '));
    EXPECT_EQ(platform::current_attr(), attr_normal);
}

TEST_F(Toolkit, MessageIsShownInWarningAttributeWhileWaiting) {
    screen->keep_snapshots = true;
    script({KEY_ENTER});
    show_message(MSG_INPUT_ERROR);
    // One snapshot means the message waited for exactly one key; the picture is needed because the
    // row is blank again by the time show_message returns.
    ASSERT_EQ(screen->snapshots.size(), 1u);
    // Snapshot rows and characters count from 0: index 21 is screen row 22, and substr(1) starts
    // at column 2.
    const std::string& shown = screen->snapshots[0][21];
    if (program_family().message_variants.count == 0) {  // the shared wording, 79 characters
        EXPECT_EQ(shown.substr(1, 79), "INPUT ERROR !! Press any key to continue ..." + std::string(35, ' '));
    } else {
        EXPECT_EQ(shown.substr(1, 44), "INPUT ERROR !! Press any key to continue ...");
        // The family's own wording is 44 characters and ends at column 45, so the 35 columns up to
        // 80 must be blank through other means than the text itself.
        EXPECT_EQ(shown.substr(45), std::string(35, ' '));
    }
}

// Keys typed before a wait sit in `waiting` until the toolkit flushes them;
// at each wait the backend notes the message row's first cell.
struct TypeAheadBackend : platform::HeadlessBackend {
    // Kept apart from script: flush_keys empties this queue but leaves script alone, so script
    // stands for keys pressed after the flush.
    std::deque<KeyWord> waiting;
    std::vector<platform::Cell> message_cell;
    void flush_keys() override { waiting.clear(); }
    KeyWord wait_key(const platform::Grid& g) override {
        // Recorded before a key is handed out, while the message is still on the screen. Indexes
        // count from 0, so this is row 22, column 2.
        message_cell.push_back(g.cells[21][1]);
        if (!waiting.empty()) {
            KeyWord k = waiting.front();
            waiting.pop_front();
            return k;
        }
        return HeadlessBackend::wait_key(g);
    }
};

TEST_F(Toolkit, KeysTypedAheadAreDiscarded) {
    struct Case {
        const char* name;
        KeyWord ahead;
        std::vector<KeyWord> typed;
        // Lambdas without captures convert to a plain function pointer, and the int casts bring
        // key words and confirm answers to one return type.
        int (*act)();
        int expected;
    } cases[] = {
        {"read_key", KEY_ESC, keys("q"), [] { return int(read_key()); }, int(key_for_char('q'))},
        {"a message is not dismissed", KEY_ENTER, {KEY_F3}, [] { return int(show_message(MSG_LOAD_ERROR)); }, int(KEY_F3)},
        {"ask_confirm", key_for_char('n'), keys("y"), [] { return ask_confirm(); }, CONFIRM_YES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_unique<TypeAheadBackend>();
        // Ownership goes to the platform with set_backend, so this raw pointer is for inspection
        // and must not be used once use_headless has installed another backend.
        TypeAheadBackend* b = backend.get();
        // Two early keys, so that a toolkit which throws away one waiting key instead of flushing
        // the queue still fails.
        b->waiting = {c.ahead, c.ahead};
        b->script.assign(c.typed.begin(), c.typed.end());
        platform::set_backend(std::move(backend));
        EXPECT_EQ(c.act(), c.expected);
        // An empty script shows that the result came from the key typed after the flush and that
        // no scripted key was left unread.
        EXPECT_TRUE(b->script.empty());
        // screen still refers to the backend that was replaced, so it has to be renewed before the
        // next case or test uses it.
        screen = &platform::use_headless();
    }
}

TEST_F(Toolkit, MessageWaitsInTheWarningAttribute) {
    auto backend = std::make_unique<TypeAheadBackend>();
    TypeAheadBackend* b = backend.get();
    b->script = {KEY_ENTER};
    platform::set_backend(std::move(backend));
    show_message(MSG_VERIFY_ERROR);
    ASSERT_EQ(b->message_cell.size(), 1u);
    // The cell was noted during the wait; afterwards the row is already blanked in the normal
    // attribute.
    EXPECT_EQ(b->message_cell[0].ch, 'V');
    EXPECT_EQ(b->message_cell[0].attr, attr_warning);
    EXPECT_EQ(attr(2, 22), attr_normal) << "the blanks after the key";
    screen = &platform::use_headless();
}

TEST_F(Toolkit, MessageZeroNeitherBeepsNorWaits) {
    script({});
    // Message 0 is the clearing text: it wipes the row in the warning attribute, returns 0 at once
    // and leaves attr_select current, unlike the other messages tested here, which end in
    // attr_normal.
    EXPECT_EQ(show_message(MSG_CLEAR), 0);  // an empty script would throw on a wait
    EXPECT_EQ(screen->bells, 0);
    EXPECT_EQ(platform::current_attr(), attr_select);
    EXPECT_EQ(attr(2, 22), attr_warning);
    const int width = program_family().message_clear_width;
    EXPECT_EQ(text(2, 22, width), std::string(width, ' '));
}

// A key word holds the scan code in the high byte and the character in the low byte. Extended keys
// may arrive with 0xE0 or a stray letter in the low byte; read_key clears it so that callers can
// compare with one constant, as 0x48E0 becoming 0x4800. Digits, signs and the listed punctuation
// on such keys are kept, because they are typed characters.
TEST_F(Toolkit, ReadKeyFoldsExtendedKeys) {
    struct Case {
        KeyWord typed, read;
    } cases[] = {
        {0xE00D, 0x1C0D},  // keypad Enter
        {0x48E0, 0x4800},  // grey Up
        {0x4BE0, 0x4B00},  // grey Left
        {0x4838, 0x4838},  // keypad 8 with NumLock on keeps its digit
        {0x4E2B, 0x4E2B},  // keypad + keeps its character
        {0x8500, 0x8500},  // F11 from 0x8000 up is left alone
        {0x7D5C, 0x7D5C},
        {0x735F, 0x735F},
        {0x7D7C, 0x7D7C},
        {0x4F41, 0x4F00},  // a letter on an extended key is cleared
        {0x1579, 0x1579},  // an ordinary 'y'
        {0x011B, 0x011B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.typed);
        script({c.typed});
        EXPECT_EQ(read_key(), c.read);
    }
}

TEST_F(Toolkit, AskConfirmAnswers) {
    // An invalid answer shows a message that waits for a key of its own, which is why those cases
    // script a second key and expect one bell.
    struct Case {
        std::vector<KeyWord> typed;
        int answer;
        int bells;
    } cases[] = {
        {keys("y"), CONFIRM_YES, 0},
        {keys("Y"), CONFIRM_YES, 0},
        {keys("n"), CONFIRM_NO, 0},
        {keys("N"), CONFIRM_NO, 0},
        {{KEY_ESC}, CONFIRM_ESC, 0},
        {{KEY_ENTER, KEY_ENTER}, CONFIRM_INVALID, 1},  // empty answer, then the message's key
        {{key_for_char('x'), KEY_ENTER}, CONFIRM_INVALID, 1},
        {{KEY_F1, KEY_ENTER}, CONFIRM_INVALID, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first key " << std::hex << c.typed[0]);
        // The bell counter adds up over calls, so it is cleared to count this case alone.
        screen->bells = 0;
        script(c.typed);
        EXPECT_EQ(ask_confirm(), c.answer);
        EXPECT_TRUE(screen->script.empty());
        EXPECT_EQ(screen->bells, c.bells);
        // The question stays on row 23 even after an invalid answer, since the message uses row
        // 22.
        EXPECT_EQ(text(2, 23, 19), "Are You Sure (Y/N)?");
    }
}

TEST_F(Toolkit, AskConfirmUntilAnsweredRepeatsTheQuestion) {
    // Enter is an empty answer and the next Enter dismisses its message; z is invalid and the
    // Enter after it dismisses that one; y then answers. Two invalid answers make two bells.
    script({KEY_ENTER, KEY_ENTER, key_for_char('z'), KEY_ENTER, key_for_char('y')});
    EXPECT_EQ(ask_confirm_until_answered(), CONFIRM_YES);
    EXPECT_EQ(screen->bells, 2);
}

// One editing session in an eight-character field. The result is 0 for accepted, -1 for Esc and 1
// for F1; with -1 or 1 the buffer must come back as it was, because edits are made on a copy.
struct TextCase {
    const char* name;
    int mode, upcase;
    const char* before;
    std::vector<KeyWord> typed;
    int result;
    const char* after;
};

TEST_F(Toolkit, TextFieldEditing) {
    const KeyWord R = KEY_RIGHT, L = KEY_LEFT, BS = KEY_BACKSPACE;
    auto k = [](const char* s) { return keys(s); };
    auto cat = [](std::vector<KeyWord> a, std::vector<KeyWord> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Typing overwrites and moves right, and reaching the end of the field accepts it. In the
    // Backspace case, X and Y fill cells 0 and 1, Backspace goes back to cell 1 without erasing,
    // and Q replaces Y, giving "XQcdefgh".
    TextCase cases[] = {
        {"eight characters accept without Enter", 0, 0, "abcdefgh", k("ABCDEFGH"), 0, "ABCDEFGH"},
        {"Right eight times keeps the old text", 0, 0, "abcdefgh", {R, R, R, R, R, R, R, R}, 0, "abcdefgh"},
        {"Enter keeps what is right of the cursor", 0, 0, "abcdefgh", cat(k("XY"), {KEY_ENTER}), 0, "XYcdefgh"},
        {"Backspace at the start does nothing", 0, 0, "abcdefgh", cat({BS, BS}, k("Z")), -1, "abcdefgh"},
        {"Backspace moves back without deleting", 0, 0, "abcdefgh", cat(k("XY"), cat({BS}, k("Q\r"))), 0, "XQcdefgh"},
        {"Left moves back", 0, 0, "abcdefgh", cat(k("XY"), cat({L, L}, k("Q\r"))), 0, "QYcdefgh"},
        {"Esc leaves the buffer after typing", 0, 0, "abcdefgh", cat(k("XYZ"), {KEY_ESC}), -1, "abcdefgh"},
        {"F1 leaves the buffer", 0, 0, "abcdefgh", cat(k("XY"), {KEY_F1}), 1, "abcdefgh"},
        {"upcase folds letters", 0, 1, "abcdefgh", k("xy1z\r"), 0, "XY1Zefgh"},
        {"mode 0 ignores tilde and high bytes", 0, 0, "abcdefgh", {key_for_char('~'), 0x00E9, key_for_char('q'), KEY_ENTER}, 0, "qbcdefgh"},
        {"mode 0 takes the closing brace", 0, 0, "abcdefgh", k("}\r"), 0, "}bcdefgh"},
        {"mode 1 ignores letters", 1, 0, "00000000", k("a1b2\r"), 0, "12000000"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[9] = {};
        std::memcpy(buf, c.before, 8);
        std::vector<KeyWord> typed = c.typed;
        // A cancelled case whose own keys do not end in Esc gets one here; without it the editor
        // would run out of script and throw.
        if (c.result == -1 && typed.back() != KEY_ESC) typed.push_back(KEY_ESC);
        script(typed);
        EXPECT_EQ(edit_text_field(c.mode, 24, 10, 8, c.upcase, buf), c.result);
        EXPECT_EQ(std::string(buf, 8), c.after);
        EXPECT_EQ(platform::grid().cursor, platform::CursorShape::hidden);
    }
}

TEST_F(Toolkit, TextFieldShowsCopyAndEchoesAtTheCursor) {
    char buf[8] = {'A', 'B', 0, 0, 0, 0, 0, 0};
    script(keys("x"));
    // The script holds one key, so the second wait throws out of the editor and leaves the screen
    // as the user would see it after typing x: cursor one column on, at 11, and still a block.
    EXPECT_FALSE(run([&] { edit_text_field(0, 24, 10, 4, 0, buf); }));
    EXPECT_EQ(text(10, 24, 2), "xB");
    EXPECT_EQ(platform::grid().cursor_x, 11);
    EXPECT_EQ(platform::grid().cursor, platform::CursorShape::block);
}

TEST_F(Toolkit, LineEditorsRefuseBadGeometry) {
    char buf[81] = {};
    struct Case {
        // Rows end at 25 and a field must end by column 80: 75 + 6 = 81 is refused while 74 + 6 =
        // 80 is taken. Modes other than 0 and 1 and lengths below 1 are refused too.
        int mode, row, col, len;
    } text_cases[] = {{2, 24, 10, 8}, {0, 26, 10, 8}, {0, 24, 81, 1}, {0, 24, 75, 6}, {0, 0, 10, 8}, {0, 24, 0, 8}, {0, 24, 10, 0}, {0, 24, 10, -3}};
    for (const Case& c : text_cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.row << " " << c.col << " " << c.len);
        EXPECT_EQ(edit_text_field(c.mode, c.row, c.col, c.len, 0, buf), EDIT_BAD_GEOMETRY);
    }
    script({KEY_ESC});
    EXPECT_EQ(edit_text_field(0, 24, 74, 6, 0, buf), EDIT_CANCELLED) << "74 + 6 fits";
    // The point's position counts from 1, so 4 is the '.' of "145.0000". It needs a digit on both
    // sides, which rules out 1 and 8 in a field of 8.
    for (int point : {0, 1, 8, 9, -1}) {
        SCOPED_TRACE(point);
        EXPECT_EQ(edit_decimal_field(24, 10, 8, point, buf), EDIT_BAD_GEOMETRY);
    }
}

TEST_F(Toolkit, DecimalFieldSkipsThePoint) {
    char buf[9] = "145.0000";
    screen->keep_snapshots = true;
    // Seven digits fill the eight cells because the cursor jumps over the point, and the last
    // digit accepts the field without Enter.
    script(keys("4501250"));
    EXPECT_EQ(edit_decimal_field(24, 10, 8, 4, buf), EDIT_ACCEPTED);
    EXPECT_EQ(std::string(buf, 8), "450.1250");

    // The cursor never rests on the point: drive Left and Right across it.
    std::memcpy(buf, "145.0000", 8);
    // The cursor goes 10, 11, 12, 14 and back to 12, so 9 replaces the third digit: 145 becomes
    // 149.
    script({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_LEFT, key_for_char('9'), KEY_ENTER});
    EXPECT_EQ(edit_decimal_field(24, 10, 8, 4, buf), EDIT_ACCEPTED);
    EXPECT_EQ(std::string(buf, 8), "149.0000");
}

TEST_F(Toolkit, DecimalFieldCursorPositions) {
    char buf[9] = "145.0000";
    std::vector<int> seen;
    // Nine keys give ten waits. The last wait finds the script empty and throws, which ends the
    // edit after its position has been noted.
    script({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT});
    // Record the cursor at each key by peeking through snapshots of the grid cursor.
    struct Peek : platform::HeadlessBackend {
        std::vector<int>* out;
        KeyWord wait_key(const platform::Grid& g) override {
            // The position has to be stored before the base class is called, since that call
            // throws when the script is empty.
            out->push_back(g.cursor_x);
            return HeadlessBackend::wait_key(g);
        }
    };
    auto peek = std::make_unique<Peek>();
    peek->out = &seen;
    // The script was loaded into the old backend, so it is copied before that backend is replaced.
    peek->script = screen->script;
    platform::set_backend(std::move(peek));
    EXPECT_FALSE(run([&] { edit_decimal_field(24, 10, 8, 4, buf); }));
    // Column 13 holds the point and is missing in both directions. The second 10 at the end is
    // Left pressed at the first cell, where the cursor stays.
    std::vector<int> expected = {10, 11, 12, 14, 15, 14, 12, 11, 10, 10};
    EXPECT_EQ(seen, expected);
    screen = &platform::use_headless();
}

// A paste (bracketed by the terminal) waiting in the input when the screen
// next reads a key.
TEST_F(Toolkit, APasteIsTypedIntoAnOpenLineEditor) {
    struct PasteCase {
        const char* name;
        const char* paste;
        std::vector<KeyWord> typed;  // after the paste
        int (*edit)(char* buf);
        const char* before;
        const char* after;
    } cases[] = {
        {"a frequency fills the decimal field and ends it", "451.12500", {},
         [](char* b) { return edit_decimal_field(24, 10, 9, 4, b); }, "400.00000", "451.12500"},
        {"a short paste, then typed keys", "45", keys("2\r"),
         [](char* b) { return edit_decimal_field(24, 10, 9, 4, b); }, "400.00000", "452.00000"},
        {"up to the field's length, the rest dropped", "abcdefghijk", {},
         [](char* b) { return edit_text_field(0, 24, 10, 8, 1, b); }, "        ", "ABCDEFGH"},
        {"the typed keys' checks: digits only", "1a2-3", {KEY_ENTER},
         [](char* b) { return edit_text_field(1, 24, 10, 5, 0, b); }, "00000", "12300"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[16] = {};
        std::memcpy(buf, c.before, std::strlen(c.before));
        for (KeyWord k : keys(c.paste)) screen->paste.push_back(k);
        script(c.typed);
        // Starts at a value other than EDIT_ACCEPTED, so an edit that never returned cannot pass
        // for an accepted one.
        int rc = -9;
        EXPECT_TRUE(run([&] { rc = c.edit(buf); }));
        EXPECT_EQ(rc, EDIT_ACCEPTED);
        EXPECT_EQ(std::string(buf, std::strlen(c.after)), c.after);
        // What did not fit is gone with the editor.
        script({KEY_ESC});
        // Leftover pasted characters would be returned here ahead of the scripted Esc.
        EXPECT_EQ(read_key(), KEY_ESC);
    }
}

TEST_F(Toolkit, APasteOutsideALineEditorIsDiscarded) {
    for (KeyWord k : keys("451")) screen->paste.push_back(k);
    script({KEY_DOWN, KEY_ENTER});
    // This wait must throw the paste away, not hold it back: the editor opened next would
    // otherwise take 451 and change the buffer.
    EXPECT_EQ(read_key(), KEY_DOWN);  // a screen waiting for a key: not for it
    char buf[10] = "400.00000";
    EXPECT_TRUE(run([&] { edit_decimal_field(24, 10, 9, 4, buf); }));
    EXPECT_EQ(std::string(buf), "400.00000");
}

TEST_F(Toolkit, APasteNeverAnswersAreYouSure) {
    for (KeyWord k : keys("y")) screen->paste.push_back(k);
    script(keys("n"));
    // A pasted y would confirm; the answer has to come from the n that was typed.
    EXPECT_EQ(ask_confirm(), CONFIRM_NO);
    EXPECT_TRUE(screen->script.empty());
}

// --- the memory line ---------------------------------------------------------

class MemoryLine : public testing_support::ModelTest {
protected:
    // Raises the totals together with the menu's own counts, because the gauge is tested on both.
    // The tag table is not filled, and there is no check against the limit of eight menus, so
    // callers must stay within it.
    void add_menu(int status_tags, int call_tags) {
        SelcallMenu& m = selcall_menus[selcall_menu_count++];
        m.status_tag_count = static_cast<uint8_t>(status_tags);
        m.call_tag_count = static_cast<uint8_t>(call_tags);
        total_status_tags += status_tags;
        total_call_tags += call_tags;
    }
    // Takes the next free group record; the caller keeps the groups and the channel total within
    // the family's limits.
    void add_group(int channels) {
        groups[group_count++].channel_count = static_cast<uint8_t>(channels);
        total_channel_count += channels;
    }
    std::string menus_shown() { return text(18, 2, 1); }
    std::string channels_shown() { return text(54, 2, 3); }
    std::string groups_shown() { return text(35, 2, 1); }
};

TEST_F(MemoryLine, EmptyProgram) {
    show_memory_left(0);
    EXPECT_EQ(menus_shown(), "8");
    if (several_groups()) {
        EXPECT_EQ(channels_shown(), "100");
        EXPECT_EQ(groups_shown(), "8");
    } else {
        EXPECT_EQ(channels_shown(), " 16");
    }
    // The flags are never negative in these tests, so a sum of 0 means that none of the three is
    // set.
    EXPECT_EQ(selcall_memory_full + channel_memory_full + tag_memory_full, 0);
    EXPECT_EQ(attr(18, 2), attr_status);
    EXPECT_EQ(platform::current_attr(), attr_normal);
}

TEST_F(MemoryLine, MenuSizesFollowThePackingRule) {
    // A menu with 8 tags takes 144 bytes, one without tags 64: with 100 channels
    // on A (1600 bytes), 1776 - 1600 = 176 are left before the menus.
    if (several_groups()) {
        add_group(100);
        show_memory_left(1);
        EXPECT_EQ(menus_shown(), "2");  // 176 / 60
        add_menu(4, 4);                 // 144 bytes: 32 left
        show_memory_left(1);
        // The 32 bytes left are too few for another menu, so the figure is 0 although seven menu
        // numbers are free; the full flag tells memory shortage from having used up the numbers.
        EXPECT_EQ(menus_shown(), "0");
        EXPECT_EQ(selcall_memory_full, 1);
        EXPECT_EQ(channel_memory_full, 1);
        EXPECT_EQ(text(74, 2, 3), "102");  // 110 - 8 tags, 32 >= 10 bytes left
        EXPECT_EQ(tag_memory_full, 0);
    } else {
        add_group(16);  // 256 bytes: 1520 left
        add_menu(0, 0);
        show_memory_left(0);
        // 1520 - 64 = 1456 bytes would hold many more menus, so here the limit of eight menus
        // decides: 8 - 1 = 7.
        EXPECT_EQ(menus_shown(), "7");
        EXPECT_EQ(channels_shown(), "  0");
        EXPECT_EQ(channel_memory_full, 1);
    }
}

TEST_F(MemoryLine, FullImageSetsTheFlags) {
    // Eight menus of many tags leave no room at all.
    for (int m = 0; m < 8; ++m) add_menu(5, 10);  // 56 + 135 = 191 -> 192 bytes each: 1536
    if (several_groups()) {
        add_group(15);  // 240 bytes: 1776 - 1536 - 240 = 0 left
        show_memory_left(1);
        EXPECT_EQ(menus_shown(), "0");
        EXPECT_EQ(channels_shown(), "  0");
        EXPECT_EQ(groups_shown(), "0");
        EXPECT_EQ(text(74, 2, 3), "  0");
        EXPECT_EQ(selcall_memory_full, 0);  // no menu left to add: the count is 0 anyway
        EXPECT_EQ(channel_memory_full, 1);
        EXPECT_EQ(tag_memory_full, 1);
    } else {
        add_group(15);
        show_memory_left(0);
        // One of the 16 channels is still unused, but 1536 + 240 bytes fill the 1776, so memory is
        // what brings the figure to 0.
        EXPECT_EQ(channels_shown(), "  0");
        EXPECT_EQ(channel_memory_full, 1);
        EXPECT_EQ(tag_memory_full, 0);  // family D never counts tags
    }
}

TEST_F(MemoryLine, GroupFigureOfFamilyA) {
    if (!several_groups()) GTEST_SKIP() << "no group figure for a family of one group";
    struct Case {
        int menus, groups, channels_each;  // menus of 8 tags, 144 bytes each
        const char* shown;
        const char* channels;
    } cases[] = {
        {0, 1, 10, "7", " 90"},  // 7 groups left, 90 channels left: the smaller
        {0, 7, 13, "1", "  9"},  // 9 channels left, 1 group left
        {0, 4, 25, "0", "  0"},  // 100 channels used
        {8, 1, 36, "3", "  3"},  // 48 bytes left: 3 channels, so no more than 3 groups
        {1, 1, 98, "2", "  2"},  // 64 bytes left, 2 channels left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menus << " menus, " << c.groups << " groups");
        // The helpers add to the counters, so each case needs a new program or it would build on
        // the one before.
        start_program();
        for (int m = 0; m < c.menus; ++m) add_menu(4, 4);
        for (int g = 0; g < c.groups; ++g) add_group(c.channels_each);
        show_memory_left(0);
        EXPECT_EQ(groups_shown(), c.shown);
        EXPECT_EQ(channels_shown(), c.channels);
        EXPECT_EQ(channel_memory_full, c.shown[0] == '0' ? 1 : 0);
    }
}

// The line draws what the pure gauge computes; the channel page asks the
// gauge, not a flag from the last drawing.
TEST_F(MemoryLine, FiguresAreWhatTheMemoryLineShows) {
    struct Case {
        const char* name;
        int menus, groups, channels_each;
    } cases[] = {
        {"empty", 0, 0, 0},
        {"some of everything", 2, 1, 10},
        {"full of menus", 8, 1, 15},
        {"all channels", 0, 1, program_family().channel_limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_whole_program();
        for (int m = 0; m < c.menus; ++m) add_menu(5, 10);
        for (int g = 0; g < c.groups; ++g) add_group(c.channels_each);
        // Cleared before the gauge is asked, so that any character it drew would be noticed; the
        // line itself is drawn only afterwards.
        platform::clear_screen();
        const MemoryLeft left = memory_left();
        EXPECT_EQ(text(1, 2, 80), std::string(80, ' ')) << "the computation draws nothing";
        // Tests that read the tag figure at column 74 pass 1 here.
        show_memory_left(1);
        EXPECT_EQ(text(18, 2, 1), std::to_string(left.selcall_menus));
        // The figure is right-aligned in three columns, as "  9", and stoi skips the leading
        // blanks.
        EXPECT_EQ(std::stoi(text(54, 2, 3)), left.channels);
        if (several_groups()) {
            EXPECT_EQ(text(35, 2, 1), std::to_string(left.groups));
            EXPECT_EQ(std::stoi(text(74, 2, 3)), left.tags);
        }
        EXPECT_EQ(selcall_memory_full != 0, left.selcall_full);
        EXPECT_EQ(channel_memory_full != 0, left.channel_full);
        EXPECT_EQ(tag_memory_full != 0, left.tag_full);
    }
}

TEST_F(MemoryLine, TitleAndMemoryLabels) {
    draw_title_line("PROGRAM RADIO");
    // Label and five blanks must make twelve characters, so a release label of any length but
    // seven breaks the columns after it.
    EXPECT_EQ(text(1, 1, 12), std::string(program_family().release_label) + "     ");
    EXPECT_EQ(platform::cell_at(13, 1).ch, 0xB3);
    EXPECT_EQ(text(16, 1, 27), program_family().program_title);
    EXPECT_EQ(platform::cell_at(45, 1).ch, 0xB3);
    // 31 characters from column 50 reach column 80, so a shorter title also wipes the end of a
    // longer one.
    EXPECT_EQ(text(50, 1, 31), "PROGRAM RADIO                  ");
    EXPECT_EQ(attr(80, 1), attr_title);
    draw_memory_line();
    EXPECT_EQ(text(1, 2, 21), "  Selcall Data :     ");
    // A family of one group leaves these 17 columns blank instead of closing the gap, so the
    // channel figures stay in the same columns for both families.
    EXPECT_EQ(text(22, 2, 17), several_groups() ? "Group Data :     " : std::string(17, ' '));
    EXPECT_EQ(text(39, 2, 19), "Channel Data :     ");
    EXPECT_EQ(attr(80, 2), attr_status);
}

}  // namespace
