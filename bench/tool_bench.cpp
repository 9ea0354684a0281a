// qd6tool program on simulated radios paced like 9600-baud lines: one radio
// with its backup and without, against the two-direction floor of what it
// puts on the line; a radio that differs in one channel, of which only the
// blocks that differ are written; fleets of radios on as many ports at once,
// against the time of one, with the CPU time and memory the tool took for
// them; an idle --watch port.
//
//   qd6bench_tool_a|d QD6SIM QD6TOOL [--radios N ...] [--idle-seconds S]
//
// The tool is the real program, started as a dealer starts it: on a
// pseudo-terminal of 80 x 25 (so its progress lines are live and redrawn),
// its backups under a state directory of its own. Its CPU time is user +
// system of its process tree, from wait4.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_util.hpp"
#include "family/this_family.hpp"
#include "image/codec.hpp"
#include "full_program.hpp"
#include "storage/program_file.hpp"
#include "wire_floor.hpp"

namespace {

const char* const FAMILY = family::IS_D ? "qd6d" : "qd6a";
constexpr double ONE_RADIO_GOAL = 1.02;
constexpr double ONE_CHANNEL_GOAL = 1.10;  // a radio one channel apart: read + the blocks written
constexpr double CPU_GOAL_PERCENT = 5.0;
constexpr double MEMORY_GOAL_MB = 64;
constexpr double IDLE_GOAL_PERCENT = 1.0;  // an idle --watch port

// A fleet's wall time over one radio's: eight radios, and 64.
double fleet_goal(int radios) { return radios > 8 ? 1.15 : 1.10; }

struct ToolRun {
    int status = -1;        // the exit status, -1 when it did not exit
    double wall = 0;        // from before the fork to its end
    double cpu = 0;         // user + system of the tool and its children
    double max_rss_mb = 0;  // the largest resident set of the tool's processes
    size_t output = 0;      // bytes it wrote to the terminal
    std::string tail;       // the last of them, shown when it fails
};

double seconds(const struct timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

// Reads the terminal until the tool has closed it.
void drain_terminal(int master, ToolRun& r) {
    for (;;) {
        struct pollfd p {master, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno == EINTR) continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // EIO once the last holder of the terminal is gone
        r.output += static_cast<size_t>(n);
        r.tail.append(buf, static_cast<size_t>(n));
        if (r.tail.size() > 4096) r.tail.erase(0, r.tail.size() - 2048);
    }
}

// `qd6tool program ROM --port P ... EXTRA` on a terminal, to its end; with
// `stop_after_s` it gets Ctrl-C (SIGINT) after that many seconds.
ToolRun run_program(const char* tool, const std::string& rom, const std::vector<bench::Sim>& sims,
                    const std::vector<std::string>& extra, const std::string& state_dir, double stop_after_s = 0) {
    std::vector<std::string> args{tool, "program", rom};
    for (const bench::Sim& s : sims) {
        args.push_back("--port");
        args.push_back(s.device);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    ToolRun r;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    const double t0 = bench::now_s();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return r;
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("XDG_STATE_HOME", state_dir.c_str(), 1);
        execv(tool, argv.data());
        _exit(127);
    }
    if (stop_after_s > 0) {
        // Reads the terminal meanwhile, so that the tool never blocks on it.
        const double until = bench::now_s() + stop_after_s;
        while (bench::now_s() < until) {
            struct pollfd p {master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) r.output += static_cast<size_t>(n);
            }
        }
        kill(pid, SIGINT);
    }
    drain_terminal(master, r);
    int status = 0;
    struct rusage ru {};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    r.wall = bench::now_s() - t0;
    close(master);
    r.cpu = seconds(ru.ru_utime) + seconds(ru.ru_stime);
    r.max_rss_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r.status != 0)
        std::fprintf(stderr, "qd6bench_tool: qd6tool program ended with %d; its last output:\n%s\n", r.status,
                     r.tail.c_str());
    return r;
}

// `count` simulated radios paced like 9600-baud lines, each on its own
// pseudo-terminal; none when one of them did not start.
std::vector<bench::Sim> start_radios(const char* sim_path, int count, const std::vector<std::string>& args = {}) {
    std::vector<bench::Sim> sims;
    std::vector<std::string> all{"--baud", "9600"};
    all.insert(all.end(), args.begin(), args.end());
    for (int i = 0; i < count; ++i) {
        sims.push_back(bench::start_sim(sim_path, all));
        if (sims.back().device.empty()) {
            std::fprintf(stderr, "qd6bench_tool: %s did not start\n", sim_path);
            for (bench::Sim& s : sims) bench::stop_sim(s);
            return {};
        }
    }
    return sims;
}

