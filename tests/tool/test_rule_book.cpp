// The pages and qd6tool read one rule book: each setting of the book is on a
// page and in the tool, and for every setting a page steps along, the values
// the page offers are the values the tool allows (the tool's highest value,
// one step Right on the page, is the tool's lowest).
#include "tool/tool_fixture.hpp"

#include <set>
#include <sstream>
#include <stdexcept>

#include "edit/page4_channels.hpp"
#include "edit/page_tables.hpp"
#include "family/this_family.hpp"
#include "image/channel_rules.hpp"
#include "image/setting_book.hpp"
#include "platform/keys.hpp"
#include "tool/settings.hpp"

namespace tool_test {
namespace {

using page_fields::Field;
using page_fields::Step;
using tool::Scalar;

struct PagePair {
    const char* page;
    std::span<const Field> fields;
    std::vector<Scalar> scalars;
    tool::Target target = tool::PROGRAM;  // what the page's fields act on
};

std::vector<Scalar> all_of(const std::vector<tool::Section>& sections) {
    std::vector<Scalar> out;
    for (const tool::Section& s : sections) out.insert(out.end(), s.scalars.begin(), s.scalars.end());
    return out;
}

// What page 4's fields act on, as the tool names it: the page's channel,
// taken as channel 1 of group 1.
tool::Target page4_target() {
    return {.channel = &page4_channel(), .group_index = 0, .channel_index = 0};
}

std::vector<PagePair> page_pairs() {
    return {{"INITIAL PROGRAM", initial_program_fields(), all_of(tool::factory_sections())},
            {"page 1", page1_fields(), all_of(tool::common_sections())},
            {"page 2", page2_fields(), all_of(tool::dtmf_sections())},
            {"page 3", page3_fields(), tool::menu_scalars(), tool::menu_target(0)},
            {"page 4", page4_fields(), tool::channel_scalars(), page4_target()}};
}

const Scalar* tool_setting(const std::vector<Scalar>& scalars, const char* label) {
    for (const Scalar& s : scalars)
        if (!s.shown_only && s.set && tool::trim_label(s.label) == tool::trim_label(label)) return &s;
    return nullptr;
}

// One step Right on the page from the tool's value v, read back as the tool
// reads it. A field over a model byte steps the model the tool reads; one
// with an editor of its own (load and store, which act on the channel the
// page shows) steps the number itself.
int step_right(const Field& f, const Scalar& s, const tool::Target& t, int v) {
    if (!f.ref) return page_fields::step_value(f.step, v, KEY_RIGHT);
    s.set(t, v);
    page_fields::set_field_value(f, page_fields::step_value(f.step, page_fields::field_value(f), KEY_RIGHT));
    return s.get(t);
}

// What differs between a page field and the tool's setting of the same
// label, on the program in memory: "" when they agree.
std::string drift(const Field& f, const Scalar& s, const tool::Target& t = tool::PROGRAM) {
    const std::vector<int> allowed = tool::allowed_values(s);
    std::ostringstream why;
    if (allowed.empty()) return "the tool allows nothing";
    // The tool's highest value, one step Right on the page: the lowest.
    const int after_highest = step_right(f, s, t, allowed.back());
    if (f.step.kind != Step::two_choice && after_highest != allowed.front())
        why << "Right from the tool's highest " << allowed.back() << " gives " << after_highest
            << ", the tool's lowest is " << allowed.front() << "; ";
    // Every value the page steps through, from the tool's lowest on.
    std::set<int> page_values;
    for (int v = allowed.front(), i = 0; i < 300 && page_values.insert(v).second; ++i) v = step_right(f, s, t, v);
    if (page_values != std::set<int>(allowed.begin(), allowed.end()))
        why << "the page steps through " << page_values.size() << " values, the tool allows " << allowed.size();
    return why.str();
}

// Page fields the tool reads with keys of their own rather than one value:
// an ID memory's format (with its code, dtmf.id_memories), a channel's tone
// kind and DCS phases (with its tone keys), and its tag (a text).
bool read_by_its_own_keys(const char* label) {
    const std::string l = tool::trim_label(label);
    namespace st = setting_texts;
    return l.rfind("MEMORY ", 0) == 0 || l == tool::trim_label(st::LABEL_TONE_SELECT) ||
           l == tool::trim_label(st::LABEL_RX_DCS_PHASE) || l == tool::trim_label(st::LABEL_TX_DCS_PHASE) ||
           l == tool::trim_label(st::LABEL_CHANNEL_TAG) || l == "MODIFY/DELETE SELECT";  // the last an action
}

class RuleBookTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        build_program();  // a menu and a channel for pages 3 and 4 to act on, as the tool does
    }
};

TEST_F(RuleBookTest, EveryStepOfAPageAgreesWithTheToolsAllowedValues) {
    int tied = 0;
    for (const PagePair& p : page_pairs()) {
        for (const Field& f : p.fields) {
            if (f.step.kind == Step::none || (!f.ref && !f.load)) continue;
            SCOPED_TRACE(std::string(p.page) + " " + f.label);
            const Scalar* s = tool_setting(p.scalars, f.label);
            if (!s && read_by_its_own_keys(f.label)) continue;
            if (!s) {
                ADD_FAILURE() << "a page setting the tool does not have";
                continue;
            }
            EXPECT_EQ(drift(f, *s, p.target), "");
            ++tied;
        }
    }
    EXPECT_GE(tied, 40);
}

