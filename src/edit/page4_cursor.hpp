// The items of the channel page and how the cursor moves between them. The
// movement depends on the shown channel: its tone kind hides the tone rows,
// and family D's AUX channel has no priority or memory setting.
#pragma once
#include <cstdint>

#include "family/this_family.hpp"
#include "platform/keys.hpp"

namespace channel_cursor {

// Items in cursor order, counted from 1: the left column 1-9, the right column from 10.
enum Item : int {
    GROUP_NUMBER = 1,  // family A only; family D never reaches it
    CHANNEL_NUMBER,
    RX_FREQUENCY,
    TX_FREQUENCY,
    TONE_SELECT,
    RX_TONE,
    TX_TONE,
    RX_DCS_PHASE,
    TX_DCS_PHASE,
    TX_TIMER,
    TX_INHIBIT_TIMER,
    BUSY_LOCKOUT,
    TONE_LOCKOUT,
    HIGH_POWER_INHIBIT,
    SELCALL_MENU,
    EMERGENCY_CHANNEL,
    PRIORITY_OR_TAG,  // family D: PRIORITY CHANNEL; family A: CHANNEL TAG
    MEMORY_CHANNEL,   // family D only
};
inline constexpr int MODIFY_DELETE = family::IS_D ? 19 : 18;
inline constexpr int FIRST_ITEM = family::IS_D ? CHANNEL_NUMBER : GROUP_NUMBER;
inline constexpr int ITEM_COUNT = MODIFY_DELETE;

enum class ToneKind : uint8_t { none, ctcss, dcs };
// The kind a channel's tone_select names; any value but CTCSS and DCS is no tone.
ToneKind tone_kind(uint8_t tone_select);

struct Context {
    ToneKind tone = ToneKind::none;  // of the shown channel
    bool aux = false;                // family D: the shown channel is the 16th
    bool has_group = false;          // a group is shown
    bool has_channel = false;        // ... and one of its channels
};

// The item the cursor goes to from item n on key (Up, Down, Left, Right);
// n itself when it does not move.
int move_item(int n, KeyWord key, const Context& c);

}  // namespace channel_cursor
