// export-csv and import-csv: channel lists in the CSV layout that the common
// amateur programmers exchange. One row a channel: Location, Name, Frequency
// (RX, MHz), Duplex ("", "+", "-", "split", "off") with Offset (MHz, or the
// TX frequency for split), Tone ("", "Tone": TX tone rToneFreq only, "TSQL":
// cToneFreq both ways, "DTCS": DtcsCode both ways with DtcsPolarity TX then
// RX, N normal, R inverted), Mode, TStep, Skip, Comment.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "family/family.hpp"
#include "image/model.hpp"
#include "image/channel_rules.hpp"
#include "tool/commands.hpp"
#include "tool/csv.hpp"
#include "tool/findings.hpp"
#include "tool/program_files.hpp"
#include "tool/settings.hpp"

namespace tool {

namespace {

constexpr const char* COLUMNS[] = {"Location", "Name",  "Frequency", "Duplex", "Offset", "Tone",  "rToneFreq",
                                   "cToneFreq", "DtcsCode", "DtcsPolarity", "Mode", "TStep", "Skip", "Comment"};

std::string mhz6(uint32_t f) {
    char t[32];
    std::snprintf(t, sizeof t, "%.6f", f / 100000.0);
    return t;
}

std::string quoted(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

struct Row {
    std::string name, duplex = "", offset = "0.000000", tone = "", rtone = "88.5", ctone = "88.5", dtcs = "023",
                      polarity = "NN";
};

// The CSV tone columns of a channel; false when its tones need more than
// these columns say (different tones each way, an RX tone alone): the row
// then has the TX tone both ways, or none when there is no TX tone.
bool tone_columns(const ChannelRecord& ch, Row& r) {
    if (ch.tone_select == TONE_NONE || (ch.rx_tone_index == 0 && ch.tx_tone_index == 0)) return true;
    const bool same = ch.rx_tone_index == ch.tx_tone_index;
    if (ch.tx_tone_index == 0) return false;
    if (ch.tone_select == TONE_DCS) {
        r.tone = "DTCS";
        r.dtcs = dcs_code_text(ch.tx_tone_index);
        r.polarity = std::string(ch.tx_dcs_phase ? "R" : "N") + (ch.rx_dcs_phase ? "R" : "N");
        return same;
    }
    if (ch.rx_tone_index == 0) {
        r.tone = "Tone";
        r.rtone = ctcss_tone_text(ch.tx_tone_index);
        return true;
    }
    r.tone = "TSQL";
    r.ctone = r.rtone = ctcss_tone_text(ch.tx_tone_index);
    return same;
}

void duplex_columns(const ChannelRecord& ch, Row& r) {
    if (ch.tx_frequency_steps == NO_FREQUENCY) {
        r.duplex = "off";
        return;
    }
    const int64_t rx = frequency_of_steps(ch.rx_frequency_steps), tx = frequency_of_steps(ch.tx_frequency_steps);
    if (tx == rx) return;
    r.duplex = tx > rx ? "+" : "-";
    r.offset = mhz6(static_cast<uint32_t>(std::llabs(tx - rx)));
}

std::string csv_row(int location, const ChannelRecord& ch, const std::string& comment, Problems& lost) {
    Row r;
    if (program_family().has_channel_tags)
        if (static_cast<uint8_t>(ch.channel_tag[0]) != 0xFF) r.name = trim(fixed_text(ch.channel_tag, 8));
    if (!tone_columns(ch, r))
        lost.push_back({0, {comment}, "", "RX and TX tones differ; the CSV row has the TX tone only", "", Problem::Kind::warning});
    duplex_columns(ch, r);
    char step[16];
    std::snprintf(step, sizeof step, "%.2f", channel_raster() / 100.0);
    const uint32_t rx = ch.rx_frequency_steps == NO_FREQUENCY ? band_low_limit() : frequency_of_steps(ch.rx_frequency_steps);
    const std::string cells[] = {std::to_string(location), r.name, mhz6(rx), r.duplex, r.offset, r.tone, r.rtone,
                                 r.ctone, r.dtcs, r.polarity, "FM", step, "", comment};
    std::string line;
    for (const std::string& c : cells) {
        if (!line.empty()) line += ',';
        line += quoted(c);
    }
    return line + "\n";
}

// One CSV record: fields split at commas outside quotes, "" a quote.
std::vector<std::string> split_csv(const std::string& line) {
    std::vector<std::string> out(1);
    bool in_quotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (in_quotes) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else if (c == '"') {
                in_quotes = false;
            } else {
                out.back() += c;
            }
        } else if (c == '"') {
            in_quotes = true;
        } else if (c == ',') {
            out.emplace_back();
        } else if (c != '\r') {
            out.back() += c;
        }
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A frequency text in MHz as the channel page takes it; the reason otherwise.
bool frequency_word(const std::string& text, uint32_t& steps, std::string& why) {
    switch (frequency_from_text(text.c_str(), &steps)) {
    case FrequencyCheck::ok: return true;
    case FrequencyCheck::limit_error: why = "LIMIT ERROR, allowed " + frequency_allowed(true); return false;
    case FrequencyCheck::step_error: why = "STEP ERROR, allowed " + frequency_allowed(false); return false;
    }
    return false;
}

std::string mhz_text(double mhz) {
    char t[32];
    std::snprintf(t, sizeof t, "%.5f", mhz);
    return t;
}

int ctcss_index(const std::string& text) {
    char* end = nullptr;
    const double hz = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end != '\0') return -1;
    for (int i = 1; i <= CTCSS_TONE_COUNT; ++i)
        if (std::fabs(std::strtod(ctcss_tone_text(i), nullptr) - hz) < 0.05) return i;
    return -1;
}

int dcs_index(std::string text) {
    while (text.size() < 3) text = "0" + text;
    for (int i = 1; i <= DCS_CODE_COUNT; ++i)
        if (text == dcs_code_text(i)) return i;
    return -1;
}

// Fills `ch` from one row; the reason when the row cannot be taken.
bool channel_of_row(const std::map<std::string, std::string>& cell, ChannelRecord& ch, std::string& why) {
    auto get = [&](const char* k) {
        auto it = cell.find(lower(k));
        return it == cell.end() ? std::string() : trim(it->second);
    };
    uint32_t rx = 0;
    const std::string f = get("Frequency");
    if (!frequency_word(f, rx, why)) {
        why = "Frequency " + f + ": " + why;
        return false;
    }
    ch.rx_frequency_steps = rx;
    const std::string duplex = lower(get("Duplex")), offset_text = get("Offset");
    const double rx_mhz = frequency_of_steps(rx) / 100000.0;
    char* end = nullptr;
    const double offset = offset_text.empty() ? 0.0 : std::strtod(offset_text.c_str(), &end);
    if (!offset_text.empty() && (!end || *end != '\0')) {
        why = "Offset " + offset_text + ": not a number of MHz";
        return false;
    }
    std::string tx_text;
    if (duplex.empty()) tx_text = mhz_text(rx_mhz);
    else if (duplex == "+") tx_text = mhz_text(rx_mhz + offset);
    else if (duplex == "-") tx_text = mhz_text(rx_mhz - offset);
    else if (duplex == "split") tx_text = mhz_text(offset);
    else if (duplex != "off") {
        why = "Duplex " + get("Duplex") + ": allowed empty, +, -, split, off";
        return false;
    }
    ch.tx_frequency_steps = NO_FREQUENCY;
    if (!tx_text.empty()) {
        uint32_t tx = 0;
        if (!frequency_word(tx_text, tx, why)) {
            why = "TX frequency " + tx_text + " (Duplex " + get("Duplex") + ", Offset " + offset_text + "): " + why;
            return false;
        }
        ch.tx_frequency_steps = tx;
    }
    const std::string tone = lower(get("Tone"));
    if (tone == "tone" || tone == "tsql") {
        const std::string column = tone == "tone" ? "rToneFreq" : "cToneFreq";
        const int index = ctcss_index(get(column.c_str()));
        if (index < 0) {
            why = column + " " + get(column.c_str()) + ": not a CTCSS tone, allowed 67.0 to 254.1 Hz of the CTCSS table";
            return false;
        }
        ch.tone_select = TONE_CTCSS;
        ch.tx_tone_index = static_cast<uint8_t>(index);
        ch.rx_tone_index = tone == "tsql" ? static_cast<uint8_t>(index) : 0;
    } else if (tone == "dtcs") {
        const int index = dcs_index(get("DtcsCode"));
        const std::string polarity = get("DtcsPolarity").empty() ? "NN" : get("DtcsPolarity");
        if (index < 0) {
            why = "DtcsCode " + get("DtcsCode") + ": not a DCS code, allowed 023 to 754 of the DCS table";
            return false;
        }
        if (polarity.size() != 2 || std::strspn(polarity.c_str(), "NR") != 2) {
            why = "DtcsPolarity " + polarity + ": allowed NN, NR, RN, RR";
            return false;
        }
        ch.tone_select = TONE_DCS;
        ch.rx_tone_index = ch.tx_tone_index = static_cast<uint8_t>(index);
        ch.tx_dcs_phase = polarity[0] == 'R';
        ch.rx_dcs_phase = polarity[1] == 'R';
    } else if (!tone.empty()) {
        why = "Tone " + get("Tone") + ": allowed empty, Tone, TSQL, DTCS";
        return false;
    } else {
        ch.tone_select = TONE_NONE;
        ch.rx_tone_index = ch.tx_tone_index = 0;
        ch.rx_dcs_phase = ch.tx_dcs_phase = 0;
    }
    if (program_family().has_channel_tags) {
        // An empty Name leaves the tag as it was: no tag for a new channel.
        const std::string name = get("Name");
        if (!name.empty()) {
            std::memset(ch.channel_tag, ' ', 8);
            std::memcpy(ch.channel_tag, name.data(), std::min<size_t>(name.size(), 8));
        }
    }
    return true;
}

// The base channel a row's Location names (1-based, within the base group's
// channels and not named by an earlier row); 0 when there is none.
int base_channel_of(const std::map<std::string, std::string>& cell, int base_count, std::vector<bool>& named) {
    auto it = cell.find("location");
    if (it == cell.end()) return 0;
    const std::string text = trim(it->second);
    if (text.empty() || text.size() > 3 || std::strspn(text.c_str(), "0123456789") != text.size()) return 0;
    const int location = std::stoi(text);
    if (location < 1 || location > base_count || named[static_cast<size_t>(location)]) return 0;
    named[static_cast<size_t>(location)] = true;
    return location;
}

// A finding about a channel of group g, named by the base channel it came
// from ("base 3.busy_lockout|ON|..."), so that what the base program
// already had is told from what the list brought; other findings as they are.
std::string finding_id(const Problem& f, int g, const std::vector<int>& base_of) {
    const std::string prefix = "groups." + std::to_string(g + 1) + ".channels.";
    std::string key = f.key();
    if (key.rfind(prefix, 0) == 0) {
        const size_t dot = key.find('.', prefix.size());
        const int c = std::atoi(key.c_str() + prefix.size());
        if (!base_of.empty()) {
            const int from = c >= 1 && c <= static_cast<int>(base_of.size()) ? base_of[static_cast<size_t>(c - 1)] : 0;
            key = "base " + std::to_string(from) + (dot == std::string::npos ? "" : key.substr(dot));
        } else {
            key = "base " + key.substr(prefix.size());
        }
    }
    return key + "|" + f.value + "|" + f.text();
}

}  // namespace

std::string csv_text(int group, Problems& lost) {
    const int n = std::min<int>(group_count, GROUP_RECORDS);
    std::string text;
    for (const char* c : COLUMNS) text += std::string(text.empty() ? "" : ",") + c;
    text += "\n";
    int location = 0;
    for (int g = 0; g < n; ++g) {
        if (group && g != group - 1) continue;
        for (int c = 0; c < std::min<int>(groups[g].channel_count, CHANNELS_PER_GROUP); ++c) {
            ++location;
            const std::string comment = "group " + std::to_string(g + 1) + " channel " + std::to_string(c + 1);
            text += csv_row(group ? c + 1 : location, groups[g].channels[c], comment, lost);
        }
    }
    return text;
}

int run_export_csv(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = load_program(o, o.inputs[0], err); rc != EXIT_OK) return rc;
    const int n = std::min<int>(group_count, GROUP_RECORDS);
    if (o.group > n) {
        err << "qd6tool: " << o.inputs[0] << ": no group " << o.group << " (the program has " << n << ")\n";
        return EXIT_USAGE;
    }
    Problems lost;
    const std::string text = csv_text(o.group, lost);
    for (const Problem& p : lost) err << "qd6tool: " << problem_text(p) << "\n";
    if (o.output.empty() || o.output == "-") {
        out << text;
        return EXIT_OK;
    }
    std::string error;
    if (!write_whole_file(o.output, text, error)) {
        err << "qd6tool: " << o.output << ": " << error << "\n";
        return EXIT_USAGE;
    }
    return EXIT_OK;
}

