// Helpers for the image tests: raw image edits, a programmed model built in
// code, and a copy of the whole model to compare field by field.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/model.hpp"
#include "support/model_fixture.hpp"

namespace image_test {

struct ModelCopy {
    InitialData initial;
    CommonData common;
    DtmfData dtmf;
    SelcallMenu menus[MAX_SELCALL_MENUS];
    Tag tags[MAX_TAGS];
    GroupRecord groups[GROUP_RECORDS];
    uint8_t user_tone_menu;
    uint8_t user_tones[USER_TONE_COUNT];
    uint16_t group_count, selcall_menu_count, total_channel_count, total_status_tags, total_call_tags;
};

ModelCopy copy_model();

// Compares every field the codecs carry through the image. Fields that
// decoding derives (emergency and priority channel flags, battery save
// enable) are compared too, so a built model must set them consistently.
void expect_same_model(const ModelCopy& want, const ModelCopy& got);

// A code as the model holds it, NUL-padded to `size`.
template <size_t N>
void set_code(char (&dst)[N], const char* text) {
    std::memset(dst, 0, N);
    std::memcpy(dst, text, std::min(N, std::strlen(text)));
}
std::string code_text(const char* code, size_t size);

// A programmed model: menus with codes and tags, groups with channels.
void build_sample_program();
// Adds a channel to group g the way the channel page leaves it.
ChannelRecord& add_channel(int g, uint32_t rx_steps, uint32_t tx_steps);

std::vector<uint8_t> image_bytes(int offset, int length);
void set_image(int offset, std::initializer_list<uint8_t> bytes);
// Slot s of the selcall slot table.
void set_slot(int s, uint8_t start_div16, uint8_t formats, uint8_t status_tags, uint8_t call_tags);
// Group table entry g.
void set_group(int g, uint8_t first, uint8_t last, uint8_t pri1 = 0xFF, uint8_t pri2 = 0xFF,
               uint8_t emergency = 0xFF);
// Fills the image with a fixed pseudo-random pattern.
void fill_pattern(uint32_t seed);

class ImageTest : public testing_support::ModelTest {};

}  // namespace image_test
