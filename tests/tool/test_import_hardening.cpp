// import and import-csv on files from elsewhere: what the fuzz targets found.
// Every refusal is one clear line per error, naming the file, and no file is
// written.
#include "tool/tool_fixture.hpp"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "image/model.hpp"
#include "tool/cli.hpp"
#include "tool/commands.hpp"
#include "tool/csv.hpp"
#include "tool/program_files.hpp"

namespace tool_test {
namespace {

class ImportHardeningTest : public ToolTest {
protected:
    // Runs `command` on `text` saved as `name`; the run must refuse the file.
    ToolRun refused(const std::string& command, const std::string& name, const std::string& text) {
        write_file(path(name), text);
        std::vector<std::string> args = {command, path(name), "-o", path("OUT.ROM")};
        if (command == "import-csv") args.insert(args.end(), {"--group", "1"});
        const ToolRun r = run_tool(args);
        EXPECT_EQ(r.status, tool::EXIT_PROBLEM) << r.err;
        EXPECT_FALSE(std::filesystem::exists(path("OUT.ROM")));
        // Each line names the file and holds no control character.
        std::istringstream lines(r.err);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_TRUE(line.rfind(path(name) + ":", 0) == 0 || line.rfind("qd6tool: " + path(name) + ": ", 0) == 0) << line;
            for (const char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << line;
        }
        return r;
    }
    static std::string own_family() { return std::string("family: ") + program_family().letter + "\n"; }
    // P.ROM exported as P.yaml, then imported (onto P.ROM with `base`) as Q.ROM.
    ToolRun round_trip(bool base) {
        write_program(path("P.ROM"));
        const ToolRun e = run_tool({"export", path("P.ROM"), "-o", path("P.yaml")});
        EXPECT_EQ(e.status, 0) << e.err;
        std::vector<std::string> args = {"import", path("P.yaml"), "-o", path("Q.ROM")};
        if (base) args.insert(args.end(), {"--base", path("P.ROM")});
        return run_tool(args);
    }
};

TEST_F(ImportHardeningTest, ControlCharactersOfAValueAreShownAsEscapesInItsOneLine) {
    const struct {
        const char* command;
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"import", "name.yaml", own_family() + "header:\n  name: \"TWO\\nLINES AND FAR TOO LONG FOR A HEADER\"\n",
         "name.yaml:3: header.name: TWO\\nLINES AND FAR TOO LONG FOR A HEADER: allowed at most 30 characters"},
        {"import", "block.yaml", own_family() + "common:\n  busy_led: |\n    CONTINUOUS\n    FLASHING\n",
         "block.yaml:3: common.busy_led: CONTINUOUS\\nFLASHING\\n: allowed CONTINUOUS, FLASHING"},
        {"import", "key.yaml", own_family() + "\"bad\\tkey\\e[2J\": 1\n", "key.yaml:2: bad\\tkey\\x1B[2J: unknown key"},
        {"import-csv", "cell.csv", "Location,Frequency\n1,\"451.125\r\x1b[2J\"\n",
         "cell.csv:2: Frequency 451.125\\r\\x1B[2J: LIMIT ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = refused(c.command, c.name, c.text);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
}

// A header text is a record of the .ROM file: a line break or Ctrl-Z in it
// used to be written, and the file then no longer read.
TEST_F(ImportHardeningTest, AHeaderTextWithAControlCharacterIsRefused) {
    const struct {
        const char* yaml;
        const char* line;
    } cases[] = {
        {"  name: \"A\\nB\"\n", "header.name: A\\nB: allowed one line of text, without control characters"},
        {"  telephone: \"T\\rEL\"\n", "header.telephone: T\\rEL: allowed one line"},
        {"  address: [\"ONE\", \"CUT\\x1AHERE\"]\n", "header.address.2: CUT\\x1AHERE: allowed one line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        const ToolRun r = refused("import", "header.yaml", own_family() + "header:\n" + c.yaml);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
    // Printable texts up to the record's length still go in, and read back.
    write_file(path("ok.yaml"), own_family() + "header:\n  name: \"~ODD [TEXT] {30 CHARACTERS} |\"\n");
    ASSERT_EQ(run_tool({"import", path("ok.yaml"), "-o", path("OK.ROM")}).status, 0);
    const ToolRun show = run_tool({"show", path("OK.ROM")});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("~ODD [TEXT] {30 CHARACTERS} |"), std::string::npos) << show.out;
}

// Texts from a radio may hold bytes from 0x80 up. The export used to write
// each as U+FFFD, and import then refused the text or wrote other bytes.
TEST_F(ImportHardeningTest, BytesFrom0x80UpInTextsComeBackAsTheSameBytes) {
    build_program();
    std::memcpy(program_header.name, "CAF\xC9 \x80\xFF", 7);
    if (program_family().has_channel_tags) std::memcpy(groups[0].channels[2].channel_tag, "\xE9T\xC9 \xA0   ", 8);
    if (program_family().has_selcall_tags) std::memcpy(tags[0].text, "\xB0\xFE      ", 8);
    for (const bool base : {true, false}) {
        SCOPED_TRACE(base ? "onto the base" : "onto a new program");
        const ToolRun r = round_trip(base);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(without_date(read_file(path("Q.ROM"))) == without_date(read_file(path("P.ROM"))));
    }
    // The file itself is plain ASCII, the bytes written as escapes.
    const std::string yaml = read_file(path("P.yaml"));
    EXPECT_TRUE(std::all_of(yaml.begin(), yaml.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_NE(yaml.find("name: \"CAF\\xc9 \\x80\\u00ff"), std::string::npos) << yaml;
}

// Status and call tags no screen makes (a number out of range, a number twice)
// used to be refused even when the file left them as they were.
TEST_F(ImportHardeningTest, TagsOfAProgramFromElsewhereAreKeptWhenTheFileLeavesThemAlone) {
    if (!program_family().has_selcall_tags) GTEST_SKIP() << "the family has no status or call tags";
    build_program();
    // A status tag numbered 42, and a second call tag 12 beside DEPOT.
    const Tag odd[] = {{1, 0, 42, {'F', 'A', 'R', ' ', ' ', ' ', ' ', ' '}}, {1, 1, 12, {'A', 'G', 'A', 'I', 'N', ' ', ' ', ' '}}};
    for (const Tag& t : odd) {
        tags[total_status_tags + total_call_tags] = t;
        ++(t.kind == 0 ? total_status_tags : total_call_tags);
        ++(t.kind == 0 ? selcall_menus[0].status_tag_count : selcall_menus[0].call_tag_count);
    }
    const ToolRun r = round_trip(true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(without_date(read_file(path("Q.ROM"))) == without_date(read_file(path("P.ROM"))));
    // A tag the file does change is checked as before.
    std::string yaml = read_file(path("P.yaml"));
    const size_t at = yaml.find("42: \"FAR\"");
    ASSERT_NE(at, std::string::npos) << yaml;
    yaml.replace(at, 2, "43");
    write_file(path("P.yaml"), yaml);
    const ToolRun changed = run_tool({"import", path("P.yaml"), "--base", path("P.ROM"), "-o", path("R.ROM")});
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.err.find("status_tags.43: 43: allowed numbers 0 to 9"), std::string::npos) << changed.err;
}

TEST_F(ImportHardeningTest, AFamilyThatIsNeitherAnswersWithTheLettersAllowed) {
    for (const char* value : {"\"\"", "Q", "\"AD\""}) {
        SCOPED_TRACE(value);
        const ToolRun r = refused("import", "family.yaml", std::string("family: ") + value + "\n");
        EXPECT_NE(r.err.find("family.yaml:1: family: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("allowed A, D\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("give --family"), std::string::npos) << r.err;
    }
    // The other family's letter still names the build that reads it.
    const char other = other_family().letter;
    write_file(path("other.yaml"), std::string("family: ") + other + "\n");
    const ToolRun r = run_tool({"import", path("other.yaml"), "-o", path("OUT.ROM")});
    EXPECT_NE(r.err.find(std::string("give --family ") + static_cast<char>(other - 'A' + 'a')), std::string::npos) << r.err;
}

TEST_F(ImportHardeningTest, ListsAndMapsNestedTooDeeplyAreSaidSo) {
    for (const std::string& nest : {std::string(5000, '['), [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "{a: ";
             return s;
         }()}) {
        const ToolRun r = refused("import", "deep.yaml", own_family() + "header: " + nest + "\n");
        EXPECT_NE(r.err.find(": not YAML: lists and maps nested too deeply\n"), std::string::npos) << r.err;
    }
}

TEST_F(ImportHardeningTest, AGroupOutsideTheProgramIsRefusedBeforeAnyChannelIsTouched) {
    for (const int group : {0, -1, GROUP_RECORDS + 1}) {
        SCOPED_TRACE(group);
        tool::new_program();
        std::ostringstream err;
        EXPECT_EQ(tool::apply_csv_text("list.csv", "Frequency\n451.125\n", group, err), tool::EXIT_USAGE);
        EXPECT_NE(err.str().find("qd6tool: --group " + std::to_string(group) + ": allowed 1 to 1"), std::string::npos)
            << err.str();
    }
}

}  // namespace
}  // namespace tool_test
