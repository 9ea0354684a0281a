// The ncurses backend: shows the grid on a real terminal and reads its keys.
//
// Output goes through ncurses, which sends only what changed; the keyboard is
// read raw from standard input and decoded here (ncurses' own key reading is
// not used, so its timing and key tables do not get in the way). The terminal's
// settings are restored on every way out: shutdown, the fatal signals, exit();
// on the fatal signals the serial ports still open are given back too, and a
// file being saved leaves no half-written copy.
#include "platform/terminal.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <ncursesw/curses.h>

#include "platform/cp437.hpp"
#include "platform/dos.hpp"
#include "platform/files.hpp"
#include "platform/key_decoder.hpp"
#include "platform/serial.hpp"

namespace platform {

CellStyle style_for_attr(uint8_t attr, ColourDepth depth) {
    const int fg_pc = attr & 0x07;
    const bool bright = (attr & 0x08) != 0;
    const int bg_pc = (attr >> 4) & 0x07;
    CellStyle s;
    s.blink = (attr & 0x80) != 0;
    if (depth == ColourDepth::none) {
        s.reverse = bg_pc != 0;
        s.bold = bright;
        return s;
    }
    auto ansi = [](int pc) { return (pc & 0x02) | (pc & 0x01) << 2 | (pc & 0x04) >> 2; };
    s.fg = ansi(fg_pc);
    s.bg = ansi(bg_pc);
    if (bright) {
        if (depth == ColourDepth::sixteen)
            s.fg += 8;
        else
            s.bold = true;
    }
    return s;
}

namespace {

constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};
constexpr int SIGNAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];

// What the signal handlers need, kept where they can reach it safely.
struct termios g_saved_termios;
volatile sig_atomic_t g_screen_shown = 0;  // raw mode and our screen are on the terminal
volatile sig_atomic_t g_suspended = 0;     // a child program has the terminal
volatile sig_atomic_t g_resized = 0;
int g_wake_pipe[2] = {-1, -1};
char g_reset_text[256];
size_t g_reset_len = 0;
struct sigaction g_previous[SIGNAL_COUNT];
struct sigaction g_previous_winch;
bool g_backend_alive = false;

// Async-signal-safe: puts the terminal back as the user had it.
void restore_terminal_raw() {
    if (!g_screen_shown) return;
    g_screen_shown = 0;
    ssize_t ignored = write(STDOUT_FILENO, g_reset_text, g_reset_len);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
}

void on_fatal_signal(int sig) {
    // While a child program runs, Ctrl-C and Ctrl-\ are the child's business,
    // as with system(): this program goes on when the child ends.
    if (g_suspended && (sig == SIGINT || sig == SIGQUIT)) return;
    restore_terminal_raw();
    restore_serial_ports_for_exit();  // a transfer cut short leaves no port set up or taken
    remove_copies_for_exit();         // nor a save cut short its half-written copy
    raise_default_signal(sig);
}

void on_winch(int) {
    int saved = errno;
    g_resized = 1;
    if (g_wake_pipe[1] >= 0) {
        ssize_t ignored = write(g_wake_pipe[1], "w", 1);
        (void)ignored;
    }
    errno = saved;
}

void restore_at_exit() { restore_terminal_raw(); }

void install_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int s : FATAL_SIGNALS) sigaddset(&sa.sa_mask, s);
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(FATAL_SIGNALS[i], &sa, &g_previous[i]);
    struct sigaction winch {};
    winch.sa_handler = on_winch;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &g_previous_winch);
}

void remove_handlers() {
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(FATAL_SIGNALS[i], &g_previous[i], nullptr);
    sigaction(SIGWINCH, &g_previous_winch, nullptr);
}

void append_reset(const char* text) {
    if (!text || text == reinterpret_cast<char*>(-1)) return;
    size_t n = std::strlen(text);
    if (g_reset_len + n >= sizeof g_reset_text) return;
    std::memcpy(g_reset_text + g_reset_len, text, n);
    g_reset_len += n;
}

