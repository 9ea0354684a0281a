// The memory gauge and the encoder pack the variable area by the same rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frame/toolkit.hpp"
#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"

using namespace image_test;

namespace {

// Menus with the given tag counts (status, call), all tags in the table.
void add_menus(std::initializer_list<std::pair<int, int>> counts) {
    int t = 0;
    for (auto [status, call] : counts) {
        const int m = selcall_menu_count++;
        selcall_menus[m].status_tag_count = static_cast<uint8_t>(status);
        selcall_menus[m].call_tag_count = static_cast<uint8_t>(call);
        for (int k = 0; k < status + call; ++k, ++t) {
            tags[t].menu_number = static_cast<uint8_t>(m + 1);
            tags[t].kind = k < status ? 0 : 1;
        }
    }
}

TEST_F(ImageTest, EncoderEndsWhereTheGaugeCounts) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> menus;
        int channels;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one empty menu", {{0, 0}}, 3},
        {"boundary records", {{8, 0}, {0, 8}, {3, 5}}, 5},
        {"odd records", {{1, 0}, {0, 7}, {2, 2}, {13, 0}}, 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        add_menus(k.menus);
        if (k.channels > 0) group_count = 1;
        for (int c = 0; c < k.channels; ++c) add_channel(0, 32000, 32000);
        int used = bytemap::VARIABLE_AREA_START;
        for (auto [status, call] : k.menus) used += bytemap::menu_record_span(status, call);
        uint16_t offset = encode_selcall_menus();
        encode_channels(offset);
        EXPECT_EQ(used + 16 * k.channels, offset);
    }
}

TEST_F(ImageTest, GaugeShowsTheRoomTheEncoderLeaves) {
    // Eight menus of 13 tags take 8 x 176 bytes; 5 channels 80: 288 bytes free,
    // room for 18 channels, unless the family's limit leaves fewer.
    add_menus({{13, 0}, {13, 0}, {13, 0}, {13, 0}, {0, 13}, {0, 13}, {0, 13}, {0, 13}});
    group_count = 1;
    for (int c = 0; c < 5; ++c) add_channel(0, 32000, 32000);
    show_memory_left(0);
    const std::string room = std::to_string(std::min(18, program_family().channel_limit - 5));
    EXPECT_EQ(std::string(3 - room.size(), ' ') + room, text(54, 2, 3));
    uint16_t offset = encode_selcall_menus();
    encode_channels(offset);
    EXPECT_EQ(IMAGE_SIZE - 18 * 16, offset);
}

}  // namespace
