/*
 * Starts the programmer and runs its main menu until the user confirms leaving. Control goes from
 * programmer_main, which settles the command line, port and screen backend and sets up an empty
 * program, into a loop that turns keys into a highlighted entry and hands Enter to that entry's
 * action. The actions share the program in memory through globals such as radio_image, the
 * counters and program_file_named, so what one leaves there the next one finds. The menu is drawn
 * again after an action, since actions may overwrite the screen.
 */
#include "app/main_menu.hpp"

#include <cstdio>
#include <cstring>

#include "edit/edit_program.hpp"
#include "edit/initial_program.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/dos.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"
#include "platform/terminal.hpp"
#include "platform/version.hpp"
#include "screens/configuration.hpp"
#include "screens/radio_ops.hpp"
#include "screens/save_load.hpp"
#include "storage/program_file.hpp"

const char* const USAGE_TEXT =
    "Usage: qd6 [option[type][port]]\n"
    "    option = - or /: option command\n"
    "      type = C     : color      monitor\n"
    "             M     : monochrome monitor\n"
    "      port = 1     : COM1\n"
    "             2     : COM2\n"
    "    default= QD6 -C1 :color monitor & COM1\n";

namespace {

// --help: what the program is and how it is started; the usage text above
// stays what a bad option word gets.
void print_help(std::FILE* out) {
    // The arguments must keep the order of the placeholders: name, title, the two devices, then
    // the name again. %.12s prints at most the first 12 characters of the title.
    std::fprintf(out,
                 "Usage: %s [-C|-M][1|2]\n"
                 "\n"
                 "The programmer of the %.12s radios: reads a radio's EEPROM over the\n"
                 "serial port, edits the program in full-screen 80 x 25 forms, keeps it as\n"
                 ".ROM files in the current directory and writes it back into a radio.\n"
                 "\n"
                 "  -C, -M   colour (default) or monochrome monitor\n"
                 "  1, 2     the port, COM1 (default) or COM2: -C1, -M2, ...\n"
                 "  --help, --version\n"
                 "\n"
                 "Environment:\n"
                 "  QD6_COM1, QD6_COM2  the device of COM1 and COM2 (default %s and\n"
                 "                      %s), or tcp://HOST:PORT, rfc2217://HOST:PORT\n"
                 "  QD6_TRACE=FILE      append every byte sent to and received from the radio\n"
                 "\n"
                 "The keys are in %s(1).\n",
                 family::PROGRAM_NAME, family::PROGRAM_TITLE, platform::default_serial_device(0),
                 platform::default_serial_device(1), family::PROGRAM_NAME);
}

// --help and --version, which no option word of the programmer starts with;
// true when one was asked for and answered.
bool answered_help_or_version(int argc, char** argv) {
    // Only the first word is looked at. This has to run before parse_command_line, which refuses
    // "--help" because its second character is no known type.
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        print_help(stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", family::PROGRAM_NAME, platform::QD6_VERSION);
        return true;
    }
    return false;
}

constexpr int MENU_ENTRIES = 9;
// The numbers start at 1 and also fix the place on the screen: entry n shows MENU_LABELS[n - 1].
// Moving an entry means changing both lists together.
constexpr int ENTRY_INITIAL = 1, ENTRY_PROGRAM = 2, ENTRY_READ = 3, ENTRY_LOAD = 4, ENTRY_SAVE = 5,
              ENTRY_EDIT = 6, ENTRY_ERASE = 7, ENTRY_CONFIG = 8, ENTRY_QUIT = 9;

// Each label is padded to 22 characters, so the highlight has the same width on every entry.
constexpr const char* MENU_LABELS[MENU_ENTRIES] = {
    "INITIAL PROGRAM       ", "PROGRAM RADIO         ", "READ RADIO            ",
    "LOAD PROGRAM FROM DISK", "SAVE PROGRAM TO DISK  ", "EDIT PROGRAM          ",
    "ERASE PROGRAM         ", "RADIO CONFIGURATION   ", "QUIT                  ",
};

// Every second row: entry 1 is on row 3 and entry 9 on row 19, above the key help on row 21.
int entry_row(int entry) { return 2 * entry + 1; }

void draw_entry(int entry, uint8_t attr) {
    select_attr(attr);
    print_at(30, entry_row(entry), MENU_LABELS[entry - 1]);
}

// The warning question before INITIAL PROGRAM; true when answered yes.
bool confirm_initial_program() { return ask_warning_question(WARNING_PROCEED) == CONFIRM_YES; }

// QUIT and Esc: true when the user confirms.
bool confirm_quit() {
    int answer = ask_confirm_until_answered();
    if (answer == CONFIRM_YES) return true;
    // After a refusal the menu loop goes on without a full redraw, so the question has to be
    // removed here.
    show_prompt(PROMPT_CLEAR);
    return false;
}

// ENTRY_QUIT falls to the default because only run_main_menu can end its own loop.
void run_entry(int entry) {
    switch (entry) {
        case ENTRY_INITIAL:
            if (confirm_initial_program()) initial_program();
            break;
        case ENTRY_PROGRAM: program_radio(0); break;
        case ENTRY_READ: read_radio(); break;
        case ENTRY_LOAD: load_program(); break;
        case ENTRY_SAVE: save_program(); break;
        case ENTRY_EDIT: edit_program(); break;
        case ENTRY_ERASE: erase_program(); break;
        case ENTRY_CONFIG: radio_configuration(); break;
        default: break;
    }
}

// Restores the menu and the hidden cursor itself, so the caller does not redraw after it.
void run_command_shell() {
    select_attr(attr_normal);
    clear_screen();
    platform::present();
    platform::run_shell("Type exit to return to the programmer.\n");  // the outcome is not examined
    draw_main_screen();
    hide_cursor();
}

}  // namespace

