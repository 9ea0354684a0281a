// diff and check on pairs and edits of the sample program.
#include "tool/tool_fixture.hpp"

#include <functional>
#include <yaml-cpp/yaml.h>
#include <cstring>

#include "image/model.hpp"

namespace tool_test {
namespace {

// Each test writes program files into the test's own directory, runs the tool on them by path, and
// judges it by exit status and by the text on its two outputs.
class DiffCheckTest : public ToolTest {
protected:
    // The sample program as NAME, after `edit` of the model.
    void write(const std::string& name, const std::function<void()>& edit = [] {}) {
        // Building anew on each call keeps one file's edit out of the next. The edit must come
        // between the build and the write, because it changes the model in global memory that
        // write_program then puts in the file.
        build_program();
        edit();
        write_program(path(name));
    }
};

TEST_F(DiffCheckTest, EqualProgramsAreStatus0AlsoRomAgainstItsYaml) {
    write("A.ROM");
    write("B.ROM");
    ASSERT_EQ(run_tool({"export", path("A.ROM"), "-o", path("A.yaml")}).status, 0);
    // The second round sets a .ROM against its own YAML export, so a value that the export lost or
    // altered would show up as a difference.
    for (const std::string& other : {path("B.ROM"), path("A.yaml")}) {
        SCOPED_TRACE(other);
        const ToolRun r = run_tool({"diff", path("A.ROM"), other});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(DiffCheckTest, DifferencesAreFieldByFieldWithTheLabelsOfShow) {
    write("A.ROM");
    write("B.ROM", [] {
        // 451.12500 MHz plus 2 * 6.25 kHz is 451.13750 MHz, the value expected below. An even
        // number of steps also keeps the channel on the 12.50 kHz raster.
        groups[0].channels[0].rx_frequency_steps += 2;  // two 6.25 kHz steps up
        // Four bytes are copied without a terminating null, so the rest of the code field stays as
        // the sample program has it.
        std::memcpy(selcall_menus[0].tx_id_number.code, "1235", 4);
        common_data.busy_led = 0;
        if (program_family().has_aux_channel) {
            // Lowering the count is enough to remove the last channel: 16 becomes 15, and diff
            // reports channel 16 as gone.
            --groups[0].channel_count;  // the AUX channel goes
        } else {
            // Index 3 is channel 4, the first unused slot. It is filled before the count takes it
            // in, so the new channel holds the valid settings of channel 3.
            groups[0].channels[3] = groups[0].channels[2];
            ++groups[0].channel_count;
        }
    });
    const ToolRun r = run_tool({"diff", path("A.ROM"), path("B.ROM")});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string added = program_family().has_aux_channel ? "group 1 channel 16: present -> (none)\n" : "group 1 channel 4: (none) -> present\n";
    // Each line is searched for by itself, so the order of the differences is left open. A failure
    // prints the wanted line followed by the whole output.
    for (const std::string& line : {std::string("BUSY LED: FLASHING -> CONTINUOUS\n"),
                                    std::string("menu 1 TX ID NUMBER: 1234 -> 1235\n"),
                                    std::string("group 1 channel 1 RX FREQUENCY (MHz): 451.12500 -> 451.13750\n"), added})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    const ToolRun json = run_tool({"diff", "--json", path("A.ROM"), path("B.ROM")});
    // The JSON record carries the setting's key beside the label that the plain output shows, with
    // the first file's value as a and the second's as b.
    EXPECT_NE(json.out.find("{\"label\":\"BUSY LED\",\"key\":\"common.busy_led\",\"a\":\"FLASHING\",\"b\":\"CONTINUOUS\"}"),
              std::string::npos)
        << json.out;
}

TEST_F(DiffCheckTest, ProgramsOfTwoFamiliesAreNotCompared) {
    write("A.ROM");
    std::string rom = read_file(path("A.ROM"));
    size_t line = 0;
    for (int k = 0; k < 9 + 3; ++k) line = rom.find('\n', line) + 1;
    // A byte takes three characters, two hex digits and a separator, so column 3 * 14 is byte 14
    // of the line, address 0x3E. Two characters are replaced by two, which keeps the layout of the
    // file.
    rom.replace(line + 3 * 14, 2, program_family().checks_data_kind ? "FF" : "01");  // the other family's data-kind byte
    write_file(path("OTHER.ROM"), rom);
    const ToolRun r = run_tool({"diff", path("A.ROM"), path("OTHER.ROM")});
    // Status 2 marks a comparison that was refused, apart from status 1 for programs that were
    // compared and differ.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("OTHER.ROM: a family"), std::string::npos) << r.err;
}

struct CheckCase {
    const char* name;
    // Run by write() on a freshly built model, so each case has its own fault and no other.
    std::function<void()> edit;
    const char* line;  // part of one line of the list
};

TEST_F(DiffCheckTest, CheckListsWhatTheScreensWouldRefuse) {
    write("CLEAN.ROM");
    // The unedited program has to pass first. Otherwise a complaint found below could come from
    // the sample program and not from the edit.
    const ToolRun clean = run_tool({"check", path("CLEAN.ROM")});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "");

    // The expected texts give values as shown, not as stored. A stored timeout of 40 appears as
    // 615, which is (40 + 1) * 15, and stored menu number 5 appears as menu 6. One step of 6.25
    // kHz puts channel 2 at 451.14375 MHz, which is 36091.5 times 12.50 kHz and so off the raster.
    // Clearing the code of menu 1 is reported at the channel that depends on it, not at the menu.
    const CheckCase cases[] = {
        {"range", [] { common_data.tx_timeout_time = 40; }, "TX TIMEOUT TIME(sec): 615: out of range, allowed 15 to 255"},
        {"timer", [] { groups[0].channels[0].tx_timer_enable = 0; },
         "group 1 channel 1 TX INHIBIT TIMER ENABLE: ON: TX TIMER NOT ENABLE"},
        {"missing menu", [] { groups[0].channels[2].selcall_enable = 1, groups[0].channels[2].selcall_menu_number = 5; },
         "group 1 channel 3 SELCALL MENU NUMBER: 6: menu 6 does not exist, allowed OFF, 1 to 2"},
        {"emergency", [] { std::memset(selcall_menus[0].emergency_code.code, 0, 16); },
         "group 1 channel 1 EMERGENCY CHANNEL: ON: NON SET EMERGENCY CODE"},
        {"off raster", [] { groups[0].channels[1].rx_frequency_steps += 1; },
         "group 1 channel 2 RX FREQUENCY (MHz): 451.14375: STEP ERROR, allowed multiples of 12.50 kHz"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // BAD.ROM is written over in every round, so the run below sees the current case's edit.
        write("BAD.ROM", c.edit);
        const ToolRun r = run_tool({"check", path("BAD.ROM")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
}

// A .ROM cannot hold more than its 2048 bytes; a YAML program can ask for more.
TEST_F(DiffCheckTest, CheckOfYamlFindsMoreChannelsThanMemory) {
    if (program_family().group_limit < 2) GTEST_SKIP() << "the family's one group of 16 channels always fits";
    write("P.ROM");
    ASSERT_EQ(run_tool({"export", path("P.ROM"), "-o", path("P.yaml")}).status, 0);
    // The nodes taken from root below are handles into the same tree, so what is pushed onto them
    // is in root when it is emitted.
    YAML::Node root = YAML::LoadFile(path("P.yaml"));
    // Six more menus and 99 channels in group 2.
    YAML::Node menus = root["selcall"]["menus"];
    for (int m = 3; m <= 8; ++m) {
        // Assigning a yaml-cpp node shares it. Without Clone all six entries would be one node,
        // and each would end up with the last number, 8.
        YAML::Node copy = YAML::Clone(menus[1]);
        copy["menu"] = std::to_string(m);
        menus.push_back(copy);
    }
    YAML::Node channels = root["groups"][1]["channels"];
    // Channels 2 to 99 are copies of channel 1. Together with the channels of group 1 they pass
    // the limit of 100 in all, though group 2 alone stays below it.
    for (int c = 2; c <= 99; ++c) {
        YAML::Node copy = YAML::Clone(channels[0]);
        copy["channel"] = std::to_string(c);
        channels.push_back(copy);
    }
    YAML::Emitter e;
    e << root;
    const std::string yaml = e.c_str();
    write_file(path("BIG.yaml"), yaml);
    const ToolRun r = run_tool({"check", path("BIG.yaml")});
    EXPECT_EQ(r.status, 1) << r.err;
    // Both limits are broken by the one file and both must be listed: the check may not stop at
    // the first.
    EXPECT_NE(r.out.find("bytes: more than the memory holds: 2048 bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("too many channels, allowed 100 in all"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tool_test
