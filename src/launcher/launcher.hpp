// qd6, the launcher: the user picks the model family, the monitor and the
// serial port, and the launcher starts the matching programmer with the option
// word it takes (-C1, -M2, ...), waits for it and shows its menu again.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace launcher {

// The three choices; each is 0 or 1 and starts at 0.
extern uint8_t model;    // 0 = KL640(A/B/C), 1 = KL640(D/E/F)
extern uint8_t monitor;  // 0 = COLOR, 1 = MONOCHROME
extern uint8_t port;     // 0 = COM1, 1 = COM2

// Back to the choices the launcher starts with.
void reset_choices();
// The monitor the launcher's menu starts on: MONOCHROME when NO_COLOR is set
// to anything but an empty text, otherwise COLOR.
uint8_t first_monitor_choice();

// The launcher's own command line: --help and --version are answered on
// `out`; any other argument is refused on `err`. Returns the exit status (0,
// or 2 for a refused argument), or -1 when there is none and the menu is to run.
int answer_command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// The programmer's one option word: "-C" or "-M", then "1" or "2".
std::string option_word(uint8_t monitor, uint8_t port);
// File name of the programmer of a model family: "qd6a" or "qd6d".
const char* programmer_name(uint8_t model);

// The programmers are taken from this directory only: never the current
// directory, never along PATH. By default it is the directory that holds the
// launcher's own executable; tests point it elsewhere, "" restores the default.
void set_programmer_directory(const std::string& dir);
// The directory in force; on failure "" with *error set.
std::string programmer_directory(std::string* error);

void draw_launcher_screen();
// The menu loop; returns on Esc or QUIT.
void run_launcher_menu();

// The whole launcher on the installed screen backend: choices reset (the
// monitor to first_monitor_choice()), screen, menu, then "End of Job" on `out`. Returns the exit status (always 0).
int launcher_main(std::FILE* out);

}  // namespace launcher
