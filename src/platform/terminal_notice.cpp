// The notice a window too small for the 80 x 25 screen shows, the same on
// every system.
#include "platform/terminal.hpp"

namespace platform {

std::string small_terminal_notice_text(const SmallTerminalNotice& notice, int cols, int rows, bool asking) {
    const std::string& name = notice.program;
    std::string text = name + " needs a terminal of at least 80 x 25; this one is " + std::to_string(cols) +
                       " x " + std::to_string(rows) + ".\n";
    if (asking) {
        text += "Leave " + name + "?";
        if (!notice.leaving_warning.empty()) text += " " + notice.leaving_warning;
        text += "\nAre You Sure (Y/N)?";
    } else {
        text += "Please enlarge the window. Press Esc to leave " + name + ".";
    }
    return text;
}

// `asking` is the caller's memory between keys: Esc raises the question, then Y leaves and N or a
// second Esc withdraws it. A Y pressed before Esc is ignored, so one stray key cannot answer
// leave.
NoticeKey key_at_small_terminal_notice(KeyWord key, bool& asking) {
    // Letters are matched on the low byte alone, in either case; Esc is compared as the whole key
    // word.
    const int c = key & 0xFF;
    if (!asking) {
        if (key != KEY_ESC) return NoticeKey::ignored;
        asking = true;
        return NoticeKey::redraw;
    }
    if (c == 'y' || c == 'Y') {
        asking = false;
        return NoticeKey::leave;
    }
    if (c == 'n' || c == 'N' || key == KEY_ESC) {
        asking = false;
        return NoticeKey::redraw;
    }
    return NoticeKey::ignored;
}

}  // namespace platform
