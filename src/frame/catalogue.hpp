// The numbered prompt and message catalogues.
#pragma once

// Numbers the texts that screens show on the message and prompt rows, so that callers name a
// situation and the wording is looked up per family when it is shown. The MSG_ numbers go through
// message_text to show_message, the PROMPT_ numbers through prompt_text to show_prompt. Number 0
// means clearing in both sets, and both functions treat it as a special case.
inline constexpr int MSG_CLEAR = 0;
inline constexpr int MSG_EEPROM_WRITE_ERROR = 1;
inline constexpr int MSG_EEPROM_READ_ERROR = 2;
inline constexpr int MSG_LIMIT_ERROR = 3;
inline constexpr int MSG_STEP_ERROR = 4;
inline constexpr int MSG_SET_EMERGENCY_CH = 5;
inline constexpr int MSG_NON_SET_SELCALL_NUMBER = 6;
inline constexpr int MSG_NON_SET_EMERGENCY_CODE = 7;
inline constexpr int MSG_ERASE_CHANNEL_DATA = 8;
inline constexpr int MSG_ERASE_CH_FREQUENCY_DATA = 9;
inline constexpr int MSG_MODEL_TYPE_UNMATCH = 10;
inline constexpr int MSG_LOAD_ERROR = 11;
inline constexpr int MSG_VERIFY_ERROR = 12;
inline constexpr int MSG_NON_SET_CHANNEL_FREQUENCY = 13;
inline constexpr int MSG_AUTOCALL_NOT_ENABLE = 14;
inline constexpr int MSG_SET_USER_FREQUENCY = 15;
inline constexpr int MSG_TX_TIMER_NOT_ENABLE = 16;
inline constexpr int MSG_INPUT_ERROR = 17;
inline constexpr int MSG_DELETE_ERROR = 18;
inline constexpr int MSG_INSUFFICIENT_DISK_SPACE = 19;
inline constexpr int MSG_WARNING = 20;
inline constexpr int MSG_INVALID_FILE_NAME = 21;
inline constexpr int MSG_SET_SELCALL_CHANNEL = 22;
inline constexpr int MSG_SET_DCS_CODE = 23;
inline constexpr int MSG_SELECT_IN_INITIAL_PROGRAM = 24;
inline constexpr int MSG_NON_SET_ACK_TO_CALL_CODE = 25;
inline constexpr int MSG_SELECT_READ_WRITE = 26;
inline constexpr int MSG_CHANGED_SCAN_SPEED = 27;
inline constexpr int MSG_CHANGED_BATTERY_SAVE = 28;
inline constexpr int MSG_CHANGED_SCAN_SPEED_AND_BATTERY_SAVE = 29;
inline constexpr int MSG_GREATER_THAN_TX_B_DELAY = 30;
inline constexpr int MSG_GREATER_THAN_TX_B_DELAY_2 = 31;
inline constexpr int MSG_DELETED_RX_ID_NUMBER = 32;
inline constexpr int MSG_SET_OR_NON_SET_RX_TX_ID = 33;
inline constexpr int MSG_NON_SET_RX_OR_TX_ID = 34;
inline constexpr int MSG_EEPROM_READ_DATA_ERROR = 35;
inline constexpr int MSG_DELETED_EMERGENCY_CHANNEL = 36;
inline constexpr int MSG_PAGER_AND_EMERGENCY = 37;
// Numbers run from 0 to 38 without a gap. A number with no catalogue entry still beeps and waits
// for a key in show_message, with nothing to read.
inline constexpr int MSG_SET_PRIORITY_CH = 38;

// The two warning questions written on the message row before a confirmation.
inline constexpr const char* WARNING_PROCEED = "*** WARNING *** Do you want to proceed ?";
// Its 55 characters, written from column 2, end at column 56, within the 78 columns show_message
// blanks.
inline constexpr const char* WARNING_OTHER_FAMILY_DATA = "*** WARNING KL640(EA) DATA *** Do you want to proceed ?";

// show_prompt writes this entry's text over rows 22 to 24, so it erases only as far as that text
// is wide.
inline constexpr int PROMPT_CLEAR = 0;
inline constexpr int PROMPT_ARE_YOU_SURE = 1;

// Text of prompt n or message n in this family's variant; an index outside
// the catalogue gives an empty text (nothing is shown).
const char* prompt_text(int n);
const char* message_text(int n);
int prompt_count();
