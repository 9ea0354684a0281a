/*
 * Holds the working model as globals, gives it its starting values and converts between
 * frequencies and step counts. A program first calls set_program_family, since the common-data
 * reset asks program_family for values and aborts without one. reset_whole_program then clears the
 * counters and runs the other resets, which leave those counters alone. The frequency functions
 * read the band and step from initial_data at each call, so a stored step count has a meaning only
 * together with those settings.
 */
#include "image/model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/bytemap.hpp"
#include "image/setting_rules.hpp"
#include "platform/dos.hpp"

// The resets below change only the model; these bytes stay as they are until something writes the
// image.
uint8_t radio_image[IMAGE_SIZE];

namespace {
const family::Descriptor* g_program_family = nullptr;
}  // namespace

const family::Descriptor& program_family() {
    // Every program chooses its family before it touches the model; one that
    // did not would work on a guess, which must not go unnoticed.
    if (!g_program_family) {
        std::fputs("qd6: no model family was chosen for the program\n", stderr);
        std::abort();
    }
    return *g_program_family;
}

// Only the address is kept, so the descriptor must outlive every later use of program_family.
void set_program_family(const family::Descriptor& family) { g_program_family = &family; }
InitialData initial_data;
CommonData common_data;
DtmfData dtmf_data;
SelcallMenu selcall_menus[MAX_SELCALL_MENUS];
Tag tags[MAX_TAGS];
GroupRecord groups[GROUP_RECORDS];
uint8_t user_tone_menu = 0xFF;
uint8_t user_tones[USER_TONE_COUNT];

// An alias, not a copy: writing either name changes the same storage, and assigning a whole
// CommonData to common_data replaces this counter too.
uint16_t& group_count = common_data.group_count;
// These totals are kept apart from the counts inside each menu and group, and nothing here ties
// them together. Code that adds or removes a record must update both, as the memory gauge reads
// both kinds.
uint16_t selcall_menu_count;
uint16_t total_channel_count;
uint16_t total_status_tags;
uint16_t total_call_tags;

// Position is meaning: tone index n is element n - 1, so reordering or inserting entries changes
// what existing indices stand for.
const char* const CTCSS_TONES[CTCSS_TONE_COUNT] = {
    "67.0",  "69.4",  "71.9",  "74.4",  "77.0",  "79.7",  "82.5",  "85.4",  "88.5",  "91.5",
    "94.8",  "97.4",  "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3",
    "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "159.8", "162.2", "165.5", "167.9",
    "171.3", "173.8", "177.3", "179.9", "183.5", "186.2", "189.9", "192.8", "196.6", "199.5",
    "203.5", "206.5", "210.7", "218.1", "225.7", "229.1", "233.6", "241.8", "250.3", "254.1",
};

const char* const DCS_CODES[DCS_CODE_COUNT] = {
    "023", "025", "026", "031", "032", "036", "043", "047", "051", "053", "054", "065", "071",
    "072", "073", "074", "114", "115", "116", "122", "125", "131", "132", "134", "143", "145",
    "152", "155", "156", "162", "165", "172", "174", "205", "212", "223", "225", "226", "243",
    "244", "245", "246", "251", "252", "255", "261", "263", "265", "266", "271", "274", "306",
    "311", "315", "325", "331", "332", "343", "346", "351", "356", "364", "365", "371", "411",
    "412", "413", "423", "431", "432", "445", "446", "452", "454", "455", "462", "464", "465",
    "466", "503", "506", "516", "523", "526", "532", "546", "565", "606", "612", "624", "627",
    "631", "632", "654", "662", "664", "703", "712", "723", "731", "732", "734", "743", "754",
};

// Runs parallel to DTMF_SPEED_TEXT by speed index: speed 4 is "160/160" with a minimum of 4.
// Change both tables together.
const uint8_t DTMF_MIN_HOLD[DTMF_SPEED_COUNT] = {1, 2, 2, 4, 4, 6, 6, 12, 12};

