// The RadioImage and the working model: the program held in memory.
// All records are plain globals that live for the whole run; the resets
// give a new program its defaults.
#pragma once
#include <cstdint>

#include "family/family.hpp"

inline constexpr int IMAGE_SIZE = 2048;
inline constexpr int MAX_SELCALL_MENUS = 8;
inline constexpr int MAX_TAGS = 110;
inline constexpr int ID_MEMORY_COUNT = 10;
inline constexpr int USER_TONE_COUNT = 15;
inline constexpr int CHANNELS_PER_GROUP = 100;
// Group records in the model: as many as the family with the most has. A
// family with fewer leaves the rest in their defaults (the decoder clamps
// group_count to the family's group_limit).
inline constexpr int GROUP_RECORDS = family::most_of_all(&family::Descriptor::group_limit);
inline constexpr int CTCSS_TONE_COUNT = 50;
inline constexpr int DCS_CODE_COUNT = 104;
inline constexpr int DTMF_SPEED_COUNT = 9;
inline constexpr uint32_t NO_FREQUENCY = 0xFFFF;
inline constexpr uint8_t NOT_SET = 0xFF;
// TX tone / end of TX tone flags: one per group of the family with the most.
inline constexpr int TX_TONE_FLAG_COUNT = 8;
// The model serves either family's limits.
static_assert(family::most_of_all(&family::Descriptor::group_limit) <= TX_TONE_FLAG_COUNT);
static_assert(family::most_of_all(&family::Descriptor::channel_limit) <= CHANNELS_PER_GROUP);

// tone_select values of a channel.
inline constexpr uint8_t TONE_CTCSS = 0;
inline constexpr uint8_t TONE_DCS = 1;
inline constexpr uint8_t TONE_NONE = 0xFF;

extern uint8_t radio_image[IMAGE_SIZE];

// The model family of the program in the working model: what decode_image
// clamps to and encode_image writes, what the memory gauge and the rules
// allow. A programmer fixes it once at start; qd6tool sets it from the file
// or the radio before it decodes. Nothing in the model changes with it.
const family::Descriptor& program_family();
void set_program_family(const family::Descriptor& family);

struct InitialData {
    uint8_t test_mode_enable;        // 0 ON, 1 OFF
    uint8_t service_disable;         // 0 OFF, 1 ON, 2 DISABLE
    uint8_t lot_number;              // 1-99
    uint8_t serial_number[3];        // packed BCD
    uint8_t frequency_range;         // 0 UHF, 1 VHF
    uint8_t channel_step;            // 0 = 6.25 kHz, 1 = 5.00 kHz
    uint8_t step_factor;             // raster multiplier - 1
    uint8_t tx_b_delay;              // units of 5 ms
    uint8_t ctcss_decoder_threshold; // 40-50
    uint8_t rx_dcs_phase;            // 0 NORMAL, 1 INVERT
    uint32_t band_offset_steps;
    uint32_t reference_divider;
    uint32_t if_offset_word;
    uint8_t program_date[3];         // packed BCD YY, MM, DD
    uint8_t model_byte;
    uint8_t initial_byte_1e;
};

