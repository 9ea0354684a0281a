// What the channel page does to groups and channels, apart from the screen:
// creating and deleting them, the references a group keeps to its channels
// (emergency channel, family D's priority channels), the checks of the
// selcall, emergency and priority settings, and the frequency stepping.
//
// Every lookup is bounded: a group, channel, menu or reference number from a
// decoded image never reaches outside its table.
#pragma once
#include <cstdint>

#include "image/channel_rules.hpp"
#include "image/model.hpp"

namespace channel_edit {

using ::groups_in_use;
// The lookups, the room for another group or channel and the AUX channel,
// as qd6tool counts them too.
using channel_rules::group_at, channel_rules::channel_count, channel_rules::channel_at, channel_rules::is_aux;
using channel_rules::can_add_group, channel_rules::can_add_channel;
// Add a group (with its first channel) or a channel at the end of group g, in
// the defaults of a new channel; return its index, or -1 when there is no room.
int add_group();
int add_channel(int g);

enum class Deleted { nothing, channel, group };
// Deletes channel c of group g: the group's references to it are dropped and
// those to later channels move down with them; a group left without channels
// is removed and the later groups move down.
Deleted delete_channel(int g, int c);

// --- emergency channel ---
bool is_emergency_channel(int g, int c);
// Channel c stops being the group's emergency channel (if it was).
void clear_emergency_channel(int g, int c);
// No channel of group g is its emergency channel any longer.
void drop_group_emergency_channel(int g);
// True when the group's selcall channels use both PAGER and EMERGENCY menus.
bool group_mixes_pager_and_emergency(int g);
// The message refusing to make channel c the emergency channel, or 0 when it may be.
int emergency_refusal(int g, int c);
void make_emergency_channel(int g, int c);

// --- selcall menu of a channel ---
// choice 0 = OFF, 1-8 = menu 1-8.
void assign_selcall_menu(int g, int c, int choice);

// --- family D priority channels: choice 0 OFF, 1 PRI1, 2 PRI2 ---
using channel_rules::priority_choice;
// The message refusing the choice for channel c, or 0 when it may be stored.
int priority_refusal(int g, int c, int choice);
void set_priority(int g, int c, int choice);

// --- frequencies (units of 10 Hz) ---
// The lowest and highest frequencies of the band that lie on the raster.
uint32_t lowest_channel_frequency();
uint32_t highest_channel_frequency();
// One raster up or down from f, wrapping at the band limits; never outside the band.
uint32_t step_frequency(uint32_t f, bool up);
// The step word of a frequency (f - band base) / step_unit.
uint32_t steps_of_frequency(uint32_t f);

}  // namespace channel_edit
