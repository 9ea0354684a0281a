// The family a programmer is built for, and the build-time names its screens use.
//
// qd6a and qd6d fix their family when they are built (QD6_FAMILY_A or
// QD6_FAMILY_D); THIS_FAMILY is its descriptor. Only the screens (edit/,
// screens/, app/) and the programmers' tests are built per family; the names
// below are read from THIS_FAMILY so that the two cannot disagree.
#pragma once
#include "family/family.hpp"

namespace family {

#if defined(QD6_FAMILY_A) && defined(QD6_FAMILY_D)
#error "choose one model family"
#elif defined(QD6_FAMILY_A)
inline constexpr const Descriptor& THIS_FAMILY = FAMILY_A;
inline constexpr bool IS_A = true;
#elif defined(QD6_FAMILY_D)
inline constexpr const Descriptor& THIS_FAMILY = FAMILY_D;
inline constexpr bool IS_A = false;
#else
#error "define QD6_FAMILY_A or QD6_FAMILY_D"
#endif

inline constexpr char LETTER = THIS_FAMILY.letter;
// Set with THIS_FAMILY above: comparing the two descriptors' addresses is no
// constant expression for every compiler (gcc with the sanitizers refuses it).
inline constexpr bool IS_D = !IS_A;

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

}  // namespace family
