// The kit every screen is drawn with, programmers and launcher alike: the
// screen attributes, text at a place, keys, the line editors and the end of a
// job. It knows no model family and no catalogue; it is built once.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/keys.hpp"

// The ScreenScheme: six attributes chosen once at start-up.
extern uint8_t attr_progress;
extern uint8_t attr_normal;
extern uint8_t attr_warning;
extern uint8_t attr_select;
extern uint8_t attr_status;
extern uint8_t attr_title;
// Fixed headings of the edit pages and the group table, whatever the scheme.
inline constexpr uint8_t ATTR_HEADING = 0x0F;

// The three bottom rows: a message, the prompt, and the answer typed at
// column 10 below it.
inline constexpr int MESSAGE_ROW = 22;
inline constexpr int PROMPT_ROW = 23;
inline constexpr int ANSWER_ROW = 24;
inline constexpr int ANSWER_COL = 10;

// Results shared by the line editors.
inline constexpr int EDIT_ACCEPTED = 0;
inline constexpr int EDIT_CANCELLED = -1;
inline constexpr int EDIT_F1 = 1;
inline constexpr int EDIT_BAD_GEOMETRY = -2;

void set_screen_scheme(bool monochrome);

void print_at(int x, int y, const char* text);
// print_at with printf formatting, for the screens' number fields.
void print_atf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void select_attr(uint8_t attr);
// The whole screen in attr_normal, which stays selected; cursor at 1,1.
void clear_screen();
void hide_cursor();
void show_cursor();

KeyWord read_key();

int edit_text_field(int mode, int row, int col, int len, int upcase, char* buf);
// edit_text_field for answers that must be typed: a paste is discarded, so a
// pasted "y" never confirms a change of the radio or the disk.
int edit_typed_text_field(int mode, int row, int col, int len, int upcase, char* buf);
int edit_decimal_field(int row, int col, int len, int point_pos, char* buf);

void draw_key_help(const char* text);  // row 25, column 2, attr_normal

// The end of a program: the screen cleared in the current attribute, the
// block cursor, the terminal given back, then "End of Job" on `out`.
void end_of_job(std::FILE* out);