// Bracketed paste: the terminal marks pasted text (ESC [ 200 ~ ... ESC [ 201 ~)
// while the mode is on. Terminals without it ignore the private mode.
constexpr char PASTE_MODE_ON[] = "\033[?2004h";
constexpr char PASTE_MODE_OFF[] = "\033[?2004l";

void write_now(const char* text) {
    std::fflush(stdout);
    ssize_t ignored = write(STDOUT_FILENO, text, std::strlen(text));
    (void)ignored;
}

// The terminal's own strings for: attributes off, cursor visible, normal
// screen; and bracketed paste off.
void prepare_reset_text() {
    g_reset_len = 0;
    append_reset(tigetstr("sgr0"));
    append_reset(tigetstr("cnorm"));
    append_reset(tigetstr("rmcup"));
    if (g_reset_len == 0) append_reset("\033[0m\033[?25h\033[?1049l");
    append_reset(PASTE_MODE_OFF);
}

void drain_wake_pipe() {
    char buf[64];
    while (read(g_wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

bool window_size(int* rows, int* cols) {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    *rows = ws.ws_row;
    *cols = ws.ws_col;
    return true;
}

// A box-drawing or block character for a locale that cannot show the
// Unicode one, from the terminal's line-drawing set; nullptr when none fits.
const cchar_t* line_drawing_for(char32_t u) {
    switch (u) {
        case 0x2502: case 0x2551: return WACS_VLINE;
        case 0x2500: case 0x2550: return WACS_HLINE;
        case 0x250C: case 0x2554: case 0x2553: case 0x2552: return WACS_ULCORNER;
        case 0x2510: case 0x2557: case 0x2556: case 0x2555: return WACS_URCORNER;
        case 0x2514: case 0x255A: case 0x2559: case 0x2558: return WACS_LLCORNER;
        case 0x2518: case 0x255D: case 0x255C: case 0x255B: return WACS_LRCORNER;
        case 0x251C: case 0x2560: case 0x255E: case 0x255F: return WACS_LTEE;
        case 0x2524: case 0x2563: case 0x2561: case 0x2562: return WACS_RTEE;
        case 0x252C: case 0x2566: case 0x2564: case 0x2565: return WACS_TTEE;
        case 0x2534: case 0x2569: case 0x2567: case 0x2568: return WACS_BTEE;
        case 0x253C: case 0x256C: case 0x256A: case 0x256B: return WACS_PLUS;
        case 0x2588: case 0x2584: case 0x258C: case 0x2590: case 0x2580: case 0x25A0:
            return WACS_BLOCK;
        case 0x2591: case 0x2592: case 0x2593: return WACS_CKBOARD;
        case 0x00B0: return WACS_DEGREE;
        case 0x00B1: return WACS_PLMINUS;
        case 0x2022: case 0x2219: case 0x00B7: return WACS_BULLET;
        case 0x2264: return WACS_LEQUAL;
        case 0x2265: return WACS_GEQUAL;
        case 0x03C0: return WACS_PI;
        case 0x00A3: return WACS_STERLING;
        default: return nullptr;
    }
}

bool locale_can_show(wchar_t w) {
    char buf[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(buf, w, &state) != static_cast<size_t>(-1) && wcwidth(w) == 1;
}

class TerminalBackend : public Backend {
public:
    explicit TerminalBackend(const SmallTerminalNotice& notice);
    ~TerminalBackend() override { shutdown(); }

    void present(const Grid& grid) override;
    KeyWord wait_key(const Grid& grid) override;
    void flush_keys() override;
    void accept_paste(bool on) override { pasted_.accept(on); }
    void bell() override;
    void suspend() override;
    void resume(const Grid& grid) override;
    void shutdown() override;

private:
    void take_raw_mode();
    void choose_colours();
    void choose_glyphs();
    void ask_for_full_size();
    void handle_resize();
    void show_too_small_notice();
    void take_key_at_notice(KeyWord key);
    void put_cell(int row, int col, const Cell& cell);
    short pair_for(const CellStyle& style);
    void show_cursor(const Grid& grid);
    [[noreturn]] void hang_up();

    SCREEN* screen_ = nullptr;
    FdByteSource source_;
    KeyDecoder decoder_;
    PastedKeys pasted_;
    ColourDepth depth_ = ColourDepth::none;
    short pairs_[16][8] = {};
    int next_pair_ = 1;
    struct Glyph {
        wchar_t wide;
        const cchar_t* drawing;  // used when set
    } glyphs_[256] = {};
    Cell shown_[SCREEN_ROWS][SCREEN_COLS];
    bool shown_valid_ = false;
    int cursor_state_ = -1;  // the last curs_set value, -1 unknown
    int rows_ = 0, cols_ = 0;
    bool too_small_ = false;
    bool notice_shown_ = false;
    SmallTerminalNotice notice_;
    bool asking_to_leave_ = false;  // the notice asks "Are You Sure (Y/N)?"
    bool suspended_ = false;
};

namespace {

std::string term_setting() {
    const char* term = std::getenv("TERM");
    return std::string("TERM=") + (term ? term : "");
}

// The screens are drawn at places: a terminal whose description cannot move
// the cursor (TERM=dumb, a printing terminal) cannot show them.
bool can_address_cursor() {
    const char* cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<char*>(-1);
}

// Undoes what the start did before ncurses took the terminal.
void give_up_start() {
    remove_handlers();
    close(g_wake_pipe[0]);
    close(g_wake_pipe[1]);
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

}  // namespace

TerminalBackend::TerminalBackend(const SmallTerminalNotice& notice)
    : source_(STDIN_FILENO, -1), decoder_(source_), notice_(notice) {
    if (g_backend_alive) throw TerminalUnavailable("the terminal is already in use");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw TerminalUnavailable("qd6 needs a terminal: standard input and output must be one");
    if (tcgetattr(STDIN_FILENO, &g_saved_termios) != 0)
        throw TerminalUnavailable(std::string("cannot read the terminal settings: ") + std::strerror(errno));
    // Characters only: numbers keep the C locale's decimal point.
    std::setlocale(LC_CTYPE, "");
    if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw TerminalUnavailable(std::string("cannot set up the terminal: ") + std::strerror(errno));
    source_.set_wake_fd(g_wake_pipe[0]);
    // Ours before ncurses starts, so that it installs none of its own.
    install_handlers();
    std::fflush(stdout);
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
        give_up_start();
        throw TerminalUnavailable("qd6 cannot use this terminal (" + term_setting() + ")");
    }
    if (!can_address_cursor()) {
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        give_up_start();
        throw TerminalUnavailable("qd6 cannot use this terminal (" + term_setting() +
                                  "): it cannot move the cursor");
    }
    g_backend_alive = true;
    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;
    prepare_reset_text();
    g_screen_shown = 1;
    take_raw_mode();
    write_now(PASTE_MODE_ON);
    choose_colours();
    choose_glyphs();
    rows_ = LINES;
    cols_ = COLS;
    too_small_ = rows_ < SCREEN_ROWS || cols_ < SCREEN_COLS;
    if (too_small_) ask_for_full_size();
}

void TerminalBackend::take_raw_mode() {
    raw();
    noecho();
    nonl();
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    typeahead(-1);  // never cut an update short because a key is waiting
    scrollok(stdscr, FALSE);
    // ncurses leaves some input translations on: turn every one off, the
    // bytes are decoded here.
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) == 0) {
        t.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | INPCK | PARMRK);
        t.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
        t.c_cflag |= CS8;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    def_prog_mode();
}

void TerminalBackend::choose_colours() {
    if (!has_colors() || start_color() == ERR || COLOR_PAIRS < 2) {
        depth_ = ColourDepth::none;
        return;
    }
    depth_ = COLORS >= 16 ? ColourDepth::sixteen : COLORS >= 8 ? ColourDepth::eight : ColourDepth::none;
}

void TerminalBackend::choose_glyphs() {
    for (int b = 0; b < 256; ++b) {
        char32_t u = cp437_to_unicode(static_cast<uint8_t>(b));
        wchar_t w = static_cast<wchar_t>(u);
        if (u < 0x80 || locale_can_show(w))
            glyphs_[b] = {w, nullptr};
        else if (const cchar_t* d = line_drawing_for(u))
            glyphs_[b] = {L' ', d};
        else
            glyphs_[b] = {L'?', nullptr};
    }
}

// xterm and its kin resize the window on request; give them a moment.
void TerminalBackend::ask_for_full_size() {
    static const char request[] = "\033[8;25;80t";
    ssize_t ignored = write(STDOUT_FILENO, request, sizeof request - 1);
    (void)ignored;
    struct pollfd p = {g_wake_pipe[0], POLLIN, 0};
    for (int waited = 0; waited < 5 && !g_resized; ++waited) poll(&p, 1, 60);
    handle_resize();
}

void TerminalBackend::handle_resize() {
    g_resized = 0;
    drain_wake_pipe();
    int rows = rows_, cols = cols_;
    if (window_size(&rows, &cols) && (rows != rows_ || cols != cols_)) {
        resizeterm(rows, cols);
        rows_ = rows;
        cols_ = cols;
    }
    bool small = rows_ < SCREEN_ROWS || cols_ < SCREEN_COLS;
    if (small != too_small_ || small) {
        erase();
        clearok(curscr, TRUE);
        shown_valid_ = false;
    }
    too_small_ = small;
    if (!small) asking_to_leave_ = false;  // the screen is back: no question stands
}

void TerminalBackend::show_too_small_notice() {
    erase();
    attrset(A_NORMAL);
    const std::string text = small_terminal_notice_text(notice_, cols_, rows_, asking_to_leave_);
    mvaddstr(0, 0, text.c_str());
    if (cursor_state_ != 0) {
        curs_set(0);
        cursor_state_ = 0;
    }
    refresh();
    notice_shown_ = true;
    shown_valid_ = false;
}

short TerminalBackend::pair_for(const CellStyle& style) {
    if (depth_ == ColourDepth::none) return 0;
    short& pair = pairs_[style.fg & 15][style.bg & 7];
    if (pair == 0 && next_pair_ < COLOR_PAIRS && next_pair_ <= 0x7FFF) {
        if (init_pair(static_cast<short>(next_pair_), static_cast<short>(style.fg),
                      static_cast<short>(style.bg)) != ERR)
            pair = static_cast<short>(next_pair_++);
    }
    return pair;
}

void TerminalBackend::put_cell(int row, int col, const Cell& cell) {
    CellStyle style = style_for_attr(cell.attr, depth_);
    attr_t a = A_NORMAL;
    if (style.bold) a |= A_BOLD;
    if (style.blink) a |= A_BLINK;
    if (style.reverse) a |= A_REVERSE;
    short pair = pair_for(style);
    const Glyph& g = glyphs_[cell.ch];
    cchar_t cc;
    if (g.drawing) {
        wchar_t wide[CCHARW_MAX + 1] = {};
        attr_t ignored_attr;
        short ignored_pair;
        getcchar(g.drawing, wide, &ignored_attr, &ignored_pair, nullptr);
        setcchar(&cc, wide, a | A_ALTCHARSET, pair, nullptr);
    } else {
        wchar_t wide[2] = {g.wide, 0};
        setcchar(&cc, wide, a, pair, nullptr);
    }
    // The bottom right cell reports an error (the cursor cannot move on) but
    // is written all the same.
    mvadd_wch(row, col, &cc);
}

void TerminalBackend::show_cursor(const Grid& grid) {
    int want = grid.cursor == CursorShape::hidden ? 0 : 2;
    if (want != cursor_state_) {
        if (want == 0) {
            curs_set(0);
        } else {
            // Normal first: some terminals' "very visible" only changes the
            // shape of a cursor that is already shown.
            curs_set(1);
            curs_set(2);
        }
        cursor_state_ = want;
    }
    move(grid.cursor_y - 1, grid.cursor_x - 1);
}

void TerminalBackend::present(const Grid& grid) {
    if (!screen_ || suspended_) return;
    if (g_resized) handle_resize();
    if (too_small_) {
        show_too_small_notice();
        return;
    }
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLS; ++x) {
            const Cell& c = grid.cells[y][x];
            if (shown_valid_ && shown_[y][x] == c) continue;
            put_cell(y, x, c);
            shown_[y][x] = c;
        }
    shown_valid_ = true;
    notice_shown_ = false;
    show_cursor(grid);
    refresh();
}

KeyWord TerminalBackend::wait_key(const Grid& grid) {
    if (!screen_ || suspended_) return KEY_ESC;
    for (;;) {
        if (g_resized) {
            handle_resize();
            present(grid);
        }
        if (std::optional<KeyWord> kept = pasted_.take(); kept && !too_small_) return *kept;
        std::optional<KeyWord> key = decoder_.next_key(ByteSource::WAIT_FOREVER);
        if (key) {
            if (too_small_) {
                // Typed at the notice: not meant for the program (a paste is dropped).
                if (!decoder_.last_key_pasted()) take_key_at_notice(*key);
                continue;
            }
            if (decoder_.last_key_pasted() && !pasted_.accepting()) continue;  // no line editor takes it
            return *key;
        }
        if (source_.closed()) hang_up();
        if (!g_resized) drain_wake_pipe();
    }
}

void TerminalBackend::take_key_at_notice(KeyWord key) {
    switch (key_at_small_terminal_notice(key, asking_to_leave_)) {
        case NoticeKey::ignored: return;
        case NoticeKey::redraw: show_too_small_notice(); return;
        case NoticeKey::leave: throw LeaveRequested();
    }
}

void TerminalBackend::flush_keys() {
    if (!screen_ || suspended_) return;
    decoder_.discard_waiting_keys(&pasted_);
}

void TerminalBackend::bell() {
    if (screen_ && !suspended_) beep();
}

void TerminalBackend::suspend() {
    if (!screen_ || suspended_) return;
    g_suspended = 1;
    endwin();  // normal screen, cursor, and the settings from before the start
    write_now(PASTE_MODE_OFF);  // the child's own terminal
    g_screen_shown = 0;
    suspended_ = true;
}

void TerminalBackend::resume(const Grid& grid) {
    if (!screen_ || !suspended_) return;
    // Whatever the child left unread is not for us.
    tcflush(STDIN_FILENO, TCIFLUSH);
    source_.discard_buffer();
    decoder_.reset();
    reset_prog_mode();
    write_now(PASTE_MODE_ON);
    g_screen_shown = 1;
    g_suspended = 0;
    suspended_ = false;
    g_resized = 1;  // the window may have changed meanwhile
    handle_resize();
    clearok(curscr, TRUE);
    shown_valid_ = false;
    cursor_state_ = -1;
    present(grid);
}

void TerminalBackend::shutdown() {
    if (!screen_) return;
    if (!suspended_) {
        endwin();
        write_now(PASTE_MODE_OFF);
    }
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
    std::fflush(stdout);
    g_screen_shown = 0;
    g_suspended = 0;
    remove_handlers();
    delscreen(screen_);
    screen_ = nullptr;
    close(g_wake_pipe[0]);
    close(g_wake_pipe[1]);
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
    g_backend_alive = false;
}

void TerminalBackend::hang_up() {
    // The terminal is gone: end as a hang-up would.
    shutdown();
    restore_serial_ports_for_exit();
    remove_copies_for_exit();
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(const SmallTerminalNotice& notice) {
    return std::make_unique<TerminalBackend>(notice);
}

}  // namespace platform
