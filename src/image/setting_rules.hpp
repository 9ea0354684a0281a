// The rules the screens apply to the settings, apart from the screens: each
// says whether a value (or a group of values) may stand, and if not which
// refusal the screens give. The editors call them before storing; qd6tool
// applies the same ones to a program from a file. Nothing here draws.
#pragma once
#include <cstdint>

#include "image/model.hpp"

namespace setting_rules {

enum class Rule : uint8_t {
    ok,
    limit_error,             // a frequency outside the band
    step_error,              // a frequency off the channel raster
    greater_than_tx_b_delay, // scan speed no longer than the TX + B delay
    off_time_too_short,      // a 50 ms battery-save off time with a TX + B delay above 45 ms
    input_error,             // digits, lengths and choices the entry refuses
    autocall_not_enable,
    non_set_ack_to_call_code,
    tx_timer_not_enable,
    set_selcall_channel,     // DCS on a selcall channel
    set_dcs_code,            // selcall on a DCS channel
    set_emergency_ch,        // another channel is the group's emergency channel
    non_set_selcall_number,
    non_set_emergency_code,
    pager_and_emergency,
    set_priority_ch,         // another channel holds PRI1 / PRI2
    set_user_frequency,      // a USER tone repeating an earlier digit's
};

// The screens' words for a refusal ("STEP ERROR", "TX TIMER NOT ENABLE").
const char* rule_text(Rule r);

// ---- frequencies (units of 10 Hz) of the band and raster in initial_data ----
Rule frequency_check(uint32_t f);

// ---- INITIAL PROGRAM: TEST MODE ENABLE ----
// The radio stores 0 for test mode ON; the form offers OFF on the left and ON
// on the right like every other switch, so the form and qd6tool work on the
// flipped value: the shown value of a stored one, and back. A value other
// than 0 or 1 (an image written elsewhere) passes through as it is.
inline int flip_test_mode(int v) { return v == 0 ? 1 : v == 1 ? 0 : v; }

// ---- INITIAL PROGRAM: what a band brings (UHF 6.25 kHz and INVERT, VHF 5.00 kHz and NORMAL) ----
inline uint8_t usual_channel_step(int frequency_range) { return frequency_range == 1 ? 1 : 0; }
inline uint8_t usual_rx_dcs_phase(int frequency_range) { return frequency_range == 1 ? 0 : 1; }
// Channels entered for one band and step are step counts of that raster and
// mean nothing on another: a band or step change erases all of them
// (selcall menus, tags and every other setting stay).
void erase_channel_data();

// ---- page 1 ----
Rule scan_speed_check(int scan_speed, int tx_b_delay);
Rule off_time_check(int off_time_code, int tx_b_delay);
// The slowest scan speed (units of 10 ms) that still outlasts TX + B delay d
// (units of 5 ms), as INITIAL PROGRAM raises it to; and the off time it
// raises a 50 ms one to.
int min_scan_speed(int d);
inline constexpr uint8_t OFF_TIME_AFTER_LONG_DELAY = 1;  // 100 ms

// Whether menu m's RX ID number holds the digit of group tone `tone`: the
// radio would take its own group call for it, so page 1 clears such an RX ID
// when the group tone is chosen.
bool rx_id_holds_group_tone(const SelcallMenu& m, int tone);

// ---- page 2: the hold time is kept between the speed's minimum and 51 ----
int min_hold_time(int dtmf_speed);
inline constexpr int MAX_HOLD_TIME = 51;
// The hold time a speed brings with it: 2000 ms above the minimum, 1500 ms at
// the two slowest speeds.
int usual_hold_time(int dtmf_speed);
// The battery-save times a radio gets when battery save is switched on.
inline constexpr uint8_t USUAL_OFF_TIME = 3;     // 200 ms
inline constexpr uint8_t USUAL_ON_TIME = 16;     // 800 ms
inline constexpr uint8_t USUAL_RESUME_TIME = 6;  // s
// An ID memory code as typed: its length (a blank or NUL ends it), or -1
// when a character is not one of the format's or a SELCALL code has one digit.
int id_memory_code_length(const char* text, int len, bool selcall);

// ---- selcall codes of a menu, in the order of the selcall page ----
enum class CodeKind : uint8_t {
    rx_id_number, tx_id_number, rx_reset_code, ack_to_reset_code, ack_to_call_code,
    repeater_access_code, automatic_id_code, emergency_code,
};
// The SELCALL digits a code takes in this family.
const char* selcall_code_alphabet(CodeKind code);
// SELCALL digits typed for a code (at most 8; a blank or NUL ends them):
// ok with *length, input_error, or ok with *length = -1 for a first digit F
// (NO TONE), which the entry ignores without a message.
Rule selcall_code_check(CodeKind code, const char* text, int group_tone, int* length);
// DTMF digits (at most 16); *length = -1 for a first digit A (NO TONE).
Rule dtmf_code_check(const char* text, int* length);
// The marks the encoder needs: a TX ID or acknowledgement ending in S
// (STATUS), an ID holding V (VARIABLE).
void set_code_marks(SelcallMenu& m, CodeKind code, const char* text, int n);

// ---- page 3 ----
// The selcall page offers nine tone standards, CCIR-2 being CCIR with 40 ms
// tones (CCIR, CCIR-2, EEA, ZVEI, ZVEI-S, ZVEI-D, ZVEI-P, EIA, USER): each
// choice sets the tone length it brings (a TONE LENGTH index).
inline constexpr uint8_t TONE_LENGTH_OF_CHOICE[] = {4, 2, 2, 3, 3, 3, 3, 1, 4};
// The tone length a stored standard brings when it is chosen (CCIR as CCIR, not CCIR-2).
inline uint8_t usual_tone_length(int standard) {
    return TONE_LENGTH_OF_CHOICE[standard <= 0 ? 0 : standard >= 7 ? 8 : standard + 1];
}
// Whether USER tone `v` for digit d repeats the tone of an earlier digit.
bool user_tone_repeats(const uint8_t* tones, int d, int v);
Rule auto_ident_check(const SelcallMenu& m, int auto_ident_value);  // AUTO IDENT FORMAT / AFTER TX CALL
Rule autocall_repeat_check(const SelcallMenu& m, int value);
Rule post_lead_tone_gap_check(const SelcallMenu& m, int value);

// ---- page 4 ----
Rule tx_inhibit_timer_check(const ChannelRecord& ch, int value);
Rule tone_select_check(const ChannelRecord& ch, uint8_t tone_select);
Rule selcall_menu_check(const ChannelRecord& ch, int menu_choice);
// Whether channel c of group g may be the group's emergency channel.
Rule emergency_check(int g, int c);
bool group_mixes_pager_and_emergency(int g);
// Whether channel c of group g may take priority choice 1 (PRI1) or 2 (PRI2).
Rule priority_check(int g, int c, int choice);

// ---- capacity: the bytes the program takes in the image (at most IMAGE_SIZE) ----
int program_bytes();

}  // namespace setting_rules
