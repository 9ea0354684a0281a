/*
 * Runs the start menu that picks a model, monitor type and port and starts the matching programmer
 * as a separate program. launcher_main sets the starting choices, draws the screen and stays in
 * run_launcher_menu until QUIT or Esc. Enter on a setting goes to choose_value, which writes one
 * of the three shared bytes; Enter on EXECUTE goes to execute_programmer, which builds the path
 * and option word from them. The command-line options are answered separately, without touching
 * the screen.
 */
#include "launcher/launcher.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/kit.hpp"
#include "platform/dos.hpp"
#include "platform/keys.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"
#include "platform/version.hpp"

namespace launcher {

// This byte and the two below hold 0 for the first text of their entry in CHOICES and 1 for the
// second.
uint8_t model = 0;
uint8_t monitor = 0;
uint8_t port = 0;

namespace {

// These numbers give the screen row and index LABELS, and the first three also index CHOICES. A
// new setting must therefore go before EXECUTE, with an entry in both tables.
constexpr int ENTRY_MODEL = 0, ENTRY_MONITOR = 1, ENTRY_PORT = 2, ENTRY_EXECUTE = 3, ENTRY_QUIT = 4;
constexpr int ENTRY_COUNT = 5;
constexpr int LABEL_COL = 20;
constexpr int VALUE_COL = 47;
constexpr int LINE_COL = 2;
constexpr int LINE_WIDTH = 79;  // columns 2 to 80

constexpr const char* LABELS[ENTRY_COUNT] = {
    "MODEL NAME             :", "MONITOR TYPE           :", "COMMUNICATION PORT     :",
    "EXECUTE                 ", "QUIT                    ",
};

// A two-way choice of entries 0 to 2: its prompt, the texts of its values and
// the value it sets.
struct Choice {
    const char* prompt;
    const char* texts[2];
    // Points at model, monitor or port itself, so storing through it changes the setting at once.
    uint8_t* value;
};

const Choice CHOICES[3] = {
    {"Input Model Name(KL640(A/B/C),KL640(D/E/F))", {"KL640(A/B/C)", "KL640(D/E/F)"}, &model},
    {"Input Monitor Type(COLOR,MONOCHROME)", {"COLOR     ", "MONOCHROME"}, &monitor},
    {"Input Communication Port(COM1,COM2)", {"COM1", "COM2"}, &port},
};

std::string g_programmer_dir;  // "" = the launcher's own directory

// Every third row from 5: the entries stand on rows 5, 8, 11, 14 and 17.
int entry_row(int entry) { return 3 * entry + 5; }

// Any nonzero value takes the second text, so the index cannot leave the array.
const char* value_text(const Choice& c, uint8_t v) { return c.texts[v ? 1 : 0]; }

// Repaints the label alone; the value at VALUE_COL keeps its own look when the selection moves.
void draw_entry(int entry, uint8_t attr) {
    select_attr(attr);
    print_at(LABEL_COL, entry_row(entry), LABELS[entry]);
}

void draw_title_row() {
    select_attr(attr_title);
    print_at(1, 1, "Rel 1.2     ");
    print_at(13, 1, "\xB3     KL640 FORMAT PROGRAM     \xB3     ");
    print_at(50, 1, std::string(31, ' ').c_str());
    print_at(50, 1, "INITIAL MENU          ");
}

void blank_answer_rows() {
    select_attr(attr_normal);
    const std::string blanks(LINE_WIDTH, ' ');
    for (int row = MESSAGE_ROW; row <= ANSWER_ROW; ++row) print_at(LINE_COL, row, blanks.c_str());
}

// Left sets the first value, Right the second; Enter stores, Esc keeps the old.
void choose_value(int entry) {
    const Choice& c = CHOICES[entry];
    // Left and Right work on this copy, so Esc can leave without anything to undo.
    uint8_t candidate = *c.value;
    select_attr(attr_normal);
    print_at(LINE_COL, PROMPT_ROW, c.prompt);
    for (;;) {
        select_attr(attr_select);
        print_at(ANSWER_COL, ANSWER_ROW, value_text(c, candidate));
        KeyWord k = read_key();
        if (k == KEY_LEFT) {
            candidate = 0;
        } else if (k == KEY_RIGHT) {
            candidate = 1;
        } else if (k == KEY_ENTER) {
            *c.value = candidate;
            select_attr(attr_normal);
            // The menu's value is repainted only after Enter; until then it shows the stored
            // choice.
            print_at(VALUE_COL, entry_row(entry), value_text(c, candidate));
            break;
        } else if (k == KEY_ESC) {
            break;
        }
    }
    blank_answer_rows();
}

// Says on the prompt row which programmer could not be started, and why. A
// long path loses its beginning so that the file name and the reason show.
void show_start_failure(const std::string& error) {
    const std::string prefix = "Cannot start ";
    std::string body = error;
    // The prefix has 13 characters, which leaves 66 of 79. A longer message keeps its last 63
    // behind three dots and so fills the line exactly.
    const size_t room = LINE_WIDTH - prefix.size();
    if (body.size() > room) body = "..." + body.substr(body.size() - (room - 3));
    select_attr(attr_warning);
    print_at(LINE_COL, PROMPT_ROW, (prefix + body).c_str());
    select_attr(attr_normal);
}

void execute_programmer() {
    std::string error;
    std::string dir = programmer_directory(&error);
    // Stays negative when no directory is found, so that case reaches the failure message below
    // with the error programmer_directory wrote.
    int rc = -1;
    if (!dir.empty()) {
        std::string path = dir + "/" + programmer_name(model);
        // The programmer runs in the user's directory, where the programs are.
        rc = platform::run_program(path, {path, option_word(monitor, port)}, &error);
        // A signal that ends the launcher has ended the programmer first; now
        // that it has given back the port and the terminal, the launcher ends.
        if (int sig = platform::signal_passed_on()) platform::end_by_signal(sig);
    }
    // The programmer's own exit status is its business; only a start that
    // failed is worth a word.
    draw_launcher_screen();
    hide_cursor();
    // Has to follow the redraw, which clears the screen and would wipe the message.
    if (rc < 0) show_start_failure(error);
}

void end_launcher(std::FILE* out) { end_of_job(out); }

// Used as a printf format: its three %s are filled, in order, by the two default devices and the
// adapter example in answer_command_line. A literal percent sign would have to be doubled.
const char* const HELP = R"(Usage: qd6 [--help | --version]

The launcher of the KL640 radio programmers. Its menu chooses the model
(KL640(A/B/C) or KL640(D/E/F)), the monitor type (COLOR or MONOCHROME) and
the port (COM1 or COM2); EXECUTE starts qd6a or qd6d from the directory that
holds qd6, waits for it and shows the menu again; QUIT or Esc ends it.
It needs a terminal of 80 x 25 or larger.

Environment:
  QD6_COM1, QD6_COM2  the device of COM1 and COM2 (default %s and
                      %s), e.g. a USB serial adapter %s
  QD6_TRACE=FILE      append every byte sent to and received from the radio
                      to FILE, with times
  NO_COLOR            when set, the menu starts on MONOCHROME

See qd6(1); qd6sim(1) is a simulated radio to try it without one.
)";

}  // namespace

