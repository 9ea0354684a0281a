// Time: the BIOS tick count and millisecond delays, over an injectable clock.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr uint32_t TICKS_PER_DAY = 0x1800B0;  // 18.2 ticks/s over 24 hours

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since local midnight of the day the program started, growing
    // past 24 hours without wrapping (the tick count does the wrap).
    virtual uint64_t now_ms() = 0;
    virtual void sleep_ms(uint32_t ms) = 0;
    // The same clock in microseconds, for waits shorter than a millisecond
    // (the bytes of a reply line). A clock that counts whole milliseconds
    // only keeps its own: the reading in whole milliseconds, sleeps rounded
    // down to them.
    virtual uint64_t now_us() { return now_ms() * 1000; }
    // At least `us`, but without the real clock's last-microseconds precision:
    // for waits whose end is a bound with room to spare, not a pause the
    // radio counts.
    virtual void sleep_us(uint32_t us) { sleep_ms(us / 1000); }
};

// A clock for tests: time moves only when slept or advanced.
class FakeClock : public Clock {
public:
    uint64_t ms = 0;
    uint64_t slept_ms = 0;
    uint64_t now_ms() override { return ms; }
    void sleep_ms(uint32_t d) override { ms += d; slept_ms += d; }
};

Clock& clock();
void set_clock(Clock* clock);  // nullptr: the real clock again

// Milliseconds of the system's monotonic clock (safe from any thread).
uint64_t monotonic_ms();
uint64_t monotonic_ns();

// BIOS timer ticks since midnight (0 .. TICKS_PER_DAY - 1), wrapping at midnight.
uint32_t bios_ticks();
// The tick count of a clock reading `ms`.
uint32_t ticks_at_ms(uint64_t ms);
// Ticks from `start` to `now`, correct across the midnight wrap.
uint32_t ticks_since(uint32_t start, uint32_t now);
// Millisecond pause; the screen is presented first so the user sees it.
void delay_ms(uint32_t ms);

}  // namespace platform
