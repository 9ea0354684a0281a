// The two model families' descriptors. Everything below the screens is built
// once and asks the descriptor it is given (or the working model's,
// program_family()) for what differs.
#pragma once
#include <iterator>

#include "family/descriptor.hpp"
#include "family/family_a.hpp"
#include "family/family_d.hpp"

namespace family {

// Both descriptors, for checks and for code that serves either family.
inline constexpr const Descriptor* FAMILIES[] = {&FAMILY_A, &FAMILY_D};

// The largest of a number over both families: what a table serving either
// must hold.
template <class Member>
constexpr int most_of_all(Member member) {
    int most = 0;
    for (const Descriptor* d : FAMILIES)
        if (d->*member > most) most = d->*member;
    return most;
}

// Where a descriptor stands in FAMILIES: for tables kept once per family.
inline int index_of(const Descriptor& d) {
    for (int i = 0; i < static_cast<int>(std::size(FAMILIES)); ++i)
        if (FAMILIES[i] == &d) return i;
    return 0;
}

// The descriptor of a family letter, either case ('a', 'D'); null for any other.
constexpr const Descriptor* by_letter(char letter) {
    for (const Descriptor* d : FAMILIES)
        if (letter == d->letter || letter == d->letter - 'A' + 'a') return d;
    return nullptr;
}

// What holds for every family: the checks that tie each descriptor together.
constexpr bool consistent(const Descriptor& d) {
    return d.group_limit >= 1 && d.channel_limit >= d.group_limit &&
           d.channel_number_limit >= 1 && d.channel_number_limit <= d.channel_limit &&
           // the single bytes PROGRAM RADIO sends are the emergency settings
           (!d.writes_single_bytes || d.has_emergency_settings) &&
           // the data-kind mark is the last of those bytes
           (!d.checks_data_kind || d.has_emergency_settings) &&
           // 'A' POSITION picks the AUX channel, the last one, which has the
           // highest channel number
           (!d.has_aux_channel || (d.has_emergency_settings && d.channel_number_limit == d.channel_limit)) &&
           d.prompt_count > 0 && d.message_last_text > 0 && d.message_clear_width > 0 &&
           (d.default_ctcss_reverse_tone == 0 || d.default_ctcss_reverse_tone == 1);
}
static_assert(consistent(FAMILY_A) && consistent(FAMILY_D));
static_assert(FAMILY_A.letter != FAMILY_D.letter);

}  // namespace family
