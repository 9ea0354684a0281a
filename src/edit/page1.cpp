// EDIT PROGRAM page 1: the common data of the radio.
#include <cstdio>
#include <cstring>

#include "edit/page_tables.hpp"
#include "edit/pages.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "image/setting_texts.hpp"

using namespace page_fields;
namespace st = setting_texts;

namespace {

constexpr int LEFT_LABEL = 3, LEFT_VALUE = 26;
constexpr int RIGHT_LABEL = 46, RIGHT_VALUE = 69;
// Must match the rows given to OFF_TIME, ON_TIME and RESUME_TIME in both family tables below;
// these rows are blanked by number, not through the fields.
constexpr int BATTERY_TIME_ROWS[] = {18, 19, 20};

// Battery-save times a radio gets when battery save is switched on.
constexpr uint8_t DEFAULT_OFF_TIME = setting_rules::USUAL_OFF_TIME;
constexpr uint8_t DEFAULT_ON_TIME = setting_rules::USUAL_ON_TIME;
constexpr uint8_t DEFAULT_RESUME_TIME = setting_rules::USUAL_RESUME_TIME;


// Any value but 1 counts as off, so an erased byte of 0xFF hides the times too.
// battery_save_changed() uses the same test on the new value.
bool battery_save_off() { return common_data.battery_save_enable != 1; }

// ---- how values show ----

using st::show_frequency_range, st::show_channel_step;

// v packs channel_step (high byte) and step_factor (low byte).
int load_channel_step() { return initial_data.channel_step << 8 | initial_data.step_factor; }

// ---- acceptance checks and follow-ups ----

// The scan speed in ms must exceed the TX + B delay (units of 5 ms).
bool scan_speed_fits_delay(int s) { return accepted(setting_rules::scan_speed_check(s, initial_data.tx_b_delay)); }

// Guards the off time against the delay from this side. When the delay itself is lengthened on
// INITIAL PROGRAM, couple_delay() there raises the off time and the scan speed instead of
// refusing.
bool off_time_fits_delay(int code) { return accepted(setting_rules::off_time_check(code, initial_data.tx_b_delay)); }

// An RX ID number holding the group tone's digit would be taken as a group call.
bool clear_rx_ids_with_group_tone(int tone) {
    // Hooked in as the acceptance check of GROUP TONE but never refuses: it uses the moment before
    // the new tone is stored to remove the conflicting numbers. That is why it works with the tone
    // passed in and not with common_data.group_tone.
    bool cleared = false;
    for (int m = 0; m < selcall_menu_count && m < MAX_SELCALL_MENUS; ++m) {
        if (!setting_rules::rx_id_holds_group_tone(selcall_menus[m], tone)) continue;
        // All zeros is how an empty code is stored, so the menu is left with no RX ID number
        // rather than a shortened one.
        std::memset(selcall_menus[m].rx_id_number, 0, sizeof selcall_menus[m].rx_id_number);
        cleared = true;
    }
    // One message covers all the menus, however many numbers were removed.
    if (cleared) show_message(MSG_DELETED_RX_ID_NUMBER);
    return true;
}

// Declared ahead because BATTERY_SAVE needs its address, while its body needs FIELDS, which in
// turn contains BATTERY_SAVE.
void battery_save_changed(int before, int after);

// ---- the fields, once; the family tables place them ----

constexpr Field FREQUENCY_RANGE{.label = st::LABEL_FREQUENCY_RANGE,
                                .ref = [] { return &initial_data.frequency_range; },
                                .format = show_frequency_range,
                                .edit = edit_read_only};
// The display needs two model bytes, so they travel as one number: channel_step 1 with step_factor
// 4 gives 1 * 256 + 4 = 260. The empty store goes with the read-only editor; the step is changed
// on INITIAL PROGRAM, where doing so erases the channels.
constexpr Field CHANNEL_STEP{.label = st::LABEL_CHANNEL_STEP,
                             .load = load_channel_step,
                             .store = [](int) {},
                             .format = show_channel_step,
                             .edit = edit_read_only};
// From here on most fields start from their setting book entry and add what belongs to this page:
// the prompt, the model byte and any hooks. ref returns the address of the byte itself, so the
// field works on the model and holds no copy.
constexpr Field BUSY_LED = book_field(setting_book::BUSY_LED, {.prompt = PROMPT_BUSY_LED,
                         .ref = [] { return &common_data.busy_led; }});
constexpr Field BUSY_WARNING_TONE = book_field(setting_book::BUSY_WARNING_TONE, {.prompt = PROMPT_BUSY_WARNING,
                                  .ref = [] { return &common_data.busy_warning_tone; }});
// The book entry is picked by family while compiling, so both family tables can place this one
// field.
constexpr Field PIP_TONE = book_field(setting_book::pip_tone(family::THIS_FAMILY),
                                      {.prompt = PROMPT_PIP_TONE, .ref = [] { return &common_data.rotary_pip_tone; }});
constexpr Field MUTE_OVERRIDE = book_field(setting_book::MUTE_OVERRIDE, {.prompt = PROMPT_MUTE_OVERRIDE,
                              .ref = [] { return &common_data.mute_override_enable; }});
constexpr Field TX_TIMEOUT = book_field(setting_book::TX_TIMEOUT, {.prompt = PROMPT_TX_TIMEOUT,
                           .ref = [] { return &common_data.tx_timeout_time; },
                           .blank = 3});
constexpr Field TX_INHIBIT = book_field(setting_book::TX_INHIBIT, {.prompt = PROMPT_TX_INHIBIT_TIME,
                           .ref = [] { return &common_data.tx_inhibit_time; },
                           .blank = 5});
// The extra work is a follow-up and not an acceptance check because the three time fields are
// hidden by battery_save_off(), which reads the stored byte. The new value has to be in the model
// before they are shown.
constexpr Field BATTERY_SAVE = book_field(setting_book::BATTERY_SAVE, {.prompt = PROMPT_BATTERY_SAVE,
                             .ref = [] { return &common_data.battery_save_enable; },
                             .follow_up = battery_save_changed});
// Two hooks work together here: the field is hidden while battery save is off, and a new time is
// checked against the TX + B delay.
constexpr Field OFF_TIME = book_field(setting_book::OFF_TIME, {.prompt = PROMPT_BATTERY_OFF_TIME,
                         .ref = [] { return &common_data.battery_save_off_time; },
                         .blank = 4,
                         .accept = off_time_fits_delay, .hidden = battery_save_off});
constexpr Field ON_TIME = book_field(setting_book::ON_TIME, {.prompt = PROMPT_BATTERY_ON_TIME,
                        .ref = [] { return &common_data.battery_save_on_time; },
                        .blank = 4,
                        .hidden = battery_save_off});
constexpr Field RESUME_TIME = book_field(setting_book::RESUME_TIME, {.prompt = PROMPT_BATTERY_RESUME_TIME,
                            .ref = [] { return &common_data.battery_save_resume_time; },
                            .blank = 3, .hidden = battery_save_off});
// The limit is the same delay that bounds the battery off time, so a change to either rule in
// setting_rules shows on this page and on INITIAL PROGRAM.
constexpr Field SCAN_SPEED = book_field(setting_book::SCAN_SPEED, {.prompt = PROMPT_SCAN_SPEED,
                           .ref = [] { return &common_data.scan_speed; },
                           .blank = 4,
                           .accept = scan_speed_fits_delay});
constexpr Field SCAN_RESUME = book_field(setting_book::SCAN_RESUME, {.prompt = PROMPT_SCAN_RESUME,
                            .ref = [] { return &common_data.scan_resume_time; },
                            .blank = 3});
constexpr Field PTT_SCAN_CLEAR = book_field(setting_book::PTT_SCAN_CLEAR, {.prompt = PROMPT_PTT_SCAN_CLEAR,
                               .ref = [] { return &common_data.ptt_scan_clear; }});
constexpr Field DUAL_WATCH = book_field(setting_book::DUAL_WATCH, {.prompt = PROMPT_DUAL_WATCH,
                           .ref = [] { return &common_data.dual_watch_pause; }});
constexpr Field PRIORITY_DELAY = book_field(setting_book::PRIORITY_DELAY, {.prompt = PROMPT_PRIORITY_DELAY,
                               .ref = [] { return &common_data.priority_delay_time; },
                               .blank = 2});
constexpr Field SELCALL_SCAN_PAUSE = book_field(setting_book::SELCALL_SCAN_PAUSE, {.prompt = PROMPT_SELCALL_SCAN_PAUSE,
                                   .ref = [] { return &common_data.selcall_scan_pause; }});
constexpr Field A_POSITION = book_field(setting_book::A_POSITION, {.prompt = PROMPT_A_POSITION,
                           .ref = [] { return &common_data.a_position; }});
constexpr Field SEND_IDENT = book_field(setting_book::SEND_IDENT, {.prompt = PROMPT_SEND_IDENT,
                           .ref = [] { return &common_data.send_ident_switch; }});
constexpr Field RX_CALL_ALERT = book_field(setting_book::RX_CALL_ALERT, {.prompt = PROMPT_RX_CALL_ALERT,
                              .ref = [] { return &common_data.rx_call_alert_tone; }});
constexpr Field CALL_LED = book_field(setting_book::CALL_LED, {.prompt = PROMPT_CALL_LED,
                         .ref = [] { return &common_data.call_led_timeout; }});
// Accepting a new tone can empty RX ID numbers in the selcall menus, so this field changes more of
// the model than its own byte.
constexpr Field GROUP_TONE = book_field(setting_book::GROUP_TONE, {.prompt = PROMPT_GROUP_TONE,
                           .ref = [] { return &common_data.group_tone; },
                           .accept = clear_rx_ids_with_group_tone});
constexpr Field GROUP_CALL_ALERT = book_field(setting_book::GROUP_CALL_ALERT, {.prompt = PROMPT_GROUP_CALL_ALERT,
                                 .ref = [] { return &common_data.group_call_alert; }});
constexpr Field SIDE_TONES = book_field(setting_book::SIDE_TONES, {.prompt = PROMPT_SIDE_TONE,
                           .ref = [] { return &common_data.side_tone; }});
constexpr Field SCRAMBLER = book_field(setting_book::SCRAMBLER, {.prompt = PROMPT_SCRAMBLER,
                          .ref = [] { return &common_data.voice_scrambler_code; },
                          .blank = 3});

// Takes the field by value and returns a placed copy, which lets one definition serve both
// families. right is an index into the family's own table, not a column: it names the field the
// cursor reaches to the right.
constexpr Field left_at(Field f, int row, int right) {
    f.label_col = LEFT_LABEL;
    f.value_col = LEFT_VALUE;
    f.row = row;
    f.right = right;
    return f;
}
// Mirror of left_at(): left is the index of the neighbour in the left column. Since those fields
// come first in both tables, the L_ values are valid for either family.
constexpr Field right_at(Field f, int row, int left) {
    f.label_col = RIGHT_LABEL;
    f.value_col = RIGHT_VALUE;
    f.row = row;
    f.left = left;
    return f;
}

// The left column, the same in both families; cursor order is array order.
enum Left : int {
    // These count from 0 to 11 and index both family tables. The three battery times must stay
    // next to each other, because they are shown by looping from L_OFF_TIME to L_RESUME_TIME.
    L_FREQUENCY_RANGE, L_CHANNEL_STEP, L_BUSY_LED, L_BUSY_WARNING, L_PIP_TONE, L_MUTE_OVERRIDE,
    L_TX_TIMEOUT, L_TX_INHIBIT, L_BATTERY_SAVE, L_OFF_TIME, L_ON_TIME, L_RESUME_TIME
};

namespace d {
// The right column continues the numbering at 12. Inside this namespace a name such as SCAN_SPEED
// means the index and hides the field of the same name, which is why the table writes ::SCAN_SPEED
// for the field.
enum : int {
    SCAN_SPEED = L_RESUME_TIME + 1, SCAN_RESUME, DUAL_WATCH, SELCALL_PAUSE, A_POSITION,
    SEND_IDENT, RX_CALL_ALERT, CALL_LED, GROUP_TONE, GROUP_CALL_ALERT, SIDE_TONES, SCRAMBLER
};
// Each entry has to sit at the index its enumerator gives. Neighbours need not point back at each
// other: the right column has nothing on row 10, so MUTE_OVERRIDE leads to A_POSITION on row 9,
// and from there left leads to PIP_TONE.
constexpr Field FIELDS[] = {
    left_at(FREQUENCY_RANGE, 5, SCAN_SPEED),
    left_at(CHANNEL_STEP, 6, SCAN_RESUME),
    left_at(BUSY_LED, 7, DUAL_WATCH),
    left_at(BUSY_WARNING_TONE, 8, SELCALL_PAUSE),
    left_at(PIP_TONE, 9, A_POSITION),
    left_at(MUTE_OVERRIDE, 10, A_POSITION),
    left_at(TX_TIMEOUT, 14, CALL_LED),
    left_at(TX_INHIBIT, 15, GROUP_TONE),
    left_at(BATTERY_SAVE, 17, SIDE_TONES),
    left_at(OFF_TIME, 18, SIDE_TONES),
    left_at(ON_TIME, 19, SCRAMBLER),
    left_at(RESUME_TIME, 20, SCRAMBLER),
    right_at(::SCAN_SPEED, 5, L_FREQUENCY_RANGE),
    right_at(::SCAN_RESUME, 6, L_CHANNEL_STEP),
    right_at(::DUAL_WATCH, 7, L_BUSY_LED),
    right_at(::SELCALL_SCAN_PAUSE, 8, L_BUSY_WARNING),
    right_at(::A_POSITION, 9, L_PIP_TONE),
    right_at(::SEND_IDENT, 12, L_MUTE_OVERRIDE),
    right_at(::RX_CALL_ALERT, 13, L_TX_TIMEOUT),
    right_at(::CALL_LED, 14, L_TX_TIMEOUT),
    right_at(::GROUP_TONE, 15, L_TX_INHIBIT),
    right_at(::GROUP_CALL_ALERT, 16, L_BATTERY_SAVE),
    right_at(::SIDE_TONES, 17, L_BATTERY_SAVE),
    right_at(::SCRAMBLER, 20, L_RESUME_TIME),
};
// Catches an entry added to or dropped from one list alone, here 24 fields against a last index of
// 23. Two entries in the wrong order would pass, so the order has to be checked by eye.
static_assert(std::size(FIELDS) == SCRAMBLER + 1);
}  // namespace d

namespace a {
// This family has PTT_SCAN_CLEAR and PRIORITY_DELAY but no A_POSITION, so the indices shift:
// DUAL_WATCH is 15 here and 14 in the other table. Right column indices must therefore not be
// carried from one family to the other.
enum : int {
    SCAN_SPEED = L_RESUME_TIME + 1, SCAN_RESUME, PTT_SCAN_CLEAR, DUAL_WATCH, PRIORITY_DELAY,
    SELCALL_PAUSE, SEND_IDENT, RX_CALL_ALERT, CALL_LED, GROUP_TONE, GROUP_CALL_ALERT,
    SIDE_TONES, SCRAMBLER
};
// The scan block fills rows 5 to 10 here, so each left field on those rows has a right neighbour
// on its own row.
constexpr Field FIELDS[] = {
    left_at(FREQUENCY_RANGE, 5, SCAN_SPEED),
    left_at(CHANNEL_STEP, 6, SCAN_RESUME),
    left_at(BUSY_LED, 7, PTT_SCAN_CLEAR),
    left_at(BUSY_WARNING_TONE, 8, DUAL_WATCH),
    left_at(PIP_TONE, 9, PRIORITY_DELAY),
    left_at(MUTE_OVERRIDE, 10, SELCALL_PAUSE),
    left_at(TX_TIMEOUT, 14, CALL_LED),
    left_at(TX_INHIBIT, 15, GROUP_TONE),
    left_at(BATTERY_SAVE, 17, SIDE_TONES),
    left_at(OFF_TIME, 18, SCRAMBLER),
    left_at(ON_TIME, 19, SCRAMBLER),
    left_at(RESUME_TIME, 20, SCRAMBLER),
    right_at(::SCAN_SPEED, 5, L_FREQUENCY_RANGE),
    right_at(::SCAN_RESUME, 6, L_CHANNEL_STEP),
    right_at(::PTT_SCAN_CLEAR, 7, L_BUSY_LED),
    right_at(::DUAL_WATCH, 8, L_BUSY_WARNING),
    right_at(::PRIORITY_DELAY, 9, L_PIP_TONE),
    right_at(::SELCALL_SCAN_PAUSE, 10, L_MUTE_OVERRIDE),
    right_at(::SEND_IDENT, 12, L_TX_TIMEOUT),
    right_at(::RX_CALL_ALERT, 13, L_TX_TIMEOUT),
    right_at(::CALL_LED, 14, L_TX_TIMEOUT),
    right_at(::GROUP_TONE, 15, L_TX_INHIBIT),
    right_at(::GROUP_CALL_ALERT, 16, L_BATTERY_SAVE),
    right_at(::SIDE_TONES, 17, L_BATTERY_SAVE),
    right_at(::SCRAMBLER, 20, L_RESUME_TIME),
};
// 25 fields against a last index of 24.
static_assert(std::size(FIELDS) == SCRAMBLER + 1);
}  // namespace a

// Settled while compiling, so a program contains the page of one family. Code below this line may
// index it with the L_ names but not with the right column ones, whose values depend on the
// family.
constexpr std::span<const Field> FIELDS = family::IS_D ? std::span<const Field>(d::FIELDS)
                                                       : std::span<const Field>(a::FIELDS);

void show_battery_time_values() {
    for (int i = L_OFF_TIME; i <= L_RESUME_TIME; ++i) show_field_value(FIELDS[i]);
}

// Switching battery save on shows its three times, with the radio's defaults
// when it was off before; switching it off hides them and keeps them stored.
void battery_save_changed(int before, int after) {
    // before and after are the old and the new setting. By now the new one is stored, so the times
    // no longer count as hidden when they are drawn.
    if (after == 1) {
        // Confirming ON while it was already on must not replace times the user has set; the
        // defaults go in just on a change from another value.
        if (before != 1) {
            common_data.battery_save_off_time = DEFAULT_OFF_TIME;
            common_data.battery_save_on_time = DEFAULT_ON_TIME;
            common_data.battery_save_resume_time = DEFAULT_RESUME_TIME;
        }
        // The labels are drawn again as well, because switching off blanks the rows from the label
        // column onwards.
        for (int i = L_OFF_TIME; i <= L_RESUME_TIME; ++i) draw_label(FIELDS[i], attr_normal);
        show_battery_time_values();
    } else {
        select_attr(attr_normal);
        for (int row : BATTERY_TIME_ROWS) print_at(LEFT_LABEL, row, "                                    ");
    }
}

// The headings stand on rows that no field of their column uses in either family, so one set
// serves both. A field moved to row 13 or 16 on the left, or 11 or 19 on the right, would collide
// with them.
void draw_headings() {
    select_attr(ATTR_HEADING);
    print_at(1, 4, "< COMMON DATA >");
    print_at(1, 13, "( TX TIME )");
    print_at(1, 16, "( BATTERY SAVE TIME )");
    print_at(44, 4, "( SCAN )");
    print_at(44, 11, "( SELCALL )");
    print_at(44, 19, "( OPTION )");
}

// Also the way to restore the page after something else has covered the screen, so it builds
// everything from the model and keeps no state. The screen is cleared first, and values come after
// the labels and headings.
void draw_page1() {
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("EDIT PROGRAM");
    draw_page_number(1);
    draw_memory_line();
    draw_headings();
    draw_labels(FIELDS);
    select_attr(attr_normal);
    if constexpr (family::IS_A) print_at(LEFT_LABEL, 11, "                      ");
    print_at(LEFT_LABEL, 12, "                      ");
    draw_key_help("Esc = Back To Main Menu  , Page Down = Next Page");
    show_memory_left(0);
    draw_values(FIELDS);
    if (battery_save_off()) {
        select_attr(attr_normal);
        // Has to follow draw_values(): with battery save off, it clears whatever stands in the
        // value column of the three time rows.
        for (int row : BATTERY_TIME_ROWS) print_at(LEFT_VALUE, row, "         ");
    }
}

}  // namespace

// Gives out the same table the page runs on, so a reader of the fields sees the family's own order
// and places.
std::span<const Field> page1_fields() { return FIELDS; }

// The cursor starts on the first field although it is read-only. Page Down leads on to page 2, and
// as no page comes before this one, Page Up is set not to leave it.
int edit_page_1() {
    Page page{.fields = FIELDS, .draw = draw_page1, .first = L_FREQUENCY_RANGE,
              .next_page = edit_page_2, .pgup_returns = false};
    return run_page(page);
}
