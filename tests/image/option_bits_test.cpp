// The option bytes bit by bit: each bit the byte map gives a setting is
// decoded into exactly one model member and encoded back into its place;
// each bit it does not name is neither read nor kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"

using namespace image_test;

namespace {

// Every byte of the working model, padding included (the records are
// globals, so their padding stays as it started).
std::vector<uint8_t> model_bytes() {
    std::vector<uint8_t> bytes;
    auto add = [&bytes](const auto& record) {
        const auto* p = reinterpret_cast<const uint8_t*>(&record);
        bytes.insert(bytes.end(), p, p + sizeof record);
    };
    add(initial_data);
    add(common_data);
    add(dtmf_data);
    add(selcall_menus);
    add(tags);
    add(groups);
    add(user_tone_menu);
    add(user_tones);
    add(selcall_menu_count);
    add(total_channel_count);
    add(total_status_tags);
    add(total_call_tags);
    return bytes;
}

int bytes_changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// One empty menu at 0x110 and one DCS channel on it at 0x150: every option
// byte of the image is written, and no bit of one changes another setting
// (the codes are empty, the channel's menu has no TX ID).
void build_program_with_every_option_byte() {
    selcall_menu_count = 1;
    group_count = 1;
    ChannelRecord& ch = add_channel(0, 32000, 32000);
    ch.tone_select = TONE_DCS;
    ch.rx_tone_index = 5;
    ch.tx_tone_index = 7;
    ch.selcall_enable = 1;
}

constexpr int MENU = bytemap::VARIABLE_AREA_START;
constexpr int CHANNEL = bytemap::next_record_start(MENU, bytemap::menu_record_length(0, 0));

struct OptionByte {
    const char* name;
    int offset;
    uint8_t read;  // the bits decoding takes into the model
    uint8_t kept;  // of those, the bits encoding writes back as they were read
};

std::vector<OptionByte> option_bytes() {
    // Without pager select the decoder sets every menu to EMERGENCY.
    const uint8_t pager = program_family().has_pager_select ? 0x10 : 0x00;
    return {
        {"mode and range", 0x030, 0xFF, 0xFF},
        {"slot code formats", bytemap::slot_offset(0) + bytemap::SLOT_FORMATS, 0x0F, 0x0F},
        {"scan options", 0x0A0, 0x3F, 0x3F},
        // CTCSS reverse tone is always sent OFF.
        {"tone options", 0x0A1, 0x3F, 0x37},
        {"call options", 0x0A2, 0xFF, 0xFF},
        {"TX tone flags", 0x0AB, 0xFF, 0xFF},
        {"menu ident options", MENU + bytemap::MENU_IDENT_OPTIONS, 0xFF, 0xFF},
        {"menu code options", MENU + bytemap::MENU_CODE_OPTIONS, 0xFF, 0xFF},
        {"menu lead options", MENU + bytemap::MENU_LEAD_OPTIONS, static_cast<uint8_t>(0x8F | pager),
         static_cast<uint8_t>(0x8F | pager)},
        {"channel options", CHANNEL + bytemap::CHANNEL_OPTIONS, 0xFF, 0xFF},
        // The selcall TX ID flag is worked out again from the channel's menu.
        {"channel flags", CHANNEL + bytemap::CHANNEL_FLAGS, 0xF8, 0xF0},
    };
}

TEST_F(ImageTest, EveryOptionBitIsDecodedIntoOneMemberAndEncodedBack) {
    build_program_with_every_option_byte();
    encode_image();
    decode_image();
    uint8_t base[IMAGE_SIZE];
    std::memcpy(base, radio_image, IMAGE_SIZE);
    const std::vector<uint8_t> base_model = model_bytes();

    for (const OptionByte& o : option_bytes()) {
        for (int bit = 0; bit < 8; ++bit) {
            char trace[80];
            std::snprintf(trace, sizeof trace, "%s (0x%03X) bit %d", o.name, o.offset, bit);
            SCOPED_TRACE(trace);
            const uint8_t b = static_cast<uint8_t>(1u << bit);
            std::memcpy(radio_image, base, IMAGE_SIZE);
            radio_image[o.offset] ^= b;
            const uint8_t flipped = radio_image[o.offset];

            decode_image();
            EXPECT_EQ(bytes_changed(base_model, model_bytes()), (o.read & b) ? 1 : 0);

            encode_image();
            const uint8_t want = (o.kept & b) ? flipped : base[o.offset];
            EXPECT_EQ(radio_image[o.offset], want);
        }
    }
}

}  // namespace
