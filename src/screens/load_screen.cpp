// LOAD PROGRAM FROM DISK: the file list, the picker and the load itself.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "link/radio_steps.hpp"
#include "screens/save_load.hpp"
#include "storage/program_file.hpp"

namespace {

constexpr int NAME_COLUMN = 19;
constexpr int NAME_ROW = 5;

constexpr int LIST_FIRST_ROW = 13;
constexpr int LIST_ROWS = 9;
constexpr int LIST_COLUMNS[] = {7, 21, 35, 49, 63};
// Five columns by nine rows give room for 45 names. The list stops there, while the picker steps
// through every file.
constexpr int LIST_PER_ROW = sizeof LIST_COLUMNS / sizeof LIST_COLUMNS[0];
constexpr int LIST_MAX = LIST_ROWS * LIST_PER_ROW;

constexpr int HEADER_LABEL_COLUMN = 30;
constexpr int HEADER_VALUE_COLUMN = 42;

constexpr char BLANK_NAME[] = "        ";
constexpr char LOADING_BLANKS[] = "               ";  // over "DATA LOADING !!"

using NameBuffer = char[BASE_NAME_LENGTH + 1];

void set_name(NameBuffer& buffer, const std::string& base) {
    // Blanks and terminator go in first, so a short name ends up padded with spaces and an empty
    // one all blank, which pick_program_file tests for. A longer name is cut at BASE_NAME_LENGTH.
    std::memcpy(buffer, BLANK_NAME, sizeof BLANK_NAME);
    std::memcpy(buffer, base.data(), std::min(base.size(), static_cast<size_t>(BASE_NAME_LENGTH)));
}

void draw_item(uint8_t attr) {
    select_attr(attr);
    print_at(2, NAME_ROW, "FILE NAME     :");
}

void draw_load_screen() {
    clear_screen();
    draw_title_line("LOAD PROGRAM FROM DISK");
    select_attr(attr_normal);
    draw_item(attr_normal);
    print_at(7, 11, "FILE NAME");
    print_at(NAME_COLUMN, NAME_ROW, "NONAME   ");
    draw_key_help("Esc = Back To Main Menu");
    list_program_files();
}

// Writes a header text of exactly 30 cells, whatever bytes the file held.
void print_header_text(int x, int y, const char* text) {
    char cells[HEADER_TEXT_LENGTH + 1];
    // Zero bytes become spaces because a string ends at the first one, which would leave older
    // text in the cells behind it. The source needs no terminator, as only HEADER_TEXT_LENGTH
    // bytes are read.
    for (int i = 0; i < HEADER_TEXT_LENGTH; ++i) cells[i] = text[i] == '\0' ? ' ' : text[i];
    cells[HEADER_TEXT_LENGTH] = '\0';
    print_at(x, y, cells);
}

void blank_loading_note() {
    select_attr(attr_normal);
    print_at(5, 8, LOADING_BLANKS);
}

// A family that checks the data's kind takes the other family's data only
// when the user says so.
bool data_kind_accepted() {
    if (family::THIS_FAMILY.checks_data_kind && !is_family_d_data(loaded_program.image))
        return ask_warning_question(WARNING_OTHER_FAMILY_DATA) == CONFIRM_YES;
    return true;
}

void show_loading_note() {
    select_attr(attr_select);
    print_at(5, 8, "DATA LOADING !!");
}

// The kind check looks at loaded_program, so it follows the read, and it precedes
// accept_loaded_program so that a refused file never gets that far. Each way out wipes the loading
// note.
void load_chosen_file() {
    if (read_program_file(show_loading_note) != 0) {
        show_message(MSG_LOAD_ERROR);
        show_prompt(PROMPT_CLEAR);
        blank_loading_note();
        return;
    }
    if (!data_kind_accepted()) {
        blank_loading_note();
        return;
    }
    accept_loaded_program();
    show_prompt(PROMPT_CLEAR);
    show_loaded_header();
    blank_loading_note();
}

}  // namespace

void list_program_files() {
    select_attr(attr_normal);
    std::vector<std::string> names = program_file_names();
    for (int i = 0; i < LIST_MAX && i < static_cast<int>(names.size()); ++i) {
        std::string shown = names[static_cast<size_t>(i)] + "    ";  // the extension blanked
        // Names fill a row from left to right before the next one: index 7 goes to column 35 of
        // row 14.
        print_at(LIST_COLUMNS[i % LIST_PER_ROW], LIST_FIRST_ROW + i / LIST_PER_ROW, shown.c_str());
    }
}

