// Build-time settings of model family A: KL640(A/B/C).
#pragma once
#include <cstdint>

namespace family {

inline constexpr bool IS_A = true;
inline constexpr bool IS_D = false;
inline constexpr char LETTER = 'A';

inline constexpr const char* RELEASE_LABEL = "Rel 1.3";
inline constexpr const char* PROGRAM_TITLE = "KL640(A/B/C) FORMAT PROGRAM";
// The programmer's own name, as the user starts it.
inline constexpr const char* PROGRAM_NAME = "qd6a";

// Groups and channels.
inline constexpr int GROUP_LIMIT = 8;      // group records in the model
inline constexpr int CHANNEL_LIMIT = 100;  // channels in all groups together
inline constexpr int CHANNEL_NUMBER_LIMIT = 99;  // highest channel number a group offers

// Selcall menus carry status and call tags; page 3 has 27 fields.
inline constexpr bool HAS_TAGS = true;
inline constexpr int SELCALL_PAGE_FIELDS = 27;

// Main menu: F1 (command shell) and F5 (group information) are family D only.
inline constexpr bool MENU_HAS_SHELL = false;
inline constexpr bool MENU_HAS_GROUP_INFO = false;

// Catalogue sizes: prompts 0..106, messages 0..49 with texts up to 37.
inline constexpr int PROMPT_COUNT = 107;
inline constexpr int MESSAGE_LAST_TEXT = 37;
inline constexpr int MESSAGE_CLEAR_WIDTH = 78;

struct CatalogueText {
    int index;
    const char* text;
};

// Prompts whose text differs from the family D wording.
inline constexpr CatalogueText PROMPT_VARIANTS[] = {
    {16, "Input Key Push PIP Tone(OFF,ON)"},
    {39, "Input End Of TX Tone(OFF,ON)"},
    {43, "Input TX ID Number(0-9,A-D,F:NO TONE,S:STATUS,G:GROUP,V:VARIABLE)(MAX 8 DIGITS)"},
    {47, "Input RX ID Number(0-9,A-D,F:NO TONE,S:STATUS,V:VARIABLE)(MAX 8 DIGITS)"},
    {49, "Input Ack To Reset Code(0-9,A-D,F:NO TONE,S:STATUS)(MAX 8 DIGITS)"},
    {50, "Input Ack To Call Code(0-9,A-D,F:NO TONE,S:STATUS)(MAX 8 DIGITS)"},
    {72, "Input Group Number(1-8)"},
    {73, "Input Channel Number(01-99)"},
};

// Messages whose text differs from the family D wording.
inline constexpr CatalogueText MESSAGE_VARIANTS[] = {
    {17, "INPUT ERROR !! Press any key to continue ..."},
};

}  // namespace family
