// Entry of the eight digit codes of a selcall menu: the tone sequences the
// radio sends and answers to. Four long codes (TX ID, repeater access,
// automatic ID, emergency) can be SELCALL or DTMF; the other four are short
// SELCALL codes.
#pragma once
#include <cstdint>

#include "image/model.hpp"

// In the order of their fields on the selcall page (fields 2 to 9).
enum class SelcallCode : uint8_t {
    rx_id_number,
    tx_id_number,
    rx_reset_code,
    ack_to_reset_code,
    ack_to_call_code,
    repeater_access_code,
    automatic_id_code,
    emergency_code,
};
inline constexpr int SELCALL_CODE_COUNT = 8;

// Runs the entry of one code of menu `menu` (0-7): for a long code first the
// SELCALL/DTMF choice, then the digits with their checks. Stores into the menu,
// sets the status and variable marks, runs the follow-ups that an emptied code
// brings, and writes the field's value on the selcall page. An index outside
// the menus does nothing.
void edit_selcall_code(int menu, SelcallCode code);

// Writes one code's value at its place on the selcall page ("S"/"D" at
// column 26 and the digits at 28 for a long code, the digits at 26 otherwise).
void show_selcall_code(int menu, SelcallCode code);

// The page row of a code's field.
int selcall_code_row(SelcallCode code);

// Where a code lives in the model: its characters (16 for a long code, 8 for
// a short one, NUL-padded), and for a long code the code with its format
// (nullptr for a short one).
char* code_chars(SelcallMenu& m, SelcallCode code);
LongCode* long_code(SelcallMenu& m, SelcallCode code);