void reset_choices() { model = monitor = port = 0; }

// A NO_COLOR that is set but empty counts as not set.
uint8_t first_monitor_choice() {
    const char* no_color = std::getenv("NO_COLOR");
    return no_color && *no_color ? 1 : 0;
}

// Returns -1 when there is no argument and the menu should run, otherwise the exit status: 0 after
// help or version, 2 for an unknown word. Only the first argument is looked at.
int answer_command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc < 2) return -1;
    const std::string word = argv[1];
    if (word == "--help" || word == "-h") {
        std::fprintf(out, HELP, platform::default_serial_device(0), platform::default_serial_device(1),
                     platform::example_adapter_device());
        return 0;
    }
    if (word == "--version") {
        std::fprintf(out, "qd6 %s\n", platform::QD6_VERSION);
        return 0;
    }
    std::fprintf(err, "qd6: unknown argument '%s' (qd6 takes none; see qd6 --help)\n", word.c_str());
    return 2;
}

// Joins monitor and port in one word: color on COM1 gives -C1, monochrome on COM2 gives -M2.
std::string option_word(uint8_t monitor_choice, uint8_t port_choice) {
    std::string word = monitor_choice ? "-M" : "-C";
    word += port_choice ? '2' : '1';
    return word;
}

const char* programmer_name(uint8_t model_choice) { return model_choice ? "qd6d" : "qd6a"; }

void set_programmer_directory(const std::string& dir) { g_programmer_dir = dir; }

// A directory set beforehand wins over the launcher's own. An empty result means failure, and the
// reason is written only if error is not null.
std::string programmer_directory(std::string* error) {
    if (!g_programmer_dir.empty()) return g_programmer_dir;
    std::string why;
    std::string dir = platform::own_directory(&why);
    if (dir.empty() && error)
        *error = std::string(programmer_name(model)) + ": the launcher's own directory is unknown" +
                 (why.empty() ? "" : " (" + why + ")");
    return dir;
}

void draw_launcher_screen() {
    // The monitor choice takes effect here, before anything is drawn.
    set_screen_scheme(monitor != 0);
    select_attr(attr_normal);
    clear_screen();
    draw_title_row();
    select_attr(attr_normal);
    for (int e = 0; e < ENTRY_COUNT; ++e) print_at(LABEL_COL, entry_row(e), LABELS[e]);
    for (int e = ENTRY_MODEL; e <= ENTRY_PORT; ++e)
        print_at(VALUE_COL, entry_row(e), value_text(CHOICES[e], *CHOICES[e].value));
}

void run_launcher_menu() {
    int selected = 0, previous = 0;
    for (;;) {
        draw_entry(previous, attr_normal);
        // Drawn after the previous entry on purpose: when the selection has not moved both are the
        // same entry, and the highlight must win.
        draw_entry(selected, attr_select);
        KeyWord k = read_key();
        previous = selected;
        if (k == KEY_UP) {
            // The selection stops at the first and last entry instead of wrapping round.
            if (selected > 0) --selected;
        } else if (k == KEY_DOWN) {
            if (selected < ENTRY_COUNT - 1) ++selected;
        } else if (k == KEY_ESC) {
            return;
        } else if (k == KEY_ENTER) {
            if (selected == ENTRY_QUIT) return;
            if (selected == ENTRY_EXECUTE) {
                execute_programmer();
            } else {
                choose_value(selected);
                // A new monitor type needs the whole screen redrawn, since only
                // draw_launcher_screen sets the scheme.
                if (selected == ENTRY_MONITOR) draw_launcher_screen();
            }
        }
    }
}

int launcher_main(std::FILE* out) {
    reset_choices();
    // Must come after reset_choices, which zeroes monitor, and before the first draw, which reads
    // it.
    monitor = first_monitor_choice();
    draw_launcher_screen();
    hide_cursor();
    try {
        run_launcher_menu();
    } catch (const platform::LeaveRequested&) {
        // Chosen at the notice of a terminal too small for the screen.
    }
    // Reached after QUIT, Esc and a LeaveRequested from the menu alike, so each of them ends with
    // status 0.
    end_launcher(out);
    return 0;
}

}  // namespace launcher
