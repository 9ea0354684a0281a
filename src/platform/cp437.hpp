// Code page 437, the PC's character set, and Unicode.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

// The Unicode character each code page 437 byte shows. 0x00 shows as a blank;
// 0x01-0x1F and 0x7F are the PC's graphic characters (smileys, arrows, house).
extern const std::array<char32_t, 256> CP437_TO_UNICODE;

inline char32_t cp437_to_unicode(uint8_t byte) { return CP437_TO_UNICODE[byte]; }

// The code page 437 byte that shows `cp`, or -1 when the code page has none.
// ASCII 0x20-0x7E maps to itself; control characters map to nothing.
int cp437_from_unicode(char32_t cp);

}  // namespace platform
