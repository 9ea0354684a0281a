/*
 * Builds a sample program directly in the global model, encodes it into radio_image, saves it as
 * .ROM text and runs the tool on such files. The normal path is build_program, then write_program,
 * then run_tool with the file's path, and the text helpers pick apart what comes back. The tool
 * runs in this process, so it works on the same globals as the test. ToolTest gives each test a
 * reset model and a directory of its own.
 */
#include "tool/tool_fixture.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "family/family.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "storage/program_file.hpp"
#include "support/temp_dir.hpp"
#include "tool/commands.hpp"

namespace tool_test {

namespace {

template <size_t N>
void set_text(char (&dst)[N], const char* text) {
    // Zero first, then copy: a short text ends up NUL-padded, one that fills the field has no
    // terminator, and a longer one is cut at N.
    std::memset(dst, 0, N);
    std::memcpy(dst, text, std::min(N, std::strlen(text)));
}

void set_header(HeaderText& t, const char* text) {
    // Header texts are padded with blanks, not NULs, with the terminator at HEADER_TEXT_LENGTH.
    std::memset(t, ' ', HEADER_TEXT_LENGTH);
    std::memcpy(t, text, std::min<size_t>(std::strlen(text), HEADER_TEXT_LENGTH));
    t[HEADER_TEXT_LENGTH] = '\0';
}

void add_tag(int m, uint8_t kind, uint8_t number, const char* text) {
    // The next free entry is the sum of both totals, which holds because the table starts empty
    // and is filled without gaps. Status and call tags share it.
    Tag& t = tags[total_status_tags + total_call_tags];
    // Stored from 1, so menu 0 is written as 1.
    t.menu_number = static_cast<uint8_t>(m + 1);
    t.kind = kind;
    t.number = number;
    std::memset(t.text, ' ', sizeof t.text);
    // Precondition: the text is no longer than the tag field.
    std::memcpy(t.text, text, std::strlen(text));
    if (kind == 0) {
        ++total_status_tags;
        ++selcall_menus[m].status_tag_count;
    } else {
        ++total_call_tags;
        ++selcall_menus[m].call_tag_count;
    }
}

// MHz as the channel's step word.
uint32_t steps(double mhz) {
    uint32_t s = 0;
    char text[32];
    // Goes through the same text check as typed input: 451.1375 becomes "451.13750". A frequency
    // the check refuses fails the test here, where the value is known.
    std::snprintf(text, sizeof text, "%.5f", mhz);
    EXPECT_EQ(frequency_from_text(text, &s), FrequencyCheck::ok) << text;
    return s;
}

ChannelRecord& add_channel(int g, double rx, double tx) {
    GroupRecord& gr = groups[g];
    // The first channel of a group also counts the group, so groups must be started in order from
    // 0.
    if (gr.channel_count == 0) ++group_count;
    const int c = gr.channel_count++;
    ++total_channel_count;
    reset_channel(g, c);
    ChannelRecord& ch = gr.channels[c];
    ch.rx_frequency_steps = steps(rx);
    // A tx of 0 stands for a channel that does not transmit.
    ch.tx_frequency_steps = tx > 0 ? steps(tx) : NO_FREQUENCY;
    // The reference points into the global array, so it stays usable while more channels are
    // added; build_program relies on this for c1 and c3.
    return ch;
}

}  // namespace

// Clears the tables before the resets, then fills in menus, tags and channels. The tag and channel
// helpers append by the current counts, so those have to start at zero.
void build_program() {
    std::memset(selcall_menus, 0, sizeof selcall_menus);
    std::memset(tags, 0, sizeof tags);
    std::memset(groups, 0, sizeof groups);
    reset_whole_program();
    reset_program_header();
    set_header(program_header.name, "ACME TAXI");
    set_header(program_header.address[0], "1 HIGH STREET");
    set_header(program_header.telephone, "0123 456789");
    set_header(program_header.comment[0], "FLEET 2");
    initial_data.lot_number = 7;
    initial_data.serial_number[2] = 0x42;
    initial_data.step_factor = 1;  // UHF, 12.5 kHz raster
    initial_data.model_byte = 3;
    common_data.busy_led = 1;
    common_data.tx_timeout_time = 3;
    common_data.battery_save_enable = 1;
    // In units of 50 ms: 16 x 50 = 800 ms.
    common_data.battery_save_on_time = 16;
    common_data.group_tone = 2;
    dtmf_data.dtmf_speed = 4;
    dtmf_data.dtmf_hold_time = 30;

    selcall_menu_count = 2;
    SelcallMenu& a = selcall_menus[0];
    set_text(a.tx_id_number.code, "1234");
    set_text(a.rx_id_number, "1345");  // without the group tone's digit 2
    set_text(a.emergency_code.code, "9999");
    set_text(a.ack_to_call_code, "55");
    a.autocall_enable = 1;
    a.autocall_repeat_enable = 1;
    SelcallMenu& b = selcall_menus[1];
    b.tx_id_number.code_format = 1;
    set_text(b.tx_id_number.code, "12E");
    b.selcall_tone_standard = 2;
    b.lead_tone_number = 3;
    b.post_lead_tone_gap = 1;

    // Parts that one family lacks are filled in just where the family's descriptor has them, so
    // the same function serves both.
    if (program_family().edits_id_memories) {  // page 2: the ID memories and END OF TX TONE
        set_text(dtmf_data.id_memory[1].code, "4711");
        dtmf_data.id_memory[2].code_format = 1;
        set_text(dtmf_data.id_memory[2].code, "0E1F");
        common_data.end_of_tx_tone[1] = 1;
    }
    if (program_family().has_selcall_tags) {
        add_tag(0, 0, 1, "BUSY");
        add_tag(0, 1, 12, "DEPOT");
        add_tag(1, 1, 3, "BASE");
    }

    ChannelRecord& c1 = add_channel(0, 451.125, 456.125);
    // Tone indexes count from 1 in the tone's own table.
    c1.tone_select = TONE_CTCSS;
    c1.rx_tone_index = 9;  // 88.5
    c1.tx_tone_index = 9;
    c1.selcall_enable = 1;
    // Menus are numbered from 0 here, so this is menu a, whose emergency code 9999 the emergency
    // channel needs.
    c1.selcall_menu_number = 0;
    c1.emergency_channel_flag = 1;
    groups[0].emergency_channel = 1;
    c1.tx_timer_enable = 1;
    // Accepted because the TX timer above is on; import refuses the inhibit timer without it.
    c1.tx_inhibit_timer_enable = 1;
    ChannelRecord& c2 = add_channel(0, 451.1375, 0);
    c2.tone_select = TONE_DCS;
    c2.rx_tone_index = 1;  // 023
    c2.tx_tone_index = 2;  // 025
    c2.tx_dcs_phase = 1;
    c2.tone_lockout_enable = 1;
    c2.tone_lockout_correct = 1;
    ChannelRecord& c3 = add_channel(0, 460.0, 465.0);
    c3.busy_lockout_enable = 1;
    c3.tx_high_power_inhibit = 1;
    const family::Descriptor& f = program_family();
    if (f.has_channel_tags) std::memcpy(c3.channel_tag, "DEPOT   ", 8);
    if (f.group_limit > 1) {
        ChannelRecord& c4 = add_channel(1, 470.5, 470.5);
        c4.selcall_enable = 1;
        c4.selcall_menu_number = 1;
    }
    if (f.has_priority_channels) {
        // The flag on the channel and the index in the group must agree. The index counts from 0,
        // so c3, the third channel, is 2.
        c1.pri1_channel_flag = 1;
        groups[0].priority_channel_index = 0;
        c3.pri2_channel_flag = 1;
        groups[0].priority2_channel_index = 2;
    }
    if (f.has_memory_channel_mask) c3.memory_channel = 0;
    if (f.has_aux_channel) {  // every channel, the last the AUX channel of 'A' POSITION
        while (groups[0].channel_count < f.channel_limit) add_channel(0, 440.0 + groups[0].channel_count * 0.0125, 0);
        common_data.a_position = 2;
    }
}

void write_program(const std::string& path) {
    // Starts from an erased image, so bytes that encoding leaves alone are 0xFF and not leftovers
    // of an earlier program.
    std::memset(radio_image, 0xFF, sizeof radio_image);
    encode_image();
    write_file(path, format_program_file());
}

ToolRun run_tool(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"qd6tool"};
    // The pointers refer to the strings in args, which outlive the call.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = tool::family_main(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

std::string read_file(const std::string& path) {
    // Binary mode keeps the line ends as they are. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool has_line(const std::string& out, const std::string& label, const std::string& value) {
    size_t at = 0;
    // The label may start anywhere in a line, but just blanks may stand between it and " : ", and
    // the value must match up to the line's end. "ON TIME(msec)   : 50" matches 50 and not 500.
    // After a miss the search goes on from the end of that line.
    while ((at = out.find(label, at)) != std::string::npos) {
        const size_t end = out.find('\n', at);
        std::string rest = out.substr(at + label.size(), end - at - label.size());
        const size_t colon = rest.find(" : ");
        if (colon != std::string::npos && rest.substr(0, colon).find_first_not_of(' ') == std::string::npos &&
            rest.substr(colon + 3) == value)
            return true;
        at = end;
    }
    return false;
}

std::string without_date(const std::string& rom) {
    const size_t end = rom.find('\n');
    // Text without a line end comes back unchanged.
    return end == std::string::npos ? rom : rom.substr(end + 1);
}

const family::Descriptor& other_family() {
    for (const family::Descriptor* d : family::FAMILIES)
        if (d != &program_family()) return *d;
    // With no second family in the list, the working one is returned.
    return program_family();
}

void ToolTest::SetUp() {
    testing_support::ModelTest::SetUp();
    reset_program_header();
    dir = testing_support::make_temp_dir("qd6tool-test");
    // A fatal failure here skips the test body, which would otherwise put its files in the current
    // directory.
    ASSERT_FALSE(dir.empty());
}

void ToolTest::TearDown() {
    std::error_code ec;
    // The error_code form does not throw, so a directory that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(dir, ec);
    testing_support::ModelTest::TearDown();
}

}  // namespace tool_test
