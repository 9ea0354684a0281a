// The demo programs of examples/: what the generator makes, loaded through
// LOAD PROGRAM FROM DISK, and decoded to the groups and menus the README shows.
#include <cstring>
#include <filesystem>
#include <string>

#include "demo_program.hpp"
#include "family/this_family.hpp"
#include "app/main_menu.hpp"
#include "screens/save_load.hpp"
#include "image/model.hpp"
#include "storage/storage_fixture.hpp"

using namespace storage_testing;

namespace {

// The directory comes from a macro set by the build, so the test does not depend on where it is
// started.
const std::filesystem::path EXAMPLES = QD6_EXAMPLES_DIR;

class DemoProgramTest : public StorageTest {
protected:
    static std::string committed_demo() { return read_file((EXAMPLES / demo::demo_file_name()).string()); }

    // LOAD of the committed file: the picker's first name, "y", then Esc from the header.
    void load_committed_demo() {
        write_file(demo::demo_file_name(), committed_demo());
        // The model and the header are reset before the LOAD, so what the tests find afterwards
        // comes from the file and not from an earlier test.
        start_new_program();
        reset_program_header();
        // message_row_was_used looks through all the snapshots, so those taken before the LOAD
        // have to go first.
        screen->snapshots.clear();
        Keys k;
        k << KEY_ENTER << KEY_ENTER << "y" << KEY_ESC;
        script(k.words);
        // A failed assertion leaves only this helper, and the calling test goes on with its own
        // checks.
        ASSERT_TRUE(run([] { load_program(); }));
    }

    // Any message or question on row 22 while a key was awaited.
    bool message_row_was_used() const {
        for (const auto& snap : screen->snapshots)
            if (snap.size() >= 22 && snap[21].find_first_not_of(' ') != std::string::npos) return true;
        return false;
    }

    // The code fields may fill their whole array without a terminator, so the length is limited to
    // n.
    static std::string chars(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }
};

// The two files must agree byte for byte, so a change to the generator or to the file format fails
// here until the demo file is made again. The separate size check tells a wrong length from wrong
// content.
TEST_F(DemoProgramTest, TheCommittedFileIsWhatTheGeneratorMakes) {
    demo::build_demo_program();
    const std::string made = format_program_file();
    EXPECT_EQ(made.size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
    EXPECT_EQ(committed_demo(), made) << "run `cmake --build build --target demos` and commit examples/";
}

TEST_F(DemoProgramTest, LoadsWithoutAMessage) {
    load_committed_demo();
    EXPECT_FALSE(message_row_was_used());
    EXPECT_EQ(std::string(program_header.program_file_name), demo::demo_file_name());
    // Family D's data-kind mark, so no question on LOAD; family A's program
    // has none, so that qd6tool takes it for family A.
    EXPECT_EQ(radio_image[0x3E] == 1, family::IS_D);
    EXPECT_EQ(initial_data.frequency_range, 0);  // UHF
    EXPECT_EQ(initial_data.channel_step, 0);     // 6.25 kHz
}

// One expected channel as a person would read it, with group, channel and menu counted from 1. A
// null tx stands for a channel without a transmit frequency, and menu 0 for selcall switched off.
struct ChannelCase {
    int group;  // 1-based, as page 4 shows it
    int channel;
    const char* rx;
    const char* tx;
    uint8_t tone;
    const char* rx_tone;
    int menu;         // 0 OFF
    const char* tag;  // family A
};

// The same index means a different tone in each of the two tables, so tone_select has to choose
// the table first. Without a tone the text is empty, whatever the index holds.
std::string tone_text(uint8_t tone_select, uint8_t index) {
    if (tone_select == TONE_CTCSS) return ctcss_tone_text(index);
    if (tone_select == TONE_DCS) return dcs_code_text(index);
    return "";
}

void expect_channels(std::initializer_list<ChannelCase> cases) {
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.channel));
        // The table counts from 1 and the arrays from 0, so group 1, channel 3 is
        // groups[0].channels[2].
        const ChannelRecord& ch = groups[c.group - 1].channels[c.channel - 1];
        char text[16];
        // Dividing by 100000 gives MHz: 45112500 prints as 451.12500. Comparing the printed text
        // avoids an exact comparison of floating-point values.
        std::snprintf(text, sizeof text, "%3.5lf", frequency_of_steps(ch.rx_frequency_steps) / 100000.0);
        EXPECT_EQ(std::string(text), c.rx);
        // The null must be caught before the comparison below, which would otherwise build a
        // string from it.
        if (c.tx == nullptr) {
            EXPECT_EQ(ch.tx_frequency_steps, NO_FREQUENCY);
        } else {
            std::snprintf(text, sizeof text, "%3.5lf", frequency_of_steps(ch.tx_frequency_steps) / 100000.0);
            EXPECT_EQ(std::string(text), c.tx);
        }
        EXPECT_EQ(ch.tone_select, c.tone);
        EXPECT_EQ(tone_text(ch.tone_select, ch.rx_tone_index), c.rx_tone);
        // The demo channels use one tone for both directions, so a single tone in the table covers
        // both indexes.
        EXPECT_EQ(ch.rx_tone_index, ch.tx_tone_index);
        // The stored menu number starts from 0, so menu 1 is stored as 0. The enable flag is what
        // tells that apart from no selcall.
        EXPECT_EQ(ch.selcall_enable ? ch.selcall_menu_number + 1 : 0, c.menu);
        // The tag is compared over its full eight characters, trailing blanks included. The rows
        // for family D leave theirs empty because it is not checked there.
        if (family::IS_A) {
            EXPECT_EQ(std::string(ch.channel_tag, 8), c.tag);
        }
    }
}

