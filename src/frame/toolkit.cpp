#include "frame/toolkit.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "family/family.hpp"
#include "frame/catalogue.hpp"
#include "image/bytemap.hpp"
#include "image/model.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "platform/speaker.hpp"

uint8_t attr_progress = 0x0E;
uint8_t attr_normal = 0x07;
uint8_t attr_warning = 0x84;
uint8_t attr_select = 0x1F;
uint8_t attr_status = 0x70;
uint8_t attr_title = 0x30;

uint16_t selcall_memory_full = 0;
uint16_t channel_memory_full = 0;
uint16_t tag_memory_full = 0;

namespace {

constexpr int MESSAGE_ROW = 22;
constexpr int PROMPT_ROW = 23;
constexpr int ANSWER_ROW = 24;
constexpr int MESSAGE_BEEP_HZ = 700;
constexpr int MESSAGE_BEEP_MS = 100;
constexpr int FIELD_COPY = 80;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Step 4 of read_key: extended keys keep their character only when it is a
// digit or punctuation typed on the keypad.
KeyWord fold_extended_key(KeyWord w) {
    if (static_cast<int16_t>(w) < 0x4800) return w;
    int c = w & 0xFF;
    bool keep = is_digit(c) || (c >= 0x20 && c <= 0x2F) || w == 0x7D5C || w == 0x735F || w == 0x7D7C;
    return keep ? w : static_cast<KeyWord>(w & 0xFF00);
}

bool bad_geometry(int row, int col, int len) {
    // Values below 1 would leave the screen and the work copy as surely as the
    // ones above the edges do.
    return row < 1 || row > 25 || col < 1 || col > 80 || len < 1 || col + len > 80;
}

// F1 and Esc leave a line editor with the cursor hidden; 0 for other keys.
int leaving_key(KeyWord k) {
    if (k != KEY_F1 && k != KEY_ESC) return 0;
    hide_cursor();
    return k == KEY_F1 ? EDIT_F1 : EDIT_CANCELLED;
}

void echo_char(int x, int y, char c) {
    char text[2] = {c, 0};
    print_at(x, y, text);
}

}  // namespace

void set_screen_scheme(bool monochrome) {
    if (monochrome) {
        attr_progress = 0x0F;
        attr_normal = 0x0F;
        attr_warning = 0x8F;
        attr_select = 0x70;
        attr_status = 0x70;
        attr_title = 0x70;
    } else {
        attr_progress = 0x0E;
        attr_normal = 0x07;
        attr_warning = 0x84;
        attr_select = 0x1F;
        attr_status = 0x70;
        attr_title = 0x30;
    }
}

void print_at(int x, int y, const char* text) {
    platform::goto_xy(x, y);
    platform::put_text(text);
}

void print_atf(int x, int y, const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    print_at(x, y, buf);
}

void select_attr(uint8_t attr) { platform::set_attr(attr); }
// Whatever attribute the screen before left selected (the selection bar's,
// after a menu or a confirmation), a screen starts on the normal background.
void clear_screen() {
    select_attr(attr_normal);
    platform::clear_screen();
}
void hide_cursor() { platform::set_cursor_shape(platform::CursorShape::hidden); }
void show_cursor() { platform::set_cursor_shape(platform::CursorShape::block); }

KeyWord read_key() {
    platform::flush_keys();
    KeyWord w = platform::wait_key();
    if (w == KEY_KEYPAD_ENTER) w = KEY_ENTER;
    return fold_extended_key(w);
}

void show_prompt(int n) {
    select_attr(attr_normal);
    const char* text = prompt_text(n);
    print_at(2, PROMPT_ROW, text);
    if (n == PROMPT_CLEAR) {
        print_at(2, MESSAGE_ROW, text);
        print_at(2, ANSWER_ROW, text);
    }
}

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

int ask_confirm() {
    select_attr(attr_normal);
    show_prompt(PROMPT_ARE_YOU_SURE);
    char buf[2] = {0, 0};
    int rc = edit_text_field(0, ANSWER_ROW, 10, 1, 1, buf);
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
    show_prompt(PROMPT_CLEAR);
    return answer;
}

int edit_text_field(int mode, int row, int col, int len, int upcase, char* buf) {
    show_cursor();
    if ((mode != 0 && mode != 1) || bad_geometry(row, col, len)) return EDIT_BAD_GEOMETRY;
    char copy[FIELD_COPY + 1] = {};
    std::memcpy(copy, buf, len);
    print_at(col, row, copy);  // up to the first NUL
    int p = col, i = 0;
    while (i < len) {
        platform::goto_xy(p, row);
        KeyWord k = read_key();
        if (int left = leaving_key(k)) return left;
        if (k == KEY_LEFT || k == KEY_BACKSPACE) {
            if (i > 0) --i, --p;
            continue;
        }
        if (k == KEY_RIGHT) {
            ++i, ++p;
            continue;
        }
        if (k == KEY_ENTER) break;
        int c = k & 0xFF;
        bool accepted = mode == 0 ? (c >= 0x20 && c <= 0x7D) : is_digit(c);
        if (!accepted) continue;
        if (mode == 0 && upcase == 1 && c >= 'a' && c <= 'z') c -= 'a' - 'A';
        echo_char(p, row, static_cast<char>(c));
        copy[i] = static_cast<char>(c);
        ++i, ++p;
    }
    std::memcpy(buf, copy, len);
    hide_cursor();
    return EDIT_ACCEPTED;
}