// Why a line is not a channel row, or "".
static std::string not_a_channel_row(const std::vector<std::string>& cells, size_t columns,
                              const std::map<std::string, std::string>& cell) {
    if (cells.size() > columns)
        return "not a channel row: " + std::to_string(cells.size()) + " cells, and the first row names " +
               std::to_string(columns) + " columns";
    const auto frequency = cell.find("frequency");
    if (frequency == cell.end() || trim(frequency->second).empty()) return "not a channel row: no Frequency";
    return "";
}

namespace {

// What group g's new channels break that the base program did not (the
// findings `before`, named by finding_id). What a kept setting no longer
// agrees with (a DCS code on a channel the base program gave selcall, say)
// is refused at the channel's row (`row_of`; `last_row` when it has none),
// as the pages refuse it; what the new list changes elsewhere (family D's A
// position on an AUX channel the list no longer has) is a warning, and
// `check` tells the whole of it.
void findings_of_the_list(int g, const std::set<std::string>& before, const std::vector<int>& base_of,
                          const std::vector<int>& row_of, int last_row, Problems& problems) {
    const std::string prefix = "groups." + std::to_string(g + 1) + ".channels.";
    for (Problem f : check_program()) {
        if (before.count(finding_id(f, g, base_of))) continue;
        const std::string key = f.key();
        f.keys = {display_key(key)};
        if (key.rfind(prefix, 0) != 0) {
            f.kind = Problem::Kind::warning;
            problems.push_back(std::move(f));
            continue;
        }
        const size_t c = static_cast<size_t>(std::atoi(key.c_str() + prefix.size()));
        f.line = c >= 1 && c <= row_of.size() ? row_of[c - 1] : last_row;
        const int from = c >= 1 && c <= base_of.size() ? base_of[c - 1] : 0;
        if (from) f.add_to_text(" (kept from the base program's channel " + std::to_string(from) + ")");
        problems.push_back(std::move(f));
    }
}

// The rows of the CSV channel list `text` as the channels of group g
// (0-based; the next group after the last one in use is a new group), each
// problem at its row: false when the text is no channel list (its first row
// names no Frequency column).
bool take_csv_rows(const std::string& text, int g, Problems& problems) {
    const int in_use = std::min<int>(group_count, program_family().group_limit);
    // The group's channels become the rows. A row whose Location is one of
    // the base group's channels starts from that channel, so that what a
    // channel list does not carry (timers, selcall, priority, emergency,
    // lockouts) stays as the base program had it.
    const int base_count = g < in_use ? std::min<int>(groups[g].channel_count, CHANNELS_PER_GROUP) : 0;
    const std::vector<ChannelRecord> base_channels(groups[g].channels, groups[g].channels + base_count);
    std::set<std::string> base_findings;
    for (const Problem& f : check_program()) base_findings.insert(finding_id(f, g, {}));
    std::vector<bool> named(static_cast<size_t>(base_count) + 1, false);
    std::vector<int> base_of, row_of;  // per channel: its base channel (0 none) and its row
    if (g == in_use) {
        group_count = static_cast<uint16_t>(in_use + 1);
        groups[g].emergency_channel = groups[g].priority_channel_index = groups[g].priority2_channel_index = NOT_SET;
    }
    total_channel_count = static_cast<uint16_t>(total_channel_count - std::min<int>(total_channel_count, groups[g].channel_count));
    groups[g].channel_count = 0;
    groups[g].emergency_channel = groups[g].priority_channel_index = groups[g].priority2_channel_index = NOT_SET;
    for (int c = 0; c < CHANNELS_PER_GROUP; ++c) reset_channel(g, c);

    // A spreadsheet's "CSV UTF-8" begins with a byte-order mark: not part of the first column's name.
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    std::istringstream lines(text.rfind(BOM, 0) == 0 ? text.substr(BOM.size()) : text);
    std::string line;
    std::vector<std::string> header;
    int row = 0;
    while (std::getline(lines, line)) {
        ++row;
        if (trim(line).empty()) continue;
        const std::vector<std::string> cells = split_csv(line);
        if (header.empty()) {
            for (const std::string& h : cells) header.push_back(lower(trim(h)));
            if (std::find(header.begin(), header.end(), "frequency") == header.end()) {
                problems.push_back({row, {}, "", "the first row names the columns and has no Frequency column"});
                return false;
            }
            continue;
        }
        std::map<std::string, std::string> cell;
        for (size_t i = 0; i < header.size() && i < cells.size(); ++i) cell[header[i]] = cells[i];
        // A line that is not a channel (a note, a second table) is an error, never a new channel.
        if (const std::string not_a_row = not_a_channel_row(cells, header.size(), cell); !not_a_row.empty()) {
            problems.push_back({row, {}, "", not_a_row});
            continue;
        }
        const int from = base_channel_of(cell, base_count, named);
        ChannelRecord ch = from ? base_channels[static_cast<size_t>(from - 1)] : groups[g].channels[groups[g].channel_count];
        std::string why;
        if (!channel_rules::can_add_channel(g)) {
            why = "no room for another channel (at most " + std::to_string(program_family().channel_number_limit) +
                  " in a group, " + std::to_string(program_family().channel_limit) + " in all, and the memory left)";
        } else if (channel_of_row(cell, ch, why)) {
            groups[g].channels[groups[g].channel_count++] = ch;
            ++total_channel_count;
            base_of.push_back(from);
            row_of.push_back(row);
            continue;
        }
        problems.push_back({row, {}, "", why});
    }
    group_references_from_flags(groups[g]);
    findings_of_the_list(g, base_findings, base_of, row_of, row, problems);
    return true;
}

}  // namespace