TEST_F(DemoProgramTest, DecodesToTheGroupsAndMenusOfTheReadme) {
    load_committed_demo();
    // The count is asserted, not just expected, because the checks below read both menus.
    ASSERT_EQ(selcall_menu_count, 2);
    const SelcallMenu& m1 = selcall_menus[0];
    const SelcallMenu& m2 = selcall_menus[1];
    // The family is fixed when the program is built. This is not a template, so the branch not
    // taken must still compile for either family.
    if constexpr (family::IS_A) {
        ASSERT_EQ(group_count, 3);
        EXPECT_EQ(groups[0].channel_count, 5);
        EXPECT_EQ(groups[1].channel_count, 4);
        EXPECT_EQ(groups[2].channel_count, 3);
        // The sum of the three groups: 5 + 4 + 3.
        EXPECT_EQ(total_channel_count, 12);
        EXPECT_EQ(groups[0].emergency_channel, 1);
        EXPECT_EQ(groups[1].emergency_channel, NOT_SET);
        // A sample from each group, chosen to cover CTCSS, DCS and no tone, a channel that only
        // receives, and selcall menus 1, 2 and off.
        expect_channels({
            {1, 1, "451.12500", "456.12500", TONE_CTCSS, "88.5", 1, "DISP RPT"},
            {1, 3, "451.25000", "456.25000", TONE_DCS, "023", 0, "OPS RPT "},
            {1, 5, "451.50000", nullptr, TONE_NONE, "", 0, "WX INFO "},
            {2, 1, "461.02500", "461.02500", TONE_CTCSS, "100.0", 2, "YARD 1  "},
            {2, 3, "461.07500", "461.07500", TONE_DCS, "131", 0, "GATE    "},
            {3, 1, "467.56250", "467.56250", TONE_NONE, "", 0, "EVENT 1 "},
            {3, 3, "467.61250", "467.61250", TONE_CTCSS, "71.9", 0, "EVENT 3 "},
        });
        EXPECT_EQ(chars(m1.tx_id_number.code, 16), "2100S");
        EXPECT_EQ(chars(m1.rx_id_number, 8), "21001");
        EXPECT_EQ(chars(m1.emergency_code.code, 16), "21999");
        EXPECT_EQ(m1.emergency_pager_select, 0);
        EXPECT_EQ(chars(m2.tx_id_number.code, 16), "3200S");
        EXPECT_EQ(m2.emergency_pager_select, 1);
        EXPECT_EQ(m1.status_tag_count, 4);
        EXPECT_EQ(m1.call_tag_count, 3);
        EXPECT_EQ(m2.status_tag_count, 2);
        EXPECT_EQ(m2.call_tag_count, 2);
        // The totals must equal the sums over both menus: 4 + 2 status tags and 3 + 2 call tags.
        EXPECT_EQ(total_status_tags, 6);
        EXPECT_EQ(total_call_tags, 5);
        EXPECT_EQ(std::string(tags[1].text, 8), "ON JOB  ");
        EXPECT_EQ(tags[4].kind, 1);
        EXPECT_EQ(tags[4].number, 10);
        EXPECT_EQ(std::string(tags[4].text, 8), "BASE    ");
        EXPECT_EQ(chars(dtmf_data.id_memory[1].code, 16), "21001");
        // The two formats are checked side by side: entry 1 holds a selcall number with format 0,
        // and entry 3 a longer number with format 1.
        EXPECT_EQ(dtmf_data.id_memory[1].code_format, 0);
        EXPECT_EQ(chars(dtmf_data.id_memory[3].code, 16), "5550134");
        EXPECT_EQ(dtmf_data.id_memory[3].code_format, 1);
    } else {
        ASSERT_EQ(group_count, 1);
        EXPECT_EQ(groups[0].channel_count, 6);
        EXPECT_EQ(groups[0].priority_channel_index, 0);
        EXPECT_EQ(groups[0].priority2_channel_index, 1);
        // This number counts from 1, so channel 4 has its flag in channels[3] on the next line.
        // The two priority indexes above count from 0.
        EXPECT_EQ(groups[0].emergency_channel, 4);
        EXPECT_EQ(groups[0].channels[3].emergency_channel_flag, 1);
        // The last channel is left out of memory while the one before it is in, so both states of
        // the flag are checked.
        EXPECT_EQ(groups[0].channels[5].memory_channel, 0);
        EXPECT_EQ(groups[0].channels[4].memory_channel, 1);
        expect_channels({
            {1, 1, "460.12500", "465.12500", TONE_CTCSS, "131.8", 1, ""},
            {1, 3, "460.17500", "460.17500", TONE_DCS, "265", 0, ""},
            {1, 4, "460.20000", "460.20000", TONE_CTCSS, "146.2", 1, ""},
            {1, 5, "460.22500", "460.22500", TONE_CTCSS, "146.2", 2, ""},
            {1, 6, "460.25000", nullptr, TONE_NONE, "", 0, ""},
        });
        EXPECT_EQ(chars(m1.tx_id_number.code, 16), "41000");
        EXPECT_EQ(chars(m1.emergency_code.code, 16), "41999");
        EXPECT_EQ(chars(m2.rx_id_number, 8), "42001");
        EXPECT_EQ(common_data.emergency_switch_timer, 150);
        EXPECT_EQ(common_data.emergency_beep, 1);
    }
}

}  // namespace
