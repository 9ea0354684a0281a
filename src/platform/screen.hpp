// The 80 x 25 text screen the programs draw on, and the backend that shows it.
// Everything is drawn into the grid; a backend (curses for terminals, headless
// for tests) presents it and supplies keys.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keys.hpp"
#include "platform/pasted_keys.hpp"

namespace platform {

inline constexpr int SCREEN_COLS = 80;
inline constexpr int SCREEN_ROWS = 25;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

enum class CursorShape { hidden, block };

struct Grid {
    Cell cells[SCREEN_ROWS][SCREEN_COLS];
    int cursor_x = 1;  // 1-based column
    int cursor_y = 1;  // 1-based row
    CursorShape cursor = CursorShape::block;
    uint8_t attr = 0x07;  // current text attribute
};

// Thrown by the headless backend when a test's key script is used up: it ends
// the screen under test cleanly.
struct KeyScriptEnded : std::runtime_error {
    KeyScriptEnded() : std::runtime_error("key script ended") {}
};

// Thrown out of a backend's wait for a key when the user chose, at the
// backend's own notice (a terminal too small for the screen), to leave the
// program; the program ends as after QUIT.
struct LeaveRequested : std::runtime_error {
    LeaveRequested() : std::runtime_error("leaving chosen at the terminal's notice") {}
};

class Backend {
public:
    virtual ~Backend() = default;
    // Show the grid (only what changed), with cursor position and shape.
    virtual void present(const Grid& grid) = 0;
    // Wait for the next whole key and return its key word.
    virtual KeyWord wait_key(const Grid& grid) = 0;
    // Discard every whole key waiting in the input (pasted keys are kept
    // while a paste is accepted).
    virtual void flush_keys() = 0;
    // A line editor opens (true) or closes (false): a paste meanwhile is
    // typed into it; at any other time it is discarded. A backend that
    // cannot tell pasted keys from typed ones ignores it.
    virtual void accept_paste(bool) {}
    // The terminal bell (the PC speaker's stand-in).
    virtual void bell() = 0;
    // Leave the terminal to a child program (cooked mode, normal screen) ...
    virtual void suspend() = 0;
    // ... and take it back, redrawing everything.
    virtual void resume(const Grid& grid) = 0;
    // End for good: restore the terminal as it was before start.
    virtual void shutdown() = 0;
};

Grid& grid();

// Install a backend; the previous one (if any) is shut down and destroyed.
void set_backend(std::unique_ptr<Backend> backend);
Backend& backend();
bool has_backend();

// Drawing primitives of the DOS text screen.
void clear_screen();                     // whole screen, current attribute; cursor 1,1
void set_attr(uint8_t attr);
uint8_t current_attr();
void goto_xy(int x, int y);              // 1-based; clipped to the screen
void put_text(const char* text);          // at the cursor; wraps at column 80, clips at row 25
void put_text(const std::string& text);
void set_cursor_shape(CursorShape shape);
void present();                           // flush drawing to the backend

// Read access for tests and views.
const Cell& cell_at(int x, int y);        // 1-based
std::string text_at(int x, int y, int len);
std::string row_text(int y);              // the 80 characters of a row

KeyWord wait_key();   // present, then the backend's next key
void flush_keys();
void accept_paste(bool on);
void bell();
void suspend_screen();
void resume_screen();
void shutdown_screen();

// Backend for tests: keeps the grid, takes a script of key words. Keys are
// handed out only while the program waits for one (typed, not type-ahead), so a
// flush never eats them; when the script runs out, KeyScriptEnded is thrown.
// `paste` is a paste waiting in the input: the next flush or wait takes it,
// and its keys come before the script's while a paste is accepted, or are
// discarded.
class HeadlessBackend : public Backend {
public:
    std::deque<KeyWord> script;
    std::deque<KeyWord> paste;
    int bells = 0;
    int presents = 0;
    int suspends = 0;
    // Called each time a key is handed out, with the grid as it was shown.
    std::vector<std::vector<std::string>> snapshots;
    bool keep_snapshots = false;

    void present(const Grid&) override { ++presents; }
    KeyWord wait_key(const Grid& grid) override;
    void flush_keys() override;
    void accept_paste(bool on) override { pasted_.accept(on); }
    void bell() override { ++bells; }
    void suspend() override { ++suspends; }
    void resume(const Grid&) override {}
    void shutdown() override {}

private:
    void take_paste();
    PastedKeys pasted_;
};

// Installs a fresh headless backend with the given keys and returns it.
HeadlessBackend& use_headless(std::initializer_list<KeyWord> keys = {});

}  // namespace platform
