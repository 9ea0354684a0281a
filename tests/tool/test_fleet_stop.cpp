// Ctrl-C during a fleet run of the real qd6tool: every port stops between two
// blocks, gives its line back as it found it, and the summary says what each
// radio holds and how to put its old program back.
#include "tool/fleet_fixture.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

namespace fleet_test {
namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
constexpr int FIRST_BLOCK = 0x040;

void pause_ms(long ms) {
    struct timespec t {0, ms * 1000000};
    nanosleep(&t, nullptr);
}

// Waits until `ready` holds, looking every millisecond, for `timeout_ms` at most.
template <class F>
bool wait_until(F ready, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; ++waited) {
        if (ready()) return true;
        pause_ms(1);
    }
    return ready();
}

// The line settings of a device as another program would find them.
struct LineSettings {
    bool read(const std::string& device) {
        const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = tcgetattr(fd, &t) == 0;
        close(fd);
        return ok;
    }
    // Settings the tool does not use (38400 baud, one stop bit), so that a
    // line it forgot to restore shows.
    bool set_unlike_the_radios(const std::string& device) {
        const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = tcgetattr(fd, &t) == 0;
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
        cfsetispeed(&t, B38400);
        cfsetospeed(&t, B38400);
        ok = ok && tcsetattr(fd, TCSANOW, &t) == 0 && tcgetattr(fd, &t) == 0;
        close(fd);
        return ok;
    }
    bool operator==(const LineSettings& o) const {
        return t.c_iflag == o.t.c_iflag && t.c_oflag == o.t.c_oflag && t.c_cflag == o.t.c_cflag &&
               t.c_lflag == o.t.c_lflag && cfgetospeed(&t) == cfgetospeed(&o.t);
    }
    termios t {};
};

bool lock_is_free(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// How many blocks the radio took, each written and read back whole: the
// "130" frames, each followed by the "140" that reads it back. -1 when a
// block was written and not read back (given up half-way).
int whole_blocks_written(const Radio& r) {
    int written = 0, read_back = 0;
    for (const qd6sim::FrameRecord& f : r.sim->frames()) {
        const std::string command = f.frame.substr(1, 3);
        if (command == "130") {
            if (read_back != written) return -1;
            ++written;
        } else if (command == "140" && written > read_back) {
            ++read_back;
        }
    }
    return read_back == written ? written : -1;
}

class FleetStopTest : public FleetTest {};

TEST_F(FleetStopTest, CtrlCStopsEachPortBetweenBlocksAndSaysWhatEachRadioHolds) {
    struct Case {
        const char* name;
        const char* phase;    // the progress line after which Ctrl-C comes
        bool after_a_block;   // ... and once each radio took a block
        const char* state;    // what the summary says of each radio
        int signal = SIGINT;
    } cases[] = {
        {"while writing", "writing", true, "partly written"},
        {"while taking the backups", "backup", false, "not touched"},
        {"Ctrl-\\ while writing", "writing", true, "partly written", SIGQUIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        radios.clear();
        qd6sim::Faults paced;
        paced.baud = 38400;  // a transfer of seconds: time to stop it half-way
        Radio* r[2] = {&add_radio(paced), &add_radio(paced)};
        LineSettings before[2];
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(before[i].set_unlike_the_radios(r[i]->port()));

        // Every block written, as PROGRAM RADIO writes them: a run long enough to stop.
        ChildTool tool({"program", program_file(), "--all-blocks", "--port", r[0]->port(), "--port", r[1]->port()},
                       state_home());
        ASSERT_TRUE(tool.started());
        ASSERT_TRUE(tool.wait_for_lines({r[0]->port() + ": " + c.phase, r[1]->port() + ": " + c.phase}, RUN_TIMEOUT_MS));
        if (c.after_a_block) {
            ASSERT_TRUE(wait_until([&] { return r[0]->frames_of("130") > 0 && r[1]->frames_of("130") > 0; },
                                   RUN_TIMEOUT_MS));
        }
        tool.signal(c.signal);
        const ChildRun run = tool.finish(RUN_TIMEOUT_MS);
        SCOPED_TRACE(run.out + run.err);
        EXPECT_EQ(run.status, 1);

        for (int i = 0; i < 2; ++i) {
            const Radio& radio = *r[i];
            SCOPED_TRACE(radio.port());
            const auto row = row_of(run.out, radio.port());
            ASSERT_TRUE(row);
            EXPECT_EQ(row->result, "stopped");
            const int blocks = whole_blocks_written(radio);
            ASSERT_GE(blocks, 0) << "a block was given up half-way";
            // What the radio holds: the blocks it took of the new program, the
            // rest of its old one.
            Image expected = blocks > 0 ? programmed(radio.before) : radio.before;
            std::copy(radio.before.begin() + FIRST_BLOCK + 16 * blocks, radio.before.end(),
                      expected.begin() + FIRST_BLOCK + 16 * blocks);
            EXPECT_EQ(radio.now(), expected);

            if (c.after_a_block) {
                EXPECT_GT(blocks, 0);
                EXPECT_LT(blocks, (IMAGE_SIZE - FIRST_BLOCK) / 16) << "stopped before the end";
                ASSERT_FALSE(row->backup.empty());
                EXPECT_EQ(image_of_file(row->backup), radio.before) << "the backup named holds the old program";
                EXPECT_NE(run.out.find(radio.port() + ": partly written; put its program back with: qd6tool restore " +
                                       row->backup + " --port " + radio.port() + "\n"),
                          std::string::npos);
            } else {
                EXPECT_EQ(radio.writes(), 0);
                EXPECT_EQ(radio.now(), radio.before);
                EXPECT_NE(run.out.find(radio.port() + ": " + c.state + "\n"), std::string::npos);
            }
            // The line as it was before the run, and free for the next program.
            LineSettings after;
            ASSERT_TRUE(after.read(radio.port()));
            EXPECT_TRUE(after == before[i]) << "line settings restored";
            EXPECT_TRUE(lock_is_free(radio.port()));
        }

        // The line the summary prints puts the old program back.
        if (c.after_a_block) {
            for (Radio* radio : r) {
                radio->sim->set_faults({});
                const std::string backup = row_of(run.out, radio->port())->backup;
                ChildTool restore({"restore", backup, "--port", radio->port()}, state_home());
                const ChildRun put_back = restore.finish(RUN_TIMEOUT_MS);
                EXPECT_EQ(put_back.status, 0) << put_back.out << put_back.err;
                EXPECT_EQ(radio->now(), radio->before) << radio->port();
            }
        }
    }
}

}  // namespace
}  // namespace fleet_test