// Returns -1 on Esc, before the header or the named flag is touched, and 0 once a name is set.
// With no files on disk the picking is skipped and the name becomes NONAME.
int pick_program_file() {
    NameBuffer name;
    set_name(name, "");
    std::vector<std::string> files = program_file_names();
    if (!files.empty()) {
        size_t shown = 0;
        show_prompt(PROMPT_PICK_FILE);
        select_attr(attr_select);
        set_name(name, files[shown]);
        print_at(ANSWER_COL, ANSWER_ROW, name);
        for (bool picking = true; picking;) {
            KeyWord k = read_key();
            if (k == KEY_ESC) return -1;
            if (k == KEY_UP || k == KEY_DOWN || k == KEY_LEFT || k == KEY_RIGHT) {
                // Any arrow key steps forward, and the remainder wraps past the end: with three
                // files, 0, 1, 2, 0. The list is not empty here, so the divisor is never zero.
                shown = (shown + 1) % files.size();
                set_name(name, files[shown]);
                // The name from the list is not padded, so the old one is blanked first or its
                // tail could stay visible.
                print_at(ANSWER_COL, ANSWER_ROW, BLANK_NAME);
                print_at(ANSWER_COL, ANSWER_ROW, files[shown].c_str());
            } else if (k == KEY_ENTER) {
                select_attr(attr_normal);
                set_name(name, files[shown]);
                show_prompt(PROMPT_CLEAR);
                picking = false;
            } else if (k == KEY_F1) {
                // F1 drops the offered name; left blank, it turns into NONAME below.
                show_prompt(PROMPT_CLEAR);
                set_name(name, "");
                picking = false;
            } else if (k == KEY_F2) {
                show_prompt(PROMPT_CLEAR);
                show_prompt(PROMPT_FILE_NAME);
                select_attr(attr_select);
                // The editor works on the name on offer, and its result is not looked at: whatever
                // the buffer holds afterwards is taken.
                edit_text_field(0, ANSWER_ROW, ANSWER_COL, BASE_NAME_LENGTH, 1, name);
                show_prompt(PROMPT_CLEAR);
                picking = false;
            }
        }
    }
    if (std::memcmp(name, BLANK_NAME, BASE_NAME_LENGTH) == 0) set_name(name, "NONAME");
    program_file_named = 1;
    select_attr(attr_normal);
    print_at(NAME_COLUMN, NAME_ROW, BLANK_NAME);
    print_at(NAME_COLUMN, NAME_ROW, name);
    show_prompt(PROMPT_CLEAR);
    // The terminator is copied along with the name. This comes before derive_program_file_name,
    // which takes no argument and so depends on the header already holding the new name.
    std::memcpy(program_header.program_base_name, name, sizeof name);
    derive_program_file_name();
    return 0;
}

void show_loaded_header() {
    select_attr(attr_normal);
    print_at(HEADER_LABEL_COLUMN, 3, "DATE      :");
    print_at(HEADER_LABEL_COLUMN, 4, "NAME      :");
    print_at(HEADER_LABEL_COLUMN, 5, "ADDRESS   :");
    print_at(HEADER_LABEL_COLUMN, 7, "TELEPHONE :");
    print_at(HEADER_LABEL_COLUMN, 8, "COMMENT   :");
    print_header_text(HEADER_VALUE_COLUMN, 3, loaded_date);
    // Line i stands on row 4 + i: the name on 4, the address on 5 and 6, the telephone on 7 and
    // the comment from 8. That is why the labels above skip row 6.
    for (int i = 0; i < HEADER_TEXT_LINES; ++i)
        print_header_text(HEADER_VALUE_COLUMN, 4 + i, *header_text_line(program_header, i));
}

// Esc ends the screen at any of its three stages: here, in the picker or at the question. After a
// No, a failed load or a finished one, the loop goes back to the item, so another file can be
// chosen.
void load_program() {
    draw_load_screen();
    for (;;) {
        draw_item(attr_select);
        KeyWord k = read_key();
        if (k == KEY_ESC) return;
        if (k != KEY_ENTER) continue;
        if (pick_program_file() != 0) return;
        int answer = ask_confirm_until_answered();
        show_prompt(PROMPT_CLEAR);
        if (answer == CONFIRM_ESC) return;
        if (answer == CONFIRM_YES) load_chosen_file();
    }
}
