// INITIAL PROGRAM: the factory and dealer data of the radio, and the READ and
// WRITE of the whole radio, factory area included.
#include "edit/initial_program.hpp"

#include <cstdio>
#include <iterator>

#include "edit/page_fields.hpp"
#include "edit/page_tables.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/hex.hpp"
#include "image/model.hpp"
#include "image/setting_rules.hpp"
#include "image/setting_texts.hpp"
#include "screens/radio_ops.hpp"

using namespace page_fields;
namespace st = setting_texts;

namespace {

constexpr int LABEL_COL = 20, VALUE_COL = 53, FIRST_ROW = 6;

using st::SERIAL_DIGITS;
constexpr int PROGRAM_ALL_BLOCKS = 1;  // program_radio mode: factory area included

using st::STEP_CHOICES;
constexpr const char* READ_WRITE_CHOICES[] = {"READ ", "WRITE"};
constexpr int READ = 0, WRITE = 1;

// ---- how values show ----

using setting_rules::flip_test_mode;
int load_test_mode() { return flip_test_mode(initial_data.test_mode_enable); }
void store_test_mode(int v) { initial_data.test_mode_enable = static_cast<uint8_t>(flip_test_mode(v)); }

using st::show_serial, st::show_channel_step;

// The serial number is three bytes of packed BCD, first digits first. Each
// nibble shows as its hex digit: for valid BCD that is the six-digit decimal
// number; an erased image (0xFF bytes) shows FFFFFF rather than a number of
// more than six digits.
int load_serial() {
    const uint8_t* s = initial_data.serial_number;
    return s[0] << 16 | s[1] << 8 | s[2];
}
void store_serial(int v) {
    for (int i = 0; i < 3; ++i) initial_data.serial_number[i] = static_cast<uint8_t>(v >> (16 - 8 * i));
}
// The six characters back into the packed value; each is a typed digit or a
// hex digit the field showed, so the bytes the user did not touch stay as they were.
int pack_serial(const char* text) {
    int v = 0;
    for (int i = 0; i < SERIAL_DIGITS; ++i) v = v << 4 | (hex_digit_value(text[i]) & 0x0F);
    return v;
}

// v packs channel_step (high byte) and step_factor (low byte).
int load_channel_step() { return initial_data.channel_step << 8 | initial_data.step_factor; }

// ---- editors and their extra work, defined after the field table ----

int edit_serial(const Field& f);
int edit_band(const Field& f);
int edit_step(const Field& f);
int edit_read_write(const Field& f);
void band_changed(int before, int after);
void step_changed(int before, int after);
bool couple_delay(int d);
void read_or_write(int before, int after);

enum : int {
    TEST_MODE, SERVICE_DISABLE, LOT_NUMBER, SERIAL_NUMBER, FREQUENCY_RANGE, CHANNEL_STEP,
    TX_B_DELAY, CTCSS_THRESHOLD, RX_DCS_PHASE, READ_WRITE
};

constexpr Field at_row(Field f, int index) {
    f.label_col = LABEL_COL;
    f.row = FIRST_ROW + index;
    return f;
}

constexpr Field FIELDS[] = {
    at_row(book_field(setting_book::TEST_MODE, {.value_col = VALUE_COL, .prompt = PROMPT_TEST_MODE,
                                                .load = load_test_mode, .store = store_test_mode}),
           TEST_MODE),
    at_row(book_field(setting_book::SERVICE_DISABLE, {.value_col = VALUE_COL,
            .prompt = PROMPT_SERVICE_DISABLE, .ref = [] { return &initial_data.service_disable; }}),
           SERVICE_DISABLE),
    at_row(book_field(setting_book::LOT_NUMBER, {.value_col = VALUE_COL, .prompt = PROMPT_LOT_NUMBER,
            .ref = [] { return &initial_data.lot_number; },
            .blank = 3}),
           LOT_NUMBER),
    at_row({.label = st::LABEL_SERIAL_NUMBER, .value_col = VALUE_COL,
            .prompt = PROMPT_SERIAL_NUMBER, .load = load_serial, .store = store_serial,
            .format = show_serial, .edit = edit_serial},
           SERIAL_NUMBER),
    at_row(book_field(setting_book::FREQUENCY_RANGE,
                      {.value_col = VALUE_COL, .prompt = PROMPT_FREQUENCY_RANGE,
                       .ref = [] { return &initial_data.frequency_range; }, .follow_up = band_changed,
                       .edit = edit_band}),
           FREQUENCY_RANGE),
    at_row({.label = st::LABEL_INITIAL_STEP, .value_col = VALUE_COL,
            .prompt = PROMPT_CHANNEL_STEP, .load = load_channel_step, .store = [](int) {},
            .format = show_channel_step, .blank = 7, .edit = edit_step},
           CHANNEL_STEP),
    at_row(book_field(setting_book::TX_B_DELAY, {.value_col = VALUE_COL, .prompt = PROMPT_TX_B_DELAY,
            .ref = [] { return &initial_data.tx_b_delay; },
            .blank = 4, .accept = couple_delay}),
           TX_B_DELAY),
    at_row(book_field(setting_book::CTCSS_THRESHOLD, {.value_col = VALUE_COL,
            .prompt = PROMPT_CTCSS_THRESHOLD, .ref = [] { return &initial_data.ctcss_decoder_threshold; },
            .blank = 3}),
           CTCSS_THRESHOLD),
    at_row(book_field(setting_book::INITIAL_DCS_PHASE, {.value_col = VALUE_COL, .prompt = PROMPT_INITIAL_RX_DCS_PHASE,
            .ref = [] { return &initial_data.rx_dcs_phase; }}),
           RX_DCS_PHASE),
    // No value of its own: row 15 shows the last choice only once it is made.
    at_row({.label = "READ/WRITE INITIAL DATA       ", .edit = edit_read_write}, READ_WRITE),
};
static_assert(std::size(FIELDS) == READ_WRITE + 1);

// The CHANNEL STEP choice offers the base steps; the form then shows the raster.
constexpr Field STEP_ENTRY{.prompt = PROMPT_CHANNEL_STEP,
                           .ref = [] { return &initial_data.channel_step; },
                           .choices = STEP_CHOICES, .step = TWO_CHOICE,
                           .follow_up = step_changed};
// READ/WRITE always starts at READ; the choice is passed on, not stored.
constexpr Field READ_WRITE_ENTRY{.prompt = PROMPT_READ_WRITE,
                                 .load = [] { return READ; }, .store = [](int) {},
                                 .choices = READ_WRITE_CHOICES, .step = TWO_CHOICE,
                                 .follow_up = read_or_write};

void draw_form() {
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("INITIAL PROGRAM");
    draw_memory_line();
    draw_labels(FIELDS);
    draw_key_help("Esc = Back To Main Menu");
    show_memory_left(0);
    draw_values(FIELDS);
}

// ---- serial number ----

int edit_serial(const Field& f) {
    char digits[SERIAL_DIGITS + 1];
    show_serial(field_value(f), digits);
    show_prompt(f.prompt);
    select_attr(attr_select);
    const int result = edit_text_field(1, ENTRY_ROW, ENTRY_COL, SERIAL_DIGITS, 0, digits);
    select_attr(attr_normal);
    // Esc (or F1) leaves the number as it was.
    if (result == EDIT_ACCEPTED) set_field_value(f, pack_serial(digits));
    show_field_value(f);
    show_prompt(PROMPT_CLEAR);
    return result == EDIT_ACCEPTED ? FIELD_STORED : FIELD_CANCELLED;
}

// ---- band and step: both erase the channels ----

using setting_rules::erase_channel_data;

// The warning comes before the choice; Esc on it leaves everything as it was.
bool erase_warning_accepted() {
    if (show_message(MSG_ERASE_CHANNEL_DATA) != KEY_ESC) return true;
    show_prompt(PROMPT_CLEAR);
    return false;
}

int edit_band(const Field& f) { return erase_warning_accepted() ? edit_value(f) : FIELD_CANCELLED; }
int edit_step(const Field&) { return erase_warning_accepted() ? edit_value(STEP_ENTRY) : FIELD_CANCELLED; }

// Also when the band chosen is the one already set. Each band brings its usual
// step and DCS phase: UHF 6.25 kHz and INVERT, VHF 5.00 kHz and NORMAL.
void band_changed(int, int) {
    initial_data.channel_step = setting_rules::usual_channel_step(initial_data.frequency_range);
    initial_data.rx_dcs_phase = setting_rules::usual_rx_dcs_phase(initial_data.frequency_range);
    erase_channel_data();
    set_synthesiser_values();
    show_field_value(FIELDS[CHANNEL_STEP]);
    show_field_value(FIELDS[RX_DCS_PHASE]);
    show_memory_left(0);
}

void step_changed(int, int) {
    erase_channel_data();
    set_synthesiser_values();
    show_field_value(FIELDS[CHANNEL_STEP]);
    show_memory_left(0);
}

// ---- TX + B delay ----

constexpr uint8_t OFF_TIME_50MS = 0;

// Raises the scan speed and the battery-save off time a delay d no longer fits
// in, with the warning that names what changed; then the delay is stored.
bool couple_delay(int d) {
    bool scan_changed = false, off_time_changed = false;
    if (common_data.scan_speed < setting_rules::min_scan_speed(d)) {
        common_data.scan_speed = static_cast<uint8_t>(setting_rules::min_scan_speed(d));
        scan_changed = true;
    }
    if (common_data.battery_save_enable == 1 && common_data.battery_save_off_time == OFF_TIME_50MS &&
        setting_rules::off_time_check(OFF_TIME_50MS, d) != setting_rules::Rule::ok) {
        common_data.battery_save_off_time = setting_rules::OFF_TIME_AFTER_LONG_DELAY;
        off_time_changed = true;
    }
    if (scan_changed && off_time_changed)
        show_message(MSG_CHANGED_SCAN_SPEED_AND_BATTERY_SAVE);
    else if (scan_changed)
        show_message(MSG_CHANGED_SCAN_SPEED);
    else if (off_time_changed)
        show_message(MSG_CHANGED_BATTERY_SAVE);
    return true;
}

// ---- READ / WRITE ----

int edit_read_write(const Field&) { return edit_value(READ_WRITE_ENTRY); }

// The radio operations ask their own question and show their own failures;
// either way the form comes back showing the working model as it now is.
void read_or_write(int, int choice) {
    select_attr(attr_normal);
    print_at(VALUE_COL, FIELDS[READ_WRITE].row, READ_WRITE_CHOICES[choice == WRITE ? WRITE : READ]);
    show_prompt(PROMPT_CLEAR);
    if (choice == WRITE)
        program_radio(PROGRAM_ALL_BLOCKS);
    else
        read_radio();
    draw_form();
}

}  // namespace

void initial_program() {
    Page form{.fields = FIELDS, .draw = draw_form, .first = TEST_MODE, .pgup_returns = false};
    run_page(form);
}

std::span<const Field> initial_program_fields() { return FIELDS; }
