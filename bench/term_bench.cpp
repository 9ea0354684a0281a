// The real programs in a pseudo-terminal of 80 x 25 (TERM=xterm-256color):
// time from exec to the main menu fully drawn, peak resident memory, and the
// bytes written to the terminal for moving the menu bar one entry and for
// drawing EDIT PROGRAM page 1 from scratch.
//
//   qd6bench_term PROGRAM [--runs N]
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_util.hpp"

namespace {

// Output that pauses this long has ended.
constexpr int QUIET_MS = 150;

const char* const KEY_DOWN_SEQ = "\033[B";
const char* const KEY_ENTER_SEQ = "\r";
// This byte also begins KEY_DOWN_SEQ, so run lets the output go quiet after sending it before it
// sends another key.
const char* const KEY_ESC_SEQ = "\033";

struct Child {
    pid_t pid = -1;
    int master = -1;
};

Child start(const char* program) {
    Child c;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    // The child gets the terminal as its standard streams with the size already set, so its first
    // drawing is for 80 x 25. If the fork fails, pid is -1 and run returns a result that is not
    // ok.
    c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
    if (c.pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return c;
}

struct Burst {
    std::string bytes;
    double last = 0;  // when its last byte came
    bool ended = false;  // the program closed the terminal
};

// Reads until `needle` has appeared (if given) and the output has then been
// quiet for QUIET_MS, or until `limit_s` seconds have passed.
Burst read_burst(int fd, const char* needle, double limit_s) {
    Burst b;
    const double give_up = bench::now_s() + limit_s;
    bool seen = needle == nullptr;
    for (;;) {
        double now = bench::now_s();
        if (now >= give_up) return b;
        // Before the needle is seen, the wait covers all the time left. The + 1 makes up for
        // truncation: with 0.4 ms left the cast gives 0, and poll would spin instead of sleeping 1
        // ms.
        int wait = seen ? QUIET_MS : static_cast<int>((give_up - now) * 1000) + 1;
        struct pollfd p {fd, POLLIN, 0};
        int r = poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            // Silence ends the burst only once the needle is seen. Without a needle that holds
            // from the start, so a key that draws nothing yields an empty burst after 150 ms.
            if (seen && (!b.bytes.empty() || needle == nullptr)) return b;
            continue;
        }
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        // On Linux, reading the master fails with EIO once the other side is closed, so an error
        // counts as the end just as 0 does.
        if (n <= 0) {
            b.ended = true;
            return b;
        }
        // Taken per read, so a caller timing the drawing does not count the quiet period that
        // follows it.
        b.last = bench::now_s();
        b.bytes.append(buf, static_cast<size_t>(n));
        // Searches everything collected so far, because the needle may be split between two reads,
        // such as "QU" and then "IT".
        if (!seen && b.bytes.find(needle) != std::string::npos) seen = true;
    }
}

void send(int fd, const char* keys) {
    ssize_t ignored = write(fd, keys, std::strlen(keys));
    (void)ignored;
}

// The program's own peak resident set so far, in kB (VmHWM).
long peak_rss_kb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // Only a line that starts with the label matches; + 6 skips "VmHWM:", and atol passes the
    // blanks and stops before the unit.
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct RunResult {
    bool ok = false;
    double startup_ms = 0;
    long hwm_kb = 0;
    long maxrss_kb = 0;
    std::vector<size_t> bar_moves;
    size_t edit_page = 0;
};

RunResult run(const char* program) {
    RunResult res;
    // Taken before the fork, so start-up time includes the fork and exec.
    double t0 = bench::now_s();
    Child c = start(program);
    if (c.pid < 0) return res;
    Burst menu = read_burst(c.master, "QUIT", 10.0);
    // Checked again because read_burst also returns at its time limit or when the terminal closes.
    bool drawn = menu.bytes.find("QUIT") != std::string::npos;
    if (drawn) {
        res.startup_ms = (menu.last - t0) * 1000;
        // The bar starts on PROGRAM RADIO; four moves bring it to EDIT PROGRAM.
        for (int i = 0; i < 4; ++i) {
            send(c.master, KEY_DOWN_SEQ);
            // Waiting for quiet after each key keeps the bytes of one move from being counted in
            // the next.
            res.bar_moves.push_back(read_burst(c.master, nullptr, 2.0).bytes.size());
        }
        send(c.master, KEY_ENTER_SEQ);
        res.edit_page = read_burst(c.master, nullptr, 2.0).bytes.size();
        send(c.master, KEY_ESC_SEQ);  // back to the main menu
        read_burst(c.master, nullptr, 2.0);
        send(c.master, KEY_ESC_SEQ);  // QUIT: "Are You Sure (Y/N)?"
        read_burst(c.master, nullptr, 2.0);
        // Must come before "Y": an exited process no longer has a VmHWM line.
        res.hwm_kb = peak_rss_kb(c.pid);
        send(c.master, "Y");
        read_burst(c.master, "End of Job", 5.0);
    }
    // Whatever happened, the program ends here.
    int status = 0;
    struct rusage ru {};
    pid_t done = 0;
    // WNOHANG gives 0 while the child still runs, so this allows about 50 x 100 ms = 5 s for it to
    // exit.
    for (int i = 0; i < 50 && done == 0; ++i) {
        done = wait4(c.pid, &status, WNOHANG, &ru);
        if (done == 0) usleep(100000);
    }
    if (done == 0) {
        kill(c.pid, SIGKILL);
        // The result is not stored in done, which stays 0 and so marks a killed run as failed
        // below.
        wait4(c.pid, &status, 0, &ru);
        std::fprintf(stderr, "qd6bench_term: %s did not end after QUIT\n", program);
    }
    // Closed only after the child is reaped, since closing the master earlier would hang up its
    // terminal.
    close(c.master);
    res.maxrss_kb = ru.ru_maxrss;
    res.ok = drawn && done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && res.edit_page > 0;
    if (!res.ok) std::fprintf(stderr, "qd6bench_term: %s: run failed\n", program);
    return res;
}

// Sorts its own copy. An even count gives the upper of the two middle values: with 4 values, index
// 2, the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [--runs N]\n", argv[0]);
        return 2;
    }
    const char* program = argv[1];
    int runs = 10;
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    std::string name = program;
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    name = name.substr(name.find_last_of('/') + 1);

    std::vector<double> startup;
    long hwm = 0, maxrss = 0;
    // bar_min starts at the largest value so that the first move replaces it.
    size_t bar_max = 0, bar_min = SIZE_MAX, page_max = 0;
    int good = 0;
    for (int i = 0; i < runs; ++i) {
        RunResult r = run(program);
        // A failed run adds nothing to the figures, so the median is over good runs, not over the
        // number asked for.
        if (!r.ok) continue;
        ++good;
        startup.push_back(r.startup_ms);
        hwm = std::max(hwm, r.hwm_kb);
        maxrss = std::max(maxrss, r.maxrss_kb);
        for (size_t b : r.bar_moves) {
            bar_max = std::max(bar_max, b);
            bar_min = std::min(bar_min, b);
        }
        page_max = std::max(page_max, r.edit_page);
    }
    if (good == 0) {
        bench::print_row(4, name + " start-up", "failed", "", "", "< 20 ms", false);
        return 1;
    }
    double ms = median(startup);
    double max_ms = *std::max_element(startup.begin(), startup.end());
    bench::print_row(4, name + " start-up, exec to main menu drawn, median of " + std::to_string(good),
                     bench::fmt("%.1f ms", ms), bench::fmt("slowest %.1f ms", max_ms), bench::fmt("%.1f ms", ms),
                     "< 20 ms", ms < 20);
    // Both figures are in kB, so the limit is 8 x 1024 = 8192, and the larger of the two is
    // judged.
    bench::print_row(4, name + " peak resident memory (VmHWM before quitting; wait4 ru_maxrss)",
                     bench::fmt("%.1f MB", hwm / 1024.0), bench::fmt("ru_maxrss %.1f MB", maxrss / 1024.0),
                     bench::fmt("%.1f MB", std::max(hwm, maxrss) / 1024.0), "< 8 MB",
                     std::max(hwm, maxrss) < 8 * 1024);
    // The goal is held against the costliest move of all good runs, not a median.
    bench::print_row(5, name + " main-menu bar moved one entry", std::to_string(bar_max) + " bytes",
                     "floor about 80 bytes", std::to_string(bar_min) + " to " + std::to_string(bar_max) + " bytes",
                     "< 120 bytes", bar_max < 120);
    bench::print_row(5, name + " EDIT PROGRAM page 1 drawn from scratch", std::to_string(page_max) + " bytes",
                     "whole screen 2000 cells", std::to_string(page_max) + " bytes", "for reference", true);
    return 0;
}
