#include "platform/dos.hpp"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/screen.hpp"

extern char** environ;

namespace platform {

namespace {
std::optional<Date> g_fixed_today;

// Spawns and waits; the caller has handed the terminal over.
int spawn_and_wait(const std::string& path, const std::vector<std::string>& args, std::string* error) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Like system(): while the child has the terminal, Ctrl-C and Ctrl-\ are
    // the child's; the waiting parent ignores them, the child gets the defaults.
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    struct Restore {
        struct sigaction *i, *q;
        ~Restore() {
            sigaction(SIGINT, i, nullptr);
            sigaction(SIGQUIT, q, nullptr);
        }
    } restore{&old_int, &old_quit};
    if (rc != 0) {
        if (error) *error = path + ": " + std::strerror(rc);
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            if (error) *error = path + ": " + std::strerror(errno);
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        // posix_spawn reports a failed exec as exit status 127 of the child.
        if (WEXITSTATUS(status) == 127 && access(path.c_str(), X_OK) != 0) {
            if (error) *error = path + ": " + std::strerror(errno);
            return -1;
        }
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
}  // namespace

Date today() {
    if (g_fixed_today) return *g_fixed_today;
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void set_today_for_tests(std::optional<Date> date) { g_fixed_today = date; }

int run_program(const std::string& path, const std::vector<std::string>& args, std::string* error) {
    suspend_screen();
    int rc = spawn_and_wait(path, args, error);
    resume_screen();
    return rc;
}

std::string own_directory(std::string* error) {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            if (error) *error = std::strerror(errno);
            return "";
        }
        if (static_cast<size_t>(n) < buf.size()) {
            std::string exe(buf.data(), static_cast<size_t>(n));
            size_t slash = exe.rfind('/');
            if (slash == std::string::npos) break;
            return slash == 0 ? std::string("/") : exe.substr(0, slash);
        }
        buf.resize(buf.size() * 2);  // the path filled the buffer: it may be cut
    }
    if (error) error->clear();
    return "";
}

int run_shell(const char* banner) {
    const char* shell = std::getenv("SHELL");
    std::string path = (shell && *shell) ? shell : "/bin/sh";
    std::string error;
    suspend_screen();
    if (banner) {
        std::fputs(banner, stdout);
        std::fflush(stdout);
    }
    int rc = spawn_and_wait(path, {path}, &error);
    if (rc < 0 && path != "/bin/sh") rc = spawn_and_wait("/bin/sh", {"/bin/sh"}, &error);
    resume_screen();
    return rc;
}

}  // namespace platform
