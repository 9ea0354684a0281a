// Build-time settings of model family D: KL640(D/E/F).
#pragma once
#include <cstdint>

namespace family {

inline constexpr bool IS_A = false;
inline constexpr bool IS_D = true;
inline constexpr char LETTER = 'D';

inline constexpr const char* RELEASE_LABEL = "Rel 1.2";
inline constexpr const char* PROGRAM_TITLE = "KL640(D/E/F) FORMAT PROGRAM";
// The programmer's own name, as the user starts it.
inline constexpr const char* PROGRAM_NAME = "qd6d";

// One group of up to 16 channels, the 16th being the AUX channel.
inline constexpr int GROUP_LIMIT = 1;
inline constexpr int CHANNEL_LIMIT = 16;
inline constexpr int CHANNEL_NUMBER_LIMIT = 16;  // the 16th is AUX

// No status or call tags; page 3 has 24 fields.
inline constexpr bool HAS_TAGS = false;
inline constexpr int SELCALL_PAGE_FIELDS = 24;

inline constexpr bool MENU_HAS_SHELL = true;
inline constexpr bool MENU_HAS_GROUP_INFO = true;

// Catalogue sizes: prompts 0..115, messages 0..49 with texts up to 38.
inline constexpr int PROMPT_COUNT = 116;
inline constexpr int MESSAGE_LAST_TEXT = 38;
inline constexpr int MESSAGE_CLEAR_WIDTH = 79;

struct CatalogueText {
    int index;
    const char* text;
};

// The shared catalogue holds the family D wording; nothing to override.
inline constexpr CatalogueText PROMPT_VARIANTS[] = {{-1, nullptr}};
inline constexpr CatalogueText MESSAGE_VARIANTS[] = {{-1, nullptr}};

}  // namespace family
