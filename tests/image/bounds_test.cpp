// Images and models that point past the 2048 bytes or past the model's
// tables: the codecs stay inside both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"

using namespace image_test;

namespace {

void erase() { std::memset(radio_image, 0xFF, IMAGE_SIZE); }

struct MenuBoundCase {
    const char* name;
    uint8_t start, status, call;
    uint16_t want_menus;
};

TEST_F(ImageTest, MenuRecordsPastTheEndAreNotDecoded) {
    const MenuBoundCase cases[] = {
        // Slot 1 holds a small record at 0x110, read only after slot 0.
        {"last record that fits", 0x7C, 0, 0, 2},   // 0x7C0 + 56 = 0x7F8
        {"record crossing the end", 0x7D, 0, 0, 0},  // 0x7D0 + 56 = 0x808
        {"start far past the end", 0xFE, 0, 0, 0},
        {"tags past the end", 0x11, 0xFF, 0xFF, 0},
        {"tags up to the end", 0x11, 191, 0, 2},     // 0x110 + 56 + 1719 = 0x7FF
        {"one tag past the end", 0x11, 96, 96, 0},  // 0x110 + 56 + 1728 = 0x808
    };
    for (const MenuBoundCase& k : cases) {
        SCOPED_TRACE(k.name);
        erase();
        set_slot(0, k.start, 0, k.status, k.call);
        set_slot(1, 0x11, 0, 0, 0);
        decode_image();
        EXPECT_EQ(k.want_menus, selcall_menu_count);
        EXPECT_LE(total_status_tags + total_call_tags, MAX_TAGS);
        encode_image();
        decode_image();
    }
}

TEST_F(ImageTest, TagCountsAreBoundedToTheTagTable) {
    erase();
    for (int s = 0; s < 8; ++s) set_slot(s, 0x11, 0, 15, 5);  // 20 tags each, all records at 0x110
    decode_image();
    EXPECT_EQ(8, selcall_menu_count);
    EXPECT_EQ(MAX_TAGS, total_status_tags + total_call_tags);
    const uint8_t want_status[8] = {15, 15, 15, 15, 15, 10, 0, 0};
    const uint8_t want_call[8] = {5, 5, 5, 5, 5, 0, 0, 0};
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(want_status[m], selcall_menus[m].status_tag_count);
        EXPECT_EQ(want_call[m], selcall_menus[m].call_tag_count);
    }
    EXPECT_EQ(6, tags[MAX_TAGS - 1].menu_number);
    // Encoding packs what was kept; decoding that again keeps it all.
    encode_image();
    decode_image();
    EXPECT_EQ(MAX_TAGS, total_status_tags + total_call_tags);
}

TEST_F(ImageTest, ChannelsPastTheEndAreNotDecoded) {
    erase();
    set_slot(0, 0x70, 0, 0, 0);  // one menu at 0x700: channels from 0x740, room for 12
    radio_image[0xA9] = 1;
    set_group(0, 0, 13, 12, 13, 14);
    for (int c = 0; c < 12; ++c) set_image(0x740 + 16 * c, {0x00, static_cast<uint8_t>(c)});
    decode_image();
    EXPECT_EQ(1, group_count);
    EXPECT_EQ(12, groups[0].channel_count);
    EXPECT_EQ(12, total_channel_count);
    EXPECT_EQ(11u, groups[0].channels[11].rx_frequency_steps);
    EXPECT_EQ(NO_FREQUENCY, groups[0].channels[12].rx_frequency_steps) << "not decoded";
    encode_image();
    decode_image();
    EXPECT_EQ(12, total_channel_count);
}

TEST_F(ImageTest, GroupWithNoChannelThatFitsIsDropped) {
    erase();
    set_slot(0, 0x7C, 0, 0, 0);  // the menu ends at 0x7F8: channels would start at 0x800
    radio_image[0xA9] = static_cast<uint8_t>(std::min(2, program_family().group_limit));
    set_group(0, 0, 0);
    set_group(1, 1, 1);
    decode_image();
    EXPECT_EQ(1, selcall_menu_count);
    EXPECT_EQ(0, group_count);
    EXPECT_EQ(0, total_channel_count);
    EXPECT_EQ(0, groups[0].channel_count);
}

