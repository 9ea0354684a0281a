#include "image/codec.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "image/model.hpp"

using namespace bytemap;

namespace {


constexpr uint8_t FORMAT_SELCALL = 0;
constexpr uint8_t FORMAT_DTMF = 1;
// Family D's 'A' position: SCAN, or the AUX channel (the 16th of its group).
constexpr uint8_t A_POSITION_SCAN = 1;
constexpr uint8_t A_POSITION_AUX = 2;

bool is_dtmf(uint8_t format) { return format == FORMAT_DTMF; }

int text_length(const char* s, int size) {
    int n = 0;
    while (n < size && s[n] != '\0') ++n;
    return n;
}

void store_text(char* dst, int size, const char* src, int len) {
    std::memset(dst, 0, size);
    std::memcpy(dst, src, std::min(len, size));
}

void replace_chars(char* s, int len, const char* from, char to) {
    for (int i = 0; i < len; ++i)
        if (std::strchr(from, s[i]) != nullptr && s[i] != '\0') s[i] = to;
}

int cut_trailing_pad(const char* s, int len) {
    while (len > 0 && s[len - 1] == PAD_DIGIT) --len;
    return len;
}

// With the menu's status flag set, walks back from the last character: each
// 'F' met ends the text there, and the first `marker` met becomes 'S' and ends
// the walk. Without the flag only the trailing 'F' characters go.
int cut_with_status(char* s, int len, bool status_flag, char marker) {
    if (!status_flag) return cut_trailing_pad(s, len);
    for (int i = len - 1; i >= 0; --i) {
        if (s[i] == PAD_DIGIT) {
            len = i;
        } else if (s[i] == marker) {
            s[i] = 'S';
            break;
        }
    }
    return len;
}

// ---------------------------------------------------------------------------
// Decoding digit codes.

// A long code of the given format; with `variable_digits` (the TX ID) a
// SELCALL code reads nibble 0xE as 'V' and takes the status scan.
void decode_long_code(int offset, uint8_t format, bool variable_digits, bool status_flag, char* out) {
    char d[LONG_CODE_DIGITS];
    get_digits(offset, LONG_CODE_DIGITS, d);
    if (is_dtmf(format)) {
        int len = 0;
        while (len < LONG_CODE_DIGITS && d[len] != MARK_DIGIT) ++len;
        store_text(out, LONG_CODE_DIGITS, d, len);
        return;
    }
    char* s = d + SELCALL_DIGITS_AT;
    int len = SELCALL_MAX_DIGITS;
    if (variable_digits) {
        replace_chars(s, len, "E", 'V');
        len = cut_with_status(s, len, status_flag, 'V');
    } else {
        len = cut_trailing_pad(s, len);
    }
    store_text(out, LONG_CODE_DIGITS, s, len);
}

// A short code: up to 8 digits padded with 'F'. `from_e` is what nibble 0xE
// reads as ('E' itself, or 'V' for the RX ID); `marker` what the status scan
// looks for.
void decode_short_code(int offset, char from_e, bool status_flag, char marker, char* out) {
    char d[SHORT_CODE_DIGITS];
    get_digits(offset, SHORT_CODE_DIGITS, d);
    if (from_e != STATUS_DIGIT) replace_chars(d, SHORT_CODE_DIGITS, "E", from_e);
    const int len = cut_with_status(d, SHORT_CODE_DIGITS, status_flag, marker);
    store_text(out, SHORT_CODE_DIGITS, d, len);
}

// ---------------------------------------------------------------------------
// Encoding digit codes: a work buffer of digit characters, packed in nibbles.

struct LongBuffer {
    char d[LONG_CODE_DIGITS];
};

LongBuffer long_code_buffer(uint8_t format, const char* code) {
    LongBuffer b;
    std::memset(b.d, PAD_DIGIT, sizeof b.d);
    b.d[0] = b.d[1] = MARK_DIGIT;
    const int len = text_length(code, LONG_CODE_DIGITS);
    if (is_dtmf(format)) {
        std::memcpy(b.d, code, len);
        if (len < LONG_CODE_DIGITS) b.d[len] = MARK_DIGIT;
    } else {
        std::memcpy(b.d + SELCALL_DIGITS_AT, code, std::min(len, SELCALL_MAX_DIGITS));
    }
    return b;
}

// GROUP digits take the group tone, held in the buffer as the number itself:
// packing makes a tone of 0-15 its own nibble.
void replace_group_digits(LongBuffer& b) {
    replace_chars(b.d, LONG_CODE_DIGITS, "Gg", static_cast<char>(common_data.group_tone));
}

void encode_short_code(int offset, const char* code, const char* status_chars) {
    char d[SHORT_CODE_DIGITS];
    std::memset(d, PAD_DIGIT, sizeof d);
    std::memcpy(d, code, text_length(code, SHORT_CODE_DIGITS));
    if (status_chars != nullptr) replace_chars(d, SHORT_CODE_DIGITS, status_chars, STATUS_DIGIT);
    put_digits(offset, SHORT_CODE_DIGITS, d);
}

// ---------------------------------------------------------------------------
// Menu records.

void decode_menu_record(int m, int start) {
    SelcallMenu& s = selcall_menus[m];
    // The code decoders need the status flags, so this byte comes first.
    get_fields(get_byte(start + MENU_CODE_OPTIONS), CODE_OPTION_FIELDS, s);

    decode_long_code(start + MENU_AUTOMATIC_ID_CODE, s.automatic_id_code.code_format, false, false,
                     s.automatic_id_code.code);
    decode_long_code(start + MENU_EMERGENCY_CODE, s.emergency_code.code_format, false, false,
                     s.emergency_code.code);
    decode_long_code(start + MENU_REPEATER_ACCESS_CODE, s.repeater_access_code.code_format, false,
                     false, s.repeater_access_code.code);
    decode_long_code(start + MENU_TX_ID_NUMBER, s.tx_id_number.code_format, true, s.id_status_flag,
                     s.tx_id_number.code);
    decode_short_code(start + MENU_RX_ID_NUMBER, 'V', s.id_status_flag, 'V', s.rx_id_number);
    decode_short_code(start + MENU_RX_RESET_CODE, STATUS_DIGIT, false, 0, s.rx_reset_code);
    decode_short_code(start + MENU_ACK_TO_RESET_CODE, STATUS_DIGIT, s.ack_to_reset_status_flag,
                      STATUS_DIGIT, s.ack_to_reset_code);
    decode_short_code(start + MENU_ACK_TO_CALL_CODE, STATUS_DIGIT, s.ack_to_call_status_flag,
                      STATUS_DIGIT, s.ack_to_call_code);

    get_fields(get_byte(start + MENU_IDENT_OPTIONS), IDENT_OPTION_FIELDS, s);

    s.lead_in_delay = get_byte(start + MENU_LEAD_IN_DELAY);
    s.lead_out_delay = get_byte(start + MENU_LEAD_OUT_DELAY);
    s.tone_length = get_byte(start + MENU_TONE_LENGTH);
    s.transpond_delay = get_byte(start + MENU_TRANSPOND_DELAY);
    s.auto_reset_time = get_byte(start + MENU_AUTO_RESET_TIME);

    const uint8_t lead = get_byte(start + MENU_LEAD_OPTIONS);
    const uint8_t tone = field(lead, LEAD_TONE_NUMBER);
    s.lead_tone_number = tone == LEAD_TONE_OFF ? 0xFF : tone;
    get_fields(lead, LEAD_OPTION_FIELDS, s);
}

// The menu's tags, status then call, into the shared table after the tags of
// the menus before it. The counts have been bounded to the table.
void decode_menu_tags(int m, int start) {
    const SelcallMenu& s = selcall_menus[m];
    int entry = total_status_tags + total_call_tags;
    int at = start + MENU_TAGS;
    for (int k = 0; k < s.status_tag_count + s.call_tag_count; ++k, ++entry, at += TAG_RECORD_SIZE) {
        Tag& t = tags[entry];
        t.menu_number = static_cast<uint8_t>(m + 1);
        t.kind = k < s.status_tag_count ? 0 : 1;
        t.number = static_cast<uint8_t>(bcd_value(get_byte(at + TAG_NUMBER)));
        get_bytes(at + TAG_TEXT, t.text, TAG_TEXT_LENGTH);
    }
}

void encode_menu_record(int m, int start) {
    const SelcallMenu& s = selcall_menus[m];
    put_digits(start + MENU_AUTOMATIC_ID_CODE, LONG_CODE_DIGITS,
               long_code_buffer(s.automatic_id_code.code_format, s.automatic_id_code.code).d);
    put_digits(start + MENU_EMERGENCY_CODE, LONG_CODE_DIGITS,
               long_code_buffer(s.emergency_code.code_format, s.emergency_code.code).d);
    put_digits(start + MENU_REPEATER_ACCESS_CODE, LONG_CODE_DIGITS,
               long_code_buffer(s.repeater_access_code.code_format, s.repeater_access_code.code).d);
    LongBuffer tx_id = long_code_buffer(s.tx_id_number.code_format, s.tx_id_number.code);
    // Both replacements act on the typed characters, never on a group tone
    // already put in.
    replace_chars(tx_id.d, LONG_CODE_DIGITS, "SsVv", STATUS_DIGIT);
    replace_group_digits(tx_id);
    put_digits(start + MENU_TX_ID_NUMBER, LONG_CODE_DIGITS, tx_id.d);
    encode_short_code(start + MENU_RX_ID_NUMBER, s.rx_id_number, "SsVv");
    encode_short_code(start + MENU_RX_RESET_CODE, s.rx_reset_code, nullptr);
    encode_short_code(start + MENU_ACK_TO_RESET_CODE, s.ack_to_reset_code, "Ss");
    encode_short_code(start + MENU_ACK_TO_CALL_CODE, s.ack_to_call_code, "Ss");

    put_byte(start + MENU_IDENT_OPTIONS, fields_byte(IDENT_OPTION_FIELDS, s));
    put_byte(start + MENU_CODE_OPTIONS, fields_byte(CODE_OPTION_FIELDS, s));
    put_byte(start + MENU_LEAD_IN_DELAY, s.lead_in_delay);
    put_byte(start + MENU_LEAD_OUT_DELAY, s.lead_out_delay);
    put_byte(start + MENU_TONE_LENGTH, s.tone_length);
    put_byte(start + MENU_TRANSPOND_DELAY, s.transpond_delay);
    put_byte(start + MENU_AUTO_RESET_TIME, s.auto_reset_time);
    // Bits 5 and 6 are written 0.
    const unsigned lead_tone = s.lead_tone_number == 0xFF ? LEAD_TONE_OFF : s.lead_tone_number;
    put_byte(start + MENU_LEAD_OPTIONS, place(LEAD_TONE_NUMBER, lead_tone) | fields_byte(LEAD_OPTION_FIELDS, s));
}

// Writes `count` tags of the menu and kind found in the table from its start,
// 9 bytes each from `at`; missing ones are not written. Returns the offset
// after the last one written.
int encode_tags(int m, uint8_t kind, int count, int at) {
    int entry = 0;
    for (int k = 0; k < count; ++k) {
        while (entry < MAX_TAGS && !(tags[entry].menu_number == m + 1 && tags[entry].kind == kind)) ++entry;
        if (entry == MAX_TAGS) break;
        put_byte(at + TAG_NUMBER, bcd_of_number(tags[entry].number));
        put_bytes(at + TAG_TEXT, tags[entry].text, TAG_TEXT_LENGTH);
        at += TAG_RECORD_SIZE;
        ++entry;
    }
    return at;
}

// The start of the next record after `offset`, held at the end of the image
// once the program has run past it.
int advance_record(int offset) { return std::min(next_record_start(offset, 0), IMAGE_SIZE); }

// ---------------------------------------------------------------------------
// Channels.

uint8_t tone_byte(uint8_t tone_select, uint8_t index) {
    if (tone_select == TONE_CTCSS) return static_cast<uint8_t>(place(TONE_INDEX, index));
    if (tone_select == TONE_DCS) return static_cast<uint8_t>(place(TONE_INDEX, index) | place(TONE_IS_DCS, 1));
    return 0;
}

void decode_channel_record(int at, ChannelRecord& ch) {
    ch.rx_frequency_steps = get_be(at + CHANNEL_RX_FREQUENCY, 2);
    ch.tx_frequency_steps = get_be(at + CHANNEL_TX_FREQUENCY, 2);

    const uint8_t rx_tone = get_byte(at + CHANNEL_RX_TONE);
    const uint8_t tx_tone = get_byte(at + CHANNEL_TX_TONE);
    ch.rx_tone_index = field(rx_tone, TONE_INDEX);
    ch.tone_select = field(rx_tone, TONE_IS_DCS);
    ch.tx_tone_index = field(tx_tone, TONE_INDEX);
    if (ch.rx_tone_index == 0 && ch.tx_tone_index == 0) ch.tone_select = TONE_NONE;

    get_fields(get_byte(at + CHANNEL_OPTIONS), CHANNEL_OPTION_FIELDS, ch);
    // A channel without selcall counts as using menu 0.
    if (!ch.selcall_enable) ch.selcall_menu_number = 0;

    const uint8_t flags = get_byte(at + CHANNEL_FLAGS);
    get_fields(flags, CHANNEL_FLAG_FIELDS, ch);
    ch.tx_dcs_phase =
        (ch.tone_select == TONE_DCS && field(flags, TX_DCS_PHASE_DIFFERS) != initial_data.rx_dcs_phase) ? 1 : 0;

    get_bytes(at + CHANNEL_TAG, ch.channel_tag, CHANNEL_TAG_LENGTH);
}

bool menu_has_tx_id(uint8_t menu) {
    return menu < MAX_SELCALL_MENUS && selcall_menus[menu].tx_id_number.code[0] != '\0';
}

void encode_channel_record(int at, ChannelRecord& ch) {
    put_be(at + CHANNEL_RX_FREQUENCY, 2, ch.rx_frequency_steps & 0xFFFF);
    put_byte(at + CHANNEL_RX_TONE, tone_byte(ch.tone_select, ch.rx_tone_index));
    put_be(at + CHANNEL_TX_FREQUENCY, 2, ch.tx_frequency_steps & 0xFFFF);
    put_byte(at + CHANNEL_TX_TONE, tone_byte(ch.tone_select, ch.tx_tone_index));
    put_byte(at + CHANNEL_OPTIONS, fields_byte(CHANNEL_OPTION_FIELDS, ch));
    ch.selcall_tx_id_flag = (ch.selcall_enable == 1 && menu_has_tx_id(ch.selcall_menu_number)) ? 1 : 0;
    // The TX phase is kept relative to the initial-data RX phase, and only a
    // DCS channel has one.
    const unsigned phase_differs =
        (ch.tone_select == TONE_DCS && ch.tx_dcs_phase != initial_data.rx_dcs_phase) ? 1 : 0;
    put_byte(at + CHANNEL_FLAGS, fields_byte(CHANNEL_FLAG_FIELDS, ch) | place(TX_DCS_PHASE_DIFFERS, phase_differs));
    put_bytes(at + CHANNEL_TAG, ch.channel_tag, CHANNEL_TAG_LENGTH);
}

// The channels of a group the encoder writes: its count, held to the table
// should a page ever leave it larger (groups_in_use does the same for groups).
int channels_in_use(const GroupRecord& g) { return std::min<int>(g.channel_count, CHANNELS_PER_GROUP); }

// The group's emergency channel is dropped: no channel is it any longer.
void drop_emergency_channel(GroupRecord& gr) {
    gr.emergency_channel = NOT_SET;
    for (ChannelRecord& ch : gr.channels) ch.emergency_channel_flag = 0;
}

// Reads group table entry g into the group; returns its channel count after
// the family's bounds.
int decode_group_entry(int g) {
    GroupRecord& gr = groups[g];
    const int e = group_offset(g);
    int count = static_cast<uint8_t>(get_byte(e + GROUP_LAST) - get_byte(e + GROUP_FIRST) + 1);
    gr.first_channel = get_byte(e + GROUP_FIRST);
    gr.last_channel = get_byte(e + GROUP_LAST);
    gr.emergency_channel = get_byte(e + GROUP_EMERGENCY);
    if (program_family().has_priority_channels) {
        gr.priority_channel_index = get_byte(e + GROUP_PRIORITY);
        gr.priority2_channel_index = get_byte(e + GROUP_PRIORITY2);
    }
    if (program_family().clips_overflowing_group) {
        const int limit = program_family().channel_limit;
        total_channel_count += count;
        if (count > limit) count = limit;
        if (total_channel_count > limit) {
            gr.last_channel = static_cast<uint8_t>(limit - 1);
            total_channel_count = static_cast<uint16_t>(limit);
            if (gr.priority_channel_index >= limit) gr.priority_channel_index = NOT_SET;
            if (gr.priority2_channel_index >= limit) gr.priority2_channel_index = NOT_SET;
            // An emergency channel beyond the group's channels names none.
            if (gr.emergency_channel != NOT_SET && gr.emergency_channel > count) gr.emergency_channel = NOT_SET;
        }
    } else {
        // At most 100 channels in a group and in all groups together.
        count = std::min(count, CHANNELS_PER_GROUP - static_cast<int>(total_channel_count));
        total_channel_count += count;
    }
    gr.channel_count = static_cast<uint8_t>(count);
    return count;
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding.

void decode_image() {
    reset_initial_data();
    reset_program_data();
    decode_initial_data();
    const uint16_t memory_mask = decode_common_data();
    uint16_t offset = decode_selcall_menus();
    decode_channels(offset, memory_mask);
}

void decode_initial_data() {
    InitialData& d = initial_data;
    get_fields(get_byte(MODE_AND_RANGE), MODE_AND_RANGE_FIELDS, d);
    d.lot_number = static_cast<uint8_t>(bcd_value(get_byte(LOT_NUMBER)));
    get_bytes(SERIAL_NUMBER.offset, d.serial_number, SERIAL_NUMBER.length);
    d.tx_b_delay = get_byte(TX_B_DELAY);
    d.ctcss_decoder_threshold = get_byte(CTCSS_DECODER_THRESHOLD);
    d.rx_dcs_phase = get_field(DCS_PHASE_BYTE.offset, INITIAL_RX_DCS_PHASE);
    d.band_offset_steps = get_be(BAND_OFFSET_STEPS);
    d.reference_divider = get_be(REFERENCE_DIVIDER);
    // A divider of 0 is no programmed radio's: it counts as the 5 kHz step
    // rather than being divided by.
    d.channel_step = (d.reference_divider != 0 && 1260000 / d.reference_divider == 625) ? 0 : 1;
    d.if_offset_word = get_be(IF_OFFSET_WORD);
    d.step_factor = get_byte(STEP_FACTOR);
    get_bytes(PROGRAM_DATE.offset, d.program_date, PROGRAM_DATE.length);
    d.model_byte = get_byte(MODEL_BYTE);
    const uint8_t service = get_byte(SERVICE_DISABLE);
    for (uint8_t v = 0; v < 3; ++v)
        if (service == SERVICE_DISABLE_CODES[v]) d.service_disable = v;

    if (program_family().has_emergency_settings) {
        CommonData& c = common_data;
        const uint8_t a_position = get_byte(A_POSITION);
        const uint8_t beep = get_byte(EMERGENCY_BEEP);
        const uint8_t timer = get_byte(EMERGENCY_SWITCH_TIMER);
        c.a_position = a_position == 0xFF ? A_POSITION_SCAN : a_position;
        c.emergency_beep = beep == 0xFF ? 1 : beep;
        c.emergency_switch_timer = timer == 0xFF ? 100 : timer;
        c.emergency_byte_3e = bytemap::FAMILY_D_DATA_MARK;
    }
}

uint16_t decode_common_data() {
    CommonData& c = common_data;
    const uint16_t memory_mask = program_family().has_memory_channel_mask ? get_le16(MEMORY_CHANNEL_MASK.offset) : 0;

    get_fields(get_byte(SCAN_OPTIONS), SCAN_OPTION_FIELDS, c);
    get_fields(get_byte(TONE_OPTIONS), TONE_OPTION_FIELDS, c);
    get_fields(get_byte(CALL_OPTIONS), CALL_OPTION_FIELDS, c);

    c.battery_save_off_time = get_byte(BATTERY_SAVE_OFF_TIME);
    c.battery_save_on_time = get_byte(BATTERY_SAVE_ON_TIME);
    c.battery_save_enable = c.battery_save_on_time != 0 ? 1 : 0;
    c.battery_save_resume_time = get_byte(BATTERY_SAVE_RESUME_TIME);
    c.tx_timeout_time = get_byte(TX_TIMEOUT_TIME);
    c.tx_inhibit_time = get_byte(TX_INHIBIT_TIME);
    const uint8_t resume = get_byte(SCAN_RESUME_TIME);
    c.scan_resume_time = resume > 0 ? resume - 1 : 0;

    const uint8_t group_byte = get_byte(GROUP_COUNT);
    c.group_count = std::min<uint16_t>(group_byte, program_family().group_limit);

    const uint8_t flags = get_byte(TX_TONE_FLAGS);
    for (int i = 0; i < TX_TONE_FLAG_COUNT; ++i) c.tx_tone_enable[i] = (flags >> i) & 1;
    c.group_tone = get_byte(GROUP_TONE);
    const uint8_t scrambler = get_byte(VOICE_SCRAMBLER_CODE);
    c.voice_scrambler_code = scrambler >= SCRAMBLER_OFF ? 0xFF : scrambler;
    c.priority_delay_time = get_byte(PRIORITY_DELAY_TIME);

    DtmfData& t = dtmf_data;
    t.dtmf_speed = std::min<uint8_t>(get_byte(DTMF_SPEED), DTMF_SPEED_COUNT - 1);
    t.dtmf_first_tone_delay = get_byte(DTMF_FIRST_TONE_DELAY);
    t.dtmf_hold_time = std::max(get_byte(DTMF_HOLD_TIME), DTMF_MIN_HOLD[t.dtmf_speed]);

    decode_id_memories();
    return memory_mask;
}

void decode_id_memories() {
    for (int i = 0; i < ID_MEMORY_COUNT; ++i) {
        IdMemory& id = dtmf_data.id_memory[i];
        const int at = id_memory_offset(i);
        // The memory keeps its format only in the code: a leading 'B' is SELCALL.
        id.code_format = (get_byte(at) >> 4) == digit_nibble(MARK_DIGIT) ? FORMAT_SELCALL : FORMAT_DTMF;
        decode_long_code(at, id.code_format, false, false, id.code);
    }
}

uint16_t decode_selcall_menus() {
    total_status_tags = 0;
    total_call_tags = 0;
    int offset = VARIABLE_AREA_START;
    int menus = 0;
    for (int s = 0; s < MAX_SELCALL_MENUS; ++s) {
        const int slot = slot_offset(s);
        const uint8_t start_byte = get_byte(slot + SLOT_START);
        if (start_byte == NO_MENU) break;
        const int start = start_byte * 16;
        const uint8_t status_count = get_byte(slot + SLOT_STATUS_TAGS);
        const uint8_t call_count = get_byte(slot + SLOT_CALL_TAGS);
        const int length = menu_record_length(status_count, call_count);
        // A record that runs past the end of the image is not read, nor any after it.
        if (!fits(start, length)) break;

        SelcallMenu& m = selcall_menus[s];
        const uint8_t formats = get_byte(slot + SLOT_FORMATS);
        for (const FormatBit& f : SLOT_FORMAT_FIELDS) (m.*f.code).code_format = static_cast<uint8_t>(field(formats, f.bits));
        // The tag table has 110 entries for all menus together.
        const int room = MAX_TAGS - total_status_tags - total_call_tags;
        m.status_tag_count = static_cast<uint8_t>(std::min<int>(status_count, room));
        m.call_tag_count = static_cast<uint8_t>(std::min<int>(call_count, room - m.status_tag_count));

        decode_menu_record(s, start);
        decode_menu_tags(s, start);
        offset = next_record_start(start, length);
        total_status_tags += m.status_tag_count;
        total_call_tags += m.call_tag_count;
        ++menus;
    }
    selcall_menu_count = static_cast<uint16_t>(menus);

    user_tone_menu = 0xFF;
    for (int m = 0; m < menus; ++m) {
        if (selcall_menus[m].selcall_tone_standard != USER_TONE_STANDARD) continue;
        user_tone_menu = static_cast<uint8_t>(m);
        get_bytes(USER_TONES.offset, user_tones, USER_TONES.length);
        for (uint8_t tone : user_tones)
            if (tone >= USER_TONE_LIMIT) user_tone_menu = 0xFF;
        break;
    }
    return static_cast<uint16_t>(offset);
}

void decode_channels(uint16_t& offset_ref, uint16_t memory_mask) {
    int offset = offset_ref;
    total_channel_count = 0;
    bool stopped = false;
    for (int g = 0; g < group_count && !stopped; ++g) {
        GroupRecord& gr = groups[g];
        const int count = decode_group_entry(g);
        if (program_family().has_memory_channel_mask) {
            for (int c = 0; c < count; ++c) gr.channels[c].memory_channel = (memory_mask >> c) & 1;
        }
        int decoded = 0;
        for (int c = 0; c < count; ++c, offset += CHANNEL_RECORD_SIZE) {
            // A channel that runs past the end of the image is not read, nor any after it.
            if (!fits(offset, CHANNEL_RECORD_SIZE)) {
                stopped = true;
                break;
            }
            ChannelRecord& ch = gr.channels[c];
            ch.emergency_channel_flag = (gr.emergency_channel != NOT_SET && gr.emergency_channel == c + 1) ? 1 : 0;
            if (program_family().has_priority_channels) {
                ch.pri1_channel_flag = c == gr.priority_channel_index ? 1 : 0;
                ch.pri2_channel_flag = c == gr.priority2_channel_index ? 1 : 0;
            }
            decode_channel_record(offset, ch);
            if (!program_family().has_pager_select) {
                // Without pager select, a PAGER menu leaves the group without an emergency channel.
                SelcallMenu& menu = selcall_menus[ch.selcall_menu_number];
                if (gr.emergency_channel != NOT_SET && menu.emergency_pager_select == 1) {
                    drop_emergency_channel(gr);
                    menu.emergency_pager_select = 0;
                }
            }
            ++decoded;
        }
        if (stopped) {
            total_channel_count -= static_cast<uint16_t>(count - decoded);
            for (int c = decoded; c < count; ++c) reset_channel(g, c);
            gr.channel_count = static_cast<uint8_t>(decoded);
            if (decoded == 0) {
                group_count = static_cast<uint16_t>(g);
                gr.first_channel = gr.last_channel = NOT_SET;
                gr.priority_channel_index = gr.priority2_channel_index = NOT_SET;
                gr.emergency_channel = NOT_SET;
            } else {
                group_count = static_cast<uint16_t>(g + 1);
            }
        }
    }
    if (!program_family().has_pager_select) {
        for (int m = 0; m < selcall_menu_count; ++m) selcall_menus[m].emergency_pager_select = 0;
    }
    offset_ref = static_cast<uint16_t>(offset);
}

// ---------------------------------------------------------------------------
// Encoding.

void encode_image() {
    encode_initial_data();
    encode_common_data();
    uint16_t offset = encode_selcall_menus();
    encode_channels(offset);
}

namespace {

// Runs `encodings` on radio_image, then puts the image and the model back as they were.
template <class F>
void encode_aside(F encodings) {
    uint8_t kept[IMAGE_SIZE];
    std::memcpy(kept, radio_image, IMAGE_SIZE);
    const CommonData common = common_data;  // what encoding repairs
    GroupRecord kept_groups[GROUP_RECORDS];
    std::copy(std::begin(groups), std::end(groups), kept_groups);
    encodings();
    std::memcpy(radio_image, kept, IMAGE_SIZE);
    common_data = common;
    std::copy(std::begin(kept_groups), std::end(kept_groups), groups);
}

}  // namespace

void bytes_encoded(bool (&written)[IMAGE_SIZE]) {
    encode_aside([&] {
        // Encoded over two images that differ in every byte: a byte it writes comes out the same.
        uint8_t over_zero[IMAGE_SIZE];
        std::memset(radio_image, 0x00, IMAGE_SIZE);
        encode_image();
        std::memcpy(over_zero, radio_image, IMAGE_SIZE);
        std::memset(radio_image, 0xFF, IMAGE_SIZE);
        encode_image();
        for (int a = 0; a < IMAGE_SIZE; ++a) written[a] = radio_image[a] == over_zero[a];
    });
}

void image_as_sent(uint8_t (&out)[IMAGE_SIZE]) {
    encode_aside([&] {
        encode_image();
        std::memcpy(out, radio_image, IMAGE_SIZE);
    });
}

void encode_initial_data() {
    const InitialData& d = initial_data;
    put_byte(MODE_AND_RANGE, fields_byte(MODE_AND_RANGE_FIELDS, d));
    put_byte(LOT_NUMBER, bcd_of_number(d.lot_number));
    put_bytes(SERIAL_NUMBER.offset, d.serial_number, SERIAL_NUMBER.length);
    put_byte(TX_B_DELAY, d.tx_b_delay);
    put_byte(CTCSS_DECODER_THRESHOLD, d.ctcss_decoder_threshold);
    // The whole byte: the other bits of the phase byte are written 0.
    put_byte(DCS_PHASE_BYTE, place(INITIAL_RX_DCS_PHASE, d.rx_dcs_phase));
    put_be(BAND_OFFSET_STEPS, d.band_offset_steps);
    put_be(REFERENCE_DIVIDER, d.reference_divider);
    put_be(IF_OFFSET_WORD, d.if_offset_word);
    put_byte(SYNTH_CONSTANT, SYNTH_CONSTANT_VALUE);
    put_byte(STEP_FACTOR, d.step_factor);
    put_byte(INITIAL_BYTE_1E, d.initial_byte_1e);
    put_bytes(PROGRAM_DATE.offset, d.program_date, PROGRAM_DATE.length);
    put_byte(MODEL_BYTE, d.model_byte);
    if (d.service_disable < 3) put_byte(SERVICE_DISABLE, SERVICE_DISABLE_CODES[d.service_disable]);

    if (program_family().has_emergency_settings) {
        CommonData& c = common_data;
        // Without its last channel there is no AUX channel to switch to.
        if (program_family().has_aux_channel && groups[0].channel_count < program_family().channel_limit && c.a_position == A_POSITION_AUX)
            c.a_position = A_POSITION_SCAN;
        put_byte(A_POSITION, c.a_position);
        put_byte(EMERGENCY_BEEP, c.emergency_beep);
        put_byte(EMERGENCY_SWITCH_TIMER, c.emergency_switch_timer);
        put_byte(DATA_KIND, c.emergency_byte_3e);
    }
}

void encode_common_data() {
    CommonData& c = common_data;
    if (program_family().has_memory_channel_mask) {
        const GroupRecord& g = groups[0];
        if (g.channel_count >= 1) {
            uint16_t mask = 0;
            for (int k = 0; k < g.channel_count && k < 16; ++k)
                if (g.channels[k].memory_channel) mask |= static_cast<uint16_t>(1u << k);
            put_le16(MEMORY_CHANNEL_MASK.offset, mask);
        }
    }
    put_byte(SCAN_OPTIONS, fields_byte(SCAN_OPTION_FIELDS, c));
    // The radio is always sent CTCSS reverse tone OFF, and the model shows it.
    c.ctcss_reverse_tone = 0;
    put_byte(TONE_OPTIONS, fields_byte(TONE_OPTION_FIELDS, c));
    put_byte(CALL_OPTIONS, fields_byte(CALL_OPTION_FIELDS, c));

    put_byte(BATTERY_SAVE_OFF_TIME, c.battery_save_off_time);
    // An on time of 0 is what switches battery save off in the radio.
    if (c.battery_save_enable == 0) c.battery_save_on_time = 0;
    put_byte(BATTERY_SAVE_ON_TIME, c.battery_save_on_time);
    put_byte(BATTERY_SAVE_RESUME_TIME, c.battery_save_resume_time);
    put_byte(TX_TIMEOUT_TIME, c.tx_timeout_time);
    put_byte(TX_INHIBIT_TIME, c.tx_inhibit_time);
    put_byte(SCAN_RESUME_TIME, c.scan_resume_time == 255 ? SCAN_RESUME_MAX : c.scan_resume_time + 1);

    put_byte(GROUP_COUNT, groups_in_use());
    put_byte(ZERO_BYTE_AA, 0);
    unsigned flags = 0;
    for (int i = 0; i < TX_TONE_FLAG_COUNT; ++i) flags |= (c.tx_tone_enable[i] & 1u) << i;
    put_byte(TX_TONE_FLAGS, flags);
    put_byte(GROUP_TONE, c.group_tone);
    put_byte(VOICE_SCRAMBLER_CODE, c.voice_scrambler_code == 0xFF ? SCRAMBLER_OFF : c.voice_scrambler_code);
    put_byte(PRIORITY_DELAY_TIME, c.priority_delay_time);

    put_byte(DTMF_SPEED, dtmf_data.dtmf_speed);
    put_byte(DTMF_FIRST_TONE_DELAY, dtmf_data.dtmf_first_tone_delay);
    put_byte(DTMF_HOLD_TIME, dtmf_data.dtmf_hold_time);

    encode_id_memories();

    if (!program_family().has_memory_channel_mask) {
        for (int i = 0; i < FAMILY_A_ZEROED.length; ++i) put_byte(FAMILY_A_ZEROED.offset + i, 0);
    }
    if (user_tone_menu != 0xFF) put_bytes(USER_TONES.offset, user_tones, USER_TONES.length);
}

void encode_id_memories() {
    for (int i = 0; i < ID_MEMORY_COUNT; ++i) {
        const IdMemory& id = dtmf_data.id_memory[i];
        LongBuffer b = long_code_buffer(id.code_format, id.code);
        replace_group_digits(b);
        put_digits(id_memory_offset(i), LONG_CODE_DIGITS, b.d);
    }
}

uint16_t encode_selcall_menus() {
    int offset = VARIABLE_AREA_START;
    const int menus = std::min<int>(selcall_menu_count, MAX_SELCALL_MENUS);
    for (int m = 0; m < menus; ++m) {
        const SelcallMenu& s = selcall_menus[m];
        const int slot = slot_offset(m);
        put_byte(slot + SLOT_START, offset / 16);
        unsigned formats = 0;
        for (const FormatBit& f : SLOT_FORMAT_FIELDS) formats |= place(f.bits, is_dtmf((s.*f.code).code_format));
        put_byte(slot + SLOT_FORMATS, formats);
        put_byte(slot + SLOT_STATUS_TAGS, s.status_tag_count);
        put_byte(slot + SLOT_CALL_TAGS, s.call_tag_count);

        encode_menu_record(m, offset);
        int at = encode_tags(m, 0, s.status_tag_count, offset + MENU_TAGS);
        at = encode_tags(m, 1, s.call_tag_count, at);
        offset = advance_record(at);
    }
    for (int m = menus; m < MAX_SELCALL_MENUS; ++m)
        for (int k = 0; k < SLOT_SIZE; ++k) put_byte(slot_offset(m) + k, NO_MENU);
    return static_cast<uint16_t>(offset);
}

void encode_channels(uint16_t& offset_ref) {
    int offset = offset_ref;
    put_byte(CHANNEL_DATA_START, offset / 16);
    unsigned sum = 0;
    for (int g = 0; g < groups_in_use(); ++g) {
        GroupRecord& gr = groups[g];
        const int count = channels_in_use(gr);
        for (int c = 0; c < count; ++c) {
            encode_channel_record(offset, gr.channels[c]);
            // Past the end of the image nothing more is written.
            offset = std::min(offset + CHANNEL_RECORD_SIZE, IMAGE_SIZE);
        }
        sum = (sum + count) & 0xFF;
        const int e = group_offset(g);
        put_byte(e + GROUP_RESERVED, 0);
        put_byte(e + GROUP_FIRST, sum - count);
        put_byte(e + GROUP_LAST, sum - 1);
        if (program_family().has_priority_channels) {
            put_byte(e + GROUP_PRIORITY, gr.priority_channel_index);
            put_byte(e + GROUP_PRIORITY2, gr.priority2_channel_index);
        } else {
            put_byte(e + GROUP_PRIORITY, 0xFF);
            put_byte(e + GROUP_PRIORITY2, 0xFF);
        }
        put_byte(e + GROUP_EMERGENCY, gr.emergency_channel);
    }
    put_byte(GROUP_COUNT, groups_in_use());
    offset_ref = static_cast<uint16_t>(offset);
}
