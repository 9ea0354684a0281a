/*
 * Gives the benchmarks their clocks, their table rows and a simulator child process. start_sim
 * forks, runs the program with its standard output on a pipe and keeps the first line as the
 * device name. stop_sim ends and reaps that child, then resets the pid, so a second call does
 * nothing.
 */
#include "bench_util.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

Sim start_sim(const char* path, const std::vector<std::string>& args) {
    Sim s;
    std::vector<char*> argv{const_cast<char*>(path)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    // Both pipe ends close on exec, but the copy dup2 puts on standard output stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return s;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        execv(path, argv.data());
        _exit(127);
    }
    // While the parent held this end, read could not report end of file, and a child that exits
    // without a newline would hang the loop below.
    close(out[1]);
    char c;
    while (s.pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') s.device += c;
    close(out[0]);
    return s;
}

void stop_sim(Sim& s) {
    if (s.pid <= 0) return;
    kill(s.pid, SIGTERM);
    int status = 0;
    while (waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
    }
    s.pid = -1;
}

}  // namespace bench
