// The real qd6tool is one program for both families: it reads a radio of
// either family without --family, each as what its data say, and clones a
// family D radio into family D radios (single bytes and all).
#include "tool/fleet_fixture.hpp"

#include <string>

namespace fleet_test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OneToolTest : public FleetTest {
protected:
    // The demo program of a family, as a radio holds it.
    static Image demo(char family) {
        return image_of_file(std::string(QD6_EXAMPLES_DIR) + "/DEMO-" + family + ".ROM");
    }
    ChildRun tool(const std::vector<std::string>& args) {
        ChildTool t(args, state_home());
        return t.finish(120000);
    }
};

TEST_F(OneToolTest, ReadsARadioOfEitherFamilyWithoutFamilyOption) {
    const struct {
        char family;
        const char* title;
    } cases[] = {{'A', "KL640(A/B/C)"}, {'D', "KL640(D/E/F)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        const Image contents = with_serial(demo(c.family), 0x30, 0x40, static_cast<uint8_t>(c.family));
        ASSERT_NE(contents[0x0E], 0xFF) << "the demo program is there";
        Radio& r = add_radio({}, contents);
        const std::string file = path(std::string("READ-") + c.family + ".ROM");
        const ChildRun read = tool({"read", "--port", r.port(), "-o", file});
        ASSERT_EQ(read.status, 0) << read.out << read.err;
        EXPECT_EQ(image_of_file(file), contents) << "the radio's bytes as they are";
        EXPECT_EQ(r.writes(), 0);
        // The file is of the radio's family for every later command.
        const ChildRun show = tool({"show", file});
        EXPECT_EQ(show.status, 0) << show.err;
        EXPECT_EQ(show.out.rfind(c.title, 0), 0u) << show.out.substr(0, 80);
    }
    // Each read is in the history under its radio's own family.
    const ChildRun history = tool({"history", "--json"});
    ASSERT_EQ(history.status, 0) << history.err;
    EXPECT_TRUE(contains(history.out, "\"family\": \"A\"")) << history.out;
    EXPECT_TRUE(contains(history.out, "\"family\": \"D\"")) << history.out;
}

TEST_F(OneToolTest, ClonesAFamilyDRadioIntoFamilyDRadios) {
    const Image source_program = with_serial(demo('D'), 0x30, 0x40, 0x01);
    // The targets: the same kind of radio, holding another 'A' POSITION (one
    // of the single bytes) and another channel frequency.
    Image other = with_serial(demo('D'), 0x30, 0x40, 0x02);
    other[0x3B] = source_program[0x3B] == 0 ? 1 : 0;
    other[0x100] ^= 0x01;
    Radio& source = add_radio({}, source_program);
    Radio& t1 = add_radio({}, other);
    Radio& t2 = add_radio({}, with_serial(other, 0x30, 0x40, 0x03));
    const ChildRun clone = tool({"clone", "--from", source.port(), "--port", t1.port(), "--port", t2.port()});
    ASSERT_EQ(clone.status, 0) << clone.out << clone.err;
    EXPECT_EQ(source.writes(), 0);
    EXPECT_EQ(source.now(), source.before);
    for (const Radio* t : {&t1, &t2}) {
        SCOPED_TRACE(t->port());
        EXPECT_GT(t->frames_of("110"), 0) << "family D's single bytes were sent";
    }
    // What the targets hold now is the source's program.
    const std::string copy = path("SOURCE.ROM");
    ASSERT_EQ(tool({"read", "--port", source.port(), "-o", copy}).status, 0);
    const ChildRun verify = tool({"verify", copy, "--port", t1.port(), "--port", t2.port()});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    EXPECT_TRUE(contains(verify.out, "same as the file")) << verify.out;
}

}  // namespace
}  // namespace fleet_test
