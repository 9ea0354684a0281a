// The screen, keyboard and line-entry toolkit every screen is built from.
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

// Written by show_memory_left: 0 = room left, 1 = full.
extern uint16_t selcall_memory_full;
extern uint16_t channel_memory_full;
extern uint16_t tag_memory_full;

// Results shared by the line editors.
inline constexpr int EDIT_ACCEPTED = 0;
inline constexpr int EDIT_CANCELLED = -1;
inline constexpr int EDIT_F1 = 1;
inline constexpr int EDIT_BAD_GEOMETRY = -2;

// ask_confirm answers.
inline constexpr int CONFIRM_INVALID = 0;
inline constexpr int CONFIRM_YES = 1;
inline constexpr int CONFIRM_NO = 2;
inline constexpr int CONFIRM_ESC = 3;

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
void show_prompt(int n);
KeyWord show_message(int n);
int ask_confirm();
// Asks until the answer is yes, no or Esc; returns it.
int ask_confirm_until_answered();
// A warning question in attr_warning at column 2, row 22, then the
// confirmation, both again after an invalid answer (its message covers the
// warning); rows 22-24 are blanked after. Returns the answer.
int ask_warning_question(const char* warning);

int edit_text_field(int mode, int row, int col, int len, int upcase, char* buf);
int edit_decimal_field(int row, int col, int len, int point_pos, char* buf);

char hex_digit_char(int n);
int hex_digit_value(char c);

void show_memory_left(int with_tags);

// Layout shared by all programmer screens.
void draw_title_line(const char* screen_name);  // row 1
void draw_page_number(int page);                // "(n/4)" at column 65 of row 1
void draw_memory_line();                        // row 2 labels (numbers by show_memory_left)
void draw_key_help(const char* text);           // row 25, column 2, attr_normal

// The end of a program: the screen cleared in the current attribute, the
// block cursor, the terminal given back, then "End of Job" on `out`.
void end_of_job(std::FILE* out);
