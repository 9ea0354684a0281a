// The Win32 console backend: the grid shown through a screen buffer of its
// own (WriteConsoleOutputW, only the rows that changed), keys read as console
// input records and turned into BIOS key words. The console the program was
// started in keeps its contents and mode: they are given back on shutdown,
// when a child program runs, at exit, and when the window is closed or the
// program is stopped by Ctrl-Break or a logoff.
#include "platform/terminal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.hpp"
#include "platform/files.hpp"
#include "platform/serial.hpp"
#include "platform/win32/console_keys.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

namespace {

// What the control handler needs to give the console back, from its own thread.
std::atomic<HANDLE> g_original_buffer{nullptr};
std::atomic<bool> g_screen_shown{false};  // our buffer and input mode are on the console
std::atomic<bool> g_suspended{false};     // a child program has the console
DWORD g_saved_input_mode = 0;
DWORD g_saved_output_mode = 0;
HANDLE g_input = nullptr;
bool g_backend_alive = false;

void restore_console() {
    if (!g_screen_shown.exchange(false)) return;
    SetConsoleMode(g_input, g_saved_input_mode);
    HANDLE original = g_original_buffer.load();
    if (original) {
        SetConsoleMode(original, g_saved_output_mode);
        SetConsoleActiveScreenBuffer(original);
    }
}

// Ctrl-C is a key here (processed input is off), so only a Ctrl-Break, the
// window being closed, a logoff or a shutdown arrive: the console and the
// serial ports are given back before the system ends the program.
BOOL WINAPI on_console_event(DWORD event) {
    // While a child program runs, Ctrl-C and Ctrl-Break are the child's
    // business, as with system(): this program goes on when the child ends.
    if (g_suspended.load() && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) return TRUE;
    restore_console();
    restore_serial_ports_for_exit();
    remove_copies_for_exit();
    return FALSE;  // the default handler ends the process
}

void restore_at_exit() { restore_console(); }

class ConsoleBackend : public Backend {
public:
    explicit ConsoleBackend(const SmallTerminalNotice& notice);
    ~ConsoleBackend() override { shutdown(); }

    void present(const Grid& grid) override;
    KeyWord wait_key(const Grid& grid) override;
    void flush_keys() override;
    void bell() override;
    void suspend() override;
    void resume(const Grid& grid) override;
    void shutdown() override;

private:
    void take_console();
    void fit_buffer_to_window();
    void ask_for_full_size();
    void show_too_small_notice();
    void write_rows(int first, int last, const Grid& grid);
    void show_cursor(const Grid& grid);
    bool read_record(INPUT_RECORD& rec, DWORD timeout_ms);
    // The next key of the records waiting (timeout 0) or to come; 0 when none
    // came. A window resize shows the screen again.
    KeyWord next_key(DWORD timeout_ms, const Grid* grid);
    [[noreturn]] void console_gone();

    HANDLE buffer_ = INVALID_HANDLE_VALUE;  // our screen buffer
    SmallTerminalNotice notice_;
    Cell shown_[SCREEN_ROWS][SCREEN_COLS];
    bool shown_valid_ = false;
    int rows_ = 0, cols_ = 0;
    bool too_small_ = false;
    bool asking_to_leave_ = false;
    bool suspended_ = false;
    KeyWord repeat_key_ = 0;  // a key held down: its further repeats
    int repeats_left_ = 0;
};

ConsoleBackend::ConsoleBackend(const SmallTerminalNotice& notice) : notice_(notice) {
    if (g_backend_alive) throw TerminalUnavailable("the console is already in use");
    g_input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!GetConsoleMode(g_input, &g_saved_input_mode) || !GetConsoleMode(output, &g_saved_output_mode))
        throw TerminalUnavailable("qd6 needs a console window: standard input and output must be one");
    buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer_ == INVALID_HANDLE_VALUE)
        throw TerminalUnavailable("cannot set up the console: " + win32::system_message(GetLastError()));
    g_original_buffer.store(output);
    g_backend_alive = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;
    take_console();
    if (too_small_) ask_for_full_size();
}