ToolRun program_radios(const char* sim_path, const char* tool, const std::string& rom, int count,
                       const std::vector<std::string>& extra, const std::string& state_dir,
                       const std::vector<std::string>& sim_args = {}) {
    std::vector<bench::Sim> sims = start_radios(sim_path, count, sim_args);
    if (sims.empty()) return {};
    ToolRun r = run_program(tool, rom, sims, extra, state_dir);
    for (bench::Sim& s : sims) bench::stop_sim(s);
    return r;
}

// The full program with one channel's RX frequency one raster step up: the
// radio of a fleet after one channel changed. Its image and the blocks (and
// single bytes) in which it differs from `full`.
struct OneChannelApart {
    std::string path;
    int blocks = 0;
    int single_bytes = 0;
};

OneChannelApart write_one_channel_apart(const std::string& dir, const uint8_t (&full)[IMAGE_SIZE]) {
    build_full_program();
    groups[0].channels[0].rx_frequency_steps += 1;
    encode_image();
    reset_program_header();
    OneChannelApart o;
    o.path = dir + "/ONE-CHANNEL.ROM";
    std::ofstream(o.path, std::ios::binary) << format_program_file();
    for (int a = 0x040; a < IMAGE_SIZE; a += 16)
        o.blocks += std::memcmp(&full[a], &radio_image[a], 16) != 0 ? 1 : 0;
    for (int a = 0x03B; family::IS_D && a <= 0x03E; ++a) o.single_bytes += full[a] != radio_image[a] ? 1 : 0;
    return o;
}

// The full program of the programmers' rows, as a .ROM file in `dir`; its
// image in `image`.
std::string write_full_program(const std::string& dir, uint8_t (&image)[IMAGE_SIZE]) {
    build_full_program();
    reset_program_header();
    const std::string path = dir + "/FULL.ROM";
    std::ofstream(path, std::ios::binary) << format_program_file();
    std::memcpy(image, radio_image, IMAGE_SIZE);
    return path;
}

std::string what(const char* how) { return std::string("qd6tool program (") + FAMILY + "), " + how; }

void one_radio_row(const ToolRun& r, const char* how, const bench::Traffic& t) {
    if (r.status != 0)
        bench::print_row(1, what(how), "failed", "", "", bench::fmt("<= %.2f", ONE_RADIO_GOAL), false);
    else
        bench::print_floor_row(1, what(how), r.wall, t, ONE_RADIO_GOAL);
}

void fleet_rows(const ToolRun& fleet, const ToolRun& one, int radios) {
    const std::string n = std::to_string(radios);
    const std::string how = what((n + " radios on " + n + " ports at once, backup first, qd6sim --baud 9600").c_str());
    const double goal = fleet_goal(radios);
    if (fleet.status != 0 || one.status != 0) {
        bench::print_row(7, how, "failed", "", "", bench::fmt("<= %.2f x one", goal), false);
        return;
    }
    const double ratio = fleet.wall / one.wall;
    bench::print_row(7, how, bench::fmt("%.3f s", fleet.wall), bench::fmt("one radio %.3f s", one.wall),
                     bench::fmt("%.4f x one", ratio), bench::fmt("<= %.2f x one", goal), ratio <= goal);
    bench::print_row(7, std::string("memory of qd6tool (") + FAMILY + ", largest resident set from wait4), " + n + " radios at once",
                     bench::fmt("%.1f MB", fleet.max_rss_mb), bench::fmt("one radio %.1f MB", one.max_rss_mb),
                     bench::fmt("%.1f MB", fleet.max_rss_mb), bench::fmt("< %.0f MB", MEMORY_GOAL_MB),
                     fleet.max_rss_mb < MEMORY_GOAL_MB);
    const double share = 100.0 * fleet.cpu / fleet.wall;
    bench::print_row(7,
                     std::string("CPU of qd6tool (") + FAMILY + ", user + sys from wait4), " + n +
                         " radios at once, on a terminal",
                     bench::fmt("%.3f s CPU", fleet.cpu),
                     bench::fmt("%.3f s wall; ", fleet.wall) + std::to_string(fleet.output) +
                         " bytes of progress; one radio " + bench::fmt("%.3f s CPU", one.cpu) +
                         bench::fmt(" (%.2f %%)", 100.0 * one.cpu / one.wall),
                     bench::fmt("%.2f %% of one core", share), bench::fmt("< %.0f %%", CPU_GOAL_PERCENT),
                     share < CPU_GOAL_PERCENT);
}

