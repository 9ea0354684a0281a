// The rules of groups and channels that the channel page and qd6tool share:
// whether another group or channel fits, which channel is the AUX channel,
// and a channel's priority choice with the references its group keeps to it.
// They ask the working model's family; every lookup is bounded, so a group or
// channel number from a decoded image never reaches outside its table.
#pragma once

#include "image/model.hpp"

namespace channel_rules {

// Null unless group g is in use.
GroupRecord* group_at(int g);
int channel_count(int g);  // 0 for a group not in use
// Null unless channel c (0-based) of group g exists.
ChannelRecord* channel_at(int g, int c);
// Whether channel c (0-based) is the family's AUX channel (its last one).
bool is_aux(int c);

// Whether the family's limits (groups, channels in all, channels in a group)
// and the memory, as memory_left() counts it now, leave room for another
// group (a new group follows only one that has channels, and brings its
// first channel) or for another channel at the end of group g.
bool can_add_group();
bool can_add_channel(int g);

// A channel's priority choice: 0 OFF, 1 PRI1, 2 PRI2.
int priority_choice(const ChannelRecord& ch);
// Gives `channel`, channel c (0-based) of `group`, the choice: its flags, and
// the group's PRI1 and PRI2 references, which drop it when it leaves them.
void set_priority(GroupRecord& group, ChannelRecord& channel, int c, int choice);

}  // namespace channel_rules
