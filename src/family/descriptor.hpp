// What tells the two model families apart: one record type, one constant of
// it per family (family_a.hpp, family_d.hpp). Code that differs by family asks
// a descriptor's numbers and capabilities, never the family's letter.
#pragma once

namespace family {

// A catalogue entry whose text differs from the shared (family D) wording.
struct CatalogueText {
    int index;
    const char* text;
};

// A family's catalogue entries that differ from the shared wording.
struct CatalogueVariants {
    const CatalogueText* texts;
    int count;
};

template <int N>
constexpr CatalogueVariants variants_of(const CatalogueText (&texts)[N]) {
    return {texts, N};
}
inline constexpr CatalogueVariants NO_VARIANTS{nullptr, 0};

struct Descriptor {
    // The family as users name it: "--family a", YAML's "family: D".
    char letter;
    const char* release_label;  // title line, columns 1-12
    const char* program_title;  // title line, after the release label
    const char* program_name;   // the programmer, as the user starts it

    // Groups and channels.
    int group_limit;           // group records in the model
    int channel_limit;         // channels in all groups together
    int channel_number_limit;  // highest channel number a group offers

    // Capabilities, each named for what the family's radios and pages allow.
    bool has_aux_channel;          // the last of the channels is the AUX channel of 'A' POSITION
    bool has_priority_channels;    // PRI1 and PRI2 of a group, in the group table
    bool has_memory_channel_mask;  // image 0x90-0x91; without it 0x90-0x9C are written 0
    bool has_emergency_settings;   // 'A' POSITION, EMERGENCY beep and timer, data kind (0x3B-0x3E)
    bool writes_single_bytes;      // PROGRAM RADIO sends 0x3B-0x3E one by one ("110")
    bool checks_data_kind;         // READ RADIO and LOAD ask when the data-kind byte is not 1
    bool has_pager_select;         // a selcall menu's EMERGENCY/PAGER SELECT
    bool clips_overflowing_group;  // decoding cuts a group's record back to the channels there are
    bool has_selcall_tags;         // status and call tags of the selcall menus
    bool has_status_digits;        // selcall codes may hold S (status) and V (variable)
    bool edits_id_memories;        // page 2 edits the ID memories (else the EMERGENCY settings)
    bool pip_tone_on_rotary;       // the PIP tone sounds for the rotary switch, not for key pushes
    bool has_channel_tags;         // CHANNEL TAG on page 4
    bool menu_has_shell;           // F1 on the main menu: a command shell
    bool menu_has_group_info;      // F5 on the main menu: GROUP INFORMATION

    // Page 3 (selcall data): its fields.
    int selcall_page_fields;
    // CTCSS REVERSE TONE of a new program.
    int default_ctcss_reverse_tone;

    // Catalogues: prompts 0 to prompt_count - 1, messages 0 to message_last_text;
    // message 0, the blank line, is message_clear_width blanks.
    int prompt_count;
    int message_last_text;
    int message_clear_width;
    CatalogueVariants prompt_variants;
    CatalogueVariants message_variants;
};

}  // namespace family