// The tie test catches a pair that has drifted apart.
TEST_F(RuleBookTest, ADriftedPairIsCaught) {
    const Field page{.label = "TX TIMEOUT TIME(sec):", .ref = [] { return &common_data.tx_timeout_time; },
                     .step = page_fields::range(0, 16)};
    Scalar tool = {.key = "tx_timeout_time", .label = page.label,
                   .get = [](const tool::Target&) { return int{common_data.tx_timeout_time}; },
                   .set = [](const tool::Target&, int v) { common_data.tx_timeout_time = static_cast<uint8_t>(v); },
                   .lo = 0, .hi = 15};
    EXPECT_NE(drift(page, tool), "");
    tool.hi = 16;
    EXPECT_EQ(drift(page, tool), "");
}

const Scalar& scalar_of(const std::vector<Scalar>& scalars, std::string_view key) {
    for (const Scalar& s : scalars)
        if (key == s.key) return s;
    throw std::runtime_error("no setting " + std::string(key));
}

// A menu's or a channel's setting reads and writes the record it is given,
// and keeps that channel's group references, whatever was read before.
TEST_F(RuleBookTest, ASettingActsOnTheRecordItIsGiven) {
    const Scalar& tone_length = scalar_of(tool::menu_scalars(), "tone_length");
    const uint8_t first_menu = selcall_menus[0].tone_length;
    tone_length.set(tool::menu_target(1), 3);
    EXPECT_EQ(selcall_menus[1].tone_length, 3);
    EXPECT_EQ(selcall_menus[0].tone_length, first_menu);
    EXPECT_EQ(tone_length.get(tool::menu_target(1)), 3);

    const Scalar& emergency = scalar_of(tool::channel_scalars(), "emergency_channel");
    ASSERT_EQ(emergency.get(tool::channel_target(0, 0)), 1);  // the fixture's channel 1
    emergency.set(tool::channel_target(0, 1), 1);
    EXPECT_EQ(groups[0].channels[1].emergency_channel_flag, 1);
    EXPECT_EQ(groups[0].emergency_channel, 2);
    emergency.set(tool::channel_target(0, 0), 0);
    EXPECT_EQ(groups[0].channels[0].emergency_channel_flag, 0);
    EXPECT_EQ(groups[0].emergency_channel, 2);  // it names channel 2, which keeps it
}

// The channel page and the tool count groups and channels by one set of
// rules: a priority channel the tool sets is the one the page refuses a
// second PRI1 for, and the AUX channel is the family's last.
TEST_F(RuleBookTest, ThePageAndTheToolShareTheChannelRules) {
    for (int c = 0; c < CHANNELS_PER_GROUP; ++c)
        EXPECT_EQ(channel_rules::is_aux(c), program_family().has_aux_channel && c == program_family().channel_limit - 1)
            << c;
    if (!program_family().has_priority_channels) return;
    const Scalar& priority = scalar_of(tool::channel_scalars(), "priority_channel");
    priority.set(tool::channel_target(0, 1), 1);
    EXPECT_EQ(channel_edit::priority_choice(groups[0].channels[1]), 1);
    EXPECT_EQ(groups[0].priority_channel_index, 1);
    EXPECT_NE(channel_edit::priority_refusal(0, 3, 1), 0) << "PRI1 is channel 2's";
    channel_edit::set_priority(0, 1, 0);
    EXPECT_EQ(priority.get(tool::channel_target(0, 1)), 0);
    EXPECT_EQ(groups[0].priority_channel_index, NOT_SET);
}

// Whether this family's programs have a setting of the book.
bool in_this_family(const setting_book::Setting* b) {
    namespace sb = setting_book;
    const family::Descriptor& f = program_family();
    if (b == &sb::A_POSITION || b == &sb::TX_TONE_ENABLE || b == &sb::EMERGENCY_BEEP) return f.has_emergency_settings;
    if (b == &sb::EMERGENCY_PAGER) return f.has_pager_select;
    if (b == &sb::PRIORITY_CHANNEL) return f.has_priority_channels;
    if (b == &sb::MEMORY_CHANNEL) return f.has_memory_channel_mask;
    if (b == &sb::EMERGENCY_TIMER) return f.has_emergency_settings;
    if (b >= std::begin(sb::END_OF_TX_TONE) && b < std::end(sb::END_OF_TX_TONE)) return !f.has_emergency_settings;
    if (b == &sb::ROTARY_PIP_TONE || b == &sb::KEY_PUSH_PIP_TONE) return b == &sb::pip_tone(f);
    return true;
}

// Family D's page 1 has no PRIORITY DELAY TIME and no PTT SCAN CLEAR; its
// radio is sent the bytes all the same.
bool sent_without_a_page(const setting_book::Setting* b) {
    return family::IS_D && (b == &setting_book::PRIORITY_DELAY || b == &setting_book::PTT_SCAN_CLEAR);
}

bool same_words(std::span<const char* const> a, std::span<const char* const> b) {
    return a.data() == b.data() && a.size() == b.size();
}

// A setting written into the book is on a page and in the tool, under its
// key, with the book's texts and values.
TEST_F(RuleBookTest, EverySettingOfTheBookIsOnAPageAndInTheTool) {
    for (const setting_book::Setting* b : setting_book::ALL) {
        SCOPED_TRACE(b->key);
        bool on_page = false, in_tool = false;
        for (const PagePair& p : page_pairs()) {
            const std::string_view label = b->label;
            for (const Field& f : p.fields)
                if (label == f.label && same_words(f.choices, b->choices) && f.format == b->format) on_page = true;
            for (const Scalar& s : p.scalars)
                if (std::string_view(s.key) == b->key && label == s.label && s.lo == b->lo && s.hi == b->hi &&
                    s.off == b->off && same_words(s.choices, b->choices) && s.format == b->format)
                    in_tool = true;
        }
        EXPECT_EQ(on_page, in_this_family(b) && !sent_without_a_page(b));
        EXPECT_EQ(in_tool, in_this_family(b));
    }
}

}  // namespace
}  // namespace tool_test
