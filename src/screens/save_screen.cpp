// SAVE PROGRAM TO DISK: the header entries and the save itself.
#include <cstring>

#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/codec.hpp"
#include "screens/save_load.hpp"
#include "storage/program_file.hpp"

namespace {

constexpr int LABEL_COLUMN = 18;
constexpr int VALUE_COLUMN = 35;

enum Item { FILE_NAME, NAME, ADDRESS, TELEPHONE, COMMENT, SAVE_FILE, ITEM_COUNT };

struct ItemLayout {
    const char* label;
    int row;            // of the label and the first value line
    int prompt;
    int first_line;     // in header_text_line order
    int lines;          // entries one after the other
};

// Indexed by Item, so the rows must keep the order of the enum. FILE NAME and SAVE FILE have no
// header lines, as each has its own function.
constexpr ItemLayout ITEMS[ITEM_COUNT] = {
    {"FILE NAME      :", 5, PROMPT_FILE_NAME, 0, 0},
    {"NAME           :", 7, PROMPT_NAME, 0, 1},
    {"ADDRESS        :", 9, PROMPT_ADDRESS, 1, ADDRESS_LINES},
    {"TELEPHONE      :", 12, PROMPT_TELEPHONE, 3, 1},
    {"COMMENT        :", 14, PROMPT_COMMENT, 4, COMMENT_LINES},
    {"SAVE FILE       ", 19, 0, 0, 0},
};

void draw_label(int item, uint8_t attr) {
    select_attr(attr);
    print_at(LABEL_COLUMN, ITEMS[item].row, ITEMS[item].label);
}

void draw_header_texts() {
    select_attr(attr_normal);
    // Relies on NAME to COMMENT being consecutive in Item.
    for (int item = NAME; item <= COMMENT; ++item)
        for (int i = 0; i < ITEMS[item].lines; ++i)
            print_at(VALUE_COLUMN, ITEMS[item].row + i, *header_text_line(program_header, ITEMS[item].first_line + i));
}

void draw_save_screen() {
    clear_screen();
    draw_title_line("SAVE PROGRAM TO DISK  ");
    draw_memory_line();
    for (int item = 0; item < ITEM_COUNT; ++item) draw_label(item, attr_normal);
    // Without a chosen name the header is reset before its base name is printed, and the other
    // texts are not drawn.
    if (!program_file_named) reset_program_header();
    select_attr(attr_normal);
    print_at(VALUE_COLUMN, ITEMS[FILE_NAME].row, program_header.program_base_name);
    if (program_file_named) draw_header_texts();
    show_memory_left(0);
    draw_key_help("Esc = Back To Main Menu");
}

// One entry on the answer line over a copy of `text`; the copy is taken
// whatever the editor returns (it is unchanged after Esc).
void enter_text(int prompt, int row, int length, int upcase, char* text) {
    // One byte longer than the longest entry and zeroed, so the copy is terminated even if the
    // header text is not. length must not exceed HEADER_TEXT_LENGTH.
    char copy[HEADER_TEXT_LENGTH + 1] = {};
    std::memcpy(copy, text, static_cast<size_t>(length));
    show_prompt(prompt);
    select_attr(attr_select);
    edit_text_field(0, ANSWER_ROW, ANSWER_COL, length, upcase, copy);
    select_attr(attr_normal);
    print_at(VALUE_COLUMN, row, copy);
    show_prompt(PROMPT_CLEAR);
    // Only length bytes go back, so the byte after the field is left alone.
    std::memcpy(text, copy, static_cast<size_t>(length));
}

void enter_file_name() {
    enter_text(PROMPT_FILE_NAME, ITEMS[FILE_NAME].row, BASE_NAME_LENGTH, 1, program_header.program_base_name);
    // Once set, this makes draw_save_screen keep the header on the next visit instead of resetting
    // it.
    program_file_named = 1;
    derive_program_file_name();
}

void enter_header_item(int item) {
    const ItemLayout& it = ITEMS[item];
    for (int i = 0; i < it.lines; ++i)
        enter_text(it.prompt, it.row + i, HEADER_TEXT_LENGTH, 0, *header_text_line(program_header, it.first_line + i));
}

// SAVE FILE; true when the screen is done.
bool save_file() {
    int answer = ask_confirm_until_answered();
    // Esc leaves the whole screen without saving, while No only goes back to the items.
    if (answer == CONFIRM_ESC) return true;
    if (answer == CONFIRM_NO) {
        show_prompt(PROMPT_CLEAR);
        return false;
    }
    // Encoding waits for the Yes, so the other answers leave the image as it was, and it precedes
    // the write so that the image is up to date by then.
    encode_image();
    int rc = write_program_file();
    if (rc == 0) return true;
    // Of the failures only -2 has a message of its own; any other nonzero result is reported as an
    // invalid file name.
    show_message(rc == -2 ? MSG_INSUFFICIENT_DISK_SPACE : MSG_INVALID_FILE_NAME);
    show_prompt(PROMPT_CLEAR);
    return false;
}

}  // namespace

void save_program() {
    draw_save_screen();
    int current = FILE_NAME, previous = FILE_NAME;
    for (;;) {
        // The order matters: when the selection has not moved, both calls draw the same label and
        // the highlight must come last.
        draw_label(previous, attr_normal);
        draw_label(current, attr_select);
        KeyWord k = read_key();
        // Noted before the keys move current, so the next pass can take the highlight off the
        // label just left.
        previous = current;
        if (k == KEY_UP) {
            if (current > FILE_NAME) --current;
        } else if (k == KEY_DOWN) {
            if (current < SAVE_FILE) ++current;
        } else if (k == KEY_ESC) {
            return;
        } else if (k == KEY_ENTER) {
            if (current == FILE_NAME)
                enter_file_name();
            else if (current == SAVE_FILE) {
                if (save_file()) return;
            } else
                enter_header_item(current);
        }
    }
}
