// show: the screens' labels and value texts, for both families.
#include "tool/tool_fixture.hpp"


#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace tool_test {
namespace {

// Runs the tool's command line through run_tool and checks the exit status and what goes to out
// and err. The tests of shown values build a program in memory, write it as a .ROM and read it
// back through show, so they cover the file format on the way; build_program must come before
// write_program. The remaining tests need no program: they cover input that cannot be read, wrong
// usage and the help texts. Where the two families differ, the expected text is chosen from
// program_family().
class ShowTest : public ToolTest {};

TEST_F(ShowTest, ShowsSettingsWithTheScreensLabelsAndValues) {
    build_program();
    write_program(path("P.ROM"));
    const ToolRun r = run_tool({"show", path("P.ROM")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The label depends on the family, so it is checked apart from the table below.
    const std::string pip = program_family().pip_tone_on_rotary ? "ROTARY PIP TONE" : "KEY PUSH PIP TONE";
    // LEAD TONE NUMBER is listed twice because the output has to hold a line with 3 and another
    // with OFF; a match on the first line with the label would not do.
    const struct {
        const char* label;
        const char* value;
    } cases[] = {
        {"CHANNEL STEP(kHz)", "12.50"},   {"BUSY LED", "FLASHING"},       {"TX TIMEOUT TIME(sec)", "60"},
        {"ON TIME(msec)", "800"},         {"GROUP TONE", "2"},            {"DTMF SPEED(msec)", "160/160"},
        {"TX ID NUMBER", "1234"},         {"LOT NUMBER", "07"},           {"SERIAL NUMBER", "000042"},
        {"SELCALL TONE STANDARD", "ZVEI"}, {"LEAD TONE NUMBER", "3"}, {"LEAD TONE NUMBER", "OFF"},      {"NAME", "ACME TAXI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(has_line(r.out, c.label, c.value)) << r.out;
    }
    EXPECT_NE(r.out.find(pip), std::string::npos);
    EXPECT_NE(r.out.find(program_family().program_title), std::string::npos);
}

TEST_F(ShowTest, ChannelsAreATableWithTonesAsTheScreensShowThem) {
    build_program();
    write_program(path("P.ROM"));
    const ToolRun r = run_tool({"show", path("P.ROM")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The spaces are part of the check: they hold the columns in place. In the second row OFF is
    // padded to the nine characters of a frequency, so the tones still start in the same column.
    EXPECT_NE(r.out.find("451.12500  456.12500  C 88.5    C 88.5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("451.13750  OFF        D 023N    D 025I"), std::string::npos) << r.out;
    // A family without an AUX channel is checked by its second group's heading instead.
    if (program_family().has_aux_channel) {
        EXPECT_NE(r.out.find("AUX"), std::string::npos);
    } else {
        EXPECT_NE(r.out.find("group 2  (1 channels)"), std::string::npos);
    }
}

TEST_F(ShowTest, JsonHasTheYamlKeys) {
    build_program();
    write_program(path("P.ROM"));
    const ToolRun r = run_tool({"show", "--json", path("P.ROM")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.front(), '{');
    // The frequency is a quoted string, which keeps its trailing zeros; a JSON number could lose
    // them.
    EXPECT_NE(r.out.find("\"rx_frequency\":\"451.12500\""), std::string::npos);
    EXPECT_NE(r.out.find(std::string("\"family\":\"") + program_family().letter + "\""), std::string::npos);
}

TEST_F(ShowTest, UnreadableInputIsStatus2WithOneLine) {
    write_file(path("BAD.ROM"), "not a program\n");
    ASSERT_EQ(mkfifo(path("PIPE.ROM").c_str(), 0600), 0);  // no writer: opening it to read would wait for ever
    std::filesystem::create_directory(path("DIR.ROM"));
    // MISSING.ROM is never created; the other three exist but hold no program that can be read.
    for (const std::string& file : {path("BAD.ROM"), path("MISSING.ROM"), path("PIPE.ROM"), path("DIR.ROM")}) {
        SCOPED_TRACE(file);
        const ToolRun r = run_tool({"show", file});
        EXPECT_EQ(r.status, 2);
        // "qd6tool: " is nine characters long, so the file's name has to start at index 9,
        // directly after it.
        EXPECT_EQ(r.err.find(file), 9u) << r.err;  // "qd6tool: FILE: ..."
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(ShowTest, UsageErrorsAreStatus2AndHelpIsStatus0) {
    EXPECT_EQ(run_tool({}).status, 2);
    EXPECT_EQ(run_tool({"show"}).status, 2);
    EXPECT_EQ(run_tool({"frobnicate"}).status, 2);
    const ToolRun help = run_tool({"show", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
    const ToolRun version = run_tool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("qd6tool"), std::string::npos);
}

// The command line as a shell user reads it: a word that names no command is
// called so, usage lines name the tool and the command, --family is offered
// where a family applies and says where it comes from otherwise.
TEST_F(ShowTest, CommandLineNamesTheToolAndItsCommands) {
    const ToolRun bogus = run_tool({"bogus", "x.ROM"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.err, "qd6tool: unknown subcommand 'bogus' (see qd6tool --help)\n");
    // An option before the command must not change the message: the "d" belongs to --family and is
    // not taken for the command's name.
    EXPECT_EQ(run_tool({"--family", "d", "bogus"}).err, bogus.err);

    struct Case {
        std::vector<std::string> args;
        const char* usage;
        const char* family;  // the --family text, nullptr when there is none
    } cases[] = {
        {{"show", "--help"}, "Usage: qd6tool show [OPTIONS] FILE\n", "default: from the file"},
        {{"ports", "--help"}, "Usage: qd6tool ports [OPTIONS]\n", nullptr},
        {{"read", "--help"}, "Usage: qd6tool read [OPTIONS]\n", "default: what the radio's data say"},
        {{"import-csv", "--help"}, "Usage: qd6tool import-csv [OPTIONS] FILE\n", "default: from --base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const ToolRun help = run_tool(c.args);
        EXPECT_EQ(help.status, 0);
        // Compares the first line with its newline. If there were no newline, npos + 1 wraps to 0
        // and the empty string fails the comparison.
        EXPECT_EQ(help.out.substr(0, help.out.find('\n') + 1), c.usage);
        const size_t family = help.out.find("--family");
        // A null family text means the option must be absent; the continue also keeps the null
        // pointer from reaching find() below.
        if (!c.family) {
            EXPECT_EQ(family, std::string::npos) << help.out;
            continue;
        }
        ASSERT_NE(family, std::string::npos) << help.out;
        // Cuts the text from --family to the end of its line, so a default named under another
        // option does not count.
        const std::string line = help.out.substr(family, help.out.find('\n', family) - family);
        EXPECT_NE(line.find(c.family), std::string::npos) << line;
    }
}

TEST_F(ShowTest, ToolsDescriptionIsWrappedToTheTerminal) {
    const ToolRun help = run_tool({"--help"});
    ASSERT_EQ(help.status, 0);
    // Only the description before the options is measured. Without "Options:" in the output, find
    // gives npos and the whole help is taken.
    const std::string head = help.out.substr(0, help.out.find("Options:"));
    std::istringstream lines(head);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 79u) << line;
    // Without this an empty description would pass, as the loop would have no line to measure.
    EXPECT_GT(count, 3);
}

}  // namespace
}  // namespace tool_test
