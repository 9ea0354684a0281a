// The rule book of the settings the pages step with Left and Right: for each
// one its key (qd6tool's YAML and diff --json name), the screens' label, the
// stored values it takes, lowest to highest (after OFF when it has one), how
// Left and Right step through them and, for a setting shown in words, the
// word of each value. A range wraps at both ends; a two-choice setting
// (OFF / ON and the like) takes lo with Left and hi with Right, without
// wrapping; a list setting takes the values of its list, in the list's
// order, wrapping. The pages place and prompt them; qd6tool reads, checks and diffs
// them by the same entries. Their follow-ups and the rules tying them to
// other settings are in setting_rules.
#pragma once
#include <cstdint>
#include <span>

#include "family/family.hpp"
#include "image/model.hpp"
#include "image/setting_texts.hpp"

namespace setting_book {

namespace st = setting_texts;

enum class Steps : uint8_t {
    range,           // lo..hi (after OFF when it has one), wrapping
    two_choice,      // Left gives lo, Right gives hi
    list,            // the list's values in its order, wrapping
    list_or_by_one,  // as list; from a stored value not in it, by one up to the list's largest
};

struct Setting {
    const char* key;
    const char* label;
    int lo;
    int hi;
    int off = -1;                               // when not -1, the stored value shown as OFF, before lo
    std::span<const char* const> choices = {};  // the word of each stored value, when shown in words
    Steps steps = Steps::range;
    std::span<const int> list = {};  // the values of a list setting, lo and hi among them
    st::FormatFn format = nullptr;   // the text of a stored value not shown in words
};

// A setting of two stored values, 0 and 1, shown in words.
constexpr Setting two_choice(const char* key, const char* label, std::span<const char* const> words = st::OFF_ON) {
    return {.key = key, .label = label, .lo = 0, .hi = 1, .choices = words, .steps = Steps::two_choice};
}

// INITIAL PROGRAM
// Shown as OFF, ON: the radio stores the other sense (setting_rules::flip_test_mode).
inline constexpr Setting TEST_MODE = two_choice("test_mode_enable", st::LABEL_TEST_MODE, st::TEST_MODE_CHOICES);
inline constexpr Setting SERVICE_DISABLE{
    .key = "service_disable", .label = st::LABEL_SERVICE_DISABLE, .lo = 0, .hi = 2, .choices = st::SERVICE_CHOICES};
inline constexpr Setting LOT_NUMBER{
    .key = "lot_number", .label = st::LABEL_LOT_NUMBER, .lo = 1, .hi = 99, .format = st::show_lot_number};
inline constexpr Setting TX_B_DELAY{.key = "tx_b_delay",
                                    .label = st::LABEL_TX_B_DELAY,
                                    .lo = 1,
                                    .hi = 19,
                                    .format = st::show_tx_b_delay};  // units of 5 ms
inline constexpr Setting FREQUENCY_RANGE = two_choice("frequency_range", st::LABEL_INITIAL_RANGE, st::BAND_CHOICES);
inline constexpr Setting CTCSS_THRESHOLD{
    .key = "ctcss_decoder_threshold", .label = st::LABEL_CTCSS_THRESHOLD, .lo = 40, .hi = 50};
inline constexpr Setting INITIAL_DCS_PHASE = two_choice("rx_dcs_phase", st::LABEL_INITIAL_DCS_PHASE, st::PHASE_CHOICES);
// page 1
inline constexpr Setting BUSY_LED = two_choice("busy_led", st::LABEL_BUSY_LED, st::BUSY_LED_CHOICES);
inline constexpr Setting BUSY_WARNING_TONE =
    two_choice("busy_warning_tone", st::LABEL_BUSY_WARNING_TONE, st::BUSY_WARNING_CHOICES);
// The PIP tone sounds on the rotary switch or on a key push, by family.
inline constexpr Setting ROTARY_PIP_TONE = two_choice("rotary_pip_tone", "ROTARY PIP TONE      :");
inline constexpr Setting KEY_PUSH_PIP_TONE = two_choice("key_push_pip_tone", "KEY PUSH PIP TONE    :");
constexpr const Setting& pip_tone(const family::Descriptor& f) {
    return f.pip_tone_on_rotary ? ROTARY_PIP_TONE : KEY_PUSH_PIP_TONE;
}
inline constexpr Setting MUTE_OVERRIDE = two_choice("mute_override_enable", st::LABEL_MUTE_OVERRIDE);
inline constexpr Setting TX_TIMEOUT{
    .key = "tx_timeout_time", .label = st::LABEL_TX_TIMEOUT, .lo = 0, .hi = 16, .format = st::show_tx_timeout};
inline constexpr Setting TX_INHIBIT{
    .key = "tx_inhibit_time", .label = st::LABEL_TX_INHIBIT, .lo = 0, .hi = 253, .format = st::show_tx_inhibit};
inline constexpr Setting BATTERY_SAVE = two_choice("battery_save_enable", st::LABEL_BATTERY_SAVE);
// A stored 0 (50 ms) only a decoded image holds: the page steps away from it, never to it.
inline constexpr Setting OFF_TIME{
    .key = "off_time", .label = st::LABEL_OFF_TIME, .lo = 1, .hi = 29, .format = st::show_off_time};
inline constexpr Setting ON_TIME{
    .key = "on_time", .label = st::LABEL_ON_TIME, .lo = 0, .hi = 30, .format = st::show_times_50};
inline constexpr Setting RESUME_TIME{.key = "resume_time", .label = st::LABEL_RESUME_TIME, .lo = 0, .hi = 255};
inline constexpr Setting SCAN_SPEED{.key = "scan_speed",
                                    .label = st::LABEL_SCAN_SPEED,
                                    .lo = 4,
                                    .hi = 10,
                                    .steps = Steps::list_or_by_one,
                                    .list = st::SCAN_SPEEDS,
                                    .format = st::show_scan_speed};
inline constexpr Setting SCAN_RESUME{.key = "scan_resume_time", .label = st::LABEL_SCAN_RESUME, .lo = 0, .hi = 255};
inline constexpr Setting PTT_SCAN_CLEAR = two_choice("ptt_scan_clear", st::LABEL_PTT_SCAN_CLEAR);  // family A's page
inline constexpr Setting DUAL_WATCH = two_choice("dual_watch_pause", st::LABEL_DUAL_WATCH, st::DUAL_WATCH_CHOICES);
inline constexpr Setting PRIORITY_DELAY{
    .key = "priority_delay_time", .label = st::LABEL_PRIORITY_DELAY, .lo = 0, .hi = 15};
inline constexpr Setting SELCALL_SCAN_PAUSE =
    two_choice("selcall_scan_pause", st::LABEL_SELCALL_SCAN_PAUSE, st::SCAN_PAUSE_CHOICES);
inline constexpr Setting A_POSITION{.key = "a_position",
                                    .label = st::LABEL_A_POSITION,
                                    .lo = 0,
                                    .hi = 2,
                                    .choices = st::A_POSITION_CHOICES};  // family D
inline constexpr Setting SEND_IDENT = two_choice("send_ident_switch", st::LABEL_SEND_IDENT, st::SEND_IDENT_CHOICES);
inline constexpr Setting RX_CALL_ALERT =
    two_choice("rx_call_alert_tone", st::LABEL_RX_CALL_ALERT, st::RX_CALL_ALERT_CHOICES);
inline constexpr Setting CALL_LED = two_choice("call_led_timeout", st::LABEL_CALL_LED);
inline constexpr Setting GROUP_TONE{
    .key = "group_tone", .label = st::LABEL_GROUP_TONE, .lo = 0, .hi = 13, .choices = st::GROUP_TONE_CHOICES};
inline constexpr Setting GROUP_CALL_ALERT{.key = "group_call_alert",
                                          .label = st::LABEL_GROUP_CALL_ALERT,
                                          .lo = 0,
                                          .hi = 3,
                                          .choices = st::GROUP_CALL_ALERT_CHOICES};
inline constexpr Setting SIDE_TONES = two_choice("side_tones", st::LABEL_SIDE_TONES);
inline constexpr Setting SCRAMBLER{.key = "voice_scrambler_code",
                                   .label = st::LABEL_SCRAMBLER,
                                   .lo = 0,
                                   .hi = 127,
                                   .off = 0xFF,
                                   .format = st::show_scrambler};
// page 2
inline constexpr Setting DTMF_SPEED{.key = "dtmf_speed",
                                    .label = st::LABEL_DTMF_SPEED,
                                    .lo = 0,
                                    .hi = DTMF_SPEED_COUNT - 1,
                                    .format = st::show_dtmf_speed};
inline constexpr Setting FIRST_TONE_DELAY{
    .key = "first_tone_delay", .label = st::LABEL_FIRST_TONE_DELAY, .lo = 0, .hi = 50, .format = st::show_times_50};
inline constexpr Setting TX_TONE_ENABLE = two_choice("tx_tone_enable", st::LABEL_TX_TONE_ENABLE);  // family D
inline constexpr Setting EMERGENCY_BEEP = two_choice("emergency_beep", st::LABEL_EMERGENCY_BEEP);  // family D
inline constexpr Setting EMERGENCY_TIMER{.key = "emergency_switch_timer",
                                         .label = st::LABEL_EMERGENCY_TIMER,
                                         .lo = 0,
                                         .hi = 250,
                                         .steps = Steps::list,
                                         .list = st::EMERGENCY_TIMER_STEPS,
                                         .format = st::show_emergency_timer};  // family D
// Family A's END OF TX TONE, one flag for each group.
inline constexpr Setting END_OF_TX_TONE[] = {
    two_choice("group_1", st::GROUP_LABELS[0]), two_choice("group_2", st::GROUP_LABELS[1]),
    two_choice("group_3", st::GROUP_LABELS[2]), two_choice("group_4", st::GROUP_LABELS[3]),
    two_choice("group_5", st::GROUP_LABELS[4]), two_choice("group_6", st::GROUP_LABELS[5]),
    two_choice("group_7", st::GROUP_LABELS[6]), two_choice("group_8", st::GROUP_LABELS[7]),
};
// page 3, of each selcall menu
inline constexpr Setting AUTO_IDENT_FORMAT{.key = "auto_ident_format",
                                           .label = st::LABEL_AUTO_IDENT_FORMAT,
                                           .lo = 0,
                                           .hi = 3,
                                           .choices = st::AUTO_IDENT_FORMATS};
inline constexpr Setting IDENT_REPEAT = two_choice("ident_repeat_enable", st::LABEL_IDENT_REPEAT);
inline constexpr Setting AUTOCALL = two_choice("autocall_enable", st::LABEL_AUTOCALL);
inline constexpr Setting AUTOCALL_REPEAT = two_choice("autocall_repeat_enable", st::LABEL_AUTOCALL_REPEAT);
inline constexpr Setting AUTO_IDENT_AFTER_TX = two_choice("auto_ident_after_tx_call", st::LABEL_AUTO_IDENT_AFTER_TX);
inline constexpr Setting RX_AFTER_IDENT = two_choice("rx_enable_after_send_ident", st::LABEL_RX_AFTER_IDENT);
inline constexpr Setting TX_AFTER_IDENT = two_choice("tx_enable_after_send_ident", st::LABEL_TX_AFTER_IDENT);
inline constexpr Setting TONE_LENGTH{
    .key = "tone_length", .label = st::LABEL_TONE_LENGTH, .lo = 0, .hi = 4, .choices = st::TONE_LENGTHS};
inline constexpr Setting LEAD_IN_DELAY{
    .key = "lead_in_delay", .label = st::LABEL_LEAD_IN_DELAY, .lo = 0, .hi = 50, .format = st::show_times_50};
inline constexpr Setting LEAD_OUT_DELAY{
    .key = "lead_out_delay", .label = st::LABEL_LEAD_OUT_DELAY, .lo = 0, .hi = 50, .format = st::show_times_50};
inline constexpr Setting TRANSPOND_DELAY{
    .key = "transpond_delay", .label = st::LABEL_TRANSPOND_DELAY, .lo = 1, .hi = 50, .format = st::show_times_50};
inline constexpr Setting AUTO_RESET_TIME{
    .key = "auto_reset_time", .label = st::LABEL_AUTO_RESET_TIME, .lo = 0, .hi = 255, .format = st::show_reset_time};
inline constexpr Setting LEAD_TONE_NUMBER{.key = "lead_tone_number",
                                          .label = st::LABEL_LEAD_TONE_NUMBER,
                                          .lo = 0,
                                          .hi = 14,
                                          .off = 0xFF,
                                          .format = st::show_lead_tone};
inline constexpr Setting POST_LEAD_TONE_GAP = two_choice("post_lead_tone_gap", st::LABEL_POST_LEAD_TONE_GAP);
inline constexpr Setting EMERGENCY_PAGER =
    two_choice("emergency_pager_select", st::LABEL_EMERGENCY_PAGER, st::EMERGENCY_PAGER);  // family A
// page 4, of each channel
inline constexpr Setting TX_TIMER = two_choice("tx_timer", st::LABEL_TX_TIMER);
inline constexpr Setting TX_INHIBIT_TIMER = two_choice("tx_inhibit_timer", st::LABEL_TX_INHIBIT_TIMER);
inline constexpr Setting BUSY_LOCKOUT = two_choice("busy_lockout", st::LABEL_BUSY_LOCKOUT);
inline constexpr Setting TONE_LOCKOUT{
    .key = "tone_lockout", .label = st::LABEL_TONE_LOCKOUT, .lo = 0, .hi = 2, .choices = st::TONE_LOCKOUT_CHOICES};
inline constexpr Setting HIGH_POWER = two_choice("tx_high_power_inhibit", st::LABEL_HIGH_POWER);
inline constexpr Setting EMERGENCY_CHANNEL = two_choice("emergency_channel", st::LABEL_EMERGENCY_CHANNEL);
inline constexpr Setting PRIORITY_CHANNEL{.key = "priority_channel",
                                          .label = st::LABEL_PRIORITY_CHANNEL,
                                          .lo = 0,
                                          .hi = 2,
                                          .choices = st::PRIORITY_CHOICES};                        // family D
inline constexpr Setting MEMORY_CHANNEL = two_choice("memory_channel", st::LABEL_MEMORY_CHANNEL);  // family D

inline constexpr const Setting* ALL[] = {
    // INITIAL PROGRAM
    &TEST_MODE, &SERVICE_DISABLE, &LOT_NUMBER, &FREQUENCY_RANGE, &TX_B_DELAY, &CTCSS_THRESHOLD, &INITIAL_DCS_PHASE,
    // page 1
    &BUSY_LED, &BUSY_WARNING_TONE, &ROTARY_PIP_TONE, &KEY_PUSH_PIP_TONE, &MUTE_OVERRIDE, &TX_TIMEOUT, &TX_INHIBIT,
    &BATTERY_SAVE, &OFF_TIME, &ON_TIME, &RESUME_TIME, &SCAN_SPEED, &SCAN_RESUME, &PTT_SCAN_CLEAR, &DUAL_WATCH,
    &PRIORITY_DELAY, &SELCALL_SCAN_PAUSE, &A_POSITION, &SEND_IDENT, &RX_CALL_ALERT, &CALL_LED, &GROUP_TONE,
    &GROUP_CALL_ALERT, &SIDE_TONES, &SCRAMBLER,
    // page 2
    &DTMF_SPEED, &FIRST_TONE_DELAY, &TX_TONE_ENABLE, &EMERGENCY_BEEP, &EMERGENCY_TIMER, &END_OF_TX_TONE[0],
    &END_OF_TX_TONE[1], &END_OF_TX_TONE[2], &END_OF_TX_TONE[3], &END_OF_TX_TONE[4], &END_OF_TX_TONE[5],
    &END_OF_TX_TONE[6], &END_OF_TX_TONE[7],
    // page 3
    &AUTO_IDENT_FORMAT, &IDENT_REPEAT, &AUTOCALL, &AUTOCALL_REPEAT, &AUTO_IDENT_AFTER_TX, &RX_AFTER_IDENT,
    &TX_AFTER_IDENT, &TONE_LENGTH, &LEAD_IN_DELAY, &LEAD_OUT_DELAY, &TRANSPOND_DELAY, &AUTO_RESET_TIME,
    &LEAD_TONE_NUMBER, &POST_LEAD_TONE_GAP, &EMERGENCY_PAGER,
    // page 4
    &TX_TIMER, &TX_INHIBIT_TIMER, &BUSY_LOCKOUT, &TONE_LOCKOUT, &HIGH_POWER, &EMERGENCY_CHANNEL, &PRIORITY_CHANNEL,
    &MEMORY_CHANNEL,
};

}  // namespace setting_book
