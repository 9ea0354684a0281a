/*
 * Drives the SELCALL page of EDIT PROGRAM with scripted keys and checks the screen, the menu,
 * channel and tag data, and in the last tests the encoded radio image. Page3Test starts with no
 * menus; make_menus() fills in recognisable ones, path_to() builds the keys that reach a numbered
 * field, and run_page() plays them until the page returns or the keys run out. Data stays in
 * globals between runs of one test, so later runs continue from what earlier ones stored. Fields
 * beyond SELCALL NUMBER can be reached just while a menu is shown, so tests of those fields create
 * one first. Both families share the tests, with the additional fields of family A checked or
 * skipped by compile-time conditions.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "edit/pages.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "support/fixture.hpp"

namespace {

using testing_support::keys;

// Family A has three more fields at the end of the right column: 25 on row 13, 26 on row 15 and 27
// on row 17.
constexpr int LAST_FIELD = family::IS_A ? 27 : 24;

// Where each field's label sits (field numbers from 1).
int label_col(int n) { return n <= 16 ? 3 : 46; }
// Fields 1 to 16 fill rows 5 to 20 on the left. On the right, 17 stands on row 4 and 18 on row 6,
// because row 5 holds the tone frequency, which is shown but is no field; 25 is on row 13.
int label_row(int n) {
    if (n <= 16) return n + 4;
    if (n == 17) return 4;
    if (n <= 25) return n - 12;
    return n == 26 ? 15 : 17;
}

// n may be 0 and then gives an empty list, which path_to(1) and path_to(17) rely on. It must not
// be negative, as it becomes an unsigned size.
std::vector<KeyWord> repeat(KeyWord k, int n) { return std::vector<KeyWord>(n, k); }

// Joins key lists. A braced list cannot be an operand of +, so the callers spell out
// std::vector<KeyWord> around literal keys.
std::vector<KeyWord> operator+(std::vector<KeyWord> a, const std::vector<KeyWord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// From SELCALL NUMBER to field n, with a menu shown.
std::vector<KeyWord> path_to(int n) {
    // The left column is walked from the top. For the right one, Right jumps from field 1 to field
    // 17 first: field 27 takes Right and ten Downs. The page must start with the cursor on field
    // 1.
    if (n <= 16) return repeat(KEY_DOWN, n - 1);
    return std::vector<KeyWord>{KEY_RIGHT} + repeat(KEY_DOWN, n - 17);
}

// Holds the common start state and the helpers that plant menus, run the page and read the cursor
// position back from the screen.
class Page3Test : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (int m = 0; m < MAX_SELCALL_MENUS; ++m) reset_selcall_menu(m);
        // Any slot would do, as all have just been reset. The copy is the reference for tests that
        // compare a new or vacated menu with the defaults byte by byte.
        defaults = selcall_menus[7];
        selcall_menu_count = 0;
    }

    // Creates n menus, at most MAX_SELCALL_MENUS, with the RX IDs "1111", "2222" and so on. The ID
    // goes along when a menu is moved, so it tells afterwards which of the original menus sits in
    // a slot.
    void make_menus(int n) {
        selcall_menu_count = static_cast<uint16_t>(n);
        for (int m = 0; m < MAX_SELCALL_MENUS; ++m) reset_selcall_menu(m);
        for (int m = 0; m < n; ++m) {
            // Clears all eight places first, so that the ID is exactly four digits long.
            std::memset(selcall_menus[m].rx_id_number, 0, 8);
            std::memset(selcall_menus[m].rx_id_number, '1' + m, 4);
        }
    }

    // Takes the length explicitly, because the four digits are compared without relying on a
    // terminator.
    std::string rx_id(int m) { return std::string(selcall_menus[m].rx_id_number, 4); }

    // Runs the page with the keys; the page's result, or -1 when the keys ran out first.
    int run_page(const std::vector<KeyWord>& k) {
        script(k);
        // The assignment below happens just when the page returns; if the script ends first, -1
        // remains. A test expecting -1 therefore looks at a page that is still open.
        int rc = -1;
        run([&] { rc = edit_page_3(); });
        return rc;
    }

    // The field whose label is highlighted; 0 when none or several are.
    int highlighted_field() {
        // Looks at the first character of each label. Two highlighted labels give 0, so a
        // highlight left behind by a cursor move is not mistaken for a valid position.
        int found = 0;
        for (int n = 1; n <= LAST_FIELD; ++n) {
            if (attr(label_col(n), label_row(n)) != attr_select) continue;
            if (found) return 0;
            found = n;
        }
        return found;
    }

    SelcallMenu defaults{};
};

TEST_F(Page3Test, EscAndPgUpLeaveThePage) {
    EXPECT_EQ(run_page({KEY_ESC}), 1);
    EXPECT_EQ(run_page({KEY_PGUP}), 0);
    EXPECT_EQ(run_page({KEY_PGDN, KEY_ESC}), 1);  // Esc on page 4 goes straight back to the main menu
}

TEST_F(Page3Test, PageWithoutMenusShowsLabelsAndLocksTheCursor) {
    // With no menu the four cursor keys and F1 must all be without effect; the checks below find
    // the cursor on field 1 and no tag screen.
    EXPECT_EQ(run_page({KEY_DOWN, KEY_RIGHT, KEY_UP, KEY_LEFT, KEY_F1}), -1);
    // The blanks after the title belong to the check: the longer title of the tag screen starts at
    // the same column and would leave its end there.
    EXPECT_EQ(text(50, 1, 15), "EDIT PROGRAM   ");
    EXPECT_EQ(text(65, 1, 5), "(3/4)");
    EXPECT_EQ(text(1, 4, 16), "< SELCALL DATA >");
    EXPECT_EQ(attr(1, 4), ATTR_HEADING);
    EXPECT_EQ(text(3, 5, 22), "SELCALL NUMBER(1-8,D):");
    EXPECT_EQ(text(46, 4, 25), "SELCALL TONE STANDARD   :");
    EXPECT_EQ(text(46, 5, 25), "TONE FREQUENCY(Hz)      :");
    EXPECT_EQ(text(3, 20, 28), "TX ENABLE AFTER SEND IDENT :");
    EXPECT_EQ(text(2, 25, 76), "Esc = Back To Main Menu  , Page Down = Next Page  ,  Page Up = Previous Page");
    // The labels are drawn without a menu, but the value columns next to them stay empty.
    EXPECT_EQ(text(26, 5, 1), " ");
    EXPECT_EQ(text(72, 4, 6), "      ");
    EXPECT_EQ(text(26, 15, 3), "   ");
    EXPECT_EQ(highlighted_field(), 1);
    if constexpr (family::IS_A) {
        EXPECT_EQ(text(46, 13, 25), "EMERGENCY/PAGER SELECT  :");
        EXPECT_EQ(text(46, 16, 22), "CALL TAG             :");
        EXPECT_EQ(text(46, 18, 22), "STATUS TAG           :");
        EXPECT_EQ(text(58, 2, 13), "Status+Call :");
        // Free tags: status and call tags share one pool of 110.
        EXPECT_EQ(text(74, 2, 3), "110");
    } else {
        // Family D leaves the places of the additional fields and of the tag counter blank.
        EXPECT_EQ(text(46, 13, 34), std::string(34, ' '));
        EXPECT_EQ(text(46, 15, 34), std::string(34, ' '));
        EXPECT_EQ(text(46, 18, 34), std::string(34, ' '));
        EXPECT_EQ(text(58, 2, 23), std::string(23, ' '));
    }
    EXPECT_FALSE(screen_contains("STATUS & CALL TAG"));
}

TEST_F(Page3Test, FirstMenuIsCreatedWithTheDefaults) {
    // The chooser offers 1 and D only.
    EXPECT_EQ(run_page({KEY_ENTER}), -1);
    EXPECT_EQ(text(10, 24, 1), "1");
    EXPECT_NE(row(23).find("Input Selcall Number(1-8,D:DELETE)"), std::string::npos);
    // Without menus the choice is a ring of two, the new menu 1 and D, so a second Right is back
    // at 1.
    EXPECT_EQ(run_page({KEY_ENTER, KEY_RIGHT}), -1);
    EXPECT_EQ(text(10, 24, 1), "D");
    EXPECT_EQ(run_page({KEY_ENTER, KEY_RIGHT, KEY_RIGHT}), -1);
    EXPECT_EQ(text(10, 24, 1), "1");
    // Stepping through the numbers creates nothing; a menu comes into being with the accepting
    // Enter.
    EXPECT_EQ(selcall_menu_count, 0);

    // The first Enter opens the chooser, the second accepts the offered 1. Down then shows that
    // the cursor has been released.
    EXPECT_EQ(run_page({KEY_ENTER, KEY_ENTER, KEY_DOWN}), -1);
    EXPECT_EQ(selcall_menu_count, 1);
    EXPECT_EQ(std::memcmp(&selcall_menus[0], &defaults, sizeof defaults), 0);
    EXPECT_EQ(text(26, 5, 1), "1");
    // The defaults as the page shows them.
    struct Place {
        int col, row;
        const char* text;
    };
    // The trailing blanks in the texts are compared too, so remains of a longer value would be
    // found.
    for (const Place& p : std::vector<Place>{{72, 4, "CCIR  "},
                                             {72, 6, "100"},
                                             {72, 7, "500 "},
                                             {72, 8, "200 "},
                                             {72, 9, "200 "},
                                             {72, 10, "10 "},
                                             {72, 11, "OFF"},
                                             {72, 12, "OFF"},
                                             {26, 7, "S                 "},
                                             {26, 14, "OFF             "},
                                             {26, 16, "OFF"},
                                             {32, 19, "ON "},
                                             {32, 20, "ON "}}) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(text(p.col, p.row, static_cast<int>(std::strlen(p.text))), p.text);
    }
    if constexpr (family::IS_A) {
        EXPECT_EQ(text(72, 13, 9), "EMERGENCY");
    }
    EXPECT_EQ(highlighted_field(), 2);  // the cursor may leave SELCALL NUMBER now
    EXPECT_EQ(text(2, 23, 40), std::string(40, ' '));
}

// The chooser is a ring of the existing numbers, the next free one and D. With three menus, Right
// from 1 passes 2, 3, 4 and D and returns to 1. With eight there is no next number, and D follows
// 8 directly.
TEST_F(Page3Test, ChooserOffersTheMenusInUseAndOneMore) {
    struct Case {
        int menus;
        std::vector<KeyWord> moves;
        const char* shown;
    };
    const std::vector<Case> table = {
        {3, repeat(KEY_RIGHT, 3), "4"},
        {3, repeat(KEY_RIGHT, 4), "D"},
        {3, repeat(KEY_RIGHT, 5), "1"},
        {3, {KEY_LEFT}, "D"},
        {3, {KEY_LEFT, KEY_LEFT}, "4"},
        {8, repeat(KEY_RIGHT, 7), "8"},
        {8, repeat(KEY_RIGHT, 8), "D"},
        {8, {KEY_LEFT, KEY_LEFT}, "8"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::to_string(c.menus) + " menus, shown " + c.shown);
        // Each case starts from fresh menus with the first one shown, so the moves count from 1.
        make_menus(c.menus);
        EXPECT_EQ(run_page(std::vector<KeyWord>{KEY_ENTER} + c.moves), -1);
        EXPECT_EQ(text(10, 24, 1), c.shown);
    }
    // Accepting 4 of 3 creates menu 4.
    make_menus(3);
    EXPECT_EQ(run_page(std::vector<KeyWord>{KEY_ENTER} + repeat(KEY_RIGHT, 3) + std::vector<KeyWord>{KEY_ENTER}), -1);
    EXPECT_EQ(selcall_menu_count, 4);
    EXPECT_EQ(text(26, 5, 1), "4");
    // The new menu holds plain defaults, not a copy of the menu that was shown before.
    EXPECT_EQ(std::memcmp(&selcall_menus[3], &defaults, sizeof defaults), 0);
}

TEST_F(Page3Test, MenusAreCreatedOneToEight) {
    // Creates menu 1. The chooser then starts at the menu on show, so in each round below one
    // Right from m - 1 reaches the new number m.
    std::vector<KeyWord> k = {KEY_ENTER, KEY_ENTER};
    for (int m = 2; m <= 8; ++m) k = k + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER};
    k = k + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT};
    EXPECT_EQ(run_page(k), -1);
    EXPECT_EQ(selcall_menu_count, 8);
    EXPECT_EQ(text(26, 5, 1), "8");
    EXPECT_EQ(text(10, 24, 1), "D");  // nothing beyond 8
    // The memory line gives the number of menus that still fit, none after the eighth.
    EXPECT_EQ(text(18, 2, 1), "0");
}

TEST_F(Page3Test, NoNewMenuWhileSelcallMemoryIsFull) {
    if constexpr (family::IS_D) GTEST_SKIP() << "family D channels never fill the image";
    make_menus(2);
    group_count = 1;
    // Sets the channel counts directly instead of entering 100 channels; the group count and the
    // total have to agree.
    groups[0].channel_count = 100;
    total_channel_count = 100;
    EXPECT_EQ(run_page({KEY_ENTER, KEY_RIGHT}), -1);
    // The flag is raised while the page runs. The chooser then leaves out the new number 3, so
    // Right goes from 1 to 2 and from there to D.
    EXPECT_EQ(selcall_memory_full, 1);
    EXPECT_EQ(text(10, 24, 1), "2");
    EXPECT_EQ(run_page({KEY_ENTER, KEY_RIGHT, KEY_RIGHT}), -1);
    EXPECT_EQ(text(10, 24, 1), "D");
    EXPECT_EQ(selcall_menu_count, 2);
}

// Menu 2 of 4 goes: later menus, their tags and their channels move down.
TEST_F(Page3Test, DeletingAMenuRenumbersChannelsAndTags) {
    make_menus(4);
    const int group_total = family::IS_A ? 2 : 1;
    group_count = group_total;
    for (int g = 0; g < group_total; ++g) {
        groups[g].channel_count = 4;
        groups[g].emergency_channel = NOT_SET;
        for (int c = 0; c < 4; ++c) groups[g].channels[c] = ChannelRecord{};
    }
    // Channels store the menu as an index from 0. Index 1 is the menu to be deleted, 2 and 3 must
    // each drop by one, and 0 must stay, so each possible outcome occurs once.
    const uint8_t menu_of_channel[4] = {2, 1, 3, 0};
    for (int c = 0; c < 4; ++c) {
        groups[0].channels[c].selcall_enable = 1;
        groups[0].channels[c].selcall_menu_number = menu_of_channel[c];
    }
    groups[0].channels[1].emergency_channel_flag = 1;  // the emergency channel through menu 2
    // Emergency channels are numbered from 1, so 2 means channels[1].
    groups[0].emergency_channel = 2;
    if constexpr (family::IS_A) {
        // A second group, whose emergency channel uses a surviving menu: the index must change
        // from 3 to 2 while flag and emergency channel are kept.
        groups[1].channels[0].selcall_enable = 1;
        groups[1].channels[0].selcall_menu_number = 3;
        groups[1].channels[0].emergency_channel_flag = 1;
        groups[1].emergency_channel = 1;
    }
    // Tags of menus 1, 2, 2 and 4 (kinds mixed).
    for (Tag& t : tags) t = Tag{0, 0, 0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
    // Unlike channels, tags count their menus from 1, with 0 for a free tag. The second member is
    // the kind, 0 for status and 1 for call.
    tags[0] = Tag{2, 0, 1, {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
    tags[1] = Tag{1, 1, 5, {'B', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
    tags[2] = Tag{2, 1, 7, {'C', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
    tags[3] = Tag{4, 0, 3, {'D', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
    // The counts per menu and the two totals must match the tags planted above, as the test fills
    // the table without the tag editor.
    selcall_menus[0].call_tag_count = 1;
    selcall_menus[1].status_tag_count = 1;
    selcall_menus[1].call_tag_count = 1;
    selcall_menus[3].status_tag_count = 1;
    total_status_tags = 2;
    total_call_tags = 2;

    // Choose menu 2, then D, then yes.
    const std::vector<KeyWord> k = {KEY_ENTER, KEY_RIGHT, KEY_ENTER, KEY_ENTER, KEY_LEFT, KEY_LEFT, KEY_ENTER,
                                    key_for_char('y')};
    // In the second chooser, which opens at 2, the two Lefts pass 1 and stop at D.
    EXPECT_EQ(run_page(k), -1);

    EXPECT_EQ(selcall_menu_count, 3);
    EXPECT_EQ(rx_id(0), "1111");
    EXPECT_EQ(rx_id(1), "3333");
    EXPECT_EQ(rx_id(2), "4444");
    // The last menu moved down to slot 2, and the slot it left is reset instead of keeping a
    // second copy.
    EXPECT_EQ(std::memcmp(&selcall_menus[3], &defaults, sizeof defaults), 0);
    EXPECT_EQ(selcall_menus[2].status_tag_count, 1);  // the counts moved with their menus

    const ChannelRecord* ch = groups[0].channels;
    EXPECT_EQ(ch[0].selcall_enable, 1);
    EXPECT_EQ(ch[0].selcall_menu_number, 1);
    // The channel that used the deleted menu loses selcall altogether. It could raise its
    // emergency through that menu only, so its flag and the group's emergency channel are cleared
    // as well.
    EXPECT_EQ(ch[1].selcall_enable, 0);
    EXPECT_EQ(ch[1].selcall_menu_number, 0);
    EXPECT_EQ(ch[1].emergency_channel_flag, 0);
    EXPECT_EQ(groups[0].emergency_channel, NOT_SET);
    // Index 2 became 1 for channel 1 and index 3 became 2 here; index 0 lies before the deleted
    // menu and stays.
    EXPECT_EQ(ch[2].selcall_menu_number, 2);
    EXPECT_EQ(ch[3].selcall_enable, 1);
    EXPECT_EQ(ch[3].selcall_menu_number, 0);
    if constexpr (family::IS_A) {
        EXPECT_EQ(groups[1].channels[0].selcall_menu_number, 2);
        EXPECT_EQ(groups[1].channels[0].emergency_channel_flag, 1);
        EXPECT_EQ(groups[1].emergency_channel, 1);
    }

    // Both tags of menu 2 are released, the tag of menu 1 is untouched, and that of menu 4 now
    // belongs to menu 3.
    EXPECT_EQ(tags[0].menu_number, 0);
    EXPECT_EQ(tags[1].menu_number, 1);
    EXPECT_EQ(tags[2].menu_number, 0);
    EXPECT_EQ(tags[3].menu_number, 3);
    // One tag of each kind was released, so each total drops from 2 to 1.
    EXPECT_EQ(total_status_tags, 1);
    EXPECT_EQ(total_call_tags, 1);

    // The first menu is shown afterwards.
    EXPECT_EQ(text(26, 5, 1), "1");
    EXPECT_EQ(text(26, 6, 8), "1111    ");
}

TEST_F(Page3Test, DeletingAskedUntilYesOrNo) {
    make_menus(2);
    // Esc asks again; no keeps the menus.
    EXPECT_EQ(run_page({KEY_ENTER, KEY_LEFT, KEY_ENTER, KEY_ESC, key_for_char('n'), KEY_DOWN}), -1);
    EXPECT_EQ(selcall_menu_count, 2);
    EXPECT_EQ(highlighted_field(), 2);
}

TEST_F(Page3Test, DeletingTheLastOfEightMenus) {
    make_menus(8);
    // Menu 1 goes: the others move down and slot 8 gets the defaults.
    EXPECT_EQ(run_page({KEY_ENTER, KEY_LEFT, KEY_ENTER, key_for_char('y')}), -1);
    EXPECT_EQ(selcall_menu_count, 7);
    EXPECT_EQ(rx_id(0), "2222");
    EXPECT_EQ(rx_id(6), "8888");
    EXPECT_EQ(std::memcmp(&selcall_menus[7], &defaults, sizeof defaults), 0);
    EXPECT_EQ(text(18, 2, 1), "1");  // the memory line has room for a menu again
    EXPECT_EQ(text(26, 6, 4), "2222");
}

TEST_F(Page3Test, DeletingTheOnlyMenuEmptiesThePage) {
    make_menus(1);
    // Down and Right follow the deletion to prove that the cursor is locked again once no menu is
    // left.
    EXPECT_EQ(run_page({KEY_ENTER, KEY_LEFT, KEY_ENTER, key_for_char('y'), KEY_DOWN, KEY_RIGHT}), -1);
    EXPECT_EQ(selcall_menu_count, 0);
    EXPECT_EQ(text(26, 5, 1), " ");
    EXPECT_EQ(text(26, 6, 8), "        ");
    EXPECT_EQ(text(72, 4, 6), "      ");
    EXPECT_EQ(highlighted_field(), 1);

    // D while no menu is shown.
    EXPECT_EQ(run_page({KEY_ENTER, KEY_LEFT, KEY_ENTER}), -1);
    // There is nothing to delete, so the error comes at once without the yes or no question, and
    // the message is still waiting when the keys end.
    EXPECT_NE(row(22).find("DELETE ERROR !! Press any key to continue ..."), std::string::npos);
}

// Builds the expected jumps for each field and runs the page for every one. Left and Right are not
// exact opposites: in family A Right from 10 gives 26, but Left from 26 gives 11, the field on the
// same row 15.
TEST_F(Page3Test, CursorJumpsBetweenTheColumns) {
    make_menus(1);
    struct Case {
        int from;
        KeyWord key;
        int to;
    };
    std::vector<Case> table;
    for (int n = 1; n <= 16; ++n) {
        int right;
        // Family D pairs 1 to 8 with 17 to 24 and sends the longer rest of the left column to 24.
        // Family A gets down to 27, with 10 and 11 both leading to 26.
        if constexpr (family::IS_D)
            right = n <= 8 ? n + 16 : 24;
        else
            right = n <= 10 ? n + 16 : n <= 12 ? n + 15 : 27;
        table.push_back({n, KEY_RIGHT, right});
        table.push_back({n, KEY_LEFT, n});
    }
    for (int n = 17; n <= LAST_FIELD; ++n) {
        int left = n - 16;
        if constexpr (family::IS_A) left = n <= 25 ? n - 16 : n == 26 ? 11 : 13;
        table.push_back({n, KEY_LEFT, left});
        table.push_back({n, KEY_RIGHT, n});
    }
    // The vertical order runs on from 16 to 17 and back, and stops at both ends without wrapping.
    table.push_back({1, KEY_UP, 1});
    table.push_back({16, KEY_DOWN, 17});
    table.push_back({17, KEY_UP, 16});
    table.push_back({LAST_FIELD, KEY_DOWN, LAST_FIELD});
    for (const Case& c : table) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " key " + std::to_string(c.key));
        // A first run proves that the keys really reach the starting field; without that the
        // result of the jump would mean nothing, hence ASSERT.
        ASSERT_EQ(run_page(path_to(c.from)), -1);
        ASSERT_EQ(highlighted_field(), c.from);
        EXPECT_EQ(run_page(path_to(c.from) + std::vector<KeyWord>{c.key}), -1);
        EXPECT_EQ(highlighted_field(), c.to);
    }
}

TEST_F(Page3Test, F1OpensTheTagScreenInFamilyA) {
    make_menus(2);
    // Menu 2, field 10, F1, Esc.
    std::vector<KeyWord> k = {KEY_ENTER, KEY_RIGHT, KEY_ENTER};
    // Menu 2 and field 10 are chosen because neither is where the page starts, so a return that
    // restarts the page would be noticed.
    k = k + path_to(10) + std::vector<KeyWord>{KEY_F1};
    EXPECT_EQ(run_page(k), -1);
    if constexpr (family::IS_D) {
        EXPECT_FALSE(screen_contains("STATUS & CALL TAG"));
        // In family D, F1 does nothing, not even move the cursor.
        EXPECT_EQ(highlighted_field(), 10);
        return;
    }
    EXPECT_EQ(text(50, 1, 17), "STATUS & CALL TAG");
    EXPECT_EQ(text(30, 10, 16), "NO TAG AVAILABLE");
    // Repeats the whole path and adds Esc. The tag screen returns to the same menu and the same
    // field.
    EXPECT_EQ(run_page(k + std::vector<KeyWord>{KEY_ESC}), -1);
    EXPECT_EQ(text(1, 4, 16), "< SELCALL DATA >");
    EXPECT_EQ(text(26, 5, 1), "2");
    EXPECT_EQ(text(26, 6, 4), "2222");
    EXPECT_EQ(highlighted_field(), 10);
}

TEST_F(Page3Test, TagFieldsUpdateTheMemoryLine) {
    if constexpr (family::IS_D) GTEST_SKIP() << "family A only";
    make_menus(1);
    // The first Enter opens the editor, the second accepts tag code 00, and the text after it is
    // the name.
    EXPECT_EQ(run_page(path_to(26) + std::vector<KeyWord>{KEY_ENTER, KEY_ENTER} + keys("FIRE") +
                       std::vector<KeyWord>{KEY_ENTER}),
              -1);
    EXPECT_EQ(total_call_tags, 1);
    EXPECT_EQ(text(69, 15, 2), "00");
    EXPECT_EQ(text(69, 16, 8), "FIRE    ");
    // The new tag comes out of the shared pool: 110 - 1 = 109. The status tag added further down
    // takes it to 108.
    EXPECT_EQ(text(74, 2, 3), "109");
    // Right steps the status code from 0 to 1. The call tag of the first run still exists, so the
    // counter goes on from 109.
    EXPECT_EQ(run_page(path_to(27) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER} + keys("OK") +
                       std::vector<KeyWord>{KEY_ENTER}),
              -1);
    EXPECT_EQ(total_status_tags, 1);
    EXPECT_EQ(text(69, 17, 1), "1");
    EXPECT_EQ(text(74, 2, 3), "108");
}

TEST_F(Page3Test, CodeFieldsRunTheCodeEntry) {
    make_menus(1);
    // The field asks for the format first, and Right chooses DTMF; the code comes second. The
    // final Down shows that the entry has ended.
    EXPECT_EQ(run_page(path_to(3) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER} + keys("1E2F") +
                       std::vector<KeyWord>{KEY_ENTER, KEY_DOWN}),
              -1);
    EXPECT_EQ(selcall_menus[0].tx_id_number.code_format, 1);
    // Compares five bytes, so the terminator behind the code is covered. The explicit length is
    // needed because the literal would otherwise end at its NUL.
    EXPECT_EQ(std::string(selcall_menus[0].tx_id_number.code, 5), std::string("1E2F\0", 5));
    EXPECT_EQ(text(26, 7, 6), "D 1E2F");
    EXPECT_EQ(highlighted_field(), 4);
}

// Choosing a standard also sets its tone length. CCIR-2 is a choice of its own but no stored
// standard: it stores 0 like CCIR and differs by its 40 ms tones. From EEA on, the stored number
// is therefore one less than the number of Rights.
TEST_F(Page3Test, ToneStandardChoices) {
    struct Case {
        int rights;
        const char* shown;
        uint8_t standard;
        uint8_t tone_length;
        const char* length_shown;
    };
    const std::vector<Case> table = {
        {0, "CCIR  ", 0, 4, "100"}, {1, "CCIR-2", 0, 2, "40 "}, {2, "EEA   ", 1, 2, "40 "},
        {3, "ZVEI  ", 2, 3, "70 "}, {4, "ZVEI-S", 3, 3, "70 "}, {5, "ZVEI-D", 4, 3, "70 "},
        {6, "ZVEI-P", 5, 3, "70 "}, {7, "EIA   ", 6, 1, "33 "},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.shown);
        make_menus(1);
        selcall_menus[0].selcall_tone_standard = 0;
        // Length 0 is expected by no case, so a length that was not set along with the standard is
        // detected.
        selcall_menus[0].tone_length = 0;
        user_tone_menu = 0xFF;
        EXPECT_EQ(run_page(path_to(17) + std::vector<KeyWord>{KEY_ENTER} + repeat(KEY_RIGHT, c.rights) +
                           std::vector<KeyWord>{KEY_ENTER}),
                  -1);
        EXPECT_EQ(selcall_menus[0].selcall_tone_standard, c.standard);
        EXPECT_EQ(selcall_menus[0].tone_length, c.tone_length);
        EXPECT_EQ(text(72, 4, 6), c.shown);
        EXPECT_EQ(text(72, 6, 3), c.length_shown);
        // The tone frequency line stays empty for the fixed standards; it is filled for USER.
        EXPECT_EQ(text(72, 5, 6), "      ");
        EXPECT_EQ(user_tone_menu, 0xFF);  // only USER marks the tone table as used
    }
}

TEST_F(Page3Test, CcirTwoReadsAsCcirWithFortyMillisecondsLater) {
    make_menus(1);
    // PgDn and PgUp make the page draw the stored data anew. Standard 0 is all that was kept, so
    // the name falls back to CCIR while the 40 ms length remains.
    EXPECT_EQ(run_page(path_to(17) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER, KEY_PGDN, KEY_PGUP}), -1);
    EXPECT_EQ(text(72, 4, 6), "CCIR  ");
    EXPECT_EQ(text(72, 6, 3), "40 ");
}

TEST_F(Page3Test, ToneStandardStartsAtTheStoredStandard) {
    struct Case {
        uint8_t stored;
        const char* offered;
    };
    // Stored 1 opens at EEA, not at CCIR-2, since the choice list has one entry more than the
    // stored standards.
    for (const Case& c : std::vector<Case>{{0, "CCIR  "}, {1, "EEA   "}, {3, "ZVEI-S"}, {7, "USER  "}}) {
        SCOPED_TRACE(c.offered);
        make_menus(1);
        selcall_menus[0].selcall_tone_standard = c.stored;
        EXPECT_EQ(run_page(path_to(17) + std::vector<KeyWord>{KEY_ENTER}), -1);
        EXPECT_EQ(text(10, 24, 6), c.offered);
    }
    // Left from CCIR wraps to USER.
    selcall_menus[0].selcall_tone_standard = 0;
    // choose_user() depends on this wrap and so needs a menu whose stored standard is CCIR, as the
    // defaults have it.
    EXPECT_EQ(run_page(path_to(17) + std::vector<KeyWord>{KEY_ENTER, KEY_LEFT}), -1);
    EXPECT_EQ(text(10, 24, 6), "USER  ");
}

// Keys choosing USER on a page with one menu.
std::vector<KeyWord> choose_user() { return path_to(17) + std::vector<KeyWord>{KEY_ENTER, KEY_LEFT, KEY_ENTER}; }

TEST_F(Page3Test, UserTonesAreEnteredForAllFifteenDigits) {
    make_menus(1);
    selcall_menus[0].tone_length = 1;  // USER always brings 100 ms tones
    // Each digit is offered its stored tone first. With all of them at index 0, which is 459 Hz,
    // digit d reaches tone d by exactly d Rights.
    std::memset(user_tones, 0, sizeof user_tones);
    std::vector<KeyWord> k = choose_user();
    k.push_back(KEY_ENTER);  // digit 0 keeps 459 Hz
    // Digit 1 first tries 459 Hz again: refused, then it steps on; Esc is ignored.
    k = k + std::vector<KeyWord>{KEY_ESC, KEY_ENTER, KEY_ENTER, KEY_RIGHT, KEY_ENTER};
    // Gives each remaining digit a tone that no earlier digit has, so none of them is refused.
    for (int d = 2; d < USER_TONE_COUNT; ++d) k = k + repeat(KEY_RIGHT, d) + std::vector<KeyWord>{KEY_ENTER};
    k.push_back(KEY_DOWN);
    EXPECT_EQ(run_page(k), -1);
    for (int d = 0; d < USER_TONE_COUNT; ++d) EXPECT_EQ(user_tones[d], d) << d;
    // The owner of the tone table is stored as a menu number from 1, with 0xFF for no owner.
    EXPECT_EQ(user_tone_menu, 1);
    EXPECT_EQ(selcall_menus[0].selcall_tone_standard, 7);
    EXPECT_EQ(selcall_menus[0].tone_length, 4);
    EXPECT_EQ(text(72, 4, 6), "USER  ");
    EXPECT_EQ(text(72, 6, 3), "100");
    // After the last digit the line shows that digit and its tone: E has index 14, which is 1060
    // Hz.
    EXPECT_EQ(text(72, 5, 6), "E 1060");
    EXPECT_EQ(highlighted_field(), 18);  // the entry ended and the page goes on
}

TEST_F(Page3Test, RepeatedUserToneIsRefused) {
    make_menus(1);
    std::memset(user_tones, 0, sizeof user_tones);
    // Digit 0 takes 459 Hz with the first Enter. Digit 1 is offered the same tone and the second
    // Enter is refused.
    EXPECT_EQ(run_page(choose_user() + std::vector<KeyWord>{KEY_ENTER, KEY_ENTER}), -1);
    EXPECT_NE(row(22).find("SET USER FREQUENCY !! Press any key to continue ..."), std::string::npos);
    // Column 7 of the entry line names the digit being set; it has not moved on to 2.
    EXPECT_EQ(text(7, 24, 1), "1");
}

TEST_F(Page3Test, UserToneMayRepeatALaterDigit) {
    make_menus(1);
    // Digit d starts with tone d + 1, so tones 1 to 14 are all distinct until digit E is changed
    // below.
    for (int d = 0; d < USER_TONE_COUNT; ++d) user_tones[d] = static_cast<uint8_t>(d + 1);
    // A tone is compared with those of the earlier digits, so digit 0 may keep tone 1 although
    // digit E still holds it. The clash is reported when the entry gets to E.
    user_tones[14] = 1;  // the same as digit 0 will take
    std::vector<KeyWord> k = choose_user() + repeat(KEY_ENTER, 14);
    EXPECT_EQ(run_page(k), -1);
    EXPECT_EQ(user_tones[0], 1);
    EXPECT_EQ(text(7, 24, 1), "E");
    // The first Enter at E is refused and the second answers the message. From tone 1, 14 Rights
    // lead to 15, the first one that no other digit uses.
    EXPECT_EQ(run_page(k + std::vector<KeyWord>{KEY_ENTER, KEY_ENTER} + repeat(KEY_RIGHT, 14) +
                       std::vector<KeyWord>{KEY_ENTER, KEY_DOWN}),
              -1);
    EXPECT_EQ(user_tones[14], 15);
    EXPECT_EQ(highlighted_field(), 18);
}

// Index 28 is 1600 Hz. It is offered when it was stored, but stepping passes over it: Right from
// 27 gives 29 and Left from 29 gives 27. The ends 0 and 47 are joined, and a stored 0xFF counts as
// 0, so one Right from it shows tone 1, 600 Hz.
TEST_F(Page3Test, UserToneSteppingSkips1600Hz) {
    struct Case {
        uint8_t stored;
        std::vector<KeyWord> moves;
        const char* shown;
    };
    const std::vector<Case> table = {
        {27, {KEY_RIGHT}, "1640"}, {29, {KEY_LEFT}, "1587"}, {28, {}, "1600"},  // kept when stored
        {28, {KEY_RIGHT}, "1640"}, {47, {KEY_RIGHT}, "459 "}, {0, {KEY_LEFT}, "2800"},
        {48, {}, "459 "},  // a decoded index beyond the table starts from the first tone
        {0xFF, {KEY_RIGHT}, "600 "},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.shown);
        make_menus(1);
        user_tones[0] = c.stored;
        // No Enter follows the moves, so the check reads the working copy while digit 0 is still
        // being edited.
        EXPECT_EQ(run_page(choose_user() + c.moves), -1);
        EXPECT_EQ(text(7, 24, 1), "0");
        EXPECT_EQ(text(10, 24, 4), c.shown);
    }
}

// The choice editors' checks and follow-ups.
TEST_F(Page3Test, ChoiceEditorChecksAndFollowUps) {
    // One row per rule: `before` prepares menu 1, the keys work the editor, and `after` checks the
    // stored menu. Rows with a message expect the value to be refused and left as it was.
    struct Case {
        const char* name;
        // Field number from 1, as path_to() takes it.
        int field;
        std::function<void(SelcallMenu&)> before;
        std::vector<KeyWord> keys;  // after Enter on the field
        const char* message;        // shown and waiting, or nullptr when the value is stored
        std::function<void(const SelcallMenu&)> after;
        int col, row;  // a place on the page to check, 0 for none
        const char* shown;
    };
    auto no_setup = [](SelcallMenu&) {};
    const char* INPUT_ERROR = "INPUT ERROR !! Press any key to continue ...";
    // Some values to read the rows by: delays count in steps of 50 ms, so 50 is 2500; lead tone
    // 0xFF is OFF and 14 is E; auto reset 0 is OFF; tone lengths 0 to 4 are 20, 33, 40, 70 and 100
    // ms. Several rows check the dependent field as well, which must be switched off together with
    // the one it needs.
    const std::vector<Case> table = {
        {"autocall off turns repeat off", 12, [](SelcallMenu& m) { m.autocall_enable = 1; m.autocall_repeat_enable = 1; },
         {KEY_LEFT, KEY_ENTER}, nullptr,
         [](const SelcallMenu& m) { EXPECT_EQ(m.autocall_enable, 0); EXPECT_EQ(m.autocall_repeat_enable, 0); },
         32, 17, "OFF"},
        {"autocall on keeps repeat", 12, [](SelcallMenu& m) { m.autocall_enable = 0; m.autocall_repeat_enable = 0; },
         {KEY_RIGHT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.autocall_enable, 1); }, 26, 16, "ON "},
        {"repeat needs autocall", 13, [](SelcallMenu& m) { m.autocall_enable = 0; std::memcpy(m.ack_to_call_code, "12", 2); },
         {KEY_RIGHT, KEY_ENTER}, "AUTOCALL NOT ENABLE !! Press any key to continue ...",
         [](const SelcallMenu& m) { EXPECT_EQ(m.autocall_repeat_enable, 0); }, 0, 0, nullptr},
        {"repeat refused for autocall before the ack code", 13, [](SelcallMenu& m) { m.autocall_enable = 0; },
         {KEY_RIGHT, KEY_ENTER}, "AUTOCALL NOT ENABLE !! Press any key to continue ...",
         [](const SelcallMenu& m) { EXPECT_EQ(m.autocall_repeat_enable, 0); }, 0, 0, nullptr},
        {"repeat needs ack to call", 13, [](SelcallMenu& m) { m.autocall_enable = 1; },
         {KEY_RIGHT, KEY_ENTER}, "NON SET ACK TO CALL CODE !! Press any key to continue ...",
         [](const SelcallMenu& m) { EXPECT_EQ(m.autocall_repeat_enable, 0); }, 0, 0, nullptr},
        {"repeat on", 13, [](SelcallMenu& m) { m.autocall_enable = 1; std::memcpy(m.ack_to_call_code, "12", 2); },
         {KEY_RIGHT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.autocall_repeat_enable, 1); }, 32, 17, "ON "},
        {"auto ident format needs automatic id", 10, no_setup, {KEY_RIGHT, KEY_ENTER}, INPUT_ERROR,
         [](const SelcallMenu& m) { EXPECT_EQ(m.auto_ident_format, 0); }, 0, 0, nullptr},
        {"auto ident format wraps", 10, [](SelcallMenu& m) { std::memcpy(m.automatic_id_code.code, "12", 2); },
         {KEY_LEFT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.auto_ident_format, 3); },
         26, 14, "LEADING+TRAILING"},
        {"auto ident after tx call needs automatic id", 14, no_setup, {KEY_RIGHT, KEY_ENTER}, INPUT_ERROR,
         [](const SelcallMenu& m) { EXPECT_EQ(m.auto_ident_after_tx_call, 0); }, 0, 0, nullptr},
        {"OFF is always accepted", 14, [](SelcallMenu& m) { m.auto_ident_after_tx_call = 1; }, {KEY_LEFT, KEY_ENTER},
         nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.auto_ident_after_tx_call, 0); }, 32, 18, "OFF"},
        {"lead tone off turns the gap off", 23, [](SelcallMenu& m) { m.lead_tone_number = 0; m.post_lead_tone_gap = 1; },
         {KEY_LEFT, KEY_ENTER}, nullptr,
         [](const SelcallMenu& m) { EXPECT_EQ(m.lead_tone_number, 0xFF); EXPECT_EQ(m.post_lead_tone_gap, 0); },
         72, 12, "OFF"},
        {"lead tone steps from OFF to 0", 23, [](SelcallMenu& m) { m.lead_tone_number = 0xFF; },
         {KEY_RIGHT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.lead_tone_number, 0); }, 72, 11, "0  "},
        {"lead tone steps from OFF down to E", 23, [](SelcallMenu& m) { m.lead_tone_number = 0xFF; },
         {KEY_LEFT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.lead_tone_number, 14); }, 72, 11, "E  "},
        {"gap needs a lead tone", 24, [](SelcallMenu& m) { m.lead_tone_number = 0xFF; }, {KEY_RIGHT, KEY_ENTER},
         INPUT_ERROR, [](const SelcallMenu& m) { EXPECT_EQ(m.post_lead_tone_gap, 0); }, 0, 0, nullptr},
        {"gap on with a lead tone", 24, [](SelcallMenu& m) { m.lead_tone_number = 5; }, {KEY_RIGHT, KEY_ENTER},
         nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.post_lead_tone_gap, 1); }, 72, 12, "ON "},
        {"transpond delay wraps from 2500 to 50", 21, [](SelcallMenu& m) { m.transpond_delay = 50; },
         {KEY_RIGHT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.transpond_delay, 1); }, 72, 9, "50  "},
        {"transpond delay never reaches 0", 21, [](SelcallMenu& m) { m.transpond_delay = 1; },
         {KEY_LEFT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.transpond_delay, 50); }, 72, 9, "2500"},
        {"lead in delay wraps from 0 to 2500", 19, [](SelcallMenu& m) { m.lead_in_delay = 0; },
         {KEY_LEFT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.lead_in_delay, 50); }, 72, 7, "2500"},
        {"auto reset steps from OFF down to 255", 22, [](SelcallMenu& m) { m.auto_reset_time = 0; },
         {KEY_LEFT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.auto_reset_time, 255); }, 72, 10, "255"},
        {"auto reset 1 shows over OFF", 22, [](SelcallMenu& m) { m.auto_reset_time = 0; },
         {KEY_RIGHT, KEY_ENTER}, nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.auto_reset_time, 1); }, 72, 10, "1  "},
        {"tone length wraps", 18, [](SelcallMenu& m) { m.tone_length = 4; }, {KEY_RIGHT, KEY_ENTER}, nullptr,
         [](const SelcallMenu& m) { EXPECT_EQ(m.tone_length, 0); }, 72, 6, "20 "},
        {"esc keeps the value", 16, [](SelcallMenu& m) { m.tx_enable_after_send_ident = 1; }, {KEY_LEFT, KEY_ESC},
         nullptr, [](const SelcallMenu& m) { EXPECT_EQ(m.tx_enable_after_send_ident, 1); }, 32, 20, "ON "},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        for (int m = 0; m < MAX_SELCALL_MENUS; ++m) reset_selcall_menu(m);
        make_menus(1);
        c.before(selcall_menus[0]);
        std::vector<KeyWord> k = path_to(c.field) + std::vector<KeyWord>{KEY_ENTER} + c.keys;
        EXPECT_EQ(run_page(k), -1);
        // After a refusal the keys end while the message waits, so it is still on row 22 and the
        // cursor loop has not resumed.
        if (c.message) {
            EXPECT_NE(row(22).find(c.message), std::string::npos) << row(22);
        } else {
            // The page's error messages tested here all contain "!!", so its absence stands for an
            // accepted or abandoned edit.
            EXPECT_EQ(row(22).find("!!"), std::string::npos) << row(22);
            EXPECT_EQ(highlighted_field(), c.field);  // back in the cursor loop
        }
        c.after(selcall_menus[0]);
        // Rows without a place have no text either; reading `shown` for them would dereference a
        // null pointer.
        if (c.col) {
            EXPECT_EQ(text(c.col, c.row, static_cast<int>(std::strlen(c.shown))), c.shown);
        }
    }
}

TEST_F(Page3Test, EmergencyPagerSelectInFamilyA) {
    if constexpr (family::IS_D) GTEST_SKIP() << "family A only";
    make_menus(1);
    EXPECT_EQ(run_page(path_to(25) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER}), -1);
    EXPECT_EQ(selcall_menus[0].emergency_pager_select, 1);
    EXPECT_EQ(text(72, 13, 9), "PAGER    ");
    // Starts from the PAGER stored by the run above, so Left has a real change to make.
    EXPECT_EQ(run_page(path_to(25) + std::vector<KeyWord>{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -1);
    EXPECT_EQ(text(72, 13, 9), "EMERGENCY");
}

TEST_F(Page3Test, PgDnComesBackToTheFirstMenu) {
    make_menus(3);
    // Selects menu 3 and leaves field 1 before paging. On the way back the page begins again, with
    // menu 1 and the cursor on field 1.
    EXPECT_EQ(run_page({KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_ENTER, KEY_DOWN, KEY_PGDN, KEY_PGUP}), -1);
    EXPECT_EQ(text(26, 5, 1), "1");
    EXPECT_EQ(text(26, 6, 4), "1111");
    EXPECT_EQ(highlighted_field(), 1);
}

// Copies n bytes of the image so that a whole stretch can be compared at once. The caller must
// keep offset + n within the image, and the bytes mean something only after encode_image().
std::vector<uint8_t> bytes_at(int offset, int n) {
    return std::vector<uint8_t>(radio_image + offset, radio_image + offset + n);
}

TEST_F(Page3Test, EncodedImageFollowsThePageEdits) {
    // Two menus, CCIR-2 on the second, then the first deleted.
    make_menus(2);
    // Selects menu 2. On the next line path_to(17) is a single Right, and the editor then steps
    // from CCIR to CCIR-2.
    std::vector<KeyWord> k = {KEY_ENTER, KEY_RIGHT, KEY_ENTER};
    k = k + path_to(17) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER};
    k = k + std::vector<KeyWord>{KEY_LEFT};  // back to SELCALL NUMBER
    k = k + std::vector<KeyWord>{KEY_ENTER, KEY_LEFT, KEY_ENTER};  // menu 1 ...
    k = k + std::vector<KeyWord>{KEY_ENTER, KEY_LEFT, KEY_ENTER, key_for_char('y'), KEY_ESC};  // ... deleted
    // Esc ends the page with 1; had a key been taken differently, the script would run out or
    // return another code, and the image would not be worth checking.
    ASSERT_EQ(run_page(k), 1);
    ASSERT_EQ(selcall_menu_count, 1);
    encode_image();
    // The byte holds the address in units of 16: 0x11 * 0x10 = 0x110.
    EXPECT_EQ(radio_image[0x40], 0x11);  // one menu, at 0x110
    EXPECT_EQ(bytes_at(0x44, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // The ID is packed with two digits to a byte, and unused places are filled with F: "2222"
    // becomes 22 22 FF FF.
    EXPECT_EQ(bytes_at(0x110 + 32, 4), (std::vector<uint8_t>{0x22, 0x22, 0xFF, 0xFF}));  // menu 2's RX ID
    // The low three bits hold the standard, enough for 0 to 7; the other bits are masked off here.
    EXPECT_EQ(radio_image[0x110 + 49] & 0x07, 0);  // CCIR ...
    EXPECT_EQ(radio_image[0x110 + 52], 2);         // ... with 40 ms tones
}

TEST_F(Page3Test, EncodedUserTones) {
    make_menus(1);
    std::memset(user_tones, 0, sizeof user_tones);
    std::vector<KeyWord> k = choose_user();
    // From index 0, Left wraps to 47 at once, so d + 1 Lefts lead to 47 - d. Digit 0 gets 47 and
    // the last digit, 14, gets 33, which stays above the skipped index 28.
    for (int d = 0; d < USER_TONE_COUNT; ++d) k = k + repeat(KEY_LEFT, d + 1) + std::vector<KeyWord>{KEY_ENTER};
    k.push_back(KEY_ESC);
    ASSERT_EQ(run_page(k), 1);
    encode_image();
    // Stepping down from 459 Hz: 2800, 2600, ... ; 1600 Hz is never reached.
    std::vector<uint8_t> want;
    for (int d = 0; d < USER_TONE_COUNT; ++d) want.push_back(static_cast<uint8_t>(47 - d));
    // The image keeps one index byte per digit from 0x100 on, in the order of the digits.
    EXPECT_EQ(bytes_at(0x100, USER_TONE_COUNT), want);
    EXPECT_EQ(radio_image[0x110 + 49] & 0x07, 7);
    EXPECT_EQ(radio_image[0x110 + 52], 4);
}

TEST_F(Page3Test, EncodedTags) {
    if constexpr (family::IS_D) GTEST_SKIP() << "family A only";
    make_menus(1);
    // Seven Rights step the status code from 0 to 7. The "\r" in the text acts as the Enter that
    // ends the name.
    std::vector<KeyWord> k = path_to(27) + std::vector<KeyWord>{KEY_ENTER} + repeat(KEY_RIGHT, 7) +
                             std::vector<KeyWord>{KEY_ENTER} + keys("ALARM\r");
    // Up leads from field 27 to the call tag on 26, where Left wraps the code from 00 to 99.
    k = k + std::vector<KeyWord>{KEY_UP, KEY_ENTER, KEY_LEFT, KEY_ENTER} + keys("CALL99\r") +
        std::vector<KeyWord>{KEY_ESC};
    ASSERT_EQ(run_page(k), 1);
    encode_image();
    EXPECT_EQ(bytes_at(0x42, 2), (std::vector<uint8_t>{1, 1}));
    // A tag takes nine bytes: the code, then the name filled up with blanks to eight characters.
    const uint8_t status[9] = {0x07, 'A', 'L', 'A', 'R', 'M', ' ', ' ', ' '};
    // The call code is stored with one decimal digit in each half of the byte, so 99 is 0x99 and
    // not 0x63.
    const uint8_t call[9] = {0x99, 'C', 'A', 'L', 'L', '9', '9', ' ', ' '};
    EXPECT_EQ(bytes_at(0x110 + 56, 9), std::vector<uint8_t>(status, status + 9));
    // The second tag follows the first without a gap: 56 + 9 = 65.
    EXPECT_EQ(bytes_at(0x110 + 65, 9), std::vector<uint8_t>(call, call + 9));
}

}  // namespace
