/*
 * Works out where the cursor goes on the channel page from the item number, the arrow key and the
 * shown channel's state, keeping no state of its own. move_item checks the item and hands it to
 * one function for each direction. These deal with the exceptions for hidden rows and missing
 * channels, and otherwise move by 1 along the order or by 9 across the columns.
 */
#include "edit/page4_cursor.hpp"
#include "family/this_family.hpp"

#include "image/model.hpp"

namespace channel_cursor {

ToneKind tone_kind(uint8_t tone_select) {
    if (tone_select == TONE_CTCSS) return ToneKind::ctcss;
    if (tone_select == TONE_DCS) return ToneKind::dcs;
    return ToneKind::none;
}

namespace {

// The last left-column item the channel shows: CTCSS/DCS SELECT without a
// tone, the TX tone for CTCSS, the TX DCS phase for DCS.
int last_left_item(ToneKind tone) {
    switch (tone) {
    case ToneKind::none: return TONE_SELECT;
    case ToneKind::ctcss: return TX_TONE;
    case ToneKind::dcs: return TX_DCS_PHASE;
    }
    return TONE_SELECT;
}

bool on_aux(const Context& c) { return family::IS_D && c.aux; }

int up(int n, const Context& c) {
    if (n <= FIRST_ITEM) return n;
    if (n == TX_TIMER) return last_left_item(c.tone);
    if (n == MODIFY_DELETE && on_aux(c)) return EMERGENCY_CHANNEL;
    return n - 1;
}

int down(int n, const Context& c) {
    if (n == GROUP_NUMBER && !c.has_group) return n;
    // The items below belong to a channel, so the cursor stops here until one is shown.
    if (n == CHANNEL_NUMBER && (!c.has_group || !c.has_channel)) return n;
    if (n == TONE_SELECT && c.tone == ToneKind::none) return TX_TIMER;
    if (n == TX_TONE && c.tone == ToneKind::ctcss) return TX_TIMER;
    if (n == EMERGENCY_CHANNEL && on_aux(c)) return MODIFY_DELETE;
    if (n >= MODIFY_DELETE) return n;
    return n + 1;
}

int right(int n, const Context& c) {
    if (n >= TX_TIMER) return n;
    if (!c.has_group || !c.has_channel) return n;
    // The left column has 9 items, so RX_FREQUENCY (3) goes to BUSY_LOCKOUT (12).
    const int to = n + 9;
    if (on_aux(c) && (to == PRIORITY_OR_TAG || to == MEMORY_CHANNEL)) return MODIFY_DELETE;
    return to;
}

int left(int n, const Context& c) {
    if (n < TX_TIMER) return n;
    // Subtracting 9 would land on a hidden tone row, as from SELCALL_MENU (15) to RX_TONE (6).
    if (c.tone == ToneKind::none && n >= HIGH_POWER_INHIBIT) return TONE_SELECT;
    if (c.tone == ToneKind::ctcss && n >= PRIORITY_OR_TAG) return TX_TONE;
    if constexpr (family::IS_D) {
        // 19 - 9 would give TX_TIMER, which is itself in the right column.
        if (n == MODIFY_DELETE) return TX_DCS_PHASE;
        if (n == TX_TIMER) return CHANNEL_NUMBER;
    }
    return n - 9;
}

}  // namespace

int move_item(int n, KeyWord key, const Context& c) {
    if (n < FIRST_ITEM || n > MODIFY_DELETE) return FIRST_ITEM;
    switch (key) {
    case KEY_UP: return up(n, c);
    case KEY_DOWN: return down(n, c);
    case KEY_RIGHT: return right(n, c);
    case KEY_LEFT: return left(n, c);
    default: return n;
    }
}

}  // namespace channel_cursor
