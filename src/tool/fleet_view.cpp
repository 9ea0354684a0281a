#include "tool/fleet_view.hpp"

#include <algorithm>

#include "platform/process.hpp"

namespace tool {
namespace {

constexpr int BAR_WIDTH = 20;
constexpr int LIVE_WIDTH = 79;
constexpr int NARROWEST = 20;
// Five pictures a second: live enough for a bar, and with 64 ports (a
// picture of 25 lines) some 10 kB a second for the terminal to draw.
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(200);

std::string bar(int done, int total, int width) {
    int filled = total > 0 ? std::clamp(done * width / total, 0, width) : 0;
    std::string out = "[";
    out.append(static_cast<size_t>(filled), '#');
    out.append(static_cast<size_t>(width - filled), '.');
    return out += ']';
}

// A port's name in `room` columns: a long one keeps its end, where adapters
// and shelves differ.
std::string fitted_name(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    return room > 3 ? "..." + name.substr(name.size() - (room - 3)) : name.substr(name.size() - room);
}

// The columns a port's name keeps however narrow the window: enough to tell
// the ports apart.
constexpr size_t NAME_KEPT = 16;

}  // namespace

std::string progress_line(const PortProgress& p, size_t width) {
    const size_t keep = std::min(p.port.size(), NAME_KEPT);
    // A result, or a phase without blocks to count ("waiting for a radio",
    // "000123 ok, unplug it"): its words whole.
    if (p.finished || p.blocks_total == 0) {
        char done[64];
        std::snprintf(done, sizeof done, "  r%-2d %6.1fs", p.retries, p.elapsed_s);
        const std::string rest = "  " + p.phase + done;
        const size_t room = width > rest.size() + keep ? width - rest.size() : keep;
        std::string line = fitted_name(p.port, room) + rest;
        if (line.size() > width) line.resize(width);
        return line;
    }
    const int percent = p.blocks_total > 0 ? std::clamp(p.blocks_done * 100 / p.blocks_total, 0, 100) : 0;
    char head[64], counts[64], times[32], share[16];
    std::snprintf(head, sizeof head, "%-11.11s ", p.phase.c_str());
    std::snprintf(share, sizeof share, " %3d%%", percent);
    std::snprintf(counts, sizeof counts, " %3d/%-3d", p.blocks_done, p.blocks_total);
    std::snprintf(times, sizeof times, " r%-2d %6.1fs", p.retries, p.elapsed_s);
    // The widest picture that leaves the name its columns: the bar narrows
    // first, then the counts and times go.
    std::string fixed;
    for (int bar_width = BAR_WIDTH; bar_width >= 0; --bar_width) {
        const std::string b = bar_width >= 5 ? bar(p.blocks_done, p.blocks_total, bar_width) : "";
        for (const std::string& tail : {std::string(share) + counts + times, std::string(share) + counts, std::string(share)}) {
            fixed = std::string(head) + b + tail;
            if (fixed.size() + 2 + keep <= width) break;
        }
        if (fixed.size() + 2 + keep <= width) break;
    }
    const size_t room = width > fixed.size() + 2 ? std::max(width - fixed.size() - 2, keep) : keep;
    std::string name = fitted_name(p.port, room);
    name.resize(std::max(room, name.size()), ' ');
    std::string line = name + "  " + fixed;
    if (line.size() > width) line.resize(width);
    return line;
}

TermSize terminal_size(std::FILE* out) {
    TermSize size;
    int rows = 0, columns = 0;
    if (platform::terminal_size(out, rows, columns)) {
        size.rows = rows;
        size.columns = columns;
    }
    return size;
}

FleetView::FleetView(std::FILE* out, bool live, const std::vector<std::string>& ports, std::function<TermSize()> size)
    : out_(out), live_(live), size_(std::move(size)), start_(std::chrono::steady_clock::now()) {
    if (!size_) size_ = [out] { return terminal_size(out); };
    for (const std::string& name : ports) {
        PortProgress p;
        p.port = name;
        p.phase = "waiting";
        ports_.push_back(p);
    }
}

FleetView::~FleetView() { stop_drawing_later(); }

double FleetView::seconds_since_start() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void FleetView::set_phase(size_t port, const std::string& phase, int blocks_total) {
    std::lock_guard lock(mutex_);
    if (port >= ports_.size()) return;
    PortProgress& p = ports_[port];
    p.phase = phase;
    p.finished = false;  // an assembly line's port goes on with the next radio
    p.blocks_done = 0;
    p.blocks_total = blocks_total;
    p.elapsed_s = seconds_since_start();
    if (live_) {
        redraw_locked(false);
    } else {
        std::fprintf(out_, "%s: %s\n", p.port.c_str(), phase.c_str());
        std::fflush(out_);
    }
}

void FleetView::set_blocks(size_t port, int done, int retries) {
    std::lock_guard lock(mutex_);
    if (port >= ports_.size()) return;
    PortProgress& p = ports_[port];
    p.blocks_done = done;
    p.retries = retries;
    p.elapsed_s = seconds_since_start();
    if (live_) redraw_locked(false);
}

void FleetView::finish(size_t port, const std::string& result) {
    std::lock_guard lock(mutex_);
    if (port >= ports_.size()) return;
    PortProgress& p = ports_[port];
    p.phase = result;
    p.finished = true;
    p.elapsed_s = seconds_since_start();
    if (live_) {
        redraw_locked(false);
    } else {
        std::fprintf(out_, "%s: %s\n", p.port.c_str(), result.c_str());
        std::fflush(out_);
    }
}

void FleetView::close() {
    stop_drawing_later();
    std::lock_guard lock(mutex_);
    if (live_) redraw_locked(true);
}

// The thread that draws a change made too soon after the last picture ends;
// a view closed draws every change at once.
void FleetView::stop_drawing_later() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    due_.notify_all();
    if (later_.joinable()) later_.join();
}

