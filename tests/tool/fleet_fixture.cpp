/*
 * Runs qd6tool's radio commands against simulated radios and collects what a run leaves behind.
 * SetUp installs a clock whose pauses take no real time, moves XDG_STATE_HOME to a directory of
 * the test's own and makes two programs that must differ, the older one being what the radios hold
 * by default. A test then adds radios, runs the tool in-process or as a child, and compares
 * summary rows, backups and radio contents with the image it expects. TearDown stops the radios
 * first and restores the environment before the base fixture is torn down.
 */
#include "tool/fleet_fixture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "storage/program_file.hpp"
#include "tool/program_files.hpp"

extern char** environ;

namespace fleet_test {

namespace fs = std::filesystem;

// ---- the clock ---------------------------------------------------------------

namespace {

constexpr uint64_t TEN_IN_THE_MORNING_MS = 10ull * 3600 * 1000;

// Each thread has its own sum, zero at first use. It is handed out by reference so that sleep_ms
// can add to it, and needs no lock because no other thread sees it.
uint64_t& skipped_ms() {
    thread_local uint64_t skipped = 0;
    return skipped;
}

// Read once for the whole process, so the clocks of two threads differ only by the pauses each has
// skipped.
const uint64_t g_clock_base_ms = platform::monotonic_ms();

}  // namespace

// 200 ms of real time after the base, a thread that has asked for 3000 ms of pauses reads 36000000
// + 200 + 3000 = 36003200.
uint64_t ThreadSkipClock::now_ms() {
    return TEN_IN_THE_MORNING_MS + (platform::monotonic_ms() - g_clock_base_ms) + skipped_ms();
}

// Returns at once; only the calling thread's clock jumps ahead.
void ThreadSkipClock::sleep_ms(uint32_t ms) { skipped_ms() += ms; }

// ---- images ------------------------------------------------------------------

Image Radio::now() const {
    const qd6sim::Eeprom e = sim->eeprom();
    Image i;
    std::memcpy(i.data(), e.data(), IMAGE_SIZE);
    return i;
}

Image with_serial(Image image, uint8_t a, uint8_t b, uint8_t c) {
    const int at = bytemap::SERIAL_NUMBER.offset;
    image[at] = a;
    image[at + 1] = b;
    image[at + 2] = c;
    return image;
}

// Packed BCD printed as hex gives the decimal digits: 0x20, 0x26, 0x10 become "202610". Six digits
// and the terminator fit in the 8 bytes.
std::string serial_text(const Image& image) {
    char text[8];
    const int at = bytemap::SERIAL_NUMBER.offset;
    std::snprintf(text, sizeof text, "%02X%02X%02X", image[at], image[at + 1], image[at + 2]);
    return text;
}

qd6sim::Eeprom as_eeprom(const Image& image) {
    qd6sim::Eeprom e;
    std::memcpy(e.data(), image.data(), IMAGE_SIZE);
    return e;
}

// The error text is dropped, so a caller sees a failed read only as a blank image.
Image FleetTest::image_of_file(const std::string& file) {
    Image i;
    i.fill(0xFF);
    LoadedProgram loaded;
    std::string error;
    if (tool::read_rom(file, loaded, error)) std::memcpy(i.data(), loaded.image, IMAGE_SIZE);
    return i;
}

// The last serial byte counts the radios already added: 0x10 for the first, 0x11 for the second.
// Called just before add_radio, it gives the very contents that radio will get by default.
Image FleetTest::radio_holding_old_program() const {
    const uint8_t s = static_cast<uint8_t>(0x10 + radios.size());
    return with_serial(old_program, 0x20, 0x26, s);
}

// Starts from `before` so that everything below 0x040 survives unless the single-byte span covers
// it; from 0x040 to the end the program's bytes replace the radio's.
Image FleetTest::programmed(const Image& before) const {
    Image after = before;
    std::memcpy(&after[0x040], &program[0x040], IMAGE_SIZE - 0x040);
    if (program_family().writes_single_bytes) {
        const bytemap::Span s = bytemap::FAMILY_D_SINGLE_BYTES;
        std::memcpy(&after[s.offset], &program[s.offset], s.length);
    }
    return after;
}

// ---- the fixture -------------------------------------------------------------

void FleetTest::SetUp() {
    ToolTest::SetUp();
    platform::set_clock(&clock_);
    // Copied before setenv can invalidate the pointer. The optional stays empty when the variable
    // was not set, which lets TearDown remove it again instead of leaving it behind empty.
    if (const char* s = std::getenv("XDG_STATE_HOME")) saved_state_home_ = s;
    setenv("XDG_STATE_HOME", state_home().c_str(), 1);

    // The program the radios held: the fleet's program a season earlier.
    tool_test::build_program();
    common_data.tx_timeout_time = 5;
    groups[0].channels[0].busy_lockout_enable = 1;
    ASSERT_EQ(frequency_from_text("452.50000", &groups[0].channels[0].rx_frequency_steps), FrequencyCheck::ok);
    // Blank first, so that bytes encode_image does not write cannot carry over from an earlier
    // test.
    std::memset(radio_image, 0xFF, sizeof radio_image);
    encode_image();
    std::memcpy(old_program.data(), radio_image, IMAGE_SIZE);

    // Building again drops the edits made for the old program. The new image is read back from the
    // written file, so it is what a reader of FLEET.ROM gets, not just what was encoded in memory.
    tool_test::build_program();
    tool_test::write_program(program_file());
    program = image_of_file(program_file());
    // With equal images, a run that wrote nothing would look like a successful one.
    ASSERT_NE(program, old_program);
}

void FleetTest::TearDown() {
    for (auto& r : radios) r->sim->stop();
    radios.clear();
    if (saved_state_home_)
        setenv("XDG_STATE_HOME", saved_state_home_->c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    ToolTest::TearDown();
}

// The default contents depend on radios.size(), so they are chosen before the radio is appended.
// The returned reference stays good when more radios are added, because the vector holds pointers
// and the Radio itself does not move.
Radio& FleetTest::add_radio(const qd6sim::Faults& faults, std::optional<Image> contents) {
    auto r = std::make_unique<Radio>();
    r->before = contents ? *contents : radio_holding_old_program();
    r->sim = std::make_unique<qd6sim::SimRadio>(faults, as_eeprom(r->before));
    std::string error;
    EXPECT_TRUE(r->sim->open(error)) << error;
    r->sim->start();
    radios.push_back(std::move(r));
    return *radios.back();
}

// Redirects the descriptor itself, so output is caught whether it comes through stdio or a plain
// write. This holds for the whole process: other threads' standard error lands in the file too.
// Each run truncates the file, so `progress` holds the last run only.
ToolRun FleetTest::run_quiet(const std::vector<std::string>& args) {
    const std::string file = path("progress.txt");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
    ToolRun run = tool_test::run_tool(args);
    // Flushed before the descriptor is put back, or buffered text would end up in the test's own
    // output.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    progress = tool_test::read_file(file);
    return run;
}

namespace {

// The summary names a port whole, or (to fit 80 columns) its start and its
// end joined by "...".
bool names_port(const std::string& shown, const std::string& port) {
    if (shown == port) return true;
    const size_t dots = shown.find("...");
    // The length check also keeps port.size() - tail.size() below from wrapping under zero.
    if (dots == std::string::npos || shown.size() > port.size()) return false;
    // "/dev/s...port0" splits into "/dev/s" and "port0", and so names
    // "/dev/serial/by-id/usb-port0".
    const std::string head = shown.substr(0, dots), tail = shown.substr(dots + 3);
    return port.rfind(head, 0) == 0 && port.compare(port.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::optional<SummaryRow> FleetTest::row_of(const std::string& summary, const std::string& port) {
    // PORT  SERIAL  RESULT ...  RETRIES  BLOCKS  TIME, then the backups by port:
    // "backups in DIR:" and "  PORT  FILE" lines.
    static const std::regex row(R"(^(\S+)  +(\S+)  +(.+?) +(\d+) +(\S+) +[\d.]+s$)");
    // In the row pattern the result is matched lazily and may hold spaces: "/dev/pts/3  202610  no
    // answer  2  -  4.1s" gives the result "no answer", 2 retries and blocks -1.
    static const std::regex backups(R"(^backups in (.+):$)");
    static const std::regex backup(R"(^  (\S+)  (\S+)$)");
    std::istringstream lines(summary);
    std::string line, dir;
    std::smatch m;
    std::optional<SummaryRow> found;
    while (std::getline(lines, line)) {
        // The first row that fits the port wins. Backup lines count only after both that row and
        // the "backups in" heading have been seen, since the heading supplies the directory.
        if (!found && std::regex_match(line, m, row) && names_port(m[1], port)) {
            found = SummaryRow{m[1], m[2], m[3], "", std::stoi(m[4])};
            found->blocks = m[5] == "-" ? -1 : std::stoi(m[5]);
        } else if (std::regex_match(line, m, backups)) {
            dir = m[1];
        } else if (found && !dir.empty() && std::regex_match(line, m, backup) && names_port(m[1], port)) {
            found->backup = dir + "/" + m[2].str();
        }
    }
    return found;
}

std::vector<std::string> FleetTest::backup_files() const {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a directory that does not exist gives an empty list instead of an
    // exception. The order of the files is not defined.
    for (const auto& e : fs::directory_iterator(state_home() + "/qd6/backups", ec)) files.push_back(e.path().string());
    return files;
}

// ---- the real qd6tool ------------------------------------------------------------

ChildTool::ChildTool(const std::vector<std::string>& args, const std::string& state_home) {
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of the child; only the copies made by dup2 on 1
    // and 2 survive there. An early return leaves pid_ at -1, so started() is false.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    const std::string program = std::string(QD6_TOOL_BIN_DIR) + "/qd6tool";
    // The whole environment of the child: nothing of the test runner's own settings reaches it.
    std::vector<std::string> env_strings = {"XDG_STATE_HOME=" + state_home, "PATH=/usr/bin:/bin"};
    std::vector<char*> env;
    for (std::string& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_strings = {program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    // Pointers are taken only once argv_strings is complete, because a growing vector would move
    // its strings.
    std::vector<char*> argv;
    for (std::string& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child starts with the default dispositions, whatever the test runner set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A child inherits the blocked signals of the thread that spawns it; an empty mask makes sure
    // that signal() gets through.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), env.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or the pipes would never report their end and
    // finish() would always run into its time-out.
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
}

// The check for a positive pid matters: kill with -1 would signal every process it may. Waiting
// after the kill leaves no zombie when a test stops early.
ChildTool::~ChildTool() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
}

// Waits up to `timeout_ms` for output and takes what came; false once both
// outputs have ended.
bool ChildTool::read_some(int timeout_ms) {
    // poll skips negative descriptors, so an output that has ended can stay in the array. Both
    // pipes are read even when a caller waits for error lines only, or a full output pipe could
    // block the child.
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (out_fd_ < 0 && err_fd_ < 0) return false;
    int n = poll(fds, 2, timeout_ms);
    if (n < 0 && errno != EINTR) return false;
    int* owners[2] = {&out_fd_, &err_fd_};
    std::string* texts[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        // Any event leads to a read, not just POLLIN: a closed pipe may report only a hang-up, and
        // the read then returns 0.
        if (*owners[i] < 0 || fds[i].revents == 0) continue;
        char buf[4096];
        const ssize_t got = read(*owners[i], buf, sizeof buf);
        if (got > 0) {
            texts[i]->append(buf, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            close(*owners[i]);
            *owners[i] = -1;
        }
    }
    return out_fd_ >= 0 || err_fd_ >= 0;
}

bool ChildTool::wait_for_lines(const std::vector<std::string>& lines, int timeout_ms) {
    const uint64_t deadline = platform::monotonic_ms() + static_cast<uint64_t>(timeout_ms);
    for (;;) {
        bool all = true;
        // Searches everything received so far, so lines may have come earlier and in any order.
        // The newline keeps "block 1" from matching "block 12".
        for (const std::string& l : lines) all = all && err_.find(l + "\n") != std::string::npos;
        if (all) return true;
        const uint64_t now = platform::monotonic_ms();
        // The deadline is tested before the subtraction, which is unsigned and would wrap. The
        // time is real, not the skipping clock's, as the child runs in real time.
        if (now >= deadline || !read_some(static_cast<int>(deadline - now))) return false;
    }
}

bool ChildTool::wait_for_line_count(const std::string& line, int count, int timeout_ms) {
    const uint64_t deadline = platform::monotonic_ms() + static_cast<uint64_t>(timeout_ms);
    const std::string whole = line + "\n";
    for (;;) {
        // Counted afresh over the whole text, so `count` is a total since the child started, not
        // since the last call.
        int seen = 0;
        for (size_t at = err_.find(whole); at != std::string::npos; at = err_.find(whole, at + 1)) ++seen;
        if (seen >= count) return true;
        const uint64_t now = platform::monotonic_ms();
        if (now >= deadline || !read_some(static_cast<int>(deadline - now))) return false;
    }
}

void ChildTool::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

ChildRun ChildTool::finish(int timeout_ms) {
    ChildRun run;
    if (pid_ <= 0) return run;
    const uint64_t deadline = platform::monotonic_ms() + static_cast<uint64_t>(timeout_ms);
    bool ended = false;
    for (;;) {
        const uint64_t now = platform::monotonic_ms();
        if (now >= deadline) break;
        if (!read_some(static_cast<int>(deadline - now))) {
            ended = true;
            break;
        }
    }
    // Both outputs end when the tool exits; one that is still running after
    // the time-out is ended and counts as a failure.
    if (!ended) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The pid has been reaped and may be reused; clearing it keeps signal() and the destructor
    // from hitting another process.
    pid_ = -1;
    // A tool killed by a signal gives -1 even when its outputs ended in time.
    run.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = out_;
    run.err = err_;
    return run;
}

}  // namespace fleet_test
