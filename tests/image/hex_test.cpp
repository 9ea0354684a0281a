// The one hex conversion of the radio's frames, the program files and the screens.
#include <gtest/gtest.h>

#include "image/hex.hpp"

namespace {

TEST(Hex, DigitsOfTheScreensAndFrames) {
    EXPECT_EQ(hex_digit_char(0), '0');
    EXPECT_EQ(hex_digit_char(9), '9');
    EXPECT_EQ(hex_digit_char(10), 'A');
    EXPECT_EQ(hex_digit_char(15), 'F');
    EXPECT_EQ(hex_digit_char(0x1B), 'B');  // only the low nibble counts
    EXPECT_EQ(hex_digit_value('0'), 0);
    EXPECT_EQ(hex_digit_value('9'), 9);
    EXPECT_EQ(hex_digit_value('A'), 10);
    EXPECT_EQ(hex_digit_value('F'), 15);
    EXPECT_EQ(hex_digit_value('a') & 0x0F, 10);  // lower case lands on the same nibble
    EXPECT_EQ(hex_digit_value(3), 3 - 48);       // no validation
}

TEST(Hex, NibbleOfOutsideTextTakesBothCasesAndRefusesTheRest) {
    struct Case {
        int c;
        int value;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},
                 {'G', -1}, {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1},
                 {' ', -1}, {0, -1}, {0xFF, -1}, {'0' + 256, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(hex_nibble(c.c), c.value);
    }
}

}  // namespace
