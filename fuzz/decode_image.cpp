// Any bytes as a radio image: decoding and encoding must stay inside the image
// and the model's tables, decoding must not change the image, and encoding
// twice must give the same image.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "family/this_family.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Shorter inputs are the start of an otherwise erased image.
    std::memset(radio_image, 0xFF, IMAGE_SIZE);
    std::memcpy(radio_image, data, std::min<size_t>(size, IMAGE_SIZE));
    uint8_t input[IMAGE_SIZE];
    std::memcpy(input, radio_image, IMAGE_SIZE);

    decode_image();
    check(std::memcmp(input, radio_image, IMAGE_SIZE) == 0);
    check(selcall_menu_count <= MAX_SELCALL_MENUS);
    check(group_count <= program_family().group_limit);
    check(total_status_tags + total_call_tags <= MAX_TAGS);
    check(total_channel_count <= family::CHANNEL_LIMIT);
    check(dtmf_data.dtmf_speed < DTMF_SPEED_COUNT);
    int channels = 0;
    for (int g = 0; g < group_count; ++g) channels += groups[g].channel_count;
    check(channels == total_channel_count);

    encode_image();
    uint8_t once[IMAGE_SIZE];
    std::memcpy(once, radio_image, IMAGE_SIZE);
    encode_image();
    check(std::memcmp(once, radio_image, IMAGE_SIZE) == 0);
    return 0;
}
