// The real clock on Windows: the performance counter, anchored to the local
// time of day; pauses on a high-resolution waitable timer.
#include "platform/system_clock.hpp"

#include <windows.h>

namespace platform {

namespace {

// Windows 10 1803 and later; older systems refuse the flag and get a timer
// of the ordinary resolution. (The distribution's headers lack the name.)
constexpr DWORD TIMER_HIGH_RESOLUTION = 0x00000002;

uint64_t counter_frequency() {
    static const uint64_t f = [] {
        LARGE_INTEGER q{};
        QueryPerformanceFrequency(&q);
        return static_cast<uint64_t>(q.QuadPart);
    }();
    return f;
}

// A timer of this thread's own: a waitable timer is waited on by one thread.
HANDLE thread_timer() {
    static thread_local HANDLE timer = [] {
        HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        return t ? t : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    return timer;
}

class RealClock : public Clock {
public:
    RealClock() {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        const uint64_t since_midnight_ms =
            (static_cast<uint64_t>(local.wHour) * 3600 + local.wMinute * 60 + local.wSecond) * 1000;
        offset_ms_ = since_midnight_ms - monotonic_ms();
    }
    uint64_t now_ms() override { return monotonic_ms() + offset_ms_; }
    // At least `ms`: the timer ends SPIN_NS early and the rest is waited out
    // on the counter, as the radio's 2 and 5 ms pauses must not stretch.
    void sleep_ms(uint32_t ms) override {
        const uint64_t deadline = monotonic_ns() + static_cast<uint64_t>(ms) * 1000000u;
        if (ms > 0) {
            HANDLE timer = thread_timer();
            LARGE_INTEGER due{};
            due.QuadPart = -static_cast<LONGLONG>((static_cast<uint64_t>(ms) * 1000000u - SPIN_NS) / 100);
            if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
                WaitForSingleObject(timer, INFINITE);
            else
                Sleep(ms);
        }
        while (monotonic_ns() < deadline) {
        }
    }

private:
    static constexpr uint64_t SPIN_NS = 500000;
    uint64_t offset_ms_ = 0;  // set once, before any thread reads it
};

}  // namespace

Clock& system_clock() {
    static RealClock c;
    return c;
}

uint64_t monotonic_ns() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const uint64_t f = counter_frequency();
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
    return ticks / f * 1000000000u + ticks % f * 1000000000u / f;
}

}  // namespace platform
