// Model family D: KL640(D/E/F), programmed by qd6d.
#pragma once
#include "family/descriptor.hpp"

namespace family {

inline constexpr Descriptor FAMILY_D{
    .letter = 'D',
    .release_label = "Rel 1.2",
    .program_title = "KL640(D/E/F) FORMAT PROGRAM",
    .program_name = "qd6d",

    // One group of up to 16 channels, the 16th being the AUX channel.
    .group_limit = 1,
    .channel_limit = 16,
    .channel_number_limit = 16,

    .has_aux_channel = true,
    .has_priority_channels = true,
    .has_memory_channel_mask = true,
    .has_emergency_settings = true,
    .writes_single_bytes = true,
    .checks_data_kind = true,
    .has_pager_select = false,
    .clips_overflowing_group = true,
    .has_selcall_tags = false,
    .has_status_digits = false,
    .edits_id_memories = false,
    .pip_tone_on_rotary = true,
    .has_channel_tags = false,
    .menu_has_shell = true,
    .menu_has_group_info = true,

    .selcall_page_fields = 24,
    .default_ctcss_reverse_tone = 0,

    // Prompts 0..115, messages 0..38; the shared catalogue holds this
    // family's wording.
    .prompt_count = 116,
    .message_last_text = 38,
    .message_clear_width = 79,
    .prompt_variants = NO_VARIANTS,
    .message_variants = NO_VARIANTS,
};

}  // namespace family
