// The real clock on POSIX: CLOCK_MONOTONIC, anchored to the local time of day.
#include "platform/system_clock.hpp"

#include <cerrno>
#include <ctime>
#include <sys/prctl.h>
#include <time.h>

namespace platform {

namespace {

class RealClock : public Clock {
public:
    RealClock() {
        // Anchor the monotonic clock to the local time of day at start, so that
        // the tick count behaves like the BIOS count since midnight.
        time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        uint64_t since_midnight_ms =
            (static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000;
        offset_ms_ = since_midnight_ms - monotonic_ms();
        // The radio's pauses are 2 and 5 ms, one pair per block: the default
        // 50 us of timer slack would stretch each of them by a few per cent.
        set_timer_slack();
    }
    uint64_t now_ms() override { return monotonic_ms() + offset_ms_; }
    uint64_t now_us() override { return monotonic_ns() / 1000 + offset_ms_ * 1000; }
    // One timer, no waiting out on the clock: the few tens of microseconds the
    // timer wakes late cost nothing where the sleep ends a byte early anyway.
    void sleep_us(uint32_t us) override {
        set_timer_slack();
        struct timespec ts {static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000};
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
        }
    }
    // At least `ms`. The timer wakes the thread some 25-60 us late on a quiet
    // machine, once per pause and two pauses per block: so the sleep ends
    // SPIN_NS before the deadline and the last few microseconds are waited
    // out on the clock.
    void sleep_ms(uint32_t ms) override {
        set_timer_slack();  // the slack belongs to each thread that sleeps
        const uint64_t deadline = monotonic_ns() + static_cast<uint64_t>(ms) * 1000000u;
        if (ms > 0) {
            const uint64_t wake = deadline - SPIN_NS;
            struct timespec ts {static_cast<time_t>(wake / 1000000000u), static_cast<long>(wake % 1000000000u)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
        }
        while (monotonic_ns() < deadline) {
        }
    }

private:
    static constexpr uint64_t SPIN_NS = 50000;
    static void set_timer_slack() {
        static thread_local bool done = (prctl(PR_SET_TIMERSLACK, 1000UL), true);
        (void)done;
    }
    uint64_t offset_ms_ = 0;  // set once, before any thread reads it
};

}  // namespace

Clock& system_clock() {
    static RealClock c;
    return c;
}

uint64_t monotonic_ns() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace platform