int edit_decimal_field(int row, int col, int len, int point_pos, char* buf) {
    show_cursor();
    // A point beyond the field would be stored outside it.
    if (bad_geometry(row, col, len) || point_pos <= 1 || point_pos >= len) return EDIT_BAD_GEOMETRY;
    char copy[FIELD_COPY + 1] = {};
    std::memcpy(copy, buf, len);
    copy[point_pos - 1] = '.';
    print_at(col, row, copy);
    const int point_col = col + point_pos - 1;
    int p = col;
    while (p < col + len) {
        platform::goto_xy(p, row);
        KeyWord k = read_key();
        if (int left = leaving_key(k)) return left;
        if (k == KEY_LEFT || k == KEY_BACKSPACE) {
            if (p > col) {
                --p;
                if (p == point_col) --p;
            }
            continue;
        }
        if (k == KEY_RIGHT) {
            ++p;
            if (p == point_col) ++p;
            continue;
        }
        if (k == KEY_ENTER) break;
        int c = k & 0xFF;
        if (!is_digit(c)) continue;
        echo_char(p, row, static_cast<char>(c));
        copy[p - col] = static_cast<char>(c);
        ++p;
        if (p == point_col) ++p;
    }
    std::memcpy(buf, copy, len);
    hide_cursor();
    return EDIT_ACCEPTED;
}

char hex_digit_char(int n) { return "0123456789ABCDEF"[n & 0x0F]; }

int hex_digit_value(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' ? u - 55 : u - 48;
}

void show_memory_left(int with_tags) {
    selcall_memory_full = channel_memory_full = tag_memory_full = 0;
    int used = bytemap::VARIABLE_AREA_START;
    for (int m = 0; m < selcall_menu_count && m < MAX_SELCALL_MENUS; ++m)
        used += bytemap::menu_record_span(selcall_menus[m].status_tag_count, selcall_menus[m].call_tag_count);
    for (int g = 0; g < group_count && g < GROUP_RECORDS; ++g)
        used += bytemap::CHANNEL_RECORD_SIZE * groups[g].channel_count;
    const int free = IMAGE_SIZE - used;

    select_attr(attr_status);
    int m = MAX_SELCALL_MENUS - selcall_menu_count;
    if (60 * m <= free) {
        print_atf(18, 2, "%1d", m);
    } else {
        print_atf(18, 2, "%1d", free / 60);
        if (free / 60 <= 0) selcall_memory_full = 1;
    }

    int k = family::CHANNEL_LIMIT - total_channel_count;
    if (16 * k <= free) {
        print_atf(54, 2, "%3d", k);
    } else {
        print_atf(54, 2, "%3d", free / 16);
        if (free / 16 <= 0) channel_memory_full = 1;
    }

    if constexpr (family::IS_D) {
        if (total_channel_count >= 16) channel_memory_full = 1;
    } else {
        int g = family::GROUP_LIMIT - group_count;
        int shown;
        if (16 * g <= free) {
            if (k == 0) {
                shown = 0;
                channel_memory_full = 1;
            } else {
                shown = k <= g ? k : g;
            }
        } else if (channel_memory_full) {
            shown = 0;
        } else {
            int q = free / 16;
            shown = k <= q ? k : q;
        }
        print_atf(35, 2, "%1d", shown);
        if (total_channel_count == family::CHANNEL_LIMIT) channel_memory_full = 1;
    }

    if (with_tags == 1) {
        int t = MAX_TAGS - total_status_tags - total_call_tags;
        int x = family::IS_D ? 35 : 74;
        if (t > 0 && free >= 10) {
            print_atf(x, 2, "%3d", t);
        } else {
            print_atf(x, 2, "%3d", 0);
            tag_memory_full = 1;
        }
    }
    select_attr(attr_normal);
}

void draw_title_line(const char* screen_name) {
    select_attr(attr_title);
    print_atf(1, 1, "%-12s", family::RELEASE_LABEL);
    print_atf(13, 1, "\xB3  %s  \xB3    ", family::PROGRAM_TITLE);
    print_at(50, 1, "                               ");
    print_atf(50, 1, "%-22s", screen_name);
}

void draw_page_number(int page) {
    select_attr(attr_title);
    print_atf(65, 1, "(%d/4)", page);
}

void draw_memory_line() {
    select_attr(attr_status);
    print_at(1, 2, "  Selcall Data :     ");
    print_at(22, 2, family::IS_A ? "Group Data :     " : "                 ");
    print_at(39, 2, "Channel Data :     ");
    print_at(58, 2, "                       ");
}

void end_of_job(std::FILE* out) {
    platform::clear_screen();  // in the attribute the last question left
    show_cursor();
    platform::present();
    platform::shutdown_screen();
    std::fputs("End of Job\n", out);
    std::fflush(out);
}

void draw_key_help(const char* text) {
    select_attr(attr_normal);
    print_at(2, 25, text);
}
