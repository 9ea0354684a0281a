/*
 * Drives the status and call tag editors and the tag screen with scripted keys, then checks the
 * screen, the tag table and the counts together. All menus share one table, and an entry with menu
 * number 0 is free. The editors take a menu index from 0, while the table stores that index plus
 * 1. Each menu's counts and the two totals must move in step with the table, and some tests break
 * that agreement on purpose. A script is set before each run, which gives true when the code
 * returned by itself and false when it still waited for a key.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "edit/tags.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "support/fixture.hpp"

namespace {

using testing_support::keys;

class TagTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        selcall_menu_count = 3;
        // A free entry is menu number 0 with eight blanks as its text, and the removal tests
        // expect the same state again.
        for (Tag& t : tags) t = Tag{0, 0, 0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
        for (SelcallMenu& m : selcall_menus) m.status_tag_count = m.call_tag_count = 0;
        total_status_tags = total_call_tags = 0;
        tag_memory_full = 0;
    }

    // Puts a tag straight into the table, keeping the counts.
    void put_tag(int index, int menu, uint8_t kind, int number, const char* text) {
        Tag& t = tags[index];
        // The number is stored from 1, which keeps 0 for free entries.
        t.menu_number = static_cast<uint8_t>(menu + 1);
        t.kind = kind;
        t.number = static_cast<uint8_t>(number);
        // The text field holds eight characters padded with blanks and has no terminator. The text
        // passed in must therefore not be longer than eight.
        std::memset(t.text, ' ', 8);
        std::memcpy(t.text, text, std::strlen(text));
        if (kind == 0) {
            ++selcall_menus[menu].status_tag_count;
            ++total_status_tags;
        } else {
            ++selcall_menus[menu].call_tag_count;
            ++total_call_tags;
        }
    }

    // Counts the entries in the table itself, so a test can compare them with the stored counts.
    // The menu index starts from 0.
    int entries_of(int menu) {
        int n = 0;
        for (const Tag& t : tags) n += t.menu_number == menu + 1;
        return n;
    }

    // The parentheses matter: braces would build a list of the two values and not n copies of the
    // key.
    static std::vector<KeyWord> steps(KeyWord k, int n) { return std::vector<KeyWord>(n, k); }
    static std::string text8(const Tag& t) { return std::string(t.text, 8); }
};

// The number entry starts at 0, so three Rights select number 3. Menu index 1 is stored as owner
// 2, and the tag lands in entry 0 because the table is empty.
TEST_F(TagTest, StatusTagIsCreatedEditedAndRemovedByBlanking) {
    std::vector<KeyWord> k = steps(KEY_RIGHT, 3);
    k.push_back(KEY_ENTER);
    for (KeyWord w : keys("ALARM1")) k.push_back(w);
    k.push_back(KEY_ENTER);
    script(k);
    ASSERT_TRUE(run([] { edit_status_tag(1); }));
    EXPECT_EQ(tags[0].menu_number, 2);
    EXPECT_EQ(tags[0].kind, 0);
    EXPECT_EQ(tags[0].number, 3);
    EXPECT_EQ(text8(tags[0]), "ALARM1  ");
    EXPECT_EQ(selcall_menus[1].status_tag_count, 1);
    EXPECT_EQ(total_status_tags, 1);
    EXPECT_EQ(total_call_tags, 0);
    EXPECT_EQ(text(69, 17, 1), "3");
    EXPECT_EQ(text(69, 18, 8), "ALARM1  ");

    // Number 3 again offers ALARM1 for editing.
    k = steps(KEY_RIGHT, 3);
    k.push_back(KEY_ENTER);
    script(k);
    // The script ends when the text entry has just opened, so row 24 still shows the text offered
    // for editing.
    EXPECT_FALSE(run([] { edit_status_tag(1); }));
    EXPECT_EQ(text(10, 24, 8), "ALARM1  ");
    EXPECT_NE(row(23).find("Input Status Tag(MAX 8 CHARACTERS)"), std::string::npos);

    // Eight blanks remove it.
    k = steps(KEY_RIGHT, 3);
    k.push_back(KEY_ENTER);
    // No Enter follows the eight blanks and the editor still returns, so the eighth character
    // closes the entry. ALARM1 above has six characters and needs its Enter.
    for (KeyWord w : keys("        ")) k.push_back(w);
    script(k);
    ASSERT_TRUE(run([] { edit_status_tag(1); }));
    // Owner 0 and a blank text make the entry free again, and both the menu's count and the total
    // go back to 0.
    EXPECT_EQ(tags[0].menu_number, 0);
    EXPECT_EQ(text8(tags[0]), "        ");
    EXPECT_EQ(selcall_menus[1].status_tag_count, 0);
    EXPECT_EQ(total_status_tags, 0);
    EXPECT_EQ(text(69, 18, 8), "        ");
}

// From 0, Left wraps to 99. Left, Right, Right goes 99, 0, 1 and shows 01, and Enter alone takes
// 0, shown as 00.
TEST_F(TagTest, CallTagNumbersWrapAndShowTwoDigits) {
    struct Case {
        std::vector<KeyWord> moves;
        int number;
        const char* shown;
    };
    const std::vector<Case> table = {
        {{KEY_LEFT}, 99, "99"},
        {{KEY_LEFT, KEY_RIGHT, KEY_RIGHT}, 1, "01"},
        {{}, 0, "00"},
    };
    // The table is not cleared between the cases, so case i finds its new tag in entry i and the
    // counts reach 3 at the end.
    for (size_t i = 0; i < table.size(); ++i) {
        const Case& c = table[i];
        SCOPED_TRACE(c.shown);
        std::vector<KeyWord> k = c.moves;
        k.push_back(KEY_ENTER);
        for (KeyWord w : keys("CALL")) k.push_back(w);
        k.push_back(KEY_ENTER);
        script(k);
        ASSERT_TRUE(run([] { edit_call_tag(0); }));
        EXPECT_EQ(tags[i].kind, 1);
        EXPECT_EQ(tags[i].number, c.number);
        EXPECT_EQ(text(69, 15, 2), c.shown);
        EXPECT_EQ(text(69, 16, 8), "CALL    ");
    }
    EXPECT_EQ(selcall_menus[0].call_tag_count, 3);
    EXPECT_EQ(total_call_tags, 3);
    EXPECT_EQ(total_status_tags, 0);
}

// Left from 0 gives 9. The second edit then ends on 0 after Left and Right, which shows that the
// entry starts at 0 again: from a remembered 9 the same keys would end on 9.
TEST_F(TagTest, StatusNumbersWrapBetweenNineAndZero) {
    script({KEY_LEFT, KEY_ENTER, KEY_ESC});
    ASSERT_TRUE(run([] { edit_status_tag(0); }));
    EXPECT_EQ(text(69, 17, 1), "9");
    script({KEY_LEFT, KEY_RIGHT});
    EXPECT_FALSE(run([] { edit_status_tag(0); }));
    EXPECT_EQ(text(10, 24, 1), "0");
}

// Number 2 exists and number 1 does not. Esc in the number entry or in the text of number 2 keeps
// OLD, even after an X was typed. Esc in the text of the new number 1 must leave no entry and no
// count behind.
TEST_F(TagTest, EscapesKeepOrDropAsTheTagDeserves) {
    put_tag(0, 0, 0, 2, "OLD");
    struct Case {
        const char* name;
        std::vector<KeyWord> keys;
        int status_tags;
        const char* old_text;
    };
    const std::vector<Case> table = {
        {"esc in the number entry", {KEY_RIGHT, KEY_RIGHT, KEY_ESC}, 1, "OLD     "},
        {"esc in the text of an existing tag", {KEY_RIGHT, KEY_RIGHT, KEY_ENTER, 'X', KEY_ESC}, 1, "OLD     "},
        {"esc in the text of a new tag", {KEY_RIGHT, KEY_ENTER, KEY_ESC}, 1, "OLD     "},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        script(c.keys);
        ASSERT_TRUE(run([] { edit_status_tag(0); }));
        EXPECT_EQ(total_status_tags, c.status_tags);
        EXPECT_EQ(selcall_menus[0].status_tag_count, c.status_tags);
        EXPECT_EQ(entries_of(0), c.status_tags);
        EXPECT_EQ(text8(tags[0]), c.old_text);
        // Entry 1 is where the new tag would have gone, so it has to be free after every case.
        EXPECT_EQ(tags[1].menu_number, 0);
    }
}

// Entries 0 and 2 are taken, so the new tag must fill the gap at 1 and not go behind the last one.
// Only the call total grows, from 1 to 2.
TEST_F(TagTest, NewTagTakesTheFirstFreeEntry) {
    put_tag(0, 1, 0, 0, "A");
    put_tag(2, 1, 1, 5, "B");
    script({KEY_ENTER, 'N', KEY_ENTER});
    ASSERT_TRUE(run([] { edit_call_tag(0); }));
    EXPECT_EQ(tags[1].menu_number, 1);
    EXPECT_EQ(tags[1].kind, 1);
    EXPECT_EQ(text8(tags[1]), "N       ");
    EXPECT_EQ(total_call_tags, 2);
    EXPECT_EQ(total_status_tags, 1);
}

TEST_F(TagTest, FullTableRefusesNewTagsButEditsExistingOnes) {
    // Entries 0 to 99 become the first menu's call tags 0 to 99. The rest become the second menu's
    // status tags, numbered from 0 again, so its status tag 1 is entry 101.
    for (int i = 0; i < MAX_TAGS; ++i) put_tag(i, i < 100 ? 0 : 1, i < 100 ? 1 : 0, i < 100 ? i : i - 100, "T");
    ASSERT_EQ(total_status_tags + total_call_tags, MAX_TAGS);
    EXPECT_FALSE(tag_room_left());

    // Menu 3 has no tags: Enter does nothing and the number entry stays open.
    script({KEY_ENTER, KEY_ENTER});
    // False means the editor was still waiting after both Enters, so neither of them opened the
    // text entry.
    EXPECT_FALSE(run([] { edit_status_tag(2); }));
    EXPECT_EQ(entries_of(2), 0);
    EXPECT_NE(row(23).find("Input Status Number(0-9)"), std::string::npos);
    script({KEY_ENTER, KEY_ESC});
    EXPECT_TRUE(run([] { edit_call_tag(2); }));
    EXPECT_EQ(entries_of(2), 0);
    EXPECT_EQ(total_status_tags + total_call_tags, MAX_TAGS);

    // An existing tag takes a new text, and can be removed.
    script({KEY_RIGHT, KEY_ENTER, 'Z', KEY_ENTER});
    ASSERT_TRUE(run([] { edit_status_tag(1); }));
    EXPECT_EQ(text8(tags[101]), "Z       ");
    std::vector<KeyWord> k = {KEY_RIGHT, KEY_ENTER};
    for (KeyWord w : keys("        ")) k.push_back(w);
    script(k);
    ASSERT_TRUE(run([] { edit_status_tag(1); }));
    EXPECT_EQ(tags[101].menu_number, 0);
    // The table was filled with ten status tags for this menu, and removing one leaves nine. That
    // single free entry makes room for a new tag again.
    EXPECT_EQ(total_status_tags, 9);
    EXPECT_EQ(selcall_menus[1].status_tag_count, 9);
    EXPECT_TRUE(tag_room_left());
}

// The table is empty here, so the refusal comes from the flag alone.
TEST_F(TagTest, MemoryFullFlagRefusesNewTags) {
    tag_memory_full = 1;
    script({KEY_ENTER, KEY_ESC});
    EXPECT_TRUE(run([] { edit_status_tag(0); }));
    EXPECT_EQ(total_status_tags, 0);
    EXPECT_EQ(entries_of(0), 0);
}

TEST_F(TagTest, MenuIndexOutsideTheTableDoesNothing) {
    script({});
    // One index lies below the table and one above it. The script is empty, so a true result also
    // proves that no key was awaited and no screen stayed open.
    for (int m : {-1, 8}) {
        EXPECT_TRUE(run([m] { edit_status_tag(m); }));
        EXPECT_TRUE(run([m] { edit_call_tag(m); }));
        EXPECT_TRUE(run([m] { show_tag_screen(m); }));
    }
}

// Removing index 1 frees the entries with owner 2 and lowers owner 3 to 2, while owner 1 stays.
// Entries keep their places, so gaps remain at 1, 3 and 5. Of three status and three call tags,
// two and one are left.
TEST_F(TagTest, RemovingAMenusTagsRenumbersTheLaterMenus) {
    put_tag(0, 0, 0, 1, "M1");
    put_tag(1, 1, 0, 1, "M2S");
    put_tag(2, 2, 1, 7, "M3C");
    put_tag(3, 1, 1, 4, "M2C");
    put_tag(4, 2, 0, 3, "M3S");
    put_tag(5, 1, 1, 9, "M2C2");
    remove_menu_tags(1);
    const uint8_t owners[] = {1, 0, 2, 0, 2, 0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tags[i].menu_number, owners[i]);
        if (owners[i] == 0) {
            EXPECT_EQ(text8(tags[i]), "        ");
            EXPECT_EQ(tags[i].kind, 0);
            EXPECT_EQ(tags[i].number, 0);
        }
    }
    EXPECT_EQ(total_status_tags, 2);
    EXPECT_EQ(total_call_tags, 1);
}

TEST_F(TagTest, RemovingTagsNeverWrapsTheTotals) {
    put_tag(0, 0, 1, 1, "X");
    total_call_tags = 0;  // a decoded image whose counts disagree with its table
    // One entry is removed while the total already says 0. The total must stop there, because
    // counting down further would wrap it to a large number.
    remove_menu_tags(0);
    EXPECT_EQ(total_call_tags, 0);
}

// The only tag belongs to another menu, so the message must appear and OTHER must not. Enter and x
// are passed over, and only Esc ends the screen.
TEST_F(TagTest, TagScreenWithoutTagsWaitsForEsc) {
    put_tag(0, 1, 0, 1, "OTHER");
    script({KEY_ENTER, 'x', KEY_ESC});
    ASSERT_TRUE(run([] { show_tag_screen(0); }));
    EXPECT_EQ(text(30, 10, 16), "NO TAG AVAILABLE");
    EXPECT_EQ(text(50, 1, 22), "STATUS & CALL TAG     ");
    EXPECT_EQ(text(2, 3, 12), "STATUS TAG :");
    EXPECT_EQ(attr(2, 3), ATTR_HEADING);
    EXPECT_EQ(text(2, 6, 12), "CALL TAG   :");
    EXPECT_EQ(text(2, 25, 26), "Esc = Back To Selcall Menu");
    EXPECT_FALSE(screen_contains("OTHER"));
}

// An item is 15 characters wide: the digit, three for the colon and its blanks, eight of text and
// three blanks. Five of them fill the 75 columns that the line test reads.
std::string status_item(int n, const std::string& t) {
    char b[32];
    std::snprintf(b, sizeof b, "%1d : %-8s   ", n, t.c_str());
    return b;
}

// An item is 11 characters wide, or 13 with the gap. The last item of a full line has no gap, so
// six take 6 * 13 - 2 = 76 columns.
std::string call_item(int n, const std::string& t, bool gap) {
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%-8s%s", n, t.c_str(), gap ? "  " : "");
    return b;
}

// Seven status tags must break into 5 and 2, and thirteen call tags into 6, 6 and 1. The other
// menu's tags between them must neither show nor use up a place in a line.
TEST_F(TagTest, TagScreenBreaksLinesAtFiveStatusAndSixCallTags) {
    // Menu 1's tags interleaved with another menu's, in table order.
    int index = 0;
    for (int s = 0; s < 7; ++s) {
        put_tag(index++, 0, 0, s, ("ST" + std::to_string(s)).c_str());
        put_tag(index++, 1, 0, s, "NOTMINE");
    }
    for (int c = 0; c < 13; ++c) put_tag(index++, 0, 1, 80 + c, ("CA" + std::to_string(c)).c_str());
    script({KEY_ESC});
    ASSERT_TRUE(run([] { show_tag_screen(0); }));

    EXPECT_EQ(text(15, 3, 2), "7 ");
    std::string row4, row5;
    for (int s = 0; s < 5; ++s) row4 += status_item(s, "ST" + std::to_string(s));
    for (int s = 5; s < 7; ++s) row5 += status_item(s, "ST" + std::to_string(s));
    EXPECT_EQ(text(3, 4, 75), row4);
    EXPECT_EQ(text(3, 5, 30), row5);
    // Two items from column 3 take 30 columns, so column 33 is the first that must be blank.
    EXPECT_EQ(text(33, 5, 10), std::string(10, ' '));

    EXPECT_EQ(text(15, 6, 3), "13 ");
    std::string rows[3];
    // c / 6 picks the line and c % 6 the place in it, where place 5 is the last and gets no gap.
    for (int c = 0; c < 13; ++c) rows[c / 6] += call_item(80 + c, "CA" + std::to_string(c), c % 6 != 5);
    EXPECT_EQ(rows[0].size(), 76u);
    EXPECT_EQ(text(3, 7, 76), rows[0]);
    EXPECT_EQ(text(3, 8, 76), rows[1]);
    EXPECT_EQ(text(3, 9, 13), rows[2]);
    EXPECT_EQ(text(3, 10, 20), std::string(20, ' '));
    EXPECT_FALSE(screen_contains("NOTMINE"));
    EXPECT_FALSE(screen_contains("NO TAG AVAILABLE"));
}

// One hundred tags at six to a line need 17 lines. Starting on row 7 the last one is row 23 and
// begins with tag 96, which keeps clear of the key help on row 25.
TEST_F(TagTest, TagScreenWithAllHundredCallTagsEndsOnRow23) {
    for (int c = 0; c < 100; ++c) put_tag(c, 0, 1, c, "C");
    script({KEY_ESC});
    ASSERT_TRUE(run([] { show_tag_screen(0); }));
    EXPECT_EQ(text(3, 23, 3), "96:");
    EXPECT_EQ(text(3, 22, 3), "90:");
    EXPECT_EQ(text(2, 25, 26), "Esc = Back To Selcall Menu");
}

// The counts claim far more status tags than the one in the table, and the menu owns 109 call
// tags. At six to a line those would need 19 lines and reach row 25 from row 7, so the screen has
// to stop before that.
TEST_F(TagTest, TagScreenSurvivesCountsThatDisagreeWithTheTable) {
    put_tag(0, 0, 0, 4, "REAL");
    selcall_menus[0].status_tag_count = 200;
    selcall_menus[0].call_tag_count = 120;
    for (int i = 1; i < MAX_TAGS; ++i) put_tag(i, 0, 1, i % 100, "MANY");
    script({KEY_ESC});
    ASSERT_TRUE(run([] { show_tag_screen(0); }));
    EXPECT_EQ(text(3, 4, 15), status_item(4, "REAL"));
    EXPECT_EQ(text(2, 25, 26), "Esc = Back To Selcall Menu");  // no line runs over the key help
}

}  // namespace