const char* const DTMF_SPEED_TEXT[DTMF_SPEED_COUNT] = {
    " 50/ 50", " 80/ 40", " 80/ 80", "160/ 80", "160/160", "300/160", "300/300", "600/300", "600/600",
};

namespace {

constexpr const char* NO_TONE_TEXT = "NO TONE";

// Packs the last two decimal digits into one byte, tens in the high nibble: 47 becomes 0x47.
// Hundreds are dropped.
uint8_t bcd_of(int value) { return static_cast<uint8_t>(((value / 10 % 10) << 4) | (value % 10)); }

// The hold time a new program gets for a DTMF speed.
uint8_t default_hold_time(uint8_t speed) { return static_cast<uint8_t>(setting_rules::usual_hold_time(speed)); }

void clear_long_code(LongCode& code) {
    code.code_format = 0;
    std::memset(code.code, 0, sizeof code.code);
}

void reset_common_data() {
    CommonData& c = common_data;
    c.scan_speed = 5;
    c.ptt_scan_clear = 0;
    c.dual_watch_pause = 0;
    c.priority_delay_time = 10;
    c.busy_warning_tone = 1;
    c.rotary_pip_tone = 1;
    c.mic_hanger = 0;
    // The family supplies this value, so a reset without a chosen family ends in abort.
    c.ctcss_reverse_tone = static_cast<uint8_t>(program_family().default_ctcss_reverse_tone);
    c.side_tone = 1;
    c.mute_override_enable = 1;
    c.group_call_alert = 3;
    c.selcall_scan_pause = 1;
    c.send_ident_switch = 0;
    c.rx_call_alert_tone = 1;
    c.call_led_timeout = 1;
    c.busy_led = 0;
    c.battery_save_enable = 0;
    c.battery_save_off_time = 3;
    c.battery_save_on_time = 0;
    c.battery_save_resume_time = 6;
    c.tx_timeout_time = 1;
    c.tx_inhibit_time = 19;
    c.scan_resume_time = 10;
    c.group_tone = 10;
    c.voice_scrambler_code = 0xFF;
    // One flag per group record: family D's one group keeps element 0 only.
    std::memset(c.tx_tone_enable, 0, program_family().group_limit);
    c.a_position = 1;
    c.emergency_beep = 1;
    c.emergency_switch_timer = 100;
    c.emergency_byte_3e = bytemap::FAMILY_D_DATA_MARK;
    // group_count belongs to the counters, which the resets leave alone.
}

void reset_dtmf_data() {
    dtmf_data.dtmf_speed = 2;
    dtmf_data.dtmf_first_tone_delay = 10;
    // Derived from the speed, so it must follow the line that sets dtmf_speed.
    dtmf_data.dtmf_hold_time = default_hold_time(dtmf_data.dtmf_speed);
    for (IdMemory& id : dtmf_data.id_memory) {
        id.code_format = 0;
        std::memset(id.code, 0, sizeof id.code);
    }
}

}  // namespace

// Indices count from 1 because 0 means no tone: 1 gives "67.0", 13 gives "100.0". Zero and numbers
// past the table give NO TONE, so no index reads outside it.
const char* ctcss_tone_text(unsigned index) {
    return index >= 1 && index <= CTCSS_TONE_COUNT ? CTCSS_TONES[index - 1] : NO_TONE_TEXT;
}

const char* dcs_code_text(unsigned index) {
    return index >= 1 && index <= DCS_CODE_COUNT ? DCS_CODES[index - 1] : NO_TONE_TEXT;
}

