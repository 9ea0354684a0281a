// The rule for files: a value a file states is stored as stated, in the
// meaning it has once the file's other values are applied; the pages'
// follow-ups change only what the file leaves out; two stated values that
// cannot both hold are refused naming both lines.
#include "tool/tool_fixture.hpp"

#include <functional>
#include <yaml-cpp/yaml.h>

#include "tool/commands.hpp"
#include "tool/program_files.hpp"

#include <sstream>

namespace tool_test {
namespace {

class FileRulesTest : public ToolTest {
protected:
    // The sample program as P.ROM; its export, edited, as E.yaml.
    void SetUp() override {
        ToolTest::SetUp();
        build_program();
        write_program(path("P.ROM"));
        ASSERT_EQ(run_tool({"export", path("P.ROM"), "-o", path("P.yaml")}).status, 0);
    }
    YAML::Node exported() { return YAML::LoadFile(path("P.yaml")); }
    void save(const YAML::Node& n, const std::string& name = "E.yaml") {
        YAML::Emitter e;
        e << n;
        write_file(path(name), e.c_str());
    }
    // The 1-based line of the first line holding `text` in file `name`.
    int line_of(const std::string& name, const std::string& text) {
        const std::string all = read_file(path(name));
        const size_t at = all.find(text);
        return at == std::string::npos ? -1 : 1 + static_cast<int>(std::count(all.begin(), all.begin() + at, '\n'));
    }
    ToolRun import_onto_base(const std::string& name = "E.yaml") {
        return run_tool({"import", path(name), "--base", path("P.ROM"), "-o", path("Q.ROM")});
    }
    static YAML::Node channel(YAML::Node root, int g, int c) { return root["groups"][g]["channels"][c]; }
};

// A channel's MHz are MHz in the band and raster the file gives: the stored
// step counts of the old raster are not kept.
TEST_F(FileRulesTest, AFrequencyIsTakenInTheBandAndRasterTheFileGives) {
    YAML::Node root = exported();
    root["factory"]["channel_raster"] = "6.25";  // from 12.50
    save(root);
    const ToolRun r = import_onto_base();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string shown = run_tool({"show", path("Q.ROM")}).out;
    EXPECT_NE(shown.find("451.12500  456.12500"), std::string::npos) << shown;
    EXPECT_EQ(run_tool({"check", path("Q.ROM")}).status, 0);
    EXPECT_EQ(run_tool({"diff", path("Q.ROM"), path("E.yaml")}).status, 0);
}

TEST_F(FileRulesTest, AFrequencyOutsideTheNewBandIsRefusedAtItsLine) {
    YAML::Node root = exported();
    root["factory"]["frequency_range"] = "VHF";
    save(root);
    const ToolRun r = import_onto_base();
    EXPECT_EQ(r.status, 1);
    const int line = line_of("E.yaml", "rx_frequency: 451.125");
    EXPECT_NE(r.err.find("E.yaml:" + std::to_string(line) + ": group 1 channel 1 rx_frequency: 451.12500: LIMIT ERROR, "
                         "allowed 135.00000 to 250.00000 MHz"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("Q.ROM")));
}

TEST_F(FileRulesTest, ANewBandWithItsOwnFrequenciesIsTakenAndItsStepAndPhaseFollowWhenLeftOut) {
    YAML::Node root = exported();
    root["factory"]["frequency_range"] = "VHF";
    for (const char* k : {"channel_step", "rx_dcs_phase", "band_offset_steps", "reference_divider", "if_offset_word"})
        root["factory"].remove(k);
    for (YAML::Node g : root["groups"])
        for (YAML::Node ch : g["channels"]) {
            ch["rx_frequency"] = "150.0";
            ch["tx_frequency"] = "155.0";
        }
    save(root);
    const ToolRun r = import_onto_base();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("note: factory.channel_step: 5.00: as the new band brings it"), std::string::npos) << r.err;
    const std::string shown = run_tool({"show", path("Q.ROM")}).out;
    EXPECT_NE(shown.find("150.00000"), std::string::npos) << shown;
    EXPECT_TRUE(has_line(shown, "RX DCS PHASE", "NORMAL")) << shown;
}

// The hold time in ms is that hold time at the speed the file gives.
TEST_F(FileRulesTest, AHoldTimeIsTakenAtTheSpeedTheFileGives) {
    for (const char* speed : {"160/ 80", "600/600", "50/ 50"}) {
        SCOPED_TRACE(speed);
        YAML::Node root = exported();
        root["dtmf"]["dtmf_speed"] = speed;
        const std::string hold = root["dtmf"]["hold_time"].as<std::string>();  // as the base has it, at its own speed
        save(root);
        for (bool base : {true, false}) {
            std::vector<std::string> args = {"import", path("E.yaml"), "-o", path("Q.ROM")};
            if (base) args.insert(args.end(), {"--base", path("P.ROM")});
            const ToolRun r = run_tool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(has_line(run_tool({"show", path("Q.ROM")}).out, "DTMF HOLD TIME", hold)) << hold;
            const ToolRun d = run_tool({"diff", path("Q.ROM"), path("E.yaml")});
            EXPECT_EQ(d.status, 0) << d.out;
        }
    }
}

// A second emergency channel (or PRI1, PRI2) in a group: the later is refused
// naming the earlier's line, whatever the order of the list.
TEST_F(FileRulesTest, TwoEmergencyOrPriorityChannelsInAGroupAreRefusedNamingBoth) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    std::vector<Case> cases = {{"emergency_channel", "ON", "SET EMERGENCY CH"}};
    if (program_family().has_priority_channels) cases.push_back({"priority_channel", "PRI1", "SET PRIORITY CH"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        YAML::Node root = exported();
        channel(root, 0, 2)["selcall_menu"] = "1";  // as channel 1, so that only the second channel is wrong
        channel(root, 0, 2)[c.key] = c.value;
        save(root);
        const ToolRun r = import_onto_base();
        EXPECT_EQ(r.status, 1);
        const int first = line_of("E.yaml", std::string(c.key) + ": " + c.value);
        EXPECT_NE(r.err.find("group 1 channel 3 " + std::string(c.key) + ": " + c.value + ": " + c.message +
                             ", channel 1 (line " + std::to_string(first) + ")"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(path("Q.ROM")));
    }
}

// A rule that ties two values is applied when the file changes only one of them.
TEST_F(FileRulesTest, ARuleTyingTwoValuesHoldsWhenOneOfThemChanges) {
    struct Case {
        const char* name;
        std::function<void(YAML::Node)> edit;
        const char* error;  // part of the error line
    };
    const Case cases[] = {
        {"emergency code removed", [](YAML::Node r) { r["selcall"]["menus"][0]["emergency_code"] = ""; },
         "group 1 channel 1 emergency_channel: ON: NON SET EMERGENCY CODE"},
        {"USER without tones", [](YAML::Node r) { r["selcall"]["menus"][1]["selcall_tone_standard"] = "USER"; },
         "menu 2 selcall_tone_standard: USER: needs the 15 USER tones"},
        {"battery on, on time 0",
         [](YAML::Node r) {
             r["common"]["battery_save_enable"] = "ON";
             r["common"]["on_time"] = "0";
         },
         "common.on_time: 0: the radio takes 0 as BATTERY SAVE ENABLE OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YAML::Node root = exported();
        c.edit(root);
        save(root);
        const ToolRun r = import_onto_base();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// The pages' follow-ups change what the file leaves out, and say so.
TEST_F(FileRulesTest, AFollowUpChangesOnlyWhatTheFileLeavesOutAndSaysSo) {
    struct Case {
        const char* name;
        const char* yaml;
        const char* note;   // part of the note on stderr
        const char* label;  // show's line after the import
        const char* shown;
    };
    const Case cases[] = {
        {"battery off", "common:\n  battery_save_enable: \"OFF\"\n", "note: common.on_time: 0", "BATTERY SAVE ENABLE", "OFF"},
        {"long delay", "factory:\n  tx_b_delay: 95\n", "note: common.scan_speed: 100: raised", "SCAN SPEED(msec)", "100"},
        {"group tone", "common:\n  group_tone: \"3\"\n", "note: menu 1 rx_id_number: cleared, as it holds the new GROUP TONE's digit",
         "", ""},
        {"tone standard", "selcall:\n  menus:\n    - menu: 1\n    - menu: 2\n      selcall_tone_standard: EIA\n",
         "note: menu 2 tone_length: 33", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path("F.yaml"), std::string("family: ") + program_family().letter + "\n" + c.yaml);
        const ToolRun r = import_onto_base("F.yaml");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        if (*c.label) {
            EXPECT_TRUE(has_line(run_tool({"show", path("Q.ROM")}).out, c.label, c.shown));
        }
        EXPECT_EQ(run_tool({"check", path("Q.ROM")}).status, 0) << run_tool({"check", path("Q.ROM")}).out;
    }
}

}  // namespace
}  // namespace tool_test

namespace tool_test {
namespace {

// One stated setting onto a program, as a roster's row gives it: checked and
// followed up as a file's value, its problems at the caller's FILE:LINE.
TEST_F(FileRulesTest, OneStatedSettingIsAppliedAsAFilesValue) {
    struct Case {
        const char* key;
        const char* value;
        int status;
        const char* said;  // part of what is said on err ("" nothing)
        const char* label;  // show's line after it, when applied
        const char* shown;
    };
    const Case cases[] = {
        {"common.busy_led", "FLASHING", 0, "", "BUSY LED", "FLASHING"},
        {"groups.1.channels.2.rx_frequency", "451.25", 0, "", "", ""},
        {"dtmf.dtmf_speed", "600/600", 0, "rows.csv:7: note: dtmf.hold_time: 1500", "DTMF HOLD TIME", "1500"},
        {"common.busy_led", "BLINKING", 1, "rows.csv:7: common.busy_led: BLINKING: allowed CONTINUOUS, FLASHING", "", ""},
        {"groups.1.channels.1.rx_frequency", "600", 1, "rows.csv:7: group 1 channel 1 rx_frequency: 600: LIMIT ERROR", "", ""},
        {"common.no_such_key", "1", 1, "rows.csv:7: common.no_such_key: 1: not a setting's key", "", ""},
        {"groups.9.channels.1.rx_frequency", "451.25", 1, "not a setting's key", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        ASSERT_EQ(run_tool({"show", path("P.ROM")}).status, 0);  // the program in memory
        std::ostringstream err;
        EXPECT_EQ(tool::apply_setting("rows.csv", 7, c.key, c.value, err), c.status);
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        if (!*c.label) continue;
        std::string error;
        ASSERT_TRUE(tool::write_rom(path("S.ROM"), error)) << error;
        EXPECT_TRUE(has_line(run_tool({"show", path("S.ROM")}).out, c.label, c.shown));
    }
}

}  // namespace
}  // namespace tool_test

namespace tool_test {
namespace {

// An entry keeping the number of another base channel is that channel moved
// up, as the page moves the channels below a deleted one: it brings along
// every value the file leaves out.
TEST_F(FileRulesTest, AChannelMovedInTheListBringsItsRecordAlong) {
    YAML::Node root = exported();
    YAML::Node channels = root["groups"][0]["channels"];
    YAML::Node kept;
    for (size_t c = 1; c < channels.size(); ++c) {
        YAML::Node only_number;
        only_number["channel"] = channels[c]["channel"];  // 2, 3, ...: nothing else stated
        kept.push_back(only_number);
    }
    root["groups"][0]["channels"] = kept;
    if (program_family().has_aux_channel) root["common"]["a_position"] = "SCAN";  // without the AUX channel, which moved up
    save(root);
    const ToolRun r = import_onto_base();
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(run_tool({"export", path("Q.ROM"), "-o", path("Q.yaml")}).status, 0);
    YAML::Node before = exported()["groups"][0]["channels"], after = YAML::LoadFile(path("Q.yaml"))["groups"][0]["channels"];
    ASSERT_EQ(after.size(), before.size() - 1);
    for (size_t c = 0; c < after.size(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        before[c + 1].remove("channel");
        after[c].remove("channel");
        YAML::Emitter a, b;
        a << before[c + 1];
        b << after[c];
        EXPECT_EQ(std::string(b.c_str()), std::string(a.c_str()));
    }
}

TEST_F(FileRulesTest, AChannelNumberNamesOneBaseChannelOnce) {
    const struct {
        const char* first;
        const char* second;
        const char* error;
    } cases[] = {
        {"2", "2", "the base's channel 2 is taken by line"},
        {"1", "40", "allowed 2 (its place in the list), or the number of the base's channel it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        YAML::Node root = exported();
        root["groups"][0]["channels"][0]["channel"] = c.first;
        root["groups"][0]["channels"][1]["channel"] = c.second;
        save(root);
        const ToolRun r = import_onto_base();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tool_test

namespace tool_test {
namespace {

YAML::Node without(YAML::Node n, const char* key) {
    YAML::Node copy = YAML::Clone(n);
    copy.remove(key);
    return copy;
}
std::string text_of(const YAML::Node& n) {
    YAML::Emitter e;
    e << n;
    return e.c_str();
}

// Menus taken by number move with their tags, and the channels the file
// leaves out follow them, as the selcall page keeps them.
TEST_F(FileRulesTest, AMenuMovedInTheListBringsItsTagsAndItsChannelsFollow) {
    const YAML::Node menus = exported()["selcall"]["menus"];
    struct Case {
        const char* name;
        std::vector<int> order;  // base menu numbers, in the file's order
        const char* note;        // a channel that followed
    };
    const Case cases[] = {{"swapped", {2, 1}, "note: group 1 channel 1 selcall_menu: 2: as its menu moved"},
                          {"first deleted", {2}, "note: group 1 channel 1 selcall_menu: OFF: as its menu is gone"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string yaml = std::string("family: ") + program_family().letter + "\nselcall:\n  menus:\n";
        for (int m : c.order) yaml += "    - menu: " + std::to_string(m) + "\n";
        write_file(path("M.yaml"), yaml);
        const ToolRun r = import_onto_base("M.yaml");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        ASSERT_EQ(run_tool({"export", path("Q.ROM"), "-o", path("Q.yaml")}).status, 0);
        const YAML::Node after = YAML::LoadFile(path("Q.yaml"))["selcall"]["menus"];
        ASSERT_EQ(after.size(), c.order.size());
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(text_of(without(after[i], "menu")), text_of(without(menus[c.order[i] - 1], "menu"))) << i;
        EXPECT_EQ(run_tool({"check", path("Q.ROM")}).status, 0) << run_tool({"check", path("Q.ROM")}).out;
    }
}

}  // namespace
}  // namespace tool_test
