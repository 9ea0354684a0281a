// RADIO CONFIGURATION, the group summary and GROUP INFORMATION.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"
#include "screens/configuration.hpp"
#include "support/fixture.hpp"

using testing_support::keys;

namespace {

// Checks what RADIO CONFIGURATION and GROUP INFORMATION draw for a program built in memory, and
// how they answer keys. The tests set group_count, add channels through image_test and run the
// screen with a script that normally ends in Esc. Snapshots are kept at each request for a key, so
// row_at_key can look at pages that later keys have replaced, while text() sees the final screen.
// Expected layouts depend on the family, and the GROUP INFORMATION tests are skipped outside
// family D.
class Configuration : public testing_support::ProgramTest {
protected:
    // The base class runs first because the screen it provides is used right after. Without
    // keep_snapshots, row_at_key would have no earlier pages to read.
    void SetUp() override {
        ProgramTest::SetUp();
        screen->keep_snapshots = true;
    }
    // Row y as it stood when the k-th key was asked for.
    std::string row_at_key(size_t k, int y) const { return screen->snapshots.at(k)[y - 1]; }
};

TEST_F(Configuration, AfterStartUpThereIsNoGroupAndOnlyEscReturns) {
    // None of these four keys may close the screen, so the script runs out and run() gives false.
    script({key_for_char('y'), KEY_ENTER, KEY_F1, KEY_UP});
    EXPECT_FALSE(run([] { radio_configuration(); })) << "still waiting for Esc";
    EXPECT_EQ(text(50, 1, 22), "RADIO CONFIGURATION   ");
    EXPECT_EQ(text(2, 25, 23), "Esc = Back To Main Menu");
    EXPECT_EQ(attr(2, 25), attr_normal);
    EXPECT_EQ(text(family::IS_D ? 32 : 31, 11, 18), "NO GROUP AVAILABLE");

    script({KEY_DOWN, KEY_ESC});
    // A value the screen does not return, so the 0 below must have come from it.
    int rc = -9;
    EXPECT_TRUE(run([&] { rc = radio_configuration(); }));
    EXPECT_EQ(rc, 0);
}

TEST_F(Configuration, SummaryCountsMenusAndChannelsPerGroup) {
    selcall_menu_count = 3;
    // Family A is given three groups, with 1, 12 and 0 channels, to cover both number widths and
    // both word forms; family D has its channels in one group.
    if constexpr (family::IS_A) {
        group_count = 3;
        image_test::add_channel(0, 100, 100);
        for (int k = 0; k < 12; ++k) image_test::add_channel(1, 100, 100);
        // group 3 left empty
    } else {
        group_count = 1;
        for (int k = 0; k < 12; ++k) image_test::add_channel(0, 100, 100);
    }
    script({KEY_ESC});
    EXPECT_TRUE(run([] { radio_configuration(); }));
    EXPECT_FALSE(screen_contains("NO GROUP AVAILABLE"));
    if constexpr (family::IS_A) {
        EXPECT_EQ(text(25, 3, 17), "SELCALL DATA   3 ");
        EXPECT_EQ(text(25, 5, 25), "GROUP 1  HAS   1 CHANNEL ");
        EXPECT_EQ(text(25, 7, 25), "GROUP 2  HAS  12 CHANNELS");
        // The plural starts at two: 0 and 1 both take CHANNEL, with a blank in place of the S.
        EXPECT_EQ(text(25, 9, 25), "GROUP 3  HAS   0 CHANNEL ");
        // The row where a fourth group would stand is empty, so the list ends at group_count.
        EXPECT_EQ(text(25, 11, 25), std::string(25, ' '));
    } else {
        EXPECT_EQ(text(28, 10, 25), "NUMBER OF SELCALL(S)    3");
        EXPECT_EQ(text(28, 12, 25), "NUMBER OF CHANNEL(S)   12");
        EXPECT_EQ(text(28, 14, 25), std::string(25, ' '));
    }
}

class GroupInformation : public Configuration {
protected:
    // A skip raised in SetUp keeps the test body from running, so the tests below can rely on
    // family D.
    void SetUp() override {
        Configuration::SetUp();
        if constexpr (!family::IS_D) GTEST_SKIP() << "GROUP INFORMATION is a family D screen";
    }
    // Channels numbered from 1; the text of table row k (0-based) as drawn.
    std::string table_line(int k) const { return text(4, 5 + k, 75); }
};

// 450.00000 MHz on a UHF 6.25 kHz program.
constexpr uint32_t UHF_450 = (45000000 - UHF_BASE) / 625;

TEST_F(GroupInformation, ChannelLines) {
    // set changes one fresh channel. It is a plain function pointer, so the lambdas capture
    // nothing and work through their argument and globals. frequency_range is 0 for UHF and 1 for
    // VHF.
    struct Case {
        const char* name;
        void (*set)(ChannelRecord&);
        uint8_t frequency_range;
        const char* line;
    } cases[] = {
        {"CTCSS, TX off, every flag on",
         [](ChannelRecord& c) {
             c.rx_frequency_steps = UHF_450;
             c.tx_frequency_steps = NO_FREQUENCY;
             c.tone_select = TONE_CTCSS;
             // Tone indexes count from 1, with 0 for no tone: 1 is 67.0 and 50 is 254.1, the last
             // CTCSS entry.
             c.rx_tone_index = 1;
             c.tx_tone_index = 50;
             c.tx_timer_enable = c.tx_inhibit_timer_enable = c.busy_lockout_enable = 1;
             c.tone_lockout_enable = 1;
             c.tone_lockout_correct = 1;
             c.tx_high_power_inhibit = 1;
             c.selcall_enable = 1;
             // Menu numbers are stored from 0 and shown from 1, so 7 appears as 8.
             c.selcall_menu_number = 7;
             c.emergency_channel_flag = c.pri1_channel_flag = c.pri2_channel_flag = 1;
             c.memory_channel = 1;
         },
         0,
         "01  450.00000 --------- C 67.0  254.1  O   O   O   C   L   8   O  O  O   O "},
        {"DCS with both phases, incorrect tone lockout",
         [](ChannelRecord& c) {
             // Two steps of 6.25 kHz above 450 MHz give 450.01250.
             c.rx_frequency_steps = UHF_450 + 2;
             c.tx_frequency_steps = UHF_450;
             c.tone_select = TONE_DCS;
             c.rx_tone_index = 1;
             c.tx_tone_index = 104;
             // Only the RX phase is set, so RX shows I 023 and TX shows N 754.
             c.rx_dcs_phase = 1;
             c.tone_lockout_enable = 1;
             c.memory_channel = 0;
         },
         0,
         "01  450.01250 450.00000 D I 023 N 754  X   X   X   I   H   X   X  X  X   X "},
        {"unset RX on UHF, CTCSS with one tone",
         [](ChannelRecord& c) {
             // With both frequencies unset, RX shows the bottom of the band, 400.00000, while TX
             // shows dashes.
             c.tone_select = TONE_CTCSS;
             c.tx_tone_index = 2;
             c.memory_channel = 0;
         },
         0,
         "01  400.00000 --------- C NO    69.4   X   X   X   X   H   X   X  X  X   X "},
        {"unset RX on VHF, 5.00 kHz arithmetic for TX",
         [](ChannelRecord& c) {
             initial_data.channel_step = 1;
             // Frequencies are counted in units of 10 Hz here, so 14600000 is 146 MHz and 500 is
             // the 5 kHz step selected above.
             c.tx_frequency_steps = (14600000 - VHF_BASE) / 500;
             c.memory_channel = 0;
         },
         1,
         "01  135.00000 146.00000 N -----------  X   X   X   X   H   X   X  X  X   X "},
        {"a tone kind with both tone indexes 0 becomes NO TONE",
         [](ChannelRecord& c) {
             c.rx_frequency_steps = UHF_450;
             c.tone_select = TONE_CTCSS;
             c.selcall_enable = 1;
             c.selcall_menu_number = 0;
         },
         0,
         "01  450.00000 --------- N -----------  X   X   X   X   H   1   X  X  X   O "},
        {"tone indexes past the tables",
         [](ChannelRecord& c) {
             c.tone_select = TONE_CTCSS;
             c.rx_tone_index = 127;
             // One past the last CTCSS entry, the nearest value that must give question marks
             // instead of a read beyond the table.
             c.tx_tone_index = 51;
         },
         0,
         "01  400.00000 --------- C ????? ?????  X   X   X   X   H   X   X  X  X   O "},
        {"unknown tone kind",
         [](ChannelRecord& c) {
             c.tone_select = 7;
             c.rx_tone_index = 3;
         },
         0,
         "01  400.00000 --------- ? ???????????  X   X   X   X   H   X   X  X  X   O "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes first so that the band and group count set below, and the channel step one case
        // changes, apply to this case alone.
        start_new_program();
        initial_data.frequency_range = c.frequency_range;
        group_count = 1;
        ChannelRecord& ch = image_test::add_channel(0, NO_FREQUENCY, NO_FREQUENCY);
        c.set(ch);
        // Copied before the screen runs, because viewing can rewrite tone_select in the record
        // that ch refers to.
        const uint8_t rx = ch.rx_tone_index, tx = ch.tx_tone_index, kind = ch.tone_select;
        script({KEY_ESC});
        EXPECT_TRUE(run([] { group_information(); }));
        EXPECT_EQ(table_line(0), c.line);
        // A kind without tones is stored back as TONE_NONE. In the other cases, even with an
        // unknown kind, the record keeps its value.
        EXPECT_EQ(ch.tone_select, rx == 0 && tx == 0 ? TONE_NONE : kind) << "the one change a view makes";
    }
}

TEST_F(GroupInformation, SixteenChannelsFitOnePage) {
    group_count = 1;
    for (int k = 0; k < 16; ++k) image_test::add_channel(0, UHF_450 + k, NO_FREQUENCY);
    script({KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ESC});
    EXPECT_TRUE(run([] { group_information(); }));

    EXPECT_EQ(text(50, 1, 22), "GROUP INFORMATION     ");
    EXPECT_EQ(text(3, 3, 9), "GROUP : 1");
    EXPECT_EQ(attr(3, 3), ATTR_HEADING);
    EXPECT_EQ(text(4, 4, 75), "CH  RX FREQ   TX FREQ   TN RX    TX   TOT TIT BLO TLO PWR SEL EMG P1 P2 MEM");
    EXPECT_EQ(attr(4, 4), ATTR_HEADING);
    EXPECT_EQ(text(2, 25, 23), "Esc = Back To Main Menu");
    for (int k = 0; k < 16; ++k) {
        // Two digits and the terminating zero.
        char number[3];
        std::snprintf(number, sizeof number, "%02d", k + 1);
        EXPECT_EQ(table_line(k).substr(0, 2), number);
        EXPECT_EQ(attr(4, 5 + k), attr_normal);
    }
    // Channel 16 lies 15 steps of 6.25 kHz above 450 MHz, which is 93.75 kHz.
    EXPECT_EQ(table_line(15).substr(0, 13), "16  450.09375");
    // A page has 19 lines, in rows 5 to 23; the three that sixteen channels leave over must be
    // blank.
    for (int k = 16; k < 19; ++k) EXPECT_EQ(text(4, 5 + k, 74), std::string(74, ' '));
    // Up, Down, Left and Right leave this screen as it was.
    for (size_t key = 1; key < screen->snapshots.size(); ++key)
        for (int y = 3; y <= 23; ++y) EXPECT_EQ(row_at_key(key, y), row_at_key(0, y)) << "key " << key << " row " << y;
}

TEST_F(GroupInformation, UpShowsTheNextNineteenChannelsAndDownGoesBack) {
    // More channels than a radio of this family holds, to page through them.
    group_count = 1;
    for (int k = 0; k < 40; ++k) image_test::add_channel(0, UHF_450, NO_FREQUENCY);
    // Pages start at channels 1, 20 and 39. The third Up and the third Down meet the last and the
    // first page and must change nothing; the last Up moves off page 1, so that Right has
    // something to reset.
    script({KEY_UP, KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_RIGHT, KEY_ESC});
    EXPECT_TRUE(run([] { group_information(); }));
    // key is the number of keys already handled, counted from 0: entry 2 is the screen after two
    // Ups, showing channels 39 and 40 with row 23 blank.
    struct Expect {
        size_t key;
        const char* first;
        const char* last;  // row 23
    } pages[] = {
        {0, "01", "19"}, {1, "20", "38"}, {2, "39", "  "}, {3, "39", "  "},
        {4, "20", "38"}, {5, "01", "19"}, {6, "01", "19"}, {7, "20", "38"},
    };
    for (const Expect& p : pages) {
        SCOPED_TRACE(p.key);
        // Position 3 of the row is screen column 4, where the channel number starts.
        EXPECT_EQ(row_at_key(p.key, 5).substr(3, 2), p.first);
        EXPECT_EQ(row_at_key(p.key, 23).substr(3, 2), p.last);
    }
    EXPECT_EQ(row_at_key(2, 6).substr(3, 2), "40");
    EXPECT_EQ(row_at_key(2, 7), std::string(80, ' ')) << "blank lines below the last channel";
    // Right with a single group: group 1 again, from page 1.
    EXPECT_EQ(table_line(0).substr(0, 2), "01");
    EXPECT_EQ(text(3, 3, 9), "GROUP : 1");
}

TEST_F(GroupInformation, NoGroupShowsTheSummary) {
    script({KEY_UP, KEY_ESC});
    int rc = -9;
    EXPECT_TRUE(run([&] { rc = group_information(); }));
    EXPECT_EQ(rc, 0);
    // Both keys were taken, so Up did not close the screen and Esc did.
    EXPECT_TRUE(screen->script.empty());
    EXPECT_EQ(text(32, 11, 18), "NO GROUP AVAILABLE");
    // The heading is drawn even without a group.
    EXPECT_EQ(text(3, 3, 8), "GROUP : ");
}

}  // namespace
