// The USB adapter pulled out mid-transfer: the pseudo-terminal's far end
// closes under READ RADIO and PROGRAM RADIO. Each fails at once with its
// message and the port's reason on row 23, without retrying a line that is
// gone, and a failed read keeps the program in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "image/codec.hpp"
#include "link/radio_link.hpp"
#include "platform/serial.hpp"
#include "reliability/ops_check.hpp"
#include "screens/radio_ops.hpp"

#ifdef QD6_HAVE_SIM
#include "link/link_fixture.hpp"
#include "qd6sim/sim_radio.hpp"
#endif

namespace reliability {

namespace {

#ifdef QD6_HAVE_SIM

// Runs read and program operations against a simulated radio whose end of a pseudo-terminal closes
// at a chosen frame, and compares the outcome, the frame count and the pauses with what an
// immediate give-up leaves. One test lets the simulator hang up on a frame it has received; the
// other puts a wrapper around the real port and hangs up just before a write. Both collect an
// OpRecord through run_operation, add the frames the radio logged, and pass it to check_operation.
// The fixture's clock must be cleared before each operation, because its recorded sleeps prove
// that no retry pause was taken.
class PortLost : public OperationDriver {
protected:
    void SetUp() override {
        OperationDriver::SetUp();
        platform::set_clock(&clock_);
    }
    void TearDown() override {
        serial_close();
        if (radio_) radio_->stop();
        radio_.reset();
        unsetenv("QD6_COM1");
        OperationDriver::TearDown();
    }
    // Replaces any earlier radio with one holding the factory image; 0 means it never hangs up.
    // The program's port is closed first, so the next operation has to open the device QD6_COM1
    // names now. A failed ASSERT leaves only this helper, hence the HasFatalFailure checks in the
    // callers.
    void start_radio(int hang_up_after) {
        serial_close();
        if (radio_) radio_->stop();
        qd6sim::Faults f;
        f.hang_up_after = hang_up_after;
        radio_ = std::make_unique<qd6sim::SimRadio>(f, qd6sim::factory_image());
        std::string error;
        ASSERT_TRUE(radio_->open(error)) << error;
        setenv("QD6_COM1", radio_->device_path().c_str(), 1);
        radio_->start();
    }

