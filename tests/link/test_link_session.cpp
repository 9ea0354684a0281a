// The transfer engine on its own: a LinkSession works on the line, image,
// clock and progress it is given and nothing else, so transfers on two ports
// run at once in two threads, each against its own simulated radio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image/model.hpp"
#include "link/link_fixture.hpp"
#include "link/radio_link.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "platform/serial.hpp"

using namespace link_testing;

namespace {

// One radio on its own pseudo-terminal, the port the test opens on it, and
// what a transfer on that port came to.
struct Station {
    explicit Station(uint8_t seed) : seed(seed), radio(qd6sim::Faults{}, pattern_image(seed)) {}

    // The radio is opened before the port, because the port needs the path of the pseudo-terminal
    // that comes with it. If the port then fails, the radio is left running and TearDown stops it.
    bool start(std::string& error) {
        if (!radio.open(error)) return false;
        radio.start();
        if (port.open(radio.device_path())) return true;
        error = port.error();
        return false;
    }
    std::vector<uint8_t> image_read() const { return {image, image + IMAGE_SIZE}; }
    static std::vector<uint8_t> bytes(const qd6sim::Eeprom& e) { return {e.begin(), e.end()}; }

    uint8_t seed;  // of the radio's pattern image
    qd6sim::SimRadio radio;
    platform::SerialPort port;
    uint8_t image[IMAGE_SIZE];
    std::vector<int> progress;
    // A value no check expects, so a thread that stores no result fails the comparison with 0.
    int result = 99;
};

class LinkSessionTest : public testing_support::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        for (uint8_t seed : {1, 2}) {
            // Stored before it is started, because TearDown runs even after a fatal failure in
            // SetUp and must find this station to close it. Holding a pointer also keeps the
            // Station at one address while the vector grows.
            stations.push_back(std::make_unique<Station>(seed));
            std::string error;
            ASSERT_TRUE(stations.back()->start(error)) << error;
        }
    }
    void TearDown() override {
        for (auto& s : stations) {
            s->port.close();
            s->radio.stop();
        }
        ModelTest::TearDown();
    }

    // Runs `transfer` on every station at once, one thread each.
    template <class F>
    void run_at_once(F transfer) {
        std::vector<std::thread> threads;
        // The station's pointer is copied into the thread, while transfer is shared by reference.
        // That holds because the joins below finish before this function returns, and after them
        // the test can read the results without a lock.
        for (auto& s : stations) threads.emplace_back([&transfer, st = s.get()] { transfer(*st); });
        for (std::thread& t : threads) t.join();
    }

    // Percentages may repeat but not fall: 128 blocks have 101 possible values between them. The
    // ASSERT returns from this helper alone, not from the test, and keeps front() and back() away
    // from an empty vector.
    void expect_progress_of_every_block(const Station& s, int first_percent) {
        ASSERT_FALSE(s.progress.empty());
        EXPECT_EQ(s.progress.front(), first_percent);
        EXPECT_EQ(s.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(s.progress.begin(), s.progress.end()));
    }

    void expect_nothing_drawn() {
        for (int y = 1; y <= platform::SCREEN_ROWS; ++y) EXPECT_EQ(row(y), std::string(80, ' ')) << "row " << y;
    }

    std::vector<std::unique_ptr<Station>> stations;
};

TEST_F(LinkSessionTest, TwoReadsAtOnceOnTheProgramsClockBringBothImages) {
    // The program's own clock, shared by both threads.
    platform::set_clock(nullptr);
    platform::Clock& program_clock = platform::clock();
    const std::vector<uint8_t> working_image(radio_image, radio_image + IMAGE_SIZE);

    run_at_once([&](Station& s) {
        LinkSession session(s.port, program_clock, program_family(), [&s](int percent) { s.progress.push_back(percent); });
        // Cleared first, so that a match with the radio's contents can come from this read alone.
        std::memset(s.image, 0, sizeof s.image);
        s.result = session.read_image(s.image);
    });

    for (size_t i = 0; i < stations.size(); ++i) {
        SCOPED_TRACE(i);
        const Station& s = *stations[i];
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.image_read(), Station::bytes(s.radio.eeprom()));
        EXPECT_EQ(s.progress.size(), 128u);
        expect_progress_of_every_block(s, 0);
        // A lower bound: 128 blocks read twice make 256 frames, and an attempt repeated on the
        // real clock would add more.
        EXPECT_GE(s.radio.frame_count("140"), 2 * 128) << "every block twice";
    }
    EXPECT_NE(stations[0]->image_read(), stations[1]->image_read());
    EXPECT_EQ(std::vector<uint8_t>(radio_image, radio_image + IMAGE_SIZE), working_image)
        << "the working image is the programmers', not the engine's";
    expect_nothing_drawn();
}

TEST_F(LinkSessionTest, TwoWritesAtOnceEachOnItsOwnClock) {
    run_at_once([](Station& s) {
        SkipClock clock;  // this thread's alone
        // Seeds 41 and 42, against 1 and 2 for what the radios hold at the start, so a write that
        // did nothing would show.
        const qd6sim::Eeprom program = pattern_image(static_cast<uint8_t>(s.seed + 40));
        std::memcpy(s.image, program.data(), IMAGE_SIZE);
        LinkSession session(s.port, clock, program_family(), [&s](int percent) { s.progress.push_back(percent); });
        s.result = session.write_image(s.image, 0);
    });

    for (size_t i = 0; i < stations.size(); ++i) {
        SCOPED_TRACE(i);
        const Station& s = *stations[i];
        EXPECT_EQ(s.result, 0);
        // Starts from what the radio held before, then lays the written part over it: 0x800 -
        // 0x040 is 0x7C0 bytes, or 124 blocks of 16, which is also the number of progress calls.
        std::vector<uint8_t> expected = Station::bytes(pattern_image(s.seed));
        std::memcpy(expected.data() + 0x040, s.image + 0x040, IMAGE_SIZE - 0x040);  // mode 0 keeps 0x000-0x03F
        EXPECT_EQ(Station::bytes(s.radio.eeprom()), expected);
        EXPECT_EQ(s.progress.size(), 124u);
        // The four blocks left out still count towards the percentage, so a write in mode 0 starts
        // at 3 and not at 0: 4 of 128 blocks is 3.1 percent and 5 is 3.9, both cut to 3.
        expect_progress_of_every_block(s, 3);
    }
    expect_nothing_drawn();
}

TEST_F(LinkSessionTest, ByteProceduresAndAFailedLineStayWithTheirSession) {
    SkipClock clock;
    LinkSession first(stations[0]->port, clock, program_family());
    LinkSession second(stations[1]->port, clock, program_family());
    uint8_t value = 0;
    ASSERT_EQ(first.read_byte(0x010, value), 0);
    EXPECT_EQ(value, stations[0]->radio.eeprom()[0x010]);
    EXPECT_EQ(second.write_byte(0x03B, 0x02), program_family().writes_single_bytes ? 0 : -1);
    if (program_family().writes_single_bytes) {
        EXPECT_EQ(stations[1]->radio.eeprom()[0x03B], 0x02);
    }

    // Only the first radio hangs up. The second session shares the clock and the thread but must
    // neither report its line gone nor lose the ability to read.
    stations[0]->radio.hang_up();
    EXPECT_EQ(first.read_image(stations[0]->image), -1);
    EXPECT_TRUE(first.line_gone());
    EXPECT_FALSE(second.line_gone());
    ASSERT_EQ(second.read_byte(0x010, value), 0);
    EXPECT_EQ(value, stations[1]->radio.eeprom()[0x010]);
}

}  // namespace
