// The radio link under test against the simulated radio on a real
// pseudo-terminal, with a clock that skips the link's pauses.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "qd6sim/sim_radio.hpp"
#include "support/model_fixture.hpp"

namespace link_testing {

// Real monotonic time plus every pause the code asked for, which is skipped:
// reply time-outs run in real time, retry pauses cost nothing. The start can be
// placed anywhere in the day, e.g. just before the midnight wrap.
class SkipClock : public platform::Clock {
public:
    SkipClock();
    uint64_t now_ms() override;
    void sleep_ms(uint32_t ms) override;
    // Moves the clock so that it reads `ms` now.
    void set_now_ms(uint64_t ms);
    int pauses_of(uint32_t ms) const;  // how many sleeps of exactly `ms`

    std::vector<uint32_t> sleeps;

private:
    uint64_t base_ms_ = 0;
};

// Milliseconds at which the BIOS tick count reads `tick`.
uint64_t ms_at_tick(uint32_t tick);

class LinkTest : public testing_support::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the simulated radio (faults, EEPROM) and serves it.
    void start_radio(const qd6sim::Faults& faults = {}, const qd6sim::Eeprom& eeprom = qd6sim::factory_image());
    // The frames the radio received, SOH to CR.
    std::vector<std::string> frames() const;
    int count(const std::string& command) const { return radio->frame_count(command); }

    std::unique_ptr<qd6sim::SimRadio> radio;
    SkipClock skip_clock;
};

// The frame the programmer sends, as text: SOH, command, address, data, CR.
std::string frame(const char* command, int addr, const uint8_t* data = nullptr, int count = 0);
// A recognisable EEPROM whose byte 0x00E is not 0xFF.
qd6sim::Eeprom pattern_image(uint8_t seed);

}  // namespace link_testing