void ConsoleBackend::take_console() {
    // Keys raw (Ctrl-C among them), window size changes reported, no mouse
    // or quick-edit selection taking the keyboard.
    SetConsoleMode(g_input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    SetConsoleMode(buffer_, ENABLE_PROCESSED_OUTPUT);
    SetConsoleActiveScreenBuffer(buffer_);
    g_screen_shown.store(true);
    fit_buffer_to_window();
}

// The buffer is kept as large as the window, so the screen never scrolls.
void ConsoleBackend::fit_buffer_to_window() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(buffer_, &info)) {
        const SHORT cols = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
        if (info.dwSize.X != cols || info.dwSize.Y != rows) {
            SMALL_RECT at_origin{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
            SetConsoleWindowInfo(buffer_, TRUE, &at_origin);
            SetConsoleScreenBufferSize(buffer_, COORD{cols, rows});
        }
        cols_ = cols;
        rows_ = rows;
    }
    const bool small = rows_ < SCREEN_ROWS || cols_ < SCREEN_COLS;
    if (!small) asking_to_leave_ = false;  // the screen is back: no question stands
    too_small_ = small;
    shown_valid_ = false;
}

// The classic console grows on request; a terminal that will not stays as it is.
void ConsoleBackend::ask_for_full_size() {
    COORD largest = GetLargestConsoleWindowSize(buffer_);
    if (largest.X < SCREEN_COLS || largest.Y < SCREEN_ROWS) return;
    SetConsoleScreenBufferSize(buffer_, COORD{SCREEN_COLS, SCREEN_ROWS});
    SMALL_RECT full{0, 0, SCREEN_COLS - 1, SCREEN_ROWS - 1};
    SetConsoleWindowInfo(buffer_, TRUE, &full);
    fit_buffer_to_window();
}

void ConsoleBackend::show_too_small_notice() {
    const std::wstring text = win32::widen(small_terminal_notice_text(notice_, cols_, rows_, asking_to_leave_));
    const WORD attr = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    const DWORD cells = static_cast<DWORD>(cols_) * static_cast<DWORD>(rows_);
    DWORD done = 0;
    FillConsoleOutputCharacterW(buffer_, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(buffer_, attr, cells, COORD{0, 0}, &done);
    SHORT row = 0;
    size_t start = 0;
    while (start <= text.size() && row < rows_) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        WriteConsoleOutputCharacterW(buffer_, text.data() + start, static_cast<DWORD>(end - start), COORD{0, row},
                                     &done);
        start = end + 1;
        ++row;
    }
    CONSOLE_CURSOR_INFO hidden{1, FALSE};
    SetConsoleCursorInfo(buffer_, &hidden);
    shown_valid_ = false;
}

// PC attributes are the console's own: blue 1, green 2, red 4, bright 8,
// the background above them. Bit 7 blinks on the PC; the console would take
// it for a bright background, so a blinking cell shows steady.
void ConsoleBackend::write_rows(int first, int last, const Grid& grid) {
    CHAR_INFO cells[SCREEN_ROWS][SCREEN_COLS];
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < SCREEN_COLS; ++x) {
            const Cell& c = grid.cells[y][x];
            cells[y][x].Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(c.ch));
            cells[y][x].Attributes = static_cast<WORD>(c.attr & 0x7F);
        }
    SMALL_RECT region{0, static_cast<SHORT>(first), SCREEN_COLS - 1, static_cast<SHORT>(last)};
    WriteConsoleOutputW(buffer_, &cells[0][0], COORD{SCREEN_COLS, SCREEN_ROWS}, COORD{0, static_cast<SHORT>(first)},
                        &region);
}

void ConsoleBackend::show_cursor(const Grid& grid) {
    CONSOLE_CURSOR_INFO info{100, grid.cursor != CursorShape::hidden};
    SetConsoleCursorInfo(buffer_, &info);
    SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(grid.cursor_x - 1), static_cast<SHORT>(grid.cursor_y - 1)});
}

