// Small helpers shared by the benchmark programs: the clock, CPU time and the
// result lines that run_bench.sh turns into the table.
#pragma once
#include <string>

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

}  // namespace bench