struct CommonData {
    uint8_t scan_speed;              // 4, 5 or 10 (x 10 ms)
    uint8_t ptt_scan_clear;
    uint8_t dual_watch_pause;        // 0 PRIORITY CH, 1 BUSY CH
    uint8_t priority_delay_time;     // 0-15 s
    uint8_t busy_warning_tone;       // 0 SINGLE PIP, 1 ENGAGED
    union {                          // one bit of the radio, named per family
        uint8_t rotary_pip_tone;     // D
        uint8_t key_push_pip_tone;   // A
    };
    uint8_t mic_hanger;
    uint8_t ctcss_reverse_tone;
    uint8_t side_tone;
    uint8_t mute_override_enable;
    uint8_t group_call_alert;        // 0 OFF, 1 LED, 2 PIP, 3 LED+PIP
    uint8_t selcall_scan_pause;      // 0 LEAD, 1 BUSY
    uint8_t send_ident_switch;       // 0 CALL, 1 CALL+PTT
    uint8_t rx_call_alert_tone;      // 0 PIP, 1 RING
    uint8_t call_led_timeout;
    uint8_t busy_led;                // 0 CONTINUOUS, 1 FLASHING
    uint8_t battery_save_enable;
    uint8_t battery_save_off_time;   // 1-29: x 50 + 50 ms
    uint8_t battery_save_on_time;    // 0-30: x 50 ms
    uint8_t battery_save_resume_time;
    uint8_t tx_timeout_time;         // 0-16: x 15 + 15 s
    uint8_t tx_inhibit_time;         // 0-253: (v + 1) x 0.5 s
    uint8_t scan_resume_time;
    uint8_t group_tone;              // 0-13
    uint8_t voice_scrambler_code;    // 0-127, 0xFF OFF
    union {                          // the pages use element 0
        uint8_t tx_tone_enable[TX_TONE_FLAG_COUNT];   // D
        uint8_t end_of_tx_tone[TX_TONE_FLAG_COUNT];   // A
    };
    uint8_t a_position;              // D: 0 SCAN INHIBIT, 1 SCAN, 2 AUX CH
    uint8_t emergency_beep;          // D
    uint8_t emergency_switch_timer;  // D: 0 OFF, else x 20 ms
    uint8_t emergency_byte_3e;       // D
    uint16_t group_count;
};

struct IdMemory {
    uint8_t code_format;  // 0 SELCALL, 1 DTMF
    char code[16];        // NUL-padded, not terminated when full
};

struct DtmfData {
    uint8_t dtmf_speed;   // 0-8
    uint8_t dtmf_first_tone_delay;
    uint8_t dtmf_hold_time;
    IdMemory id_memory[ID_MEMORY_COUNT];
};

struct LongCode {
    uint8_t code_format;  // 0 SELCALL, 1 DTMF
    char code[16];
};

struct SelcallMenu {
    LongCode tx_id_number;
    LongCode repeater_access_code;
    LongCode automatic_id_code;
    LongCode emergency_code;
    char rx_id_number[8];
    char rx_reset_code[8];
    char ack_to_reset_code[8];
    char ack_to_call_code[8];
    uint8_t auto_ident_format;
    uint8_t ident_repeat_enable;
    uint8_t autocall_enable;
    uint8_t rx_enable_after_send_ident;
    uint8_t tx_enable_after_send_ident;
    uint8_t autocall_repeat_enable;
    uint8_t auto_ident_after_tx_call;
    uint8_t selcall_tone_standard;  // 0-7, 7 = USER
    uint8_t id_status_flag;
    uint8_t ack_to_call_status_flag;
    uint8_t ack_to_reset_status_flag;
    uint8_t tx_id_variable_flag;
    uint8_t rx_id_variable_flag;
    uint8_t emergency_pager_select;  // 0 EMERGENCY, 1 PAGER
    uint8_t lead_in_delay;
    uint8_t lead_out_delay;
    uint8_t tone_length;
    uint8_t transpond_delay;
    uint8_t auto_reset_time;
    uint8_t lead_tone_number;        // 0-14, 0xFF OFF
    uint8_t post_lead_tone_gap;
    uint8_t status_tag_count;
    uint8_t call_tag_count;
};

struct Tag {
    uint8_t menu_number;  // owning menu index + 1; 0 = free
    uint8_t kind;         // 0 STATUS, 1 CALL
    uint8_t number;       // 0-9 status, 0-99 call
    char text[8];
};

struct ChannelRecord {
    uint32_t rx_frequency_steps;  // 0xFFFF unset
    uint32_t tx_frequency_steps;  // 0xFFFF OFF
    uint8_t tone_select;          // 0 CTCSS, 1 DCS, 0xFF NO TONE
    uint8_t rx_tone_index;
    uint8_t tx_tone_index;
    uint8_t rx_dcs_phase;
    uint8_t tx_dcs_phase;
    uint8_t tx_timer_enable;
    uint8_t tx_inhibit_timer_enable;
    uint8_t busy_lockout_enable;
    uint8_t tone_lockout_enable;
    uint8_t tone_lockout_correct;  // 0 INCORRECT, 1 CORRECT
    uint8_t selcall_enable;
    uint8_t selcall_menu_number;   // 0-7
    uint8_t selcall_tx_id_flag;
    uint8_t tx_high_power_inhibit;
    uint8_t emergency_channel_flag;
    char channel_tag[8];
    uint8_t pri1_channel_flag;     // D
    uint8_t pri2_channel_flag;     // D
    uint8_t memory_channel;        // D
};

