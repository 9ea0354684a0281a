// The two model families' descriptors, and the one this build is for.
//
// The programmers fix their family when they are built (QD6_FAMILY_A or
// QD6_FAMILY_D); THIS_FAMILY is its descriptor. The names below it are the
// build-time names the screens and qd6tool still use, each read from
// THIS_FAMILY: new code asks THIS_FAMILY's (or a passed descriptor's)
// capabilities instead.
#pragma once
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

#if defined(QD6_FAMILY_A) && defined(QD6_FAMILY_D)
#error "choose one model family"
#elif defined(QD6_FAMILY_A)
inline constexpr const Descriptor& THIS_FAMILY = FAMILY_A;
#elif defined(QD6_FAMILY_D)
inline constexpr const Descriptor& THIS_FAMILY = FAMILY_D;
#else
#error "define QD6_FAMILY_A or QD6_FAMILY_D"
#endif

inline constexpr char LETTER = THIS_FAMILY.letter;
inline constexpr bool IS_A = &THIS_FAMILY == &FAMILY_A;
inline constexpr bool IS_D = &THIS_FAMILY == &FAMILY_D;

inline constexpr const char* RELEASE_LABEL = THIS_FAMILY.release_label;
inline constexpr const char* PROGRAM_TITLE = THIS_FAMILY.program_title;
inline constexpr const char* PROGRAM_NAME = THIS_FAMILY.program_name;

inline constexpr int GROUP_LIMIT = THIS_FAMILY.group_limit;
inline constexpr int CHANNEL_LIMIT = THIS_FAMILY.channel_limit;
inline constexpr int CHANNEL_NUMBER_LIMIT = THIS_FAMILY.channel_number_limit;

inline constexpr bool HAS_TAGS = THIS_FAMILY.has_selcall_tags;
inline constexpr int SELCALL_PAGE_FIELDS = THIS_FAMILY.selcall_page_fields;

inline constexpr bool MENU_HAS_SHELL = THIS_FAMILY.menu_has_shell;
inline constexpr bool MENU_HAS_GROUP_INFO = THIS_FAMILY.menu_has_group_info;

inline constexpr int PROMPT_COUNT = THIS_FAMILY.prompt_count;
inline constexpr int MESSAGE_LAST_TEXT = THIS_FAMILY.message_last_text;
inline constexpr int MESSAGE_CLEAR_WIDTH = THIS_FAMILY.message_clear_width;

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
