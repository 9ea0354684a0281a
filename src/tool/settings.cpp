/*
 * Ties the settings' keys, labels and texts to the bytes of the program in memory. A Scalar
 * carries the functions that read and write its value, in a global record or in the menu or
 * channel a Target points to. The section and scalar functions return tables of them, built once
 * per family because families differ in their settings. value_text, allowed_values and
 * value_of_text work on any Scalar and turn values into texts and back. Some settings depend on
 * others already in memory: the raster's text on the channel step, the hold time on the DTMF
 * speed.
 */
#include "tool/settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <type_traits>

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "image/channel_rules.hpp"
#include "image/setting_book.hpp"
#include "image/setting_rules.hpp"

namespace st = setting_texts;

namespace tool {

// Points into the global menus and copies nothing, so a setter given this target changes the
// program itself. `m` has to be a valid index.
Target menu_target(int m) { return {.menu = &selcall_menus[m]}; }

// Carries the indexes beside the pointer because the emergency and priority setters also change
// the group's record, which names channels by position.
Target channel_target(int g, int c) {
    return {.channel = &groups[g].channels[c], .group_index = g, .channel_index = c};
}

namespace {

// A table of settings built once for each family, the first time a program
// of that family asks for it.
template <class T>
class PerFamily {
public:
    // The program's family picks the slot, so after a change of family the same call returns
    // another table. `build` runs while that family is the current one and may ask
    // program_family() itself. call_once keeps two threads from building the same slot, and a
    // finished table is not rebuilt, so references to it stay good.
    template <class Build>
    const T& get(Build build) {
        const int i = family::index_of(program_family());
        std::call_once(once_[i], [&] { tables_[i] = build(); });
        return tables_[i];
    }

private:
    std::once_flag once_[std::size(family::FAMILIES)];
    T tables_[std::size(family::FAMILIES)];
};

// ---- access to the model's bytes ----

template <class T>
struct member_of;
// Takes the record type out of a pointer to member: for &CommonData::busy_led it is CommonData.
// get_field and set_field use it to choose the right record().
template <class R, class V>
struct member_of<V R::*> {
    using record = R;
};

// The three data records are globals and ignore the target; a menu or channel setting dereferences
// the target's pointer, so it needs a target made by menu_target or channel_target.
template <class R>
R& record(const Target& t);
template <>
InitialData& record<InitialData>(const Target&) { return initial_data; }
template <>
CommonData& record<CommonData>(const Target&) { return common_data; }
template <>
DtmfData& record<DtmfData>(const Target&) { return dtmf_data; }
template <>
SelcallMenu& record<SelcallMenu>(const Target& t) { return *t.menu; }
template <>
ChannelRecord& record<ChannelRecord>(const Target& t) { return *t.channel; }

// The member is a template argument, so each one gives a plain function with the signature a
// Scalar stores, with no state to carry along.
template <auto M>
int get_field(const Target& t) {
    return record<typename member_of<decltype(M)>::record>(t).*M;
}
template <auto M>
void set_field(const Target& t, int v) {
    // The value is cast to the field's own type, so one that does not fit is cut without notice;
    // range checks belong before this call.
    auto& field = record<typename member_of<decltype(M)>::record>(t).*M;
    field = static_cast<std::remove_reference_t<decltype(field)>>(v);
}
// Fills two designated initializers, so it has to stand where .get and .set come in Scalar's order
// of members.
#define ACCESS(member) .get = get_field<&member>, .set = set_field<&member>

// Letters are refused first because strtod alone would also take "inf", "nan", "1e5" or "0x10". It
// must then use up the whole text, which turns away "1-2" and a lone "-".
bool is_number_text(std::string_view t, double* out) {
    std::string s(t);
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*out);
}

// The whole text has to be decimal digits: from_chars takes no blanks and no plus sign, and an
// empty text is an error. With limit 0xFF, "255" gives 255 and "256" gives nothing.
std::optional<int> parse_unsigned(std::string_view t, unsigned limit) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || v > limit) return std::nullopt;
    return static_cast<int>(v);
}
std::optional<int> parse_byte(std::string_view t) { return parse_unsigned(t, 0xFF); }
std::optional<int> parse_word(std::string_view t) { return parse_unsigned(t, 0xFFFF); }
std::optional<int> parse_24(std::string_view t) { return parse_unsigned(t, 0xFFFFFF); }