TEST_F(ImageTest, FamilyAChannelsAreBoundedToOneHundred) {
    if (program_family().clips_overflowing_group)
        GTEST_SKIP() << "the family clips each group to its channels (FamilyDClipsAGroupToSixteenChannels)";
    erase();
    radio_image[0xA9] = 8;
    for (int g = 0; g < 8; ++g) set_group(g, 0, 99);
    decode_image();
    EXPECT_EQ(100, total_channel_count);
    EXPECT_EQ(100, groups[0].channel_count);
    for (int g = 1; g < 8; ++g) EXPECT_EQ(0, groups[g].channel_count) << g;

    erase();
    radio_image[0xA9] = 2;
    set_group(0, 0, 59);
    set_group(1, 60, 0xFE);  // 159 channels
    decode_image();
    EXPECT_EQ(60, groups[0].channel_count);
    EXPECT_EQ(40, groups[1].channel_count);
    EXPECT_EQ(100, total_channel_count);
}

// A model no page would allow: more than the image holds and counts past the tables.
void build_oversized_program() {
    selcall_menu_count = MAX_SELCALL_MENUS;
    int t = 0;
    for (int m = 0; m < MAX_SELCALL_MENUS; ++m) {
        selcall_menus[m].status_tag_count = 13;
        selcall_menus[m].call_tag_count = 200;  // far more than the table holds
        for (int k = 0; k < 13 && t < MAX_TAGS; ++k, ++t) tags[t] = Tag{static_cast<uint8_t>(m + 1), 0, 5, {'T'}};
    }
    group_count = GROUP_RECORDS;
    for (int g = 0; g < GROUP_RECORDS; ++g) {
        groups[g].channel_count = 255;  // more than the channel array
        for (int c = 0; c < CHANNELS_PER_GROUP; ++c) groups[g].channels[c].rx_frequency_steps = 0x4000u + c;
    }
}

TEST_F(ImageTest, ProgramThatDoesNotFitIsEncodedUpToTheEndOnly) {
    struct Case {
        const char* name;
        void (*build)();
    };
    const Case cases[] = {
        {"oversized program", build_oversized_program},
        {"counters past the tables",
         [] {
             build_oversized_program();
             selcall_menu_count = 200;
             group_count = 300;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        k.build();
        encode_image();  // the address sanitizer run catches any write past the image
        const std::vector<uint8_t> first = image_bytes(0, IMAGE_SIZE);
        EXPECT_NE(0xFF, radio_image[IMAGE_SIZE - 16]) << "channels written up to the end";
        // Decoding the result stays inside as well and keeps only what fits.
        decode_image();
        EXPECT_LE(total_status_tags + total_call_tags, MAX_TAGS);
        EXPECT_LE(total_channel_count, program_family().channel_limit);
        EXPECT_EQ(first, image_bytes(0, IMAGE_SIZE));
    }
}

TEST_F(ImageTest, OutOfRangeModelValuesStayInTheirBits) {
    group_count = 1;
    selcall_menu_count = 1;
    ChannelRecord& ch = add_channel(0, 32000, 32000);
    ch.selcall_enable = 1;
    ch.selcall_menu_number = 9;  // no such menu
    ch.tone_select = TONE_CTCSS;
    ch.rx_tone_index = 0xC5;
    selcall_menus[0].lead_tone_number = 0x1E;
    common_data.scan_speed = 0x1F;
    encode_image();
    EXPECT_EQ(0, groups[0].channels[0].selcall_tx_id_flag);
    EXPECT_EQ(0x08 | 0x01, radio_image[0x150 + 6]);
    EXPECT_EQ(0x45, radio_image[0x150 + 2]) << "the CTCSS index does not reach the DCS bit";
    EXPECT_EQ(0x0E, radio_image[0x110 + 55] & 0x0F);
    EXPECT_EQ(0x00, radio_image[0x110 + 55] & 0x60);
    EXPECT_EQ(0x0F, radio_image[0xA0]);
}

}  // namespace
