#include "platform/dos.hpp"

#include <cerrno>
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
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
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

int run_shell() {
    const char* shell = std::getenv("SHELL");
    std::string path = (shell && *shell) ? shell : "/bin/sh";
    std::string error;
    suspend_screen();
    int rc = spawn_and_wait(path, {path}, &error);
    if (rc < 0 && path != "/bin/sh") rc = spawn_and_wait("/bin/sh", {"/bin/sh"}, &error);
    resume_screen();
    return rc;
}

}  // namespace platform
