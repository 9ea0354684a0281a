// EDIT PROGRAM page 3: the selcall menus. One menu is shown at a time; the
// SELCALL NUMBER field chooses, creates and deletes menus, the other fields
// edit the menu shown.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "edit/code_entry.hpp"
#include "edit/page_fields.hpp"
#include "edit/page_tables.hpp"
#include "edit/pages.hpp"
#include "edit/tags.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/hex.hpp"
#include "image/model.hpp"
#include "image/setting_rules.hpp"
#include "image/setting_texts.hpp"

namespace {

using namespace page_fields;
namespace st = setting_texts;

// The tone frequencies (Hz) a USER tone index 0-47 selects; index 28, 1600 Hz,
// is kept when decoded but never reached by stepping.
using st::SELCALL_TONE_FREQUENCIES, st::USER_TONE_INDEXES;
// Index 28 lies inside the 0-47 range, so every step across it has to be handled by
// user_tone_step, while drawing may still look it up in the frequency table.
constexpr int SKIPPED_TONE = st::SKIPPED_USER_TONE;

constexpr int NUMBER_COL = 26;  // the menu number of SELCALL NUMBER
constexpr int NUMBER_ROW = 5;
constexpr int LEFT_COL = 3;
constexpr int RIGHT_COL = 46;
constexpr int RIGHT_VALUE_COL = 72;
constexpr int TAG_VALUE_COL = 69;
constexpr int USER_TONE_ROW = 5;
// Cuts the 27-entry field table to the family's own length. Entries a family lacks must therefore
// stand at the end of the table.
constexpr int FIELD_COUNT = family::SELCALL_PAGE_FIELDS;
constexpr uint8_t OFF_LEAD_TONE = 0xFF;
// Passed to show_memory_left throughout this page, so that the figure shown is worked out the same
// way after each edit.
constexpr int WITH_TAGS = family::HAS_TAGS ? 1 : 0;

// Page state, kept only while the page runs.
int current_menu = 0;        // always 0-7
bool menu_selected = false;  // false: no menu shown, the cursor stays on SELCALL NUMBER

// Looks up the current menu at each call. The index is valid even when no menu is in use, because
// current_menu stays within the array.
SelcallMenu& menu() { return selcall_menus[current_menu]; }
// Clamps the stored count to the array size. Code that walks or extends the list uses this value
// and not selcall_menu_count itself, so a larger stored count cannot lead past the last record.
int menus_in_use() { return std::min<int>(selcall_menu_count, MAX_SELCALL_MENUS); }

// Turns a member of SelcallMenu into a plain function that fits a field's .ref. The address is
// taken when the function is called, so one field table serves whichever menu is current.
template <uint8_t SelcallMenu::*M>
uint8_t* menu_byte() {
    return &(menu().*M);
}

// ---- value texts ----------------------------------------------------------

using st::TONE_STANDARDS, st::TONE_LENGTHS;

// The nine choices of the tone standard editor, with the standard each stores
// and the tone length it sets. CCIR-2 is CCIR with 40 ms tones.
constexpr const char* TONE_STANDARD_CHOICES[] = {"CCIR  ", "CCIR-2", "EEA   ", "ZVEI  ", "ZVEI-S",
                                                 "ZVEI-D", "ZVEI-P", "EIA   ", "USER  "};
using setting_rules::TONE_LENGTH_OF_CHOICE;
// Index of "USER  " in the nine choices above, and the upper bound for them. The stored standard
// for it is 7, not 8, because CCIR and CCIR-2 share standard 0.
constexpr int USER_CHOICE = 8;

// The settings book decides which value the editor stores for "off", and after_lead_tone_number
// compares with the constant here. If the two differed, the gap would no longer be cleared.
static_assert(OFF_LEAD_TONE == 0xFF && setting_book::LEAD_TONE_NUMBER.off == OFF_LEAD_TONE);

// ---- checks and follow-ups of the choice editors --------------------------

// Automatic identification needs a code to send.
bool accept_needs_automatic_id(int copy) { return accepted(setting_rules::auto_ident_check(menu(), copy)); }

bool accept_autocall_repeat(int copy) { return accepted(setting_rules::autocall_repeat_check(menu(), copy)); }

bool accept_post_lead_tone_gap(int copy) { return accepted(setting_rules::post_lead_tone_gap_check(menu(), copy)); }

// Declared early because the follow-ups below redraw fields of a table that itself holds pointers
// to these follow-ups.
void show_field(int number);

// Switching autocall off also clears its repeat setting, so that no repeat stays stored without
// autocall. Field 13 is AUTOCALL REPEAT, counted from 1, and is redrawn because its value changed
// without being edited.
void after_autocall_enable(int, int after) {
    if (after != 0) return;
    menu().autocall_repeat_enable = 0;
    show_field(13);
}

// A gap after the lead tone has no meaning without a lead tone, so "off" (0xFF) sets it to 0. Tone
// number 0 is a different value and leaves the gap alone. Field 24 is the gap's place in the
// table.
void after_lead_tone_number(int, int after) {
    if (after != OFF_LEAD_TONE) return;
    menu().post_lead_tone_gap = 0;
    show_field(24);
}

// ---- the editors that are not the common one ------------------------------

int choose_menu(const Field&);
int edit_tone_standard(const Field&);

// One instance per code gives every code field its own function with the signature .edit expects.
// The result is FIELD_STORED however the code entry ended.
template <SelcallCode C>
int edit_code(const Field&) {
    edit_selcall_code(current_menu, C);
    return FIELD_STORED;
}

// Tag entry can change how much memory is taken, so the figure is shown again afterwards.
int edit_call_number(const Field&) {
    edit_call_tag(current_menu);
    show_memory_left(WITH_TAGS);
    return FIELD_STORED;
}

int edit_status_number(const Field&) {
    edit_status_tag(current_menu);
    show_memory_left(WITH_TAGS);
    return FIELD_STORED;
}

// ---- the fields, in cursor order ------------------------------------------

// Left/Right jumps between the two columns (field numbers from 1; the result
// is a field index).
constexpr int right_of(int n) {
    // Family A: fields 1-10 go to 17-26, 11 and 12 to 26 and 27, and 13-16 to 27. Field 11, for
    // example, gives 11 + 15 - 1 = index 25, CALL NUMBER. Family D ends at field 24, so fields
    // 9-16 all go there.
    if (n >= 17) return NO_JUMP;
    if constexpr (family::IS_D) return (n <= 8 ? n + 16 : 24) - 1;
    return (n <= 10 ? n + 16 : n <= 12 ? n + 15 : 27) - 1;
}

// Not an exact inverse of right_of, since several left fields share one target. In family A field
// 10 jumps right to 26, but 26 jumps back to 11; field 27 returns to 13. In family D field 24
// returns to 8.
constexpr int left_of(int n) {
    if (n <= 16) return NO_JUMP;
    if constexpr (family::IS_D) return n - 16 - 1;
    return (n <= 25 ? n - 16 : n == 26 ? 11 : 13) - 1;
}

// Shortens the .ref entries of the table and is undefined right after it.
#define MENU_BYTE(name) menu_byte<&SelcallMenu::name>

// The position in this table is the field number less one. The jumps in right_of and left_of and
// the calls show_field(13) and show_field(24) rely on it, so inserting or moving an entry means
// changing those numbers too. The code fields and the two tag fields have no .ref; their values
// are drawn by other functions.
const Field FIELDS[27] = {
    {.label = st::LABEL_SELCALL_NUMBER, .label_col = LEFT_COL, .row = 5, .edit = choose_menu, .right = right_of(1)},
    {.label = st::LABEL_RX_ID_NUMBER, .label_col = LEFT_COL, .row = 6,
     .edit = edit_code<SelcallCode::rx_id_number>, .right = right_of(2)},
    {.label = st::LABEL_TX_ID_NUMBER, .label_col = LEFT_COL, .row = 7,
     .edit = edit_code<SelcallCode::tx_id_number>, .right = right_of(3)},
    {.label = st::LABEL_RX_RESET_CODE, .label_col = LEFT_COL, .row = 8,
     .edit = edit_code<SelcallCode::rx_reset_code>, .right = right_of(4)},
    {.label = st::LABEL_ACK_TO_RESET_CODE, .label_col = LEFT_COL, .row = 9,
     .edit = edit_code<SelcallCode::ack_to_reset_code>, .right = right_of(5)},
    {.label = st::LABEL_ACK_TO_CALL_CODE, .label_col = LEFT_COL, .row = 10,
     .edit = edit_code<SelcallCode::ack_to_call_code>, .right = right_of(6)},
    {.label = st::LABEL_REPEATER_ACCESS_CODE, .label_col = LEFT_COL, .row = 11,
     .edit = edit_code<SelcallCode::repeater_access_code>, .right = right_of(7)},
    {.label = st::LABEL_AUTOMATIC_ID_CODE, .label_col = LEFT_COL, .row = 12,
     .edit = edit_code<SelcallCode::automatic_id_code>, .right = right_of(8)},
    {.label = st::LABEL_EMERGENCY_CODE, .label_col = LEFT_COL, .row = 13,
     .edit = edit_code<SelcallCode::emergency_code>, .right = right_of(9)},
    book_field(setting_book::AUTO_IDENT_FORMAT, {.label_col = LEFT_COL, .row = 14, .value_col = 26, .prompt = PROMPT_AUTO_IDENT_FORMAT,
     .ref = MENU_BYTE(auto_ident_format),
     .accept = accept_needs_automatic_id, .right = right_of(10)}),
    book_field(setting_book::IDENT_REPEAT, {.label_col = LEFT_COL, .row = 15, .value_col = 26, .prompt = PROMPT_IDENT_REPEAT,
     .ref = MENU_BYTE(ident_repeat_enable), .right = right_of(11)}),
    book_field(setting_book::AUTOCALL, {.label_col = LEFT_COL, .row = 16, .value_col = 26, .prompt = PROMPT_AUTOCALL,
     .ref = MENU_BYTE(autocall_enable), .follow_up = after_autocall_enable,
     .right = right_of(12)}),
    book_field(setting_book::AUTOCALL_REPEAT, {.label_col = LEFT_COL, .row = 17, .value_col = 32, .prompt = PROMPT_AUTOCALL_REPEAT,
     .ref = MENU_BYTE(autocall_repeat_enable),
     .accept = accept_autocall_repeat, .right = right_of(13)}),
    book_field(setting_book::AUTO_IDENT_AFTER_TX, {.label_col = LEFT_COL, .row = 18, .value_col = 32, .prompt = PROMPT_AUTO_IDENT_AFTER_TX_CALL,
     .ref = MENU_BYTE(auto_ident_after_tx_call),
     .accept = accept_needs_automatic_id, .right = right_of(14)}),
    book_field(setting_book::RX_AFTER_IDENT, {.label_col = LEFT_COL, .row = 19, .value_col = 32, .prompt = PROMPT_RX_AFTER_SEND_IDENT,
     .ref = MENU_BYTE(rx_enable_after_send_ident), .right = right_of(15)}),
    book_field(setting_book::TX_AFTER_IDENT, {.label_col = LEFT_COL, .row = 20, .value_col = 32, .prompt = PROMPT_TX_AFTER_SEND_IDENT,
     .ref = MENU_BYTE(tx_enable_after_send_ident), .right = right_of(16)}),
    {.label = st::LABEL_TONE_STANDARD, .label_col = RIGHT_COL, .row = 4, .value_col = RIGHT_VALUE_COL,
     .ref = MENU_BYTE(selcall_tone_standard), .choices = TONE_STANDARDS, .edit = edit_tone_standard,
     .left = left_of(17)},
    book_field(setting_book::TONE_LENGTH, {.label_col = RIGHT_COL, .row = 6, .value_col = RIGHT_VALUE_COL,
     .prompt = PROMPT_TONE_LENGTH, .ref = MENU_BYTE(tone_length), .left = left_of(18)}),
    book_field(setting_book::LEAD_IN_DELAY, {.label_col = RIGHT_COL, .row = 7, .value_col = RIGHT_VALUE_COL,
     .prompt = PROMPT_LEAD_IN_DELAY, .ref = MENU_BYTE(lead_in_delay), .blank = 4,
     .left = left_of(19)}),
    book_field(setting_book::LEAD_OUT_DELAY, {.label_col = RIGHT_COL, .row = 8, .value_col = RIGHT_VALUE_COL,
     .prompt = PROMPT_LEAD_OUT_DELAY, .ref = MENU_BYTE(lead_out_delay), .blank = 4,
     .left = left_of(20)}),
    book_field(setting_book::TRANSPOND_DELAY, {.label_col = RIGHT_COL, .row = 9, .value_col = RIGHT_VALUE_COL,
     .prompt = PROMPT_TRANSPOND_DELAY, .ref = MENU_BYTE(transpond_delay), .blank = 4,
     .left = left_of(21)}),
    book_field(setting_book::AUTO_RESET_TIME, {.label_col = RIGHT_COL, .row = 10, .value_col = RIGHT_VALUE_COL,
     .prompt = PROMPT_AUTO_RESET_TIME, .ref = MENU_BYTE(auto_reset_time), .blank = 3, .left = left_of(22)}),
    book_field(setting_book::LEAD_TONE_NUMBER, {.label_col = RIGHT_COL, .row = 11, .value_col = RIGHT_VALUE_COL,
     .prompt = PROMPT_LEAD_TONE_NUMBER, .ref = MENU_BYTE(lead_tone_number), .follow_up = after_lead_tone_number,
     .left = left_of(23)}),
    book_field(setting_book::POST_LEAD_TONE_GAP, {.label_col = RIGHT_COL, .row = 12, .value_col = RIGHT_VALUE_COL,
     .prompt = PROMPT_POST_LEAD_TONE_GAP, .ref = MENU_BYTE(post_lead_tone_gap),
     .accept = accept_post_lead_tone_gap, .left = left_of(24)}),
    // Family A only (the page's span ends before them in family D).
    book_field(setting_book::EMERGENCY_PAGER, {.label_col = RIGHT_COL, .row = 13, .value_col = RIGHT_VALUE_COL,
     .prompt = PROMPT_EMERGENCY_PAGER, .ref = MENU_BYTE(emergency_pager_select),
     .left = left_of(25)}),
    {.label = "CALL NUMBER(00-99)   :", .label_col = RIGHT_COL, .row = 15, .edit = edit_call_number,
     .left = left_of(26)},
    {.label = "STATUS NUMBER(0-9)   :", .label_col = RIGHT_COL, .row = 17, .edit = edit_status_number,
     .left = left_of(27)},
};

#undef MENU_BYTE

// Drawing, cursor movement and page3_fields all take the table through this span, which keeps
// family D away from the last three entries.
std::span<const Field> page_fields_in_use() { return std::span<const Field>(FIELDS, FIELD_COUNT); }

void show_field(int number) { show_field_value(FIELDS[number - 1]); }

// ---- drawing --------------------------------------------------------------

void draw_page() {
    // Draws the fixed parts only. Clearing the screen also removes the values, so a caller that
    // has a menu to show must follow with show_menu_number and show_menu.
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("EDIT PROGRAM");
    draw_page_number(3);
    draw_memory_line();
    if constexpr (family::IS_A) {
        select_attr(attr_status);
        print_at(58, 2, "Status+Call :          ");
    }
    select_attr(ATTR_HEADING);
    print_at(1, 4, "< SELCALL DATA >");
    draw_labels(page_fields_in_use());
    select_attr(attr_normal);
    // The tone frequency line is not a field and the cursor cannot reach it, so draw_labels does
    // not cover it and its label is printed here.
    print_at(RIGHT_COL, USER_TONE_ROW, st::LABEL_TONE_FREQUENCY);
    // The tag texts sit on the rows below CALL NUMBER and STATUS NUMBER and are no fields either.
    if constexpr (family::IS_A) {
        print_at(RIGHT_COL, 16, st::LABEL_CALL_TAG);
        print_at(RIGHT_COL, 18, st::LABEL_STATUS_TAG);
    }
    draw_key_help("Esc = Back To Main Menu  , Page Down = Next Page  ,  Page Up = Previous Page");
}

// Menus are counted from 0 inside and from 1 on the screen. One digit is enough, since the highest
// index is 7.
void show_menu_number() {
    select_attr(attr_normal);
    print_atf(NUMBER_COL, NUMBER_ROW, "%1d", current_menu + 1);
}

// The values of the current menu at all value places but the menu number.
void show_menu() {
    select_attr(attr_normal);
    draw_values(page_fields_in_use());
    // draw_values works from the field table, which holds no value source for the codes, so they
    // are drawn one by one here.
    for (int c = 0; c < SELCALL_CODE_COUNT; ++c) show_selcall_code(current_menu, static_cast<SelcallCode>(c));
    select_attr(attr_normal);
    // Blanks the digit and frequency that enter_user_tones may have left here for the menu shown
    // before.
    print_at(RIGHT_VALUE_COL, USER_TONE_ROW, "      ");
    // The tag numbers and texts on these four rows belong to the last entry made, so they are
    // wiped when another menu appears.
    if constexpr (family::IS_A) {
        print_at(TAG_VALUE_COL, 15, "  ");
        print_at(TAG_VALUE_COL, 16, "        ");
        print_at(TAG_VALUE_COL, 17, "  ");
        print_at(TAG_VALUE_COL, 18, "        ");
    }
}

// Makes the first menu current, or none when there are no menus.
void select_first_menu() {
    // With no menus the index still goes back to 0, nothing is drawn, and move_on_page holds the
    // cursor until choose_menu selects one.
    current_menu = 0;
    menu_selected = menus_in_use() > 0;
    if (!menu_selected) return;
    show_menu_number();
    show_menu();
}

// The page's draw callback. The screen must be cleared and labelled before the values go on it.
// Because it ends in select_first_menu, drawing through this callback returns to menu 1; code that
// wants to keep the current menu calls draw_page instead.
void enter_page() {
    draw_page();
    show_memory_left(WITH_TAGS);
    select_first_menu();
}

// ---- the menu list --------------------------------------------------------

void delete_menu(int m) {
    // Expects m to be a menu in use, so the count is at least 1 and count - 1 cannot wrap round.
    // Tags and channels refer to menus by number, so they have to be adjusted together with the
    // list.
    const int count = menus_in_use();
    // Moves the later menus down one place. With 5 menus and m = 2, records 3, 4 and 5 go to 2, 3
    // and 4. The second condition stops the copy from reading past the array when all 8 are in
    // use.
    for (int k = m; k < count && k + 1 < MAX_SELCALL_MENUS; ++k) selcall_menus[k] = selcall_menus[k + 1];
    // With a full list nothing can be moved into the last record, which would otherwise remain as
    // a copy of the one before it.
    if (count == MAX_SELCALL_MENUS) reset_selcall_menu(MAX_SELCALL_MENUS - 1);
    selcall_menu_count = static_cast<uint16_t>(count - 1);
    remove_menu_tags(m);
    // Channels keep the menu they used under its new number; those of the
    // deleted menu lose selcall, and with it their emergency channel role.
    for (int g = 0; g < group_count && g < GROUP_RECORDS; ++g) {
        // Both loops are bounded by the array size as well as by the stored count, so a count that
        // is too large cannot lead outside the records.
        GroupRecord& group = groups[g];
        for (int c = 0; c < group.channel_count && c < CHANNELS_PER_GROUP; ++c) {
            ChannelRecord& ch = group.channels[c];
            // Channels hold the menu index from 0, the same counting as m. After deleting m = 2, a
            // channel on 5 goes to 4, one on 1 stays, and one on 2 is released below.
            if (ch.selcall_menu_number > m) {
                --ch.selcall_menu_number;
            } else if (ch.selcall_menu_number == m) {
                // Menu number 0 is also a real menu, the first one, so it is selcall_enable that
                // marks the channel as having none.
                ch.selcall_enable = 0;
                ch.selcall_menu_number = 0;
                if (ch.emergency_channel_flag == 1) {
                    ch.emergency_channel_flag = 0;
                    // The group records its emergency channel separately from the flag in the
                    // channel. Both are cleared, or the group would still name a channel that has
                    // lost the role.
                    group.emergency_channel = NOT_SET;
                }
            }
        }
    }
}

// Menus are offered as 1 and up, which leaves 0 free for "D" and puts it between the highest
// choice and 1 when stepping round.
constexpr int DELETE_CHOICE = 0;

void show_menu_choice(int v) {
    select_attr(attr_select);
    if (v == DELETE_CHOICE)
        print_at(ENTRY_COL, ENTRY_ROW, "D");
    else
        print_atf(ENTRY_COL, ENTRY_ROW, "%d", v);
}

void ask_and_delete_menu() {
    show_prompt(PROMPT_CLEAR);
    int answer;
    // Repeats the question until it is answered with yes or no; any other result is ignored.
    do answer = ask_confirm();
    while (answer != CONFIRM_YES && answer != CONFIRM_NO);
    show_prompt(PROMPT_CLEAR);
    if (answer == CONFIRM_NO) return;
    delete_menu(current_menu);
    // Cleared before the redraw, so that deleting the last menu leaves an empty page with the
    // cursor locked. If menus remain, select_first_menu sets it again and shows menu 1, not the
    // neighbour of the deleted one.
    menu_selected = false;
    draw_page();
    if (menus_in_use() > 0) {
        show_memory_left(WITH_TAGS);
        select_first_menu();
    }
}

// SELCALL NUMBER: 1 to the menus in use, the next new one while there is room,
// and D to delete the menu shown.
int choose_menu(const Field&) {
    const int count = menus_in_use();
    // The highest number on offer. With 3 menus it is 4 while memory remains and 3 when it is
    // full; with 8 menus it stays 8.
    const int limit = std::min(MAX_SELCALL_MENUS, selcall_memory_full ? count : count + 1);
    int v = current_menu + 1;
    if (v > limit) v = DELETE_CHOICE;  // no menu yet and no room for one
    show_prompt(PROMPT_SELCALL_NUMBER);
    show_menu_choice(v);
    for (;;) {
        KeyWord k = read_key();
        if (k == KEY_LEFT) {
            // The choices form a ring of D and 1 to limit. With limit 4, Left from D gives 4 and
            // Right from 4 gives D. With limit 0, D is the sole choice and both keys stay on it.
            v = v > 0 ? v - 1 : limit;
        } else if (k == KEY_RIGHT) {
            v = (v >= limit || v == MAX_SELCALL_MENUS) ? DELETE_CHOICE : v + 1;
        } else if (k == KEY_ESC) {
            // Esc drops the choice on the entry line; the current menu and its values stay as they
            // were.
            show_prompt(PROMPT_CLEAR);
            break;
        } else if (k == KEY_ENTER && v == DELETE_CHOICE) {
            // A menu has to be on the page before it can be deleted, which also guarantees
            // delete_menu a valid index and a count above 0.
            if (menu_selected) {
                ask_and_delete_menu();
            } else {
                show_message(MSG_DELETE_ERROR);
                show_prompt(PROMPT_CLEAR);
            }
            break;
        } else if (k == KEY_ENTER) {
            select_attr(attr_normal);
            // Choosing the number after the last one creates a menu: with 3 in use, v = 4 raises
            // the count to 4. The menu starts with what its record already holds, as nothing but
            // the count is written here.
            if (v - 1 == count) selcall_menu_count = static_cast<uint16_t>(count + 1);
            menu_selected = true;
            current_menu = v - 1;
            // current_menu must be set first, because both functions read it to find what to show.
            show_menu_number();
            show_menu();
            show_prompt(PROMPT_CLEAR);
            break;
        }
        show_menu_choice(v);
    }
    // Reached after Esc, deletion and selection alike. Creating or deleting a menu changes the
    // memory figure.
    show_memory_left(WITH_TAGS);
    return FIELD_STORED;
}

// ---- tone standard and USER tones -----------------------------------------

char tone_digit_name(int d) { return hex_digit_char(d); }

// Steps round 0-47 and passes over index 28: Right from 27 gives 29, Left from 29 gives 27, Left
// from 0 gives 47. A stored 28 is left by the ordinary step, to 27 or 29.
int user_tone_step(int v, KeyWord k) {
    if (k == KEY_LEFT) return v == 0 ? USER_TONE_INDEXES - 1 : v == SKIPPED_TONE + 1 ? SKIPPED_TONE - 1 : v - 1;
    if (k == KEY_RIGHT) return v == USER_TONE_INDEXES - 1 ? 0 : v == SKIPPED_TONE - 1 ? SKIPPED_TONE + 1 : v + 1;
    return v;
}

// A decoded image may hold any byte here; the entry starts such a digit from
// the first tone.
int stored_user_tone(int d) { return user_tones[d] < USER_TONE_INDEXES ? user_tones[d] : 0; }

bool repeats_earlier_digit(int d, int v) { return setting_rules::user_tone_repeats(user_tones, d, v); }

// One tone for each of the 15 digits 0-E; only accepting digit E ends it.
void enter_user_tones() {
    // The header has no increment: d moves on only at the end of an accepted entry. The tones are
    // one table outside the menu records, so a change here is not limited to the current menu.
    for (int d = 0; d < USER_TONE_COUNT;) {
        int v = stored_user_tone(d);
        show_prompt(PROMPT_TONE_FREQUENCY);
        select_attr(attr_select);
        char name[2] = {tone_digit_name(d), 0};
        print_at(7, ENTRY_ROW, name);
        for (;;) {
            select_attr(attr_select);
            print_at(ENTRY_COL, ENTRY_ROW, SELCALL_TONE_FREQUENCIES[v]);
            // Keys other than Left, Right and Enter just redraw the tone. Esc has no branch, so
            // the entry cannot be left halfway.
            KeyWord k = read_key();
            if (k == KEY_LEFT || k == KEY_RIGHT) {
                v = user_tone_step(v, k);
            } else if (k == KEY_ENTER) {
                break;
            }
        }
        // Tested before the store, so a refused tone does not reach user_tones, while the digits
        // accepted before it are already written.
        if (repeats_earlier_digit(d, v)) {
            show_message(MSG_SET_USER_FREQUENCY);
            continue;  // the same digit again, from its stored tone
        }
        user_tones[d] = static_cast<uint8_t>(v);
        select_attr(attr_normal);
        // The digit and its tone appear beside the label as confirmation, each accepted digit
        // replacing the one before.
        print_at(RIGHT_VALUE_COL, USER_TONE_ROW, name);
        print_at(RIGHT_VALUE_COL + 2, USER_TONE_ROW, SELCALL_TONE_FREQUENCIES[v]);
        show_prompt(PROMPT_CLEAR);
        ++d;
    }
}

// Turns the stored standard into a choice: 0 gives 0, 1 gives 2 and 7 gives 8, with values above 7
// treated as CCIR. Choice 1 is not returned, because CCIR-2 is stored as standard 0 too; such a
// menu opens on CCIR and differs just in its tone length.
int tone_standard_choice() {
    const int s = menu().selcall_tone_standard;
    return s == 0 || s > 7 ? 0 : s + 1;
}

// The store function of TONE_STANDARD_EDITOR. It prints the results itself, since that editor
// field has no place on the page. The range check comes first because c indexes two tables.
void apply_tone_standard_choice(int c) {
    if (c < 0 || c > USER_CHOICE) return;
    SelcallMenu& m = menu();
    // Every choice sets the tone length anew, replacing a length chosen earlier in the TONE LENGTH
    // field.
    m.tone_length = TONE_LENGTH_OF_CHOICE[c];
    select_attr(attr_normal);
    print_at(RIGHT_VALUE_COL, 4, TONE_STANDARD_CHOICES[c]);
    print_at(RIGHT_VALUE_COL, 6, TONE_LENGTHS[m.tone_length]);
    if (c == USER_CHOICE) {
        user_tone_menu = 1;
        // Runs through all 15 digits before the standard is stored below.
        enter_user_tones();
    } else {
        print_at(RIGHT_VALUE_COL, USER_TONE_ROW, "      ");
    }
    // The reverse of tone_standard_choice: 0 and 1 both store 0, 2 stores 1, and USER, choice 8,
    // stores 7.
    m.selcall_tone_standard = static_cast<uint8_t>(c == 0 ? 0 : c - 1);
}

// The page's own field shows the stored standard through TONE_STANDARDS, but editing offers nine
// choices that do not match those values one to one. This second field holds the choices and
// converts through its load and store functions; it is not part of the page's table.
const Field TONE_STANDARD_EDITOR = {.prompt = PROMPT_TONE_STANDARD,
                                    .load = tone_standard_choice,
                                    .store = apply_tone_standard_choice,
                                    .choices = TONE_STANDARD_CHOICES,
                                    .step = range(0, USER_CHOICE)};

int edit_tone_standard(const Field&) { return edit_value(TONE_STANDARD_EDITOR); }

// ---- the page -------------------------------------------------------------

int move_on_page(int current, KeyWord key) {
    if (!menu_selected) return current;  // locked on SELCALL NUMBER
    return move_cursor(page_fields_in_use(), current, key);
}

// F1 opens the tag screen for the current menu, provided there is one. The page is then rebuilt
// piece by piece and not through enter_page, which would go back to menu 1. Other keys are ignored
// and the page goes on.
int on_other_key(KeyWord key, int&) {
    if constexpr (family::IS_A) {
        if (key == KEY_F1 && menus_in_use() > 0) {
            show_tag_screen(current_menu);
            draw_page();
            show_memory_left(WITH_TAGS);
            show_menu_number();
            show_menu();
        }
    }
    return KEEP_RUNNING;
}

}  // namespace

int edit_page_3() {
    Page page;
    page.fields = page_fields_in_use();
    // enter_page and not draw_page, so that the first menu is selected and its values appear with
    // the labels.
    page.draw = enter_page;
    // Starts on SELCALL NUMBER, the one field that works without a menu and the one move_on_page
    // locks the cursor to.
    page.first = 0;
    page.next_page = edit_page_4;
    page.move = move_on_page;
    page.on_key = on_other_key;
    return run_page(page);
}

std::span<const Field> page3_fields() { return page_fields_in_use(); }
