// export and import: the same .ROM back, and each family of the screens'
// rules refusing a value with its file, line, key, value and what is allowed.
#include "tool/tool_fixture.hpp"

#include <functional>
#include <yaml-cpp/yaml.h>

#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "storage/program_file.hpp"

namespace tool_test {
namespace {

// Tests share files in the fixture's temporary directory: they export the sample, change the YAML
// tree or write YAML text by hand, import it and look at the outcome. A YAML::Node is a handle, so
// a copy still points into the same tree and an edit through it changes the original.
class YamlTest : public ToolTest {
protected:
    // The sample program as P.ROM and its export as P.yaml.
    YAML::Node exported() {
        // The model has to be built before it is written, since write_program encodes whatever the
        // globals hold.
        build_program();
        write_program(path("P.ROM"));
        const ToolRun r = run_tool({"export", path("P.ROM"), "-o", path("P.yaml")});
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning a Node cannot do. After a failed export LoadFile throws on the absent file and
        // ends the test.
        EXPECT_EQ(r.status, 0) << r.err;
        return YAML::LoadFile(path("P.yaml"));
    }
    void save(const YAML::Node& n, const std::string& name) {
        YAML::Emitter e;
        e << n;
        write_file(path(name), e.c_str());
    }
    // g and c count from 0 while the tool's messages count from 1, so channel(r, 0, 0) is "group 1
    // channel 1". Assigning through the result changes the caller's tree.
    static YAML::Node channel(YAML::Node root, int g, int c) { return root["groups"][g]["channels"][c]; }
};

// Without a base the YAML alone must carry the whole sample, so a field that export drops shows up
// here as a difference. The first line, the date of saving, is cut from both sides because it may
// change between two saves.
TEST_F(YamlTest, ExportThenImportGivesTheSameFileWithAndWithoutBase) {
    exported();
    const std::string original = without_date(read_file(path("P.ROM")));
    for (bool with_base : {true, false}) {
        SCOPED_TRACE(with_base ? "onto the base" : "onto a new program");
        std::vector<std::string> args = {"import", path("P.yaml"), "-o", path("Q.ROM")};
        if (with_base) args.insert(args.end(), {"--base", path("P.ROM")});
        const ToolRun r = run_tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(without_date(read_file(path("Q.ROM"))), original);
    }
}

// A program from elsewhere: every byte the codecs leave alone is noise, and
// the values are the codec tests' edge cases, some of which no screen offers.
TEST_F(YamlTest, ExportThenImportOfAProgramFromElsewhereKeepsEveryByte) {
    // The order matters: the pattern goes in first and encode_image writes over it, so the bytes
    // it does not set keep the noise. Import gets the same file as base, which is where those
    // bytes come back from.
    image_test::fill_pattern(77);
    reset_whole_program();
    image_test::build_sample_program();
    encode_image();
    write_file(path("ODD.ROM"), format_program_file());
    ASSERT_EQ(run_tool({"export", path("ODD.ROM"), "-o", path("ODD.yaml")}).status, 0);
    const ToolRun r = run_tool({"import", path("ODD.yaml"), "--base", path("ODD.ROM"), "-o", path("BACK.ROM")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_date(read_file(path("BACK.ROM"))), without_date(read_file(path("ODD.ROM"))));
}

TEST_F(YamlTest, KeysLeftOutKeepTheBaseAndAChangeIsApplied) {
    YAML::Node root = exported();
    // A file with two top-level keys: the header, common, DTMF and selcall settings are left out
    // and must come from the base.
    YAML::Node small;
    small["family"] = std::string(1, program_family().letter);
    small["groups"] = root["groups"];
    small["groups"][0]["channels"][0]["rx_frequency"] = "451.25";
    save(small, "edit.yaml");
    ASSERT_EQ(run_tool({"import", path("edit.yaml"), "--base", path("P.ROM"), "-o", path("Q.ROM")}).status, 0);
    // diff gives status 1 when the programs differ. Comparing its whole output, not a part, proves
    // that this one change went in and nothing else moved.
    const ToolRun d = run_tool({"diff", path("P.ROM"), path("Q.ROM")});
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out, "group 1 channel 1 RX FREQUENCY (MHz): 451.12500 -> 451.25000\n");
}

// Setting one value makes import set a dependent one: speed 160/80 brings hold time 2000, and
// 600/600 brings 1500. A dependent value written in the file wins, so 600/600 with hold_time 100
// stays at 100.
TEST_F(YamlTest, AChangeBringsWhatThePageBringsWithItUnlessTheFileSaysOtherwise) {
    const struct {
        const char* yaml;
        const char* label;
        const char* shown;
    } cases[] = {
        {"dtmf:\n  dtmf_speed: \"160/80\"\n", "DTMF HOLD TIME", "2000"},
        {"dtmf:\n  dtmf_speed: \"600/600\"\n", "DTMF HOLD TIME", "1500"},
        {"dtmf:\n  dtmf_speed: \"600/600\"\n  hold_time: 100\n", "DTMF HOLD TIME", "100"},
        {"common:\n  battery_save_enable: \"ON\"\n", "ON TIME(msec)", "800"},
        {"common:\n  battery_save_enable: \"ON\"\n  on_time: 50\n", "ON TIME(msec)", "50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        write_file(path("p.yaml"), std::string("family: ") + program_family().letter + "\n" + c.yaml);
        // No base is given, so what the two or three lines of YAML leave out comes from a new
        // program.
        ASSERT_EQ(run_tool({"import", path("p.yaml"), "-o", path("P.ROM")}).status, 0);
        EXPECT_TRUE(has_line(run_tool({"show", path("P.ROM")}).out, c.label, c.shown));
    }
}

// Error lines that name the key (the key as the message writes it, then the value).
int lines_naming(const std::string& err, const std::string& key) {
    // Cuts the value off: "common.tx_timeout_time: 70" becomes "common.tx_timeout_time", so errors
    // on that key count whatever value they show. A key without a colon, such as "group 1", is
    // used whole, and the ": " added below keeps it from matching "group 1 channel 1 ...".
    const std::string word = key.substr(0, key.find(':'));
    int n = 0;
    for (size_t at = err.find(word + ": "); at != std::string::npos; at = err.find(word + ": ", at + 1)) ++n;
    return n;
}

struct RuleCase {
    const char* name;
    // Takes the node by value and still changes the caller's tree, because the copy shares its
    // data.
    std::function<void(YAML::Node)> edit;
    const char* key;      // as the message names it
    const char* message;  // part of the message
};

// The key expected in the message is not always the one edited. Turning tx_timer off is reported
// on tx_inhibit_timer, which the sample leaves ON, and clearing menu 1's emergency code is
// reported on the emergency channel that uses the menu. Menu 5 is refused because the sample has
// two.
TEST_F(YamlTest, ImportRefusesWhatTheScreensRefuseAndWritesNothing) {
    const RuleCase cases[] = {
        {"range", [](YAML::Node r) { r["common"]["tx_timeout_time"] = "70"; }, "common.tx_timeout_time: 70",
         "allowed 15 to 255"},
        {"choice", [](YAML::Node r) { r["common"]["busy_led"] = "BLINKING"; }, "common.busy_led: BLINKING",
         "allowed CONTINUOUS, FLASHING"},
        {"band", [](YAML::Node r) { channel(r, 0, 0)["rx_frequency"] = "600.0"; }, "group 1 channel 1 rx_frequency: 600.0",
         "LIMIT ERROR, allowed 400.00000 to 520.00000 MHz"},
        {"raster", [](YAML::Node r) { channel(r, 0, 0)["tx_frequency"] = "456.13"; },
         "group 1 channel 1 tx_frequency: 456.13", "STEP ERROR, allowed multiples of 12.50 kHz"},
        {"tone", [](YAML::Node r) { channel(r, 0, 0)["rx_ctcss"] = "88.6"; }, "group 1 channel 1 rx_ctcss: 88.6",
         "not a CTCSS tone"},
        {"code", [](YAML::Node r) { r["selcall"]["menus"][0]["tx_id_number"] = "1S34"; }, "menu 1 tx_id_number: 1S34",
         "INPUT ERROR"},
        {"reference", [](YAML::Node r) { channel(r, 0, 0)["selcall_menu"] = "5"; }, "group 1 channel 1 selcall_menu: 5",
         "allowed OFF"},
        {"timer", [](YAML::Node r) { channel(r, 0, 0)["tx_timer"] = "OFF"; }, "group 1 channel 1 tx_inhibit_timer: ON",
         "TX TIMER NOT ENABLE"},
        {"emergency", [](YAML::Node r) { r["selcall"]["menus"][0]["emergency_code"] = ""; },
         "group 1 channel 1 emergency_channel: ON", "NON SET EMERGENCY CODE"},
        {"capacity",
         [](YAML::Node r) {
             YAML::Node chs = r["groups"][0]["channels"];
             // Runs until the list is one longer than the limit, the smallest count that must be
             // refused.
             while (chs.size() <= static_cast<size_t>(program_family().channel_number_limit)) {
                 // Clone makes a separate node; pushing chs[1] itself would add the same node
                 // again and renumbering it would renumber them all. Channel 2 is the model
                 // because it is not the emergency channel, so the copies add no second kind of
                 // error.
                 YAML::Node c = YAML::Clone(chs[1]);
                 c["channel"] = std::to_string(chs.size() + 1);
                 chs.push_back(c);
             }
         },
         "group 1", "too many channels"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh export for each case, so that one case's bad value does not leak into the next.
        YAML::Node root = exported();
        c.edit(root);
        save(root, "bad.yaml");
        const ToolRun r = run_tool({"import", path("bad.yaml"), "-o", path("OUT.ROM")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(path("bad.yaml") + ":"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(c.key) + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused value must not set off follow-up errors on the same key.
        EXPECT_EQ(lines_naming(r.err, c.key), 1) << "one error for one refused value\n" << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        // The cases share one directory, so a file written by one case would fail the later ones
        // as well.
        EXPECT_FALSE(std::filesystem::exists(path("OUT.ROM")));
    }
}

TEST_F(YamlTest, EveryErrorOfTheFileIsReportedWithItsLine) {
    // The line numbers count from the family line as 1: common is 2, busy_led 3, scan_speed 4 and
    // no_such_key 5. All three errors must appear in one run, so import has to go on after the
    // first.
    write_file(path("two.yaml"), std::string("family: ") + program_family().letter +
                                     "\ncommon:\n  busy_led: BLINKING\n  scan_speed: 45\n  no_such_key: 1\n");
    const ToolRun r = run_tool({"import", path("two.yaml"), "-o", path("OUT.ROM")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("two.yaml:3: common.busy_led: BLINKING: allowed CONTINUOUS, FLASHING"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("two.yaml:4: common.scan_speed: 45: allowed 40, 50, 100"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("two.yaml:5: common.no_such_key: unknown key"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("OUT.ROM")));
}

TEST_F(YamlTest, NotYamlIsAnErrorWithItsLine) {
    // The bracket is left open, so parsing fails before there is a key to check.
    write_file(path("broken.yaml"), "family: [\n");
    const ToolRun r = run_tool({"import", path("broken.yaml"), "-o", path("OUT.ROM")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not YAML"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("OUT.ROM")));
}

}  // namespace
}  // namespace tool_test
