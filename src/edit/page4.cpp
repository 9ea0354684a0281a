// EDIT PROGRAM page 4: one channel at a time, its frequencies, tone squelch,
// timers, lockouts, selcall menu and by family its emergency, priority, memory
// or tag settings. Groups and channels are created here by choosing the next
// free number, and deleted with MODIFY/DELETE SELECT.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "edit/page4_channels.hpp"
#include "edit/page4_cursor.hpp"
#include "edit/page_fields.hpp"
#include "edit/page_tables.hpp"
#include "edit/pages.hpp"
#include "family/this_family.hpp"
#include "frame/catalogue.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "image/setting_texts.hpp"

using namespace page_fields;
namespace st = setting_texts;
using namespace channel_cursor;
namespace ce = channel_edit;

namespace {

// In both halves a value starts 26 columns after its label (3 to 29, 46 to 72), so a label of 25
// characters leaves one blank before the value. COUNT_COL lies inside the left value area, for the
// channel count on the group line.
constexpr int LEFT_LABEL = 3, LEFT_VALUE = 29, COUNT_COL = 34;
constexpr int RIGHT_LABEL = 46, RIGHT_VALUE = 72;
// Fields, drawing and blanking share these rows. Rows from RX_TONE_ROW down on the left are
// cleared together with their labels, the rows above only in the value column.
constexpr int GROUP_ROW = 5, RX_TONE_ROW = 13, TX_TONE_ROW = 16, RX_PHASE_ROW = 18, TX_PHASE_ROW = 19;
constexpr int LIMITS_COL = 25;

// The frequency entry: "450.00000", the point at position 4.
constexpr int FREQUENCY_LEN = 9, FREQUENCY_POINT = 4;
// The tag has no terminator of its own: its text can fill the whole array, so every copy is
// bounded by this length.
constexpr int TAG_LEN = sizeof(ChannelRecord::channel_tag);
// In the tag's first byte this means OFF. Tests against it cast the char to uint8_t first, since a
// signed char holding 0xFF would compare as -1 and never match.
constexpr uint8_t TAG_OFF = 0xFF;

// 26 columns up to the value plus the 11 characters that show_tone writes make 37, so the blank
// ends at column 39, short of the right half.
constexpr const char* TONE_ROW_BLANK = "                                     ";  // label and value, 37
constexpr const char* VALUE_BLANK = "                ";                         // widest left value, 16
constexpr const char* RIGHT_BLANK = "         ";                                // widest right value, 9
using st::TX_OFF_TEXT;

using st::OFF_ON, st::TONE_SELECT_CHOICES, st::PHASE_CHOICES;
constexpr const char* MODIFY_DELETE_CHOICES[] = {"MODIFY", "DELETE"};
// TONE_SELECT_CHOICES in order, as tone_select values.
constexpr uint8_t TONE_SELECT_VALUES[] = {TONE_NONE, TONE_CTCSS, TONE_DCS};
// Both the index of DCS and the last valid choice: the tone select functions use it as their upper
// bound before indexing TONE_SELECT_VALUES.
constexpr int CHOICE_DCS = 2;
constexpr int CHOICE_DELETE = 1;

// A range from 0 to 0 leaves OFF as the only choice.
constexpr Stepper ONLY_OFF{.kind = Step::range, .lo = 0, .hi = 0};

// ---- page state ----

uint8_t current_group = NOT_SET;
// Group and channel are kept from 0 and shown from 1. NOT_SET as the group means that no group
// exists.
uint8_t current_channel = 0;
// Set by an editor that takes the cursor elsewhere (a deleted group).
int cursor_after_edit = -1;
// The MODIFY/DELETE choice of the editor that is running.
int modify_delete_choice = 0;
// What the fields read and write while no channel is shown; the cursor never
// reaches a channel's editor then, so nothing the user sees is kept here.
ChannelRecord no_channel;

// Labels of the tone rows, which follow the channel's tone kind.
char rx_tone_label[] = "RX CTCSS TONE (Hz)      :";
// These are writable arrays because the tone fields hold pointers to them: set_tone_labels
// rewrites the text in place and the constant fields show the new label.
char tx_tone_label[] = "TX CTCSS TONE (Hz)      :";
// The buffer must hold the CTCSS label and its terminator exactly; set_tone_labels would cut off a
// longer text.
static_assert(sizeof rx_tone_label == std::char_traits<char>::length(st::LABEL_RX_CTCSS) + 1);

bool has_channel() { return ce::channel_at(current_group, current_channel) != nullptr; }
// The record is looked up again at each call, so the same field follows current_group and
// current_channel as they change. Code that changes either one must call this again rather than
// keep an old reference.
ChannelRecord& channel() {
    ChannelRecord* ch = ce::channel_at(current_group, current_channel);
    return ch ? *ch : no_channel;
}
// Without a channel this is none whatever no_channel holds, which keeps the tone rows hidden.
ToneKind shown_tone() { return has_channel() ? tone_kind(channel().tone_select) : ToneKind::none; }
bool has_tx_frequency() { return channel().tx_frequency_steps != NO_FREQUENCY; }

// ---- how values show ----

using st::show_frequency, st::show_channel_number, st::show_menu_number;

// The index, then the tone's text at four columns further; an index beyond
// the table is no tone and shows as question marks.
void show_tone(int v, char* out) {
    // As unsigned, a negative value becomes very large and falls into the unknown-tone branch.
    // Valid indexes run from 0 to count inclusive, because 0 stands for no tone and the table's
    // entries count from 1.
    const unsigned index = static_cast<unsigned>(v);
    const bool dcs = shown_tone() == ToneKind::dcs;
    const unsigned count = dcs ? DCS_CODE_COUNT : CTCSS_TONE_COUNT;
    const char* text = index > count ? (dcs ? UNKNOWN_DCS_TEXT : UNKNOWN_CTCSS_TEXT)
                                     : (dcs ? dcs_code_text(index) : ctcss_tone_text(index));
    // The text is padded to 7 characters, so a short tone overwrites the rest of a longer one:
    // index 5 gives two blanks, "5", a blank and then the padded text.
    std::snprintf(out, VALUE_TEXT_MAX + 1, "%3d %-7s", v, text);
}


// ---- loads and stores of computed values ----

int load_channel_number() { return current_channel + 1; }
// The frequency fields carry raster steps, not a frequency; a channel without a frequency passes
// NO_FREQUENCY on to the formatter.
int load_rx_frequency() { return static_cast<int>(channel().rx_frequency_steps); }
int load_tx_frequency() { return static_cast<int>(channel().tx_frequency_steps); }

// The reverse of TONE_SELECT_VALUES: the stored byte becomes a position in TONE_SELECT_CHOICES by
// way of its tone kind.
int load_tone_select() {
    switch (tone_kind(channel().tone_select)) {
    case ToneKind::none: return 0;
    case ToneKind::ctcss: return 1;
    case ToneKind::dcs: return CHOICE_DCS;
    }
    return 0;
}

// Two flags make three choices: 0 is disabled, 1 is enabled without the correct flag, 2 is enabled
// with it.
int load_tone_lockout() {
    const ChannelRecord& ch = channel();
    if (!ch.tone_lockout_enable) return 0;
    return ch.tone_lockout_correct ? 2 : 1;
}
void store_tone_lockout(int v) {
    ChannelRecord& ch = channel();
    ch.tone_lockout_enable = v != 0;
    // Switching the lockout off leaves the correct flag as it was; load_tone_lockout does not look
    // at it while the lockout is disabled.
    if (v != 0) ch.tone_lockout_correct = v == 2;
}

// 0 stands for selcall disabled, so the stored number, which counts from 0, shows one higher: a
// stored 4 gives 5.
int load_selcall_menu() {
    const ChannelRecord& ch = channel();
    return ch.selcall_enable ? ch.selcall_menu_number + 1 : 0;
}

int load_priority() { return ce::priority_choice(channel()); }
void store_priority(int v) { ce::set_priority(current_group, current_channel, v); }
// A refusal is the number of the message that explains it, and 0 means that the choice may stand.
bool accept_priority(int v) {
    const int refusal = ce::priority_refusal(current_group, current_channel, v);
    if (refusal) show_message(refusal);
    return refusal == 0;
}

int load_tag_enabled() { return static_cast<uint8_t>(channel().channel_tag[0]) != TAG_OFF; }
// OFF overwrites only the first byte. ON from OFF fills the whole tag with spaces, so neither the
// marker nor remains of the old text show up; ON for a tag that is already on keeps its text.
void store_tag_enabled(int v) {
    char* tag = channel().channel_tag;
    if (v == 0)
        tag[0] = static_cast<char>(TAG_OFF);
    else if (static_cast<uint8_t>(tag[0]) == TAG_OFF)
        std::memset(tag, ' ', TAG_LEN);
}

// The field has no stored value: it reads as MODIFY each time, and the choice goes to page state
// instead of the channel.
int load_modify() { return 0; }
void store_modify_delete(int v) { modify_delete_choice = v; }

// ---- editors (declared here, defined below the fields they show) ----

void store_group_number(int v);
void store_channel_number(int v);
void group_or_channel_chosen(int before, int after);
int edit_group_number(const Field& f);
int edit_channel_number(const Field& f);
int edit_rx_frequency(const Field& f);
int edit_tx_frequency(const Field& f);
int edit_tone_select(const Field& f);
int edit_tone(const Field& f);
int edit_only_with_tx(const Field& f);
int edit_selcall_menu(const Field& f);
int edit_channel_tag(const Field& f);
int edit_modify_delete(const Field& f);
void tx_timer_stored(int before, int after);
bool accept_tx_inhibit(int v);
bool accept_selcall_menu(int v);
void store_selcall_menu(int v);
void selcall_menu_stored(int before, int after);
bool accept_emergency(int v);
void store_emergency(int v);
void store_tone_select(int v);
void tone_select_stored(int before, int after);
bool accept_tone_select(int v);

// Also true without a tone, so the phases are hidden for no tone as well as for CTCSS.
bool not_dcs() { return shown_tone() != ToneKind::dcs; }
bool no_tone() { return shown_tone() == ToneKind::none; }
bool on_aux() { return ce::is_aux(current_channel); }
bool always() { return true; }

// ---- the fields, one per item, in item order ----

constexpr Field left_field(const char* label, int row, int prompt) {
    return {.label = label, .label_col = LEFT_LABEL, .row = row, .value_col = LEFT_VALUE, .prompt = prompt};
}
constexpr Field right_field(const char* label, int row, int prompt) {
    return {.label = label, .label_col = RIGHT_LABEL, .row = row, .value_col = RIGHT_VALUE, .prompt = prompt};
}
// Makes one plain function per record member, since Field::ref takes a function pointer without
// captures. The address is worked out at the call, so it belongs to the channel shown at that
// moment.
template <uint8_t ChannelRecord::*Member>
uint8_t* member() { return &(channel().*Member); }

// Flags give ref, a pointer to the record's own byte, in place of a load and store pair. A setting
// that must change more than its byte needs its own store or follow-up.
constexpr Field flag_field(const setting_book::Setting& b, int row, int prompt, uint8_t* (*ref)()) {
    Field f = book_field(b, right_field(b.label, row, prompt));
    f.ref = ref;
    return f;
}

constexpr Field group_number_field() {
    // Family D shows no group number, but the field stays in the table, blank and hidden, so that
    // the later items keep the same numbers in both families.
    Field f = left_field(family::IS_D ? "                         " : st::LABEL_GROUP_NUMBER, GROUP_ROW,
                         PROMPT_GROUP_NUMBER);
    f.value_col = 0;  // the group line is shown by show_group_line
    // With no group the choice starts at 1, which store_group_number takes as a request to create
    // the first group.
    f.load = [] { return current_group == NOT_SET ? 1 : current_group + 1; };
    f.store = store_group_number;
    f.follow_up = group_or_channel_chosen;
    f.edit = edit_group_number;
    if constexpr (family::IS_D) f.hidden = always;
    return f;
}

constexpr Field channel_number_field() {
    Field f = left_field(st::label_channel_number(family::THIS_FAMILY), 6,
                         PROMPT_CHANNEL_NUMBER);
    f.load = load_channel_number;
    f.store = store_channel_number;
    f.follow_up = group_or_channel_chosen;
    f.format = show_channel_number;
    f.blank = 3;  // "AUX" is wider than a number
    f.edit = edit_channel_number;
    return f;
}

constexpr Field frequency_field(const char* label, int row, int prompt, int (*load)(), int (*edit)(const Field&)) {
    Field f = left_field(label, row, prompt);
    f.load = load;
    // The store does nothing because edit_frequency writes the record itself, after the user has
    // confirmed the stepped frequency.
    f.store = [](int) {};
    f.format = show_frequency;
    f.blank = 16;
    f.edit = edit;
    return f;
}

// The label is not const because it points to one of the writable label arrays. The prompt is 0
// because edit_tone picks one by direction and tone kind.
constexpr Field tone_field(char* label, int row, uint8_t* (*ref)()) {
    Field f = left_field(label, row, 0);
    f.ref = ref;
    f.format = show_tone;
    f.edit = edit_tone;
    f.hidden = no_tone;
    return f;
}

constexpr Field phase_field(const char* label, int row, int prompt, uint8_t* (*ref)()) {
    Field f = left_field(label, row, prompt);
    f.ref = ref;
    f.choices = PHASE_CHOICES;
    f.step = TWO_CHOICE;
    f.hidden = not_dcs;
    return f;
}

constexpr Field FIELD_GROUP_NUMBER = group_number_field();
constexpr Field FIELD_CHANNEL_NUMBER = channel_number_field();
constexpr Field FIELD_RX_FREQUENCY =
    frequency_field(st::LABEL_RX_FREQUENCY, 7, PROMPT_RX_FREQUENCY, load_rx_frequency, edit_rx_frequency);
constexpr Field FIELD_TX_FREQUENCY =
    frequency_field(st::LABEL_TX_FREQUENCY, 8, PROMPT_TX_FREQUENCY, load_tx_frequency, edit_tx_frequency);
constexpr Field FIELD_TONE_SELECT{.label = st::LABEL_TONE_SELECT, .label_col = LEFT_LABEL, .row = 10,
                                  .value_col = LEFT_VALUE, .prompt = PROMPT_TONE_SELECT, .load = load_tone_select,
                                  .store = store_tone_select, .choices = TONE_SELECT_CHOICES,
                                  .step = range(0, 2), .accept = accept_tone_select,
                                  .follow_up = tone_select_stored, .edit = edit_tone_select};
constexpr Field FIELD_RX_TONE = tone_field(rx_tone_label, RX_TONE_ROW, member<&ChannelRecord::rx_tone_index>);
constexpr Field FIELD_TX_TONE = tone_field(tx_tone_label, TX_TONE_ROW, member<&ChannelRecord::tx_tone_index>);
constexpr Field FIELD_RX_PHASE =
    phase_field(st::LABEL_RX_DCS_PHASE, RX_PHASE_ROW, PROMPT_RX_PHASE, member<&ChannelRecord::rx_dcs_phase>);
constexpr Field FIELD_TX_PHASE =
    phase_field(st::LABEL_TX_DCS_PHASE, TX_PHASE_ROW, PROMPT_TX_PHASE, member<&ChannelRecord::tx_dcs_phase>);

// These helpers take the field by value and return the changed copy, so they can be chained in
// constant expressions.
constexpr Field with_follow_up(Field f, void (*follow_up)(int, int)) { f.follow_up = follow_up; return f; }
constexpr Field with_accept(Field f, bool (*accept)(int)) { f.accept = accept; return f; }
constexpr Field with_edit(Field f, int (*edit)(const Field&)) { f.edit = edit; return f; }

// Switching this timer off also switches the inhibit timer off, through the follow-up.
constexpr Field FIELD_TX_TIMER = with_follow_up(
    flag_field(setting_book::TX_TIMER, 5, PROMPT_TX_TIMER, member<&ChannelRecord::tx_timer_enable>), tx_timer_stored);
constexpr Field FIELD_TX_INHIBIT =
    with_accept(flag_field(setting_book::TX_INHIBIT_TIMER, 6, PROMPT_TX_INHIBIT_TIMER, member<&ChannelRecord::tx_inhibit_timer_enable>),
                accept_tx_inhibit);
constexpr Field FIELD_BUSY_LOCKOUT =
    flag_field(setting_book::BUSY_LOCKOUT, 7, PROMPT_BUSY_LOCKOUT, member<&ChannelRecord::busy_lockout_enable>);
constexpr Field FIELD_TONE_LOCKOUT =
    book_field(setting_book::TONE_LOCKOUT, {.label_col = RIGHT_LABEL, .row = 8, .value_col = RIGHT_VALUE,
                                            .prompt = PROMPT_TONE_LOCKOUT, .load = load_tone_lockout,
                                            .store = store_tone_lockout});
// The flag is an inhibit: ON keeps high power from being used. It can be set only while the
// channel has a TX frequency.
constexpr Field FIELD_HIGH_POWER = with_edit(
    flag_field(setting_book::HIGH_POWER, 9, PROMPT_HIGH_POWER, member<&ChannelRecord::tx_high_power_inhibit>),
    edit_only_with_tx);
// No step is given here, because the highest menu depends on the number of menus and is worked out
// by edit_selcall_menu when editing starts.
constexpr Field FIELD_SELCALL_MENU{.label = st::LABEL_SELCALL_MENU, .label_col = RIGHT_LABEL, .row = 11,
                                   .value_col = RIGHT_VALUE, .prompt = PROMPT_SELCALL_MENU, .load = load_selcall_menu,
                                   .store = store_selcall_menu, .format = show_menu_number,
                                   .accept = accept_selcall_menu, .follow_up = selcall_menu_stored,
                                   .edit = edit_selcall_menu};
// Storing goes through store_emergency and not straight to the flag, so that the channel_edit
// functions do the change for the group and channel.
constexpr Field FIELD_EMERGENCY =
    book_field(setting_book::EMERGENCY_CHANNEL,
               {.label_col = RIGHT_LABEL, .row = 12, .value_col = RIGHT_VALUE, .prompt = PROMPT_EMERGENCY_CHANNEL,
                .load = [] { return static_cast<int>(channel().emergency_channel_flag); },
                .store = store_emergency, .accept = accept_emergency, .edit = edit_only_with_tx});
constexpr Field FIELD_PRIORITY =
    book_field(setting_book::PRIORITY_CHANNEL,
               {.label_col = RIGHT_LABEL, .row = 14, .value_col = RIGHT_VALUE, .prompt = PROMPT_PRIORITY,
                .load = load_priority, .store = store_priority, .accept = accept_priority, .hidden = on_aux});
// A lambda called on the spot lets the constant take a second change, the hiding on AUX, after
// flag_field has built it.
constexpr Field FIELD_MEMORY_CHANNEL = [] {
    Field f = flag_field(setting_book::MEMORY_CHANNEL, 15, PROMPT_MEMORY_CHANNEL, member<&ChannelRecord::memory_channel>);
    f.hidden = on_aux;
    return f;
}();
// The tag's text is shown by show_tag; the field's value is only ON or OFF.
constexpr Field FIELD_CHANNEL_TAG{.label = st::LABEL_CHANNEL_TAG, .label_col = RIGHT_LABEL, .row = 14,
                                  .prompt = PROMPT_TAG_ENABLED, .load = load_tag_enabled, .store = store_tag_enabled,
                                  .choices = OFF_ON, .step = TWO_CHOICE, .edit = edit_channel_tag};
constexpr Field FIELD_MODIFY_DELETE{.label = "MODIFY/DELETE SELECT     ", .label_col = RIGHT_LABEL, .row = 19,
                                    .value_col = RIGHT_VALUE, .prompt = PROMPT_MODIFY_DELETE, .load = load_modify,
                                    .store = store_modify_delete, .choices = MODIFY_DELETE_CHOICES,
                                    .step = TWO_CHOICE, .edit = edit_modify_delete};

// The order must follow the item numbers, since item(RX_TONE), item(TX_TIMER) and the cursor find
// fields by position. The two families differ after EMERGENCY: priority and memory here, the tag
// in A_FIELDS.
constexpr Field D_FIELDS[] = {
    FIELD_GROUP_NUMBER, FIELD_CHANNEL_NUMBER, FIELD_RX_FREQUENCY, FIELD_TX_FREQUENCY, FIELD_TONE_SELECT,
    FIELD_RX_TONE, FIELD_TX_TONE, FIELD_RX_PHASE, FIELD_TX_PHASE, FIELD_TX_TIMER, FIELD_TX_INHIBIT,
    FIELD_BUSY_LOCKOUT, FIELD_TONE_LOCKOUT, FIELD_HIGH_POWER, FIELD_SELCALL_MENU, FIELD_EMERGENCY,
    FIELD_PRIORITY, FIELD_MEMORY_CHANNEL, FIELD_MODIFY_DELETE};
constexpr Field A_FIELDS[] = {
    FIELD_GROUP_NUMBER, FIELD_CHANNEL_NUMBER, FIELD_RX_FREQUENCY, FIELD_TX_FREQUENCY, FIELD_TONE_SELECT,
    FIELD_RX_TONE, FIELD_TX_TONE, FIELD_RX_PHASE, FIELD_TX_PHASE, FIELD_TX_TIMER, FIELD_TX_INHIBIT,
    FIELD_BUSY_LOCKOUT, FIELD_TONE_LOCKOUT, FIELD_HIGH_POWER, FIELD_SELCALL_MENU, FIELD_EMERGENCY,
    FIELD_CHANNEL_TAG, FIELD_MODIFY_DELETE};
// 19 and 18 fields: one tag takes the place of priority and memory. Adding a field means changing
// the item numbers along with these counts.
static_assert(std::size(D_FIELDS) == 19 && std::size(A_FIELDS) == 18);

constexpr std::span<const Field> FIELDS = family::IS_D ? std::span<const Field>(D_FIELDS)
                                                       : std::span<const Field>(A_FIELDS);
// Ties the table of the family being built to the item numbers, because loops up to ITEM_COUNT
// index it without a check.
static_assert(FIELDS.size() == static_cast<size_t>(ITEM_COUNT));

// Items count from 1 and the table from 0; n must lie between 1 and ITEM_COUNT.
const Field& item(int n) { return FIELDS[n - 1]; }

// ---- showing the channel ----

void show_tag() {
    if constexpr (family::IS_A) {
        char text[TAG_LEN + 1];
        // The text starts as spaces over the full length, so a shorter tag, or one that is OFF,
        // wipes what was on the screen. Copying stops at a zero byte or at TAG_LEN, whichever
        // comes first.
        std::memset(text, ' ', TAG_LEN);
        text[TAG_LEN] = '\0';
        const char* tag = channel().channel_tag;
        if (static_cast<uint8_t>(tag[0]) != TAG_OFF)
            for (int i = 0; i < TAG_LEN && tag[i] != '\0'; ++i) text[i] = tag[i];
        select_attr(attr_normal);
        print_at(RIGHT_VALUE, FIELD_CHANNEL_TAG.row, text);
    }
}

// Family A: the group's number and its channel count on row 5.
void show_group_line() {
    if constexpr (family::IS_A) {
        // Without a group there is no number to show; the count can be 0 for a group that has no
        // channels.
        if (!ce::group_at(current_group)) return;
        select_attr(attr_normal);
        print_atf(LEFT_VALUE, GROUP_ROW, "%d", current_group + 1);
        print_atf(COUNT_COL, GROUP_ROW, "%2d", ce::channel_count(current_group));
    }
}

// Any kind other than DCS gets the CTCSS labels. The text changes only in memory, so the labels
// must be drawn again afterwards.
void set_tone_labels(ToneKind kind) {
    const bool dcs = kind == ToneKind::dcs;
    std::snprintf(rx_tone_label, sizeof rx_tone_label, "%s", dcs ? st::LABEL_RX_DCS : st::LABEL_RX_CTCSS);
    std::snprintf(tx_tone_label, sizeof tx_tone_label, "%s", dcs ? st::LABEL_TX_DCS : st::LABEL_TX_CTCSS);
}

// The tone rows with the labels of the channel's tone kind: blank without a
// tone, the DCS phases only for DCS.
void show_tone_rows() {
    const ToneKind kind = shown_tone();
    select_attr(attr_normal);
    // All four rows are cleared first: going from DCS to CTCSS would otherwise leave the phase
    // rows standing.
    for (int row : {RX_TONE_ROW, TX_TONE_ROW, RX_PHASE_ROW, TX_PHASE_ROW}) print_at(LEFT_LABEL, row, TONE_ROW_BLANK);
    if (kind == ToneKind::none) return;
    // Must come before draw_label, which reads the shared label arrays.
    set_tone_labels(kind);
    for (const Field* f : {&FIELD_RX_TONE, &FIELD_TX_TONE, &FIELD_RX_PHASE, &FIELD_TX_PHASE}) {
        if (is_hidden(*f)) continue;
        draw_label(*f, attr_normal);
        show_field_value(*f);
    }
}

void blank_values();

// Writes every value of the current channel. A channel without an RX
// frequency takes the band's lower limit (so a new channel starts there).
// A group without channels (an image can hold one) shows only its number.
void show_channel() {
    if (!has_channel()) {
        // With no group at all nothing is drawn; the caller has to have blanked the old values, as
        // delete_current_channel does.
        if (!ce::group_at(current_group)) return;
        blank_values();
        show_group_line();
        return;
    }
    ChannelRecord& ch = channel();
    // Showing a channel can change its record: the lower limit is stored here, not just displayed,
    // and before the RX field is read.
    if (ch.rx_frequency_steps == NO_FREQUENCY) ch.rx_frequency_steps = ce::steps_of_frequency(band_low_limit());
    // Two zero indexes mean no tone in either direction, so the tone kind is set to none before
    // the select value and the tone rows are drawn.
    if (ch.rx_tone_index == 0 && ch.tx_tone_index == 0) ch.tone_select = TONE_NONE;
    show_group_line();
    for (const Field* f : {&FIELD_CHANNEL_NUMBER, &FIELD_RX_FREQUENCY, &FIELD_TX_FREQUENCY, &FIELD_TONE_SELECT})
        show_field_value(*f);
    show_tone_rows();
    // Items from TX_TIMER on are the right column. The tag's field has no value column, so its
    // text follows from show_tag.
    for (int n = TX_TIMER; n <= ITEM_COUNT; ++n) show_field_value(item(n));
    show_tag();
}

// No group is left: the value columns go blank.
void blank_values() {
    select_attr(attr_normal);
    for (const Field& f : FIELDS) {
        // The 16 blanks from column 29 reach column 44 and so also wipe the channel count on the
        // group row. Left rows from RX_TONE_ROW on are left to the loop below, which clears their
        // labels too.
        if (f.label_col == LEFT_LABEL && f.row < RX_TONE_ROW) print_at(LEFT_VALUE, f.row, VALUE_BLANK);
        if (f.label_col == RIGHT_LABEL) print_at(RIGHT_VALUE, f.row, RIGHT_BLANK);
    }
    for (int row : {RX_TONE_ROW, TX_TONE_ROW, RX_PHASE_ROW, TX_PHASE_ROW}) print_at(LEFT_LABEL, row, TONE_ROW_BLANK);
}

// ---- group and channel number ----

// Choosing the number after the last creates the group (with its first channel).
void store_group_number(int v) {
    // With 3 groups in use, 4 creates a group and 1 to 3 select one. If creation fails the current
    // group stays.
    const int in_use = ce::groups_in_use();
    if (v == in_use + 1) {
        const int g = ce::add_group();
        if (g >= 0) current_group = static_cast<uint8_t>(g);
    } else if (v >= 1 && v <= in_use) {
        current_group = static_cast<uint8_t>(v - 1);
    }
    // Applies in every case, since the old channel number need not exist in the group now chosen.
    current_channel = 0;
}

// Choosing the number after the last adds a channel at the end of the group.
void store_channel_number(int v) {
    // Works as for groups: with 5 channels, 6 appends one and 1 to 5 select. A negative result of
    // add_channel leaves the current channel in place.
    const int count = ce::channel_count(current_group);
    if (v == count + 1) {
        const int c = ce::add_channel(current_group);
        if (c >= 0) current_channel = static_cast<uint8_t>(c);
    } else if (v >= 1 && v <= count) {
        current_channel = static_cast<uint8_t>(v - 1);
    }
}

// The old and new numbers are not needed: the whole channel is redrawn, and the memory line too
// because the choice may have created something.
void group_or_channel_chosen(int, int) {
    show_channel();
    show_memory_left(0);
}

// The choice runs from 1 to the last number, and one further while there is room.
int edit_group_number(const Field& f) {
    const int in_use = ce::groups_in_use();
    // With 3 groups the range is 1 to 4 while another fits and 1 to 3 otherwise. With none in use
    // and no room it is still 1 to 1, so the range is never reversed.
    const int highest = ce::can_add_group() ? in_use + 1 : (in_use > 0 ? in_use : 1);
    return edit_value(f, range(1, highest), false);
}

int edit_channel_number(const Field& f) {
    if constexpr (family::IS_D) {
        // The first Enter on an empty program creates the group with channel 01.
        if (!ce::group_at(current_group) && ce::add_group() >= 0) {
            // The position is set before show_channel, which reads it to find the new record.
            current_group = 0;
            current_channel = 0;
            show_memory_left(0);
            show_channel();
        }
    }
    // Still no group, either because creation failed or because this family does not create one
    // here: there is nothing to number.
    if (!ce::group_at(current_group)) return FIELD_CANCELLED;
    // Counted after the possible creation above, so the new group's first channel is included.
    const int count = ce::channel_count(current_group);
    const int highest = ce::can_add_channel(current_group) ? count + 1 : (count > 0 ? count : 1);
    // The family's limit caps the range even where add_channel would have room. An empty group
    // gives 1, which creates its first channel if there is room.
    return edit_value(f, range(1, std::min(highest, program_family().channel_number_limit)), false);
}

// ---- frequencies ----

double in_mhz(uint32_t f) { return f / 100000.0; }

// Left and Right step the frequency over the raster; Enter takes it, Esc does not.
bool choose_frequency(uint32_t& f) {
    show_message(MSG_CLEAR);
    show_prompt(PROMPT_STEP_FREQUENCY);
    for (;;) {
        select_attr(attr_select);
        print_atf(ENTRY_COL, ENTRY_ROW, "%3.5lf", in_mhz(f));
        const KeyWord k = read_key();
        // Left steps down and Right steps up; other keys just draw the value again.
        if (k == KEY_LEFT || k == KEY_RIGHT) f = ce::step_frequency(f, k == KEY_RIGHT);
        if (k == KEY_ENTER) return true;
        if (k == KEY_ESC) return false;
    }
}

// TX "0": the channel does not transmit, so it can be neither high-power
// inhibited nor the emergency channel.
void set_tx_off() {
    // Clears what depends on transmitting together with the frequency, then redraws the three
    // fields, because two of them are not the one being edited.
    ChannelRecord& ch = channel();
    ch.tx_frequency_steps = NO_FREQUENCY;
    ch.tx_high_power_inhibit = 0;
    ce::clear_emergency_channel(current_group, current_channel);
    for (const Field* f : {&FIELD_TX_FREQUENCY, &FIELD_HIGH_POWER, &FIELD_EMERGENCY}) show_field_value(*f);
}

int edit_frequency(const Field& f, bool tx) {
    ChannelRecord& ch = channel();
    // Refers straight to the record, which keeps its value until the user confirms in
    // choose_frequency or enters TX off.
    uint32_t& word = tx ? ch.tx_frequency_steps : ch.rx_frequency_steps;
    // Nine characters and the terminator: three digits, the point and five decimals, filled with
    // zeros on the left, so 99.5 MHz reads "099.50000". A TX field without a frequency starts on
    // zeros, and taking that unchanged keeps TX off.
    char text[FREQUENCY_LEN + 1] = "000.00000";
    if (word != NO_FREQUENCY)
        std::snprintf(text, sizeof text, "%09.5lf", in_mhz(frequency_of_steps(word)));
    else if (!tx)
        std::snprintf(text, sizeof text, "%09.5lf", in_mhz(band_low_limit()));
    show_prompt(f.prompt);
    select_attr(attr_normal);
    print_atf(LIMITS_COL, ENTRY_ROW, "Frequency:[%3.2lfMHz]-[%3.2lfMHz], Step:[%1.5lfMHz]", in_mhz(band_low_limit()),
              in_mhz(band_high_limit()), in_mhz(channel_raster()));
    // Only a failed check repeats the loop, with the typed text still in place to be corrected;
    // every other way ends it.
    for (;;) {
        select_attr(attr_select);
        const int rc = edit_decimal_field(ENTRY_ROW, ENTRY_COL, FREQUENCY_LEN, FREQUENCY_POINT, text);
        if (rc == EDIT_CANCELLED || rc == EDIT_BAD_GEOMETRY) break;
        uint32_t freq = 0;
        // F1 counts only in the TX field. An RX word without a frequency falls back to the band's
        // lower limit.
        if (tx && rc == EDIT_F1) {
            // RX = TX: the channel's RX frequency, to be confirmed by stepping.
            freq = ch.rx_frequency_steps == NO_FREQUENCY ? band_low_limit() : frequency_of_steps(ch.rx_frequency_steps);
        } else if (tx && text[0] == '0') {
            set_tx_off();
            break;
        } else {
            uint32_t steps = 0;
            // Checked after the TX "0" case, which is no frequency and is settled before the text
            // is parsed.
            const FrequencyCheck check = frequency_from_text(text, FREQUENCY_LEN, &steps);
            if (check != FrequencyCheck::ok) {
                show_message(check == FrequencyCheck::step_error ? MSG_STEP_ERROR : MSG_LIMIT_ERROR);
                continue;
            }
            freq = frequency_of_steps(steps);
        }
        // freq is a local copy, so leaving with Esc drops the steps made and the record keeps its
        // old word.
        if (choose_frequency(freq)) {
            word = ce::steps_of_frequency(freq);
            show_field_value(f);
        }
        break;
    }
    show_prompt(PROMPT_CLEAR);
    return FIELD_STORED;
}

int edit_rx_frequency(const Field& f) { return edit_frequency(f, false); }
int edit_tx_frequency(const Field& f) { return edit_frequency(f, true); }

// ---- tones ----

int edit_tone_select(const Field& f) {
    ChannelRecord& ch = channel();
    // The same correction as in show_channel, so that the choice starts at none when neither
    // direction has a tone.
    if (ch.rx_tone_index == 0 && ch.tx_tone_index == 0) ch.tone_select = TONE_NONE;
    return edit_value(f);
}

// DCS and selcall do not go together on one channel.
bool accept_tone_select(int v) {
    // Values outside the table pass here without being looked up; store_tone_select then ignores
    // them.
    return v < 0 || v > CHOICE_DCS || accepted(setting_rules::tone_select_check(channel(), TONE_SELECT_VALUES[v]));
}

// A new tone kind starts both tones on the kind's first entry; only DCS keeps phases.
void store_tone_select(int v) {
    if (v < 0 || v > CHOICE_DCS) return;
    ChannelRecord& ch = channel();
    ch.tone_select = TONE_SELECT_VALUES[v];
    const bool tone = ch.tone_select != TONE_NONE;
    // Both directions get index 1, or 0 without a tone. Old indexes cannot be kept, because they
    // would point into the other kind's table.
    ch.rx_tone_index = ch.tx_tone_index = tone ? 1 : 0;
    if (ch.tone_select != TONE_DCS) ch.rx_dcs_phase = ch.tx_dcs_phase = 0;
}

// Redraws labels, tones and phases, since the kind decides which of these rows exist.
void tone_select_stored(int, int) { show_tone_rows(); }

// The index steps over 0 (no tone) only while the other direction has a tone.
int edit_tone(const Field& f) {
    const ToneKind kind = shown_tone();
    if (kind == ToneKind::none) return FIELD_CANCELLED;
    const ChannelRecord& ch = channel();
    // Compares addresses, so f must be the table's own entry: the constant FIELD_RX_TONE is a
    // separate object and would be taken for TX.
    const bool rx = &f == &item(RX_TONE);
    const int other = rx ? ch.tx_tone_index : ch.rx_tone_index;
    const int top = kind == ToneKind::dcs ? DCS_CODE_COUNT : CTCSS_TONE_COUNT;
    const bool dcs = kind == ToneKind::dcs;
    show_prompt(rx ? (dcs ? PROMPT_RX_DCS : PROMPT_RX_CTCSS) : (dcs ? PROMPT_TX_DCS : PROMPT_TX_CTCSS));
    // If TX has index 0, RX runs from 1 to top, and if TX has a tone RX may also be 0. At least
    // one direction thus keeps a tone while a tone kind is selected.
    return edit_value(f, range(other != 0 ? 0 : 1, top), true);
}

// ---- right column ----

void tx_timer_stored(int, int after) {
    // Switching the timer on leaves the inhibit timer as it is; only OFF carries over to it.
    if (after != 0) return;
    channel().tx_inhibit_timer_enable = 0;
    show_field_value(FIELD_TX_INHIBIT);
}

bool accept_tx_inhibit(int v) { return accepted(setting_rules::tx_inhibit_timer_check(channel(), v)); }

// TX HIGH POWER INHIBIT and EMERGENCY CHANNEL can be ON only on a channel that transmits.
int edit_only_with_tx(const Field& f) { return edit_value(f, has_tx_frequency() ? TWO_CHOICE : ONLY_OFF, false); }

int edit_selcall_menu(const Field& f) {
    // The count is capped at MAX_SELCALL_MENUS. 0 stays available as OFF, and without menus it is
    // the only choice.
    const int menus = std::min<int>(selcall_menu_count, MAX_SELCALL_MENUS);
    return edit_value(f, range(0, menus), false);
}

bool accept_selcall_menu(int v) { return accepted(setting_rules::selcall_menu_check(channel(), v)); }

// A group whose selcall channels mix PAGER and EMERGENCY menus cannot keep an
// emergency channel. The check looks at the channels as they are before this
// assignment.
void store_selcall_menu(int v) {
    if (v != 0 && ce::group_mixes_pager_and_emergency(current_group)) {
        show_message(MSG_DELETED_EMERGENCY_CHANNEL);
        show_prompt(PROMPT_CLEAR);
        // The emergency channel is dropped before the new menu is assigned. Choosing 0 skips this
        // check.
        ce::drop_group_emergency_channel(current_group);
    }
    ce::assign_selcall_menu(current_group, current_channel, v);
}

// The store may have removed the emergency channel, so that field is redrawn along with the menu.
void selcall_menu_stored(int, int) { show_field_value(FIELD_EMERGENCY); }

// Switching off needs no check; switching on is refused with the message number that
// emergency_refusal returns.
bool accept_emergency(int v) {
    if (v == 0) return true;
    const int refusal = ce::emergency_refusal(current_group, current_channel);
    if (refusal) show_message(refusal);
    return refusal == 0;
}

void store_emergency(int v) {
    if (v)
        ce::make_emergency_channel(current_group, current_channel);
    else
        ce::clear_emergency_channel(current_group, current_channel);
}

// OFF or ON first; ON then edits the tag's text.
int edit_channel_tag(const Field& f) {
    // By now the ON or OFF choice has been stored. After a change from OFF the tag holds spaces,
    // so the text entry starts empty.
    if (edit_value(f) != FIELD_STORED) return FIELD_CANCELLED;
    if (load_tag_enabled()) {
        // A working copy without a terminator; its length goes to the editor as TAG_LEN.
        char text[TAG_LEN];
        std::memcpy(text, channel().channel_tag, TAG_LEN);
        show_prompt(PROMPT_CHANNEL_TAG);
        select_attr(attr_select);
        edit_text_field(0, ENTRY_ROW, ENTRY_COL, TAG_LEN, 0, text);  // unchanged unless accepted
        std::memcpy(channel().channel_tag, text, TAG_LEN);
        show_prompt(PROMPT_CLEAR);
    }
    // Runs for OFF as well, where it blanks the old text.
    show_tag();
    return FIELD_STORED;
}

// ---- MODIFY/DELETE ----

void delete_current_channel() {
    // There are three outcomes: nothing was deleted and all stays as it is; a channel went and the
    // group's first one is shown; or the group went too and the page starts again at the first
    // group left.
    const ce::Deleted deleted = ce::delete_channel(current_group, current_channel);
    if (deleted == ce::Deleted::nothing) return;
    current_channel = 0;
    if (deleted == ce::Deleted::channel) {
        show_channel();
        return;
    }
    // Blanking comes first because show_channel draws nothing when no group is left.
    blank_values();
    if (ce::groups_in_use() > 0) {
        current_group = 0;
        show_channel();
    } else {
        current_group = NOT_SET;
    }
    // Sends the cursor to the first item, as the item it stood on may no longer be reachable;
    // cursor_after picks this up once.
    cursor_after_edit = FIRST_ITEM;
}

int edit_modify_delete(const Field& f) {
    // Reset first, so that a DELETE from an earlier run cannot act again. MODIFY needs no further
    // step.
    modify_delete_choice = 0;
    if (edit_value(f) != FIELD_STORED) return FIELD_CANCELLED;
    if (modify_delete_choice == CHOICE_DELETE) delete_current_channel();
    show_memory_left(0);
    return FIELD_STORED;
}

// ---- the page ----

void draw_page4() {
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("EDIT PROGRAM");
    draw_page_number(4);
    draw_memory_line();
    select_attr(ATTR_HEADING);
    print_at(1, 4, "< CHANNEL DATA >");
    print_at(1, 12, "( RX TONE CODE )");
    print_at(1, 15, "( TX TONE CODE )");
    print_at(44, 4, "( CHANNEL STATUS )");
    select_attr(attr_normal);
    // The tone rows' labels follow the channel (show_tone_rows).
    for (int n = 1; n <= ITEM_COUNT; ++n)
        if (n < RX_TONE || n > TX_DCS_PHASE) print_at(item(n).label_col, item(n).row, item(n).label);
    draw_key_help("Esc = Back To Main Menu  , Page Up = Previous Page");
    // The page always opens on the first channel of the first group, and a cursor move left over
    // from an earlier visit is discarded.
    current_channel = 0;
    cursor_after_edit = -1;
    show_memory_left(0);
    if (ce::groups_in_use() > 0) {
        current_group = 0;
        show_channel();
    } else {
        current_group = NOT_SET;
    }
    // Without a channel the tone kind is none, so this only blanks the tone rows.
    if (!has_channel()) show_tone_rows();
}

// Built afresh for each move, because an edit can change the tone kind or remove the channel, and
// with it the items the cursor may reach.
Context cursor_context() {
    return {.tone = shown_tone(),
            .aux = ce::is_aux(current_channel),
            .has_group = ce::group_at(current_group) != nullptr,
            .has_channel = has_channel()};
}

// The page counts positions from 0 and move_item counts items from 1: position 0 goes in as item
// 1, and an answer of item 2 comes back as position 1.
int move_on_page4(int current, KeyWord key) { return move_item(current + 1, key, cursor_context()) - 1; }

// The request is cleared as it is read, so it moves the cursor once; otherwise the cursor stays
// where it is.
int cursor_after(int current) {
    const int to = cursor_after_edit;
    cursor_after_edit = -1;
    return to > 0 ? to - 1 : current;
}

}  // namespace

int edit_page_4() {
    // The fields hold no state of their own: drawing sets the current group and channel, and
    // loads, stores and cursor moves then work from those.
    Page page{.fields = FIELDS, .draw = draw_page4, .first = FIRST_ITEM - 1, .move = move_on_page4,
              .after_edit = cursor_after};
    return run_page(page);
}

// Loads and stores of these fields act on the page's current group and channel, or on no_channel
// while there is none.
std::span<const Field> page4_fields() { return FIELDS; }
// The record the fields read and write: the channel shown, else a stand-in.
ChannelRecord& page4_channel() { return channel(); }
