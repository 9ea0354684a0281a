// Small helpers shared by the benchmark programs: the clock, CPU time, the
// simulated radio's process and the result lines that run_bench.sh turns into
// the table.
#pragma once
#include <string>
#include <vector>

#include <sys/types.h>

namespace bench {

// Seconds on the monotonic clock.
double now_s();
// User + system CPU seconds of this process so far (all threads).
double cpu_s();

// One line of the table, tab-separated, for run_bench.sh:
// ROW <n> <what> <measured> <reference> <result> <goal> <met: yes/no>
void print_row(int row, const std::string& what, const std::string& measured,
               const std::string& reference, const std::string& result, const std::string& goal,
               bool met);

std::string fmt(const char* format, double v);

// A qd6sim process and the pseudo-terminal it serves.
struct Sim {
    pid_t pid = -1;
    std::string device;  // empty when it did not start
};
// Starts qd6sim with `args` and reads the device it prints first.
Sim start_sim(const char* path, const std::vector<std::string>& args);
// Ends it (SIGTERM) and waits for it.
void stop_sim(Sim& s);

}  // namespace bench
