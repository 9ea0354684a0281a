// qd6tool program on simulated radios paced like 9600-baud lines: one radio
// with its backup and without, against the two-direction floor of what it
// puts on the line, then eight radios on eight ports at once, against the
// time of one, with the CPU time the tool took for them.
//
//   qd6bench_tool_a|d QD6SIM QD6TOOL [--radios N]
//
// The tool is the real program, started as a dealer starts it: on a
// pseudo-terminal of 80 x 25 (so its progress lines are live and redrawn),
// its backups under a state directory of its own. Its CPU time is user +
// system of its process tree, from wait4.
#include <algorithm>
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
#include "family/family.hpp"
#include "full_program.hpp"
#include "storage/program_file.hpp"
#include "wire_floor.hpp"

namespace {

const char* const FAMILY = family::IS_D ? "qd6d" : "qd6a";
constexpr double ONE_RADIO_GOAL = 1.02;
constexpr double FLEET_GOAL = 1.10;   // eight radios' wall time over one's
constexpr double CPU_GOAL_PERCENT = 5.0;

struct ToolRun {
    int status = -1;        // the exit status, -1 when it did not exit
    double wall = 0;        // from before the fork to its end
    double cpu = 0;         // user + system of the tool and its children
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

// `qd6tool program ROM --port P ...` on a terminal, to its end.
ToolRun run_program(const char* tool, const std::string& rom, const std::vector<bench::Sim>& sims, bool backup,
                    const std::string& state_dir) {
    std::vector<std::string> args{tool, "program", rom};
    for (const bench::Sim& s : sims) {
        args.push_back("--port");
        args.push_back(s.device);
    }
    if (!backup) args.push_back("--no-backup");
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
    drain_terminal(master, r);
    int status = 0;
    struct rusage ru {};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    r.wall = bench::now_s() - t0;
    close(master);
    r.cpu = seconds(ru.ru_utime) + seconds(ru.ru_stime);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r.status != 0)
        std::fprintf(stderr, "qd6bench_tool: qd6tool program ended with %d; its last output:\n%s\n", r.status,
                     r.tail.c_str());
    return r;
}

// `count` simulated radios paced like 9600-baud lines, each on its own
// pseudo-terminal; none when one of them did not start.
std::vector<bench::Sim> start_radios(const char* sim_path, int count) {
    std::vector<bench::Sim> sims;
    for (int i = 0; i < count; ++i) {
        sims.push_back(bench::start_sim(sim_path, {"--baud", "9600"}));
        if (sims.back().device.empty()) {
            std::fprintf(stderr, "qd6bench_tool: %s did not start\n", sim_path);
            for (bench::Sim& s : sims) bench::stop_sim(s);
            return {};
        }
    }
    return sims;
}

ToolRun program_radios(const char* sim_path, const char* tool, const std::string& rom, int count, bool backup,
                       const std::string& state_dir) {
    std::vector<bench::Sim> sims = start_radios(sim_path, count);
    if (sims.empty()) return {};
    ToolRun r = run_program(tool, rom, sims, backup, state_dir);
    for (bench::Sim& s : sims) bench::stop_sim(s);
    return r;
}

// The full program of the programmers' rows, as a .ROM file in `dir`.
std::string write_full_program(const std::string& dir) {
    build_full_program();
    reset_program_header();
    const std::string path = dir + "/FULL.ROM";
    std::ofstream(path, std::ios::binary) << format_program_file();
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
    if (fleet.status != 0 || one.status != 0) {
        bench::print_row(7, how, "failed", "", "", bench::fmt("<= %.2f x one", FLEET_GOAL), false);
        return;
    }
    const double ratio = fleet.wall / one.wall;
    bench::print_row(7, how, bench::fmt("%.3f s", fleet.wall), bench::fmt("one radio %.3f s", one.wall),
                     bench::fmt("%.4f x one", ratio), bench::fmt("<= %.2f x one", FLEET_GOAL), ratio <= FLEET_GOAL);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s QD6SIM QD6TOOL [--radios N]\n", argv[0]);
        return 2;
    }
    const char* sim_path = argv[1];
    const char* tool = argv[2];
    int radios = 8;
    for (int i = 3; i < argc; ++i)
        if (std::string(argv[i]) == "--radios" && i + 1 < argc) radios = std::clamp(std::atoi(argv[++i]), 1, 64);

    char dir_template[] = "/tmp/qd6bench-tool-XXXXXX";
    if (!mkdtemp(dir_template)) {
        std::perror("qd6bench_tool: mkdtemp");
        return 1;
    }
    const std::string dir = dir_template;
    const std::string rom = write_full_program(dir);
    const std::string state = dir + "/state";

    // With its backup the tool checks the model, reads the whole radio, then
    // writes: a full read's traffic and PROGRAM RADIO's.
    const ToolRun one = program_radios(sim_path, tool, rom, 1, true, state);
    one_radio_row(one, "backup first, qd6sim --baud 9600", bench::READ_TRAFFIC + bench::PROGRAM_TRAFFIC);
    const ToolRun bare = program_radios(sim_path, tool, rom, 1, false, state);
    one_radio_row(bare, "--no-backup, qd6sim --baud 9600", bench::PROGRAM_TRAFFIC);
    const ToolRun fleet = program_radios(sim_path, tool, rom, radios, true, state);
    fleet_rows(fleet, one, radios);

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