struct GroupRecord {
    uint8_t channel_count;
    uint8_t first_channel;
    uint8_t last_channel;
    uint8_t priority_channel_index;   // D
    uint8_t priority2_channel_index;  // D
    uint8_t emergency_channel;        // 1-based, 0xFF none
    ChannelRecord channels[CHANNELS_PER_GROUP];
};

extern InitialData initial_data;
extern CommonData common_data;
extern DtmfData dtmf_data;
extern SelcallMenu selcall_menus[MAX_SELCALL_MENUS];
extern Tag tags[MAX_TAGS];
extern GroupRecord groups[GROUP_RECORDS];
extern uint8_t user_tone_menu;  // 0xFF: USER tone table not in use
extern uint8_t user_tones[USER_TONE_COUNT];

// Counters of the model. group_count lives in CommonData (common_data.group_count);
// the reference below keeps the short name the pages use.
extern uint16_t& group_count;
extern uint16_t selcall_menu_count;
extern uint16_t total_channel_count;
extern uint16_t total_status_tags;
extern uint16_t total_call_tags;
// The group records in use: group_count, never more than the records there are.
int groups_in_use();

// Tone tables, index 1-based in the model (0 = no tone): CTCSS_TONES[i - 1].
extern const char* const CTCSS_TONES[CTCSS_TONE_COUNT];
extern const char* const DCS_CODES[DCS_CODE_COUNT];
extern const uint8_t DTMF_MIN_HOLD[DTMF_SPEED_COUNT];
extern const char* const DTMF_SPEED_TEXT[DTMF_SPEED_COUNT];

// Display text of a tone index of either table; "NO TONE" for 0 or out of range.
const char* ctcss_tone_text(unsigned index);
const char* dcs_code_text(unsigned index);
// What the screens show for an index beyond its table (the radio keeps 7
// bits): not a tone, so neither a tone's text nor "NO TONE".
inline constexpr const char* UNKNOWN_CTCSS_TEXT = "?????";
inline constexpr const char* UNKNOWN_DCS_TEXT = "???";

void reset_initial_data();
void reset_program_data();
void reset_selcall_menu(int m);
void reset_channel(int g, int c);
// Group record g without channels, every channel in its defaults.
void reset_group(int g);
// A new program: the five counters to 0, then both resets (start-up and
// ERASE PROGRAM; the RadioImage is left alone).
void reset_whole_program();

// Frequency arithmetic (units of 10 Hz).
inline constexpr uint32_t UHF_BASE = 25000000;
inline constexpr uint32_t VHF_BASE = 5000000;
inline constexpr uint32_t UHF_LOW = 40000000, UHF_HIGH = 52000000;
inline constexpr uint32_t VHF_LOW = 13500000, VHF_HIGH = 25000000;

uint32_t step_unit();      // 625 or 500 from initial_data.channel_step
uint32_t channel_raster(); // step_unit x (step_factor + 1)
uint32_t band_base();
uint32_t band_low_limit();
uint32_t band_high_limit();
uint32_t frequency_of_steps(uint32_t steps);  // steps x step_unit + base
enum class FrequencyCheck { ok, limit_error, step_error };
// Converts typed MHz text ("450.00000"); on ok stores the step word in *steps
// and leaves it alone otherwise. Text that is not a plain decimal number is a
// limit_error. The first form reads at most `len` characters (stopping at a NUL),
// the second a NUL-terminated text of at most 32 characters.
FrequencyCheck frequency_from_text(const char* text, uint32_t* steps);
FrequencyCheck frequency_from_text(const char* text, unsigned len, uint32_t* steps);
// Sets band_offset_steps, reference_divider and if_offset_word from range and step.
void set_synthesiser_values();
