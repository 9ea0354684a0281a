// Where every setting lies in the radio's 2048-byte EEPROM and how it is coded
// there: the one description both codec directions and the memory gauge use.
//
// Offsets are image addresses (or offsets inside a record), Bits are fields
// inside one byte. The image is read and written only through the accessors at
// the end, which never step outside the buffer: reads there give the erased
// value 0xFF and writes there are dropped.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "image/model.hpp"

namespace bytemap {

// A run of bytes at a fixed image offset.
struct Span {
    int offset;
    int length;
    constexpr int end() const { return offset + length; }
};

// A field of `width` bits at bit `shift` of one byte.
struct Bits {
    int shift;
    int width;
    constexpr unsigned mask() const { return ((1u << width) - 1u) << shift; }
};

// A bit field of an option byte, {shift, width}, and the model member that
// holds it: each option byte has one table of them, which decoding and
// encoding both loop over. Bits neither in it nor coded apart are written 0.
template <class Record>
struct OptionBit {
    Bits bits;
    uint8_t Record::*member;
};

// ---------------------------------------------------------------------------
// Fixed area: initial data 0x000-0x03F (factory and dealer settings).

inline constexpr Span BAND_OFFSET_STEPS{0x0B, 3};  // 24-bit big-endian
inline constexpr Span MODEL_BYTE{0x0E, 1};
inline constexpr Span TX_B_DELAY{0x0F, 1};
inline constexpr Span REFERENCE_DIVIDER{0x1B, 2};  // 16-bit big-endian
inline constexpr Span STEP_FACTOR{0x1D, 1};
inline constexpr Span INITIAL_BYTE_1E{0x1E, 1};    // written, never read
inline constexpr Span DCS_PHASE_BYTE{0x1F, 1};
inline constexpr Bits INITIAL_RX_DCS_PHASE{4, 1};  // the rest of the byte is written 0
inline constexpr Span IF_OFFSET_WORD{0x2B, 2};     // 16-bit big-endian
inline constexpr Span SYNTH_CONSTANT{0x2E, 1};     // written, never read
inline constexpr uint8_t SYNTH_CONSTANT_VALUE = 0x0F;
inline constexpr Span CTCSS_DECODER_THRESHOLD{0x2F, 1};
inline constexpr Span MODE_AND_RANGE{0x30, 1};
inline constexpr Bits FREQUENCY_RANGE{0, 4};
inline constexpr OptionBit<InitialData> MODE_AND_RANGE_FIELDS[] = {
    {{4, 4}, &InitialData::test_mode_enable},
    {FREQUENCY_RANGE, &InitialData::frequency_range},
};
inline constexpr Span LOT_NUMBER{0x31, 1};         // packed BCD
inline constexpr Span SERIAL_NUMBER{0x32, 3};      // packed BCD, copied as is
inline constexpr Span PROGRAM_DATE{0x35, 3};       // packed BCD YY MM DD, copied as is
// Family D: 'A' position and emergency settings; family A leaves them alone.
inline constexpr Span A_POSITION{0x3B, 1};
inline constexpr Span EMERGENCY_BEEP{0x3C, 1};
inline constexpr Span EMERGENCY_SWITCH_TIMER{0x3D, 1};
inline constexpr Span DATA_KIND{0x3E, 1};          // FAMILY_D_DATA_MARK for family D data
inline constexpr uint8_t FAMILY_D_DATA_MARK = 1;
inline constexpr Span FAMILY_D_SINGLE_BYTES{0x3B, 4};  // sent one by one by PROGRAM RADIO
inline constexpr Span SERVICE_DISABLE{0x3F, 1};
// service_disable 0, 1, 2 as the radio codes them.
inline constexpr uint8_t SERVICE_DISABLE_CODES[3] = {0x00, 0x01, 0xAA};
// PROGRAM RADIO sends the image from here on.
inline constexpr int PROGRAM_AREA_START = 0x40;

// ---------------------------------------------------------------------------
// Selcall slot table: 8 slots of 4 bytes.

inline constexpr Span SLOT_TABLE{0x40, 32};
inline constexpr int SLOT_SIZE = 4;
inline constexpr int SLOT_START = 0;        // record start / 16; NO_MENU ends the table
inline constexpr int SLOT_FORMATS = 1;      // code_format of the four long codes
inline constexpr int SLOT_STATUS_TAGS = 2;
inline constexpr int SLOT_CALL_TAGS = 3;
inline constexpr uint8_t NO_MENU = 0xFF;
// The slot's format bits, each of one long code of the menu (bits 4-7 written 0).
struct FormatBit {
    Bits bits;
    LongCode SelcallMenu::*code;
};
inline constexpr FormatBit SLOT_FORMAT_FIELDS[] = {
    {{0, 1}, &SelcallMenu::tx_id_number},
    {{1, 1}, &SelcallMenu::repeater_access_code},
    {{2, 1}, &SelcallMenu::automatic_id_code},
    {{3, 1}, &SelcallMenu::emergency_code},
};
constexpr int slot_offset(int s) { return SLOT_TABLE.offset + SLOT_SIZE * s; }

// ---------------------------------------------------------------------------
// Group table: 8 entries of 6 bytes (family D uses entry 0).

inline constexpr Span GROUP_TABLE{0x60, 48};
inline constexpr int GROUP_ENTRY_SIZE = 6;
inline constexpr int GROUP_ENTRY_COUNT = 8;
inline constexpr int GROUP_RESERVED = 0;     // written 0
inline constexpr int GROUP_FIRST = 1;        // first channel, counted over all groups
inline constexpr int GROUP_LAST = 2;         // last channel, same counting
inline constexpr int GROUP_PRIORITY = 3;     // family D; family A writes 0xFF
inline constexpr int GROUP_PRIORITY2 = 4;    // family D; family A writes 0xFF
inline constexpr int GROUP_EMERGENCY = 5;    // 1-based, 0xFF none
constexpr int group_offset(int g) { return GROUP_TABLE.offset + GROUP_ENTRY_SIZE * g; }

// ---------------------------------------------------------------------------
// Common data and DTMF data.

inline constexpr Span MEMORY_CHANNEL_MASK{0x90, 2};  // family D, low byte first
inline constexpr Span FAMILY_A_ZEROED{0x90, 13};     // family A writes these 0
inline constexpr Span DTMF_SPEED{0x9D, 1};
inline constexpr Span DTMF_FIRST_TONE_DELAY{0x9E, 1};
inline constexpr Span DTMF_HOLD_TIME{0x9F, 1};

inline constexpr Span SCAN_OPTIONS{0xA0, 1};
inline constexpr OptionBit<CommonData> SCAN_OPTION_FIELDS[] = {
    {{0, 4}, &CommonData::scan_speed},
    // Family D has no PTT SCAN CLEAR field but keeps the radio's bit.
    {{4, 1}, &CommonData::ptt_scan_clear},
    {{5, 1}, &CommonData::dual_watch_pause},
};

inline constexpr Span TONE_OPTIONS{0xA1, 1};
inline constexpr OptionBit<CommonData> TONE_OPTION_FIELDS[] = {
    {{0, 1}, &CommonData::busy_warning_tone},
    {{1, 1}, &CommonData::rotary_pip_tone},  // key_push_pip_tone in family A: the same byte
    {{2, 1}, &CommonData::mic_hanger},
    {{3, 1}, &CommonData::ctcss_reverse_tone},
    {{4, 1}, &CommonData::side_tone},
    {{5, 1}, &CommonData::mute_override_enable},
};

inline constexpr Span CALL_OPTIONS{0xA2, 1};
inline constexpr OptionBit<CommonData> CALL_OPTION_FIELDS[] = {
    {{0, 3}, &CommonData::group_call_alert},
    {{3, 1}, &CommonData::selcall_scan_pause},
    {{4, 1}, &CommonData::send_ident_switch},
    {{5, 1}, &CommonData::rx_call_alert_tone},
    {{6, 1}, &CommonData::call_led_timeout},
    {{7, 1}, &CommonData::busy_led},
};

inline constexpr Span BATTERY_SAVE_OFF_TIME{0xA3, 1};
inline constexpr Span BATTERY_SAVE_ON_TIME{0xA4, 1};  // 0 = battery save disabled
inline constexpr Span BATTERY_SAVE_RESUME_TIME{0xA5, 1};
inline constexpr Span TX_TIMEOUT_TIME{0xA6, 1};
inline constexpr Span TX_INHIBIT_TIME{0xA7, 1};
inline constexpr Span SCAN_RESUME_TIME{0xA8, 1};  // value + 1; 255 kept as 0xFF
inline constexpr uint8_t SCAN_RESUME_MAX = 0xFF;
inline constexpr Span GROUP_COUNT{0xA9, 1};
inline constexpr Span ZERO_BYTE_AA{0xAA, 1};      // written 0, never read
inline constexpr Span TX_TONE_FLAGS{0xAB, 1};     // flag i in bit i
inline constexpr Span GROUP_TONE{0xAC, 1};
inline constexpr Span VOICE_SCRAMBLER_CODE{0xAD, 1};
inline constexpr uint8_t SCRAMBLER_OFF = 0x80;    // 0x80-0xFF read as OFF
inline constexpr Span PRIORITY_DELAY_TIME{0xAE, 1};
inline constexpr Span CHANNEL_DATA_START{0xAF, 1};  // start / 16, written only

inline constexpr Span ID_MEMORIES{0xB0, 80};
inline constexpr int ID_MEMORY_SIZE = 8;  // one long digit code
constexpr int id_memory_offset(int i) { return ID_MEMORIES.offset + ID_MEMORY_SIZE * i; }

inline constexpr Span USER_TONES{0x100, 15};
inline constexpr uint8_t USER_TONE_LIMIT = 48;  // tone indexes 0-47

// Selcall menu records, then channel records, from here to the end.
inline constexpr int VARIABLE_AREA_START = 0x110;

// ---------------------------------------------------------------------------
// Selcall menu record (offsets inside the record).

inline constexpr int MENU_AUTOMATIC_ID_CODE = 0;  // long code
inline constexpr int MENU_EMERGENCY_CODE = 8;     // long code
inline constexpr int MENU_REPEATER_ACCESS_CODE = 16;
inline constexpr int MENU_TX_ID_NUMBER = 24;
inline constexpr int MENU_RX_ID_NUMBER = 32;      // short code
inline constexpr int MENU_RX_RESET_CODE = 36;
inline constexpr int MENU_ACK_TO_RESET_CODE = 40;
inline constexpr int MENU_ACK_TO_CALL_CODE = 44;

inline constexpr int MENU_IDENT_OPTIONS = 48;
inline constexpr OptionBit<SelcallMenu> IDENT_OPTION_FIELDS[] = {
    {{0, 2}, &SelcallMenu::auto_ident_format},
    {{2, 1}, &SelcallMenu::ident_repeat_enable},
    {{3, 1}, &SelcallMenu::autocall_enable},
    {{4, 1}, &SelcallMenu::rx_enable_after_send_ident},
    {{5, 1}, &SelcallMenu::tx_enable_after_send_ident},
    {{6, 1}, &SelcallMenu::autocall_repeat_enable},
    {{7, 1}, &SelcallMenu::auto_ident_after_tx_call},
};

inline constexpr int MENU_CODE_OPTIONS = 49;
inline constexpr OptionBit<SelcallMenu> CODE_OPTION_FIELDS[] = {
    {{0, 3}, &SelcallMenu::selcall_tone_standard},
    {{3, 1}, &SelcallMenu::id_status_flag},
    {{4, 1}, &SelcallMenu::ack_to_call_status_flag},
    {{5, 1}, &SelcallMenu::ack_to_reset_status_flag},
    {{6, 1}, &SelcallMenu::tx_id_variable_flag},
    {{7, 1}, &SelcallMenu::rx_id_variable_flag},
};
inline constexpr uint8_t USER_TONE_STANDARD = 7;

inline constexpr int MENU_LEAD_IN_DELAY = 50;
inline constexpr int MENU_LEAD_OUT_DELAY = 51;
inline constexpr int MENU_TONE_LENGTH = 52;
inline constexpr int MENU_TRANSPOND_DELAY = 53;
inline constexpr int MENU_AUTO_RESET_TIME = 54;

inline constexpr int MENU_LEAD_OPTIONS = 55;
inline constexpr Bits LEAD_TONE_NUMBER{0, 4};  // 0xF = OFF; bits 5-6 written 0
inline constexpr uint8_t LEAD_TONE_OFF = 0xF;
// The flags of the byte; the lead tone number, with its OFF, is coded apart.
inline constexpr OptionBit<SelcallMenu> LEAD_OPTION_FIELDS[] = {
    {{4, 1}, &SelcallMenu::emergency_pager_select},
    {{7, 1}, &SelcallMenu::post_lead_tone_gap},
};

inline constexpr int MENU_TAGS = 56;      // status tags, then call tags
inline constexpr int MENU_FIXED_LENGTH = 56;
inline constexpr int TAG_RECORD_SIZE = 9;  // BCD number, 8 text bytes
inline constexpr int TAG_NUMBER = 0;
inline constexpr int TAG_TEXT = 1;
inline constexpr int TAG_TEXT_LENGTH = 8;

// ---------------------------------------------------------------------------
// Channel record: 16 bytes per channel, all groups in order, no gaps.

inline constexpr int CHANNEL_RECORD_SIZE = 16;
inline constexpr int CHANNEL_RX_FREQUENCY = 0;  // 16-bit big-endian
inline constexpr int CHANNEL_RX_TONE = 2;
inline constexpr int CHANNEL_TX_FREQUENCY = 3;  // 16-bit big-endian
inline constexpr int CHANNEL_TX_TONE = 5;
inline constexpr int CHANNEL_OPTIONS = 6;
inline constexpr OptionBit<ChannelRecord> CHANNEL_OPTION_FIELDS[] = {
    {{0, 3}, &ChannelRecord::selcall_menu_number},
    {{3, 1}, &ChannelRecord::selcall_enable},
    {{4, 1}, &ChannelRecord::tone_lockout_enable},
    {{5, 1}, &ChannelRecord::busy_lockout_enable},
    {{6, 1}, &ChannelRecord::tx_inhibit_timer_enable},
    {{7, 1}, &ChannelRecord::tx_timer_enable},
};
inline constexpr int CHANNEL_FLAGS = 7;  // bits 0-2 written 0
// TX DCS phase relative to the initial-data RX phase; 1 only on a DCS channel.
inline constexpr Bits TX_DCS_PHASE_DIFFERS{6, 1};
// The flags kept as they are; the TX DCS phase is coded apart.
inline constexpr OptionBit<ChannelRecord> CHANNEL_FLAG_FIELDS[] = {
    {{3, 1}, &ChannelRecord::selcall_tx_id_flag},
    {{4, 1}, &ChannelRecord::tx_high_power_inhibit},
    {{5, 1}, &ChannelRecord::rx_dcs_phase},
    {{7, 1}, &ChannelRecord::tone_lockout_correct},
};
inline constexpr int CHANNEL_TAG = 8;
inline constexpr int CHANNEL_TAG_LENGTH = 8;

// Tone byte: 0 = no tone, else the tone index, plus the DCS bit.
inline constexpr Bits TONE_INDEX{0, 7};
inline constexpr Bits TONE_IS_DCS{7, 1};

// ---------------------------------------------------------------------------
// Digit codes: 4-bit nibbles, high nibble first.

inline constexpr int LONG_CODE_BYTES = 8;    // 16 nibbles
inline constexpr int LONG_CODE_DIGITS = 16;
inline constexpr int SHORT_CODE_BYTES = 4;   // 8 nibbles
inline constexpr int SHORT_CODE_DIGITS = 8;
// SELCALL format of a long code: 'B' 'B', six 'F', then the digits from nibble 8.
inline constexpr int SELCALL_DIGITS_AT = 8;
inline constexpr int SELCALL_MAX_DIGITS = 8;
inline constexpr char MARK_DIGIT = 'B';     // SELCALL mark, DTMF terminator
inline constexpr char PAD_DIGIT = 'F';      // padding; OFF
inline constexpr char STATUS_DIGIT = 'E';   // STATUS / VARIABLE in the image

// Nibble 0-15 as its digit character '0'-'9', 'A'-'F'.
constexpr char digit_char(unsigned nibble) { return "0123456789ABCDEF"[nibble & 0x0F]; }
// Digit character as its nibble: from 'A' on c - 55, below c - 48, low 4 bits
// only; lower-case letters give the nibbles of upper case ones, and a small
// number 0-15 held in place of a character gives itself.
constexpr uint8_t digit_nibble(char c) {
    const unsigned u = static_cast<unsigned char>(c);
    return static_cast<uint8_t>((u >= 'A' ? u - 55 : u - 48) & 0x0F);
}

// ---------------------------------------------------------------------------
// Packing of the variable area.

// Bytes a selcall menu record takes before any rounding.
constexpr int menu_record_length(int status_tags, int call_tags) {
    return MENU_FIXED_LENGTH + TAG_RECORD_SIZE * (status_tags + call_tags);
}
// Start of the record after one of `length` bytes at `start`: the next multiple
// of 16, and always at least one byte further (a record ending on a boundary is
// followed by 16 unwritten bytes).
constexpr int next_record_start(int start, int length) {
    const int end = start + length;
    return end - end % 16 + 16;
}
// Bytes a menu record takes in the image with its rounding (starts are
// multiples of 16).
constexpr int menu_record_span(int status_tags, int call_tags) {
    return next_record_start(0, menu_record_length(status_tags, call_tags));
}

// ---------------------------------------------------------------------------
// Compile-time checks of the map.

namespace check {

inline constexpr Span FIXED_FIELDS[] = {
    BAND_OFFSET_STEPS, MODEL_BYTE, TX_B_DELAY, REFERENCE_DIVIDER, STEP_FACTOR, INITIAL_BYTE_1E,
    DCS_PHASE_BYTE, IF_OFFSET_WORD, SYNTH_CONSTANT, CTCSS_DECODER_THRESHOLD, MODE_AND_RANGE,
    LOT_NUMBER, SERIAL_NUMBER, PROGRAM_DATE, A_POSITION, EMERGENCY_BEEP, EMERGENCY_SWITCH_TIMER,
    DATA_KIND, SERVICE_DISABLE, SLOT_TABLE, GROUP_TABLE, FAMILY_A_ZEROED, DTMF_SPEED,
    DTMF_FIRST_TONE_DELAY, DTMF_HOLD_TIME, SCAN_OPTIONS,
    TONE_OPTIONS, CALL_OPTIONS, BATTERY_SAVE_OFF_TIME, BATTERY_SAVE_ON_TIME,
    BATTERY_SAVE_RESUME_TIME, TX_TIMEOUT_TIME, TX_INHIBIT_TIME, SCAN_RESUME_TIME, GROUP_COUNT,
    ZERO_BYTE_AA, TX_TONE_FLAGS, GROUP_TONE, VOICE_SCRAMBLER_CODE, PRIORITY_DELAY_TIME,
    CHANNEL_DATA_START, ID_MEMORIES, USER_TONES,
};

constexpr bool ascending_without_overlap(const Span* s, int n, int limit) {
    for (int i = 0; i < n; ++i) {
        if (s[i].offset < 0 || s[i].length <= 0 || s[i].end() > limit) return false;
        if (i > 0 && s[i].offset < s[i - 1].end()) return false;
    }
    return true;
}

// Adds a field to the bits of its byte seen so far: false when it leaves the
// byte or overlaps one seen.
constexpr bool add_bits(unsigned& seen, Bits b) {
    if (b.shift < 0 || b.width <= 0 || b.shift + b.width > 8) return false;
    if (seen & b.mask()) return false;
    seen |= b.mask();
    return true;
}

constexpr bool bits_disjoint(std::initializer_list<Bits> bits) {
    unsigned seen = 0;
    for (Bits b : bits)
        if (!add_bits(seen, b)) return false;
    return true;
}

// The fields of an option byte's table, and those coded apart, share no bit.
template <class Field, int N, class... Apart>
constexpr bool fields_disjoint(const Field (&table)[N], Apart... apart) {
    unsigned seen = 0;
    for (const Field& f : table)
        if (!add_bits(seen, f.bits)) return false;
    return (add_bits(seen, apart) && ...);
}

// Offsets inside a menu record, with their lengths.
inline constexpr Span MENU_FIELDS[] = {
    {MENU_AUTOMATIC_ID_CODE, LONG_CODE_BYTES}, {MENU_EMERGENCY_CODE, LONG_CODE_BYTES},
    {MENU_REPEATER_ACCESS_CODE, LONG_CODE_BYTES}, {MENU_TX_ID_NUMBER, LONG_CODE_BYTES},
    {MENU_RX_ID_NUMBER, SHORT_CODE_BYTES}, {MENU_RX_RESET_CODE, SHORT_CODE_BYTES},
    {MENU_ACK_TO_RESET_CODE, SHORT_CODE_BYTES}, {MENU_ACK_TO_CALL_CODE, SHORT_CODE_BYTES},
    {MENU_IDENT_OPTIONS, 1}, {MENU_CODE_OPTIONS, 1}, {MENU_LEAD_IN_DELAY, 1},
    {MENU_LEAD_OUT_DELAY, 1}, {MENU_TONE_LENGTH, 1}, {MENU_TRANSPOND_DELAY, 1},
    {MENU_AUTO_RESET_TIME, 1}, {MENU_LEAD_OPTIONS, 1},
};
inline constexpr Span CHANNEL_FIELDS[] = {
    {CHANNEL_RX_FREQUENCY, 2}, {CHANNEL_RX_TONE, 1}, {CHANNEL_TX_FREQUENCY, 2}, {CHANNEL_TX_TONE, 1},
    {CHANNEL_OPTIONS, 1}, {CHANNEL_FLAGS, 1}, {CHANNEL_TAG, CHANNEL_TAG_LENGTH},
};

template <class T, int N>
constexpr int count(const T (&)[N]) { return N; }

static_assert(ascending_without_overlap(FIXED_FIELDS, count(FIXED_FIELDS), VARIABLE_AREA_START));
// Family D's mask lies in the run family A writes as zeros.
static_assert(MEMORY_CHANNEL_MASK.offset >= FAMILY_A_ZEROED.offset &&
              MEMORY_CHANNEL_MASK.end() <= FAMILY_A_ZEROED.end());
static_assert(FAMILY_D_SINGLE_BYTES.offset == A_POSITION.offset &&
              FAMILY_D_SINGLE_BYTES.end() == DATA_KIND.end());
static_assert(SLOT_TABLE.offset == PROGRAM_AREA_START);
static_assert(SLOT_TABLE.length == SLOT_SIZE * MAX_SELCALL_MENUS);
static_assert(GROUP_TABLE.length == GROUP_ENTRY_SIZE * GROUP_ENTRY_COUNT);
static_assert(GROUP_RECORDS <= GROUP_ENTRY_COUNT);
static_assert(family::most_of_all(&family::Descriptor::group_limit) <= GROUP_ENTRY_COUNT);
// The memory-channel mask has a bit for each channel of the families that keep one.
constexpr bool mask_holds_channels(const family::Descriptor& d) {
    return !d.has_memory_channel_mask || d.channel_limit <= 8 * MEMORY_CHANNEL_MASK.length;
}
static_assert(mask_holds_channels(family::FAMILY_A) && mask_holds_channels(family::FAMILY_D));
static_assert(ID_MEMORIES.length == ID_MEMORY_SIZE * ID_MEMORY_COUNT);
static_assert(USER_TONES.length == USER_TONE_COUNT);
static_assert(ID_MEMORY_SIZE == LONG_CODE_BYTES && 2 * LONG_CODE_BYTES == LONG_CODE_DIGITS);
static_assert(2 * SHORT_CODE_BYTES == SHORT_CODE_DIGITS);
static_assert(SELCALL_DIGITS_AT + SELCALL_MAX_DIGITS == LONG_CODE_DIGITS);
static_assert(sizeof(LongCode::code) == LONG_CODE_DIGITS && sizeof(IdMemory::code) == LONG_CODE_DIGITS);
static_assert(sizeof(SelcallMenu::rx_id_number) == SHORT_CODE_DIGITS);
static_assert(sizeof(Tag::text) == TAG_TEXT_LENGTH && TAG_TEXT + TAG_TEXT_LENGTH == TAG_RECORD_SIZE);
static_assert(sizeof(ChannelRecord::channel_tag) == CHANNEL_TAG_LENGTH);
static_assert(ascending_without_overlap(MENU_FIELDS, count(MENU_FIELDS), MENU_TAGS));
static_assert(MENU_TAGS == MENU_FIXED_LENGTH);
static_assert(ascending_without_overlap(CHANNEL_FIELDS, count(CHANNEL_FIELDS), CHANNEL_RECORD_SIZE));
static_assert(CHANNEL_TAG + CHANNEL_TAG_LENGTH == CHANNEL_RECORD_SIZE);
static_assert(fields_disjoint(MODE_AND_RANGE_FIELDS));
static_assert(fields_disjoint(SLOT_FORMAT_FIELDS));
static_assert(fields_disjoint(SCAN_OPTION_FIELDS));
static_assert(fields_disjoint(TONE_OPTION_FIELDS));
static_assert(fields_disjoint(CALL_OPTION_FIELDS));
static_assert(fields_disjoint(IDENT_OPTION_FIELDS));
static_assert(fields_disjoint(CODE_OPTION_FIELDS));
static_assert(fields_disjoint(LEAD_OPTION_FIELDS, LEAD_TONE_NUMBER));
static_assert(fields_disjoint(CHANNEL_OPTION_FIELDS));
static_assert(fields_disjoint(CHANNEL_FLAG_FIELDS, TX_DCS_PHASE_DIFFERS));
static_assert(bits_disjoint({TONE_INDEX, TONE_IS_DCS}));
static_assert(VARIABLE_AREA_START % 16 == 0 && IMAGE_SIZE % CHANNEL_RECORD_SIZE == 0);
static_assert(next_record_start(0x110, menu_record_length(0, 0)) == 0x150);
static_assert(next_record_start(0x110, menu_record_length(3, 5)) == 0x1A0);
static_assert(menu_record_span(0, 0) == 64 && menu_record_span(4, 4) == 144);
static_assert(digit_nibble('a') == 0xA && digit_nibble('F') == 0xF && digit_nibble('\x07') == 7);

}  // namespace check

// ---------------------------------------------------------------------------
// Accessors over radio_image. Nothing outside the 2048 bytes is ever touched.

constexpr bool fits(int offset, int length) {
    return offset >= 0 && length >= 0 && offset <= IMAGE_SIZE - length;
}

inline uint8_t get_byte(int offset) { return fits(offset, 1) ? radio_image[offset] : 0xFF; }
inline void put_byte(int offset, unsigned value) {
    if (fits(offset, 1)) radio_image[offset] = static_cast<uint8_t>(value);
}
inline uint8_t get_byte(Span s) { return get_byte(s.offset); }
inline void put_byte(Span s, unsigned value) { put_byte(s.offset, value); }

// Big-endian numbers of `length` bytes (1-4).
inline uint32_t get_be(int offset, int length) {
    uint32_t v = 0;
    for (int i = 0; i < length; ++i) v = (v << 8) | get_byte(offset + i);
    return v;
}
inline void put_be(int offset, int length, uint32_t value) {
    for (int i = length - 1; i >= 0; --i, value >>= 8) put_byte(offset + i, value & 0xFF);
}
inline uint32_t get_be(Span s) { return get_be(s.offset, s.length); }
inline void put_be(Span s, uint32_t value) { put_be(s.offset, s.length, value); }

// Little-endian 16-bit word (the family D memory-channel mask).
inline uint16_t get_le16(int offset) {
    return static_cast<uint16_t>(get_byte(offset) | (get_byte(offset + 1) << 8));
}
inline void put_le16(int offset, uint16_t value) {
    put_byte(offset, value & 0xFF);
    put_byte(offset + 1, value >> 8);
}

inline void get_bytes(int offset, void* out, int length) {
    for (int i = 0; i < length; ++i) static_cast<uint8_t*>(out)[i] = get_byte(offset + i);
}
inline void put_bytes(int offset, const void* in, int length) {
    for (int i = 0; i < length; ++i) put_byte(offset + i, static_cast<const uint8_t*>(in)[i]);
}

// Bit fields of one byte.
constexpr unsigned field(uint8_t byte, Bits b) { return (byte & b.mask()) >> b.shift; }
constexpr unsigned place(Bits b, unsigned value) { return (value << b.shift) & b.mask(); }
inline unsigned get_field(int offset, Bits b) { return field(get_byte(offset), b); }

// An option byte through its table: each field into its member, and back.
template <class Record, int N>
void get_fields(uint8_t byte, const OptionBit<Record> (&table)[N], Record& record) {
    for (const OptionBit<Record>& f : table) record.*f.member = static_cast<uint8_t>(field(byte, f.bits));
}
template <class Record, int N>
unsigned fields_byte(const OptionBit<Record> (&table)[N], const Record& record) {
    unsigned byte = 0;
    for (const OptionBit<Record>& f : table) byte |= place(f.bits, record.*f.member);
    return byte;
}

// Packed BCD: two decimal digits, the first in the high nibble.
constexpr unsigned bcd_value(uint8_t byte) { return (byte >> 4) * 10u + (byte & 0x0F); }
// A number printed with "%02d" and its first two characters packed as BCD
// (12 -> 0x12; a number of three digits keeps its first two).
inline uint8_t bcd_of_number(unsigned n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u", n);
    return static_cast<uint8_t>((digit_nibble(text[0]) << 4) | digit_nibble(text[1]));
}

// Digit codes: nibble k of the code at `offset` is the high nibble of byte
// offset + k/2 for even k, the low nibble for odd k.
inline void get_digits(int offset, int digits, char* out) {
    for (int k = 0; k < digits; ++k) {
        const uint8_t byte = get_byte(offset + k / 2);
        out[k] = digit_char(k % 2 == 0 ? byte >> 4 : byte & 0x0F);
    }
}
inline void put_digits(int offset, int digits, const char* in) {
    for (int k = 0; k + 1 < digits; k += 2)
        put_byte(offset + k / 2, (digit_nibble(in[k]) << 4) | digit_nibble(in[k + 1]));
}

}  // namespace bytemap
