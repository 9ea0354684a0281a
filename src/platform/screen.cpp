/*
 * Keeps one shared grid of cells that the drawing calls change, and one backend that shows it and
 * supplies keys. Drawing alone shows nothing: the grid reaches the backend through present(),
 * wait_key() or resume_screen(). Callers count columns and rows from 1, and the cell array is
 * indexed from 0.
 */
#include "platform/screen.hpp"

#include <algorithm>

namespace platform {

namespace {
Grid g_grid;
std::unique_ptr<Backend> g_backend;

int clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

Grid& grid() { return g_grid; }

void set_backend(std::unique_ptr<Backend> backend) {
    // The old backend is shut down while it still exists; the assignment below destroys it.
    if (g_backend) g_backend->shutdown();
    g_backend = std::move(backend);
}

bool has_backend() { return g_backend != nullptr; }

Backend& backend() {
    // With none installed, a headless backend with an empty script steps in, so waiting for a key
    // throws KeyScriptEnded.
    if (!g_backend) g_backend = std::make_unique<HeadlessBackend>();
    return *g_backend;
}

void clear_screen() {
    for (auto& row : g_grid.cells)
        for (auto& c : row) c = Cell{' ', g_grid.attr};
    g_grid.cursor_x = 1;
    g_grid.cursor_y = 1;
}

void set_attr(uint8_t attr) { g_grid.attr = attr; }
uint8_t current_attr() { return g_grid.attr; }

void goto_xy(int x, int y) {
    g_grid.cursor_x = clamp(x, 1, SCREEN_COLS);
    g_grid.cursor_y = clamp(y, 1, SCREEN_ROWS);
}

void put_text(const char* text) {
    if (!text) return;
    int x = g_grid.cursor_x, y = g_grid.cursor_y;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (y > SCREEN_ROWS) break;
        g_grid.cells[y - 1][x - 1] = Cell{*p, g_grid.attr};
        // After a character at column 80 of row 25, x is 1 and y is 26: the loop stops and the
        // cursor ends at 1,25, with no scrolling.
        if (++x > SCREEN_COLS) {
            x = 1;
            ++y;
        }
    }
    // The cursor stays on the screen, as the BIOS keeps it.
    g_grid.cursor_x = x;
    g_grid.cursor_y = std::min(y, SCREEN_ROWS);
}

void put_text(const std::string& text) { put_text(text.c_str()); }

void set_cursor_shape(CursorShape shape) { g_grid.cursor = shape; }

void present() { backend().present(g_grid); }

const Cell& cell_at(int x, int y) {
    return g_grid.cells[clamp(y, 1, SCREEN_ROWS) - 1][clamp(x, 1, SCREEN_COLS) - 1];
}

std::string text_at(int x, int y, int len) {
    std::string s;
    // Stops at the right edge: text_at(78, 1, 10) gives 3 characters.
    for (int i = 0; i < len && x + i <= SCREEN_COLS; ++i) s += static_cast<char>(cell_at(x + i, y).ch);
    return s;
}

std::string row_text(int y) { return text_at(1, y, SCREEN_COLS); }

KeyWord wait_key() {
    Backend& b = backend();
    b.present(g_grid);
    return b.wait_key(g_grid);
}

void flush_keys() { backend().flush_keys(); }
void accept_paste(bool on) { backend().accept_paste(on); }
void bell() { backend().bell(); }
void suspend_screen() { backend().suspend(); }
void resume_screen() { backend().resume(g_grid); }
void shutdown_screen() {
    // Tests g_backend itself, as backend() would create one only to shut it down.
    if (g_backend) g_backend->shutdown();
}

// The script stays untouched; a waiting paste moves to pasted_, which drops it unless pastes are
// accepted.
void HeadlessBackend::flush_keys() { take_paste(); }

void HeadlessBackend::take_paste() {
    for (KeyWord k : paste) pasted_.add(k);
    paste.clear();
}

KeyWord HeadlessBackend::wait_key(const Grid&) {
    if (keep_snapshots) {
        std::vector<std::string> rows;
        for (int y = 1; y <= SCREEN_ROWS; ++y) rows.push_back(row_text(y));
        snapshots.push_back(std::move(rows));
    }
    take_paste();  // a paste arriving now
    if (std::optional<KeyWord> k = pasted_.take()) return *k;
    if (script.empty()) throw KeyScriptEnded();
    KeyWord k = script.front();
    script.pop_front();
    return k;
}

HeadlessBackend& use_headless(std::initializer_list<KeyWord> keys) {
    auto b = std::make_unique<HeadlessBackend>();
    b->script.assign(keys.begin(), keys.end());
    // Taken before ownership moves away; it stays valid until the next set_backend().
    HeadlessBackend& ref = *b;
    set_backend(std::move(b));
    return ref;
}

}  // namespace platform
