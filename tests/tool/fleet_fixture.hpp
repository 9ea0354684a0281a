// qd6tool's radio commands against simulated radios on pseudo-terminals:
// radios that hold a program of their own before the run, the tool in-process
// (its progress lines captured) or as the real qd6tool in a child process, and
// what the run leaves behind: the summary rows, the backups, the radios.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "image/model.hpp"
#include "platform/clock.hpp"
#include "qd6sim/sim_radio.hpp"
#include "tool/tool_fixture.hpp"

namespace fleet_test {

using Image = std::array<uint8_t, IMAGE_SIZE>;
using tool_test::ToolRun;

// Real monotonic time plus the pauses asked for, which are skipped, kept for
// each thread apart: one port's retry pause never shortens another port's
// reply time-out, as a clock shared by the threads would.
class ThreadSkipClock : public platform::Clock {
public:
    uint64_t now_ms() override;
    void sleep_ms(uint32_t ms) override;
};

// One row of the summary table.
struct SummaryRow {
    std::string port, serial, result, backup;  // the backup's whole path
    int retries = -1;
    int blocks = -1;  // blocks (and single bytes) written; -1 for none to write
};

// A simulated radio and what it held when the test started.
struct Radio {
    std::unique_ptr<qd6sim::SimRadio> sim;
    Image before{};
    std::string port() const { return sim->device_path(); }
    Image now() const;
    int frames_of(const char* command) const { return sim->frame_count(command); }
    // Frames that change the radio: "130" blocks and family D's "110" bytes.
    int writes() const { return frames_of("130") + frames_of("110"); }
};

// How a run of the real qd6tool in a child process went.
struct ChildRun {
    int status = -1;     // exit status; -1 when it did not exit by itself
    std::string out;     // standard output: the summary
    std::string err;     // standard error: the progress lines and errors
};

// The real qd6tool (QD6_TOOL_BIN_DIR/qd6tool) with XDG_STATE_HOME set: its
// standard error read as it comes, so a test can act on a progress line.
class ChildTool {
public:
    ChildTool(const std::vector<std::string>& args, const std::string& state_home);
    ~ChildTool();
    ChildTool(const ChildTool&) = delete;
    ChildTool& operator=(const ChildTool&) = delete;
    bool started() const { return pid_ > 0; }
    // Reads standard error until every line of `lines` has come, or the time-out.
    bool wait_for_lines(const std::vector<std::string>& lines, int timeout_ms);
    // Reads standard error until `line` has come `count` times, or the time-out.
    bool wait_for_line_count(const std::string& line, int count, int timeout_ms);
    void signal(int sig);
    // Reads both outputs to their end and waits for the exit (killed after the time-out).
    ChildRun finish(int timeout_ms);

private:
    bool read_some(int timeout_ms);

    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
    std::string out_, err_;
};

class FleetTest : public tool_test::ToolTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A radio of the program's kind holding `contents` (by default `old_program`
    // with serial number `serial`), served on a pseudo-terminal of its own.
    Radio& add_radio(const qd6sim::Faults& faults = {}, std::optional<Image> contents = std::nullopt);
    // The contents of a radio of the program's kind holding another program.
    Image radio_holding_old_program() const;
    // What a radio that held `before` holds after the file's program went in
    // with mode 0: its factory data stay, family D's single bytes are sent.
    Image programmed(const Image& before) const;

    // qd6tool's family build in-process; its progress lines (standard error)
    // go to `progress` instead of the test's output.
    ToolRun run_quiet(const std::vector<std::string>& args);
    std::string progress;

    // The summary row of `port` in a summary table; nullopt when none.
    static std::optional<SummaryRow> row_of(const std::string& summary, const std::string& port);
    // The image of a .ROM file (all 0xFF when it cannot be read).
    static Image image_of_file(const std::string& path);
    // The backups directory's files.
    std::vector<std::string> backup_files() const;

    std::string state_home() const { return path("state"); }
    std::string program_file() const { return path("FLEET.ROM"); }

    Image program{};      // the image of program_file()
    Image old_program{};  // another program, of the same kind of radio
    std::vector<std::unique_ptr<Radio>> radios;

private:
    ThreadSkipClock clock_;
    std::optional<std::string> saved_state_home_;
};

// A copy of `image` with the serial number of packed BCD bytes a, b, c.
Image with_serial(Image image, uint8_t a, uint8_t b, uint8_t c);
// The serial number column as the summary shows it.
std::string serial_text(const Image& image);
qd6sim::Eeprom as_eeprom(const Image& image);

}  // namespace fleet_test
