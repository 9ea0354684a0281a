#include "frame/kit.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/screen.hpp"

uint8_t attr_progress = 0x0E;
uint8_t attr_normal = 0x07;
uint8_t attr_warning = 0x84;
uint8_t attr_select = 0x1F;
uint8_t attr_status = 0x70;
uint8_t attr_title = 0x30;

namespace {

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

// While a line editor is open, a paste is typed into it (each character
// through the same checks as a typed key); the rest of a paste longer than
// the field is dropped when the editor ends.
struct PasteIntoEditor {
    explicit PasteIntoEditor(bool on) { platform::accept_paste(on); }
    ~PasteIntoEditor() { platform::accept_paste(false); }
    PasteIntoEditor(const PasteIntoEditor&) = delete;
    PasteIntoEditor& operator=(const PasteIntoEditor&) = delete;
};

void echo_char(int x, int y, char c) {
    char text[2] = {c, 0};
    print_at(x, y, text);
}

int edit_text_line(int mode, int row, int col, int len, int upcase, char* buf, bool takes_paste) {
    show_cursor();
    if ((mode != 0 && mode != 1) || bad_geometry(row, col, len)) return EDIT_BAD_GEOMETRY;
    PasteIntoEditor paste(takes_paste);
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

int edit_text_field(int mode, int row, int col, int len, int upcase, char* buf) {
    return edit_text_line(mode, row, col, len, upcase, buf, true);
}

int edit_typed_text_field(int mode, int row, int col, int len, int upcase, char* buf) {
    return edit_text_line(mode, row, col, len, upcase, buf, false);
}

int edit_decimal_field(int row, int col, int len, int point_pos, char* buf) {
    show_cursor();
    // A point beyond the field would be stored outside it.
    if (bad_geometry(row, col, len) || point_pos <= 1 || point_pos >= len) return EDIT_BAD_GEOMETRY;
    PasteIntoEditor paste(true);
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
