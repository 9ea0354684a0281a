// The labels and value texts of the settings, as the screens show them: the
// choice tables and the formatters of the edit pages and the INITIAL PROGRAM
// form, kept here once so that the pages and qd6tool show the same words.
// Nothing here draws; a formatter writes the text of a stored value into `out`
// (at least VALUE_TEXT_MAX + 1 bytes).
#pragma once
#include <cstdint>
#include <span>

#include "family/family.hpp"

namespace setting_texts {

// Counts characters without the closing NUL, so a buffer needs 41 bytes. The formatters that use
// snprintf cut a longer text off at 40 characters; show_serial writes a fixed six digits and a
// NUL.
inline constexpr int VALUE_TEXT_MAX = 40;
using FormatFn = void (*)(int v, char* out);

// ---- choice tables, one text per stored value, padded to a common width ----
inline constexpr const char* OFF_ON[] = {"OFF", "ON "};
// The index is the stored value, so reordering the texts would change what existing programs show.
// The trailing blanks let a shorter text wipe a longer one printed before it at the same place:
// FLASHING is padded to the ten characters of CONTINUOUS.
inline constexpr const char* BUSY_LED_CHOICES[] = {"CONTINUOUS", "FLASHING  "};
inline constexpr const char* BUSY_WARNING_CHOICES[] = {"SINGLE PIP", "ENGAGED   "};
inline constexpr const char* DUAL_WATCH_CHOICES[] = {"PRIORITY CH", "BUSY CH    "};
inline constexpr const char* SCAN_PAUSE_CHOICES[] = {"LEAD", "BUSY"};
// Three values, so an editor that only toggled between 0 and 1 would not reach AUX CH.
inline constexpr const char* A_POSITION_CHOICES[] = {"SCAN INHI", "SCAN     ", "AUX CH   "};
inline constexpr const char* SEND_IDENT_CHOICES[] = {"CALL    ", "CALL+PTT"};
inline constexpr const char* RX_CALL_ALERT_CHOICES[] = {"PIP ", "RING"};
// Index and digit value agree: 10 shows A and 13 shows D. There is no entry for 14 or 15, so the
// digits E and F must be kept from indexing this table.
inline constexpr const char* GROUP_TONE_CHOICES[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                     "8", "9", "A", "B", "C", "D"};
// The order lets the value be read as two bits, 1 for LED and 2 for PIP; 3 has both and shows
// LED+PIP.
inline constexpr const char* GROUP_CALL_ALERT_CHOICES[] = {"OFF    ", "LED    ", "PIP    ", "LED+PIP"};
// Scan speed in units of 10 ms, shown from 0 to 100 ms.
inline constexpr const char* SCAN_SPEED_TEXT[] = {"   ", "10 ", "20 ", "30 ", "40 ", "50 ",
                                                  "60 ", "70 ", "80 ", "90 ", "100"};
// The speeds on offer, as values in units of 10 ms and not as texts: 40, 50 and 100 ms. Each must
// stay within SCAN_SPEED_TEXT to get its padded text; 10 is the last index there.
inline constexpr int SCAN_SPEEDS[] = {4, 5, 10};

// Page 2.
inline constexpr const char* ID_FORMAT_CHOICES[] = {"S", "D"};  // SELCALL, DTMF
// Units of 20 ms, with 0 for OFF: 50 x 20 / 1000 is 1 s and 250 is 5 s. Steps that are multiples
// of 50 lose nothing in the whole-second division of show_emergency_timer, whereas 75 would show
// as 1.
inline constexpr int EMERGENCY_TIMER_STEPS[] = {0, 50, 100, 150, 200, 250};

// Page 3.
inline constexpr const char* AUTO_IDENT_FORMATS[] = {"OFF             ", "LEADING         ", "TRAILING        ",
                                                     "LEADING+TRAILING"};
// Indexed by the stored standard, which has eight values, while the selcall page offers nine
// choices because of CCIR-2. From EEA on, a choice is therefore one above its stored standard;
// usual_tone_length in setting_rules makes that shift.
inline constexpr const char* TONE_STANDARDS[] = {"CCIR  ", "EEA   ", "ZVEI  ", "ZVEI-S",
                                                 "ZVEI-D", "ZVEI-P", "EIA   ", "USER  "};
// TONE_LENGTH_OF_CHOICE in setting_rules holds indexes into this table, so the two must change
// together. For example, stored standard 6 (EIA) becomes choice 7, whose entry 1 is 33 ms here.
inline constexpr const char* TONE_LENGTHS[] = {"20 ", "33 ", "40 ", "70 ", "100"};
inline constexpr const char* EMERGENCY_PAGER[] = {"EMERGENCY", "PAGER    "};
// The tone frequencies (Hz) a USER tone index 0-47 selects; index 28, 1600 Hz,
// is kept when decoded but never reached by stepping.
inline constexpr const char* SELCALL_TONE_FREQUENCIES[] = {
    "459 ", "600 ", "680 ", "740 ", "741 ", "810 ", "825 ", "882 ", "886 ", "930 ", "970 ", "991 ",
    "1023", "1055", "1060", "1124", "1160", "1164", "1197", "1270", "1275", "1305", "1358", "1400",
    "1446", "1530", "1540", "1587", "1600", "1640", "1670", "1728", "1747", "1830", "1860", "1869",
    "1981", "2000", "2010", "2110", "2151", "2200", "2247", "2292", "2400", "2433", "2600", "2800",
};
// Number of valid indexes, so the highest is 47; a value must be checked against it before it
// selects a frequency.
inline constexpr int USER_TONE_INDEXES = 48;
// A position in the table above, not a frequency. Inserting or removing a tone before 1600 means
// changing this number as well.
inline constexpr int SKIPPED_USER_TONE = 28;
// Stops the build when the table and the count part. It compares the length alone, so a reordered
// table or a misplaced skipped index would still compile.
static_assert(std::size(SELCALL_TONE_FREQUENCIES) == USER_TONE_INDEXES);

// Page 4.
inline constexpr const char* TONE_SELECT_CHOICES[] = {"NO TONE", "CTCSS  ", "DCS    "};
// usual_rx_dcs_phase returns indexes of this table: 1 (INVERT) for UHF and 0 (NORMAL) for VHF.
inline constexpr const char* PHASE_CHOICES[] = {"NORMAL", "INVERT"};
inline constexpr const char* TONE_LOCKOUT_CHOICES[] = {"OFF      ", "INCORRECT", "CORRECT  "};
// The indexes 1 and 2 are the choice numbers that priority_check takes for PRI1 and PRI2.
inline constexpr const char* PRIORITY_CHOICES[] = {"OFF ", "PRI1", "PRI2"};
// Padded past the length of a printed frequency such as 400.00000, so that switching transmission
// off leaves no old digits on the screen.
inline constexpr const char* TX_OFF_TEXT = "OFF             ";

// INITIAL PROGRAM.
inline constexpr const char* TEST_MODE_CHOICES[] = {"OFF", "ON "};  // shown sense: 0 OFF, 1 ON
inline constexpr const char* SERVICE_CHOICES[] = {"OFF    ", "ON     ", "DISABLE"};
// Same numbering as show_frequency_range and the band helpers in setting_rules: 0 is UHF, 1 is
// VHF.
inline constexpr const char* BAND_CHOICES[] = {"UHF", "VHF"};
// Indexed by the channel step, the high byte of the value show_channel_step takes. These are the
// base rasters, as that formatter prints them for a step factor of 0.
inline constexpr const char* STEP_CHOICES[] = {"6.25", "5.00"};
// The shift in show_serial starts at bit 20, which fits exactly six 4-bit digits. With a seventh
// the shift count would become negative, so both must change together.
inline constexpr int SERIAL_DIGITS = 6;

// ---- formatters ----
void show_frequency_range(int v, char* out);  // "UHF 400-520"
// v packs channel_step (high byte) and step_factor (low byte): the raster in kHz.
void show_channel_step(int v, char* out);
// Zero is a real time and not OFF: 0 shows 15 and 3 shows 60.
void show_tx_timeout(int v, char* out);       // (v + 1) x 15 s
// Counts half seconds from one: 0 shows 0.5 and 9 shows 5.0.
void show_tx_inhibit(int v, char* out);       // (v + 1) x 0.5 s
// The stored code is one less than the number of 50 ms units: OFF_TIME_AFTER_LONG_DELAY, 1, shows
// 100 and USUAL_OFF_TIME, 3, shows 200.
void show_off_time(int v, char* out);         // (v + 1) x 50 ms
// Unlike show_off_time it adds no one: USUAL_ON_TIME, 16, shows 800 and 0 shows 0. Using one
// formatter in place of the other would put the shown time 50 ms off.
void show_times_50(int v, char* out);         // v x 50 (ms)
// Values 0 to 10 take their text from SCAN_SPEED_TEXT, where 0 is blank; others are multiplied
// out, so 11 shows 110.
void show_scan_speed(int v, char* out);
// The OFF marker is 0xFF because 0 is a code of its own.
void show_scrambler(int v, char* out);        // OFF or 0-127
// A value outside DTMF_SPEED_TEXT shows as its bare number, padded to seven characters.
void show_dtmf_speed(int v, char* out);
void show_emergency_timer(int v, char* out);  // OFF or seconds
void show_reset_time(int v, char* out);       // OFF or seconds
// OFF is 0xFF here, since 0 is itself a tone digit. The digit is followed by two blanks to cover
// an earlier OFF.
void show_lead_tone(int v, char* out);        // OFF or the tone's digit
void show_lot_number(int v, char* out);       // "%02d"
void show_serial(int v, char* out);           // six hex digits of the packed BCD
// A stored 9 shows 45, the longest delay that may stand beside a 50 ms battery-save off time.
void show_tx_b_delay(int v, char* out);       // v x 5 ms
void show_number(int v, char* out);           // "%d"
// A channel's frequency word in MHz ("%3.5lf"), or TX_OFF_TEXT for none.
void show_frequency(int v, char* out);
// Menus count from 1, which leaves 0 free to mean that no menu is chosen.
void show_menu_number(int v, char* out);      // 0 OFF, else the number
// v is the 1-based channel number; family D's 16th shows as "AUX".
void show_channel_number(int v, char* out);

// ---- labels ----
// Page 1.
inline constexpr const char* LABEL_FREQUENCY_RANGE = "FREQUENCY RANGE(MHz) :";
// The labels of this page are padded so that the colons line up at the 22nd character; a new one
// needs the same width. Units stand in the label because the formatters print bare numbers, so a
// changed unit needs a change in both places.
inline constexpr const char* LABEL_CHANNEL_STEP = "CHANNEL STEP(kHz)    :";
inline constexpr const char* LABEL_BUSY_LED = "BUSY LED             :";
inline constexpr const char* LABEL_BUSY_WARNING_TONE = "BUSY WARNING TONE    :";
inline constexpr const char* LABEL_MUTE_OVERRIDE = "MUTE OVERRIDE ENABLE :";
inline constexpr const char* LABEL_TX_TIMEOUT = "TX TIMEOUT TIME(sec) :";
inline constexpr const char* LABEL_TX_INHIBIT = "TX INHIBIT TIME(sec) :";
inline constexpr const char* LABEL_BATTERY_SAVE = "BATTERY SAVE ENABLE  :";
inline constexpr const char* LABEL_OFF_TIME = "OFF TIME(msec)       :";
inline constexpr const char* LABEL_ON_TIME = "ON TIME(msec)        :";
inline constexpr const char* LABEL_RESUME_TIME = "RESUME TIME(sec)     :";
inline constexpr const char* LABEL_SCAN_SPEED = "SCAN SPEED(msec)     :";
inline constexpr const char* LABEL_SCAN_RESUME = "SCAN RESUME TIME(sec):";
inline constexpr const char* LABEL_PTT_SCAN_CLEAR = "PTT SCAN CLEAR       :";
inline constexpr const char* LABEL_DUAL_WATCH = "DUAL WATCH PAUSE     :";
inline constexpr const char* LABEL_PRIORITY_DELAY = "PRIORITY DELAY TIME  :";
inline constexpr const char* LABEL_SELCALL_SCAN_PAUSE = "SELCALL SCAN PAUSE   :";
inline constexpr const char* LABEL_A_POSITION = "'A'POSITION          :";
inline constexpr const char* LABEL_SEND_IDENT = "SEND IDENT SWITCH    :";
inline constexpr const char* LABEL_RX_CALL_ALERT = "RX CALL ALERT TONE   :";
inline constexpr const char* LABEL_CALL_LED = "CALL LED TIMEOUT     :";
inline constexpr const char* LABEL_GROUP_TONE = "GROUP TONE           :";
inline constexpr const char* LABEL_GROUP_CALL_ALERT = "GROUP CALL ALERT     :";
inline constexpr const char* LABEL_SIDE_TONES = "SIDE TONES           :";
inline constexpr const char* LABEL_SCRAMBLER = "VOICE SCRAMBLER CODE :";
// Page 2.
inline constexpr const char* LABEL_DTMF_SPEED = "DTMF SPEED(msec)   :";
inline constexpr const char* LABEL_FIRST_TONE_DELAY = "DTMF 1st TONE DELAY:";
inline constexpr const char* LABEL_HOLD_TIME = "DTMF HOLD TIME     :";
inline constexpr const char* LABEL_TX_TONE_ENABLE = "TX TONE ENABLE     :";
// This label and the next are 27 characters wide, against 20 for the DTMF and group labels, so
// they line up with each other only.
inline constexpr const char* LABEL_EMERGENCY_BEEP = "EMERGENCY BEEP            :";
inline constexpr const char* LABEL_EMERGENCY_TIMER = "EMERGENCY SW TIMER(sec)   :";
// Indexed from 0 while the text counts from 1: group index 0 reads GROUP 1.
inline constexpr const char* GROUP_LABELS[] = {
    "GROUP 1            :", "GROUP 2            :", "GROUP 3            :", "GROUP 4            :",
    "GROUP 5            :", "GROUP 6            :", "GROUP 7            :", "GROUP 8            :"};
// Here index and printed number agree: entry 0 reads MEMORY 0.
inline constexpr const char* MEMORY_LABELS[] = {
    "MEMORY 0            :", "MEMORY 1            :", "MEMORY 2            :", "MEMORY 3            :",
    "MEMORY 4            :", "MEMORY 5            :", "MEMORY 6            :", "MEMORY 7            :",
    "MEMORY 8            :", "MEMORY 9            :"};
// Page 3.
inline constexpr const char* LABEL_SELCALL_NUMBER = "SELCALL NUMBER(1-8,D):";
inline constexpr const char* LABEL_RX_ID_NUMBER = "RX ID NUMBER         :";
inline constexpr const char* LABEL_TX_ID_NUMBER = "TX ID NUMBER         :";
inline constexpr const char* LABEL_RX_RESET_CODE = "RX RESET CODE        :";
inline constexpr const char* LABEL_ACK_TO_RESET_CODE = "ACK TO RESET CODE    :";
inline constexpr const char* LABEL_ACK_TO_CALL_CODE = "ACK TO CALL CODE     :";
inline constexpr const char* LABEL_REPEATER_ACCESS_CODE = "REPEATER ACCESS CODE :";
inline constexpr const char* LABEL_AUTOMATIC_ID_CODE = "AUTOMATIC ID CODE    :";
inline constexpr const char* LABEL_EMERGENCY_CODE = "EMERGENCY CODE       :";
inline constexpr const char* LABEL_AUTO_IDENT_FORMAT = "AUTO IDENT FORMAT    :";
inline constexpr const char* LABEL_IDENT_REPEAT = "IDENT REPEAT ENABLE  :";
inline constexpr const char* LABEL_AUTOCALL = "AUTOCALL ENABLE      :";
// Starts a block of four labels, each 28 characters wide to fit the longest, RX ENABLE AFTER SEND
// IDENT.
inline constexpr const char* LABEL_AUTOCALL_REPEAT = "AUTOCALL REPEAT ENABLE     :";
inline constexpr const char* LABEL_AUTO_IDENT_AFTER_TX = "AUTO IDENT AFTER TX CALL   :";
inline constexpr const char* LABEL_RX_AFTER_IDENT = "RX ENABLE AFTER SEND IDENT :";
inline constexpr const char* LABEL_TX_AFTER_IDENT = "TX ENABLE AFTER SEND IDENT :";
// From here to the emergency/pager label the width is 25 characters; the two tag labels after it
// return to 22.
inline constexpr const char* LABEL_TONE_STANDARD = "SELCALL TONE STANDARD   :";
inline constexpr const char* LABEL_TONE_FREQUENCY = "TONE FREQUENCY(Hz)      :";
inline constexpr const char* LABEL_TONE_LENGTH = "TONE LENGTH(msec)       :";
inline constexpr const char* LABEL_LEAD_IN_DELAY = "LEAD IN DELAY(msec)     :";
inline constexpr const char* LABEL_LEAD_OUT_DELAY = "LEAD OUT DELAY(msec)    :";
inline constexpr const char* LABEL_TRANSPOND_DELAY = "TRANSPOND DELAY(msec)   :";
inline constexpr const char* LABEL_AUTO_RESET_TIME = "AUTO RESET TIME(sec)    :";
inline constexpr const char* LABEL_LEAD_TONE_NUMBER = "LEAD TONE NUMBER        :";
inline constexpr const char* LABEL_POST_LEAD_TONE_GAP = "POST LEAD TONE GAP      :";
inline constexpr const char* LABEL_EMERGENCY_PAGER = "EMERGENCY/PAGER SELECT  :";
inline constexpr const char* LABEL_CALL_TAG = "CALL TAG             :";
inline constexpr const char* LABEL_STATUS_TAG = "STATUS TAG           :";
// Page 4.
inline constexpr const char* LABEL_GROUP_NUMBER = "GROUP NUMBER(1-8)       :";
// Picks the label by family because the channel range differs. Both texts have the same width, so
// the value column stays put, and the A stands for the channel that show_channel_number prints as
// AUX.
constexpr const char* label_channel_number(const family::Descriptor& f) {
    return f.has_aux_channel ? "CHANNEL NUMBER(01-15,A) :" : "CHANNEL NUMBER(01-99)   :";
}
inline constexpr const char* LABEL_RX_FREQUENCY = "RX FREQUENCY (MHz)      :";
inline constexpr const char* LABEL_TX_FREQUENCY = "TX FREQUENCY (MHz)      :";
inline constexpr const char* LABEL_TONE_SELECT = "CTCSS/DCS SELECT        :";
inline constexpr const char* LABEL_RX_CTCSS = "RX CTCSS TONE (Hz)      :";
inline constexpr const char* LABEL_TX_CTCSS = "TX CTCSS TONE (Hz)      :";
inline constexpr const char* LABEL_RX_DCS = "RX DCS CODE             :";
inline constexpr const char* LABEL_TX_DCS = "TX DCS CODE             :";
inline constexpr const char* LABEL_RX_DCS_PHASE = "RX DCS PHASE            :";
inline constexpr const char* LABEL_TX_DCS_PHASE = "TX DCS PHASE            :";
inline constexpr const char* LABEL_TX_TIMER = "TX TIMER ENABLE         :";
inline constexpr const char* LABEL_TX_INHIBIT_TIMER = "TX INHIBIT TIMER ENABLE :";
inline constexpr const char* LABEL_BUSY_LOCKOUT = "BUSY LOCKOUT ENABLE     :";
inline constexpr const char* LABEL_TONE_LOCKOUT = "TONE LOCKOUT            :";
inline constexpr const char* LABEL_HIGH_POWER = "TX HIGH POWER INHIBIT   :";
inline constexpr const char* LABEL_SELCALL_MENU = "SELCALL MENU NUMBER     :";
inline constexpr const char* LABEL_EMERGENCY_CHANNEL = "EMERGENCY CHANNEL       :";
inline constexpr const char* LABEL_PRIORITY_CHANNEL = "PRIORITY CHANNEL        :";
inline constexpr const char* LABEL_MEMORY_CHANNEL = "MEMORY CHANNEL          :";
inline constexpr const char* LABEL_CHANNEL_TAG = "CHANNEL TAG             :";
// INITIAL PROGRAM.
inline constexpr const char* LABEL_TEST_MODE = "TEST MODE ENABLE             :";
inline constexpr const char* LABEL_SERVICE_DISABLE = "SERVICE DISABLE              :";
inline constexpr const char* LABEL_LOT_NUMBER = "LOT NUMBER                   :";
inline constexpr const char* LABEL_SERIAL_NUMBER = "SERIAL NUMBER                :";
inline constexpr const char* LABEL_INITIAL_RANGE = "FREQUENCY RANGE              :";
inline constexpr const char* LABEL_INITIAL_STEP = "CHANNEL STEP(kHz)            :";
// The value beside it is stored in units of 5 ms; show_tx_b_delay converts it to the milliseconds
// named here.
inline constexpr const char* LABEL_TX_B_DELAY = "TX + B DELAY(msec)           :";
inline constexpr const char* LABEL_CTCSS_THRESHOLD = "CTCSS DECODER THRESHOLD      :";
inline constexpr const char* LABEL_INITIAL_DCS_PHASE = "RX DCS PHASE                 :";

}  // namespace setting_texts
