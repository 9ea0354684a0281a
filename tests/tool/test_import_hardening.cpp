// import and import-csv on files from elsewhere: what the fuzz targets found.
// Every refusal is one clear line per error, naming the file, and no file is
// written.
#include "tool/tool_fixture.hpp"

#include <sstream>

#include "family/family.hpp"
#include "tool/cli.hpp"
#include "tool/commands.hpp"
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
    static std::string own_family() { return std::string("family: ") + family::LETTER + "\n"; }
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

TEST_F(ImportHardeningTest, AFamilyThatIsNeitherAnswersWithTheLettersAllowed) {
    for (const char* value : {"\"\"", "Q", "\"AD\""}) {
        SCOPED_TRACE(value);
        const ToolRun r = refused("import", "family.yaml", std::string("family: ") + value + "\n");
        EXPECT_NE(r.err.find("family.yaml:1: family: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("allowed A, D\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("give --family"), std::string::npos) << r.err;
    }
    // The other family's letter still names the build that reads it.
    const char other = family::IS_A ? 'D' : 'A';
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
