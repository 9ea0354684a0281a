// The cursor tables of the channel page, per family.
#include <gtest/gtest.h>

#include "edit/page4_cursor.hpp"
#include "family/this_family.hpp"

using namespace channel_cursor;

namespace {

// Short names keep a table row in check() narrow enough to sit beside its neighbours.
constexpr ToneKind NONE = ToneKind::none, CTCSS = ToneKind::ctcss, DCS = ToneKind::dcs;

// One expected step: pressing key on item from, under the given tone kind, must land on item to.
// The flags default to the ordinary case, so a plain row has four values. Rows are filled by
// position, so the order of the fields matters: {NONE, 2, KEY_DOWN, 2, false, true, false} means
// no AUX, a group, but no channel.
struct Move {
    ToneKind tone;
    int from;
    KeyWord key;
    int to;
    bool aux = false;
    bool has_group = true;
    bool has_channel = true;
};

// Serves the failure trace alone; KEY_ENTER, which the family D table also tries, reads as "?".
const char* key_name(KeyWord k) {
    switch (k) {
    case KEY_UP: return "Up";
    case KEY_DOWN: return "Down";
    case KEY_LEFT: return "Left";
    case KEY_RIGHT: return "Right";
    default: return "?";
    }
}

// Calls move_item() directly, with no page or screen. EXPECT_EQ lets the remaining rows run after
// a mismatch.
void check(std::initializer_list<Move> moves) {
    for (const Move& m : moves) {
        // The trace lives for one pass of the loop, so a failure names its own row; the flags are
        // printed when they differ from the defaults.
        SCOPED_TRACE(testing::Message() << "tone " << static_cast<int>(m.tone) << " item " << m.from << " "
                                        << key_name(m.key) << (m.aux ? " AUX" : "")
                                        << (m.has_group ? "" : " no group") << (m.has_channel ? "" : " no channel"));
        Context c{.tone = m.tone, .aux = m.aux, .has_group = m.has_group, .has_channel = m.has_channel};
        EXPECT_EQ(move_item(m.from, m.key, c), m.to);
    }
}

TEST(Page4Cursor, FamilyD) {
    // The skip returns from the test. The table below is still compiled for the other families, as
    // this is no template.
    if constexpr (!family::IS_D) GTEST_SKIP() << "family D only";
    // Items 6 and 7 take part with a tone, 8 and 9 with DCS: Up from 10 gives 5, 7 or 9. Right
    // adds 9 and Left takes 9 away, held to the items in use: 16 would give 7, but without a tone
    // it gives 5, and 10 would give 1 but gives 2. With AUX, 17 and 18 are passed over, so 16 goes
    // down to 19.
    check({
        // Up
        {NONE, 2, KEY_UP, 2}, {NONE, 3, KEY_UP, 2}, {CTCSS, 7, KEY_UP, 6},
        {NONE, 10, KEY_UP, 5}, {CTCSS, 10, KEY_UP, 7}, {DCS, 10, KEY_UP, 9},
        {DCS, 19, KEY_UP, 18}, {DCS, 19, KEY_UP, 16, true}, {NONE, 17, KEY_UP, 16},
        // Down
        {NONE, 2, KEY_DOWN, 2, false, false, false}, {NONE, 2, KEY_DOWN, 2, false, true, false},
        {NONE, 2, KEY_DOWN, 3}, {NONE, 5, KEY_DOWN, 10}, {CTCSS, 5, KEY_DOWN, 6}, {CTCSS, 7, KEY_DOWN, 10},
        {DCS, 7, KEY_DOWN, 8}, {DCS, 9, KEY_DOWN, 10}, {NONE, 16, KEY_DOWN, 17}, {NONE, 16, KEY_DOWN, 19, true},
        {NONE, 18, KEY_DOWN, 19}, {NONE, 19, KEY_DOWN, 19},
        // Right
        {NONE, 2, KEY_RIGHT, 2, false, false, false}, {NONE, 2, KEY_RIGHT, 2, false, true, false},
        {NONE, 2, KEY_RIGHT, 11}, {NONE, 5, KEY_RIGHT, 14}, {DCS, 8, KEY_RIGHT, 17}, {DCS, 9, KEY_RIGHT, 18},
        {DCS, 8, KEY_RIGHT, 19, true}, {DCS, 9, KEY_RIGHT, 19, true}, {DCS, 7, KEY_RIGHT, 16, true},
        {NONE, 10, KEY_RIGHT, 10}, {NONE, 19, KEY_RIGHT, 19},
        // Left
        {NONE, 5, KEY_LEFT, 5}, {NONE, 10, KEY_LEFT, 2}, {NONE, 11, KEY_LEFT, 2}, {NONE, 13, KEY_LEFT, 4},
        {NONE, 14, KEY_LEFT, 5}, {NONE, 16, KEY_LEFT, 5}, {NONE, 19, KEY_LEFT, 5},
        {CTCSS, 15, KEY_LEFT, 6}, {CTCSS, 16, KEY_LEFT, 7}, {CTCSS, 17, KEY_LEFT, 7}, {CTCSS, 19, KEY_LEFT, 7},
        {DCS, 17, KEY_LEFT, 8}, {DCS, 18, KEY_LEFT, 9}, {DCS, 19, KEY_LEFT, 9}, {DCS, 19, KEY_LEFT, 9, true},
        // Other keys do not move
        {NONE, 3, KEY_ENTER, 3},
    });
}

TEST(Page4Cursor, FamilyA) {
    if constexpr (!family::IS_A) GTEST_SKIP() << "family A only";
    // Here the items run from 1 to 18, so Left from 10 really reaches 1. A group without a channel
    // opens item 2 but nothing beyond it. 18 less 9 is 9, which DCS keeps, while CTCSS falls back
    // to 7 and no tone to 5.
    check({
        // Up
        {NONE, 1, KEY_UP, 1}, {NONE, 2, KEY_UP, 1}, {NONE, 10, KEY_UP, 5}, {CTCSS, 10, KEY_UP, 7},
        {DCS, 10, KEY_UP, 9}, {NONE, 18, KEY_UP, 17},
        // Down
        {NONE, 1, KEY_DOWN, 1, false, false, false}, {NONE, 1, KEY_DOWN, 2, false, true, false},
        {NONE, 2, KEY_DOWN, 2, false, true, false}, {NONE, 2, KEY_DOWN, 3}, {NONE, 5, KEY_DOWN, 10},
        {CTCSS, 7, KEY_DOWN, 10}, {DCS, 7, KEY_DOWN, 8}, {DCS, 9, KEY_DOWN, 10}, {NONE, 17, KEY_DOWN, 18},
        {NONE, 18, KEY_DOWN, 18},
        // Right
        {NONE, 1, KEY_RIGHT, 1, false, false, false}, {NONE, 1, KEY_RIGHT, 1, false, true, false},
        {NONE, 1, KEY_RIGHT, 10}, {NONE, 2, KEY_RIGHT, 2, false, true, false}, {NONE, 2, KEY_RIGHT, 11},
        {DCS, 8, KEY_RIGHT, 17}, {DCS, 9, KEY_RIGHT, 18}, {NONE, 12, KEY_RIGHT, 12},
        // Left
        {NONE, 9, KEY_LEFT, 9}, {NONE, 10, KEY_LEFT, 1}, {NONE, 11, KEY_LEFT, 2}, {NONE, 13, KEY_LEFT, 4},
        {NONE, 14, KEY_LEFT, 5}, {NONE, 18, KEY_LEFT, 5}, {CTCSS, 15, KEY_LEFT, 6}, {CTCSS, 17, KEY_LEFT, 7},
        {CTCSS, 18, KEY_LEFT, 7}, {DCS, 17, KEY_LEFT, 8}, {DCS, 18, KEY_LEFT, 9},
    });
}

}  // namespace
