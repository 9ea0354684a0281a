// The programmers' toolkit on top of the kit: prompts and messages of the
// catalogue, the confirmations, the title line and the memory line.
#pragma once
#include <cstdint>

#include "frame/kit.hpp"

// Written by show_memory_left: 0 = room left, 1 = full.
extern uint16_t selcall_memory_full;
extern uint16_t channel_memory_full;
extern uint16_t tag_memory_full;

// ask_confirm answers.
inline constexpr int CONFIRM_INVALID = 0;
inline constexpr int CONFIRM_YES = 1;
inline constexpr int CONFIRM_NO = 2;
inline constexpr int CONFIRM_ESC = 3;

void show_prompt(int n);
KeyWord show_message(int n);
int ask_confirm();
// Asks until the answer is yes, no or Esc; returns it.
int ask_confirm_until_answered();
// A warning question in attr_warning at column 2, row 22, then the
// confirmation, both again after an invalid answer (its message covers the
// warning); rows 22-24 are blanked after. Returns the answer.
int ask_warning_question(const char* warning);

// The memory line's figures of memory_left(), in attr_status; the *_memory_full
// flags set to match (tags only counted when `with_tags` is 1).
void show_memory_left(int with_tags);
// "NN percent completed." on row 7 in attr_progress, shown at once: the
// progress of a radio transfer.
void show_percent_completed(int percent);

// Layout shared by all programmer screens.
void draw_title_line(const char* screen_name);  // row 1
void draw_page_number(int page);                // "(n/4)" at column 65 of row 1
void draw_memory_line();                        // row 2 labels (numbers by show_memory_left)
