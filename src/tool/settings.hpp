// The settings of a program as qd6tool names them: for each one its YAML key,
// the screens' label, where it lives in the working model, how its stored
// value reads as text and which stored values the screens let it take.
// The tables serve show, export, import and diff alike.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/model.hpp"
#include "image/setting_texts.hpp"

namespace tool {

// The record a setting acts on. The program's own settings (INITIAL PROGRAM,
// pages 1 and 2) act on the working model's records and take PROGRAM; a
// menu's settings act on `menu`; a channel's on `channel`, which is channel
// `channel_index` (0-based) of group `group_index`, whose references to it
// (emergency and priority channels) they keep.
struct Target {
    SelcallMenu* menu = nullptr;
    ChannelRecord* channel = nullptr;
    int group_index = 0;
    int channel_index = 0;
};
inline constexpr Target PROGRAM{};
// Menu m (0-based, below MAX_SELCALL_MENUS); channel c of group g (0-based,
// below GROUP_RECORDS and CHANNELS_PER_GROUP).
Target menu_target(int m);
Target channel_target(int g, int c);

struct Scalar {
    const char* key;
    const char* label;
    int (*get)(const Target& t) = nullptr;
    void (*set)(const Target& t, int v) = nullptr;
    std::span<const char* const> choices = {};
    setting_texts::FormatFn format = nullptr;
    int lo = 0;
    int hi = 1;
    std::span<const int> list = {};  // when given, the allowed values instead of lo..hi
    int off = -1;                    // when not -1, a value allowed before lo..hi (OFF)
    int (*high)() = nullptr;         // when given, the upper bound instead of hi
    // When given, reads a text the allowed values are too many to list for.
    std::optional<int> (*parse)(std::string_view text) = nullptr;
    bool shown_only = false;         // a value show repeats from elsewhere; not in YAML
};

// A titled group of scalars, as a page groups them.
struct Section {
    const char* key;    // YAML key of the section
    const char* title;  // heading of show
    std::vector<Scalar> scalars;
};

// The label without its padding and colon: "CHANNEL STEP(kHz)".
std::string trim_label(const char* label);
std::string trim(std::string_view text);
// The text in capitals (value texts are matched whatever the case).
std::string upper(std::string_view text);
// The text as an error message shows a file's text: control characters
// (a line break in a YAML value, a CR in a quoted CSV cell) as \n, \r, \t
// or \xHH, so that every message stays one line and moves no cursor.
std::string printable(std::string_view text);
// The radio's bytes as a text for a YAML file, which holds UTF-8: each byte
// from 0x80 up becomes the character of that number (U+0080 to U+00FF).
std::string bytes_as_characters(std::string_view bytes);
// And back: each character U+0080 to U+00FF becomes its byte again; every
// other character and byte stays as it is.
std::string characters_as_bytes(std::string_view text);

// The text of stored value v, as the screens show it (without padding).
std::string value_text(const Scalar& s, int v);
// The stored values the screens offer.
std::vector<int> allowed_values(const Scalar& s);
// The stored value whose text is `text` (case and padding aside; numbers
// compared as numbers), among the allowed values.
std::optional<int> value_of_text(const Scalar& s, std::string_view text);
// "OFF, ON" or "15 to 255".
std::string allowed_text(const Scalar& s);

// The sections of the program's settings, in the order of the pages.
const std::vector<Section>& factory_sections();  // INITIAL PROGRAM
const std::vector<Section>& common_sections();   // page 1
const std::vector<Section>& dtmf_sections();     // page 2 without the ID memories
const std::vector<Scalar>& menu_scalars();       // page 3, of a menu_target
const std::vector<Scalar>& channel_scalars();    // page 4's right column, of a channel_target

// The selcall codes of a menu.
struct CodeSetting {
    const char* key;
    const char* label;
    char* (*chars)(SelcallMenu& m);       // 8 or 16 characters, NUL-padded
    uint8_t* (*format)(SelcallMenu& m);   // null for a short code
    int length;
};
std::span<const CodeSetting> code_settings();

// Text of a NUL-padded code or tag of `n` characters.
std::string fixed_text(const char* chars, int n);

// The group's emergency channel (and in family D its priority channels)
// taken from its channels' own flags, as the channel page keeps them.
void group_references_from_flags(GroupRecord& gr);

// Frequencies and tones of a channel.
std::string frequency_text(uint32_t steps);  // "451.12500", or "OFF"
std::string tone_text(uint8_t tone_select, uint8_t index);

}  // namespace tool
