/*
 * Builds a complete demo program for the family this code is compiled for and writes it as a .ROM
 * file. It starts from the simulator's factory image, decodes that into the global model, fills
 * the model mostly through the page editors' own functions and checks, and encodes it back into
 * radio_image. Order counts: menus come before the tags and channels that refer to them, and
 * groups and channels are appended one after another. A value the checks refuse throws DemoRefused
 * and leaves the model half filled.
 */
#include "demo_program.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "edit/code_entry.hpp"
#include "edit/page4_channels.hpp"
#include "edit/tags.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "qd6sim/sim_radio.hpp"
#include "storage/program_file.hpp"

namespace demo {

namespace {

namespace ce = channel_edit;

// Passed to show_memory_left, so that tags count towards the memory used in family A.
constexpr int WITH_TAGS = family::IS_A ? 1 : 0;
// Two pairs of stored values that overlap: SELCALL and DTMF go into code_format, EMERGENCY and
// PAGER into emergency_pager_select.
constexpr uint8_t SELCALL = 0;
constexpr uint8_t DTMF = 1;
constexpr uint8_t EMERGENCY = 0;
constexpr uint8_t PAGER = 1;
// Selcall tone standards as stored, and the tone length (index into 20, 33,
// 40, 70, 100 ms) the selcall page sets with each.
constexpr uint8_t CCIR = 0, EEA = 1, ZVEI = 2;
// The index counts from 0: 20 ms is 0, 33 is 1, 40 is 2, 70 is 3 and 100 is 4.
constexpr uint8_t TONE_LENGTH_100_MS = 4, TONE_LENGTH_70_MS = 3, TONE_LENGTH_40_MS = 2;

// Throwing ends the build at the first bad value, with the text naming it, so the plan functions
// need no error returns.
void refuse_unless(bool ok, const std::string& what) {
    if (!ok) throw DemoRefused(what);
}

// A NUL-padded copy, as the editors store a text shorter than its field.
void set_chars(char* field, size_t size, const char* text) {
    // A text as long as the field is allowed and then has no terminator, so readers must bound
    // their search by the field size. Longer ones are refused, not cut.
    refuse_unless(std::strlen(text) <= size, std::string("text too long: ") + text);
    std::memset(field, 0, size);
    std::memcpy(field, text, std::strlen(text));
}

void set_header_text(HeaderText& h, const char* text) {
    // The first length pads with blanks on the right and the second cuts, so the text is exactly
    // HEADER_TEXT_LENGTH characters plus the NUL. h is a reference to the array, so sizeof gives
    // its full size.
    std::snprintf(h, sizeof h, "%-*.*s", HEADER_TEXT_LENGTH, HEADER_TEXT_LENGTH, text);
}

// ---- values as typed on the pages, with the pages' checks -----------------

uint32_t steps_of(const char* mhz) {
    uint32_t steps = 0;
    refuse_unless(frequency_from_text(mhz, &steps) == FrequencyCheck::ok, std::string("frequency ") + mhz);
    return steps;
}

uint8_t tone_index(const char* text, const char* const* table, int count) {
    // Tones are stored as their place in the table counted from 1, so DCS 023, the first entry,
    // gives 1. The text must match the table's spelling exactly: "100.0" is found, "100" is not.
    for (int i = 0; i < count; ++i)
        if (std::strcmp(table[i], text) == 0) return static_cast<uint8_t>(i + 1);
    throw DemoRefused(std::string("no such tone: ") + text);
}

// The status and variable marks the code entry sets from the digits.
void set_code_marks(SelcallMenu& m) {
    // A full field has no NUL, hence strnlen, and an empty code has no last character to look at.
    // "2100S" ends in a status digit, "21001" does not.
    auto ends_in_status = [](const char* code, size_t len) {
        const size_t n = strnlen(code, len);
        return n > 0 && code[n - 1] == 'S';
    };
    // A V counts at any position, unlike the S, which must come last.
    auto has_variable = [](const char* code, size_t len) { return std::memchr(code, 'V', strnlen(code, len)) != nullptr; };
    m.id_status_flag = ends_in_status(m.tx_id_number.code, sizeof m.tx_id_number.code);
    m.tx_id_variable_flag = has_variable(m.tx_id_number.code, sizeof m.tx_id_number.code);
    m.rx_id_variable_flag = has_variable(m.rx_id_number, sizeof m.rx_id_number);
    m.ack_to_reset_status_flag = ends_in_status(m.ack_to_reset_code, sizeof m.ack_to_reset_code);
    m.ack_to_call_status_flag = ends_in_status(m.ack_to_call_code, sizeof m.ack_to_call_code);
}

// One selcall menu as a plan. An empty code clears its field, which is how a menu without that
// code is stored.
struct MenuPlan {
    uint8_t tone_standard;
    uint8_t tone_length;
    uint8_t emergency_pager;
    // SELCALL codes, "" for none.
    const char* rx_id;
    const char* tx_id;
    const char* rx_reset;
    const char* ack_to_call;
    const char* emergency;
};

// SELCALL NUMBER on page 3: the next menu, then its fields.
int add_menu(const MenuPlan& p) {
    // Brings the memory-full flags up to date; the next line would otherwise judge the memory as
    // it was before the last addition.
    show_memory_left(WITH_TAGS);
    refuse_unless(!selcall_memory_full && selcall_menu_count < MAX_SELCALL_MENUS, "no room for a selcall menu");
    // m counts from 0 and is what the tag functions take; the channel plans name the same menu as
    // m + 1.
    const int m = selcall_menu_count++;
    // The reset comes before the plan's values, so settings the plan does not mention keep their
    // defaults.
    reset_selcall_menu(m);
    SelcallMenu& menu = selcall_menus[m];
    menu.selcall_tone_standard = p.tone_standard;
    menu.tone_length = p.tone_length;
    menu.emergency_pager_select = p.emergency_pager;
    const std::pair<SelcallCode, const char*> codes[] = {
        {SelcallCode::rx_id_number, p.rx_id},         {SelcallCode::tx_id_number, p.tx_id},
        {SelcallCode::rx_reset_code, p.rx_reset},     {SelcallCode::ack_to_call_code, p.ack_to_call},
        {SelcallCode::emergency_code, p.emergency},
    };
    for (const auto& [code, digits] : codes) {
        // Null for a code that is stored as plain digits with no format of its own. The digits
        // then go into a field taken to be as long as rx_id_number.
        LongCode* long_form = long_code(menu, code);
        if (long_form) long_form->code_format = SELCALL;
        set_chars(code_chars(menu, code), long_form ? sizeof long_form->code : sizeof menu.rx_id_number, digits);
    }
    // After the loop, because the marks are worked out from the digits just stored.
    set_code_marks(menu);
    return m;
}

// STATUS NUMBER or CALL NUMBER on page 3 (family A): a number and its text.
void add_tag(int menu, uint8_t kind, int number, const char* text) {
    show_memory_left(WITH_TAGS);
    refuse_unless(tag_room_left(), "no room for a tag");
    // A menu number of 0 marks a free entry. That is why the menu is stored as menu + 1: the first
    // menu's tags would otherwise look free and be overwritten.
    Tag* free_entry = std::find_if(std::begin(tags), std::end(tags), [](const Tag& t) { return t.menu_number == 0; });
    refuse_unless(free_entry != std::end(tags), "tag table full");
    free_entry->menu_number = static_cast<uint8_t>(menu + 1);
    free_entry->kind = kind;
    free_entry->number = static_cast<uint8_t>(number);
    // Tag texts are padded with blanks, unlike the NUL-padded codes, and one that is too long is
    // cut instead of refused.
    std::memset(free_entry->text, ' ', sizeof free_entry->text);
    std::memcpy(free_entry->text, text, std::min(std::strlen(text), sizeof free_entry->text));
    SelcallMenu& m = selcall_menus[menu];
    // The menu's own count and the total go up together; they have to agree with the entries in
    // the table.
    if (kind == 0) {
        ++m.status_tag_count;
        ++total_status_tags;
    } else {
        ++m.call_tag_count;
        ++total_call_tags;
    }
}

void add_status_tags(int menu, std::initializer_list<std::pair<int, const char*>> list) {
    for (const auto& [n, text] : list) add_tag(menu, 0, n, text);
}
void add_call_tags(int menu, std::initializer_list<std::pair<int, const char*>> list) {
    for (const auto& [n, text] : list) add_tag(menu, 1, n, text);
}

// The format is stored apart from the digits, so the same digits can be kept as a selcall or a
// DTMF code.
void set_id_memory(int entry, uint8_t format, const char* code) {
    IdMemory& m = dtmf_data.id_memory[entry];
    m.code_format = format;
    set_chars(m.code, sizeof m.code, code);
}

// The channel settings beyond frequencies, tones, menu and tag.
enum ChannelFlag : unsigned {
    PLAIN = 0,
    // One bit for each setting, so they combine with |: EMERGENCY_CH | TX_TIMER is 1 + 2 = 3.
    EMERGENCY_CH = 1,
    TX_TIMER = 2,
    BUSY_LOCKOUT = 4,
    PRI1 = 8,        // family D
    PRI2 = 16,       // family D
    NOT_MEMORY = 32,  // family D: MEMORY CHANNEL OFF
};

// Filled by position in the lists below, so changing the order of the fields changes the meaning
// of every row. The tone texts are not looked up when the tone is TONE_NONE.
struct ChannelPlan {
    const char* rx;
    const char* tx;  // nullptr: TX OFF
    uint8_t tone;    // TONE_NONE, TONE_CTCSS or TONE_DCS
    const char* rx_tone;
    const char* tx_tone;
    int menu;         // 0 OFF, else 1-8
    const char* tag;  // family A
    unsigned flags;
};

// The channel must exist already. Frequencies, tones and menu are stored first because the
// emergency and priority checks further down get just g and c and so judge the record as it
// stands.
void fill_channel(int g, int c, const ChannelPlan& p) {
    ChannelRecord& ch = *ce::channel_at(g, c);
    ch.rx_frequency_steps = steps_of(p.rx);
    ch.tx_frequency_steps = p.tx ? steps_of(p.tx) : NO_FREQUENCY;
    if (p.tone != TONE_NONE) {
        const bool dcs = p.tone == TONE_DCS;
        const char* const* table = dcs ? DCS_CODES : CTCSS_TONES;
        const int count = dcs ? DCS_CODE_COUNT : CTCSS_TONE_COUNT;
        ch.tone_select = p.tone;
        // Both tones are looked up in the same table, so a channel with a tone needs a valid TX
        // tone text even when it does not transmit.
        ch.rx_tone_index = tone_index(p.rx_tone, table, count);
        ch.tx_tone_index = tone_index(p.tx_tone, table, count);
    }
    if (p.menu != 0) {
        refuse_unless(p.tone != TONE_DCS, "a DCS channel cannot use selcall");
        // Plans number menus from 1, so with two menus 1 and 2 pass and 3 is refused. This is why
        // menus are added before groups.
        refuse_unless(p.menu <= selcall_menu_count, "no such selcall menu");
        ce::assign_selcall_menu(g, c, p.menu);
    }
    ch.tx_timer_enable = (p.flags & TX_TIMER) != 0;
    ch.busy_lockout_enable = (p.flags & BUSY_LOCKOUT) != 0;
    // Family D plans leave the tag as "", which is ignored there.
    if constexpr (family::IS_A) {
        std::memset(ch.channel_tag, ' ', sizeof ch.channel_tag);
        std::memcpy(ch.channel_tag, p.tag, std::min(std::strlen(p.tag), sizeof ch.channel_tag));
    }
    if (p.flags & EMERGENCY_CH) {
        // The TX frequency is tested first: an emergency channel has to transmit, and the page's
        // own check is not asked about one that cannot.
        refuse_unless(p.tx != nullptr && ce::emergency_refusal(g, c) == 0, std::string("emergency channel ") + p.rx);
        ce::make_emergency_channel(g, c);
    }
    if constexpr (family::IS_D) {
        // PRI1 wins if a plan sets both bits.
        const int priority = p.flags & PRI1 ? 1 : p.flags & PRI2 ? 2 : 0;
        if (priority != 0) {
            refuse_unless(ce::priority_refusal(g, c, priority) == 0, std::string("priority channel ") + p.rx);
            ce::set_priority(g, c, priority);
        }
        // Outside the priority branch, so each family D channel gets it: on unless the plan says
        // NOT_MEMORY.
        ch.memory_channel = (p.flags & NOT_MEMORY) == 0;
    }
}

// GROUP NUMBER (family A) and CHANNEL NUMBER on page 4: the next group, then
// the next channel of it for each plan.
void add_group(std::initializer_list<ChannelPlan> channels) {
    show_memory_left(WITH_TAGS);
    // A negative result means there was no room. A new group already holds its first channel,
    // which is why the loop adds none for the first plan: five plans make four add_channel calls.
    const int g = ce::add_group();
    refuse_unless(g >= 0, "no room for a group");
    int c = 0;
    for (const ChannelPlan& p : channels) {
        if (c > 0) {
            show_memory_left(WITH_TAGS);
            // The index returned must be the next one in the group. Anything else means the
            // channel was not added where the plan expects it.
            refuse_unless(ce::add_channel(g) == c, "no room for a channel");
        }
        fill_channel(g, c++, p);
    }
}

void set_header(const char* name, const char* comment) {
    reset_program_header();
    // The base name is padded with blanks to its full length. It must be in place before the file
    // name is derived from it, and after the reset, which would wipe it.
    std::snprintf(program_header.program_base_name, sizeof program_header.program_base_name, "%-*.*s",
                  BASE_NAME_LENGTH, BASE_NAME_LENGTH, family::IS_A ? "DEMO-A" : "DEMO-D");
    derive_program_file_name();
    program_file_named = 1;
    set_header_text(program_header.name, name);
    set_header_text(program_header.address[0], "12 QUAY STREET");
    set_header_text(program_header.address[1], "PORTHAVEN 4021");
    set_header_text(program_header.telephone, "TEL 555 0134");
    set_header_text(program_header.comment[0], comment);
    set_header_text(program_header.comment[1], "DEMO PROGRAM, UHF 6.25 KHZ");
    set_header_text(program_header.comment[2], "MADE BY tools/qd6demo");
    // An empty text still fills the line with blanks.
    set_header_text(program_header.comment[3], "");
}

// ---- the two dealer programs -----------------------------------------------

void build_family_a() {
    // The header comes first, then pages 1 to 4 in order: tags need the menu index that add_menu
    // returns, and the channels need both menus.
    set_header("HARBOUR TAXIS AND FREIGHT", "3 GROUPS, 2 SELCALL MENUS");

    // Page 1.
    common_data.battery_save_enable = 1;
    common_data.battery_save_on_time = 2;  // 100 ms
    common_data.tx_timeout_time = 3;       // 60 s
    // Page 2: END OF TX TONE on the dispatch group, the ID memories.
    common_data.end_of_tx_tone[0] = 1;
    set_id_memory(1, SELCALL, "21001");
    set_id_memory(2, SELCALL, "32001");
    set_id_memory(3, DTMF, "5550134");
    set_id_memory(4, DTMF, "101");

    // Page 3: the dispatch menu with status and call tags, the yard pager.
    const int dispatch = add_menu({.tone_standard = CCIR, .tone_length = TONE_LENGTH_100_MS,
                                   .emergency_pager = EMERGENCY, .rx_id = "21001", .tx_id = "2100S",
                                   .rx_reset = "21009", .ack_to_call = "21000", .emergency = "21999"});
    add_status_tags(dispatch, {{0, "AVAIL"}, {1, "ON JOB"}, {2, "AT BASE"}, {3, "OFF DUTY"}});
    add_call_tags(dispatch, {{10, "BASE"}, {11, "CAR 11"}, {12, "CAR 12"}});
    // The second menu, named 2 in the channel rows. It has no emergency code, and none of its
    // channels is an emergency channel.
    const int yard = add_menu({.tone_standard = ZVEI, .tone_length = TONE_LENGTH_70_MS,
                               .emergency_pager = PAGER, .rx_id = "32001", .tx_id = "3200S",
                               .rx_reset = "", .ack_to_call = "", .emergency = ""});
    add_status_tags(yard, {{5, "LOADING"}, {6, "LOADED"}});
    add_call_tags(yard, {{20, "GATE"}, {21, "CRANE"}});

    // Page 4.
    add_group({
        {"451.12500", "456.12500", TONE_CTCSS, "88.5", "88.5", 1, "DISP RPT", EMERGENCY_CH | TX_TIMER},
        {"451.12500", "451.12500", TONE_CTCSS, "88.5", "88.5", 1, "DISP DIR", PLAIN},
        {"451.25000", "456.25000", TONE_DCS, "023", "023", 0, "OPS RPT", TX_TIMER | BUSY_LOCKOUT},
        {"451.37500", "451.37500", TONE_DCS, "754", "754", 0, "OPS TALK", PLAIN},
        {"451.50000", nullptr, TONE_NONE, "", "", 0, "WX INFO", PLAIN},
    });
    // Group 2 uses the yard menu on two channels. The DCS channel has menu 0, since DCS and
    // selcall together are refused.
    add_group({
        {"461.02500", "461.02500", TONE_CTCSS, "100.0", "100.0", 2, "YARD 1", PLAIN},
        {"461.05000", "461.05000", TONE_CTCSS, "103.5", "103.5", 2, "YARD 2", PLAIN},
        {"461.07500", "461.07500", TONE_DCS, "131", "131", 0, "GATE", BUSY_LOCKOUT},
        {"461.10000", "461.10000", TONE_CTCSS, "123.0", "123.0", 0, "CRANE", PLAIN},
    });
    // No selcall here. This group brings the total to 5 + 4 + 3 = 12 channels.
    add_group({
        {"467.56250", "467.56250", TONE_NONE, "", "", 0, "EVENT 1", PLAIN},
        {"467.58750", "467.58750", TONE_CTCSS, "67.0", "67.0", 0, "EVENT 2", PLAIN},
        {"467.61250", "467.61250", TONE_CTCSS, "71.9", "71.9", 0, "EVENT 3", PLAIN},
    });
}

void build_family_d() {
    // Same order as for family A, but without tags and ID memories and with a single group.
    set_header("CITY EVENTS SECURITY", "6 CHANNELS, 2 SELCALL MENUS");

    // Page 1.
    common_data.battery_save_enable = 1;
    common_data.battery_save_on_time = 2;  // 100 ms
    common_data.tx_timeout_time = 3;       // 60 s
    // Page 2: TX TONE ENABLE, the emergency beep and a 3 s switch timer.
    common_data.tx_tone_enable[0] = 1;
    common_data.emergency_beep = 1;
    // In units of 20 ms: 150 x 20 = 3000 ms.
    common_data.emergency_switch_timer = 150;

    // Page 3.
    add_menu({.tone_standard = CCIR, .tone_length = TONE_LENGTH_100_MS, .emergency_pager = EMERGENCY,
              .rx_id = "41001", .tx_id = "41000", .rx_reset = "41009", .ack_to_call = "41000",
              .emergency = "41999"});
    // Menu 2 has no emergency code. The emergency channel below uses menu 1, which has 41999.
    add_menu({.tone_standard = EEA, .tone_length = TONE_LENGTH_40_MS, .emergency_pager = EMERGENCY,
              .rx_id = "42001", .tx_id = "42000", .rx_reset = "", .ack_to_call = "", .emergency = ""});

    // Page 4: one group.
    add_group({
        {"460.12500", "465.12500", TONE_CTCSS, "131.8", "131.8", 1, "", PRI1 | TX_TIMER},
        {"460.15000", "465.15000", TONE_CTCSS, "131.8", "131.8", 1, "", PRI2 | TX_TIMER},
        {"460.17500", "460.17500", TONE_DCS, "265", "265", 0, "", BUSY_LOCKOUT},
        {"460.20000", "460.20000", TONE_CTCSS, "146.2", "146.2", 1, "", EMERGENCY_CH},
        {"460.22500", "460.22500", TONE_CTCSS, "146.2", "146.2", 2, "", PLAIN},
        {"460.25000", nullptr, TONE_NONE, "", "", 0, "", NOT_MEMORY},
    });
}

}  // namespace

// Must agree with the base name that set_header puts in the program.
const char* demo_file_name() { return family::IS_A ? "DEMO-A.ROM" : "DEMO-D.ROM"; }

void build_demo_program() {
    // A fixed date, so that building the demo on another day does not change the file.
    platform::set_today_for_tests(DEMO_DATE);
    // READ RADIO of a radio fresh from the factory.
    const qd6sim::Eeprom factory = qd6sim::factory_image();
    // The factory bytes come first, so whatever encode_image does not write keeps its factory
    // value.
    std::copy(factory.begin(), factory.end(), radio_image);
    // The simulator's factory radio carries family D's data-kind mark (1 at
    // 0x03E). A family A radio has none: its programmer never interprets or
    // writes 0x03B-0x03E, and qd6tool takes a program with the mark for
    // family D. The A demo is a family A radio's program.
    if constexpr (family::IS_A) radio_image[bytemap::DATA_KIND.offset] = 0x00;
    // Clears the model before the image is decoded into it. Both follow the patch of radio_image
    // above, so decoding sees the bytes of the right family.
    reset_whole_program();
    decode_image();
    if constexpr (family::IS_A)
        build_family_a();
    else
        build_family_d();
    // The add functions check the room before they add, so the last channel has not been counted
    // yet. This final look covers it.
    show_memory_left(WITH_TAGS);
    refuse_unless(!channel_memory_full && !selcall_memory_full, "the program does not fit");
    // Reached just when the program fits; after a refusal radio_image still holds the factory
    // image.
    encode_image();
}

int write_demo_file() {
    // A refusal leaves here as an exception, before a file is written. The return value is the
    // result of the write alone.
    build_demo_program();
    return write_program_file();
}

}  // namespace demo
