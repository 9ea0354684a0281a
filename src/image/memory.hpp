// The memory gauge: how much more of a program the image has room for, from
// the counters and the packing rule of the variable area. A pure computation;
// the memory line shows it.
#pragma once

struct MemoryLeft {
    int selcall_menus;  // menus that may still be added
    int groups;         // family A: groups that may still be added
    int channels;       // channels that may still be added
    int tags;           // status and call tags that may still be added
    bool selcall_full;  // no room for another menu
    bool channel_full;  // no room, or no number left, for another channel
    bool tag_full;      // no room for another tag
};

MemoryLeft memory_left();
