/*
 * Checks the decoded program held in the global records and gathers what is wrong as a list of
 * problems, each with the keys of the settings involved. check_program goes through the sections
 * in turn: table-driven settings are tested against their allowed values, then rules that tie
 * several settings together are tested through setting_rules. A finding does not stop the run, so
 * one pass gathers the problems of every section. Apart from this, repairs_of_reading compares the
 * image read from a radio with the one that would be sent, and display_key turns keys into
 * readable labels.
 */
#include "tool/findings.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/setting_rules.hpp"
#include "tool/settings.hpp"

namespace st = setting_texts;
namespace sr = setting_rules;

namespace tool {

namespace {

void report(Problems& out, std::vector<std::string> keys, std::string text, std::string message, std::string allowed = "") {
    out.push_back({0, std::move(keys), std::move(text), std::move(message), std::move(allowed)});
}

// A broken rule: its text, then `more` ("needs an AUTOMATIC ID CODE") and what is allowed.
void find_rule(Problems& out, std::vector<std::string> keys, std::string text, sr::Rule r, const std::string& more = "",
               std::string allowed = "") {
    // Callers pass the result of a check without looking at it first; ok adds nothing to the list.
    if (r == sr::Rule::ok) return;
    report(out, std::move(keys), std::move(text), sr::rule_text(r) + (more.empty() ? "" : ", " + more), std::move(allowed));
}

// Looks the value up in the list of allowed ones instead of comparing it with a lowest and a
// highest, so a gap between two allowed values counts as out of range too.
bool in_range(const Scalar& s, int v) {
    const std::vector<int> allowed = allowed_values(s);
    return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

// The prefix turns a setting's short key into its full one, and the target says which menu or
// channel the getters read; factory, common and DTMF settings use the default.
void check_scalars(Problems& out, const std::string& prefix, const std::vector<Scalar>& scalars,
                   const Target& target = PROGRAM) {
    for (const Scalar& s : scalars) {
        // Settings with a parse function, those only shown and those without a getter are passed
        // over here; codes, frequencies and tones get checks of their own further down.
        if (s.parse || s.shown_only || !s.get) continue;
        const int v = s.get(target);
        if (!in_range(s, v)) report(out, {prefix + s.key}, value_text(s, v), "out of range", allowed_text(s));
    }
}

// Takes a frequency in units of 10 Hz: 16000000 gives 160.00000.
std::string mhz(uint32_t f) {
    char t[32];
    std::snprintf(t, sizeof t, "%3.5lf", f / 100000.0);
    return t;
}

// The qualified call reaches the bool version below, not this function itself. A rule other than
// limit_error gets the raster text, even ok, for which find_rule then drops it.
std::string frequency_allowed(sr::Rule r) { return tool::frequency_allowed(r == sr::Rule::limit_error); }

}  // namespace

// The raster is in units of 10 Hz, like the frequencies: 1250 is shown as 12.50 kHz.
std::string frequency_allowed(bool limit_error) {
    char t[96];
    if (limit_error)
        std::snprintf(t, sizeof t, "%s to %s MHz", mhz(band_low_limit()).c_str(), mhz(band_high_limit()).c_str());
    else
        std::snprintf(t, sizeof t, "multiples of %.2f kHz", channel_raster() / 100.0);
    return t;
}

namespace {

void check_factory(Problems& out) {
    check_scalars(out, "factory.", factory_sections()[0].scalars);
    // INITIAL PROGRAM sets the synthesiser values with the band and step;
    // decoding takes the step back from the reference divider.
    const InitialData saved = initial_data;
    // This works on the global initial_data, so the stored record is saved before and put back
    // once the computed values are copied out. Without that the check would alter the program it
    // examines, and later checks such as those on tx_b_delay would read the altered record.
    set_synthesiser_values();
    const InitialData table = initial_data;
    initial_data = saved;
    const struct {
        const char* key;
        uint32_t have, want;
    } synth[] = {{"band_offset_steps", saved.band_offset_steps, table.band_offset_steps},
                 {"reference_divider", saved.reference_divider, table.reference_divider},
                 {"if_offset_word", saved.if_offset_word, table.if_offset_word}};
    // The band and channel step are named along with the value, since a mismatch can come from
    // either side.
    for (const auto& s : synth)
        if (s.have != s.want)
            report(out, {std::string("factory.") + s.key, "factory.frequency_range", "factory.channel_step"}, std::to_string(s.have),
                 "INITIAL PROGRAM sets " + std::to_string(s.want) + " for this band and channel step");
}

void check_common(Problems& out) {
    for (const Section& sec : common_sections()) check_scalars(out, "common.", sec.scalars);
    const CommonData& c = common_data;
    // The scan speed and off time rules depend on this factory value, which is why their findings
    // name factory.tx_b_delay as well.
    const int delay = initial_data.tx_b_delay;
    char text[8];
    st::show_scan_speed(c.scan_speed, text);
    find_rule(out, {"common.scan_speed", "factory.tx_b_delay"}, std::string(text), sr::scan_speed_check(c.scan_speed, delay));
    // The off time is held to its rule only while battery save is on. The on time counts steps of
    // 50, so a stored 3 is reported as 150 below.
    if (c.battery_save_enable == 1) {
        st::show_off_time(c.battery_save_off_time, text);
        find_rule(out, {"common.off_time", "factory.tx_b_delay"}, text, sr::off_time_check(c.battery_save_off_time, delay));
    }
    // The radio takes an on time of 0 as battery save off.
    if (c.battery_save_enable == 1 && c.battery_save_on_time == 0)
        report(out, {"common.on_time", "common.battery_save_enable"}, "0",
               "the radio takes 0 as BATTERY SAVE ENABLE OFF", "50 to 1500 while it is ON");
    // What encoding repairs: the radio gets these whatever the program says.
    if (c.battery_save_enable == 0 && c.battery_save_on_time != 0)
        report(out, {"common.on_time", "common.battery_save_enable"}, std::to_string(c.battery_save_on_time * 50),
               "written as 0 while BATTERY SAVE ENABLE is OFF");
    if (c.ctcss_reverse_tone != 0)
        report(out, {"common.ctcss_reverse_tone"}, "ON", "the radio is always sent OFF");
    if (program_family().has_aux_channel) {
        // Only the first group is looked at, and it must be filled up to the channel limit,
        // because the AUX channel is the last one: with a limit of 16, a group of 15 channels is
        // reported.
        if (c.a_position == 2 && groups[0].channel_count < program_family().channel_limit)
            report(out, {"common.a_position", "groups"}, "AUX CH", "needs the AUX channel (channel 16)");
    }
}

void check_dtmf(Problems& out) {
    for (const Section& sec : dtmf_sections()) {
        // The settings of this section have a key level of their own, while the other sections sit
        // directly under dtmf.
        const bool own_map = std::string(sec.key) == "end_of_tx_tone";
        check_scalars(out, own_map ? "dtmf.end_of_tx_tone." : "dtmf.", sec.scalars);
    }
    if (program_family().edits_id_memories) {
        for (int i = 0; i < ID_MEMORY_COUNT; ++i) {
            const IdMemory& m = dtmf_data.id_memory[i];
            const std::string key = "dtmf.id_memories." + std::to_string(i) + ".code";
            const std::string text = fixed_text(m.code, sizeof m.code);
            const bool selcall = m.code_format == 0;
            // The format decides the limit and the alphabet: format 0 is a selcall code of up to 8
            // characters, any other a DTMF code of up to 16.
            const int n = sr::id_memory_code_length(m.code, selcall ? 8 : 16, selcall);
            const bool too_long = selcall && text.size() > 8;
            // An empty memory is fine. Otherwise the counted length must equal the length of the
            // stored text, so a code that is valid only in its first part is caught; the test for
            // a negative count comes before the cast to an unsigned size.
            if (!text.empty() && (n < 0 || too_long || text[0] == (selcall ? 'F' : 'A') ||
                                  static_cast<size_t>(n) != text.size()))
                report(out, {key, "dtmf.id_memories." + std::to_string(i) + ".format"}, text,
                       "INPUT ERROR",
                       selcall ? "up to 8 of 0-9, A-D, F, G (not one alone, not F first)"
                               : "up to 16 of 0-9, A, E, F (not A first)");
        }
    }
}

// Describes what code_allowed's caller tested, so it has to be kept in step with the code checks
// in setting_rules. The remark on S appears only for kinds whose alphabet contains it.
std::string code_allowed(sr::CodeKind kind, bool dtmf) {
    if (dtmf) return "up to 16 of 0123456789AEF, not beginning with A (NO TONE)";
    std::string s = std::string("up to 8 of ") + sr::selcall_code_alphabet(kind) +
                    ", at least two, not beginning with F (NO TONE)";
    if (std::strchr(sr::selcall_code_alphabet(kind), 'S')) s += ", S only last";
    if (kind == sr::CodeKind::rx_id_number) s += ", not the group tone's digit";
    return s;
}

void check_menu(Problems& out, int m) {
    SelcallMenu& menu = selcall_menus[m];
    const std::string prefix = "selcall.menus." + std::to_string(m + 1) + ".";
    check_scalars(out, prefix, menu_scalars(), menu_target(m));
    int kind = 0;
    for (const CodeSetting& c : code_settings()) {
        // The position in code_settings() is the kind, so that table must keep the order of the
        // CodeKind enumerators. The count goes up before empty codes are skipped; otherwise the
        // codes after an empty one would be checked as the wrong kind.
        const sr::CodeKind code = static_cast<sr::CodeKind>(kind++);
        const char* chars = c.chars(menu);
        const std::string text = fixed_text(chars, c.length);
        if (text.empty()) continue;
        const bool dtmf = c.format && *c.format(menu) == 1;
        // The stored characters need not end in a zero. The zero-filled buffer of 17 supplies one,
        // which holds as long as no code field is longer than 16.
        char buf[17] = {};
        std::memcpy(buf, chars, static_cast<size_t>(c.length));
        int n = 0;
        sr::Rule r = dtmf ? sr::dtmf_code_check(buf, &n) : sr::selcall_code_check(code, buf, common_data.group_tone, &n);
        // A check may pass after reading only part of the field. If it counted 3 characters and
        // the text has 5, the code is reported as an input error.
        if (r == sr::Rule::ok && (n < 0 || static_cast<size_t>(n) != text.size())) r = sr::Rule::input_error;
        std::vector<std::string> keys = {prefix + c.key};
        if (c.format) keys.push_back(prefix + c.key + "_format");
        if (code == sr::CodeKind::rx_id_number) keys.push_back("common.group_tone");
        find_rule(out, keys, text, r, "", code_allowed(code, dtmf));
    }
    // A menu may pick the USER standard only when the program holds a USER tone table; the tones
    // themselves are checked once, in check_user_tones.
    if (menu.selcall_tone_standard == bytemap::USER_TONE_STANDARD && user_tone_menu == NOT_SET)
        report(out, {prefix + "selcall_tone_standard", "selcall.user_tones"}, "USER",
               "needs the 15 USER tones (selcall user_tones), one for each digit 0 to E");
    // The mask keeps the label's index within 0 to 3, while the rule is given the stored value
    // unmasked.
    find_rule(out, {prefix + "auto_ident_format", prefix + "automatic_id_code"}, trim(st::AUTO_IDENT_FORMATS[menu.auto_ident_format & 3]),
              sr::auto_ident_check(menu, menu.auto_ident_format), "needs an AUTOMATIC ID CODE");
    find_rule(out, {prefix + "auto_ident_after_tx_call", prefix + "automatic_id_code"}, menu.auto_ident_after_tx_call ? "ON" : "OFF",
              sr::auto_ident_check(menu, menu.auto_ident_after_tx_call), "needs an AUTOMATIC ID CODE");
    find_rule(out, {prefix + "autocall_repeat_enable", prefix + "autocall_enable", prefix + "ack_to_call_code"},
              menu.autocall_repeat_enable ? "ON" : "OFF", sr::autocall_repeat_check(menu, menu.autocall_repeat_enable));
    find_rule(out, {prefix + "post_lead_tone_gap", prefix + "lead_tone_number"}, menu.post_lead_tone_gap ? "ON" : "OFF",
              sr::post_lead_tone_gap_check(menu, menu.post_lead_tone_gap), "needs a LEAD TONE NUMBER");
    if (program_family().has_selcall_tags) {
        // Tags of all menus share one array, so those of this menu are picked out by its 1-based
        // number. Each kind has its own set of seen numbers: status tag 5 and call tag 05 may
        // stand together, but a second status tag 5 is reported.
        for (uint8_t kind_of_tag : {uint8_t{0}, uint8_t{1}}) {
            std::set<int> seen;
            const int highest = kind_of_tag == 0 ? 9 : 99;
            for (const Tag& t : tags) {
                if (t.menu_number != m + 1 || t.kind != kind_of_tag) continue;
                char number[8];
                std::snprintf(number, sizeof number, kind_of_tag == 0 ? "%d" : "%02d", t.number);
                const std::string key = prefix + (kind_of_tag == 0 ? "status_tags." : "call_tags.") + number;
                if (t.number > highest)
                    report(out, {key}, number, "INPUT ERROR", "numbers 0 to " + std::to_string(highest));
                else if (!seen.insert(t.number).second)
                    report(out, {key}, number, "the number has a tag already");
            }
        }
    }
}

void check_user_tones(Problems& out) {
    if (user_tone_menu == NOT_SET) return;
    for (int d = 0; d < USER_TONE_COUNT; ++d) {
        const std::string key = "selcall.user_tones." + std::to_string(d + 1);
        const uint8_t t = user_tones[d];
        // An index outside the table must not get past this point, because it is used below to
        // look up the tone's frequency text.
        if (t >= st::USER_TONE_INDEXES) {
            report(out, {key}, std::to_string(t), "out of range", "the tone frequencies of the USER table");
            continue;
        }
        // Only the later of two equal tones is reported, under its own digit.
        if (sr::user_tone_repeats(user_tones, d, t))
            report(out, {key}, trim(st::SELCALL_TONE_FREQUENCIES[t]),
                   std::string(sr::rule_text(sr::Rule::set_user_frequency)) + ", a tone of an earlier digit");
    }
}

// Both g and c count from 0, while the keys and messages count from 1.
void check_channel(Problems& out, int g, int c) {
    const ChannelRecord& ch = groups[g].channels[c];
    const std::string prefix = "groups." + std::to_string(g + 1) + ".channels." + std::to_string(c + 1) + ".";
    check_scalars(out, prefix, channel_scalars(), channel_target(g, c));
    // The marker for an unset frequency is tested before any conversion, since it is not a number
    // of steps. A missing RX frequency is a problem; a missing TX frequency is allowed, but rules
    // out the settings below that need one.
    if (ch.rx_frequency_steps == NO_FREQUENCY) {
        report(out, {prefix + "rx_frequency"}, "", "not set; the channel page shows and stores " + mhz(band_low_limit()));
    } else {
        const uint32_t f = frequency_of_steps(ch.rx_frequency_steps);
        const sr::Rule r = sr::frequency_check(f);
        find_rule(out, {prefix + "rx_frequency"}, mhz(f), r, "", frequency_allowed(r));
    }
    const bool tx = ch.tx_frequency_steps != NO_FREQUENCY;
    if (tx) {
        const uint32_t f = frequency_of_steps(ch.tx_frequency_steps);
        const sr::Rule r = sr::frequency_check(f);
        find_rule(out, {prefix + "tx_frequency"}, mhz(f), r, "", frequency_allowed(r));
    }
    const bool dcs = ch.tone_select == TONE_DCS;
    // An index equal to the table's count still passes. The larger of the two indexes is shown, so
    // RX 3 with TX 200 reports 200. A tone kind that is neither CTCSS nor DCS is measured against
    // the CTCSS table here and reported as unknown below.
    const int top = dcs ? DCS_CODE_COUNT : CTCSS_TONE_COUNT;
    const std::string tone_key = prefix + (dcs ? "rx_dcs" : "rx_ctcss");
    if (ch.tone_select != TONE_NONE && (ch.rx_tone_index > top || ch.tx_tone_index > top))
        report(out, {tone_key}, std::to_string(std::max(ch.rx_tone_index, ch.tx_tone_index)), "not in the tone table");
    if (ch.tone_select != TONE_NONE && ch.tone_select != TONE_CTCSS && ch.tone_select != TONE_DCS)
        report(out, {tone_key}, std::to_string(ch.tone_select), "unknown tone kind");
    if (dcs) find_rule(out, {prefix + "selcall_menu", prefix + "rx_dcs"}, "ON", sr::tone_select_check(ch, TONE_DCS));
    // The stored menu number counts from 0: with two menus, a stored 2 is reported as menu 3, with
    // OFF or 1 to 2 allowed. Without menus, only OFF is.
    if (ch.selcall_enable && ch.selcall_menu_number >= selcall_menu_count)
        report(out, {prefix + "selcall_menu", "selcall.menus"}, std::to_string(ch.selcall_menu_number + 1),
               "menu " + std::to_string(ch.selcall_menu_number + 1) + " does not exist",
               "OFF" + (selcall_menu_count ? ", 1 to " + std::to_string(selcall_menu_count) : std::string()));
    find_rule(out, {prefix + "tx_inhibit_timer", prefix + "tx_timer"}, ch.tx_inhibit_timer_enable ? "ON" : "OFF",
              sr::tx_inhibit_timer_check(ch, ch.tx_inhibit_timer_enable));
    if (ch.tx_high_power_inhibit && !tx)
        report(out, {prefix + "tx_high_power_inhibit", prefix + "tx_frequency"}, "ON", "", "only with a TX frequency");
    if (ch.emergency_channel_flag) {
        if (!tx)
            report(out, {prefix + "emergency_channel", prefix + "tx_frequency"}, "ON", "", "only with a TX frequency");
        std::vector<std::string> keys = {prefix + "emergency_channel", prefix + "selcall_menu", "selcall.menus"};
        // With selcall on, the emergency code settings of the channel's menu are named as well, so
        // that the finding also points to the menu.
        if (ch.selcall_enable) {
            const std::string menu = "selcall.menus." + std::to_string(ch.selcall_menu_number + 1) + ".";
            keys.insert(keys.end(), {menu + "emergency_code", menu + "emergency_code_format", menu + "emergency_pager_select"});
        }
        find_rule(out, keys, "ON", sr::emergency_check(g, c));
    }
    if (program_family().has_aux_channel) {
        // The AUX channel is the last possible one, at index 15 when the limit is 16.
        const int aux = program_family().channel_limit - 1;
        if (c == aux && program_family().has_priority_channels && (ch.pri1_channel_flag || ch.pri2_channel_flag))
            report(out, {prefix + "priority_channel"}, ch.pri1_channel_flag ? "PRI1" : "PRI2", "the AUX channel cannot be a priority channel");
        if (c == aux && program_family().has_memory_channel_mask && ch.memory_channel)
            report(out, {prefix + "memory_channel"}, "ON", "the AUX channel cannot be a memory channel");
    }
}

void check_groups(Problems& out) {
    // The stored counts can exceed the arrays, so both loops are clamped to the array sizes. The
    // total still adds up the unclamped channel counts, so that an excess is reported and not
    // hidden.
    const int n = std::min<int>(group_count, GROUP_RECORDS);
    int total = 0;
    for (int g = 0; g < n; ++g) {
        const GroupRecord& gr = groups[g];
        const std::string prefix = "groups." + std::to_string(g + 1);
        total += gr.channel_count;
        if (gr.channel_count == 0) report(out, {prefix, "groups"}, "0", "a group without channels");
        if (gr.channel_count > program_family().channel_number_limit)
            report(out, {prefix, "groups"}, std::to_string(gr.channel_count),
                   "too many channels", std::to_string(program_family().channel_number_limit));
        // The emergency channel counts from 1, so 0 is as wrong as a number past the last channel.
        // NOT_SET means the group has none and is ruled out first.
        if (gr.emergency_channel != NOT_SET && (gr.emergency_channel == 0 || gr.emergency_channel > gr.channel_count))
            report(out, {prefix, "groups"}, std::to_string(gr.emergency_channel), "the emergency channel does not exist");
        for (int c = 0; c < std::min<int>(gr.channel_count, CHANNELS_PER_GROUP); ++c) check_channel(out, g, c);
    }
    // This limit covers all groups together; the one in the loop applies to a single group.
    if (total > program_family().channel_limit)
        report(out, {"groups"}, std::to_string(total),
               "too many channels", std::to_string(program_family().channel_limit) + " in all");
    // Groups and menus compete for the same memory, so a program can keep every count limit and
    // still be too big.
    const int bytes = sr::program_bytes();
    if (bytes > IMAGE_SIZE)
        report(out, {"groups", "selcall.menus"}, std::to_string(bytes) + " bytes",
             "more than the memory holds: " + std::to_string(IMAGE_SIZE) + " bytes");
    if (total_status_tags + total_call_tags > MAX_TAGS)
        report(out, {"selcall.menus"}, std::to_string(total_status_tags + total_call_tags),
               "too many tags", std::to_string(MAX_TAGS));
}

}  // namespace

// Reads only the program in memory, so it must be decoded and its family set beforehand. Findings
// come in the order of the calls, and an empty list means that no rule was found broken.
Problems check_program() {
    Problems out;
    check_factory(out);
    check_common(out);
    check_dtmf(out);
    for (int m = 0; m < std::min<int>(selcall_menu_count, MAX_SELCALL_MENUS); ++m) check_menu(out, m);
    check_user_tones(out);
    check_groups(out);
    return out;
}

// Gives one warning for each byte that differs between the image read and the image to be sent.
// The key names the row of 16 bytes and the text the byte itself: 0x123 is filed under raw.0x120.
Problems repairs_of_reading() {
    uint8_t sent[IMAGE_SIZE];
    image_as_sent(sent);
    Problems out;
    for (int a = 0; a < IMAGE_SIZE; ++a) {
        if (sent[a] == radio_image[a]) continue;
        char row[8], text[40];
        std::snprintf(row, sizeof row, "0x%03X", a & ~0xF);
        std::snprintf(text, sizeof text, "byte 0x%03X %02X", a, radio_image[a]);
        char sent_text[8];
        std::snprintf(sent_text, sizeof sent_text, "%02X", sent[a]);
        Problem p{0, {std::string("raw.") + row}, text,
                  std::string("warning: read as the programmers read it, the radio is sent ") + sent_text};
        // Set explicitly because these differences are warnings, unlike the findings made through
        // report.
        p.kind = Problem::Kind::warning;
        out.push_back(std::move(p));
    }
    return out;
}

// Replaces the numbered start of a key with words: groups.1.channels.4.rx_ctcss becomes "group 1
// channel 4 rx_ctcss". A key that fits no pattern comes back unchanged.
std::string display_key(const std::string& key) {
    // The channel patterns stand before the group ones, which would otherwise take the start of a
    // channel key and leave "channels.4." in the label. The patterns ending in $ serve keys of a
    // whole channel or group, as compare_values passes them.
    static const std::regex parts[] = {std::regex("^groups\\.(\\d+)\\.channels\\.(\\d+)\\."),
                                       std::regex("^groups\\.(\\d+)\\.channels\\.(\\d+)$"),
                                       std::regex("^groups\\.(\\d+)\\."), std::regex("^groups\\.(\\d+)$"),
                                       std::regex("^selcall\\.menus\\.(\\d+)\\."), std::regex("^dtmf\\.id_memories\\.(\\d+)\\.")};
    // Matched with the patterns by position, so an entry added to one array needs its partner at
    // the same place in the other.
    static const char* with[] = {"group $1 channel $2 ", "group $1 channel $2", "group $1 ", "group $1", "menu $1 ",
                                 "memory $1 "};
    std::string s = key;
    for (size_t i = 0; i < std::size(parts); ++i) s = std::regex_replace(s, parts[i], with[i]);
    return s;
}

}  // namespace tool
