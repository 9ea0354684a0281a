/*
 * Adds, deletes and marks groups and channels directly in the shared group table. Used records sit
 * packed at the front of their tables, so a count is also the index of the next free place, and a
 * deletion shifts the later records down and renumbers the references to them. Adding and deleting
 * keep total_channel_count in step with the groups' own counts. The refusal functions only turn a
 * rule check into a message number; the setters here do not call them.
 */
#include "edit/page4_channels.hpp"
#include "family/this_family.hpp"

#include <algorithm>

#include "edit/page_fields.hpp"
#include "frame/catalogue.hpp"
#include "image/memory.hpp"
#include "image/setting_rules.hpp"

namespace channel_edit {

namespace {

// A reference to a channel after channel c has been deleted.
void drop_index(uint8_t& index, int c) {
    // NOT_SET is tested first, because as a plain number it could compare above c and be counted
    // down.
    if (index == NOT_SET) return;
    if (index == c)
        index = NOT_SET;
    else if (index > c)
        --index;
}

// g must be a valid index. The last record is reset because the move leaves it doubled.
// total_channel_count is not touched, since delete_channel has already counted the channel out.
void remove_group(int g) {
    std::copy(groups + g + 1, groups + GROUP_RECORDS, groups + g);
    if constexpr (family::IS_A) {
        // Each group has its END OF TX TONE flag; it moves down with its group.
        uint8_t* flags = common_data.end_of_tx_tone;
        for (int k = g; k < GROUP_RECORDS - 1; ++k) flags[k] = flags[k + 1];
        flags[GROUP_RECORDS - 1] = 0;
    }
    reset_group(GROUP_RECORDS - 1);
    if (group_count > 0) --group_count;
}

}  // namespace

int add_group() {
    if (!can_add_group()) return -1;
    const int g = groups_in_use();
    reset_group(g);
    groups[g].channel_count = 1;
    ++group_count;
    ++total_channel_count;
    return g;
}

int add_channel(int g) {
    if (!can_add_channel(g)) return -1;
    // The old count is the new channel's 0-based index: with 3 channels the new one is 3 and the
    // count becomes 4.
    const int c = channel_count(g);
    reset_channel(g, c);
    groups[g].channel_count = static_cast<uint8_t>(c + 1);
    ++total_channel_count;
    return c;
}

Deleted delete_channel(int g, int c) {
    if (!channel_at(g, c)) return Deleted::nothing;
    GroupRecord& gr = groups[g];
    const int count = channel_count(g);
    // The emergency channel is a 1-based number, the priority channels are 0-based indexes.
    uint8_t& emergency = gr.emergency_channel;
    // Deleting c = 2 removes channel number 3: a reference of 3 becomes NOT_SET, 5 becomes 4 and 2
    // stays.
    if (emergency != NOT_SET && emergency != 0) {
        if (emergency == c + 1)
            emergency = NOT_SET;
        else if (emergency > c + 1)
            --emergency;
    }
    if constexpr (family::IS_D) {
        drop_index(gr.priority_channel_index, c);
        drop_index(gr.priority2_channel_index, c);
    }
    for (int k = c; k < CHANNELS_PER_GROUP - 1; ++k) gr.channels[k] = gr.channels[k + 1];
    reset_channel(g, CHANNELS_PER_GROUP - 1);
    gr.channel_count = static_cast<uint8_t>(count - 1);
    if (total_channel_count > 0) --total_channel_count;
    // gr is read before remove_group, after which groups[g] holds the record that followed.
    if (gr.channel_count > 0) return Deleted::channel;
    remove_group(g);
    return Deleted::group;
}

bool is_emergency_channel(int g, int c) {
    const ChannelRecord* ch = channel_at(g, c);
    return ch && (ch->emergency_channel_flag || groups[g].emergency_channel == c + 1);
}

void clear_emergency_channel(int g, int c) {
    // Without this test, clearing an ordinary channel would drop the group's reference to another
    // one.
    if (!is_emergency_channel(g, c)) return;
    groups[g].channels[c].emergency_channel_flag = 0;
    groups[g].emergency_channel = NOT_SET;
}

void drop_group_emergency_channel(int g) {
    if (!group_at(g)) return;
    for (int c = 0; c < channel_count(g); ++c) groups[g].channels[c].emergency_channel_flag = 0;
    groups[g].emergency_channel = NOT_SET;
}

bool group_mixes_pager_and_emergency(int g) { return setting_rules::group_mixes_pager_and_emergency(g); }

int emergency_refusal(int g, int c) { return page_fields::rule_message(setting_rules::emergency_check(g, c)); }

void make_emergency_channel(int g, int c) {
    ChannelRecord* ch = channel_at(g, c);
    if (!ch) return;
    ch->emergency_channel_flag = 1;
    groups[g].emergency_channel = static_cast<uint8_t>(c + 1);
}

void assign_selcall_menu(int g, int c, int choice) {
    ChannelRecord* ch = channel_at(g, c);
    if (!ch) return;
    // Choice 3 is stored as menu number 2; a choice outside the menus counts as OFF and also ends
    // the channel's emergency role.
    if (choice >= 1 && choice <= MAX_SELCALL_MENUS) {
        ch->selcall_enable = 1;
        ch->selcall_menu_number = static_cast<uint8_t>(choice - 1);
        return;
    }
    ch->selcall_enable = 0;
    ch->selcall_menu_number = 0;
    clear_emergency_channel(g, c);
}

int priority_refusal(int g, int c, int choice) {
    return page_fields::rule_message(setting_rules::priority_check(g, c, choice));
}

void set_priority(int g, int c, int choice) {
    if (ChannelRecord* ch = channel_at(g, c)) channel_rules::set_priority(groups[g], *ch, c, choice);
}

uint32_t lowest_channel_frequency() {
    const uint32_t r = channel_raster();
    // Rounds up to the raster: a limit of 13600100 with a raster of 625 gives 13600625.
    return (band_low_limit() + r - 1) / r * r;
}

uint32_t highest_channel_frequency() {
    const uint32_t r = channel_raster();
    return band_high_limit() / r * r;
}

uint32_t step_frequency(uint32_t f, bool up) {
    const uint32_t r = channel_raster();
    const uint32_t lo = lowest_channel_frequency(), hi = highest_channel_frequency();
    // No raster frequency lies inside the band, so there is nothing to step to.
    if (lo > hi) return f;
    if (up) {
        if (f >= hi || f < lo) return lo;
        return std::min(f + r, hi);
    }
    if (f <= lo || f > hi) return hi;
    return std::max(f - r, lo);
}

uint32_t steps_of_frequency(uint32_t f) {
    const uint32_t base = band_base();
    // The comparison keeps the unsigned difference from wrapping; a part step is dropped.
    return f > base ? (f - base) / step_unit() : 0;
}

}  // namespace channel_edit
