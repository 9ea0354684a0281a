/*
 * Works out how much more fits by weighing two limits, the numbers still unused and the bytes
 * still free. free_bytes takes the menu and channel records in use off the image size, and
 * memory_left turns the rest into counts and full flags. It settles channels before groups,
 * because groups_left reads channel_full and may set it. Nothing in the model is changed.
 */
#include "image/memory.hpp"

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "image/model.hpp"

namespace {


constexpr int MENU_ROOM = 60;     // bytes a menu is counted at
constexpr int CHANNEL_ROOM = 16;  // bytes a channel is counted at
constexpr int TAG_ROOM = 10;      // bytes that must be free for a tag

int free_bytes() {
    int used = bytemap::VARIABLE_AREA_START;
    // The second test keeps the loop inside the array even if the counter is larger.
    for (int m = 0; m < selcall_menu_count && m < MAX_SELCALL_MENUS; ++m)
        used += bytemap::menu_record_span(selcall_menus[m].status_tag_count, selcall_menus[m].call_tag_count);
    for (int g = 0; g < groups_in_use(); ++g) used += bytemap::CHANNEL_RECORD_SIZE * groups[g].channel_count;
    return IMAGE_SIZE - used;
}

// With several groups: the groups that may still be added, each needing a channel.
int groups_left(MemoryLeft& left, int free, int channels_by_number) {
    const int g = program_family().group_limit - group_count;
    if (CHANNEL_ROOM * g <= free) {
        if (channels_by_number == 0) {
            left.channel_full = true;
            return 0;
        }
        return channels_by_number <= g ? channels_by_number : g;
    }
    // channel_full is already set here when fewer than 16 bytes are free.
    if (left.channel_full) return 0;
    const int q = free / CHANNEL_ROOM;
    return channels_by_number <= q ? channels_by_number : q;
}

}  // namespace

MemoryLeft memory_left() {
    MemoryLeft left{};
    const int free = free_bytes();

    const int m = MAX_SELCALL_MENUS - selcall_menu_count;
    if (MENU_ROOM * m <= free) {
        left.selcall_menus = m;
    } else {
        // Room is the tighter limit here: with 200 bytes free and 5 menus left by number, 300 >
        // 200, so 200 / 60 gives 3.
        left.selcall_menus = free / MENU_ROOM;
        left.selcall_full = left.selcall_menus <= 0;
    }

    const int k = program_family().channel_limit - total_channel_count;
    if (CHANNEL_ROOM * k <= free) {
        left.channels = k;
    } else {
        left.channels = free / CHANNEL_ROOM;
        left.channel_full = left.channels <= 0;
    }

    if (program_family().group_limit > 1) {
        left.groups = groups_left(left, free, k);
        if (total_channel_count == program_family().channel_limit) left.channel_full = true;
    } else {
        if (total_channel_count >= program_family().channel_limit) left.channel_full = true;
    }

    // Tags are not scaled by room: 10 free bytes report all t of them, 9 report none.
    const int t = MAX_TAGS - total_status_tags - total_call_tags;
    if (t > 0 && free >= TAG_ROOM) {
        left.tags = t;
    } else {
        left.tags = 0;
        left.tag_full = true;
    }
    return left;
}
