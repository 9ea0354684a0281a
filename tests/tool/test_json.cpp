// Every --json output of qd6tool and the history file's records, read by a
// strict JSON reader: texts with quotes, backslashes, control characters and
// bytes from 0x7F come back as the bytes they were.
#include "tool/tool_fixture.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>

#include "image/model.hpp"
#include "storage/program_file.hpp"
#include "tool/history.hpp"
#include "tool/json.hpp"
#include "tool/json_reader.hpp"
#include "tool/ports.hpp"
#include "tool/radio_report.hpp"

namespace tool_test {
namespace {

// 20 bytes: a header line holds them, and a script is to get them back.
const std::string ODD = std::string("a\"b\\c/\x01\x1f\t\n") + "\x7f\xe9\xff" + "\xc3\xa9 end";

// Parses text that must be valid JSON. On a failure it marks the test failed and returns an empty
// value instead of stopping, so callers ASSERT the size or type of a list before they index it.
JsonValue read_json(const std::string& text) {
    std::string error;
    const std::optional<JsonValue> v = parse_json(text, error);
    EXPECT_TRUE(v.has_value()) << error << "\n" << text;
    return v ? *v : JsonValue{};
}

TEST(JsonWriter, LaysOutEachKindAsTheOutputsHaveIt) {
    using tool::json::Layout;
    using tool::json::Writer;
    // A nested list or object follows its own layout, not its parent's: in the third row the
    // spaced object puts a space after its colons and commas, while the list inside stays tight as
    // ["x","y"].
    struct Case {
        const char* what;
        // The texts are built while the table is initialised and kept as strings, so they outlive
        // the temporary writers.
        std::string written, expected;
    } cases[] = {
        {"tight", Writer().begin_object().member("a", "b").member("t", true).member("n", -3).key("s").fixed(1.5, 1).end().text(),
         R"({"a":"b","t":true,"n":-3,"s":1.5})"},
        {"spaced", Writer().begin_object(Layout::spaced).member("a", "b").member("f", false).end().text(), R"({"a": "b", "f": false})"},
        {"a list in an object", Writer().begin_object(Layout::spaced).key("l").begin_array().string("x").string("y").end()
                                    .key("m").begin_object().end().end().text(),
         R"({"l": ["x","y"], "m": {}})"},
        {"records a line", Writer().begin_array(Layout::lines).begin_object(Layout::spaced).member("a", 1).end()
                               .begin_object(Layout::spaced).member("a", 2).end().end().text(),
         "[\n {\"a\": 1},\n {\"a\": 2}\n]"},
        {"no records", Writer().begin_array(Layout::lines).end().text(), "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.written, c.expected);
        // The value is dropped; the call checks that the expected layout is itself valid JSON.
        read_json(c.written);
    }
}

TEST(JsonWriter, EveryByteComesBackAndTheEscapesAreShort) {
    std::string all;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
    // not end. Byte 0 is included, so the text has to carry its length.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(read_json(tool::json::quoted(all)).text, all);
    EXPECT_EQ(tool::json::quoted("\"\\\n\t\r\x01\x7f\xe9/"), R"("\"\\\n\t\r\u0001\u007f\u00e9/")");
}

class JsonOutputTest : public ToolTest {
protected:
    // Saves a freshly built program with the given header name. The copy is capped at the field's
    // length and adds no terminator, so bytes past a short name stay as build_program left them.
    // The program lives in shared globals, so it must be written to its file before the next one
    // is built.
    void write_named(const std::string& file, const std::string& name) {
        build_program();
        std::memcpy(program_header.name, name.data(), std::min<size_t>(name.size(), HEADER_TEXT_LENGTH));
        write_program(path(file));
    }
};

TEST_F(JsonOutputTest, ShowDiffAndCheckAreJsonWithTheBytesOfTheProgram) {
    write_named("ODD.ROM", ODD);
    write_named("PLAIN.ROM", "PLAIN");
    const ToolRun show = run_tool({"show", "--json", path("ODD.ROM")});
    ASSERT_EQ(show.status, 0) << show.err;
    const std::string name = read_json(show.out)["header"]["name"].text;
    // Just the leading bytes are compared, since the field may hold more after the name that was
    // copied in.
    EXPECT_EQ(name.substr(0, ODD.size()), ODD) << show.out;

    const ToolRun diff = run_tool({"diff", "--json", path("ODD.ROM"), path("PLAIN.ROM")});
    // Status 1 is the expected answer here: the two programs differ.
    ASSERT_EQ(diff.status, 1) << diff.err;
    const JsonValue changes = read_json(diff.out);
    ASSERT_EQ(changes.type, JsonValue::Type::array) << diff.out;
    bool named = false;
    // Searches the list, so other differences and their order do not matter. "a" is the first
    // file's value and must equal the text show gave, including anything after the name.
    for (const JsonValue& c : changes.items) named |= c["key"].text == "header.name" && c["a"].text == name;
    EXPECT_TRUE(named) << diff.out;

    // A channel without its RX frequency: a problem of check.
    build_program();
    // Array indexes start at 0 but the keys in the findings start at 1, so this channel is
    // reported as groups.1.channels.1.
    groups[0].channels[0].rx_frequency_steps = NO_FREQUENCY;
    write_program(path("BAD.ROM"));
    const ToolRun check = run_tool({"check", "--json", path("BAD.ROM")});
    const JsonValue findings = read_json(check.out);
    ASSERT_FALSE(findings.items.empty()) << check.out;
    EXPECT_EQ(findings.items[0]["key"].text, "groups.1.channels.1.rx_frequency") << check.out;
    EXPECT_EQ(findings.items[0]["problem"].text.rfind("not set", 0), 0u) << check.out;
}

TEST_F(JsonOutputTest, PortsSummaryAndHistoryAreJsonWithTheirTexts) {
    tool::PortInfo p;
    p.device = p.note = p.vendor = p.tls_problem = ODD;
    p.network = true;
    // Two equal records are passed and the second is checked, so the odd bytes of the first must
    // not upset the separator or what follows it.
    const JsonValue ports = read_json(tool::format_ports_json({p, p}));
    ASSERT_EQ(ports.items.size(), 2u);
    EXPECT_EQ(ports.items[1]["note"].text, ODD);
    // The reader keeps booleans and numbers as their source text, hence the comparison with a
    // string.
    EXPECT_EQ(ports.items[1]["network"].text, "true");

    std::vector<std::unique_ptr<tool::PortRun>> runs;
    for (int i = 0; i < 2; ++i) {
        runs.push_back(std::make_unique<tool::PortRun>());
        runs.back()->port = runs.back()->backup = ODD;
        runs.back()->warnings = {ODD, "second"};
        runs.back()->seconds = 2.25;
    }
    std::ostringstream summary;
    tool::print_summary(runs, "", true, summary);
    const JsonValue rows = read_json(summary.str());
    ASSERT_EQ(rows.items.size(), 2u);
    EXPECT_EQ(rows.items[0]["port"].text, ODD);
    ASSERT_EQ(rows.items[0]["warnings"].items.size(), 2u);
    EXPECT_EQ(rows.items[0]["warnings"].items[0].text, ODD);
    // The field was never set on these runs, yet it must be present as 0 and not left out.
    EXPECT_EQ(rows.items[0]["blocks_written"].text, "0");

    tool::HistoryRecord h;
    h.when = 1766700000;
    h.port = h.result = h.backup = ODD;
    h.serial = "123456";
    h.command = "program";
    h.ok = true;
    h.seconds = 3.5;
    const JsonValue record = read_json(tool::history_line(h));
    EXPECT_EQ(record["port"].text, ODD);
    EXPECT_EQ(record["epoch"].text, "1766700000");
    EXPECT_EQ(record["seconds"].text, "3.5");
    // `history --json` over a file of such records.
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied because the setenv below may invalidate the string getenv returned. After that the
    // pointer serves just to tell an unset variable from an empty one.
    const std::string saved_value = saved ? saved : "";
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    const std::string file = tool::history_path(dir.string() + "/qd6");
    std::filesystem::create_directories(dir / "qd6");
    // Records are separated by newlines, and ODD contains one: unless history_line escapes it, a
    // record would split in two and the count of 2 below would fail.
    write_file(file, tool::history_line(h) + "\n" + tool::history_line(h) + "\n");
    const ToolRun history = run_tool({"history", "--json"});
    // Restored before the status is asserted, so a failed run cannot leave later tests in this
    // process with the temporary folder.
    if (saved) setenv("XDG_STATE_HOME", saved_value.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
    ASSERT_EQ(history.status, 0) << history.err;
    const JsonValue list = read_json(history.out);
    ASSERT_EQ(list.items.size(), 2u) << history.out;
    EXPECT_EQ(list.items[1]["backup"].text, ODD);
}

}  // namespace
}  // namespace tool_test
