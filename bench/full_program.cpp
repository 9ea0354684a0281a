#include "full_program.hpp"

#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "platform/screen.hpp"

namespace {

// Adds a channel to group g as the channel page leaves it; false when the
// family's limit or the image's room is reached.
bool add_channel(int g, uint32_t n) {
    GroupRecord& gr = groups[g];
    if (total_channel_count >= family::CHANNEL_LIMIT || gr.channel_count >= CHANNELS_PER_GROUP) return false;
    ChannelRecord& ch = gr.channels[gr.channel_count];
    reset_channel(g, gr.channel_count);
    ch.rx_frequency_steps = 20000 + 2 * n;
    ch.tx_frequency_steps = 20001 + 2 * n;
    ch.tone_select = n % 3 == 0 ? TONE_CTCSS : n % 3 == 1 ? TONE_DCS : TONE_NONE;
    if (ch.tone_select != TONE_NONE) ch.rx_tone_index = ch.tx_tone_index = static_cast<uint8_t>(1 + n % 40);
    ++gr.channel_count;
    ++total_channel_count;
    int before = 0;
    for (int k = 0; k < g; ++k) before += groups[k].channel_count;
    gr.first_channel = static_cast<uint8_t>(before);
    gr.last_channel = static_cast<uint8_t>(before + gr.channel_count - 1);
    show_memory_left(0);
    if (channel_memory_full) {
        --gr.channel_count;
        --total_channel_count;
        show_memory_left(0);
        return false;
    }
    return true;
}

}  // namespace

// Groups must hold their channels in order: fill them one after another.
void build_full_program() {
    platform::use_headless();
    start_new_program();
    selcall_menu_count = MAX_SELCALL_MENUS;
    for (int m = 0; m < MAX_SELCALL_MENUS; ++m) reset_selcall_menu(m);
    group_count = family::GROUP_LIMIT;
    const int per_group = family::CHANNEL_LIMIT / family::GROUP_LIMIT;
    uint32_t n = 0;
    for (int g = 0; g < family::GROUP_LIMIT; ++g)
        for (int k = 0; k < per_group && add_channel(g, n); ++k) ++n;
    encode_image();
}