// Ports count from 0, so COM2 is 1. No option word means color and COM1, while a word without a
// leading - or /, or with an unknown type, gives a result that is not ok.
CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine cl{true, false, 0};
    if (argc < 2) return cl;
    const char* w = argv[1];
    if (w[0] != '-' && w[0] != '/') return {false, false, 0};
    switch (w[1]) {
        case 'C': case 'c': case '1': break;
        case 'M': case 'm': cl.monochrome = true; break;
        case '2': cl.port = 1; break;
        default: return {false, false, 0};
    }
    // A digit here overrides the port so far: "-M2" gives monochrome and port 1. The type matched
    // above, so w[2] is at worst the terminating null, which leaves the port alone.
    if (w[2] == '1') cl.port = 0;
    else if (w[2] == '2') cl.port = 1;
    return cl;
}

// Unlike erase_program, this also fills the image with 0xFF, the erased state.
void start_new_program() {
    program_file_named = 0;
    std::memset(radio_image, 0xFF, sizeof radio_image);
    reset_whole_program();
}

// Returns 0 whether the user confirmed or refused.
int erase_program() {
    // The image and the radio are left alone until the next PROGRAM RADIO or
    // SAVE encodes the new program.
    if (confirm_erase_program()) {
        program_file_named = 0;
        reset_whole_program();
    }
    return 0;
}

void draw_main_screen() {
    // The actions may leave any attribute selected (a confirmation ends in
    // attr_select); the screen is cleared to the normal background.
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("MAIN MENU");
    // Selected again so that the entries do not depend on the attribute draw_title_line leaves.
    select_attr(attr_normal);
    for (int e = 1; e <= MENU_ENTRIES; ++e) print_at(30, entry_row(e), MENU_LABELS[e - 1]);
    print_at(5, 21, "USE CURSOR KEYS TO MOVE AROUND SCREEN / SELECT OPTIONS WITH ENTER KEY");
}

void run_main_menu() {
    int selected = ENTRY_PROGRAM, previous = ENTRY_INITIAL;
    for (;;) {
        // The highlight is drawn last because both entries are the same when a key moved nothing,
        // as Up on entry 1. Down from entry 2 gives previous 2 and selected 3, so just those two
        // rows are repainted.
        draw_entry(previous, attr_normal);
        draw_entry(selected, attr_select);
        KeyWord k = read_key();
        previous = selected;
        if (k == KEY_UP) {
            if (selected > 1) --selected;
        } else if (k == KEY_DOWN) {
            if (selected < MENU_ENTRIES) ++selected;
        } else if (k == KEY_ENTER) {
            if (selected == ENTRY_QUIT) {
                if (confirm_quit()) return;
            } else {
                run_entry(selected);
                draw_main_screen();
            }
        } else if (k == KEY_ESC) {
            if (confirm_quit()) return;
        } else if (k == KEY_F1 && family::MENU_HAS_SHELL) {
            run_command_shell();
        } else if (k == KEY_F5 && family::MENU_HAS_GROUP_INFO) {
            group_information();
            draw_main_screen();
        }
    }
}

int programmer_main(int argc, char** argv) {
    // Counters first, then the command line, before the screen is touched.
    selcall_menu_count = group_count = total_channel_count = 0;
    total_status_tags = total_call_tags = 0;
    program_file_named = 0;
    // Answered before a screen backend is made, so help works without a usable terminal.
    if (answered_help_or_version(argc, argv)) return 0;
    CommandLine cl = parse_command_line(argc, argv);
    if (!cl.ok) {
        std::fputs(USAGE_TEXT, stdout);
        return 1;
    }
    com_port = cl.port;
    // A backend that is already set is kept; otherwise a failure to open the terminal ends the run
    // with its message and exit code 1.
    if (!platform::has_backend()) {
        try {
            platform::set_backend(platform::make_terminal_backend(
                {family::PROGRAM_NAME, "A program not saved to disk is lost."}));
        } catch (const platform::TerminalUnavailable& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    set_screen_scheme(cl.monochrome);
    select_attr(attr_normal);
    draw_main_screen();
    hide_cursor();
    start_new_program();
    // The exception unwinds out of whichever screen is open, without the quit question, and still
    // reaches end_of_job and exit code 0.
    try {
        run_main_menu();
    } catch (const platform::LeaveRequested&) {
        // Chosen at the notice of a terminal too small for the screen.
    }

    end_of_job(stdout);
    return 0;
}