void reset_initial_data() {
    InitialData& d = initial_data;
    d.test_mode_enable = 0;
    d.service_disable = 0;
    d.lot_number = 1;
    std::memset(d.serial_number, 0, sizeof d.serial_number);
    d.frequency_range = 0;
    d.channel_step = 0;
    d.step_factor = 0;
    d.tx_b_delay = 2;
    d.ctcss_decoder_threshold = 48;
    d.rx_dcs_phase = 1;
    // This value and the next two are the table row for range 0 and step 0 in SYNTHESISER_TABLE.
    // They must agree with the range and step set above; after changing either, call
    // set_synthesiser_values.
    d.band_offset_steps = 40000;
    d.reference_divider = 2016;
    d.if_offset_word = 7192;
    // The program is stamped with the current day in BCD, year first and without its century, so
    // resets on different days give different data.
    const platform::Date today = platform::today();
    d.program_date[0] = bcd_of(today.year % 100);
    d.program_date[1] = bcd_of(today.month);
    d.program_date[2] = bcd_of(today.day);
    d.model_byte = 0;
    d.initial_byte_1e = 1;
}

// Leaves initial_data and the global counters untouched, although it zeroes the counts inside the
// menus and groups. A caller that wants an empty program must clear the counters as well, as
// reset_whole_program does.
void reset_program_data() {
    reset_common_data();
    reset_dtmf_data();
    user_tone_menu = 0xFF;
    std::memset(user_tones, 0, sizeof user_tones);
    for (int m = 0; m < MAX_SELCALL_MENUS; ++m) reset_selcall_menu(m);
    for (Tag& t : tags) {
        t.menu_number = 0;
        t.kind = 0;
        t.number = 0;
        // Blanks fill the whole field with no terminating zero, so the text must be read by its
        // size, not as a C string.
        std::memset(t.text, ' ', sizeof t.text);
    }
    for (int g = 0; g < GROUP_RECORDS; ++g) reset_group(g);
}

// Empties a group and every channel slot in it, not just those in use. An index out of range is
// ignored. total_channel_count is not lowered, so a caller removing a group must do that itself.
void reset_group(int g) {
    if (g < 0 || g >= GROUP_RECORDS) return;
    GroupRecord& gr = groups[g];
    gr.channel_count = 0;
    gr.first_channel = NOT_SET;
    gr.last_channel = NOT_SET;
    gr.priority_channel_index = NOT_SET;
    gr.priority2_channel_index = NOT_SET;
    gr.emergency_channel = NOT_SET;
    for (int c = 0; c < CHANNELS_PER_GROUP; ++c) reset_channel(g, c);
}

// The clamp keeps loops over the groups inside the array when group_count exceeds it.
int groups_in_use() { return std::min<int>(group_count, GROUP_RECORDS); }

// Ignores an index out of range. Its own tag counts go to zero, but the entries in tags and the
// two tag totals stay, so the caller has to settle those.
void reset_selcall_menu(int m) {
    if (m < 0 || m >= MAX_SELCALL_MENUS) return;
    SelcallMenu& s = selcall_menus[m];
    clear_long_code(s.tx_id_number);
    clear_long_code(s.repeater_access_code);
    clear_long_code(s.automatic_id_code);
    clear_long_code(s.emergency_code);
    std::memset(s.rx_id_number, 0, sizeof s.rx_id_number);
    std::memset(s.rx_reset_code, 0, sizeof s.rx_reset_code);
    std::memset(s.ack_to_reset_code, 0, sizeof s.ack_to_reset_code);
    std::memset(s.ack_to_call_code, 0, sizeof s.ack_to_call_code);
    s.auto_ident_format = 0;
    s.ident_repeat_enable = 0;
    s.autocall_enable = 0;
    s.rx_enable_after_send_ident = 1;
    s.tx_enable_after_send_ident = 1;
    s.autocall_repeat_enable = 0;
    s.auto_ident_after_tx_call = 0;
    s.selcall_tone_standard = 0;
    s.id_status_flag = 0;
    s.ack_to_call_status_flag = 0;
    s.ack_to_reset_status_flag = 0;
    s.tx_id_variable_flag = 0;
    s.rx_id_variable_flag = 0;
    s.emergency_pager_select = 0;
    s.lead_in_delay = 10;
    s.lead_out_delay = 4;
    s.tone_length = 4;
    s.transpond_delay = 4;
    s.auto_reset_time = 10;
    s.lead_tone_number = 0xFF;
    s.post_lead_tone_gap = 0;
    s.status_tag_count = 0;
    s.call_tag_count = 0;
}

