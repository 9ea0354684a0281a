#include "bench_util.hpp"

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace bench {

double now_s() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double cpu_s() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    auto secs = [](const struct timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
    };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

void print_row(int row, const std::string& what, const std::string& measured,
               const std::string& reference, const std::string& result, const std::string& goal,
               bool met) {
    std::printf("ROW\t%d\t%s\t%s\t%s\t%s\t%s\t%s\n", row, what.c_str(), measured.c_str(),
                reference.c_str(), result.c_str(), goal.c_str(), met ? "yes" : "NO");
    std::fflush(stdout);
}

std::string fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace bench