// ---- computed values ----

using setting_rules::flip_test_mode;
// The same flip serves reading and writing, so the value shown and the byte stored differ by it in
// both directions.
int get_test_mode(const Target&) { return flip_test_mode(initial_data.test_mode_enable); }
void set_test_mode(const Target&, int v) { initial_data.test_mode_enable = static_cast<uint8_t>(flip_test_mode(v)); }

// Three bytes, the highest first: 12 34 56 in hex give 0x123456, and set_serial takes them apart
// with shifts of 16, 8 and 0.
int get_serial(const Target&) {
    const uint8_t* s = initial_data.serial_number;
    return s[0] << 16 | s[1] << 8 | s[2];
}
void set_serial(const Target&, int v) {
    for (int i = 0; i < 3; ++i) initial_data.serial_number[i] = static_cast<uint8_t>(v >> (16 - 8 * i));
}
// Six decimal digits, packed as BCD.
std::optional<int> parse_serial(std::string_view t) {
    // No zeros are added here: a shorter number is refused.
    if (t.size() != static_cast<size_t>(st::SERIAL_DIGITS)) return std::nullopt;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        // A digit takes four bits, so "001234" becomes 0x001234 and not the number 1234;
        // get_serial and set_serial use the same packing.
        v = v << 4 | (c - '0');
    }
    return v;
}