int apply_csv_text(const std::string& file, const std::string& text, int group, std::ostream& err) {
    const int g = group - 1;
    const int limit = program_family().group_limit;
    const int in_use = std::min<int>(group_count, limit);
    if (g < 0 || g >= limit || g > in_use) {
        err << "qd6tool: --group " << group << ": allowed 1 to " << std::min(in_use + 1, limit)
            << (limit == 1 ? std::string(" (family ") + program_family().letter + " has one group)"
                           : std::string(" (a new group follows the last)"))
            << "\n";
        return EXIT_USAGE;
    }
    Problems problems;
    const bool a_list = take_csv_rows(text, g, problems);
    Problems errors = problems;
    std::erase_if(errors, [](const Problem& p) { return p.kind != Problem::Kind::error; });
    print_problems(file, errors, err);
    if (!a_list) return EXIT_USAGE;
    if (!errors.empty()) {
        const size_t n = errors.size();
        err << "qd6tool: " << file << ": " << n << " row" << (n > 1 ? "s" : "") << " not taken; nothing written\n";
        return EXIT_PROBLEM;
    }
    if (groups[g].channel_count == 0) {
        err << "qd6tool: " << file << ": no channels; a group needs at least one\n";
        return EXIT_PROBLEM;
    }
    for (const Problem& w : problems) err << "qd6tool: warning: " << problem_text(w) << "\n";
    return EXIT_OK;
}

int run_import_csv(const Options& o, std::ostream&, std::ostream& err) {
    const std::string& file = o.inputs[0];
    std::string text, error;
    if (!read_whole_file(file, 1 << 22, text, error)) {
        err << "qd6tool: " << file << ": " << error << "\n";
        return EXIT_USAGE;
    }
    if (o.base.empty()) {
        new_program();
    } else {
        LoadedProgram base;
        if (!read_rom(o.base, base, error)) {
            err << "qd6tool: " << o.base << ": " << error << "\n";
            return EXIT_USAGE;
        }
        if (family_of_image(base.image) != program_family().letter && o.family.empty()) {
            err << "qd6tool: " << o.base << ": a program of the other family (give --family to read it as the other)\n";
            return EXIT_USAGE;
        }
        reset_whole_program();
        take_rom(base);
    }
    if (int rc = apply_csv_text(file, text, o.group, err); rc != EXIT_OK) return rc;
    if (!write_rom(o.output, error)) {
        err << "qd6tool: " << o.output << ": " << error << "\n";
        return EXIT_USAGE;
    }
    return EXIT_OK;
}

}  // namespace tool