// Until the view closes: a change waiting is drawn once the interval since
// the last picture is up, with whatever else changed meanwhile.
void FleetView::draw_when_due() {
    std::unique_lock lock(mutex_);
    for (;;) {
        due_.wait(lock, [this] { return pending_ || closing_; });
        if (closing_) return;
        if (due_.wait_until(lock, last_draw_ + REDRAW_INTERVAL, [this] { return closing_; })) return;
        if (pending_) draw_locked();
    }
}

// The lines of one picture: every port when they fit above the cursor's
// last row; otherwise the ports at work first, then the others, and a last
// line that counts the ports left out.
std::vector<std::string> FleetView::live_lines(TermSize size) const {
    const size_t width = static_cast<size_t>(std::clamp(size.columns - 1, NARROWEST, LIVE_WIDTH));
    const size_t rows = static_cast<size_t>(std::max(size.rows - 1, 2));
    std::vector<const PortProgress*> shown;
    for (const PortProgress& p : ports_) shown.push_back(&p);
    std::vector<std::string> lines;
    if (shown.size() > rows) {
        std::stable_partition(shown.begin(), shown.end(), [](const PortProgress* p) { return !p->finished; });
        shown.resize(rows - 1);
    }
    for (const PortProgress* p : shown) lines.push_back(progress_line(*p, width));
    if (shown.size() < ports_.size()) {
        const size_t finished = static_cast<size_t>(
            std::count_if(ports_.begin(), ports_.end(), [](const PortProgress& p) { return p.finished; }));
        std::string more = "+ " + std::to_string(ports_.size() - shown.size()) + " more ports; " +
                           std::to_string(finished) + " of " + std::to_string(ports_.size()) + " finished";
        if (more.size() > width) more.resize(width);
        lines.push_back(more);
    }
    return lines;
}

// A picture now, unless one was drawn less than the interval ago: then the
// change waits for the next one (`force`: the last picture, at once).
void FleetView::redraw_locked(bool force) {
    if (force || closing_ || !drawn_ || std::chrono::steady_clock::now() - last_draw_ >= REDRAW_INTERVAL) {
        draw_locked();
        return;
    }
    // The thread waits for the first change after a picture only: woken for
    // every block of every port, it would cost as much as the pictures saved.
    if (pending_) return;
    pending_ = true;
    if (!later_.joinable()) later_ = std::thread([this] { draw_when_due(); });
    due_.notify_one();
}

// Moves up over the lines drawn before and writes each one again, cleared to
// the end of the line, in one write: no flicker, however many ports.
void FleetView::draw_locked() {
    last_draw_ = std::chrono::steady_clock::now();
    pending_ = false;
    std::string frame;
    if (drawn_ && lines_drawn_ > 0) frame += "\x1b[" + std::to_string(lines_drawn_) + "A";
    const std::vector<std::string> lines = live_lines(size_());
    for (const std::string& line : lines) frame += "\r" + line + "\x1b[K\n";
    // A picture shorter than the last one (a window made smaller) clears what is left below it.
    if (lines.size() < lines_drawn_) frame += "\x1b[J";
    lines_drawn_ = lines.size();
    drawn_ = true;
    std::fwrite(frame.data(), 1, frame.size(), out_);
    std::fflush(out_);
}

}  // namespace tool
