/*
 * Builds the dialogue and the status rows of the screens on top of the kit's printing and line
 * editors. A confirmation draws its prompt, reads one typed character and ends through
 * show_message, which either clears the message row or reports bad input. The selected attribute
 * is shared state that these functions change and do not restore.
 */
#include "frame/toolkit.hpp"

#include <string>

#include "family/family.hpp"
#include "image/model.hpp"
#include "frame/catalogue.hpp"
#include "image/memory.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "platform/speaker.hpp"

// These stay 0, meaning room left, until show_memory_left first runs.
uint16_t selcall_memory_full = 0;
uint16_t channel_memory_full = 0;
uint16_t tag_memory_full = 0;

namespace {

constexpr int MESSAGE_BEEP_HZ = 700;
constexpr int MESSAGE_BEEP_MS = 100;

// The memory line counts groups only for a family of several.
bool shows_group_data() { return program_family().group_limit > 1; }

}  // namespace

void show_prompt(int n) {
    select_attr(attr_normal);
    const char* text = prompt_text(n);
    print_at(2, PROMPT_ROW, text);
    if (n == PROMPT_CLEAR) {
        print_at(2, MESSAGE_ROW, text);
        print_at(2, ANSWER_ROW, text);
    }
}

// MSG_CLEAR returns 0 at once and leaves attr_select selected; other numbers wait for a key,
// return it and leave attr_normal.
KeyWord show_message(int n) {
    if (n != MSG_CLEAR) {
        platform::sound(MESSAGE_BEEP_HZ);
        platform::delay_ms(MESSAGE_BEEP_MS);
        platform::nosound();
    }
    select_attr(attr_warning);
    print_at(2, MESSAGE_ROW, message_text(n));
    select_attr(attr_select);
    if (n == MSG_CLEAR) return 0;
    select_attr(attr_normal);
    KeyWord k = read_key();
    print_at(2, MESSAGE_ROW, std::string(78, ' ').c_str());
    return k;
}

// The field is one character long, so a typed letter ends it without Enter. Enter on the empty
// field, F1 or another letter gives CONFIRM_INVALID.
int ask_confirm() {
    select_attr(attr_normal);
    show_prompt(PROMPT_ARE_YOU_SURE);
    char buf[2] = {0, 0};
    int rc = edit_typed_text_field(0, ANSWER_ROW, ANSWER_COL, 1, 1, buf);
    int answer = CONFIRM_INVALID;
    if (rc == EDIT_CANCELLED)
        answer = CONFIRM_ESC;
    else if (rc == EDIT_ACCEPTED && (buf[0] == 'Y' || buf[0] == 'y'))
        answer = CONFIRM_YES;
    else if (rc == EDIT_ACCEPTED && (buf[0] == 'N' || buf[0] == 'n'))
        answer = CONFIRM_NO;
    show_message(answer == CONFIRM_INVALID ? MSG_INPUT_ERROR : MSG_CLEAR);
    return answer;
}

int ask_confirm_until_answered() {
    int answer;
    do answer = ask_confirm();
    while (answer == CONFIRM_INVALID);
    return answer;
}

int ask_warning_question(const char* warning) {
    int answer;
    do {
        select_attr(attr_warning);
        print_at(2, MESSAGE_ROW, warning);
        answer = ask_confirm();
    } while (answer == CONFIRM_INVALID);
    // Also brings back attr_normal, since a valid answer left attr_select selected.
    show_prompt(PROMPT_CLEAR);
    return answer;
}

void show_memory_left(int with_tags) {
    const MemoryLeft left = memory_left();
    selcall_memory_full = left.selcall_full;
    channel_memory_full = left.channel_full;
    // Without tags shown the flag is 0, even when tag memory is full.
    tag_memory_full = with_tags == 1 && left.tag_full;

    select_attr(attr_status);
    print_atf(18, 2, "%1d", left.selcall_menus);
    print_atf(54, 2, "%3d", left.channels);
    // A family of one group has no group count: its tag count takes that place.
    const bool shows_groups = shows_group_data();
    if (shows_groups) print_atf(35, 2, "%1d", left.groups);
    if (with_tags == 1) print_atf(shows_groups ? 74 : 35, 2, "%3d", left.tags);
    select_attr(attr_normal);
}

void show_percent_completed(int percent) {
    select_attr(attr_progress);
    // The fixed width lets a smaller number overwrite a longer one.
    print_atf(30, 7, "%3d percent completed.", percent);
    platform::present();
}

void draw_title_line(const char* screen_name) {
    select_attr(attr_title);
    print_atf(1, 1, "%-12s", program_family().release_label);
    print_atf(13, 1, "\xB3  %s  \xB3    ", program_family().program_title);
    print_at(50, 1, "                               ");
    // The padded name covers columns 50 to 71, so draw_page_number, at column 65, must come after
    // this.
    print_atf(50, 1, "%-22s", screen_name);
}

void draw_page_number(int page) {
    select_attr(attr_title);
    print_atf(65, 1, "(%d/4)", page);
}

// The labels carry blanks where the numbers go, so drawing this after show_memory_left would erase
// them.
void draw_memory_line() {
    select_attr(attr_status);
    print_at(1, 2, "  Selcall Data :     ");
    print_at(22, 2, shows_group_data() ? "Group Data :     " : "                 ");
    print_at(39, 2, "Channel Data :     ");
    print_at(58, 2, "                       ");
}