int get_date(const Target&) {
    const uint8_t* d = initial_data.program_date;
    return d[0] << 16 | d[1] << 8 | d[2];
}
void set_date(const Target&, int v) {
    for (int i = 0; i < 3; ++i) initial_data.program_date[i] = static_cast<uint8_t>(v >> (16 - 8 * i));
}
// Printed in hex because the bytes are BCD: 0x240131 shows as 24/01/31. `out` needs room for
// VALUE_TEXT_MAX + 1 characters.
void show_date(int v, char* out) {
    std::snprintf(out, st::VALUE_TEXT_MAX + 1, "%02X/%02X/%02X", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
// YY/MM/DD, each two digits of packed BCD.
std::optional<int> parse_date(std::string_view t) {
    if (t.size() != 8 || t[2] != '/' || t[5] != '/') return std::nullopt;
    int v = 0;
    // The positions of the digits, around the slashes at 2 and 5. "24/01/31" gives 0x240131, which
    // show_date prints the same way.
    for (int i : {0, 1, 3, 4, 6, 7}) {
        char c = t[i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v << 4 | (c - '0');
    }
    return v;
}

int get_raster(const Target&) { return initial_data.step_factor; }
void set_raster(const Target&, int v) { initial_data.step_factor = static_cast<uint8_t>(v); }
// The text depends on the base step in memory as well as on `v`, so the base step has to be set
// before a raster text is matched against these texts.
void show_raster(int v, char* out) { st::show_channel_step(initial_data.channel_step << 8 | (v & 0xFF), out); }

// Base step in the high byte and raster in the low one, the same pair show_raster builds, for the
// read-only line among the common data.
int get_channel_step_shown(const Target&) { return initial_data.channel_step << 8 | initial_data.step_factor; }

// The hold time shows as the part above the speed's minimum, as on page 2.
int min_hold() { return setting_rules::min_hold_time(dtmf_data.dtmf_speed); }
// The stored byte is the minimum plus the part shown: with a minimum of 3, a shown 2 is stored as
// 5. The minimum follows the DTMF speed, so set the speed before the hold time; a later change of
// speed leaves the byte alone but changes what is shown.
int get_hold(const Target&) { return dtmf_data.dtmf_hold_time - min_hold(); }
void set_hold(const Target&, int v) { dtmf_data.dtmf_hold_time = static_cast<uint8_t>(min_hold() + v); }
// The highest part that can be shown, so that minimum and part together reach MAX_HOLD_TIME at
// most.
int hold_high() { return setting_rules::MAX_HOLD_TIME - min_hold(); }

// The index is a template argument because a Scalar's functions receive only a Target, which has
// no place for it.
template <int G>
int get_end_tone(const Target&) { return common_data.end_of_tx_tone[G]; }
template <int G>
void set_end_tone(const Target&, int v) { common_data.end_of_tx_tone[G] = static_cast<uint8_t>(v); }

// ---- channel values that are more than one byte ----

int get_tone_lockout(const Target& t) {
    // Two flags make one choice: 0 is off, 1 is on without tone_lockout_correct, 2 is on with it.
    // When it is off the second flag is not looked at.
    const ChannelRecord& ch = *t.channel;
    if (!ch.tone_lockout_enable) return 0;
    return ch.tone_lockout_correct ? 2 : 1;
}
void set_tone_lockout(const Target& t, int v) {
    ChannelRecord& ch = *t.channel;
    ch.tone_lockout_enable = v != 0;
    // Switching off leaves tone_lockout_correct as it was, so that byte of the channel does not
    // change.
    if (v != 0) ch.tone_lockout_correct = v == 2;
}

// 0 means off, otherwise the menu's number counted from 1: choice 3 is stored as menu 2 with the
// enable flag set.
int get_selcall_menu(const Target& t) { return t.channel->selcall_enable ? t.channel->selcall_menu_number + 1 : 0; }
void set_selcall_menu(const Target& t, int v) {
    t.channel->selcall_enable = v != 0;
    // Off also puts the menu number back to 0, unlike the tone lockout, which keeps its second
    // flag.
    t.channel->selcall_menu_number = static_cast<uint8_t>(v != 0 ? v - 1 : 0);
}

int get_emergency(const Target& t) { return t.channel->emergency_channel_flag; }
void set_emergency(const Target& t, int v) {
    // The group names its emergency channel counted from 1, so the channel at index 4 is stored as
    // 5. Clearing a channel's flag resets that reference only if it names this very channel;
    // otherwise it would drop another channel's.
    GroupRecord& g = groups[t.group_index];
    t.channel->emergency_channel_flag = static_cast<uint8_t>(v != 0);
    if (v)
        g.emergency_channel = static_cast<uint8_t>(t.channel_index + 1);
    else if (g.emergency_channel == t.channel_index + 1)
        g.emergency_channel = NOT_SET;
}

int get_priority(const Target& t) { return channel_rules::priority_choice(*t.channel); }
void set_priority(const Target& t, int v) {
    // Works on the group too, since the group holds priority channel indexes beside the channels'
    // own flags.
    channel_rules::set_priority(groups[t.group_index], *t.channel, t.channel_index, v);
}

// ---- codes ----

template <auto M>
char* short_chars(SelcallMenu& m) { return m.*M; }
template <auto M>
char* long_chars(SelcallMenu& m) { return (m.*M).code; }
template <auto M>
uint8_t* long_format(SelcallMenu& m) { return &(m.*M).code_format; }

// The plain arrays have nullptr for the format function, so test it before calling. They carry the
// size 8, and the codes with a format byte carry 16.
constexpr CodeSetting CODES[] = {
    {"rx_id_number", st::LABEL_RX_ID_NUMBER, short_chars<&SelcallMenu::rx_id_number>, nullptr, 8},
    {"tx_id_number", st::LABEL_TX_ID_NUMBER, long_chars<&SelcallMenu::tx_id_number>,
     long_format<&SelcallMenu::tx_id_number>, 16},
    {"rx_reset_code", st::LABEL_RX_RESET_CODE, short_chars<&SelcallMenu::rx_reset_code>, nullptr, 8},
    {"ack_to_reset_code", st::LABEL_ACK_TO_RESET_CODE, short_chars<&SelcallMenu::ack_to_reset_code>, nullptr, 8},
    {"ack_to_call_code", st::LABEL_ACK_TO_CALL_CODE, short_chars<&SelcallMenu::ack_to_call_code>, nullptr, 8},
    {"repeater_access_code", st::LABEL_REPEATER_ACCESS_CODE, long_chars<&SelcallMenu::repeater_access_code>,
     long_format<&SelcallMenu::repeater_access_code>, 16},
    {"automatic_id_code", st::LABEL_AUTOMATIC_ID_CODE, long_chars<&SelcallMenu::automatic_id_code>,
     long_format<&SelcallMenu::automatic_id_code>, 16},
    {"emergency_code", st::LABEL_EMERGENCY_CODE, long_chars<&SelcallMenu::emergency_code>,
     long_format<&SelcallMenu::emergency_code>, 16},
};

// A setting of the rule book, with the model place and texts the tool reads it by.
Scalar booked(const setting_book::Setting& b, int (*get)(const Target&), void (*set)(const Target&, int)) {
    return {.key = b.key, .label = b.label, .get = get, .set = set, .choices = b.choices, .format = b.format, .lo = b.lo,
            .hi = b.hi, .list = b.list, .off = b.off};
}
// `b` is pasted behind setting_book::, so it has to be a name from there and cannot be an
// expression; such settings call booked directly.
#define BOOKED(b, member) booked(setting_book::b, get_field<&member>, set_field<&member>)

Scalar off_on(const char* key, const char* label, int (*get)(const Target&), void (*set)(const Target&, int)) {
    return {.key = key, .label = label, .get = get, .set = set, .choices = st::OFF_ON};
}

}  // namespace

std::string upper(std::string_view t) {
    std::string s(t);
    // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
    // cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// For messages that quote a file's text: control characters become visible, so a line break cannot
// split the message and an escape character shows as \x1B. Bytes from 0x80 up pass unchanged, and
// so does a backslash.
std::string printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
            continue;
        }
        if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    return out;
}

// Takes every byte as the character of the same number and writes it in UTF-8, so the result is
// valid UTF-8 whatever the bytes are. 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are
// 0x29.
std::string bytes_as_characters(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The way back from bytes_as_characters: C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
std::string characters_as_bytes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Only the lead bytes C2 and C3 stand for characters 0x80 to 0xFF, which fit one byte.
        // Longer characters, and a lead byte without its continuation, are copied as they are.
        if ((c == 0xC2 || c == 0xC3) && (next & 0xC0) == 0x80) {
            out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Blanks and zero bytes are both padding in fixed-width fields. Tabs and line breaks are not
// removed.
std::string trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
    return std::string(text.substr(b, e - b));
}

std::string trim_label(const char* label) {
    std::string s = trim(label);
    if (!s.empty() && s.back() == ':') s.pop_back();
    // Trimmed a second time for a blank before the colon: "SCAN :" gives "SCAN".
    return trim(s);
}

// A value outside the choices still gets a text, from the setting's format or else as a number, so
// an unexpected byte in a program can be shown.
std::string value_text(const Scalar& s, int v) {
    if (!s.choices.empty() && v >= 0 && v < static_cast<int>(s.choices.size())) return trim(s.choices[v]);
    char out[st::VALUE_TEXT_MAX + 1] = {};
    if (s.format)
        s.format(v, out);
    else
        st::show_number(v, out);
    return trim(out);
}

// The order matters: value_of_text returns the first match, and allowed_text names the first and
// the last. A list replaces the range altogether; otherwise the off value comes first, so off 255
// with 1 to 3 gives 255, 1, 2, 3.
std::vector<int> allowed_values(const Scalar& s) {
    if (!s.list.empty()) return {s.list.begin(), s.list.end()};
    std::vector<int> out;
    if (s.off >= 0) out.push_back(s.off);
    // `high` is asked on each call because its limit can depend on the program, as the hold time's
    // does.
    const int hi = s.high ? s.high() : s.hi;
    for (int v = s.lo; v <= hi; ++v) out.push_back(v);
    return out;
}

// Blanks inside a value text (" 80/ 80") are padding too.
static std::string without_blanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Looks for the value whose shown text matches, so what value_text prints can be read back. A
// setting with its own parser skips the search and its allowed values. Case and outer blanks do
// not count.
std::optional<int> value_of_text(const Scalar& s, std::string_view text) {
    const std::string wanted = upper(trim(text));
    if (s.parse) return s.parse(wanted);
    double number = 0;
    const bool numeric = is_number_text(wanted, &number);
    for (int v : allowed_values(s)) {
        const std::string t = upper(value_text(s, v));
        // Blanks are ignored only when the setting's own text has one inside: "80/80" then finds
        // "80/ 80".
        if (without_blanks(t) == without_blanks(wanted) && t.find(' ') != std::string::npos) return v;
        double n = 0;
        // Numbers are compared by value, so "12.5" finds "12.50"; the small tolerance takes up
        // rounding in the conversion.
        if (t == wanted || (numeric && is_number_text(t, &n) && std::fabs(n - number) < 1e-6)) return v;
    }
    return std::nullopt;
}

// The wording for a refused value, taken from allowed_values so that it agrees with what
// value_of_text accepts.
std::string allowed_text(const Scalar& s) {
    if (s.parse) {
        if (s.parse == parse_serial) return "six digits";
        if (s.parse == parse_date) return "YY/MM/DD";
        return "a number";
    }
    const std::vector<int> values = allowed_values(s);
    if (values.empty()) return "nothing";
    // Choices are named one by one however many there are, since their texts form no range; other
    // settings are listed up to 16 values.
    if (values.size() <= 16 || !s.choices.empty()) {
        std::string out;
        for (int v : values) out += (out.empty() ? "" : ", ") + value_text(s, v);
        return out;
    }
    return value_text(s, values.front()) + " to " + value_text(s, values.back());
}

const std::vector<Section>& factory_sections() {
    static PerFamily<std::vector<Section>> sections;
    return sections.get([] {
        // Entries with .parse take any number their parser accepts, with no list of values behind
        // them. The raster covers the whole byte, and show_raster gives each of its 256 values a
        // text.
        std::vector<Scalar> v = {
            booked(setting_book::TEST_MODE, get_test_mode, set_test_mode),
            BOOKED(SERVICE_DISABLE, InitialData::service_disable),
            BOOKED(LOT_NUMBER, InitialData::lot_number),
            {.key = "serial_number", .label = st::LABEL_SERIAL_NUMBER, .get = get_serial, .set = set_serial,
             .format = st::show_serial, .parse = parse_serial},
            BOOKED(FREQUENCY_RANGE, InitialData::frequency_range),
            {.key = "channel_step", .label = "BASE STEP(kHz)", ACCESS(InitialData::channel_step),
             .choices = st::STEP_CHOICES},
            {.key = "channel_raster", .label = st::LABEL_INITIAL_STEP, .get = get_raster, .set = set_raster,
             .format = show_raster, .lo = 0, .hi = 255},
            BOOKED(TX_B_DELAY, InitialData::tx_b_delay),
            BOOKED(CTCSS_THRESHOLD, InitialData::ctcss_decoder_threshold),
            BOOKED(INITIAL_DCS_PHASE, InitialData::rx_dcs_phase),
            {.key = "program_date", .label = "PROGRAM DATE", .get = get_date, .set = set_date, .format = show_date,
             .parse = parse_date},
            {.key = "model_byte", .label = "MODEL TYPE", ACCESS(InitialData::model_byte), .parse = parse_byte},
            {.key = "band_offset_steps", .label = "BAND OFFSET", ACCESS(InitialData::band_offset_steps),
             .parse = parse_24},
            {.key = "reference_divider", .label = "REFERENCE DIVIDER", ACCESS(InitialData::reference_divider),
             .parse = parse_word},
            {.key = "if_offset_word", .label = "IF OFFSET", ACCESS(InitialData::if_offset_word), .parse = parse_word},
            {.key = "initial_byte_1e", .label = "BYTE 1E", ACCESS(InitialData::initial_byte_1e), .parse = parse_byte},
        };
        return std::vector<Section>{{"factory", "INITIAL PROGRAM", v}};
    });
}

const std::vector<Section>& common_sections() {
    static PerFamily<std::vector<Section>> sections;
    return sections.get([] {
        // The two shown_only entries repeat factory data for display. The channel step is given no
        // setter here, so check shown_only before calling .set.
        std::vector<Scalar> common = {
            {.key = "frequency_range", .label = st::LABEL_FREQUENCY_RANGE, ACCESS(InitialData::frequency_range),
             .format = st::show_frequency_range, .shown_only = true},
            {.key = "channel_step", .label = st::LABEL_CHANNEL_STEP, .get = get_channel_step_shown,
             .format = st::show_channel_step, .shown_only = true},
            BOOKED(BUSY_LED, CommonData::busy_led),
            BOOKED(BUSY_WARNING_TONE, CommonData::busy_warning_tone),
            booked(setting_book::pip_tone(program_family()), get_field<&CommonData::rotary_pip_tone>,
                   set_field<&CommonData::rotary_pip_tone>),
            BOOKED(MUTE_OVERRIDE, CommonData::mute_override_enable),
            off_on("mic_hanger", "MIC HANGER", get_field<&CommonData::mic_hanger>,
                   set_field<&CommonData::mic_hanger>),
            off_on("ctcss_reverse_tone", "CTCSS REVERSE TONE", get_field<&CommonData::ctcss_reverse_tone>,
                   set_field<&CommonData::ctcss_reverse_tone>),
        };
        std::vector<Scalar> tx = {
            BOOKED(TX_TIMEOUT, CommonData::tx_timeout_time),
            BOOKED(TX_INHIBIT, CommonData::tx_inhibit_time),
        };
        std::vector<Scalar> battery = {
            BOOKED(BATTERY_SAVE, CommonData::battery_save_enable),
            BOOKED(OFF_TIME, CommonData::battery_save_off_time),
            BOOKED(ON_TIME, CommonData::battery_save_on_time),
            BOOKED(RESUME_TIME, CommonData::battery_save_resume_time),
        };
        std::vector<Scalar> scan = {
            BOOKED(SCAN_SPEED, CommonData::scan_speed),
            BOOKED(SCAN_RESUME, CommonData::scan_resume_time),
            BOOKED(PTT_SCAN_CLEAR, CommonData::ptt_scan_clear),
            BOOKED(DUAL_WATCH, CommonData::dual_watch_pause),
            BOOKED(PRIORITY_DELAY, CommonData::priority_delay_time),
        };
        std::vector<Scalar> selcall = {
            BOOKED(SELCALL_SCAN_PAUSE, CommonData::selcall_scan_pause),
        };
        // Added between the others to keep its place in the section; the entries after it are
        // pushed one by one for that reason.
        if (program_family().has_emergency_settings)
            selcall.push_back(BOOKED(A_POSITION, CommonData::a_position));
        selcall.push_back(BOOKED(SEND_IDENT, CommonData::send_ident_switch));
        selcall.push_back(BOOKED(RX_CALL_ALERT, CommonData::rx_call_alert_tone));
        selcall.push_back(BOOKED(CALL_LED, CommonData::call_led_timeout));
        selcall.push_back(BOOKED(GROUP_TONE, CommonData::group_tone));
        selcall.push_back(BOOKED(GROUP_CALL_ALERT, CommonData::group_call_alert));
        std::vector<Scalar> option = {
            BOOKED(SIDE_TONES, CommonData::side_tone),
            BOOKED(SCRAMBLER, CommonData::voice_scrambler_code),
        };
        return std::vector<Section>{{"common", "COMMON DATA", common},
                                    {"tx_time", "TX TIME", tx},
                                    {"battery_save", "BATTERY SAVE TIME", battery},
                                    {"scan", "SCAN", scan},
                                    {"selcall", "SELCALL", selcall},
                                    {"option", "OPTION", option}};
    });
}

const std::vector<Section>& dtmf_sections() {
    static PerFamily<std::vector<Section>> sections;
    return sections.get([] {
        // hold_time gives a function for its upper limit because this table is kept while the DTMF
        // speed may change; a number taken now would go stale.
        std::vector<Scalar> dtmf = {
            BOOKED(DTMF_SPEED, DtmfData::dtmf_speed),
            BOOKED(FIRST_TONE_DELAY, DtmfData::dtmf_first_tone_delay),
            {.key = "hold_time", .label = st::LABEL_HOLD_TIME, .get = get_hold, .set = set_hold,
             .format = st::show_times_50, .lo = 0, .high = hold_high},
        };
        std::vector<Section> out{{"dtmf", "DTMF DATA", dtmf}};
        // Families with emergency settings get eight separate flags and the EMERGENCY section; the
        // others get the eight tones in a section with another key, so the same bytes have
        // different keys in the two kinds of family.
        if (program_family().has_emergency_settings) {
            // The page shows the first flag; the radio is sent all eight.
            out.push_back({"tx_tone", "END OF TX TONE",
                           {booked(setting_book::TX_TONE_ENABLE, get_end_tone<0>, set_end_tone<0>),
                            off_on("tx_tone_enable_2", "TX TONE FLAG 2", get_end_tone<1>, set_end_tone<1>),
                            off_on("tx_tone_enable_3", "TX TONE FLAG 3", get_end_tone<2>, set_end_tone<2>),
                            off_on("tx_tone_enable_4", "TX TONE FLAG 4", get_end_tone<3>, set_end_tone<3>),
                            off_on("tx_tone_enable_5", "TX TONE FLAG 5", get_end_tone<4>, set_end_tone<4>),
                            off_on("tx_tone_enable_6", "TX TONE FLAG 6", get_end_tone<5>, set_end_tone<5>),
                            off_on("tx_tone_enable_7", "TX TONE FLAG 7", get_end_tone<6>, set_end_tone<6>),
                            off_on("tx_tone_enable_8", "TX TONE FLAG 8", get_end_tone<7>, set_end_tone<7>)}});
            out.push_back({"emergency", "EMERGENCY",
                           {BOOKED(EMERGENCY_BEEP, CommonData::emergency_beep),
                            BOOKED(EMERGENCY_TIMER, CommonData::emergency_switch_timer)}});
        } else {
            // The loop's index cannot be a template argument, so the eight instances are listed in
            // order; position g has to serve end_of_tx_tone[g].
            int (*gets[])(const Target&) = {get_end_tone<0>, get_end_tone<1>, get_end_tone<2>, get_end_tone<3>,
                               get_end_tone<4>, get_end_tone<5>, get_end_tone<6>, get_end_tone<7>};
            void (*sets[])(const Target&, int) = {set_end_tone<0>, set_end_tone<1>, set_end_tone<2>, set_end_tone<3>,
                                   set_end_tone<4>, set_end_tone<5>, set_end_tone<6>, set_end_tone<7>};
            std::vector<Scalar> tones;
            for (int g = 0; g < 8; ++g) tones.push_back(booked(setting_book::END_OF_TX_TONE[g], gets[g], sets[g]));
            out.push_back({"end_of_tx_tone", "END OF TX TONE", tones});
        }
        return out;
    });
}

// One list serves all the menus: a getter or setter finds its menu through the target, so call
// them with menu_target(m).
const std::vector<Scalar>& menu_scalars() {
    static PerFamily<std::vector<Scalar>> scalars;
    return scalars.get([] {
        std::vector<Scalar> v = {
            BOOKED(AUTO_IDENT_FORMAT, SelcallMenu::auto_ident_format),
            BOOKED(IDENT_REPEAT, SelcallMenu::ident_repeat_enable),
            BOOKED(AUTOCALL, SelcallMenu::autocall_enable),
            BOOKED(AUTOCALL_REPEAT, SelcallMenu::autocall_repeat_enable),
            BOOKED(AUTO_IDENT_AFTER_TX, SelcallMenu::auto_ident_after_tx_call),
            BOOKED(RX_AFTER_IDENT, SelcallMenu::rx_enable_after_send_ident),
            BOOKED(TX_AFTER_IDENT, SelcallMenu::tx_enable_after_send_ident),
            {.key = "selcall_tone_standard", .label = st::LABEL_TONE_STANDARD,
             ACCESS(SelcallMenu::selcall_tone_standard), .choices = st::TONE_STANDARDS, .hi = 7},
            BOOKED(TONE_LENGTH, SelcallMenu::tone_length),
            BOOKED(LEAD_IN_DELAY, SelcallMenu::lead_in_delay),
            BOOKED(LEAD_OUT_DELAY, SelcallMenu::lead_out_delay),
            BOOKED(TRANSPOND_DELAY, SelcallMenu::transpond_delay),
            BOOKED(AUTO_RESET_TIME, SelcallMenu::auto_reset_time),
            BOOKED(LEAD_TONE_NUMBER, SelcallMenu::lead_tone_number),
            BOOKED(POST_LEAD_TONE_GAP, SelcallMenu::post_lead_tone_gap),
        };
        if (program_family().has_pager_select)
            v.push_back(BOOKED(EMERGENCY_PAGER, SelcallMenu::emergency_pager_select));
        return v;
    });
}

// Call the getters and setters with channel_target(g, c); the emergency and priority setters use
// its indexes as well as its pointer.
const std::vector<Scalar>& channel_scalars() {
    static PerFamily<std::vector<Scalar>> scalars;
    return scalars.get([] {
        std::vector<Scalar> v = {
            BOOKED(TX_TIMER, ChannelRecord::tx_timer_enable),
            BOOKED(TX_INHIBIT_TIMER, ChannelRecord::tx_inhibit_timer_enable),
            BOOKED(BUSY_LOCKOUT, ChannelRecord::busy_lockout_enable),
            booked(setting_book::TONE_LOCKOUT, get_tone_lockout, set_tone_lockout),
            BOOKED(HIGH_POWER, ChannelRecord::tx_high_power_inhibit),
            {.key = "selcall_menu", .label = st::LABEL_SELCALL_MENU, .get = get_selcall_menu, .set = set_selcall_menu,
             .format = st::show_menu_number, .hi = MAX_SELCALL_MENUS},
            booked(setting_book::EMERGENCY_CHANNEL, get_emergency, set_emergency),
        };
        // Present only where the family has such channels, so the keys offered for a channel
        // change with the family.
        if (program_family().has_priority_channels)
            v.push_back(booked(setting_book::PRIORITY_CHANNEL, get_priority, set_priority));
        if (program_family().has_memory_channel_mask)
            v.push_back(BOOKED(MEMORY_CHANNEL, ChannelRecord::memory_channel));
        return v;
    });
}

std::span<const CodeSetting> code_settings() { return CODES; }

// Rebuilds the group's references from the flags of its channels, for when the flags were set
// without the setters above. Channels past channel_count are ignored, and with no flag set a
// reference is NOT_SET.
void group_references_from_flags(GroupRecord& gr) {
    const int n = std::min<int>(gr.channel_count, CHANNELS_PER_GROUP);
    gr.emergency_channel = NOT_SET;
    // Runs downwards so that the lowest flagged channel is written last and wins: flags at indexes
    // 2 and 5 give emergency channel 3, as this reference counts from 1.
    for (int c = n - 1; c >= 0; --c)
        if (gr.channels[c].emergency_channel_flag) gr.emergency_channel = static_cast<uint8_t>(c + 1);
    if (program_family().has_priority_channels) {
        // These two count from 0, so a flag at index 2 gives 2. Families without priority channels
        // keep whatever the fields hold.
        gr.priority_channel_index = gr.priority2_channel_index = NOT_SET;
        for (int c = n - 1; c >= 0; --c) {
            if (gr.channels[c].pri1_channel_flag) gr.priority_channel_index = static_cast<uint8_t>(c);
            if (gr.channels[c].pri2_channel_flag) gr.priority2_channel_index = static_cast<uint8_t>(c);
        }
    }
}

// For fields that fill their whole width without a closing zero; the limit `n` keeps the search
// inside the field.
std::string fixed_text(const char* chars, int n) {
    int len = 0;
    while (len < n && chars[len] != '\0') ++len;
    return std::string(chars, static_cast<size_t>(len));
}

std::string frequency_text(uint32_t steps) {
    char out[st::VALUE_TEXT_MAX + 1];
    st::show_frequency(static_cast<int>(steps), out);
    return trim(out);
}

// Anything other than TONE_DCS is read as an index of CTCSS tones, so a channel without a tone has
// to be handled before this call.
std::string tone_text(uint8_t tone_select, uint8_t index) {
    if (tone_select == TONE_DCS) return dcs_code_text(index);
    return ctcss_tone_text(index);
}

}  // namespace tool
