/*
 * Runs the radio link against a simulated radio, whose device path is handed over in QD6_COM1, on
 * a clock that jumps over pauses instead of waiting. SetUp installs the clock, then starts the
 * radio; a test can call start_radio again for other faults or EEPROM contents. Free helpers build
 * frames and images to compare with.
 */
#include "link/link_fixture.hpp"

#include <cstdlib>
#include <ctime>

#include "frame/toolkit.hpp"
#include "link/radio_link.hpp"

namespace link_testing {

using platform::monotonic_ms;

SkipClock::SkipClock() { set_now_ms(10 * 3600 * 1000); }  // 10 in the morning

uint64_t SkipClock::now_ms() { return monotonic_ms() - base_ms_; }

void SkipClock::sleep_ms(uint32_t ms) {
    sleeps.push_back(ms);
    base_ms_ -= ms;
}

// base_ms_ may wrap below zero when the monotonic time is less than `ms`; the subtraction in
// now_ms() wraps it back.
void SkipClock::set_now_ms(uint64_t ms) { base_ms_ = monotonic_ms() - ms; }

int SkipClock::pauses_of(uint32_t ms) const {
    int n = 0;
    for (uint32_t s : sleeps) n += s == ms;
    return n;
}

// Rounds up: tick 1 gives 55 ms, since at 54 ms a count of 18.2 ticks a second still reads 0.
uint64_t ms_at_tick(uint32_t tick) { return (static_cast<uint64_t>(tick) * 10000 + 181) / 182; }

void LinkTest::SetUp() {
    ModelTest::SetUp();
    platform::set_clock(&skip_clock);
    // The progress the programmers' radio operations show.
    set_link_progress(show_percent_completed);
    start_radio();
}

void LinkTest::TearDown() {
    serial_close();
    link_use_line(nullptr);
    set_link_progress(nullptr);
    if (radio) radio->stop();
    radio.reset();
    unsetenv("QD6_COM1");
    ModelTest::TearDown();
}

void LinkTest::start_radio(const qd6sim::Faults& faults, const qd6sim::Eeprom& eeprom) {
    serial_close();
    if (radio) radio->stop();
    radio = std::make_unique<qd6sim::SimRadio>(faults, eeprom);
    std::string error;
    ASSERT_TRUE(radio->open(error)) << error;
    setenv("QD6_COM1", radio->device_path().c_str(), 1);
    radio->start();
}

std::vector<std::string> LinkTest::frames() const {
    std::vector<std::string> out;
    for (const auto& f : radio->frames()) out.push_back(f.frame);
    return out;
}

std::string frame(const char* command, int addr, const uint8_t* data, int count) {
    static const char* digits = "0123456789ABCDEF";
    std::string f = "\x01";
    f += command;
    f += digits[(addr >> 8) & 0xF];
    f += digits[(addr >> 4) & 0xF];
    f += digits[addr & 0xF];
    for (int i = 0; i < count; ++i) {
        f += digits[data[i] >> 4];
        f += digits[data[i] & 0xF];
    }
    return f + "\r";
}

qd6sim::Eeprom pattern_image(uint8_t seed) {
    qd6sim::Eeprom e;
    // As a byte, i * 7 repeats every 256 bytes; i >> 8 tells those pages apart: byte 0 is seed,
    // byte 256 is seed + 1.
    for (int i = 0; i < qd6sim::EEPROM_SIZE; ++i) e[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    e[0x0E] = 0x00;
    return e;
}

}  // namespace link_testing
