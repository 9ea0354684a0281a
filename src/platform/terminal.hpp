// The backend for real terminals (ncurses).
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/screen.hpp"

namespace platform {

// Thrown by make_terminal_backend when there is no terminal to take over
// (standard input or output is not one, or TERM names no known terminal).
struct TerminalUnavailable : std::runtime_error {
    explicit TerminalUnavailable(const std::string& why) : std::runtime_error(why) {}
};

// Takes over the terminal: raw keys, the 80 x 25 grid shown with PC colours.
// One at a time. The terminal is restored by shutdown(), and also when the
// program ends by SIGTERM, SIGHUP, SIGINT, SIGQUIT or abort() meanwhile; then
// the serial ports still open are restored as well, and a file being saved
// leaves no half-written copy.
// While the terminal is smaller than 80 x 25 the screen cannot be shown: a
// notice names the program and asks for a larger window. Esc there asks
// "Are You Sure (Y/N)?" under `leaving_warning` (what leaving costs; nothing
// shown when empty); yes throws LeaveRequested out of wait_key.
struct SmallTerminalNotice {
    std::string program = "qd6";
    std::string leaving_warning;
};
std::unique_ptr<Backend> make_terminal_backend(const SmallTerminalNotice& notice = {});

// The notice's text for a window of `cols` x `rows`, lines separated by '\n';
// `asking`: the question whether to leave stands.
std::string small_terminal_notice_text(const SmallTerminalNotice& notice, int cols, int rows, bool asking);
// A key typed at the notice. Esc asks whether to leave; then yes leaves, no or
// Esc takes the question back; other keys do nothing. `asking` follows.
enum class NoticeKey { ignored, redraw, leave };
NoticeKey key_at_small_terminal_notice(KeyWord key, bool& asking);

// What a terminal can show of colour.
enum class ColourDepth { none, eight, sixteen };

// How one PC text attribute shows on a terminal. fg and bg are curses colour
// numbers (-1: the terminal's own colours, for terminals without colour).
struct CellStyle {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const CellStyle&) const = default;
};

// The PC attribute byte (bits 0-3 foreground, bit 3 bright, bits 4-6
// background, bit 7 blink) as the terminal shows it. The PC numbers its
// colours blue = 1, red = 4; curses and ANSI the other way round. Bright
// foregrounds are colours 8-15 where the terminal has 16, bold where it has 8.
// Without colour, a coloured background shows as reverse video and a bright
// foreground as bold.
CellStyle style_for_attr(uint8_t attr, ColourDepth depth);

}  // namespace platform
