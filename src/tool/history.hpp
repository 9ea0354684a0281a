// The history of every radio: one record per radio for every read, program,
// verify, clone and restore, appended to history.jsonl in the state
// directory (one JSON object a line), and read back for `history` and
// `restore --serial`.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "image/model.hpp"
#include "tool/problem.hpp"

namespace tool::json {
class Writer;
}

namespace tool {

struct HistoryRecord {
    std::time_t when = 0;
    std::string port, serial, family, command, result;
    bool ok = false;
    std::string digest;      // of the program written or read
    int blocks_written = 0;  // blocks and single bytes
    std::string backup;      // the radio's program before the write
    int roster_line = 0;     // the roster row it got, 0 for none
    double seconds = 0;
};

std::string history_path(const std::string& state_dir);

// The digest of a program as a radio holds it: the bytes PROGRAM RADIO
// writes in mode 0 (the blocks from 0x040, the single bytes 0x03B-0x03E), so
// that a radio read back gives the digest of the program it got.
std::string program_digest(const uint8_t* image);

// Appends the records, each in one write, under a lock: records of threads
// never interleave. A file whose last record was cut off (a power cut) gets
// a line break first. "" when done, else why not (the file, the reason).
std::string append_history(const std::string& path, const std::vector<HistoryRecord>& records);

// Every record of the file, oldest first; lines that are no record (the
// last one cut off, above all) are skipped with a warning each, at its line.
std::vector<HistoryRecord> read_history(const std::string& path, Problems& warnings);

// The record as a line of the file (without its line break) and back.
std::string history_line(const HistoryRecord& r);
// The record as one object, as the file holds it.
void write_history_record(json::Writer& w, const HistoryRecord& r);
std::optional<HistoryRecord> parse_history_line(const std::string& line);

// "2026-12-25 14:03:07" (local time).
std::string history_time_text(std::time_t when);
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (also with a T)
// as local time; a date alone is its first second, or with `end_of_day` its
// last. nullopt when the text is none of these.
std::optional<std::time_t> parse_history_time(const std::string& text, bool end_of_day);

}  // namespace tool
