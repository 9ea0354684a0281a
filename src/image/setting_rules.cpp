/*
 * Decides whether a value typed or stepped to fits the rest of the working model, and answers with
 * a Rule whose screen text comes from rule_text. The checks read the global model, the program
 * family and the bounds in model.hpp but store nothing, so a caller checks first and writes
 * afterwards. Only erase_channel_data and set_code_marks change data. Code checks also hand back a
 * length, which set_code_marks then needs to derive a menu's flags. Channel checks go through
 * channel_rules for the channel and its count, and look across the whole group where a rule binds
 * several channels.
 */
#include "image/setting_rules.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "image/channel_rules.hpp"
#include "image/setting_texts.hpp"

namespace setting_rules {

namespace {

constexpr int SELCALL_DIGITS = 8;  // a SELCALL code never has more
constexpr int DTMF_DIGITS = 16;
constexpr uint8_t EMERGENCY_MENU = 0;
constexpr uint8_t PAGER_MENU = 1;
// A 50 ms off time (code 0) is too short for a TX + B delay above 45 ms.
constexpr int OFF_TIME_50MS_MAX_DELAY = 9;

// 'S' (status) is allowed only as the last character; 'V' (variable) and 'G'
// (group) anywhere.
constexpr const char* TONE_DIGITS = "0123456789ABCDF";

struct CodeAlphabet {
    const char* plain;          // tones only
    const char* with_status;    // a family whose codes may hold S and V
    bool refuses_group_tone;  // the radio could not tell its own group call apart
};

// Rows are picked by the numeric value of CodeKind, so their order must follow that enum. Where
// both alphabets are the same, the family makes no difference to the code.
constexpr CodeAlphabet ALPHABETS[] = {
    {"0123456789ABCDF", "0123456789ABCDFSV", true},      // RX ID
    {"0123456789ABCDFG", "0123456789ABCDFGSV", false},   // TX ID
    {TONE_DIGITS, TONE_DIGITS, false},                   // RX reset
    {TONE_DIGITS, "0123456789ABCDFS", false},            // ack to reset
    {TONE_DIGITS, "0123456789ABCDFS", false},            // ack to call
    {TONE_DIGITS, TONE_DIGITS, false},                   // repeater access
    {TONE_DIGITS, TONE_DIGITS, false},                   // automatic ID
    {TONE_DIGITS, TONE_DIGITS, false},                   // emergency
};

const CodeAlphabet& alphabet(CodeKind code) { return ALPHABETS[static_cast<int>(code) % 8]; }

using channel_rules::channel_at, channel_rules::channel_count;

// The channel's selcall menu, or null when it names none of the eight.
const SelcallMenu* menu_of(const ChannelRecord& ch) {
    // The stored number is tested before it is used as an index, so a channel decoded with a
    // number of 8 or more gives null instead of reading past the array.
    return ch.selcall_menu_number < MAX_SELCALL_MENUS ? &selcall_menus[ch.selcall_menu_number] : nullptr;
}

// A 1-based channel number of the group that names an existing channel other than c.
bool names_other_channel_number(uint8_t number, int c, int count) {
    // With 5 channels and c = 2, number 3 is the channel itself and 6 names nothing, so both give
    // false; 4 gives true.
    return number != NOT_SET && number >= 1 && number <= count && number != c + 1;
}
// The same for a 0-based channel index.
bool names_other_channel_index(uint8_t index, int c, int count) {
    return index != NOT_SET && index < count && index != c;
}

bool ends_in_status(const char* text, int n) { return n > 0 && text[n - 1] == 'S'; }
// n must not be negative here: memchr takes an unsigned size, and -1 would become a huge one.
bool has_variable(const char* text, int n) { return std::memchr(text, 'V', n) != nullptr; }

}  // namespace

const char* rule_text(Rule r) {
    switch (r) {
    case Rule::ok: return "";
    case Rule::limit_error: return "LIMIT ERROR";
    case Rule::step_error: return "STEP ERROR";
    case Rule::greater_than_tx_b_delay: return "INPUT GREATER THAN TX + B DELAY";
    case Rule::off_time_too_short: return "INPUT GREATER THAN TX + B DELAY";
    case Rule::input_error: return "INPUT ERROR";
    case Rule::autocall_not_enable: return "AUTOCALL NOT ENABLE";
    case Rule::non_set_ack_to_call_code: return "NON SET ACK TO CALL CODE";
    case Rule::tx_timer_not_enable: return "TX TIMER NOT ENABLE";
    case Rule::set_selcall_channel: return "SET SELCALL CHANNEL";
    case Rule::set_dcs_code: return "SET DCS CODE";
    case Rule::set_emergency_ch: return "SET EMERGENCY CH";
    case Rule::non_set_selcall_number: return "NON SET SELCALL NUMBER";
    case Rule::non_set_emergency_code: return "NON SET EMERGENCY CODE";
    case Rule::pager_and_emergency: return "PAGER AND EMERGENCY IN GROUP DATA";
    case Rule::set_priority_ch: return "SET PRIORITY CH";
    case Rule::set_user_frequency: return "SET USER FREQUENCY";
    }
    return "";
}

// f is in units of 10 Hz and both limits are allowed values. With a 6.25 kHz step and step_factor
// 1 the raster is 1250, so 45000000 passes on UHF and 45000625 leaves 625, a step error.
Rule frequency_check(uint32_t f) {
    if (f < band_low_limit() || f > band_high_limit()) return Rule::limit_error;
    if (f % channel_raster() != 0) return Rule::step_error;
    return Rule::ok;
}

// The scan speed in ms (units of 10 ms) must exceed the TX + B delay (units of 5 ms).
Rule scan_speed_check(int scan_speed, int tx_b_delay) {
    return 2 * scan_speed > tx_b_delay ? Rule::ok : Rule::greater_than_tx_b_delay;
}

// Code 0 passes up to delay 9 (45 ms) and fails from 10 (50 ms). Any other code passes whatever
// the delay.
Rule off_time_check(int off_time_code, int tx_b_delay) {
    return off_time_code != 0 || tx_b_delay <= OFF_TIME_50MS_MAX_DELAY ? Rule::ok : Rule::off_time_too_short;
}

void erase_channel_data() {
    group_count = 0;
    total_channel_count = 0;
    // Every record is reset, not just those in use, so no old channel shows up when group_count
    // grows again. Selcall menus and tags stay.
    for (int g = 0; g < GROUP_RECORDS; ++g) reset_group(g);
}

bool rx_id_holds_group_tone(const SelcallMenu& m, int tone) {
    if (tone < 0 || tone >= static_cast<int>(std::size(setting_texts::GROUP_TONE_CHOICES))) return false;
    const char digit = setting_texts::GROUP_TONE_CHOICES[tone][0];
    // The RX ID fills its 8 bytes without a terminator when full, hence the bounded length.
    return std::memchr(m.rx_id_number, digit, strnlen(m.rx_id_number, sizeof m.rx_id_number)) != nullptr;
}

// The lowest speed that passes scan_speed_check at delay d: 9 gives 5 (10 > 9), 19 gives 10 (20 >
// 19). Below 4 there is nothing to demand, since the lowest speed of the setting, 4, already
// passes (8 > 3).
int min_scan_speed(int d) {
    if (d >= 10) return 10;
    if (d >= 8) return 5;
    if (d >= 6) return 4;
    if (d >= 4) return 3;
    return 0;
}

int min_hold_time(int dtmf_speed) {
    // A stored speed beyond the table is read as the nearest valid one, so the lookup stays inside
    // DTMF_MIN_HOLD.
    const int speed = std::clamp(dtmf_speed, 0, DTMF_SPEED_COUNT - 1);
    return DTMF_MIN_HOLD[speed];
}

int usual_hold_time(int dtmf_speed) {
    const int speed = std::clamp(dtmf_speed, 0, DTMF_SPEED_COUNT - 1);
    return DTMF_MIN_HOLD[speed] + (speed >= 7 ? 30 : 40);
}

// Gives the length up to the first space or NUL, 0 for an empty field and -1 for a refused code.
// "12 34" counts as 2, as what follows the space is not looked at.
int id_memory_code_length(const char* text, int len, bool selcall) {
    auto allowed = [selcall](char c) {
        if (c >= '0' && c <= '9') return true;
        if (selcall) return (c >= 'A' && c <= 'D') || c == 'F' || c == 'G';
        return c == 'A' || c == 'E' || c == 'F';
    };
    int n = 0;
    while (n < len && text[n] != ' ' && text[n] != '\0') {
        if (!allowed(text[n])) return -1;
        ++n;
    }
    if (selcall && n == 1) return -1;  // one selcall tone is not a code
    return n;
}

const char* selcall_code_alphabet(CodeKind code) {
    const CodeAlphabet& a = alphabet(code);
    return program_family().has_status_digits ? a.with_status : a.plain;
}

// A leading F returns ok with *length at -1, so callers must look at both. On input_error *length
// is left as it was. Empty text is ok with length 0.
Rule selcall_code_check(CodeKind code, const char* text, int group_tone, int* length) {
    if (text[0] == 'F') {  // a code cannot begin with NO TONE
        *length = -1;
        return Rule::ok;
    }
    const char* digits = selcall_code_alphabet(code);
    const char group_digit = bytemap::digit_char(static_cast<unsigned>(group_tone));
    int n = 0;
    // The NUL test must come before strchr, which would find the alphabet's own terminator and
    // accept it.
    for (; n < SELCALL_DIGITS && text[n] != 0 && text[n] != ' '; ++n) {
        if (alphabet(code).refuses_group_tone && text[n] == group_digit) return Rule::input_error;
        if (std::strchr(digits, text[n]) == nullptr) return Rule::input_error;
    }
    for (int i = 0; i + 1 < n; ++i)
        if (text[i] == 'S') return Rule::input_error;  // STATUS only as the last digit
    // A single tone is not a code; 0 or 2 to 8 digits are.
    if (n == 1) return Rule::input_error;
    *length = n;
    return Rule::ok;
}

// Reports in the same way as selcall_code_check, but a single digit is accepted and the family
// plays no part.
Rule dtmf_code_check(const char* text, int* length) {
    if (text[0] == 'A') {  // a code cannot begin with NO TONE
        *length = -1;
        return Rule::ok;
    }
    int n = 0;
    for (; n < DTMF_DIGITS && text[n] != 0 && text[n] != ' '; ++n)
        if (std::strchr("0123456789AEF", text[n]) == nullptr) return Rule::input_error;
    *length = n;
    return Rule::ok;
}

// Call it with the length from a passed check, never -1. Flags are set and cleared alike, so a
// code that loses its S or V loses its mark too.
void set_code_marks(SelcallMenu& m, CodeKind code, const char* text, int n) {
    switch (code) {
    case CodeKind::tx_id_number:
        m.id_status_flag = ends_in_status(text, n);
        m.tx_id_variable_flag = has_variable(text, n);
        break;
    case CodeKind::rx_id_number: m.rx_id_variable_flag = has_variable(text, n); break;
    case CodeKind::ack_to_reset_code: m.ack_to_reset_status_flag = ends_in_status(text, n); break;
    case CodeKind::ack_to_call_code: m.ack_to_call_status_flag = ends_in_status(text, n); break;
    default: break;
    }
}

// Looks only at the entries before d, so the entry being edited never counts as its own repeat.
bool user_tone_repeats(const uint8_t* tones, int d, int v) {
    for (int j = 0; j < d; ++j)
        if (tones[j] == v) return true;
    return false;
}

// Automatic identification needs a code to send.
Rule auto_ident_check(const SelcallMenu& m, int value) {
    return value == 0 || m.automatic_id_code.code[0] != 0 ? Rule::ok : Rule::input_error;
}

Rule autocall_repeat_check(const SelcallMenu& m, int value) {
    if (value == 0) return Rule::ok;
    // Autocall is tested before the code, so with both missing the user is first told to enable
    // autocall.
    if (m.autocall_enable != 1) return Rule::autocall_not_enable;
    if (m.ack_to_call_code[0] == 0) return Rule::non_set_ack_to_call_code;
    return Rule::ok;
}

Rule post_lead_tone_gap_check(const SelcallMenu& m, int value) {
    return value == 0 || m.lead_tone_number != 0xFF ? Rule::ok : Rule::input_error;
}

Rule tx_inhibit_timer_check(const ChannelRecord& ch, int value) {
    return value == 1 && !ch.tx_timer_enable ? Rule::tx_timer_not_enable : Rule::ok;
}

// DCS and selcall do not go together on one channel.
Rule tone_select_check(const ChannelRecord& ch, uint8_t tone_select) {
    return tone_select == TONE_DCS && ch.selcall_enable ? Rule::set_selcall_channel : Rule::ok;
}

// The counterpart of tone_select_check: whichever of DCS and selcall is set first blocks the
// other. Choice 0 always passes.
Rule selcall_menu_check(const ChannelRecord& ch, int menu_choice) {
    return menu_choice != 0 && ch.tone_select == TONE_DCS ? Rule::set_dcs_code : Rule::ok;
}

bool group_mixes_pager_and_emergency(int g) {
    bool pager = false, emergency = false;
    for (int c = 0; c < channel_count(g); ++c) {
        const ChannelRecord& ch = groups[g].channels[c];
        // Channels with selcall off or without a valid menu take no side, so they cannot cause a
        // mix.
        const SelcallMenu* menu = ch.selcall_enable ? menu_of(ch) : nullptr;
        if (!menu) continue;
        pager = pager || menu->emergency_pager_select == PAGER_MENU;
        emergency = emergency || menu->emergency_pager_select == EMERGENCY_MENU;
    }
    return pager && emergency;
}

Rule emergency_check(int g, int c) {
    const ChannelRecord* ch = channel_at(g, c);
    if (!ch) return Rule::non_set_selcall_number;
    // A group has one emergency channel. The channel that already holds it passes, and a number
    // beyond the channel count does not block.
    if (names_other_channel_number(groups[g].emergency_channel, c, channel_count(g))) return Rule::set_emergency_ch;
    if (!ch->selcall_enable) return Rule::non_set_selcall_number;
    const SelcallMenu* menu = menu_of(*ch);
    if (!menu || menu->emergency_code.code[0] == '\0') return Rule::non_set_emergency_code;
    if (group_mixes_pager_and_emergency(g)) return Rule::pager_and_emergency;
    return Rule::ok;
}

Rule priority_check(int g, int c, int choice) {
    if (!channel_at(g, c)) return Rule::set_priority_ch;
    const GroupRecord& gr = groups[g];
    const int count = channel_count(g);
    // Each priority has its own holder, and choice 0 needs only an existing channel.
    if (choice == 1 && names_other_channel_index(gr.priority_channel_index, c, count)) return Rule::set_priority_ch;
    if (choice == 2 && names_other_channel_index(gr.priority2_channel_index, c, count)) return Rule::set_priority_ch;
    return Rule::ok;
}

int program_bytes() {
    // Starts at the offset of the variable area, so the result counts the fixed part before it as
    // well. Menus vary in size with their tags, while channels have a fixed size.
    int used = bytemap::VARIABLE_AREA_START;
    for (int m = 0; m < std::min<int>(selcall_menu_count, MAX_SELCALL_MENUS); ++m)
        used += bytemap::menu_record_span(selcall_menus[m].status_tag_count, selcall_menus[m].call_tag_count);
    for (int g = 0; g < groups_in_use(); ++g) used += bytemap::CHANNEL_RECORD_SIZE * channel_count(g);
    return used;
}

}  // namespace setting_rules
