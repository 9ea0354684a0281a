// What a run over several radios shows while it works: on a terminal one
// live line per port, redrawn in place; elsewhere (a pipe, a log) one line
// per port at each change of phase. Ports report from their own threads.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tool {

struct PortProgress {
    std::string port;
    std::string phase;   // "model check", "backup", "writing", "verifying" ...
    int blocks_done = 0;
    int blocks_total = 0;
    int retries = 0;
    double elapsed_s = 0;
    bool finished = false;
};

// The live line of one port, `width` columns at most:
// "/dev/ttyUSB0  writing   [#########.........]  45%  58/128  r0   6.4s"
std::string progress_line(const PortProgress& p, size_t width);

// The terminal's size in character cells.
struct TermSize {
    int rows = 25;
    int columns = 80;
};

// The size of the terminal `out` writes to; 25 x 80 when it has none.
TermSize terminal_size(std::FILE* out);

class FleetView {
public:
    // `live` redraws the lines in place (a terminal); otherwise phase lines.
    // `size` is asked before every redraw (the window may change): more
    // ports than rows show the ones at work and a line for the rest. A live
    // view draws a few pictures a second at most: a change that comes sooner
    // after the last one is drawn with the next, which follows by itself.
    FleetView(std::FILE* out, bool live, const std::vector<std::string>& ports,
              std::function<TermSize()> size = {});
    ~FleetView();
    FleetView(const FleetView&) = delete;
    FleetView& operator=(const FleetView&) = delete;

    void set_phase(size_t port, const std::string& phase, int blocks_total);
    void set_blocks(size_t port, int done, int retries);
    void finish(size_t port, const std::string& result);
    // The final picture: on a terminal the last state of every line.
    void close();

private:
    void redraw_locked(bool force);
    void draw_locked();
    void draw_when_due();
    void stop_drawing_later();
    std::vector<std::string> live_lines(TermSize size) const;
    double seconds_since_start() const;

    std::FILE* out_;
    bool live_;
    std::mutex mutex_;
    std::vector<PortProgress> ports_;
    std::function<TermSize()> size_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_{};
    bool drawn_ = false;
    size_t lines_drawn_ = 0;
    // A change not drawn yet, and the thread that draws it when it is due.
    bool pending_ = false;
    bool closing_ = false;
    std::condition_variable due_;
    std::thread later_;
};

}  // namespace tool
