// The rule book of the settings the pages step along a range: for each one
// its key (qd6tool's YAML and diff --json name), the screens' label and the
// stored values the page's Left and Right step through, lowest to highest
// (after OFF when it has one), wrapping at both ends. The pages place and prompt them; qd6tool reads,
// checks and diffs them by the same entries. Their follow-ups and the rules
// tying them to other settings are in setting_rules.
#pragma once
#include "image/model.hpp"
#include "image/setting_texts.hpp"

namespace setting_book {

struct Setting {
    const char* key;
    const char* label;
    int lo;
    int hi;
    int off = -1;  // when not -1, the stored value shown as OFF, before lo
};

namespace st = setting_texts;

// INITIAL PROGRAM
inline constexpr Setting SERVICE_DISABLE{"service_disable", st::LABEL_SERVICE_DISABLE, 0, 2};
inline constexpr Setting LOT_NUMBER{"lot_number", st::LABEL_LOT_NUMBER, 1, 99};
inline constexpr Setting TX_B_DELAY{"tx_b_delay", st::LABEL_TX_B_DELAY, 1, 19};  // units of 5 ms
inline constexpr Setting CTCSS_THRESHOLD{"ctcss_decoder_threshold", st::LABEL_CTCSS_THRESHOLD, 40, 50};
// page 1
inline constexpr Setting TX_TIMEOUT{"tx_timeout_time", st::LABEL_TX_TIMEOUT, 0, 16};
inline constexpr Setting TX_INHIBIT{"tx_inhibit_time", st::LABEL_TX_INHIBIT, 0, 253};
// A stored 0 (50 ms) only a decoded image holds: the page steps away from it, never to it.
inline constexpr Setting OFF_TIME{"off_time", st::LABEL_OFF_TIME, 1, 29};
inline constexpr Setting ON_TIME{"on_time", st::LABEL_ON_TIME, 0, 30};
inline constexpr Setting RESUME_TIME{"resume_time", st::LABEL_RESUME_TIME, 0, 255};
inline constexpr Setting SCAN_RESUME{"scan_resume_time", st::LABEL_SCAN_RESUME, 0, 255};
inline constexpr Setting PRIORITY_DELAY{"priority_delay_time", st::LABEL_PRIORITY_DELAY, 0, 15};
inline constexpr Setting A_POSITION{"a_position", st::LABEL_A_POSITION, 0, 2};  // family D
inline constexpr Setting GROUP_TONE{"group_tone", st::LABEL_GROUP_TONE, 0, 13};
inline constexpr Setting GROUP_CALL_ALERT{"group_call_alert", st::LABEL_GROUP_CALL_ALERT, 0, 3};
inline constexpr Setting SCRAMBLER{"voice_scrambler_code", st::LABEL_SCRAMBLER, 0, 127, 0xFF};
// page 2
inline constexpr Setting DTMF_SPEED{"dtmf_speed", st::LABEL_DTMF_SPEED, 0, DTMF_SPEED_COUNT - 1};
inline constexpr Setting FIRST_TONE_DELAY{"first_tone_delay", st::LABEL_FIRST_TONE_DELAY, 0, 50};
// page 3, of each selcall menu
inline constexpr Setting AUTO_IDENT_FORMAT{"auto_ident_format", st::LABEL_AUTO_IDENT_FORMAT, 0, 3};
inline constexpr Setting TONE_LENGTH{"tone_length", st::LABEL_TONE_LENGTH, 0, 4};
inline constexpr Setting LEAD_IN_DELAY{"lead_in_delay", st::LABEL_LEAD_IN_DELAY, 0, 50};
inline constexpr Setting LEAD_OUT_DELAY{"lead_out_delay", st::LABEL_LEAD_OUT_DELAY, 0, 50};
inline constexpr Setting TRANSPOND_DELAY{"transpond_delay", st::LABEL_TRANSPOND_DELAY, 1, 50};
inline constexpr Setting AUTO_RESET_TIME{"auto_reset_time", st::LABEL_AUTO_RESET_TIME, 0, 255};
inline constexpr Setting LEAD_TONE_NUMBER{"lead_tone_number", st::LABEL_LEAD_TONE_NUMBER, 0, 14, 0xFF};

inline constexpr const Setting* ALL[] = {
    &SERVICE_DISABLE, &LOT_NUMBER,      &TX_B_DELAY,      &CTCSS_THRESHOLD,   &TX_TIMEOUT,       &TX_INHIBIT,
    &OFF_TIME,        &ON_TIME,         &RESUME_TIME,     &SCAN_RESUME,       &PRIORITY_DELAY,   &A_POSITION,
    &GROUP_TONE,      &GROUP_CALL_ALERT, &DTMF_SPEED,     &FIRST_TONE_DELAY,  &AUTO_IDENT_FORMAT, &TONE_LENGTH,
    &LEAD_IN_DELAY,   &LEAD_OUT_DELAY,  &TRANSPOND_DELAY, &AUTO_RESET_TIME,   &SCRAMBLER,        &LEAD_TONE_NUMBER,
};

}  // namespace setting_book
