#include "platform/clock.hpp"

#include <ctime>

#include <gtest/gtest.h>

namespace {

uint64_t monotonic_ns() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The radio needs its pauses whole: a real sleep never ends before its time,
// however early the timer lets the thread go.
TEST(RealClock, SleepLastsAtLeastTheTimeAsked) {
    platform::Clock* saved = nullptr;
    platform::set_clock(saved);  // the real clock
    for (uint32_t ms : {1u, 2u, 5u}) {
        SCOPED_TRACE(ms);
        for (int i = 0; i < 20; ++i) {
            uint64_t t0 = monotonic_ns();
            platform::clock().sleep_ms(ms);
            EXPECT_GE(monotonic_ns() - t0, ms * 1000000ull);
        }
    }
}

}  // namespace
