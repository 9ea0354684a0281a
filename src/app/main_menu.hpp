// Start-up, command line and the main menu of the programmer.
#pragma once
#include <cstdint>

struct CommandLine {
    bool ok;
    bool monochrome;
    uint8_t port;
};

// Reads the option word (argv[1]); further words are ignored.
CommandLine parse_command_line(int argc, const char* const* argv);
extern const char* const USAGE_TEXT;

// The state start-up gives the program: counters cleared, image erased,
// model reset. Tests start from here too.
void start_new_program();
// ERASE PROGRAM: its screen, then on yes what start-up does to the model.
int erase_program();

void draw_main_screen();
// The main menu loop; returns when the user has confirmed QUIT or Esc.
void run_main_menu();

// The whole programmer: command line, start-up, menu, "End of Job".
// Uses the installed screen backend, or the terminal when none is installed.
int programmer_main(int argc, char** argv);
