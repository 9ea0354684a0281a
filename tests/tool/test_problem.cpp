// The one problem record: where (line, keys), what (the value, what is
// wrong) and what is allowed, as import, check and the roster return it and
// as the commands say it.
#include "tool/tool_fixture.hpp"

#include <algorithm>

#include "image/model.hpp"
#include "tool/findings.hpp"
#include "tool/problem.hpp"
#include "tool/roster.hpp"
#include "tool/yaml_import.hpp"

namespace tool_test {
namespace {

using tool::Problem;

// Covers the record from both ends: first problem_line turns hand-made records into text, then
// check_program, import_yaml and read_roster_text have to fill the same fields from bad input. The
// producers' tests compare line, key, value and allowed one by one, so a producer that packs
// everything into the message fails even if its text reads well. The program that check_program
// judges is the one in memory, so build_program has to run before a value is spoiled.
TEST(ProblemRecord, SaysWhereWhatAndWhatIsAllowedOnOneLine) {
    // Text added later goes after the allowed part, not after the message: "LIMIT ERROR, allowed 1
    // to 2 (with ...)".
    Problem with_others(7, {"common.on_time"}, "0", "LIMIT ERROR", "1 to 2");
    with_others.add_to_text(" (with common.battery_save_enable at line 3)");
    Problem plain(8, {}, "", "no room for another channel");
    plain.add_to_text(" (kept)");
    const struct {
        Problem problem;
        const char* line;
    } cases[] = {
        {{3, {}, "", "not a channel row: no Frequency"}, "f:3: not a channel row: no Frequency"},
        {{4, {"family"}, "X", "", "A, D"}, "f:4: family: X: allowed A, D"},
        {{5, {"group 1 channel 2 tx_frequency"}, "OFF", "erased", "", Problem::Kind::note},
         "f:5: note: group 1 channel 2 tx_frequency: OFF: erased"},
        {{6, {"bad\tkey"}, "v\x01", "LIMIT ERROR", "1 to 2"}, "f:6: bad\\tkey: v\\x01: LIMIT ERROR, allowed 1 to 2"},
        {with_others, "f:7: common.on_time: 0: LIMIT ERROR, allowed 1 to 2 (with common.battery_save_enable at line 3)"},
        {plain, "f:8: no room for another channel (kept)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(tool::problem_line("f", c.problem), c.line);
    }
}

class ProblemProducers : public ToolTest {};

TEST_F(ProblemProducers, CheckGivesTheValueWhatIsWrongAndWhatIsAllowedApart) {
    build_program();
    groups[0].channels[0].rx_frequency_steps = 0xFFF0;  // far above the band
    const tool::Problems found = tool::check_program();
    // Keys count from 1 while the arrays count from 0, so groups[0].channels[0] is
    // groups.1.channels.1.
    const auto it = std::find_if(found.begin(), found.end(),
                                 [](const Problem& p) { return p.key() == "groups.1.channels.1.rx_frequency"; });
    ASSERT_NE(it, found.end());
    const Problem& p = *it;
    EXPECT_EQ(p.message, "LIMIT ERROR");
    // The limits are taken from frequency_allowed, so the test holds no band edges of its own.
    EXPECT_EQ(p.allowed, tool::frequency_allowed(true));
    EXPECT_EQ(p.text(), "LIMIT ERROR, allowed " + tool::frequency_allowed(true));
    EXPECT_EQ(p.kind, Problem::Kind::error);
}

TEST_F(ProblemProducers, ImportAndTheRosterGiveTheLineOfTheFile) {
    build_program();
    const tool::Problems imported = tool::import_yaml("family: X\n", false);
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].line, 1);
    EXPECT_EQ(imported[0].key(), "family");
    EXPECT_EQ(imported[0].value, "X");
    EXPECT_EQ(imported[0].allowed, "A, D");

    tool::Problems rows;
    tool::read_roster_text("serial_number,common.busy_led\n123456,ON\n12345Z,ON\n", false, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].line, 3);
    EXPECT_EQ(rows[0].key(), "serial_number");
    EXPECT_EQ(rows[0].value, "12345Z");
    EXPECT_TRUE(tool::any_error(rows));
}

}  // namespace
}  // namespace tool_test
