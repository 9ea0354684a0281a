// What the screens would refuse or repair in the program in memory: every
// value against its range and every rule of image/setting_rules, each finding
// named by the keys of the values it concerns (the keys of flatten()).
#pragma once
#include <string>
#include <vector>

#include "tool/problem.hpp"

namespace tool {

// Each finding by export's keys, at line 0: the keys of the values it
// concerns, the value's text, "LIMIT ERROR" allowed "400.00000 to 520.00000 MHz".
Problems check_program();

// What reading the image into the program repaired without a word: each
// byte PROGRAM RADIO would send other than the image holds it, as a row of
// the raw section ("raw.0x0A0") with the byte's address, both values and why:
// warnings.
Problems repairs_of_reading();

// What a frequency refused as LIMIT ERROR or STEP ERROR may be instead:
// "400.00000 to 520.00000 MHz", "multiples of 12.50 kHz".
std::string frequency_allowed(bool limit_error);

// "groups.1.channels.2.rx_frequency" as "group 1 channel 2 rx_frequency".
std::string display_key(const std::string& key);

}  // namespace tool