    link_testing::SkipClock clock_;
    std::unique_ptr<qd6sim::SimRadio> radio_;
};

TEST_F(PortLost, OperationFailsAtOnceWithItsMessageAndTheReason) {
    // On D four more frames precede the blocks, so the first-block case moves from frame 6 to 10
    // and the last from 252 to 256.
    const bool d = family::IS_D;
    struct Case {
        const char* name;
        OpKind op;
        // Counted from 1. A read takes two frames a block, so frame 20 is the second read of the
        // tenth block and 256 the second read of the last of 128.
        int hang_up_at;  // the frame on which the line goes
        bool applies;
    } cases[] = {
        {"read, first block", {true, 0}, 1, true},
        {"read, second read of a block", {true, 0}, 20, true},
        {"read, last block", {true, 0}, 256, true},
        {"program, model check", {false, 0}, 3, true},
        {"program, single bytes", {false, 0}, 7, d},
        {"program, first block", {false, 0}, d ? 10 : 6, true},
        {"program, a read-back", {false, 0}, 100, true},
        {"program, last block", {false, 0}, d ? 256 : 252, true},
        {"initial program write", {false, 1}, 41, true},
    };
    for (const Case& c : cases) {
        if (!c.applies) continue;
        SCOPED_TRACE(c.name);
        start_radio(c.hang_up_at);
        if (HasFatalFailure()) return;
        start_new_program();
        if (c.op.read) {
            // A program in memory that the failed read must leave alone.
            build_program(7, 5);
            // Brings the RadioImage in line with the built program, so a failed read that touched
            // either would show.
            encode_image();
        } else {
            build_program(11, 9);
        }
        clock_.sleeps.clear();

        // Takes the contents from the simulator object, not over the line, so they can still be
        // had after the hang-up.
        OpRecord r = run_operation(c.op, [&] {
            Image i;
            const qd6sim::Eeprom e = radio_->eeprom();
            std::memcpy(i.data(), e.data(), IMAGE_SIZE);
            return i;
        });
        const std::string device = radio_->device_path();
        for (const auto& f : radio_->frames()) r.events.push_back(frame_event(f.frame));
        r.line_gone = true;
        r.gone_reason = device + ": device disconnected";

        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(r.message, c.op.read ? MSG_EEPROM_READ_ERROR : MSG_EEPROM_WRITE_ERROR);
        // The row is 80 columns: a space, the reason, then padding. A 31-character reason gets 48
        // spaces; one longer than 79 would wrap the unsigned subtraction.
        EXPECT_EQ(r.reason_row, " " + r.gone_reason + std::string(79 - r.gone_reason.size(), ' '));
        EXPECT_EQ(radio_->frames().size(), static_cast<size_t>(c.hang_up_at)) << "nothing sent after";
        EXPECT_EQ(clock_.pauses_of(RETRY_PAUSE_MS), 0) << "a line that is gone is not retried";
        check_operation(r, c.name);

        // The port is given up: the next operation opens it afresh and, with
        // the radio back, works.
        start_radio(0);
        if (HasFatalFailure()) return;
        script({key_for_char('y')});
        EXPECT_EQ(c.op.read ? read_radio() : program_radio(c.op.mode), 0) << "after the adapter came back";
    }
}


// The real port under the link, its far end closed just before the program
// sends a frame: the write itself fails (EIO), not a wait for an answer.
class PortThatVanishesBeforeAWrite : public platform::SerialLine {
public:
    // Keeps references only, so the port and the radio must outlive it.
    PortThatVanishesBeforeAWrite(platform::SerialPort& port, qd6sim::SimRadio& radio, int vanish_at)
        : port_(port), radio_(radio), vanish_at_(vanish_at) {}
    int writes = 0, writes_after = 0;
    bool write_all(const uint8_t* data, size_t n) override {
        // Hangs up once, before the chosen write is passed on: with vanish_at 5, four frames
        // arrive and the fifth write meets a closed end.
        if (++writes == vanish_at_) radio_.hang_up();
        if (writes > vanish_at_) ++writes_after;
        return port_.write_all(data, n);
    }
    long read_some(uint8_t* buf, size_t n) override { return port_.read_some(buf, n); }
    platform::SerialWait wait_readable(uint32_t ms) override { return port_.wait_readable(ms); }
    void drain() override { port_.drain(); }

private:
    platform::SerialPort& port_;
    qd6sim::SimRadio& radio_;
    int vanish_at_;
};

TEST_F(PortLost, WriteToAVanishedPortFailsAtOnce) {
    struct Case {
        const char* name;
        OpKind op;
        int vanish_at;
    } cases[] = {
        {"read, a first read", {true, 0}, 5},
        {"read, a second read", {true, 0}, 8},
        {"program, model check", {false, 0}, 2},
        {"program, a block write", {false, 0}, family::IS_D ? 30 : 26},
        {"program, a read-back", {false, 0}, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulator must not hang up by itself here; the wrapper picks the moment.
        start_radio(0);
        if (HasFatalFailure()) return;
        platform::SerialPort port;
        ASSERT_TRUE(port.open(radio_->device_path())) << port.error();
        PortThatVanishesBeforeAWrite line(port, *radio_, c.vanish_at);
        link_use_line(&line);
        start_new_program();
        build_program(5, 4);
        clock_.sleeps.clear();

        OpRecord r = run_operation(c.op, [&] {
            Image i;
            const qd6sim::Eeprom e = radio_->eeprom();
            std::memcpy(i.data(), e.data(), IMAGE_SIZE);
            return i;
        });
        // Detaches the link before `line` and `port` go out of scope at the end of this pass.
        link_use_line(nullptr);
        for (const auto& f : radio_->frames()) r.events.push_back(frame_event(f.frame));
        r.line_gone = true;
        // The link was handed a line instead of opening a device, so row 23 carries this general
        // name, while the port's own error still has the path.
        r.gone_reason = "the radio's line: device disconnected";

        EXPECT_EQ(r.rc, -1);
        EXPECT_TRUE(port.gone());
        EXPECT_EQ(port.error(), radio_->device_path() + ": device disconnected");
        // One less than vanish_at, since the failing frame never reached the radio; in the other
        // test the last frame is received and counts.
        EXPECT_EQ(radio_->frames().size(), static_cast<size_t>(c.vanish_at - 1));
        EXPECT_EQ(line.writes_after, 0) << "nothing tried after the failed write";
        EXPECT_EQ(clock_.pauses_of(RETRY_PAUSE_MS), 0);
        check_operation(r, c.name);
    }
}

#endif  // QD6_HAVE_SIM

}  // namespace

}  // namespace reliability
