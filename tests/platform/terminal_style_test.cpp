/*
 * Checks how a PC text attribute byte becomes a terminal style for sixteen, eight or no colours,
 * first with whole attributes and then with each of the eight base colours alone. The low four
 * bits are the foreground, the next three the background and the top bit is blink.
 */
#include <gtest/gtest.h>

#include "platform/terminal.hpp"

namespace {

using platform::CellStyle;
using platform::ColourDepth;
using platform::style_for_attr;

// curses colour numbers
constexpr int BLACK = 0, RED = 1, CYAN = 6, GREY = 7, BLUE = 4, YELLOW = 3;

struct Case {
    uint8_t attr;
    // The same attribute at each depth. 0x1F is bright grey on blue: with sixteen colours the
    // foreground is 7 + 8, with eight it is 7 and bold, with none both colours are -1 and the
    // background survives only as reverse.
    CellStyle sixteen, eight, none;
};

TEST(TerminalStyle, SchemeAttributesOnEachKindOfTerminal) {
    //                     fg  bg   bold   blink  reverse
    const Case cases[] = {
        {0x0E, {YELLOW + 8, BLACK, false, false, false}, {YELLOW, BLACK, true, false, false},
         {-1, -1, true, false, false}},
        {0x07, {GREY, BLACK, false, false, false}, {GREY, BLACK, false, false, false},
         {-1, -1, false, false, false}},
        {0x84, {RED, BLACK, false, true, false}, {RED, BLACK, false, true, false},
         {-1, -1, false, true, false}},
        {0x1F, {GREY + 8, BLUE, false, false, false}, {GREY, BLUE, true, false, false},
         {-1, -1, true, false, true}},
        {0x70, {BLACK, GREY, false, false, false}, {BLACK, GREY, false, false, false},
         {-1, -1, false, false, true}},
        {0x30, {BLACK, CYAN, false, false, false}, {BLACK, CYAN, false, false, false},
         {-1, -1, false, false, true}},
        {0x0F, {GREY + 8, BLACK, false, false, false}, {GREY, BLACK, true, false, false},
         {-1, -1, true, false, false}},
        {0x8F, {GREY + 8, BLACK, false, true, false}, {GREY, BLACK, true, true, false},
         {-1, -1, true, true, false}},
    };
    for (const Case& c : cases) {
        // Without the cast to int the uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "attr 0x" << std::hex << int(c.attr));
        EXPECT_EQ(style_for_attr(c.attr, ColourDepth::sixteen), c.sixteen);
        EXPECT_EQ(style_for_attr(c.attr, ColourDepth::eight), c.eight);
        EXPECT_EQ(style_for_attr(c.attr, ColourDepth::none), c.none);
    }
}

// Red and blue trade bits between the two numberings: 4 becomes 1, 1 becomes 4, 6 becomes 3, while
// 2, 5 and 7 stay.
TEST(TerminalStyle, RedAndBlueSwapEverywhereElseStays) {
    // PC colour n (bits: 1 blue, 2 green, 4 red) -> curses colour.
    const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int pc = 0; pc < 8; ++pc) {
        SCOPED_TRACE(pc);
        EXPECT_EQ(style_for_attr(static_cast<uint8_t>(pc), ColourDepth::sixteen).fg, expected[pc]);
        // Shifted by 4, the highest value is 0x70, so the blink bit 0x80 is never touched.
        EXPECT_EQ(style_for_attr(static_cast<uint8_t>(pc << 4), ColourDepth::eight).bg, expected[pc]);
        // Brightness is added after the swap: attribute 0x0C is PC red plus 8 and gives 1 + 8 = 9.
        EXPECT_EQ(style_for_attr(static_cast<uint8_t>(pc | 0x08), ColourDepth::sixteen).fg, expected[pc] + 8);
    }
}

}  // namespace
