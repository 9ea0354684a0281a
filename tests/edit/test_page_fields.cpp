// The shared field machinery: stepping, showing values out of range, cursor
// movement with hidden fields, and the common editor's store and cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "edit/page_fields.hpp"
#include "edit/pages.hpp"
#include "edit_page_fixture.hpp"

using namespace page_fields;

namespace {

// Listed values step from entry to entry, so 5 goes right to 10. The gap between 5 and 10 lets the
// by-one stepper be tested from 7, which moves right to 8 and reaches the list one unit at a time.
constexpr int SCAN[] = {4, 5, 10};
// The entries ascend, so a stored value between two of them has a neighbour on each side: 37 goes
// right to 50 and left to 0. 255 lies past the last entry and goes right to the first one.
constexpr int TIMER[] = {0, 50, 100, 150, 200, 250};

// Half of the rows start inside the stepper's set of values and pin the wrap at its ends. The
// others start from a stored value outside it, where the direction of the key decides which end is
// taken: 40 in a range of 0 to 16 goes left to 16 and right to 0.
TEST(StepValue, StepsWrapAndComeBackIntoRange) {
    const Stepper two{.kind = Step::two_choice};
    const Stepper timeout{.kind = Step::range, .lo = 0, .hi = 16};
    // With lo at 1 a stored 0 is already out of range. Left takes it to 29 and Right to 1, and
    // from 1 Left wraps to 29, so stepping cannot bring the 0 back.
    const Stepper off_time{.kind = Step::range, .lo = 1, .hi = 29};
    // The off value lies outside lo to hi and takes one place in the ring between the two ends:
    // 127, then 0xFF, then 0. A foreign 200 therefore goes right to 0xFF but left to 127.
    const Stepper scrambler{.kind = Step::range_or_off, .lo = 0, .hi = 127, .off = 0xFF};
    const Stepper scan{.kind = Step::cycle_by_one, .list = SCAN};
    const Stepper timer{.kind = Step::cycle, .list = TIMER};
    struct Case {
        const char* name;
        const Stepper* s;
        int from;
        KeyWord key;
        int to;
    } cases[] = {
        {"two-choice Left", &two, 1, KEY_LEFT, 0},
        {"two-choice Left stays", &two, 0, KEY_LEFT, 0},
        {"two-choice Right stays", &two, 1, KEY_RIGHT, 1},
        {"two-choice from a foreign 7", &two, 7, KEY_RIGHT, 1},
        {"range top wraps", &timeout, 16, KEY_RIGHT, 0},
        {"range bottom wraps", &timeout, 0, KEY_LEFT, 16},
        {"range above top, Left", &timeout, 40, KEY_LEFT, 16},
        {"range above top, Right", &timeout, 40, KEY_RIGHT, 0},
        {"off time Left from stored 0", &off_time, 0, KEY_LEFT, 29},
        {"off time Right from stored 0", &off_time, 0, KEY_RIGHT, 1},
        {"off time never back to 0", &off_time, 1, KEY_LEFT, 29},
        {"scrambler 127 to OFF", &scrambler, 127, KEY_RIGHT, 0xFF},
        {"scrambler OFF to 0", &scrambler, 0xFF, KEY_RIGHT, 0},
        {"scrambler 0 to OFF", &scrambler, 0, KEY_LEFT, 0xFF},
        {"scrambler OFF to 127", &scrambler, 0xFF, KEY_LEFT, 127},
        {"scrambler foreign 200 Left", &scrambler, 200, KEY_LEFT, 127},
        {"scrambler foreign 200 Right", &scrambler, 200, KEY_RIGHT, 0xFF},
        {"scan 10 wraps to 4", &scan, 10, KEY_RIGHT, 4},
        {"scan 4 wraps to 10", &scan, 4, KEY_LEFT, 10},
        {"scan 5 to 10", &scan, 5, KEY_RIGHT, 10},
        {"scan stored 3 Right", &scan, 3, KEY_RIGHT, 4},
        {"scan stored 3 Left", &scan, 3, KEY_LEFT, 2},
        {"scan stored 0 Left never below 0", &scan, 0, KEY_LEFT, 10},
        {"scan stored 7 Right", &scan, 7, KEY_RIGHT, 8},
        {"scan stored 200 Right", &scan, 200, KEY_RIGHT, 4},
        {"scan stored 200 Left", &scan, 200, KEY_LEFT, 10},
        {"timer 250 to OFF", &timer, 250, KEY_RIGHT, 0},
        {"timer OFF to 250", &timer, 0, KEY_LEFT, 250},
        {"timer foreign 37 Right", &timer, 37, KEY_RIGHT, 50},
        {"timer foreign 37 Left", &timer, 37, KEY_LEFT, 0},
        {"timer foreign 255 Right", &timer, 255, KEY_RIGHT, 0},
        {"other keys leave it", &timeout, 5, KEY_UP, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last row passes a key that is neither Left nor Right, and the value must come back
        // unchanged.
        EXPECT_EQ(step_value(*c.s, c.from, c.key), c.to);
    }
}

constexpr const char* ABC[] = {"AAA", "B  ", "C  "};

TEST(FormatValue, ValueOutsideTheChoicesShowsItsNumber) {
    // Only the choices are set, so the valid values are the indexes 0 to 2. The expected texts are
    // three characters wide for numbers too, which lets a number overwrite a choice completely.
    const Field f{.choices = ABC};
    char out[VALUE_TEXT_MAX + 1];
    format_value(f, 2, out);
    EXPECT_STREQ(out, "C  ");
    // 3 is the first index past the table, the value that an off-by-one bound check would let
    // through.
    format_value(f, 3, out);
    EXPECT_STREQ(out, "3  ");
    // A negative value needs its own check, because a test against the upper bound alone would
    // read in front of the table.
    format_value(f, -1, out);
    EXPECT_STREQ(out, "-1 ");
}

// The field table is constexpr and its hidden callback takes no arguments, so the test steers the
// callback through this variable.
bool hide_middle = false;
bool middle_hidden() { return hide_middle; }

// Five fields: 0 1 [2 3 hidden when asked] 4; 0 jumps right to 3, 4 left to 3.
constexpr Field CURSOR_FIELDS[] = {
    {.label = "A", .right = 3},
    {.label = "B", .right = NO_JUMP},
    {.label = "C", .hidden = middle_hidden, .right = 4},
    {.label = "D", .hidden = middle_hidden, .left = 0},
    {.label = "E", .left = 3},
};

// A jump whose target is hidden walks back to the nearest visible field before it. Right from 0
// aims at 3, finds 3 and 2 hidden and lands on 1; Left from 4 also aims at 3 and ends on 1. Up and
// Down pass over the hidden pair instead, and stay put at the ends of the table.
TEST(MoveCursor, UpDownSkipHiddenFieldsAndJumpsFallBackBeforeThem) {
    struct Case {
        const char* name;
        bool hidden;
        int from;
        KeyWord key;
        int to;
    } cases[] = {
        {"Down", false, 1, KEY_DOWN, 2},
        {"Down skips hidden", true, 1, KEY_DOWN, 4},
        {"Up skips hidden", true, 4, KEY_UP, 1},
        {"Down at the end stays", false, 4, KEY_DOWN, 4},
        {"Up at the start stays", false, 0, KEY_UP, 0},
        {"Right jump", false, 0, KEY_RIGHT, 3},
        {"Right into hidden lands before", true, 0, KEY_RIGHT, 1},
        {"Left jump", false, 4, KEY_LEFT, 3},
        {"Left into hidden lands before", true, 4, KEY_LEFT, 1},
        {"no jump", false, 1, KEY_RIGHT, 1},
        {"no Left table entry", false, 0, KEY_LEFT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback is asked during the move, so the flag has to be set before move_cursor is
        // called.
        hide_middle = c.hidden;
        EXPECT_EQ(move_cursor(CURSOR_FIELDS, c.from, c.key), c.to);
    }
    // The flag outlives the test, so it goes back to its initial value.
    hide_middle = false;
}

// The common editor on a plain model byte.
class CommonEditor : public edit_testing::EditPageTest {};

uint8_t probe = 0;
// The follow-up lambda has no captures and leaves its results here. The -1 is a value the editor
// cannot pass, since the field's range is 0 to 5.
int follow_ups = 0, follow_before = -1, follow_after = -1;
// 3 lies in the middle of the range, so stepping can reach and pass it while Enter on it is
// refused.
bool refuse_three(int v) { return v != 3; }

// The model byte, the range, the refusal and the follow-up are all supplied by this one field, so
// the editor is tested without a real page. The lambdas capture nothing, which is what lets them
// stand in a constexpr table.
constexpr Field PROBE{.label = "PROBE:", .label_col = 3, .row = 5, .value_col = 20, .prompt = 26,
                      .ref = [] { return &probe; }, .blank = 3,
                      .step = {.kind = Step::range, .lo = 0, .hi = 5},
                      .accept = refuse_three,
                      .follow_up = [](int b, int a) { ++follow_ups, follow_before = b, follow_after = a; }};

// Every case starts from 1. Two Lefts go 1, 0, 5. In the refused case two Rights reach 3, Enter
// does not store it, the next Right gives 4 and the second Enter stores that, so the follow-up
// still runs just once.
TEST_F(CommonEditor, EnterStoresShowsAndFollowsUpEscKeepsTheModel) {
    struct Case {
        const char* name;
        std::vector<KeyWord> keys;
        int stored;
        int follow_ups;
        const char* page_text;
    } cases[] = {
        {"Right Enter", {KEY_RIGHT, KEY_ENTER}, 2, 1, "2  "},
        {"wrap Left", {KEY_LEFT, KEY_LEFT, KEY_ENTER}, 5, 1, "5  "},
        {"Esc after stepping", {KEY_RIGHT, KEY_RIGHT, KEY_ESC}, 1, 0, "99 "},
        {"refused value keeps editing", {KEY_RIGHT, KEY_RIGHT, KEY_ENTER, KEY_RIGHT, KEY_ENTER}, 4, 1, "4  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe = 1;
        follow_ups = 0;
        // The page is seeded with a text the model does not hold. If it still reads 99 after Esc,
        // the editor has left the page alone and not merely redrawn the old value.
        print_at(20, 5, "99 ");
        script(c.keys);
        // A true result means the editor returned by itself. When the keys run out while it still
        // waits for one, run gives false, as the next test uses.
        ASSERT_TRUE(run([] { edit_field(PROBE); }));
        EXPECT_EQ(probe, c.stored);
        EXPECT_EQ(follow_ups, c.follow_ups);
        // Without a follow-up these two variables still hold what an earlier case left, so they
        // are compared only when a call was expected.
        if (c.follow_ups) {
            EXPECT_EQ(follow_before, 1);
            EXPECT_EQ(follow_after, c.stored);
        }
        EXPECT_EQ(text(20, 5, 3), c.page_text);
        // The 79 characters from column 2 reach column 80. The editor must leave its prompt and
        // entry rows blank however it ends, after a refusal too.
        for (int y = 22; y <= 24; ++y) EXPECT_EQ(text(2, y, 79), std::string(79, ' ')) << "row " << y;
    }
}

// The script stops after one key, which leaves the screen as it is while the editor waits. The
// step from 4 to 5 shows on row 24, while the model byte stays 4 because Enter was not pressed.
TEST_F(CommonEditor, WorkingCopyIsShownOnRow24InSelectAttribute) {
    probe = 4;
    script({KEY_RIGHT});
    EXPECT_FALSE(run([] { edit_field(PROBE); }));
    EXPECT_EQ(text(10, 24, 3), "5  ");
    EXPECT_EQ(attr(10, 24), attr_select);
    EXPECT_EQ(text(2, 23, 35), "Input Busy LED(CONTINUOUS,FLASHING)");
    EXPECT_EQ(probe, 4);
}

}  // namespace

namespace {

// The ranges are spelled out here apart from step_value, so that the table test does not judge the
// stepping code by its own results.
bool in_range(const Stepper& s, int v) {
    switch (s.kind) {
    case Step::two_choice: return v == 0 || v == 1;
    case Step::range: return v >= s.lo && v <= s.hi;
    case Step::range_or_off: return v == s.off || (v >= s.lo && v <= s.hi);
    case Step::cycle:
    // For both list kinds only the entries count. A value such as 8, which the by-one stepper
    // passes on its way to 10, is still out of range.
    case Step::cycle_by_one:
        for (int x : s.list)
            if (x == v) return true;
        return false;
    case Step::none: return true;
    }
    return false;
}

}  // namespace

#include "edit/page_tables.hpp"

// Any byte an image written elsewhere may hold is shown without leaving a
// table, and Left or Right bring it back into the field's range.
TEST(PageTables, EveryStoredByteShowsAndStepsBackIntoRange) {
    for (auto fields : {page1_fields(), page2_fields()}) {
        for (const Field& f : fields) {
            SCOPED_TRACE(f.label);
            for (int v = 0; v <= 255; ++v) {
                char out[VALUE_TEXT_MAX + 1];
                format_value(f, v, out);
                EXPECT_LE(std::strlen(out), 16u) << v;
                // A field without a step has no range to come back to, so only its text is
                // checked.
                if (f.step.kind == Step::none) continue;
                for (KeyWord key : {KEY_LEFT, KEY_RIGHT}) {
                    int x = v;
                    // A by-one stepper may need several keys, as from 7 over 8 and 9 to 10. The
                    // limit of 256 turns a stepper that never gets back into a failed check and
                    // not an endless loop.
                    for (int n = 0; n < 256 && !in_range(f.step, x); ++n) x = step_value(f.step, x, key);
                    EXPECT_TRUE(in_range(f.step, x)) << v;
                    // One more step from a value in range must stay in range, which covers the
                    // wrap at the ends.
                    EXPECT_TRUE(in_range(f.step, step_value(f.step, x, key))) << v;
                }
            }
        }
    }
}

// Fills the records with erased bytes; puts back what the resets do not touch.
class ErasedImage : public edit_testing::EditPageTest {
protected:
    void SetUp() override {
        // The base fixture sets up first, so the copies hold the state it leaves. TearDown runs in
        // the reverse order and restores them before the base cleans up.
        EditPageTest::SetUp();
        saved_common = common_data;
        saved_dtmf = dtmf_data;
        saved_initial = initial_data;
    }
    void TearDown() override {
        common_data = saved_common;
        dtmf_data = saved_dtmf;
        initial_data = saved_initial;
        EditPageTest::TearDown();
    }
    CommonData saved_common;
    DtmfData saved_dtmf;
    InitialData saved_initial;
};

TEST_F(ErasedImage, PagesDrawAndEditFromAllOnesModel) {
    std::memset(&common_data, 0xFF, sizeof common_data);
    std::memset(&dtmf_data, 0xFF, sizeof dtmf_data);
    std::memset(&initial_data, 0xFF, sizeof initial_data);
    // This count is the one value not left at all ones, so the pages draw for a model without
    // groups.
    common_data.group_count = 0;
    // Both pages draw, and every field's editor steps from the erased values.
    for (auto [fields, page] : {std::pair{page1_fields(), &edit_page_1}, std::pair{page2_fields(), &edit_page_2}}) {
        script({});
        // With no keys in the script the page can only draw and wait, so false is the expected
        // result.
        EXPECT_FALSE(run([page] { page(); }));
        for (const Field& f : fields) {
            SCOPED_TRACE(f.label);
            // Fields differ in whether Enter or a later Esc ends their editor, so the result of
            // run is not checked here. The point is that each editor gets through the keys.
            script({KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_ESC, KEY_ESC});
            run([&f] { edit_field(f); });
        }
    }
}

// A value stored beyond its field's range can show wider than the field's
// blanks (a TX timeout code of 200 reads "3015"): one step of the common
// editor must cover all of the old text, on row 24 and on the page.
TEST_F(ErasedImage, SteppingAWideValueLeavesNoStaleCharacters) {
    // Builds the text that must stand at the position: the new value, padded with blanks to the
    // longer of the two texts. If the old text had four characters and the new one three, the
    // fourth must now be a blank.
    auto shows_only = [this](const Field& f, int x, int y, int old_value, int new_value) {
        char old_text[VALUE_TEXT_MAX + 1], new_text[VALUE_TEXT_MAX + 1];
        format_value(f, old_value, old_text);
        format_value(f, new_value, new_text);
        std::string expected = new_text;
        expected.resize(std::max(std::strlen(old_text), std::strlen(new_text)), ' ');
        return text(x, y, static_cast<int>(expected.size())) == expected;
    };
    for (auto fields : {page1_fields(), page2_fields()}) {
        for (const Field& f : fields) {
            // Left out are fields with an editor of their own, without a step, without a value
            // column or hidden at the moment, as the checks below need the common editor and a
            // place on the page.
            if (f.edit || f.step.kind == Step::none || f.value_col == 0 || is_hidden(f)) continue;
            SCOPED_TRACE(f.label);
            for (int v = 0; v <= 255; ++v) {
                set_field_value(f, v);
                const int stepped = step_value(f.step, v, KEY_RIGHT);
                select_attr(attr_normal);
                // Each value starts on a clear screen, so characters found later come from this
                // value and not from the one before.
                clear_screen();
                show_field_value(f);
                // On row 24 while the editor runs ...
                script({KEY_RIGHT});
                // The keys run out before Enter, so the model still holds v and the second run
                // below starts from the same value.
                run([&f] { edit_field(f); });
                if (!shows_only(f, ENTRY_COL, ENTRY_ROW, v, stepped)) {
                    ADD_FAILURE() << "stored " << v << ", the editor shows: " << row(ENTRY_ROW);
                    // One failure for each field is enough, as the remaining values would mostly
                    // repeat it.
                    break;
                }
                // ... and on the page once stored.
                script({KEY_RIGHT, KEY_ENTER});
                run([&f] { edit_field(f); });
                // The page then rightly keeps its old text, so there is no new text to compare.
                if (field_value(f) != stepped) continue;  // refused with its message
                if (!shows_only(f, f.value_col, f.row, v, stepped)) {
                    ADD_FAILURE() << "stored " << v << ", the page shows: " << row(f.row);
                    break;
                }
            }
        }
    }
}
