// Encoding then decoding gives the model back; encoding is idempotent; bytes
// no codec owns pass through untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"

using namespace image_test;

namespace {

struct ProgramCase {
    const char* name;
    std::function<void()> build;
};

const std::vector<ProgramCase>& program_cases() {
    static const std::vector<ProgramCase> cases = {
        {"new program", [] {}},
        {"sample program", [] { build_sample_program(); }},
        {"one empty menu, one channel",
         [] {
             selcall_menu_count = 1;
             group_count = 1;
             add_channel(0, 32000, 32000);
         }},
        {"every menu and all channels",
         [] {
             selcall_menu_count = MAX_SELCALL_MENUS;
             for (int m = 0; m < MAX_SELCALL_MENUS; ++m) set_code(selcall_menus[m].rx_id_number, "12345678");
             group_count = 1;
             // A family of one group: all its channels; otherwise as many
             // channels as still fit beside eight menus (79).
             const bool one_group = program_family().group_limit == 1;
             const int first_group = one_group ? program_family().channel_limit : 23;
             for (int c = 0; c < first_group; ++c) add_channel(0, 24000u + c, NO_FREQUENCY);
             if (!one_group) {
                 group_count = 8;
                 for (int g = 1; g < 8; ++g)
                     for (int c = 0; c < 8; ++c) add_channel(g, 24000u + 100 * g + c, 0);
             }
         }},
    };
    return cases;
}

TEST_F(ImageTest, EncodedProgramDecodesToTheSameModel) {
    for (const ProgramCase& k : program_cases()) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        k.build();
        encode_image();
        const ModelCopy encoded = copy_model();  // with the changes encoding makes
        decode_image();
        expect_same_model(encoded, copy_model());
    }
}

TEST_F(ImageTest, EncodingTwiceGivesTheSameImageAndModel) {
    for (const ProgramCase& k : program_cases()) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        k.build();
        encode_image();
        const std::vector<uint8_t> first = image_bytes(0, IMAGE_SIZE);
        const ModelCopy model = copy_model();
        encode_image();
        EXPECT_EQ(first, image_bytes(0, IMAGE_SIZE));
        expect_same_model(model, copy_model());
    }
}

TEST_F(ImageTest, DecodingAProgrammedImageAndEncodingItGivesItBack) {
    build_sample_program();
    encode_image();
    const std::vector<uint8_t> image = image_bytes(0, IMAGE_SIZE);
    decode_image();
    EXPECT_EQ(image, image_bytes(0, IMAGE_SIZE)) << "decoding changed the image";
    encode_image();
    EXPECT_EQ(image, image_bytes(0, IMAGE_SIZE));
}

TEST_F(ImageTest, EncodingChangesTheModelInItsFourPlaces) {
    build_sample_program();
    common_data.ctcss_reverse_tone = 1;
    common_data.battery_save_enable = 0;
    common_data.battery_save_on_time = 5;
    groups[0].channels[1].selcall_tx_id_flag = 0;  // selcall on menu 1, which has a TX ID
    groups[0].channels[0].selcall_tx_id_flag = 1;  // selcall off
    if (program_family().has_aux_channel) groups[0].channel_count = 15;
    encode_image();
    EXPECT_EQ(0, common_data.ctcss_reverse_tone);
    EXPECT_EQ(0, radio_image[0xA1] & 0x08);
    EXPECT_EQ(0, common_data.battery_save_on_time);
    EXPECT_EQ(0, radio_image[0xA4]);
    EXPECT_EQ(1, groups[0].channels[1].selcall_tx_id_flag);
    EXPECT_EQ(0, groups[0].channels[0].selcall_tx_id_flag);
    if (program_family().has_aux_channel) {
        // AUX CH needs a 16th channel.
        EXPECT_EQ(1, common_data.a_position);
        EXPECT_EQ(1, radio_image[0x3B]);
    }
}

// Bytes the codecs neither read nor write, for the image set up below.
std::vector<std::pair<int, int>> unowned_ranges() {
    std::vector<std::pair<int, int>> r = {
        {0x00, 0x0B}, {0x10, 0x1B}, {0x20, 0x2B}, {0x2D, 0x2E}, {0x38, 0x3B},
        {0x66, 0x90},    // group entries 1-7
        {0x100, 0x110},  // user tones (no USER menu) and 0x10F
        {0x15A, 0x160},  // after menu 0 (2 tags: 0x110 + 74)
        {0x198, 0x1A0},  // after menu 1 (no tags)
        {0x1D0, 0x800},  // after the three channels
    };
    if (!program_family().has_emergency_settings) r.push_back({0x3B, 0x3F});
    if (program_family().has_memory_channel_mask) r.push_back({0x92, 0x9D});  // past the mask, written 0 without it
    return r;
}

TEST_F(ImageTest, BytesNoCodecOwnsSurviveDecodeAndEncode) {
    for (uint32_t seed : {1u, 2u, 77u}) {
        SCOPED_TRACE(seed);
        fill_pattern(seed);
        set_slot(0, 0x11, 0x05, 1, 1);
        set_slot(1, 0x16, 0x0A, 0, 0);
        set_slot(2, 0xFF, 0xFF, 0xFF, 0xFF);
        radio_image[0x110 + 49] = 0x00;  // tone standard 0 in both menus: no USER tones
        radio_image[0x160 + 49] = 0x00;
        radio_image[0xA9] = 1;
        set_group(0, 0, 2);
        const std::vector<uint8_t> before = image_bytes(0, IMAGE_SIZE);
        decode_image();
        EXPECT_EQ(before, image_bytes(0, IMAGE_SIZE)) << "decoding changed the image";
        encode_image();
        for (auto [from, to] : unowned_ranges())
            for (int i = from; i < to; ++i) EXPECT_EQ(before[i], radio_image[i]) << "offset " << i;
    }
}

}  // namespace
