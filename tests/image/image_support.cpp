/*
 * Fills the global model with a varied sample program, snapshots that model, compares two
 * snapshots, and edits the raw bytes of radio_image. A snapshot taken before the globals change
 * serves as want and a later one as got in expect_same_model. The builders write straight into the
 * globals and append at the current counters, so they need a model whose counters start at zero
 * and groups filled in ascending order. The byte helpers at the end touch only radio_image and
 * leave the model as it is.
 */
#include "image/image_support.hpp"

#include <algorithm>

namespace image_test {

// Takes everything by value, so a later reset or decode of the globals cannot alter the copy. The
// arrays are copied whole, whatever the counters say, which lets expect_same_model look at entries
// beyond the used ones. radio_image is not part of the copy.
ModelCopy copy_model() {
    ModelCopy m;
    m.initial = initial_data;
    m.common = common_data;
    m.dtmf = dtmf_data;
    std::copy(std::begin(selcall_menus), std::end(selcall_menus), m.menus);
    std::copy(std::begin(tags), std::end(tags), m.tags);
    std::copy(std::begin(groups), std::end(groups), m.groups);
    m.user_tone_menu = user_tone_menu;
    std::copy(std::begin(user_tones), std::end(user_tones), m.user_tones);
    m.group_count = group_count;
    m.selcall_menu_count = selcall_menu_count;
    m.total_channel_count = total_channel_count;
    m.total_status_tags = total_status_tags;
    m.total_call_tags = total_call_tags;
    return m;
}

// A code that fills its array has no terminating NUL, so the search for the end stops at size.
// Bytes after the first NUL are dropped: two codes that differ only there compare as equal.
std::string code_text(const char* code, size_t size) { return std::string(code, strnlen(code, size)); }

// These macros expect variables called want and got in the calling scope. The unary plus promotes
// uint8_t fields to int, so a failure prints 65 and not the character 'A'.
#define SAME(field) EXPECT_EQ(+want.field, +got.field) << #field
// The field must be a true array: for a pointer, sizeof would give the pointer's size and cut the
// text short.
#define SAME_TEXT(field) \
    EXPECT_EQ(code_text(want.field, sizeof want.field), code_text(got.field, sizeof got.field)) << #field
// Compares the full array, including bytes after a NUL, which suits tags and tables where every
// byte carries data. A failure names the field but does not show the bytes.
#define SAME_BYTES(field) EXPECT_EQ(0, std::memcmp(want.field, got.field, sizeof want.field)) << #field

namespace {

// The four long codes of a menu have the same two fields, so the trace name is what tells in a
// failure message which of them differs.
void expect_same_long(const LongCode& want, const LongCode& got, const char* name) {
    SCOPED_TRACE(name);
    SAME(code_format);
    SAME_TEXT(code);
}

// Uses EXPECT checks throughout, so one wrong field does not hide the others. The priority flags
// and the memory channel are compared only on families that have them; on the others a difference
// there goes unreported.
void expect_same_channel(const ChannelRecord& want, const ChannelRecord& got) {
    SAME(rx_frequency_steps);
    SAME(tx_frequency_steps);
    SAME(tone_select);
    SAME(rx_tone_index);
    SAME(tx_tone_index);
    SAME(rx_dcs_phase);
    SAME(tx_dcs_phase);
    SAME(tx_timer_enable);
    SAME(tx_inhibit_timer_enable);
    SAME(busy_lockout_enable);
    SAME(tone_lockout_enable);
    SAME(tone_lockout_correct);
    SAME(selcall_enable);
    SAME(selcall_menu_number);
    SAME(selcall_tx_id_flag);
    SAME(tx_high_power_inhibit);
    SAME(emergency_channel_flag);
    SAME_BYTES(channel_tag);
    if (program_family().has_priority_channels) {
        SAME(pri1_channel_flag);
        SAME(pri2_channel_flag);
    }
    if (program_family().has_memory_channel_mask) {
        SAME(memory_channel);
    }
}

}  // namespace

// The counts come first because the loops below run to the counts of want: with a wrong count in
// got, that first failure explains the ones that follow. Menus, groups and channels beyond the
// counts of want are not compared.
void expect_same_model(const ModelCopy& want, const ModelCopy& got) {
    SAME(group_count);
    SAME(selcall_menu_count);
    SAME(total_channel_count);
    SAME(total_status_tags);
    SAME(total_call_tags);

    SAME(initial.test_mode_enable);
    SAME(initial.service_disable);
    SAME(initial.lot_number);
    SAME_BYTES(initial.serial_number);
    SAME(initial.frequency_range);
    SAME(initial.channel_step);
    SAME(initial.step_factor);
    SAME(initial.tx_b_delay);
    SAME(initial.ctcss_decoder_threshold);
    SAME(initial.rx_dcs_phase);
    SAME(initial.band_offset_steps);
    SAME(initial.reference_divider);
    SAME(initial.if_offset_word);
    SAME_BYTES(initial.program_date);
    SAME(initial.model_byte);
    SAME(initial.initial_byte_1e);

    SAME(common.scan_speed);
    SAME(common.ptt_scan_clear);
    SAME(common.dual_watch_pause);
    SAME(common.priority_delay_time);
    SAME(common.busy_warning_tone);
    SAME(common.rotary_pip_tone);
    SAME(common.mic_hanger);
    SAME(common.ctcss_reverse_tone);
    SAME(common.side_tone);
    SAME(common.mute_override_enable);
    SAME(common.group_call_alert);
    SAME(common.selcall_scan_pause);
    SAME(common.send_ident_switch);
    SAME(common.rx_call_alert_tone);
    SAME(common.call_led_timeout);
    SAME(common.busy_led);
    SAME(common.battery_save_enable);
    SAME(common.battery_save_off_time);
    SAME(common.battery_save_on_time);
    SAME(common.battery_save_resume_time);
    SAME(common.tx_timeout_time);
    SAME(common.tx_inhibit_time);
    SAME(common.scan_resume_time);
    SAME(common.group_tone);
    SAME(common.voice_scrambler_code);
    SAME_BYTES(common.tx_tone_enable);
    // On families without emergency settings these four fields may differ between the copies
    // without failing the comparison.
    if (program_family().has_emergency_settings) {
        SAME(common.a_position);
        SAME(common.emergency_beep);
        SAME(common.emergency_switch_timer);
        SAME(common.emergency_byte_3e);
    }

    SAME(dtmf.dtmf_speed);
    SAME(dtmf.dtmf_first_tone_delay);
    SAME(dtmf.dtmf_hold_time);
    for (int i = 0; i < ID_MEMORY_COUNT; ++i) {
        SCOPED_TRACE("id memory " + std::to_string(i));
        SAME(dtmf.id_memory[i].code_format);
        SAME_TEXT(dtmf.id_memory[i].code);
    }

    // The second condition keeps the index inside the array even if a test hands over a count
    // above MAX_SELCALL_MENUS.
    for (int m = 0; m < want.selcall_menu_count && m < MAX_SELCALL_MENUS; ++m) {
        SCOPED_TRACE("menu " + std::to_string(m));
        const SelcallMenu& w = want.menus[m];
        const SelcallMenu& g = got.menus[m];
        expect_same_long(w.tx_id_number, g.tx_id_number, "tx_id_number");
        expect_same_long(w.repeater_access_code, g.repeater_access_code, "repeater_access_code");
        expect_same_long(w.automatic_id_code, g.automatic_id_code, "automatic_id_code");
        expect_same_long(w.emergency_code, g.emergency_code, "emergency_code");
        SAME_TEXT(menus[m].rx_id_number);
        SAME_TEXT(menus[m].rx_reset_code);
        SAME_TEXT(menus[m].ack_to_reset_code);
        SAME_TEXT(menus[m].ack_to_call_code);
        SAME(menus[m].auto_ident_format);
        SAME(menus[m].ident_repeat_enable);
        SAME(menus[m].autocall_enable);
        SAME(menus[m].rx_enable_after_send_ident);
        SAME(menus[m].tx_enable_after_send_ident);
        SAME(menus[m].autocall_repeat_enable);
        SAME(menus[m].auto_ident_after_tx_call);
        SAME(menus[m].selcall_tone_standard);
        SAME(menus[m].id_status_flag);
        SAME(menus[m].ack_to_call_status_flag);
        SAME(menus[m].ack_to_reset_status_flag);
        SAME(menus[m].tx_id_variable_flag);
        SAME(menus[m].rx_id_variable_flag);
        SAME(menus[m].emergency_pager_select);
        SAME(menus[m].lead_in_delay);
        SAME(menus[m].lead_out_delay);
        SAME(menus[m].tone_length);
        SAME(menus[m].transpond_delay);
        SAME(menus[m].auto_reset_time);
        SAME(menus[m].lead_tone_number);
        SAME(menus[m].post_lead_tone_gap);
        SAME(menus[m].status_tag_count);
        SAME(menus[m].call_tag_count);
    }
    SAME(user_tone_menu);
    // 0xFF is the value of a new program, and with it the tone table is left out of the
    // comparison. With a menu selected, the whole table has to match.
    if (want.user_tone_menu != 0xFF) {
        SAME_BYTES(user_tones);
    }

    // Runs over the whole table and not just the used tags, so the unused entries must match too,
    // down to all bytes of their text.
    for (int t = 0; t < MAX_TAGS; ++t) {
        SCOPED_TRACE("tag " + std::to_string(t));
        SAME(tags[t].menu_number);
        SAME(tags[t].kind);
        SAME(tags[t].number);
        SAME_BYTES(tags[t].text);
    }

    for (int g = 0; g < want.group_count && g < GROUP_RECORDS; ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        SAME(groups[g].channel_count);
        SAME(groups[g].first_channel);
        SAME(groups[g].last_channel);
        SAME(groups[g].emergency_channel);
        if (program_family().has_priority_channels) {
            SAME(groups[g].priority_channel_index);
            SAME(groups[g].priority2_channel_index);
        }
        for (int c = 0; c < want.groups[g].channel_count; ++c) {
            SCOPED_TRACE("channel " + std::to_string(c));
            expect_same_channel(want.groups[g].channels[c], got.groups[g].channels[c]);
        }
    }
}

// Appends at the group's current count, so g and that count must lie inside the tables on entry.
// The returned reference points into the global model, and the caller sets the remaining fields
// through it.
ChannelRecord& add_channel(int g, uint32_t rx_steps, uint32_t tx_steps) {
    GroupRecord& gr = groups[g];
    ChannelRecord& ch = gr.channels[gr.channel_count];
    // The reset has to come before the frequencies are written, as it returns the channel to its
    // defaults. It leaves selcall_tx_id_flag alone, so the caller must set that one itself.
    reset_channel(g, gr.channel_count);
    ch.rx_frequency_steps = rx_steps;
    ch.tx_frequency_steps = tx_steps;
    ++gr.channel_count;
    ++total_channel_count;
    // The group table counts channels over all groups from 0.
    int before = 0;
    // Only the groups below g are summed, and the ranges of later groups are not updated, hence
    // the ascending order of filling. With 5, 0 and 4 channels, group 2 starts at 5, and its
    // last_channel runs from 5 to 8 as its four channels are added.
    for (int k = 0; k < g; ++k) before += groups[k].channel_count;
    gr.first_channel = static_cast<uint8_t>(before);
    gr.last_channel = static_cast<uint8_t>(before + gr.channel_count - 1);
    return ch;
}

namespace {

// Appends one tag to the table that all menus share. The index is the sum of both totals, so it
// must be taken before either is raised. The text must supply at least 8 bytes, since exactly 8
// are copied and no NUL is added.
void add_tag(int m, uint8_t kind, uint8_t number, const char* text) {
    Tag& t = tags[total_status_tags + total_call_tags];
    // Tags name their menu counting from 1, while m counts from 0: menu 0 is stored as 1.
    t.menu_number = static_cast<uint8_t>(m + 1);
    t.kind = kind;
    t.number = number;
    std::memcpy(t.text, text, 8);
    if (kind == 0) {
        ++selcall_menus[m].status_tag_count;
        ++total_status_tags;
    } else {
        ++selcall_menus[m].call_tag_count;
        ++total_call_tags;
    }
}

}  // namespace

// Needs a freshly reset model with zero counters. Channel counts and tag totals are only
// incremented here, so a second call would append to the first program, and fields not set here
// keep whatever they held.
void build_sample_program() {
    InitialData& d = initial_data;
    d.test_mode_enable = 1;
    d.service_disable = 2;
    d.lot_number = 42;
    d.serial_number[0] = 0x12;
    d.serial_number[1] = 0x34;
    d.serial_number[2] = 0x56;
    d.frequency_range = 1;
    d.channel_step = 1;
    d.step_factor = 1;
    d.tx_b_delay = 7;
    d.ctcss_decoder_threshold = 44;
    d.rx_dcs_phase = 0;
    // Must follow the range and step above, from which it derives the offset, divider and IF word.
    // Range 1 with step 1 gives an offset of 10000 steps of 5 kHz, so the 20000 steps of the first
    // channel below mean 150 MHz.
    set_synthesiser_values();
    d.model_byte = 0x5A;

    CommonData& c = common_data;
    c.scan_speed = 10;
    c.ptt_scan_clear = 1;
    c.dual_watch_pause = 1;
    c.priority_delay_time = 7;
    c.busy_warning_tone = 0;
    c.rotary_pip_tone = 0;
    c.mic_hanger = 1;
    c.ctcss_reverse_tone = 0;
    c.side_tone = 0;
    c.mute_override_enable = 0;
    c.group_call_alert = 2;
    c.selcall_scan_pause = 0;
    c.send_ident_switch = 1;
    c.rx_call_alert_tone = 0;
    c.call_led_timeout = 0;
    c.busy_led = 1;
    c.battery_save_enable = 1;
    c.battery_save_off_time = 9;
    c.battery_save_on_time = 4;
    c.battery_save_resume_time = 200;
    c.tx_timeout_time = 16;
    c.tx_inhibit_time = 253;
    c.scan_resume_time = 0;
    c.group_tone = 12;
    c.voice_scrambler_code = 127;
    // Sets entries 0, 3 and 6. The pattern is not symmetric, so a reversed order would show up in
    // the comparison.
    for (int i = 0; i < 8; ++i) c.tx_tone_enable[i] = static_cast<uint8_t>(i % 3 == 0);
    c.a_position = 2;
    c.emergency_beep = 0;
    c.emergency_switch_timer = 150;

    dtmf_data.dtmf_speed = 7;
    dtmf_data.dtmf_first_tone_delay = 33;
    dtmf_data.dtmf_hold_time = 20;
    struct IdCase {
        uint8_t format;
        const char* code;
    };
    // Covers an empty code, single characters, letters and the longest code of 16 characters. In
    // this sample, codes of format 0 have no more than 8 characters, and the longer ones use
    // format 1.
    const IdCase id_codes[ID_MEMORY_COUNT] = {
        {0, ""},   {1, "123"}, {1, "0123456789A0E0F1"}, {0, "12345678"}, {0, "9"},
        {1, "A"},  {1, "E0F"}, {0, "87654321"},         {1, "1A2"},      {0, "0"},
    };
    for (int i = 0; i < ID_MEMORY_COUNT; ++i) {
        dtmf_data.id_memory[i].code_format = id_codes[i].format;
        set_code(dtmf_data.id_memory[i].code, id_codes[i].code);
    }

    selcall_menu_count = 3;
    SelcallMenu& a = selcall_menus[0];
    a.tx_id_number.code_format = 0;
    set_code(a.tx_id_number.code, "12S");
    // set_code writes only the characters, so flags that go with a code are set by hand beside it,
    // here for the S in "12S".
    a.id_status_flag = 1;
    a.repeater_access_code.code_format = 1;
    set_code(a.repeater_access_code.code, "0123456789A0E0F1");
    a.automatic_id_code.code_format = 1;
    set_code(a.automatic_id_code.code, "55");
    a.emergency_code.code_format = 0;
    set_code(a.emergency_code.code, "99999999");
    set_code(a.rx_id_number, "12S");
    set_code(a.rx_reset_code, "4321");
    set_code(a.ack_to_reset_code, "E5");
    set_code(a.ack_to_call_code, "1S");
    a.ack_to_call_status_flag = 1;
    a.auto_ident_format = 3;
    a.ident_repeat_enable = 1;
    a.autocall_enable = 1;
    a.rx_enable_after_send_ident = 0;
    a.autocall_repeat_enable = 1;
    a.auto_ident_after_tx_call = 1;
    a.selcall_tone_standard = 7;
    a.tx_id_variable_flag = 1;
    a.lead_in_delay = 200;
    a.lead_out_delay = 0;
    a.tone_length = 99;
    a.transpond_delay = 1;
    a.auto_reset_time = 255;
    a.lead_tone_number = 14;
    a.post_lead_tone_gap = 1;
    // The five tags of the sample take entries 0 to 4 in the order of these calls: three for this
    // menu, then two for the next.
    add_tag(0, 0, 3, "STATUS 3");
    add_tag(0, 0, 9, "STATUS 9");
    add_tag(0, 1, 42, "CALL  42");

    SelcallMenu& b = selcall_menus[1];
    b.tx_id_number.code_format = 1;
    set_code(b.tx_id_number.code, "0123456789A0E0F1");
    set_code(b.rx_id_number, "9V");
    set_code(b.ack_to_reset_code, "7S");
    b.ack_to_reset_status_flag = 1;
    b.rx_id_variable_flag = 1;
    b.selcall_tone_standard = 3;
    b.lead_tone_number = 0;
    b.emergency_pager_select = program_family().has_pager_select ? 1 : 0;  // decoding clears it otherwise
    add_tag(1, 1, 0, "CALL 000");
    add_tag(1, 1, 99, "CALL 099");

    SelcallMenu& e = selcall_menus[2];  // empty codes, no tags
    e.selcall_tone_standard = 7;
    e.ack_to_reset_status_flag = 1;

    // Any value but 0xFF makes expect_same_model compare the tones filled in below.
    user_tone_menu = 0;
    for (int i = 0; i < USER_TONE_COUNT; ++i) user_tones[i] = static_cast<uint8_t>(i * 3);

    // A family of one group: that group full (family D's 16th channel is
    // AUX); otherwise three groups, the second empty.
    const bool one_group = program_family().group_limit == 1;
    const int group_total = one_group ? 1 : 3;
    group_count = static_cast<uint16_t>(group_total);
    const int per_group[3] = {one_group ? program_family().channel_limit : 5, 0, 4};
    for (int g = 0; g < group_total; ++g) {
        if (per_group[g] == 0) {
            // add_channel never runs for an empty group, so its range is written here. After a
            // group of 5 channels it becomes first 5 and last 4: a last below the first marks the
            // group as empty.
            int before = 0;
            for (int k = 0; k < g; ++k) before += groups[k].channel_count;
            groups[g].first_channel = static_cast<uint8_t>(before);
            groups[g].last_channel = static_cast<uint8_t>(before - 1);
        }
        for (int k = 0; k < per_group[g]; ++k) {
            // Every fourth channel (k = 3, 7 and so on) gets no transmit frequency. The tone kinds
            // below repeat every three channels, so the two patterns mix as a group grows.
            ChannelRecord& ch = add_channel(g, 20000 + 100 * g + 2 * k, k % 4 == 3 ? NO_FREQUENCY : 20010 + k);
            ch.tone_select = k % 3 == 0 ? TONE_CTCSS : k % 3 == 1 ? TONE_DCS : TONE_NONE;
            if (ch.tone_select != TONE_NONE) {
                // The receive index runs up from 1, while the transmit index alternates between
                // 50, the last CTCSS entry, and 0, which stands for no tone. Channels without a
                // tone keep the values of the reset.
                ch.rx_tone_index = static_cast<uint8_t>(1 + k);
                ch.tx_tone_index = static_cast<uint8_t>(k % 2 ? 0 : 50);
            }
            if (ch.tone_select == TONE_DCS) {
                // The DCS channels are k = 1, 4, 7 and 10, which give the rx/tx phases 1/0, 0/0,
                // 1/1 and 0/1: all four pairs once a group has 11 channels.
                ch.rx_dcs_phase = k % 2;
                ch.tx_dcs_phase = (k / 2) % 2;
            }
            ch.tx_timer_enable = k % 2;
            ch.tx_inhibit_timer_enable = (k + 1) % 2;
            ch.busy_lockout_enable = k % 3 == 2;
            ch.tone_lockout_enable = k % 4 == 1;
            ch.tone_lockout_correct = k % 5 == 1;
            ch.selcall_enable = k % 2;
            ch.selcall_menu_number = ch.selcall_enable ? static_cast<uint8_t>(k % 3) : 0;
            // Assigned on every channel because reset_channel does not clear it. Menu 2 is left
            // out as its transmit code is empty.
            ch.selcall_tx_id_flag = ch.selcall_enable && ch.selcall_menu_number != 2;
            ch.tx_high_power_inhibit = k % 4 == 2;
            std::memcpy(ch.channel_tag, "CHAN    ", 8);
            ch.channel_tag[5] = static_cast<char>('A' + k);
            if (program_family().has_memory_channel_mask) ch.memory_channel = k % 3 != 1;
        }
        // The emergency channel is counted from 1, so 3 belongs to channels[2], and the flag there
        // has to agree. Groups with fewer than three channels get 0xFF for none.
        groups[g].emergency_channel = per_group[g] > 2 ? 3 : 0xFF;
        if (per_group[g] > 2) groups[g].channels[2].emergency_channel_flag = 1;
    }
    if (program_family().has_priority_channels) {
        // Unlike the emergency channel, the priority indexes count from 0: index 4 goes with the
        // flag on channels[4].
        groups[0].priority_channel_index = 4;
        groups[0].channels[4].pri1_channel_flag = 1;
        groups[0].priority2_channel_index = 15;
        groups[0].channels[15].pri2_channel_flag = 1;
    }
}

std::vector<uint8_t> image_bytes(int offset, int length) {
    return std::vector<uint8_t>(radio_image + offset, radio_image + offset + length);
}

void set_image(int offset, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) radio_image[offset++] = b;
}

// Each slot takes four bytes from 0x40, so slots 0 to 7 end at 0x5F, right below the group table
// at 0x60.
void set_slot(int s, uint8_t start_div16, uint8_t formats, uint8_t status_tags, uint8_t call_tags) {
    set_image(0x40 + 4 * s, {start_div16, formats, status_tags, call_tags});
}

// Each entry takes six bytes, and the first is written as 0. For g = 1 the entry starts at 0x66
// and its first channel lies at 0x67.
void set_group(int g, uint8_t first, uint8_t last, uint8_t pri1, uint8_t pri2, uint8_t emergency) {
    set_image(0x60 + 6 * g, {0, first, last, pri1, pri2, emergency});
}

void fill_pattern(uint32_t seed) {
    uint32_t x = seed;
    for (uint8_t& b : radio_image) {
        // The product wraps at 32 bits by unsigned arithmetic, so the same seed gives the same
        // image everywhere. The top byte is used because the low bits of such a generator repeat
        // quickly; the lowest one merely alternates.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
}

}  // namespace image_test
