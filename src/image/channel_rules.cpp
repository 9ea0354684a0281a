/*
 * Bounds-checked lookups feed the limit checks and priority edits on the shared group and channel
 * tables. Channel lookups go through the group lookup, so a bad group number ends as null or a
 * count of 0.
 */
#include "image/channel_rules.hpp"

#include <algorithm>

#include "family/family.hpp"
#include "image/memory.hpp"

namespace channel_rules {

namespace {

bool channels_in_all_full() {
    return memory_left().channel_full || total_channel_count >= program_family().channel_limit;
}

}  // namespace

GroupRecord* group_at(int g) { return g >= 0 && g < groups_in_use() ? &groups[g] : nullptr; }

int channel_count(int g) {
    const GroupRecord* gr = group_at(g);
    return gr ? std::min<int>(gr->channel_count, CHANNELS_PER_GROUP) : 0;
}

// A group not in use counts 0 channels, so the range test fails before groups[g] is indexed.
ChannelRecord* channel_at(int g, int c) {
    return c >= 0 && c < channel_count(g) ? &groups[g].channels[c] : nullptr;
}

bool is_aux(int c) { return program_family().has_aux_channel && c == program_family().channel_limit - 1; }

bool can_add_group() {
    const int n = groups_in_use();
    if (channels_in_all_full() || n >= program_family().group_limit) return false;
    // An empty last group blocks another one.
    return n == 0 || channel_count(n - 1) > 0;
}

bool can_add_channel(int g) {
    if (!group_at(g) || channels_in_all_full()) return false;
    return channel_count(g) < program_family().channel_number_limit;
}

// PRI1 wins when both flags are set, as decoding leaves them if both group references name this
// channel.
int priority_choice(const ChannelRecord& ch) {
    if (ch.pri1_channel_flag) return 1;
    if (ch.pri2_channel_flag) return 2;
    return 0;
}

void set_priority(GroupRecord& group, ChannelRecord& channel, int c, int choice) {
    const uint8_t index = static_cast<uint8_t>(c);
    channel.pri1_channel_flag = choice == 1;
    channel.pri2_channel_flag = choice == 2;
    // Moving channel 3 from PRI1 to PRI2 clears the first reference here, then stores 3 in the
    // second; a reference to another channel stays.
    if (choice == 1) group.priority_channel_index = index;
    else if (group.priority_channel_index == index) group.priority_channel_index = NOT_SET;
    if (choice == 2) group.priority2_channel_index = index;
    else if (group.priority2_channel_index == index) group.priority2_channel_index = NOT_SET;
}

}  // namespace channel_rules
