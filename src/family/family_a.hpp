// Model family A: KL640(A/B/C), programmed by qd6a.
#pragma once
#include "family/descriptor.hpp"

namespace family {

// Prompts whose text differs from the family D wording.
inline constexpr CatalogueText FAMILY_A_PROMPTS[] = {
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
inline constexpr CatalogueText FAMILY_A_MESSAGES[] = {
    {17, "INPUT ERROR !! Press any key to continue ..."},
};

inline constexpr Descriptor FAMILY_A{
    .letter = 'A',
    .release_label = "Rel 1.3",
    .program_title = "KL640(A/B/C) FORMAT PROGRAM",
    .program_name = "qd6a",

    // Up to 8 groups, channel numbers 01-99, at most 100 channels in all.
    .group_limit = 8,
    .channel_limit = 100,
    .channel_number_limit = 99,

    .has_aux_channel = false,
    .has_priority_channels = false,
    .has_memory_channel_mask = false,
    .has_emergency_settings = false,
    .writes_single_bytes = false,
    .checks_data_kind = false,
    .has_pager_select = true,
    .clips_overflowing_group = false,
    .has_selcall_tags = true,
    .has_status_digits = true,
    .edits_id_memories = true,
    .pip_tone_on_rotary = false,
    .has_channel_tags = true,
    .menu_has_shell = false,
    .menu_has_group_info = false,

    .selcall_page_fields = 27,
    .default_ctcss_reverse_tone = 1,

    // Prompts 0..106, messages 0..37.
    .prompt_count = 107,
    .message_last_text = 37,
    .message_clear_width = 78,
    .prompt_variants = variants_of(FAMILY_A_PROMPTS),
    .message_variants = variants_of(FAMILY_A_MESSAGES),
};

}  // namespace family
