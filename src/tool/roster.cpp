/*
 * Turns a roster, CSV or YAML, into one radio image per serial number. The text is read into rows,
 * the serial numbers are brought to one form and checked for repeats, and each row's values go
 * into a copy of the template's YAML tree, which passes through import_yaml and encode_image.
 * Those two work on the global program in memory, so rows are handled one after another and the
 * template is loaded again at the end. Problems gather in one list, to be shown together, and a
 * single one makes the status EXIT_PROBLEM.
 */
#include "tool/roster.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <ostream>

#include <yaml-cpp/yaml.h>

#include "image/codec.hpp"
#include "image/model.hpp"
#include "tool/cli.hpp"
#include "tool/program_files.hpp"
#include "tool/program_tree.hpp"
#include "tool/settings.hpp"
#include "tool/yaml_export.hpp"
#include "tool/yaml_import.hpp"

namespace tool {
namespace {

// Compared exactly, case included, and in a CSV it has to head the first column.
constexpr const char* SERIAL_KEY = "serial_number";

// ---- CSV --------------------------------------------------------------------

struct CsvRecord {
    // The line the record starts on, 1-based; after a quoted cell with a line break in it the next
    // record is more than one line further on.
    int line;
    std::vector<std::string> cells;
};

// Records of a CSV text: cells split at commas, quoted cells with their
// commas, doubled quotes and line breaks; a byte-order mark is skipped.
std::vector<CsvRecord> csv_records(std::string_view text) {
    // Left in, the mark would become part of the first header cell, and rows_of_csv would not find
    // serial_number there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<CsvRecord> records;
    CsvRecord record{1, {}};
    std::string cell;
    // `any` tells that the record has seen a character, a comma or a quote, so a line holding just
    // "" is a record and a blank line is not.
    bool quoted = false, any = false;
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Tested before the closing quote, or a doubled quote would end the cell: "a ""b"""
            // has to read as a "b".
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // The break stays in the cell, but it must be counted or the problems of later
                // rows would name the wrong line.
                if (c == '\n') ++line;
                cell += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            record.cells.push_back(std::move(cell));
            cell.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            // \r\n is one line end; without the skip the \n would count as a line of its own and
            // shift the line numbers after it.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record.cells.push_back(std::move(cell));
            cell.clear();
            // A cell was just pushed, so front() exists. A blank line is dropped, yet the line
            // number below still moves on.
            if (any || record.cells.size() > 1 || !record.cells.front().empty()) records.push_back(std::move(record));
            record = CsvRecord{++line, {}};
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // The last line when no line break ends it; after a final break there is nothing left to add.
    if (any || !cell.empty()) {
        record.cells.push_back(std::move(cell));
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<RosterRow> rows_of_csv(const std::string& text, Problems& problems) {
    std::vector<CsvRecord> records = csv_records(text);
    std::vector<RosterRow> rows;
    if (records.empty()) {
        problems.push_back({1, {}, "", "an empty roster: a header line of serial_number and export's keys, then a row per radio"});
        return rows;
    }
    std::vector<std::string> keys;
    for (const std::string& k : records.front().cells) keys.push_back(trim(k));
    if (keys.empty() || keys.front() != SERIAL_KEY) {
        problems.push_back({records.front().line, problem_keys(keys.empty() ? "" : keys.front()), "",
                            "the first column is serial_number, the radio's serial number"});
        return rows;
    }
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        RosterRow row;
        row.line = rec.line;
        // Kept as written: read_roster_text brings it to six digits and quotes the original in its
        // messages.
        row.serial = rec.cells.front();
        if (rec.cells.size() > keys.size())
            problems.push_back({rec.line, {}, "", std::to_string(rec.cells.size()) + " cells, and the header names " +
                                                      std::to_string(keys.size())});
        // Runs to the shorter of row and header, so a short row leaves the remaining keys alone.
        // An empty cell is no value either: the template's value stands, whereas an empty value in
        // YAML is set as an empty text.
        for (size_t c = 1; c < rec.cells.size() && c < keys.size(); ++c)
            if (!trim(rec.cells[c]).empty()) row.values.emplace_back(keys[c], rec.cells[c]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- YAML -------------------------------------------------------------------

int line_of(const YAML::Node& n) { return n.Mark().line >= 0 ? n.Mark().line + 1 : 0; }

std::vector<RosterRow> rows_of_yaml(const std::string& text, Problems& problems) {
    std::vector<RosterRow> rows;
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::Exception& e) {
        // yaml-cpp counts lines from 0 and marks an unknown place with -1; the problem gets a
        // 1-based line, or 0 when there is none.
        problems.push_back({e.mark.line >= 0 ? e.mark.line + 1 : 0, {}, "", "not YAML: " + e.msg});
        return rows;
    }
    if (!root.IsSequence()) {
        problems.push_back({line_of(root), {}, "", "a roster in YAML is a list, a map of serial_number and keys per radio"});
        return rows;
    }
    for (const YAML::Node& entry : root) {
        RosterRow row;
        row.line = line_of(entry);
        if (!entry.IsMap()) {
            problems.push_back({row.line, {}, "", "a map of serial_number and keys is expected here"});
            continue;
        }
        for (const auto& kv : entry) {
            const std::string key = kv.first.Scalar();
            // Only this key is skipped; the rest of the entry is still read, so its other problems
            // show in the same run.
            if (!kv.second.IsScalar() && !kv.second.IsNull()) {
                problems.push_back({line_of(kv.second), problem_keys(key), "", "a value is expected here"});
                continue;
            }
            // Texts are carried as single bytes from here on, and set_value turns them back into
            // characters for the tree. A key with nothing after its colon is null and gives an
            // empty text.
            const std::string value = kv.second.IsNull() ? "" : characters_as_bytes(kv.second.Scalar());
            if (key == SERIAL_KEY)
                row.serial = value;
            else
                row.values.emplace_back(key, value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- the rows onto the template ------------------------------------------------

std::vector<std::string> split_key(const std::string& key) {
    // "a.b.c" gives a, b and c; a key without a dot, even an empty one, gives one part, so
    // set_value takes at least one step.
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t dot; (dot = key.find('.', from)) != std::string::npos; from = dot + 1) parts.push_back(key.substr(from, dot - from));
    parts.push_back(key.substr(from));
    return parts;
}

// The entry of a list that export numbers `number` ("4", "AUX").
YAML::Node list_entry(const YAML::Node& list, const std::string& number) {
    for (const YAML::Node& entry : list) {
        if (!entry.IsMap() || entry.size() == 0) continue;
        // An entry's first value serves as its name, so the lookup relies on the numbering key
        // standing first in the map.
        const YAML::Node first = entry.begin()->second;
        if (first.IsScalar() && upper(first.Scalar()) == upper(number)) return entry;
    }
    // By its place in the list (family D's AUX channel is the 16th).
    const std::string n = trim(number);
    // Fewer than four digits keeps stoi within range. "16" finds the entry at index 15; 0 or a
    // number past the end finds none.
    if (!n.empty() && n.size() < 4 && std::all_of(n.begin(), n.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const size_t at = static_cast<size_t>(std::stoi(n));
        if (at >= 1 && at <= list.size()) return list[at - 1];
    }
    return YAML::Node(YAML::NodeType::Undefined);
}

// Sets the value at a dotted key of export's tree; false when the template
// has no such value.
bool set_value(YAML::Node root, const std::string& key, const std::string& value) {
    // A Node is a handle: though `root` is passed by value it shares the caller's tree, and the
    // assignment at the end changes that tree.
    YAML::Node at = root;
    for (const std::string& part : split_key(key)) {
        // Read through a const reference, because operator[] on a Node that is not const may add a
        // missing key instead of reporting it.
        const YAML::Node& here = at;
        YAML::Node next;
        if (here.IsMap() && here[part]) {
            // reset points the handle at the child; a plain assignment would overwrite the node it
            // stands on, and with it the tree.
            next.reset(here[part]);
        } else if (here.IsSequence()) {
            YAML::Node entry = list_entry(here, part);
            if (!entry.IsDefined()) return false;
            next.reset(entry);
        } else {
            return false;
        }
        at.reset(next);
    }
    // A key that stops at a map or a list, such as a section's name alone, is treated as unknown;
    // a null may be filled.
    if (!at.IsScalar() && !at.IsNull()) return false;
    at = bytes_as_characters(value);
    return true;
}

// Keys a roster may not hold: the radio holds no header, and mode 0 leaves
// its factory data.
std::string refused_key(const std::string& key, int mode) {
    if (key.rfind("header.", 0) == 0 || key == "header" || key == "family") return "not written into a radio";
    if (mode == 0 && key.rfind("factory.", 0) == 0) return "factory data are not written in mode 0 (--mode 1 writes them)";
    return "";
}

// A known extension decides, whatever its case; otherwise a first visible '-' means YAML. A YAML
// list that starts with a comment or a bracket is therefore taken for YAML by its extension alone.
bool looks_like_yaml(const std::string& path, const std::string& text) {
    auto ends_with = [&](const char* ext) {
        const size_t n = std::strlen(ext);
        return path.size() >= n && upper(path.substr(path.size() - n)) == upper(ext);
    };
    if (ends_with(".yaml") || ends_with(".yml")) return true;
    if (ends_with(".csv")) return false;
    const size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text[start] == '-';
}

// Applies one row to the template: the problems it has, none when its
// program is in `image`.
Problems apply_row(const RosterRow& row, const LoadedProgram& templ, const YAML::Node& tree, int mode,
                                     uint8_t* image) {
    Problems problems;
    // Copies of a Node share their content, so without Clone one radio's values would stay in the
    // tree for the next row.
    YAML::Node doc = YAML::Clone(tree);
    for (const auto& [key, value] : row.values) {
        if (const std::string why = refused_key(key, mode); !why.empty())
            problems.push_back({row.line, problem_keys(key), value, why});
        else if (!set_value(doc, key, value))
            problems.push_back({row.line, problem_keys(key), value, "unknown key (a key of qd6tool export of the template)"});
    }
    if (!problems.empty()) return problems;
    // Import changes the program in memory, which may still hold the previous row's result, so the
    // template is loaded afresh before it.
    reset_whole_program();
    take_rom(templ);
    YAML::Emitter e;
    e << doc;
    // At the row's line; a note of the pages' follow-ups refuses the row too.
    for (Problem& p : import_yaml(e.c_str(), true)) {
        p.line = row.line;
        p.kind = Problem::Kind::error;
        problems.push_back(std::move(p));
    }
    if (!problems.empty()) return problems;
    // radio_image is one global buffer that the next row overwrites, hence the copy.
    encode_image();
    std::memcpy(image, radio_image, IMAGE_SIZE);
    return problems;
}

}  // namespace

// Blanks around the digits and their case do not matter: "123" gives "000123" and " 12ab" gives
// "0012AB", since hexadecimal digits pass. An empty cell or more than six characters gives "".
std::string roster_serial(const std::string& cell) {
    const std::string s = upper(trim(cell));
    if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return "";
    return std::string(6 - s.size(), '0') + s;
}

// A row whose serial number is refused stays in the result with an empty `serial`, which
// build_roster skips.
std::vector<RosterRow> read_roster_text(const std::string& text, bool yaml, Problems& problems) {
    std::vector<RosterRow> rows = yaml ? rows_of_yaml(text, problems) : rows_of_csv(text, problems);
    std::map<std::string, int> seen;
    for (RosterRow& row : rows) {
        const std::string given = row.serial;
        row.serial = roster_serial(given);
        if (row.serial.empty()) {
            problems.push_back({row.line, {SERIAL_KEY}, given, "a serial number of up to 6 digits, as the radio reports it"});
            continue;
        }
        // Compared in the six-digit form, so 123 and 000123 are one radio. emplace keeps the first
        // row's line, which later repeats are then reported against.
        auto [it, added] = seen.emplace(row.serial, row.line);
        if (!added)
            problems.push_back({row.line, {SERIAL_KEY}, given, "the radio of line " + std::to_string(it->second) + " too"});
    }
    return rows;
}

int build_roster(const std::string& path, const LoadedProgram& templ, int mode, RosterImages& out, std::ostream& err) {
    std::string text, error;
    if (!read_whole_file(path, 1 << 24, text, error)) {
        err << "qd6tool: " << printable(path) << ": " << error << "\n";
        return EXIT_USAGE;
    }
    Problems problems;
    const std::vector<RosterRow> rows = read_roster_text(text, looks_like_yaml(path, text), problems);
    {
        // The tree is rendered while the template is the program in memory, and once for the whole
        // roster; apply_row clones it for each row.
        reset_whole_program();
        take_rom(templ);
        const YAML::Node tree = YAML::Load(render_yaml(describe_program()));
        for (const RosterRow& row : rows) {
            if (row.serial.empty()) continue;
            RosterImages::Entry entry;
            entry.line = row.line;
            entry.image = std::make_unique<uint8_t[]>(IMAGE_SIZE);
            Problems row_problems = apply_row(row, templ, tree, mode, entry.image.get());
            problems.insert(problems.end(), row_problems.begin(), row_problems.end());
            // Stored even when the row had problems, with an image that is then still zeros, so
            // `out` is for use only after EXIT_OK.
            out.by_serial[row.serial] = std::move(entry);
        }
    }
    // The template is the program in memory again, as it is sent.
    reset_whole_program();
    take_rom(templ);
    encode_image();
    if (problems.empty()) return EXIT_OK;
    // Problems from reading come before those from applying; sorting brings a line's problems
    // together, and the stable sort keeps their order within it.
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
    print_problems(printable(path), problems, err);
    std::vector<int> bad;
    for (const Problem& p : problems)
        if (std::find(bad.begin(), bad.end(), p.line) == bad.end()) bad.push_back(p.line);
    err << "qd6tool: " << printable(path) << ": " << bad.size() << (bad.size() == 1 ? " row" : " rows")
        << " with errors; no radio written\n";
    return EXIT_PROBLEM;
}

}  // namespace tool