void ConsoleBackend::present(const Grid& grid) {
    if (buffer_ == INVALID_HANDLE_VALUE || suspended_) return;
    if (too_small_) {
        show_too_small_notice();
        return;
    }
    int first = -1, last = -1;
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLS; ++x) {
            const Cell& c = grid.cells[y][x];
            if (shown_valid_ && shown_[y][x] == c) continue;
            shown_[y][x] = c;
            if (first < 0) first = y;
            last = y;
        }
    if (first >= 0) write_rows(first, last, grid);
    shown_valid_ = true;
    show_cursor(grid);
}

bool ConsoleBackend::read_record(INPUT_RECORD& rec, DWORD timeout_ms) {
    if (WaitForSingleObject(g_input, timeout_ms) != WAIT_OBJECT_0) return false;
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(g_input, &waiting)) console_gone();
    if (waiting == 0) return false;
    DWORD got = 0;
    if (!ReadConsoleInputW(g_input, &rec, 1, &got)) console_gone();
    return got == 1;
}

KeyWord ConsoleBackend::next_key(DWORD timeout_ms, const Grid* grid) {
    if (repeats_left_ > 0) {
        --repeats_left_;
        return repeat_key_;
    }
    INPUT_RECORD rec{};
    while (read_record(rec, timeout_ms)) {
        if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            fit_buffer_to_window();
            if (grid) present(*grid);
            continue;
        }
        if (rec.EventType != KEY_EVENT || !rec.Event.KeyEvent.bKeyDown) continue;
        const KeyWord key = win32::key_of_record(rec.Event.KeyEvent);
        if (key == 0) continue;
        const int count = rec.Event.KeyEvent.wRepeatCount;
        repeat_key_ = key;
        repeats_left_ = count > 1 ? count - 1 : 0;
        return key;
    }
    return 0;
}

KeyWord ConsoleBackend::wait_key(const Grid& grid) {
    if (buffer_ == INVALID_HANDLE_VALUE || suspended_) return KEY_ESC;
    for (;;) {
        const KeyWord key = next_key(INFINITE, &grid);
        if (key == 0) continue;
        if (!too_small_) return key;
        // Typed at the notice: not meant for the program.
        switch (key_at_small_terminal_notice(key, asking_to_leave_)) {
            case NoticeKey::ignored: break;
            case NoticeKey::redraw: show_too_small_notice(); break;
            case NoticeKey::leave: throw LeaveRequested();
        }
    }
}

void ConsoleBackend::flush_keys() {
    if (buffer_ == INVALID_HANDLE_VALUE || suspended_) return;
    repeats_left_ = 0;
    while (next_key(0, nullptr) != 0) repeats_left_ = 0;
}

void ConsoleBackend::bell() {
    if (buffer_ == INVALID_HANDLE_VALUE || suspended_) return;
    MessageBeep(MB_OK);
}

void ConsoleBackend::suspend() {
    if (buffer_ == INVALID_HANDLE_VALUE || suspended_) return;
    g_suspended.store(true);
    restore_console();
    suspended_ = true;
}

void ConsoleBackend::resume(const Grid& grid) {
    if (buffer_ == INVALID_HANDLE_VALUE || !suspended_) return;
    // Whatever the child left unread is not for us.
    FlushConsoleInputBuffer(g_input);
    repeats_left_ = 0;
    suspended_ = false;
    g_suspended.store(false);
    take_console();
    present(grid);
}

void ConsoleBackend::shutdown() {
    if (buffer_ == INVALID_HANDLE_VALUE) return;
    restore_console();
    g_suspended.store(false);
    SetConsoleCtrlHandler(on_console_event, FALSE);
    CloseHandle(buffer_);
    buffer_ = INVALID_HANDLE_VALUE;
    g_original_buffer.store(nullptr);
    g_backend_alive = false;
}

void ConsoleBackend::console_gone() {
    // The console is gone: end as a hang-up would.
    shutdown();
    restore_serial_ports_for_exit();
    remove_copies_for_exit();
    ExitProcess(129);
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(const SmallTerminalNotice& notice) {
    return std::make_unique<ConsoleBackend>(notice);
}

}  // namespace platform