// An idle --watch port: no radio answers, the tool asks every second.
void idle_watch_row(const char* sim_path, const char* tool, const std::string& rom, const std::string& state,
                    double idle_s) {
    std::vector<bench::Sim> sims = start_radios(sim_path, 1, {"--unplugged"});
    const std::string how = what((bench::fmt("--watch, one port and no radio on it, %.0f s", idle_s)).c_str());
    if (sims.empty()) {
        bench::print_row(8, how, "failed", "", "", bench::fmt("< %.0f %% of one core", IDLE_GOAL_PERCENT), false);
        return;
    }
    const ToolRun r = run_program(tool, rom, sims, {"--watch"}, state, idle_s);
    for (bench::Sim& s : sims) bench::stop_sim(s);
    const double share = 100.0 * r.cpu / r.wall;
    bench::print_row(8, how, bench::fmt("%.3f s CPU", r.cpu), bench::fmt("%.1f s wall", r.wall),
                     bench::fmt("%.3f %% of one core", share), bench::fmt("< %.0f %% of one core", IDLE_GOAL_PERCENT),
                     r.status == 0 && share < IDLE_GOAL_PERCENT);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s QD6SIM QD6TOOL [--radios N ...] [--idle-seconds S]\n", argv[0]);
        return 2;
    }
    const char* sim_path = argv[1];
    const char* tool = argv[2];
    std::vector<int> fleets;
    double idle_s = 30;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--radios" && i + 1 < argc) fleets.push_back(std::clamp(std::atoi(argv[++i]), 1, 64));
        if (std::string(argv[i]) == "--idle-seconds" && i + 1 < argc) idle_s = std::clamp(std::atof(argv[++i]), 1.0, 600.0);
    }
    if (fleets.empty()) fleets.push_back(8);

    char dir_template[] = "/tmp/qd6bench-tool-XXXXXX";
    if (!mkdtemp(dir_template)) {
        std::perror("qd6bench_tool: mkdtemp");
        return 1;
    }
    const std::string dir = dir_template;
    uint8_t full[IMAGE_SIZE];
    const std::string rom = write_full_program(dir, full);
    const OneChannelApart apart = write_one_channel_apart(dir, full);
    const std::string state = dir + "/state";

    // With its backup the tool checks the model, reads the whole radio, then
    // writes; --all-blocks every block, as PROGRAM RADIO does.
    const ToolRun one = program_radios(sim_path, tool, rom, 1, {"--all-blocks"}, state);
    one_radio_row(one, "--all-blocks, backup first, qd6sim --baud 9600", bench::READ_TRAFFIC + bench::PROGRAM_TRAFFIC);
    const ToolRun bare = program_radios(sim_path, tool, rom, 1, {"--no-backup"}, state);
    one_radio_row(bare, "--no-backup, qd6sim --baud 9600", bench::PROGRAM_TRAFFIC);

    // A radio one channel apart: the full read, then only the blocks that differ.
    const ToolRun changed = program_radios(sim_path, tool, rom, 1, {}, state, {"--image", apart.path});
    const bench::Traffic t = bench::MODEL_CHECK_TRAFFIC + bench::READ_TRAFFIC + bench::written_traffic(apart.blocks, apart.single_bytes);
    const std::string how = "a radio one channel apart, backup first, only the blocks that differ (" +
                            std::to_string(apart.blocks) + " blocks" +
                            (apart.single_bytes ? ", " + std::to_string(apart.single_bytes) + " single bytes" : "") +
                            "), qd6sim --baud 9600";
    if (changed.status != 0)
        bench::print_row(1, what(how.c_str()), "failed", "", "", bench::fmt("<= %.2f", ONE_CHANNEL_GOAL), false);
    else
        bench::print_floor_row(1, what(how.c_str()), changed.wall, t, ONE_CHANNEL_GOAL);
    // As it was before: every block written after the backup.
    bench::print_row(1, what("the same radio before: every block after the backup, against the same floor"),
                     bench::fmt("%.3f s", one.wall), bench::floor_reference(t),
                     bench::fmt("%.4f", one.wall / bench::wire_floor_s(t)), "for reference", true);

    for (int radios : fleets) {
        const ToolRun fleet = program_radios(sim_path, tool, rom, radios, {"--all-blocks"}, state);
        fleet_rows(fleet, one, radios);
    }
    idle_watch_row(sim_path, tool, rom, state, idle_s);

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
