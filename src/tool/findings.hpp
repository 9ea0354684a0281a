// What the screens would refuse or repair in the program in memory: every
// value against its range and every rule of image/setting_rules, each finding
// named by the keys of the values it concerns (the keys of flatten()).
#pragma once
#include <string>
#include <vector>

namespace tool {

struct Finding {
    std::vector<std::string> keys;  // the first is the value the message is about
    std::string text;               // that value's text
    std::string message;            // "LIMIT ERROR, allowed 400.00000 to 520.00000 MHz"
};

std::vector<Finding> check_program();

// What reading the image into the program repaired without a word: each
// byte PROGRAM RADIO would send other than the image holds it, as a row of
// the raw section ("raw.0x0A0") with the byte's address, both values and why.
std::vector<Finding> repairs_of_reading();

// What a frequency refused as LIMIT ERROR or STEP ERROR may be instead.
std::string frequency_allowed_text(bool limit_error);

// "groups.1.channels.2.rx_frequency" as "group 1 channel 2 rx_frequency".
std::string display_key(const std::string& key);

}  // namespace tool
