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

#include "platform/files.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"

extern char** environ;

namespace platform {

namespace {
std::optional<Date> g_fixed_today;

// While run_program waits for its child, the signals that would end this
// program are the child's first: they are passed on to it, and this program
// waits for it to end (it gives back what it holds, the port and the
// terminal) before it ends in turn.
constexpr int PASSED_ON_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int PASSED_ON_COUNT = sizeof PASSED_ON_SIGNALS / sizeof PASSED_ON_SIGNALS[0];
volatile sig_atomic_t g_child = 0;          // the child the signals go to; 0 none
volatile sig_atomic_t g_passed_signal = 0;  // the last one passed on
static_assert(sizeof(pid_t) <= sizeof(sig_atomic_t), "the handler reads the child's number");

void pass_on_signal(int sig) {
    const int saved = errno;
    g_passed_signal = sig;
    if (g_child > 0) kill(static_cast<pid_t>(g_child), sig);
    errno = saved;
}

sigset_t passed_on_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : PASSED_ON_SIGNALS) sigaddset(&set, s);
    return set;
}

// How the parent treats the signals while its child runs, and back again.
class SignalsWhileWaiting {
public:
    explicit SignalsWhileWaiting(bool pass_on) : pass_on_(pass_on) {
        // Like system(): while the child has the terminal, Ctrl-\ is the
        // child's, and so is Ctrl-C unless it is passed on.
        ignore(SIGQUIT, old_quit_);
        if (!pass_on_) {
            ignore(SIGINT, old_int_);
            return;
        }
        // Held back until the child's number is known, so that none is lost.
        const sigset_t set = passed_on_set();
        sigprocmask(SIG_BLOCK, &set, &old_mask_);
        g_child = 0;
        g_passed_signal = 0;
        struct sigaction pass {};
        pass.sa_handler = pass_on_signal;
        pass.sa_mask = set;
        for (int i = 0; i < PASSED_ON_COUNT; ++i) sigaction(PASSED_ON_SIGNALS[i], &pass, &old_passed_[i]);
    }
    ~SignalsWhileWaiting() {
        g_child = 0;
        sigaction(SIGQUIT, &old_quit_, nullptr);
        if (!pass_on_) {
            sigaction(SIGINT, &old_int_, nullptr);
            return;
        }
        for (int i = 0; i < PASSED_ON_COUNT; ++i) sigaction(PASSED_ON_SIGNALS[i], &old_passed_[i], nullptr);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    SignalsWhileWaiting(const SignalsWhileWaiting&) = delete;
    SignalsWhileWaiting& operator=(const SignalsWhileWaiting&) = delete;

    // The mask the child is to start with (the one from before); null: this one.
    const sigset_t* child_mask() const { return pass_on_ ? &old_mask_ : nullptr; }
    // The child runs: signals from now on go to it.
    void child_started(pid_t pid) {
        if (!pass_on_) return;
        g_child = pid;
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    // The child has ended, and is not reaped yet, so its number cannot have
    // gone to another process while a signal was still passed on to it.
    void child_ended() { g_child = 0; }

private:
    static void ignore(int sig, struct sigaction& old) {
        struct sigaction sa {};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &old);
    }

    bool pass_on_;
    struct sigaction old_passed_[PASSED_ON_COUNT] = {}, old_quit_ {}, old_int_ {};
    sigset_t old_mask_ {};
};

// Waits until the child has ended, leaving it to be reaped.
void wait_for_end(pid_t pid) {
    siginfo_t info {};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

// Spawns and waits; the caller has handed the terminal over.
int spawn_and_wait(const std::string& path, const std::vector<std::string>& args, std::string* error,
                   bool pass_on_signals) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    SignalsWhileWaiting signals(pass_on_signals);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (const sigset_t* mask = signals.child_mask()) {
        posix_spawnattr_setsigmask(&attr, mask);
        flags |= POSIX_SPAWN_SETSIGMASK;
    }
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = path + ": " + std::strerror(rc);
        return -1;
    }
    signals.child_started(pid);
    wait_for_end(pid);
    signals.child_ended();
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
    int rc = spawn_and_wait(path, args, error, true);
    // After a signal passed on this program is to end: its screen is not taken back.
    if (!g_passed_signal) resume_screen();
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

int signal_passed_on() { return g_passed_signal; }

void end_by_signal(int sig) {
    shutdown_screen();
    restore_serial_ports_for_exit();
    remove_copies_for_exit();
    raise_default_signal(sig);
}

void raise_default_signal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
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
    int rc = spawn_and_wait(path, {path}, &error, false);
    if (rc < 0 && path != "/bin/sh") rc = spawn_and_wait("/bin/sh", {"/bin/sh"}, &error, false);
    resume_screen();
    return rc;
}

}  // namespace platform
