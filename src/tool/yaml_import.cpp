/*
 * Reads a program written as YAML into the program in memory and returns the errors and notes,
 * each with the file line it belongs to. Importer::run first records the present program as text,
 * then walks the sections in a fixed order: a value that reads as before is left alone, a changed
 * one is parsed and stored at once, and settings that depend on it follow unless the file states
 * them. The rules are checked after the sections, and raw bytes come last. import_setting sends
 * one changed value down the same path; yaml_family just reads the family letter.
 */
#include "tool/yaml_import.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include "family/family.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "image/setting_rules.hpp"
#include "storage/program_file.hpp"
#include "tool/findings.hpp"
#include "tool/program_tree.hpp"
#include "tool/settings.hpp"
#include "tool/yaml_export.hpp"

namespace st = setting_texts;
namespace sr = setting_rules;

namespace tool {

namespace {

std::string finding_signature(const Problem& f);

// The entry of a list whose number (group, channel, menu, memory) is `id`.
YAML::Node list_entry(const YAML::Node& list, const std::string& id) {
    // An entry is found by the number it states, not by its place: "3" in a list of groups finds
    // the entry with group: 3 wherever it stands, and the first of two with the same number.
    // Entries are read through a const reference, which keeps a missing key from being added to
    // them.
    for (const YAML::Node& entry : list) {
        if (!entry.IsMap()) continue;
        for (const char* k : {"group", "channel", "menu", "memory"})
            if (entry[k] && entry[k].IsScalar() && entry[k].Scalar() == id) return entry;
    }
    if (id.empty() || !std::all_of(id.begin(), id.end(), ::isdigit)) return YAML::Node(YAML::NodeType::Undefined);
    const size_t n = std::stoul(id);  // a list of values: user_tones.1 is the first
    return n >= 1 && n <= list.size() && list[n - 1].IsScalar() ? list[n - 1] : YAML::Node(YAML::NodeType::Undefined);
}


int line_of(const YAML::Node& n) { return n.Mark().line >= 0 ? n.Mark().line + 1 : 0; }

// Holds what one run needs: the program's texts before it, the lines of the keys read, and the
// keys changed or refused. The values themselves go straight into the program's globals
// (initial_data, common_data, selcall_menus, groups and so on), so an error leaves the values
// already stored in place. Use a new object for each run, as these sets are not cleared.
class Importer {
public:
    // Only `key` is taken as stated (one setting on a program exported whole).
    explicit Importer(std::string only = "") : only_(std::move(only)) {}
    Problems run(const YAML::Node& root, bool rules);
    // With a changed key outside "header." the model counts as changed, even if that key's value
    // was then refused, as changed_ is filled before the value is checked.
    bool model_changed() const {
        return std::any_of(changed_.begin(), changed_.end(), [](const std::string& k) { return k.rfind("header.", 0) != 0; });
    }

private:
    std::map<std::string, std::string> base_;  // key -> text, of the program before
    // Key to line, counted from 1, for the values met so far; line_for falls back to root_line_
    // for a key not here.
    std::map<std::string, int> lines_;
    // Keys whose given value differs from the program's, and "groups" or "selcall.menus" when the
    // lists themselves changed.
    std::set<std::string> changed_;
    Problems errors_;
    std::set<std::string> refused_;  // keys whose value was refused as read
    int root_line_ = 0;
    // The whole document, kept so that stated() can look up keys in sections not yet read.
    YAML::Node root_;
    std::string only_;
    // The findings of the program before: what it broke already is not the file's.
    std::set<std::string> base_findings_;
    bool band_or_step_changed_ = false;
    bool kept_channel_ = false;  // the channel being read was one of the base's

    // At the line of the value that brought the change.
    void note(const std::string& key, const std::string& value, const std::string& message, const std::string& cause) {
        // A note takes the line of its cause, as the value it tells of may have no line in the
        // file. Unlike error() it leaves refused_ alone, so the rules are still checked for the
        // key.
        errors_.push_back({line_for(cause), problem_keys(display_key(key)), value, message, "", Problem::Kind::note});
    }
    int line_for(const std::string& key) const {
        auto l = lines_.find(key);
        return l != lines_.end() ? l->second : root_line_;
    }
    // Whether the file gives `key` ("common.on_time") at all.
    bool stated(const std::string& key) const;

    // `allowed`: what the value may be instead ("A, D").
    void error(const std::string& key, const std::string& value, const std::string& message, const std::string& allowed = "") {
        // report_findings skips the keys entered here, so a bad value is not reported a second
        // time by a rule.
        refused_.insert(key);
        errors_.push_back({line_for(key), problem_keys(display_key(key)), value, message, allowed});
    }
    bool has_base(const std::string& key) const { return base_.count(key) != 0; }

    // The text of a value node; an error for a map or list where a value belongs.
    std::optional<std::string> text(const YAML::Node& n, const std::string& key);
    // Records the value's line and whether it differs from the program's own;
    // true when it is to be applied.
    bool differs(const YAML::Node& n, const std::string& key, std::string* out);
    void known_keys(const YAML::Node& map, const std::string& prefix, const std::set<std::string>& known);
    bool is_map(const YAML::Node& n, const std::string& key);
    bool is_seq(const YAML::Node& n, const std::string& key, size_t most);

    void scalar(const YAML::Node& map, const std::string& prefix, const Scalar& s, const Target& target);
    void scalars(const YAML::Node& map, const std::string& prefix, const std::vector<Scalar>& list,
                 const Target& target = PROGRAM);
    void header(const YAML::Node& h);
    void header_line(const YAML::Node& n, const std::string& key, HeaderText& t);
    void factory(const YAML::Node& f);
    void common(const YAML::Node& c);
    void dtmf(const YAML::Node& d);
    void id_memories(const YAML::Node& list);
    void selcall(const YAML::Node& s);
    void user_tones_of(const YAML::Node& list);
    void menu(const YAML::Node& m, int index, int base_count);
    void code(const YAML::Node& m, const std::string& prefix, const CodeSetting& c, sr::CodeKind kind, SelcallMenu& menu);
    bool tags_of(const YAML::Node& m, const std::string& prefix, uint8_t kind, std::vector<Tag>& out, int menu);
    void groups_of(const YAML::Node& list);
    void channel(const YAML::Node& ch, const std::string& prefix, const Target& target);
    void frequency(const YAML::Node& ch, const std::string& prefix, const char* key, bool tx, ChannelRecord& c);
    void tones(const YAML::Node& ch, const std::string& prefix, ChannelRecord& c);
    void channel_tag(const YAML::Node& ch, const std::string& prefix, ChannelRecord& c);
    void report_findings();
    void raw_bytes(const YAML::Node& r);
    bool raw_row(const std::string& key, const std::string& address, const std::string& text, const bool* written);
    void band_follow_ups(const InitialData& before);
    void delay_follow_ups(uint8_t delay_before);
    void battery_follow_ups(uint8_t enable_before);
    void user_tone_follow_ups(const uint8_t* standards_before, int menus_before);
    void unique_channels(int g);
    int moved_from(const YAML::Node& entry, const char* id_key, const std::string& key, int place, int base_count,
                   std::map<int, std::string>& taken);
    void channel_as_base(int g, int c, const std::string& prefix);

