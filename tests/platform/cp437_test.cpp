/*
 * Checks the code page table in both directions. Printable ASCII must map to itself, a handful of
 * bytes are compared with known characters, and a sweep over the bytes from 1 up proves that no
 * two share a character. The reverse lookup answers with the byte, or with -1 for a character that
 * has none.
 */
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::cp437_from_unicode;
using platform::cp437_to_unicode;

TEST(Cp437, AsciiShowsAsItself) {
    for (int b = 0x20; b <= 0x7E; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(b)), static_cast<char32_t>(b));
        EXPECT_EQ(cp437_from_unicode(static_cast<char32_t>(b)), b);
    }
}

TEST(Cp437, SpotChecks) {
    struct {
        uint8_t byte;
        char32_t unicode;
    } cases[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9B, 0x00A2},
        {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDA, 0x250C},
        {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xF8, 0x00B0}, {0xFE, 0x25A0},
        {0xFF, 0x00A0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(cp437_to_unicode(c.byte), c.unicode);
    }
}

TEST(Cp437, EveryByteHasItsOwnCharacterAndComesBack) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a space, the same character as 0x20, and would fail
    // the uniqueness check.
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        char32_t u = cp437_to_unicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(u).second) << "shared character";
        EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "a control character is shown";
        // The way back is asked for from 0x20 up, without 0x7F: the bytes below show graphics,
        // such as 0x01 as U+263A.
        if (b >= 0x20 && b != 0x7F) {
            EXPECT_EQ(cp437_from_unicode(u), b);
        }
    }
}

TEST(Cp437, ControlAndUnknownCharactersHaveNoByte) {
    for (char32_t u : {char32_t(0x00), char32_t(0x0D), char32_t(0x1B), char32_t(0x7F), char32_t(0x20AC),
                       char32_t(0x1F600), char32_t(0x110000)}) {
        SCOPED_TRACE(static_cast<uint32_t>(u));
        EXPECT_EQ(cp437_from_unicode(u), -1);
    }
}

}  // namespace