void reset_channel(int g, int c) {
    if (g < 0 || g >= GROUP_RECORDS || c < 0 || c >= CHANNELS_PER_GROUP) return;
    ChannelRecord& ch = groups[g].channels[c];
    // NO_FREQUENCY is a marker rather than a step count; test for it before calling
    // frequency_of_steps, which would scale it like any other number.
    ch.rx_frequency_steps = NO_FREQUENCY;
    ch.tx_frequency_steps = NO_FREQUENCY;
    ch.tone_select = TONE_NONE;
    ch.rx_tone_index = 0;
    ch.tx_tone_index = 0;
    ch.rx_dcs_phase = 0;
    ch.tx_dcs_phase = 0;
    ch.tx_timer_enable = 0;
    ch.tx_inhibit_timer_enable = 0;
    ch.busy_lockout_enable = 0;
    ch.tone_lockout_enable = 0;
    ch.tone_lockout_correct = 0;
    ch.selcall_enable = 0;
    ch.selcall_menu_number = 0;
    // selcall_tx_id_flag is the encoder's to set.
    ch.tx_high_power_inhibit = 0;
    ch.emergency_channel_flag = 0;
    // An unset channel tag is filled with 0xFF, unlike the blanks of an unset status or call tag.
    std::memset(ch.channel_tag, 0xFF, sizeof ch.channel_tag);
    ch.pri1_channel_flag = 0;
    ch.pri2_channel_flag = 0;
    // By default the first 15 channels of a group are memory channels: index 14 gets 1, index 15
    // gets 0.
    ch.memory_channel = c < 15 ? 1 : 0;
}

// Frequencies here are counted in units of 10 Hz, so 625 is 6.25 kHz and 500 is 5 kHz. Any
// channel_step other than 0 selects 5 kHz.
uint32_t step_unit() { return initial_data.channel_step == 0 ? 625 : 500; }

// A step_factor of 0 means one unit, so 1 with the 6.25 kHz unit gives 1250, or 12.5 kHz.
uint32_t channel_raster() { return step_unit() * (initial_data.step_factor + 1u); }

namespace {
// Only range 1 is VHF; every other value is treated as UHF.
bool is_vhf() { return initial_data.frequency_range == 1; }
}  // namespace

// The base is the origin that steps are counted from, separate from the low and high limits of the
// band.
uint32_t band_base() { return is_vhf() ? VHF_BASE : UHF_BASE; }
uint32_t band_low_limit() { return is_vhf() ? VHF_LOW : UHF_LOW; }
uint32_t band_high_limit() { return is_vhf() ? VHF_HIGH : UHF_HIGH; }

// With the UHF base of 250 MHz and 6.25 kHz steps, 32000 steps give 32000 * 625 + 25000000 =
// 45000000, or 450 MHz. The same count with 5 kHz steps is 410 MHz, so changing channel_step moves
// every stored frequency unless it is converted.
uint32_t frequency_of_steps(uint32_t steps) { return steps * step_unit() + band_base(); }

