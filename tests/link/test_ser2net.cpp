// READ RADIO and PROGRAM RADIO through a real ser2net on 127.0.0.1, raw and
// with RFC 2217, in front of the simulated radio's pseudo-terminal: the same
// conversation and images as through the local line; ser2net stopped
// mid-transfer; network ports that cannot be opened or set up.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "app/main_menu.hpp"
#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "screens/radio_ops.hpp"
#include "platform/keys.hpp"
#include "support/fixture.hpp"
#include "support/net_support.hpp"
#include "support/ser2net_runner.hpp"

#ifdef QD6_HAVE_SIM
#include "link/link_fixture.hpp"
#endif

namespace {

#ifdef QD6_HAVE_SIM

using testing_support::keys;
using Image = std::array<uint8_t, IMAGE_SIZE>;

enum class Kind { local, raw, rfc2217 };
const char* kind_name(Kind k) { return k == Kind::local ? "local" : k == Kind::raw ? "tcp://" : "rfc2217://"; }

Image current_image() {
    Image i;
    std::memcpy(i.data(), radio_image, IMAGE_SIZE);
    return i;
}

qd6sim::Eeprom as_eeprom(const Image& i) {
    qd6sim::Eeprom e;
    std::memcpy(e.data(), i.data(), IMAGE_SIZE);
    return e;
}

// The sample program as a radio holding it keeps it.
Image sample_contents() {
    image_test::build_sample_program();
    encode_image();
    Image e = current_image();
    start_new_program();
    return e;
}

void pause_ms(long ms) {
    struct timespec t {0, ms * 1000000};
    nanosleep(&t, nullptr);
}

class Ser2netTest : public link_testing::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        if (ser2net_runner::ser2net_program().empty()) GTEST_SKIP() << "ser2net is not installed (scripts/deps.sh)";
    }
    void TearDown() override {
        serial_close();
        server.stop();
        LinkTest::TearDown();
    }
    // The simulated radio, reached through the line of `kind`.
    void start_radio_on(Kind kind, const Image& contents, const qd6sim::Faults& faults = {}) {
        server.stop();
        start_radio(faults, as_eeprom(contents));
        if (kind == Kind::local) return;
        std::string error;
        ASSERT_TRUE(server.start(radio->device_path(), kind == Kind::rfc2217, error)) << error;
        setenv("QD6_COM1", server.url().c_str(), 1);
    }

    ser2net_runner::Ser2net server;
};

TEST_F(Ser2netTest, ReadAndProgramGoAsThroughTheLocalLine) {
    const Image contents = sample_contents();
    Image changed = contents;  // the same kind of radio, another program
    for (int a = 0x040; a < IMAGE_SIZE; ++a) changed[a] ^= 0x5A;

    std::vector<std::string> local_frames;
    Image local_programmed{};
    for (Kind kind : {Kind::local, Kind::raw, Kind::rfc2217}) {
        SCOPED_TRACE(kind_name(kind));
        start_radio_on(kind, contents);
        if (HasFatalFailure()) return;
        start_new_program();
        script(keys("y"));
        ASSERT_EQ(read_radio(), 0) << link_failure_reason();
        EXPECT_EQ(current_image(), contents);

        radio->set_eeprom(as_eeprom(changed));
        script(keys("y"));
        ASSERT_EQ(program_radio(0), 0) << link_failure_reason();
        Image programmed;
        const qd6sim::Eeprom e = radio->eeprom();
        std::memcpy(programmed.data(), e.data(), IMAGE_SIZE);
        EXPECT_EQ(programmed, contents) << "the program read is the program written";

        // The same conversation, frame for frame, whichever the line.
        if (kind == Kind::local) {
            local_frames = frames();
            local_programmed = programmed;
        } else {
            EXPECT_EQ(frames(), local_frames);
            EXPECT_EQ(programmed, local_programmed);
        }
        EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), 0) << "nothing needed a retry";
    }
}

