/*
 * Turns millisecond readings of a replaceable clock into BIOS ticks and pauses.
 */
#include "platform/clock.hpp"

#include "platform/screen.hpp"
#include "platform/system_clock.hpp"

namespace platform {

namespace {
Clock* g_clock = nullptr;
}  // namespace

uint64_t monotonic_ms() { return monotonic_ns() / 1000000; }

Clock& clock() { return g_clock ? *g_clock : system_clock(); }
void set_clock(Clock* c) { g_clock = c; }

uint32_t bios_ticks() { return ticks_at_ms(clock().now_ms()); }

uint32_t ticks_at_ms(uint64_t ms) { return static_cast<uint32_t>((ms * 182 / 10000) % TICKS_PER_DAY); }

// Start 1573030 and now 10 give 10 + 1573040 - 1573030 = 20; whole days in between are lost.
uint32_t ticks_since(uint32_t start, uint32_t now) {
    return now >= start ? now - start : now + TICKS_PER_DAY - start;
}

void delay_ms(uint32_t ms) {
    present();
    clock().sleep_ms(ms);
}

}  // namespace platform
