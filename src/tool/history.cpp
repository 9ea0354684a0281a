/*
 * Turns records of radio jobs into lines of one JSON object each, appends them to a file and reads
 * them back, and gives programs a digest and times a text form. A record goes out through
 * write_history_record and history_line and comes back through read_history and
 * parse_history_line, so the key names in writer and parser must match. The lines are read with
 * the YAML parser, which takes such an object as a flow mapping.
 */
#include "tool/history.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include <yaml-cpp/yaml.h>

#include "image/bytemap.hpp"
#include "platform/whole_files.hpp"
#include "tool/settings.hpp"
#include "tool/json.hpp"

namespace tool {
namespace {

// Held while a batch is appended; a std::mutex orders the threads of this process, not other
// processes.
std::mutex g_history;

std::string text_of(const YAML::Node& n) { return n && n.IsScalar() ? characters_as_bytes(n.Scalar()) : ""; }

}  // namespace

std::string history_path(const std::string& state_dir) { return state_dir + "/history.jsonl"; }

std::string program_digest(const uint8_t* image) {
    // FNV-1a, 64 bits: tells programs apart; not a safeguard against forgery.
    uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&h](uint8_t b) {
        h ^= b;
        h *= 0x100000001b3ull;
    };
    // Order and ranges are part of the digest: with either changed, the same program no longer
    // matches the digests in existing history lines.
    const bytemap::Span single = bytemap::FAMILY_D_SINGLE_BYTES;
    for (int a = single.offset; a < single.end(); ++a) add(image[a]);
    for (int a = 0x040; a < IMAGE_SIZE; ++a) add(image[a]);
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string history_time_text(std::time_t when) {
    std::tm t {};
    localtime_r(&when, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
    return text;
}

std::optional<std::time_t> parse_history_time(const std::string& text, bool end_of_day) {
    std::tm t {};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = ' ';
    int used = 0;
    // Each %n notes how far a complete form reached: "2026-12-25" gives n 3 and used 10,
    // "2026-12-25 14:03" n 6 and used 16. "2026-12-25 14" leaves used at 10 of 13 characters, so
    // the next line refuses it.
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d%n:%2d%n", &y, &mo, &d, &used, &sep, &h, &mi, &used, &s, &used);
    if (n < 3 || static_cast<size_t>(used) != text.size() || (n > 3 && sep != ' ' && sep != 'T')) return std::nullopt;
    if (n == 3 && end_of_day) h = 23, mi = 59, s = 59;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // Lets mktime find out whether summer time applied on that date; 0 would shift summer times by
    // an hour.
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1)) return std::nullopt;
    return when;
}

void write_history_record(json::Writer& w, const HistoryRecord& r) {
    w.begin_object(json::Layout::spaced).member("time", history_time_text(r.when)).member("epoch", static_cast<long long>(r.when));
    w.member("port", r.port).member("serial", r.serial).member("family", r.family).member("command", r.command);
    w.member("result", r.result).member("ok", r.ok).member("digest", r.digest).member("blocks_written", r.blocks_written);
    w.member("backup", r.backup).member("roster_row", r.roster_line).key("seconds").fixed(r.seconds, 1).end();
}

std::string history_line(const HistoryRecord& r) {
    json::Writer w;
    write_history_record(w, r);
    return w.text();
}

std::optional<HistoryRecord> parse_history_line(const std::string& line) {
    try {
        // A line cut off before its closing brace throws here, as a value of the wrong type does
        // in as<>() below; both end as nullopt. Fields other than epoch, serial and command may be
        // missing and then stay empty, 0 or false.
        const YAML::Node n = YAML::Load(line);
        if (!n.IsMap() || !n["epoch"] || !n["serial"] || !n["command"]) return std::nullopt;
        HistoryRecord r;
        r.when = n["epoch"].as<long long>();
        r.port = text_of(n["port"]);
        r.serial = text_of(n["serial"]);
        r.family = text_of(n["family"]);
        r.command = text_of(n["command"]);
        r.result = text_of(n["result"]);
        r.ok = n["ok"] && n["ok"].as<bool>();
        r.digest = text_of(n["digest"]);
        r.blocks_written = n["blocks_written"] ? n["blocks_written"].as<int>() : 0;
        r.backup = text_of(n["backup"]);
        r.roster_line = n["roster_row"] ? n["roster_row"].as<int>() : 0;
        r.seconds = n["seconds"] ? n["seconds"].as<double>() : 0;
        return r;
    } catch (const YAML::Exception&) {
        return std::nullopt;
    }
}

std::string append_history(const std::string& path, const std::vector<HistoryRecord>& records) {
    if (records.empty()) return "";
    std::string text;
    for (const HistoryRecord& r : records) text += history_line(r) + "\n";
    std::lock_guard lock(g_history);
    return platform::append_to_private_file(path, text);
}

std::vector<HistoryRecord> read_history(const std::string& path, Problems& warnings) {
    std::vector<HistoryRecord> records;
    std::ifstream in(path, std::ios::binary);
    if (!in) return records;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        // True for the final line with or without its line break; it only chooses the wording of
        // the warning.
        const bool last = in.peek() == std::char_traits<char>::eof();
        if (auto r = parse_history_line(line)) {
            records.push_back(*r);
            continue;
        }
        warnings.push_back({number, {}, "", last ? "its last record is cut off (a power cut?); skipped" : "not a record; skipped",
                            "", Problem::Kind::warning});
    }
    return records;
}

}  // namespace tool