TEST_F(Ser2netTest, Ser2netStoppedMidTransferIsDeviceDisconnected) {
    const Image contents = sample_contents();
    struct Case {
        const char* name;
        Kind kind;
        bool read;
    } cases[] = {
        {"read, raw", Kind::raw, true},
        {"read, RFC 2217", Kind::rfc2217, true},
        {"program, raw", Kind::raw, false},
        {"program, RFC 2217", Kind::rfc2217, false},
    };
    const size_t stop_at = 30;  // frames
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers 2 ms late: the transfer lasts long enough to be cut.
        qd6sim::Faults slow;
        slow.reply_delay_ms = 2;
        start_radio_on(c.kind, contents, slow);
        if (HasFatalFailure()) return;
        const std::string url = server.url();
        start_new_program();
        if (!c.read) image_test::build_sample_program();
        const Image before = current_image();
        skip_clock.sleeps.clear();

        std::thread stopper([&] {
            for (int waited = 0; radio->frames().size() < stop_at && waited < 10000; ++waited) pause_ms(1);
            server.stop();
        });
        // Yes at the question, Esc for the failure message.
        script({key_for_char('y'), KEY_ESC});
        int rc = -9;
        run([&] { rc = c.read ? read_radio() : program_radio(0); });
        stopper.join();

        EXPECT_EQ(rc, -1);
        EXPECT_EQ(std::string(link_failure_reason()), url + ": device disconnected");
        EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), 0) << "a line that is gone is not retried";
        EXPECT_GE(radio->frames().size(), stop_at);
        EXPECT_LT(radio->frames().size(), stop_at + 10) << "nothing sent after the line went";
        if (c.read) {
            EXPECT_EQ(current_image(), before) << "a failed read leaves the image";
        }

        // ser2net back on its port: the next operation opens afresh and works.
        // A ser2net just started on a loaded machine may still be taking its
        // device when the first connection comes ("Port already in use"): the
        // user's next try then works, and so must the test's, within seconds.
        std::string error;
        ASSERT_TRUE(server.start(radio->device_path(), c.kind == Kind::rfc2217, error, server.port())) << error;
        std::string reasons;
        int again = -9;
        for (int attempt = 0; attempt < 5 && again != 0; ++attempt) {
            if (attempt > 0) pause_ms(200);
            script({key_for_char('y'), KEY_ESC});
            run([&] { again = c.read ? read_radio() : program_radio(0); });
            if (again != 0) reasons += std::string(" [") + link_failure_reason() + "]";
        }
        EXPECT_EQ(again, 0) << "the operations after ser2net came back failed:" << reasons;
        if (!reasons.empty()) std::fprintf(stderr, "ser2net back: first tries failed:%s\n", reasons.c_str());
    }
}

#endif  // QD6_HAVE_SIM

// No ser2net needed: what the link says of network ports it cannot use.
class NetworkPortTest : public testing_support::ProgramTest {
protected:
    void TearDown() override {
        serial_close();
        unsetenv("QD6_COM1");
        ProgramTest::TearDown();
    }
};

TEST_F(NetworkPortTest, PortThatCannotBeOpenedOrSetUpGivesItsReason) {
    net_support::LocalSocket bound(false);  // refuses every connection
    net_support::Rfc2217StandIn one_stop_bit(net_support::rfc2217_greeting(), net_support::rfc2217_answers(1));
    struct Case {
        const char* name;
        std::string url;
        std::string reason;  // after the URL
    } cases[] = {
        {"refused, raw", net_support::local_url("tcp", bound.port()), ": Connection refused"},
        {"refused, RFC 2217", net_support::local_url("rfc2217", bound.port()), ": Connection refused"},
        {"not HOST:PORT", "tcp://127.0.0.1", ": not HOST:PORT"},
        {"RFC 2217 server refusing 8N2", one_stop_bit.url(),
         ": the port does not take 9600 baud, 8 data bits, 2 stop bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("QD6_COM1", c.url.c_str(), 1);
        serial_close();
        uint8_t out = 0;
        EXPECT_EQ(link_read_byte(0x00E, out), -1);
        EXPECT_EQ(std::string(link_failure_reason()), c.url + c.reason);
    }
}

}  // namespace