namespace {

constexpr unsigned FREQUENCY_TEXT_MAX = 32;

// Copies a plain decimal number ("450.00000", blanks around it allowed) into
// out; false for anything else, so that strtod never sees signs, exponents,
// hexadecimal or words such as "inf".
bool copy_decimal_text(const char* text, unsigned len, char (&out)[FREQUENCY_TEXT_MAX + 1]) {
    unsigned n = 0;
    while (n < len && n < FREQUENCY_TEXT_MAX + 1 && text[n] != '\0') ++n;
    // The scan stops at 33 characters, so a count of 33 means the text is too long. It is refused
    // rather than cut, and surrounding blanks count toward the limit.
    if (n > FREQUENCY_TEXT_MAX) return false;
    unsigned begin = 0, end = n;
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    bool digit = false, point = false;
    for (unsigned i = begin; i < end; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Refuses empty text, blanks alone and a lone point; "450." and ".5" pass.
    if (!digit) return false;
    std::memcpy(out, text + begin, end - begin);
    out[end - begin] = '\0';
    return true;
}

}  // namespace

// Writes *steps only when the result is ok, so a failed entry leaves the old value in place.
// Passing null for steps checks the text without storing anything.
FrequencyCheck frequency_from_text(const char* text, unsigned len, uint32_t* steps) {
    if (text == nullptr) return FrequencyCheck::limit_error;
    char copy[FREQUENCY_TEXT_MAX + 1];
    if (!copy_decimal_text(text, len, copy)) return FrequencyCheck::limit_error;
    const double mhz = std::strtod(copy, nullptr);
    // Anything far outside every band is a limit error before it is scaled.
    if (!std::isfinite(mhz) || mhz < 0.0 || mhz > 10000.0) return FrequencyCheck::limit_error;
    // The cast truncates, and a product such as 44999999.99 would lose a whole unit; adding 0.1
    // prevents that. Digits past the fifth decimal are mostly dropped. The range test above keeps
    // the result at about 1000000000, which fits in 32 bits.
    const uint32_t f = static_cast<uint32_t>(mhz * 100000.0 + 0.1);
    switch (setting_rules::frequency_check(f)) {
    case setting_rules::Rule::ok: break;
    case setting_rules::Rule::step_error: return FrequencyCheck::step_error;
    default: return FrequencyCheck::limit_error;
    }
    // Reached only after the check returns ok, as the unsigned subtraction would wrap for a
    // frequency below the base. In UHF with 6.25 kHz steps, 450 MHz gives 20000000 / 625 = 32000.
    if (steps != nullptr) *steps = (f - band_base()) / step_unit();
    return FrequencyCheck::ok;
}

FrequencyCheck frequency_from_text(const char* text, uint32_t* steps) {
    // One more than the maximum is passed so that a text of exactly 32 characters is accepted and
    // a longer one is still noticed.
    return frequency_from_text(text, FREQUENCY_TEXT_MAX + 1, steps);
}

namespace {

struct SynthesiserRow {
    uint32_t band_offset_steps;
    uint32_t reference_divider;
    uint32_t if_offset_word;
};

// Rows by [range][step]: the band base, 12.6 MHz and 44.95 MHz over the step
// (bit 15 of the IF word marks VHF).
constexpr SynthesiserRow SYNTHESISER_TABLE[2][2] = {
    {{40000, 2016, 7192}, {50000, 2520, 8990}},
    {{8000, 2016, 39960}, {10000, 2520, 41758}},
};

}  // namespace

// Call this after changing frequency_range or channel_step; step_factor plays no part. VHF with 5
// kHz steps picks 10000, 2520 and 41758, the last being 8990 plus 32768 for bit 15.
void set_synthesiser_values() {
    const SynthesiserRow& row = SYNTHESISER_TABLE[is_vhf() ? 1 : 0][initial_data.channel_step == 0 ? 0 : 1];
    initial_data.band_offset_steps = row.band_offset_steps;
    initial_data.reference_divider = row.reference_divider;
    initial_data.if_offset_word = row.if_offset_word;
}

// Clears the counters itself because none of the resets it calls does so, not even for group_count
// inside common_data. The chosen family and radio_image are kept.
void reset_whole_program() {
    selcall_menu_count = 0;
    group_count = 0;
    total_channel_count = 0;
    total_status_tags = 0;
    total_call_tags = 0;
    reset_initial_data();
    reset_program_data();
}