    std::vector<std::vector<Tag>> menu_tags_;  // tags per menu after the import
    // The base's menus and their tags, which an entry may take by number.
    std::vector<SelcallMenu> base_menus_;
    std::vector<std::vector<Tag>> base_menu_tags_;
    std::map<int, std::string> menus_taken_;
    std::vector<int> menu_moved_to_;  // per base menu: its place in the file, -1 when left out
    void menu_references_follow(int count);
    bool tags_changed_ = false;
};

std::optional<std::string> Importer::text(const YAML::Node& n, const std::string& key) {
    if (n.IsScalar()) return characters_as_bytes(n.Scalar());
    // A key with nothing after it gives the empty text, a value like any other: a bare `code:`
    // clears the code.
    if (n.IsNull()) return std::string();
    lines_.emplace(key, line_of(n));
    error(key, "", "a value is expected here");
    return std::nullopt;
}

bool Importer::differs(const YAML::Node& n, const std::string& key, std::string* out) {
    // The line is kept even for an unchanged value: a rule broken by another change may have to
    // point here.
    lines_[key] = line_of(n);
    std::optional<std::string> t = text(n, key);
    if (!t) return false;
    *out = *t;
    // *out is filled by now, also when the answer is false; tones() relies on that to know the
    // text of each tone key given. A key the base does not have counts as changed.
    auto b = base_.find(key);
    if (b != base_.end() && b->second == *t) return false;
    changed_.insert(key);
    return true;
}

// An unknown key is an error but stops nothing: the known keys beside it are still read by the
// caller.
void Importer::known_keys(const YAML::Node& map, const std::string& prefix, const std::set<std::string>& known) {
    for (const auto& kv : map) {
        const std::string k = kv.first.Scalar();
        if (known.count(k)) continue;
        lines_[prefix + k] = line_of(kv.first);
        error(prefix + k, "", "unknown key");
    }
}

// A section with nothing under it, such as a bare `common:`, reads as null and is refused here; to
// leave a section alone the file omits its key.
bool Importer::is_map(const YAML::Node& n, const std::string& key) {
    if (n.IsMap()) return true;
    lines_[key] = line_of(n);
    error(key, "", "a map of keys is expected here");
    return false;
}

bool Importer::is_seq(const YAML::Node& n, const std::string& key, size_t most) {
    lines_[key] = line_of(n);
    if (!n.IsSequence()) {
        error(key, "", "a list is expected here");
        return false;
    }
    // A list that is too long is refused whole, not cut to its first entries.
    if (n.size() > most) {
        error(key, std::to_string(n.size()) + " entries", "", "at most " + std::to_string(most));
        return false;
    }
    return true;
}

void Importer::scalar(const YAML::Node& map, const std::string& prefix, const Scalar& s, const Target& target) {
    if (s.shown_only || !s.set || !map[s.key]) return;
    const std::string key = prefix + s.key;
    lines_[key] = line_of(map[s.key]);
    const std::optional<std::string> given = text(map[s.key], key);
    // Compared with the value as it reads now, after the values it depends
    // on (a hold time after the speed): the same text may be another value.
    if (!given || *given == value_text(s, s.get(target))) return;
    // Entered before the text is parsed, so a refused value counts as changed too. The setting
    // keeps its old value then, as set() is not reached.
    changed_.insert(key);
    const std::string t = *given;
    const std::optional<int> v = value_of_text(s, t);
    if (!v)
        error(key, t, "", "" + allowed_text(s));
    else
        s.set(target, *v);
}

void Importer::scalars(const YAML::Node& map, const std::string& prefix, const std::vector<Scalar>& list,
                       const Target& target) {
    // Read in the order of the settings table, not of the file, so a setting that others depend on
    // can stand before them there.
    for (const Scalar& s : list) scalar(map, prefix, s, target);
}

void Importer::header_line(const YAML::Node& n, const std::string& key, HeaderText& t) {
    std::string value;
    if (!differs(n, key, &value)) return;
    if (value.size() > static_cast<size_t>(HEADER_TEXT_LENGTH)) {
        error(key, value, "", "at most " + std::to_string(HEADER_TEXT_LENGTH) + " characters");
        return;
    }
    // A header text is one record of the .ROM file: a line break or a Ctrl-Z
    // in it would end the record and leave a file that no longer reads.
    if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        error(key, value, "", "one line of text, without control characters");
        return;
    }
    // Padded with spaces to the full length and closed with a zero, so nothing of a longer old
    // text remains.
    std::memset(t, ' ', HEADER_TEXT_LENGTH);
    std::memcpy(t, value.data(), value.size());
    t[HEADER_TEXT_LENGTH] = '\0';
}

void Importer::header(const YAML::Node& h) {
    if (!is_map(h, "header")) return;
    known_keys(h, "header.", {"name", "address", "telephone", "comment"});
    if (h["name"]) header_line(h["name"], "header.name", program_header.name);
    if (h["telephone"]) header_line(h["telephone"], "header.telephone", program_header.telephone);
    const struct {
        const char* key;
        HeaderText* lines;
        size_t count;
    } lists[] = {{"address", program_header.address, ADDRESS_LINES}, {"comment", program_header.comment, COMMENT_LINES}};
    for (const auto& l : lists) {
        if (!h[l.key]) continue;
        const std::string key = std::string("header.") + l.key;
        if (!is_seq(h[l.key], key, l.count)) continue;
        // Runs over the fixed number of lines, not the file's: a line past the end of the given
        // list is read as empty. A file giving two address lines therefore blanks any later ones,
        // while leaving out `address` keeps them all.
        for (size_t i = 0; i < l.count; ++i) {
            const std::string k = key + "." + std::to_string(i + 1);
            if (i < h[l.key].size())
                header_line(h[l.key][i], k, l.lines[i]);
            else
                header_line(YAML::Node(""), k, l.lines[i]);
        }
    }
}

// Follows the key part by part: "groups.3.channels.5.selcall_menu" goes into groups, the entry
// with group: 3, its channels, the entry with channel: 5 and then its selcall_menu. The numbers
// are those the file states, not places in its lists. It reads the document alone, so it may ask
// about sections that run() has not come to yet.
bool Importer::stated(const std::string& key) const {
    // import_setting passes a whole export, where the other keys are present too; just the one
    // being set counts, so the settings that follow from it may still move.
    if (!only_.empty()) return key == only_;
    YAML::Node n;
    // reset() points n at another node. Plain assignment would write through n into the document.
    n.reset(root_);
    for (size_t from = 0;;) {
        const size_t dot = key.find('.', from);
        const std::string part = key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        // Looked up through a const reference, as operator[] on a non-const map node would add the
        // missing key to root_.
        const YAML::Node& here = n;
        const YAML::Node next = here.IsSequence() ? list_entry(here, part) : here.IsMap() ? here[part] : YAML::Node();
        if (!next.IsDefined() || (!here.IsSequence() && !next)) return false;
        if (dot == std::string::npos) return true;
        n.reset(next);
        from = dot + 1;
    }
}

void Importer::factory(const YAML::Node& f) {
    if (!is_map(f, "factory")) return;
    std::set<std::string> known;
    for (const Scalar& s : factory_sections()[0].scalars) known.insert(s.key);
    known_keys(f, "factory.", known);
    // Copied before the scalars are stored, as band_follow_ups has to compare the old band and
    // step with the new.
    const InitialData before = initial_data;
    scalars(f, "factory.", factory_sections()[0].scalars);
    band_follow_ups(before);
}

// As INITIAL PROGRAM: a new band brings its usual step and RX DCS phase, the
// synthesiser follows the band and the step, and the channels, step counts
// of the old raster, go. Each only where the file leaves it out; channels
// the file lists are taken in the new band and raster.
void Importer::band_follow_ups(const InitialData& before) {
    const bool band = before.frequency_range != initial_data.frequency_range;
    // Remembered beyond this call: frequency() later refuses a kept channel whose frequencies the
    // file leaves out.
    band_or_step_changed_ = band || before.channel_step != initial_data.channel_step ||
                            before.step_factor != initial_data.step_factor;
    if (!band_or_step_changed_) return;
    // Done before set_synthesiser_values, which is to work from the step in force at the end. A
    // step or phase the file states is kept, even if it is not the band's usual one.
    if (band && !stated("factory.channel_step")) {
        initial_data.channel_step = sr::usual_channel_step(initial_data.frequency_range);
        note("factory.channel_step", trim(st::STEP_CHOICES[initial_data.channel_step & 1]), "as the new band brings it", "factory.frequency_range");
    }
    if (band && !stated("factory.rx_dcs_phase")) {
        initial_data.rx_dcs_phase = sr::usual_rx_dcs_phase(initial_data.frequency_range);
        note("factory.rx_dcs_phase", trim(st::PHASE_CHOICES[initial_data.rx_dcs_phase & 1]), "as the new band brings it", "factory.frequency_range");
    }
    // The synthesiser words are the band's and step's own: the export states
    // them, so only a changed one is taken as the file's.
    if (!changed_.count("factory.band_offset_steps") && !changed_.count("factory.reference_divider") &&
        !changed_.count("factory.if_offset_word"))
        set_synthesiser_values();
    if (stated("groups")) return;
    // Without groups there is nothing to tell of, but the erasing below runs all the same. The
    // note stands at the band's line if the band changed, otherwise at the step's.
    if (group_count != 0)
        note("groups", "", "the channels are erased, as INITIAL PROGRAM erases them with a new band or channel step",
             changed_.count("factory.frequency_range") ? "factory.frequency_range" : "factory.channel_step");
    sr::erase_channel_data();
    changed_.insert("groups");
}

// As INITIAL PROGRAM: a longer TX + B delay raises a scan speed and a 50 ms
// battery-save off time it no longer fits in, unless the file gives them.
void Importer::delay_follow_ups(uint8_t delay_before) {
    // run() calls this after common(), so the scan speed and off time tested here are the ones the
    // file leaves in force.
    const int d = initial_data.tx_b_delay;
    if (d == delay_before) return;
    CommonData& c = common_data;
    // The speed is only ever raised, up to the least the delay allows; one already there or above
    // stays.
    if (!stated("common.scan_speed") && c.scan_speed < sr::min_scan_speed(d)) {
        c.scan_speed = static_cast<uint8_t>(sr::min_scan_speed(d));
        char t[8];
        st::show_scan_speed(c.scan_speed, t);
        note("common.scan_speed", trim(t), "raised, as the new TX + B DELAY needs", "factory.tx_b_delay");
    }
    if (c.battery_save_enable == 1 && !stated("common.off_time") &&
        sr::off_time_check(c.battery_save_off_time, d) != sr::Rule::ok) {
        c.battery_save_off_time = sr::OFF_TIME_AFTER_LONG_DELAY;
        note("common.off_time", "100", "raised, as the new TX + B DELAY needs", "factory.tx_b_delay");
    }
}

void Importer::common(const YAML::Node& c) {
    if (!is_map(c, "common")) return;
    std::set<std::string> known;
    for (const Section& sec : common_sections())
        for (const Scalar& s : sec.scalars)
            if (!s.shown_only) known.insert(s.key);
    // A setting that is shown but cannot be set is not in known, so a file giving it gets "unknown
    // key".
    known_keys(c, "common.", known);
    const uint8_t battery_before = common_data.battery_save_enable;
    const uint8_t tone_before = common_data.group_tone;
    for (const Section& sec : common_sections()) scalars(c, "common.", sec.scalars);
    battery_follow_ups(battery_before);
    // As page 1: an RX ID number holding the new group tone's digit is cleared,
    // unless the file gives it (then the rule refuses the two together).
    if (common_data.group_tone == tone_before) return;
    // common is read before selcall, so these are still the menus of the base. Keys count from 1,
    // the array from 0: m = 0 asks for selcall.menus.1.rx_id_number.
    for (int m = 0; m < std::min<int>(selcall_menu_count, MAX_SELCALL_MENUS); ++m) {
        const std::string key = "selcall.menus." + std::to_string(m + 1) + ".rx_id_number";
        if (stated(key) || !sr::rx_id_holds_group_tone(selcall_menus[m], common_data.group_tone)) continue;
        std::memset(selcall_menus[m].rx_id_number, 0, sizeof selcall_menus[m].rx_id_number);
        note(key, "", "cleared, as it holds the new GROUP TONE's digit", "common.group_tone");
    }
}

// As page 1: battery save switched on brings the radio's usual times; as the
// encoder, battery save off sends an on time of 0. Each unless the file
// gives the time; one that cannot hold with the switch is refused.
void Importer::battery_follow_ups(uint8_t enable_before) {
    CommonData& c = common_data;
    // Fires on the switch going on, not on its being on: a program that already had battery save
    // keeps its times.
    if (enable_before != 1 && c.battery_save_enable == 1) {
        const struct {
            const char* key;
            uint8_t* field;
            uint8_t usual;
            setting_texts::FormatFn format;
        } times[] = {{"common.off_time", &c.battery_save_off_time, sr::USUAL_OFF_TIME, st::show_off_time},
                     {"common.on_time", &c.battery_save_on_time, sr::USUAL_ON_TIME, st::show_times_50},
                     {"common.resume_time", &c.battery_save_resume_time, sr::USUAL_RESUME_TIME, st::show_number}};
        for (const auto& t : times) {
            if (stated(t.key)) continue;
            *t.field = t.usual;
            char text[st::VALUE_TEXT_MAX + 1] = {};
            t.format(t.usual, text);
            note(t.key, trim(text), "as BATTERY SAVE ENABLE ON brings it", "common.battery_save_enable");
        }
    }
    // Unlike the times above, this needs no change of the switch: whenever a common section is
    // read with battery save off, a nonzero on time left unstated goes to 0.
    if (c.battery_save_enable == 0 && c.battery_save_on_time != 0 && !stated("common.on_time")) {
        c.battery_save_on_time = 0;
        note("common.on_time", "0", "as the radio is sent it while BATTERY SAVE ENABLE is OFF", "common.battery_save_enable");
    }
}

void Importer::dtmf(const YAML::Node& d) {
    if (!is_map(d, "dtmf")) return;
    std::set<std::string> known;
    for (const Section& sec : dtmf_sections()) {
        // This one section is a map of its own below dtmf; the scalars of the others stand
        // directly in dtmf, so their names share one set of known keys.
        const bool own_map = std::string(sec.key) == "end_of_tx_tone";
        if (own_map) {
            known.insert(sec.key);
            if (d[sec.key] && is_map(d[sec.key], "dtmf.end_of_tx_tone")) {
                std::set<std::string> groups_known;
                for (const Scalar& s : sec.scalars) groups_known.insert(s.key);
                known_keys(d[sec.key], "dtmf.end_of_tx_tone.", groups_known);
                scalars(d[sec.key], "dtmf.end_of_tx_tone.", sec.scalars);
            }
            continue;
        }
        for (const Scalar& s : sec.scalars) known.insert(s.key);
        const uint8_t speed_before = dtmf_data.dtmf_speed;
        scalars(d, "dtmf.", sec.scalars);
        // As page 2: a new speed brings its usual hold time, unless the file gives one.
        if (dtmf_data.dtmf_speed != speed_before && !stated("dtmf.hold_time")) {
            dtmf_data.dtmf_hold_time = static_cast<uint8_t>(sr::usual_hold_time(dtmf_data.dtmf_speed));
            // The stored value counts steps of 50 up from the speed's min_hold_time: 2 above the
            // minimum is noted as 100.
            note("dtmf.hold_time", std::to_string((dtmf_data.dtmf_hold_time - sr::min_hold_time(dtmf_data.dtmf_speed)) * 50),
                 "as the new DTMF SPEED brings it", "dtmf.dtmf_speed");
        }
    }
    known.insert("id_memories");
    if (d["id_memories"]) id_memories(d["id_memories"]);
    // Checked last, as the loop above collects the known keys while it reads the sections.
    known_keys(d, "dtmf.", known);
}

void Importer::id_memories(const YAML::Node& list) {
    if (!is_seq(list, "dtmf.id_memories", ID_MEMORY_COUNT)) return;
    for (const YAML::Node& m : list) {
        if (!is_map(m, "dtmf.id_memories")) continue;
        std::string number;
        // One digit and nothing else: with no memory key, an empty text or "12" the entry cannot
        // be placed and is skipped, while the others are still read.
        if (!m["memory"] || !(number = text(m["memory"], "dtmf.id_memories").value_or("")).size() ||
            number.size() != 1 || !std::isdigit(static_cast<unsigned char>(number[0]))) {
            lines_["dtmf.id_memories"] = line_of(m);
            error("dtmf.id_memories", number, "each entry needs memory: 0 to 9");
            continue;
        }
        const std::string prefix = "dtmf.id_memories." + number + ".";
        known_keys(m, prefix, {"memory", "format", "code"});
        IdMemory& id = dtmf_data.id_memory[number[0] - '0'];
        std::string t;
        if (m["format"] && differs(m["format"], prefix + "format", &t)) {
            const std::string f = upper(t);
            if (f == "SELCALL" || f == "S")
                id.code_format = 0;
            else if (f == "DTMF" || f == "D")
                id.code_format = 1;
            else
                error(prefix + "format", t, "", "SELCALL, DTMF");
        }
        if (m["code"] && differs(m["code"], prefix + "code", &t)) {
            t = upper(t);
            if (t.size() > sizeof id.code) {
                error(prefix + "code", t, "", "at most 16 digits");
                continue;
            }
            // The whole array is zeroed first, so a shorter code leaves no digits of the old one
            // behind.
            std::memset(id.code, 0, sizeof id.code);
            std::memcpy(id.code, t.data(), t.size());
        }
    }
}

void Importer::user_tones_of(const YAML::Node& list) {
    if (!is_seq(list, "selcall.user_tones", USER_TONE_COUNT)) return;
    // is_seq has already refused more than USER_TONE_COUNT; fewer are refused too, as the place in
    // the list is the digit a tone belongs to.
    if (list.size() != USER_TONE_COUNT) {
        error("selcall.user_tones", std::to_string(list.size()) + " tones", "", "15 tones, one for each digit 0 to E");
        return;
    }
    for (int d = 0; d < USER_TONE_COUNT; ++d) {
        const std::string key = "selcall.user_tones." + std::to_string(d + 1);
        std::string t;
        if (!differs(list[d], key, &t)) continue;
        int found = -1;
        // The index into the frequency table is what is stored. SKIPPED_USER_TONE is passed over,
        // so its text is refused unless another entry has the same.
        for (int i = 0; i < st::USER_TONE_INDEXES; ++i)
            if (i != st::SKIPPED_USER_TONE && trim(st::SELCALL_TONE_FREQUENCIES[i]) == trim(t)) found = i;
        if (found < 0)
            error(key, t, "", "the USER tone frequencies 459 to 2800 Hz of the selcall page");
        else
            user_tones[d] = static_cast<uint8_t>(found);
    }
    if (user_tone_menu == NOT_SET) user_tone_menu = 1;  // as the selcall page keeps it
}

// Reads a code and, where it has one, its format, which stands under the code's key with "_format"
// added. The format comes first because it sets the length limit: 16 digits for DTMF, 8 for
// SELCALL and for codes without a format.
void Importer::code(const YAML::Node& m, const std::string& prefix, const CodeSetting& c, sr::CodeKind kind,
                    SelcallMenu& menu) {
    const std::string key = prefix + c.key, format_key = key + "_format";
    std::string t;
    bool apply = false;
    if (c.format && m[format_key.substr(prefix.size())] && differs(m[format_key.substr(prefix.size())], format_key, &t)) {
        const std::string f = upper(t);
        if (f == "SELCALL" || f == "S")
            *c.format(menu) = 0;
        else if (f == "DTMF" || f == "D")
            *c.format(menu) = 1;
        else
            error(format_key, t, "", "SELCALL, DTMF");
        // A new format applies the code again even if the digits stay the same: a 12 digit DTMF
        // code turned to SELCALL has to be refused, and a shorter one gets its marks set anew.
        apply = true;
    }
    // Starts as the code the menu has, for the case that only the format changes.
    std::string value = fixed_text(c.chars(menu), c.length);
    if (m[c.key] && differs(m[c.key], key, &t)) {
        value = upper(t);
        apply = true;
    }
    if (!apply) return;
    changed_.insert(key);
    const bool dtmf = c.format && *c.format(menu) == 1;
    const size_t most = dtmf ? 16 : 8;
    if (value.size() > most) {
        error(key, value, "", "at most " + std::to_string(most) + " digits");
        return;
    }
    char* chars = c.chars(menu);
    std::memset(chars, 0, static_cast<size_t>(c.length));
    std::memcpy(chars, value.data(), value.size());
    sr::set_code_marks(menu, kind, chars, static_cast<int>(value.size()));
}

// Fills out with the tags the list gives and tells whether they differ from the menu's present
// ones. A missing key gives false and an empty out; menu() then leaves the old tags of a base menu
// in place. A key with nothing under it is an empty list and removes them.
bool Importer::tags_of(const YAML::Node& m, const std::string& prefix, uint8_t kind, std::vector<Tag>& out, int menu) {
    const char* name = kind == 0 ? "status_tags" : "call_tags";
    const std::string key = prefix + name;
    if (!m[name]) return false;
    const YAML::Node list = m[name];
    lines_[key] = line_of(list);
    if (!list.IsMap() && !list.IsNull()) {
        error(key, "", "a map of tag numbers to texts is expected here");
        return false;
    }
    // The menu's tags of this kind as the program has them. An entry that is
    // one of them is kept as it is and not checked again, as any value left
    // unchanged (a program from elsewhere may hold numbers no screen offers).
    std::vector<Tag> before;
    for (const Tag& t : menu_tags_[menu])
        if (t.kind == kind) before.push_back(t);
    // Matched tags are taken out of this copy, so two equal entries in the file cannot both match
    // one old tag.
    std::vector<Tag> unmatched = before;
    for (const auto& kv : list) {
        const std::string number = kv.first.Scalar();
        const std::string k = key + "." + number;
        lines_[k] = line_of(kv.second);
        const std::optional<std::string> t = text(kv.second, k);
        if (!t) continue;
        // Number and text must both agree; a new text for the same number is a new tag and goes
        // through the checks below.
        const auto same = std::find_if(unmatched.begin(), unmatched.end(), [&](const Tag& b) {
            return tag_number_text(b) == number && tag_text(b) == *t;
        });
        if (same != unmatched.end()) {
            out.push_back(*same);
            unmatched.erase(same);
            continue;
        }
        changed_.insert(k);
        // The width differs by kind: status tag 7 is written "7", call tag 7 is "07", and "7" as a
        // call tag is refused.
        const size_t digits = kind == 0 ? 1 : 2;
        if (number.size() != digits || !std::all_of(number.begin(), number.end(), ::isdigit)) {
            error(k, number, "", "numbers " + std::string(kind == 0 ? "0 to 9" : "00 to 99"));
            continue;
        }
        if (t->size() > 8) {
            error(k, *t, "", "at most 8 characters");
            continue;
        }
        Tag tag{static_cast<uint8_t>(menu + 1), kind, static_cast<uint8_t>(std::stoi(number)), {}};
        std::memset(tag.text, ' ', sizeof tag.text);
        std::memcpy(tag.text, t->data(), t->size());
        out.push_back(tag);
    }
    // Any other tags than before, or in another order, are a change; a tag
    // left out of the list is a tag removed.
    const auto same_bytes = [](const Tag& a, const Tag& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Both ends are given, so a different number of tags counts as a difference and neither range
    // is read past its end.
    return !std::equal(out.begin(), out.end(), before.begin(), before.end(), same_bytes);
}

void Importer::menu(const YAML::Node& m, int index, int base_count) {
    const std::string prefix = "selcall.menus." + std::to_string(index + 1) + ".";
    // A menu added past the base's starts from a reset record, before the entry is looked at, so a
    // refused entry still leaves a defined menu.
    if (index >= base_count) reset_selcall_menu(index);
    if (!is_map(m, prefix.substr(0, prefix.size() - 1))) return;
    std::set<std::string> known = {"menu", "status_tags", "call_tags"};
    for (const CodeSetting& c : code_settings()) {
        known.insert(c.key);
        if (c.format) known.insert(std::string(c.key) + "_format");
    }
    for (const Scalar& s : menu_scalars()) known.insert(s.key);
    known_keys(m, prefix, known);
    // A menu moved in the list brings its record and its tags along.
    const int from = moved_from(m, "menu", prefix.substr(0, prefix.size() - 1), index, base_count, menus_taken_);
    if (from < base_count) {
        // Noted for a menu that stayed in place too, so -1 is left just for menus no entry took.
        menu_moved_to_[static_cast<size_t>(from)] = index;
        if (from != index) {
            // Copied from the snapshot, not from selcall_menus, which earlier entries may have
            // overwritten: if menus 1 and 2 change places, entry 1 has already stored menu 2 over
            // menu 1 when entry 2 asks for menu 1.
            selcall_menus[index] = base_menus_[static_cast<size_t>(from)];
            menu_tags_[index] = base_menu_tags_[static_cast<size_t>(from)];
            for (Tag& t : menu_tags_[index]) t.menu_number = static_cast<uint8_t>(index + 1);
            tags_changed_ = true;
            changed_.insert("selcall.menus");
        }
    }
    // The base texts of this place are replaced by those of the record now in it. Otherwise a
    // moved menu's values would be compared with the menu that stood here before, and one equal to
    // that would be skipped.
    for (const Node& item : describe_menu_of(index).items) base_[prefix + item.key] = item.text;
    SelcallMenu& record = selcall_menus[index];
    int kind = 0;
    // kind counts along with the list, so code_settings() must keep the order of sr::CodeKind.
    for (const CodeSetting& c : code_settings()) code(m, prefix, c, static_cast<sr::CodeKind>(kind++), record);
    const uint8_t standard_before = record.selcall_tone_standard;
    scalars(m, prefix, menu_scalars(), menu_target(index));
    // As the selcall page: a tone standard brings its tone length, unless the file gives one.
    const uint8_t standard = record.selcall_tone_standard;
    // The standard can be a value outside the table, so it is checked before it picks a tone
    // length.
    if (standard != standard_before && standard < std::size(st::TONE_STANDARDS) && !stated(prefix + "tone_length")) {
        record.tone_length = sr::usual_tone_length(standard);
        note(prefix + "tone_length", trim(st::TONE_LENGTHS[record.tone_length]), "as the new tone standard brings it",
             prefix + "selcall_tone_standard");
    }
    {
        std::vector<Tag> status, calls;
        const bool s_changed = tags_of(m, prefix, 0, status, index);
        const bool c_changed = tags_of(m, prefix, 1, calls, index);
        std::vector<Tag>& out = menu_tags_[index];
        std::vector<Tag> old = out;
        if (m["status_tags"] || index >= base_count) {
            out.erase(std::remove_if(out.begin(), out.end(), [](const Tag& t) { return t.kind == 0; }), out.end());
            // Status tags go in front and call tags at the end, the order the tag table is built
            // in.
            out.insert(out.begin(), status.begin(), status.end());
        }
        if (m["call_tags"] || index >= base_count) {
            out.erase(std::remove_if(out.begin(), out.end(), [](const Tag& t) { return t.kind == 1; }), out.end());
            out.insert(out.end(), calls.begin(), calls.end());
        }
        if (s_changed || c_changed) {
            tags_changed_ = true;
            changed_.insert("selcall.menus");
        }
    }
}

void Importer::selcall(const YAML::Node& s) {
    if (!is_map(s, "selcall")) return;
    known_keys(s, "selcall.", {"user_tones", "menus"});
    if (s["user_tones"]) user_tones_of(s["user_tones"]);
    const int base_count = std::min<int>(selcall_menu_count, MAX_SELCALL_MENUS);
    menu_tags_.assign(MAX_SELCALL_MENUS, {});
    // Sorted out by menu from the one table; an entry whose menu number is 0 or above the count
    // belongs to no menu and is dropped if the table is rebuilt.
    for (const Tag& t : tags)
        if (t.menu_number >= 1 && t.menu_number <= base_count) menu_tags_[t.menu_number - 1].push_back(t);
    if (!s["menus"]) return;
    const YAML::Node list = s["menus"];
    if (!is_seq(list, "selcall.menus", MAX_SELCALL_MENUS)) return;
    const int count = static_cast<int>(list.size());
    base_menus_.assign(selcall_menus, selcall_menus + MAX_SELCALL_MENUS);
    base_menu_tags_ = menu_tags_;
    menu_moved_to_.assign(MAX_SELCALL_MENUS, -1);
    for (int m = 0; m < count; ++m) menu(list[m], m, base_count);
    // Needs menu_moved_to_ complete, so it comes after the last entry. The channels are still the
    // base's here, as groups are read after selcall.
    menu_references_follow(base_count);
    if (count != base_count) {
        changed_.insert("selcall.menus");
        tags_changed_ = true;
    }
    for (int m = count; m < MAX_SELCALL_MENUS; ++m) reset_selcall_menu(m);
    selcall_menu_count = static_cast<uint16_t>(count);
    // With the tags as they were the table is left byte for byte, including entries that belong to
    // no menu.
    if (!tags_changed_) return;
    // The one tag table, menu by menu, status tags before call tags.
    int entry = 0;
    total_status_tags = total_call_tags = 0;
    for (Tag& t : tags) t = Tag{0, 0, 0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
    for (int m = 0; m < count; ++m) {
        SelcallMenu& menu = selcall_menus[m];
        menu.status_tag_count = menu.call_tag_count = 0;
        for (const Tag& t : menu_tags_[m]) {
            // The tags that fit stay stored and counted; the first one too many ends the import of
            // selcall with an error at its menu.
            if (entry >= MAX_TAGS) {
                error("selcall.menus." + std::to_string(m + 1) + (t.kind == 0 ? ".status_tags" : ".call_tags"), "",
                      "too many tags", std::to_string(MAX_TAGS) + " in all");
                return;
            }
            tags[entry++] = t;
            ++(t.kind == 0 ? menu.status_tag_count : menu.call_tag_count);
            ++(t.kind == 0 ? total_status_tags : total_call_tags);
        }
    }
}

// Reads one of the channel's two frequencies through a reference to its word, so both share the
// same steps. On an error the word keeps its old step count.
void Importer::frequency(const YAML::Node& ch, const std::string& prefix, const char* key, bool tx, ChannelRecord& c) {
    uint32_t& word = tx ? c.tx_frequency_steps : c.rx_frequency_steps;
    if (!ch[key]) {
        // Step counts of the old band or raster are other frequencies in the new one.
        if (band_or_step_changed_ && kept_channel_ && word != NO_FREQUENCY) {
            lines_.emplace(prefix + key, line_of(ch));
            error(prefix + key, "", "not given, and a new band or channel step needs each frequency of a channel kept");
        }
        return;
    }
    lines_[prefix + key] = line_of(ch[key]);
    const std::optional<std::string> given = text(ch[key], prefix + key);
    // MHz in the band and raster the file gives, compared as they read now.
    if (!given || *given == channel_frequency_text(word, tx)) return;
    changed_.insert(prefix + key);
    const std::string t = *given;
    // Just the TX side may be OFF, stored as NO_FREQUENCY; for RX the word goes to the parser like
    // other texts.
    if (tx && upper(trim(t)) == "OFF") {
        word = NO_FREQUENCY;
        return;
    }
    uint32_t steps = 0;
    switch (frequency_from_text(t.c_str(), &steps)) {
    case FrequencyCheck::ok: word = steps; break;
    case FrequencyCheck::limit_error:
        error(prefix + key, t, "LIMIT ERROR", frequency_allowed(true) + (tx ? ", or OFF" : ""));
        break;
    case FrequencyCheck::step_error:
        error(prefix + key, t, "STEP ERROR", frequency_allowed(false));
        break;
    }
}

// The tone keys of a channel as one change: the kind follows from which keys
// there are.
void Importer::tones(const YAML::Node& ch, const std::string& prefix, ChannelRecord& c) {
    static const char* const keys[] = {"rx_ctcss", "tx_ctcss", "rx_dcs", "tx_dcs", "rx_dcs_phase", "tx_dcs_phase"};
    // None of them given: the channel keeps its tones, as any value left out.
    if (std::none_of(std::begin(keys), std::end(keys), [&](const char* k) { return static_cast<bool>(ch[k]); })) return;
    bool changed = false;
    std::map<std::string, std::string> given;
    for (const char* k : keys) {
        const std::string key = prefix + k;
        const bool in_base = has_base(key);
        if (!ch[k]) {
            // A key the channel had and the file now leaves out is a change too: with rx_ctcss
            // gone and rx_dcs given, the channel goes from CTCSS to DCS.
            if (in_base) changed = true;
            continue;
        }
        std::string t;
        if (differs(ch[k], key, &t)) changed = true;
        // Kept whether changed or not, since one changed key makes all of them be applied again.
        given[k] = t;
    }
    if (!changed) return;
    const bool ctcss = given.count("rx_ctcss") || given.count("tx_ctcss");
    const bool dcs = given.count("rx_dcs") || given.count("tx_dcs");
    const std::string first = prefix + (ctcss ? "rx_ctcss" : dcs ? "rx_dcs" : "rx_ctcss");
    changed_.insert(first);
    if (ctcss && dcs) {
        error(first, "", "a channel has CTCSS tones or DCS codes, not both");
        return;
    }
    // Gives the place in the tone table counted from 1, 0 for a missing key or NO TONE, and -1
    // after reporting a text that is not in the table.
    auto index_of = [&](const char* k, bool is_dcs) -> int {
        if (!given.count(k)) return 0;
        const std::string t = upper(trim(given[k]));
        if (t == "NO TONE" || t.empty()) return 0;
        const int top = is_dcs ? DCS_CODE_COUNT : CTCSS_TONE_COUNT;
        for (int i = 1; i <= top; ++i) {
            const std::string table = is_dcs ? dcs_code_text(i) : ctcss_tone_text(i);
            if (table == t) return i;
            if (!is_dcs) {
                char* end = nullptr;
                // CTCSS tones also match as numbers, so "67" or "67.00" finds 67.0. DCS codes
                // match as text alone, leading zero included: "23" is not 023.
                const double v = std::strtod(t.c_str(), &end);
                if (end && *end == '\0' && std::fabs(v - std::strtod(table.c_str(), nullptr)) < 1e-6) return i;
            }
        }
        error(prefix + k, given[k], is_dcs ? "not a DCS code" : "not a CTCSS tone",
              is_dcs ? "023 to 754 of the DCS table, or NO TONE" : "67.0 to 254.1 Hz of the CTCSS table, or NO TONE");
        return -1;
    };
    const int rx = index_of(dcs ? "rx_dcs" : "rx_ctcss", dcs), tx = index_of(dcs ? "tx_dcs" : "tx_ctcss", dcs);
    // One bad tone leaves both sides as they were, so no half change is stored.
    if (rx < 0 || tx < 0) return;
    c.rx_tone_index = static_cast<uint8_t>(rx);
    c.tx_tone_index = static_cast<uint8_t>(tx);
    c.tone_select = (rx == 0 && tx == 0) ? TONE_NONE : dcs ? TONE_DCS : TONE_CTCSS;
    // Both phases start at normal, so a phase the file leaves out while another tone key changed
    // becomes NORMAL.
    c.rx_dcs_phase = c.tx_dcs_phase = 0;
    for (const char* k : {"rx_dcs_phase", "tx_dcs_phase"}) {
        if (!given.count(k)) continue;
        // Tested on the result, not on the keys: a phase beside rx_dcs: NO TONE and no TX code is
        // refused.
        if (c.tone_select != TONE_DCS) {
            error(prefix + k, given[k], "a DCS phase belongs to a channel with DCS codes");
            continue;
        }
        const std::string t = upper(trim(given[k]));
        if (t != "NORMAL" && t != "INVERT") {
            error(prefix + k, given[k], "", "NORMAL, INVERT");
            continue;
        }
        (std::string(k) == "rx_dcs_phase" ? c.rx_dcs_phase : c.tx_dcs_phase) = t == "INVERT";
    }
}

void Importer::channel_tag(const YAML::Node& ch, const std::string& prefix, ChannelRecord& c) {
    std::string t;
    if (!ch["channel_tag"] || !differs(ch["channel_tag"], prefix + "channel_tag", &t)) return;
    char* tag = c.channel_tag;
    if (upper(trim(t)) == "OFF") {
        // 0xFF in the first byte marks the tag as off, so OFF itself cannot be a tag's text.
        tag[0] = static_cast<char>(0xFF);
        return;
    }
    if (t.size() > 8) {
        error(prefix + "channel_tag", t, "", "OFF or at most 8 characters");
        return;
    }
    std::memset(tag, ' ', 8);
    std::memcpy(tag, t.data(), t.size());
}

void Importer::channel(const YAML::Node& ch, const std::string& prefix, const Target& target) {
    std::set<std::string> known = {"channel", "rx_frequency", "tx_frequency", "rx_ctcss", "tx_ctcss",
                                   "rx_dcs",  "tx_dcs",       "rx_dcs_phase", "tx_dcs_phase"};
    for (const Scalar& s : channel_scalars()) known.insert(s.key);
    known.insert("channel_tag");
    known_keys(ch, prefix, known);
    frequency(ch, prefix, "rx_frequency", false, *target.channel);
    frequency(ch, prefix, "tx_frequency", true, *target.channel);
    tones(ch, prefix, *target.channel);
    scalars(ch, prefix, channel_scalars(), target);
    channel_tag(ch, prefix, *target.channel);
}

void Importer::groups_of(const YAML::Node& list) {
    if (!is_seq(list, "groups", program_family().group_limit)) return;
    const int base_groups = std::min<int>(group_count, GROUP_RECORDS);
    int base_counts[GROUP_RECORDS];
    for (int g = 0; g < GROUP_RECORDS; ++g) base_counts[g] = g < base_groups ? groups[g].channel_count : 0;
    const int count = static_cast<int>(list.size());
    total_channel_count = 0;
    bool counts_changed = count != base_groups;
    // A copy of the records, for channels that come from a group already overwritten, as when
    // groups 1 and 2 change places.
    const std::vector<GroupRecord> before(groups, groups + GROUP_RECORDS);
    std::map<int, std::string> groups_taken;
    // Runs over all records, not just the listed ones: groups past the end of the list get no
    // channels and their old ones are reset.
    for (int g = 0; g < GROUP_RECORDS; ++g) {
        GroupRecord& gr = groups[g];
        const std::string key = "groups." + std::to_string(g + 1);
        const YAML::Node entry = g < count ? list[g] : YAML::Node();
        YAML::Node channels;
        int source = g;  // the base group whose channels the entry's channels are
        if (g < count && is_map(entry, key)) {
            known_keys(entry, key + ".", {"group", "channels"});
            source = moved_from(entry, "group", key, g, base_groups, groups_taken);
            if (entry["channels"] && is_seq(entry["channels"], key + ".channels", CHANNELS_PER_GROUP))
                channels = entry["channels"];
        }
        // How many channels can be taken from the base: 0 for a new group, whose channels then
        // start from reset records.
        const int source_count = source < base_groups ? base_counts[source] : 0;
        if (source != g) counts_changed = true;
        std::map<int, std::string> channels_taken;
        const int n = channels.IsSequence() ? static_cast<int>(channels.size()) : 0;
        if (n != base_counts[g]) counts_changed = true;
        for (int c = n; c < CHANNELS_PER_GROUP; ++c) reset_channel(g, c);
        if (g >= base_groups) {
            gr.emergency_channel = gr.priority_channel_index = gr.priority2_channel_index = NOT_SET;
            gr.first_channel = gr.last_channel = NOT_SET;
        }
        gr.channel_count = static_cast<uint8_t>(n);
        total_channel_count = static_cast<uint16_t>(total_channel_count + n);
        for (int c = 0; c < n; ++c) {
            const std::string prefix = key + ".channels." + std::to_string(c + 1);
            lines_[prefix] = line_of(channels[c]);
            const int from = channels[c].IsMap() ? moved_from(channels[c], "channel", prefix, c, source_count, channels_taken) : c;
            // A channel moved in the list brings the whole of its record along.
            if (from < source_count)
                gr.channels[c] = before[static_cast<size_t>(source)].channels[from];
            else
                reset_channel(g, c);
            if (from != c) counts_changed = true;
            // Tells frequency() whether the channel has old step counts that a new raster would
            // falsify.
            kept_channel_ = from < source_count;
            // Must come after the record is copied and before the file's values are read against
            // it.
            channel_as_base(g, c, prefix + ".");
            if (is_map(channels[c], prefix)) channel(channels[c], prefix + ".", channel_target(g, c));
        }
        unique_channels(g);
        group_references_from_flags(gr);
    }
    group_count = static_cast<uint16_t>(count);
    if (counts_changed) changed_.insert("groups");
}

// The base record a list entry is, by its number (group: 3, channel: 5):
// the one of its place, or one the file moved there (as the pages move the
// records below a deleted one up). A number names a base record once.
int Importer::moved_from(const YAML::Node& entry, const char* id_key, const std::string& key, int place, int base_count,
                         std::map<int, std::string>& taken) {
    const std::string id_path = key + "." + id_key;
    int from = place;
    if (entry[id_key]) {
        lines_[id_path] = line_of(entry[id_key]);
        std::string n = upper(text(entry[id_key], id_path).value_or(""));
        if (program_family().has_aux_channel && std::string(id_key) == "channel" && n == "AUX")
            n = std::to_string(program_family().channel_limit);
        // At most three digits, which keeps stoi from overflowing; anything else becomes 0 and
        // falls to the error below.
        const bool number = !n.empty() && n.size() < 4 && std::all_of(n.begin(), n.end(), ::isdigit);
        const int v = number ? std::stoi(n) : 0;
        // Its own place is accepted even past the end of the base's records; that is how a new
        // record states its number.
        if (v == place + 1) {
            from = place;
        } else if (v >= 1 && v <= base_count) {
            // For example, channel: 5 as the third entry has place 2 and v = 5, so it takes the
            // base's record 4, counted from 0.
            from = v - 1;
        } else {
            error(id_path, n, "",
                  std::to_string(place + 1) + " (its place in the list)" +
                      (base_count ? ", or the number of the base's " + std::string(id_key) + " it is, 1 to " +
                                        std::to_string(base_count)
                                  : ""));
            return place;
        }
    }
    if (from >= base_count) return from;
    // emplace fails when an earlier entry has taken the record. That also catches an entry with no
    // number: after a first entry saying menu: 2, a second without one means base menu 2 by its
    // place and is refused.
    const auto [at, fresh] = taken.emplace(from, id_path);
    if (!fresh) {
        lines_.emplace(id_path, line_of(entry));
        error(id_path, std::to_string(from + 1),
              "the base's " + std::string(id_key) + " " + std::to_string(from + 1) + " is taken by line " +
                  std::to_string(line_for(at->second)) + " already");
    }
    return from;
}

// As the selcall page deletes a menu: a channel the file leaves as it was
// follows its menu to its new number, and loses selcall (and the emergency
// channel) when its menu is gone.
void Importer::menu_references_follow(int base_count) {
    if (stated("groups")) return;  // the file gives each channel's menu itself
    for (int g = 0; g < std::min<int>(group_count, GROUP_RECORDS); ++g) {
        for (int c = 0; c < std::min<int>(groups[g].channel_count, CHANNELS_PER_GROUP); ++c) {
            ChannelRecord& ch = groups[g].channels[c];
            if (!ch.selcall_enable || ch.selcall_menu_number >= base_count) continue;
            // The stored menu number counts from 0. If the file leaves out menu 2 of three and
            // lists menu 3 second, a channel storing 2 gets 1, and the note says "2".
            const int to = menu_moved_to_[ch.selcall_menu_number];
            if (to == ch.selcall_menu_number) continue;
            const std::string key = "groups." + std::to_string(g + 1) + ".channels." + std::to_string(c + 1) + ".selcall_menu";
            if (to >= 0) {
                ch.selcall_menu_number = static_cast<uint8_t>(to);
                note(key, std::to_string(to + 1), "as its menu moved", "selcall.menus");
            } else {
                ch.selcall_enable = 0;
                ch.selcall_menu_number = 0;
                ch.emergency_channel_flag = 0;
                note(key, "OFF", "as its menu is gone", "selcall.menus");
            }
            changed_.insert("groups");
        }
        // A channel's emergency flag may have been cleared above, so the group's references are
        // derived again.
        group_references_from_flags(groups[g]);
    }
}

// What the channel now in place c holds is what the file's values are compared with.
void Importer::channel_as_base(int g, int c, const std::string& prefix) {
    for (const Node& item : describe_channel_of(g, c).items) base_[prefix + item.key] = item.text;
}

// A group has one emergency channel and (family D) one PRI1 and one PRI2
// channel: two of them are refused naming both, never settled by their order.
void Importer::unique_channels(int g) {
    const GroupRecord& gr = groups[g];
    const struct {
        const char* key;
        const char* text;
        sr::Rule rule;
        uint8_t ChannelRecord::*flag;
    } kinds[] = {{"emergency_channel", "ON", sr::Rule::set_emergency_ch, &ChannelRecord::emergency_channel_flag},
                 {"priority_channel", "PRI1", sr::Rule::set_priority_ch, &ChannelRecord::pri1_channel_flag},
                 {"priority_channel", "PRI2", sr::Rule::set_priority_ch, &ChannelRecord::pri2_channel_flag}};
    const std::string group = "groups." + std::to_string(g + 1) + ".channels.";
    for (const auto& k : kinds) {
        if (!program_family().has_priority_channels && k.flag != &ChannelRecord::emergency_channel_flag) continue;
        int first = -1;
        for (int c = 0; c < std::min<int>(gr.channel_count, CHANNELS_PER_GROUP); ++c) {
            if (!(gr.channels[c].*k.flag)) continue;
            if (first < 0) {
                first = c;
                continue;
            }
            const std::string first_key = group + std::to_string(first + 1) + "." + k.key;
            const std::string key = group + std::to_string(c + 1) + "." + k.key;
            // A flag may come from the base's record with no key in the file; the channel's line
            // serves then.
            lines_.emplace(key, line_for(group + std::to_string(c + 1)));
            const int first_line = lines_.count(first_key) ? lines_[first_key] : line_for(group + std::to_string(first + 1));
            // Each further channel is compared with the first: with 2, 5 and 7 flagged, 5 and 7
            // each get an error naming 2.
            error(key, k.text,
                  std::string(sr::rule_text(k.rule)) + ", channel " + std::to_string(first + 1) + " (line " +
                      std::to_string(first_line) + ") is " + k.text + " too; a group has one");
            // The first one is marked refused as well, so report_findings does not repeat the rule
            // at its key.
            refused_.insert(first_key);
        }
    }
}

// Key, value and text make a finding comparable between the program before and after; the line is
// left out, as it is not part of what is wrong. The separator keeps the three from running
// together, so "a", "bc" is not "ab", "c".
std::string finding_signature(const Problem& f) { return f.key() + '\x1f' + f.value + '\x1f' + f.text(); }

// Every rule the program breaks now and did not break before, at the line of
// the value it is about (or of a value it involves that the file gives),
// naming the other values of the file it involves; not what follows from a
// value already refused (the program then holds the value that stands in for it).
void Importer::report_findings() {
    for (const Problem& f : check_program()) {
        // error() below enters the key in refused_, so a key gets one finding, the first that
        // check_program returns for it.
        if (refused_.count(f.key()) || base_findings_.count(finding_signature(f))) continue;
        const std::string& key = f.key();
        if (!lines_.count(key)) {
            const auto given = std::find_if(f.keys.begin(), f.keys.end(), [&](const std::string& k) { return lines_.count(k) != 0; });
            lines_[key] = given != f.keys.end() ? lines_[*given] : root_line_;
        }
        std::string with;
        // The further keys are named if this file changed them and they stand at another line than
        // the finding.
        for (size_t i = 1; i < f.keys.size(); ++i)
            if (changed_.count(f.keys[i]) && lines_.count(f.keys[i]) && lines_[f.keys[i]] != lines_[key])
                with += (with.empty() ? " (with " : ", ") + display_key(f.keys[i]) + " at line " + std::to_string(lines_[f.keys[i]]);
        Problem said = f;
        if (!with.empty()) said.add_to_text(with + ")");
        error(key, said.value, said.message, said.allowed);
    }
}

// The bytes no setting covers, into the image that encoding then writes the
// settings over. A byte a setting gives now (a channel added where the file
// had free bytes) is left to the setting.
void Importer::raw_bytes(const YAML::Node& r) {
    if (!is_map(r, "raw")) return;
    bool written[IMAGE_SIZE];
    // Asks which bytes the settings give now, so this has to run after they have been read.
    bytes_encoded(written);
    for (const auto& kv : r) {
        const std::string address = kv.first.Scalar();
        const std::string key = "raw." + address;
        lines_[key] = line_of(kv.second);
        const std::optional<std::string> t = text(kv.second, key);
        // A malformed row returns true, as it has already had its error; the note is for rows in
        // which a setting now gives a byte.
        if (t && !raw_row(key, address, *t, written))
            note(key, address, "a setting gives some of these bytes now; it is left to the setting", key);
    }
}

// One row; false when a byte of it is a setting's now.
bool Importer::raw_row(const std::string& key, const std::string& address, const std::string& text, const bool* written) {
    unsigned row = 0;
    // "0x" and three hex digits: "0x7F0" passes, while "0x7F8" does not start a row. The digits
    // are checked before stoul reads them, so it has a number to convert.
    const bool address_ok = address.size() == 5 && address.rfind("0x", 0) == 0 &&
                            std::all_of(address.begin() + 2, address.end(), ::isxdigit) &&
                            (row = static_cast<unsigned>(std::stoul(address.substr(2), nullptr, 16))) % RAW_ROW == 0 &&
                            row < IMAGE_SIZE;
    if (!address_ok) {
        error(key, address, "not a row's address", "0x000 to 0x7F0 in steps of 0x010");
        return true;
    }
    std::vector<std::string> bytes;
    // Split at spaces; several in a row count as one, as empty pieces are skipped.
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) bytes.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const auto is_byte = [](const std::string& b) {
        return b == RAW_SETTING_BYTE || (b.size() == 2 && std::isxdigit(static_cast<unsigned char>(b[0])) &&
                                         std::isxdigit(static_cast<unsigned char>(b[1])));
    };
    if (bytes.size() != RAW_ROW || !std::all_of(bytes.begin(), bytes.end(), is_byte)) {
        error(key, text, "", "16 bytes, each two hex digits or -- where a setting gives it");
        return true;
    }
    bool all_taken = true;
    // Bytes are decided one at a time: one now given by a setting is skipped while the rest of the
    // row is still stored.
    for (int i = 0; i < RAW_ROW; ++i) {
        if (bytes[i] == RAW_SETTING_BYTE) continue;
        if (written[row + i]) {
            all_taken = false;
            continue;
        }
        radio_image[row + i] = static_cast<uint8_t>(std::stoul(bytes[i], nullptr, 16));
    }
    return all_taken;
}

Problems Importer::run(const YAML::Node& root, bool rules) {
    // Taken before anything is stored, as it is the state the file's values are compared with. The
    // findings of the old program are collected here for the same reason.
    for (const FlatValue& v : flatten(describe_program())) base_[v.key] = v.text;
    if (rules)
        for (const Problem& f : check_program()) base_findings_.insert(finding_signature(f));
    root_.reset(root);
    root_line_ = line_of(root);
    if (!root.IsMap()) {
        errors_.push_back({root_line_, {}, "", "a program in YAML is a map of keys (family, header, factory, ...)"});
        return errors_;
    }
    known_keys(root, "", {"family", "header", "factory", "common", "dtmf", "selcall", "groups", "raw"});
    if (root["family"]) {
        lines_["family"] = line_of(root["family"]);
        const auto f = text(root["family"], "family");
        // Compared in capitals, so family: d is accepted where the letter is D. A wrong letter is
        // an error, but the rest of the file is still read.
        const std::string letter = f ? upper(*f) : "";
        // The other family's letter is answered with the build that reads it.
        if (f && letter != "A" && letter != "D")
            error("family", *f, "", "A, D");
        else if (f && letter != std::string(1, program_family().letter))
            error("family", *f, std::string("this is a family ") + program_family().letter + " import (give --family " +
                                    static_cast<char>(std::tolower(letter[0])) + ")");
    }
    if (root["header"]) header(root["header"]);
    const uint8_t delay_before = initial_data.tx_b_delay;
    // The order counts, whatever order the file uses: factory sets the band and step that
    // frequencies are read in, and selcall renumbers the base channels' menus before groups are
    // taken.
    if (root["factory"]) factory(root["factory"]);
    if (root["common"]) common(root["common"]);
    // Called even if the file has no common section: a delay changed in factory alone can still
    // raise the old values.
    delay_follow_ups(delay_before);
    if (root["dtmf"]) dtmf(root["dtmf"]);
    if (root["selcall"]) selcall(root["selcall"]);
    if (root["groups"]) groups_of(root["groups"]);
    if (rules) report_findings();
    if (root["raw"]) raw_bytes(root["raw"]);
    // The sections are not read in the file's order, so the problems are put in the order of their
    // lines; the sort is stable, so those on one line stay as found.
    std::stable_sort(errors_.begin(), errors_.end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return errors_;
}

}  // namespace

// Stores into the program in memory as it reads, so with errors returned the program may be partly
// changed and the caller has to decide what becomes of it. With a text that is not YAML nothing is
// stored, and *model_changed is not written. With rules false the finished program is not checked;
// the checks made while reading remain.
Problems import_yaml(const std::string& text, bool rules, bool* model_changed) {
    YAML::Node root;
    // DeepRecursion is caught first, as it derives from Exception and the general handler would
    // take it.
    try {
        root = YAML::Load(text);
    } catch (const YAML::DeepRecursion& e) {
        // yaml-cpp stops there with no more than "bad file".
        return {{e.mark.line >= 0 ? e.mark.line + 1 : 0, {}, "", "not YAML: lists and maps nested too deeply"}};
    } catch (const YAML::Exception& e) {
        return {{e.mark.line >= 0 ? e.mark.line + 1 : 0, {}, "", "not YAML: " + e.msg}};
    }
    Importer importer;
    Problems errors = importer.run(root, rules);
    if (model_changed) *model_changed = importer.model_changed();
    return errors;
}

// Sets one setting, named as in an export ("common.scan_speed"), by importing a whole export with
// that one value replaced, so it meets the same checks and follow-ups as a file. Rules the program
// broke before are not reported.
Problems import_setting(const std::string& key, const std::string& text, int line) {
    // The program as export writes it, with the one value changed: every
    // other value reads as the program has it and is left alone.
    YAML::Node root = YAML::Load(render_yaml(describe_program()));
    YAML::Node at;
    // Bound with reset(), so that at and root share nodes and the value written at the end lands
    // in the tree.
    at.reset(root);
    for (size_t from = 0; at;) {
        const size_t dot = key.find('.', from);
        const std::string part = key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        YAML::Node next = at.IsSequence() ? list_entry(at, part) : at.IsMap() ? YAML::Node(at[part]) : YAML::Node();
        if (!next.IsDefined() || next.IsNull()) {
            at.reset(YAML::Node(YAML::NodeType::Undefined));
            break;
        }
        at.reset(next);
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    // A key that leads to a map, a list or nowhere names no setting. family is a plain value too,
    // so it has to be turned away by name.
    if (!at.IsDefined() || !at.IsScalar() || key == "family")
        return {{line, problem_keys(display_key(key)), text, "not a setting's key (the keys are export's, as diff --json names them)"}};
    // Here plain assignment is wanted: it changes the node inside root. The text is turned into
    // characters as export does, because text() turns them back into bytes.
    at = bytes_as_characters(text);
    YAML::Emitter e;
    e << root;
    Importer importer(key);
    Problems problems = importer.run(YAML::Load(e.c_str()), true);
    // The lines found are those of the text generated here, so the caller's own line replaces
    // them.
    for (Problem& p : problems) p.line = line;
    return problems;
}

// Parses the text but touches no program. Gives 0 for a text that is not YAML, has no family or
// names one other than A or D; "a" reads as 'A'.
char yaml_family(const std::string& text) {
    try {
        const YAML::Node root = YAML::Load(text);
        if (!root.IsMap() || !root["family"] || !root["family"].IsScalar()) return 0;
        const std::string f = upper(root["family"].Scalar());
        return f == "A" || f == "D" ? f[0] : 0;
    } catch (const YAML::Exception&) {
        return 0;
    }
}

}  // namespace tool
