/*
 * Turns the PortRun records of a run into text on a stream and changes none of them. The summary
 * goes out either as JSON or as a table that measures all rows before printing the first, followed
 * by the backup paths. The report of radio states joins the touched text with the restore command,
 * which quotes its words for the shell. Port names, results and warnings pass through printable()
 * on their way to the terminal, while the JSON writer and the restore command get the raw strings.
 */
#include "tool/radio_report.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "platform/process.hpp"
#include "tool/settings.hpp"
#include "tool/json.hpp"

namespace tool {
namespace {

// A name in `room` columns: a long one keeps its start and its end.
std::string shortened(const std::string& name, size_t room) {
    // Below 5 columns the name comes back whole, so the result can be wider than `room`.
    if (name.size() <= room || room < 5) return name;
    // The tail gets the odd column: room 16 gives head 6, three dots and tail 7.
    const size_t head = (room - 3) / 2, tail = room - 3 - head;
    return name.substr(0, head) + "..." + name.substr(name.size() - tail);
}

std::string relative_to(const std::string& path, const std::string& dir) {
    // The slash keeps a sibling such as "/a/backups2/x" from matching the directory "/a/backups".
    const std::string prefix = dir + "/";
    return !dir.empty() && path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

std::string blocks_text(const PortRun& r) {
    // A negative count means no block count was ever set, unlike 0, which a radio that needed no
    // writing shows.
    if (r.blocks_written < 0) return "-";
    return std::to_string(r.blocks_written + r.bytes_written);
}

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

void print_json(const std::vector<std::unique_ptr<PortRun>>& runs, std::ostream& out) {
    json::Writer w;
    w.begin_array(json::Layout::lines);
    for (const auto& run : runs) {
        const PortRun& r = *run;
        w.begin_object(json::Layout::spaced).member("port", r.port).member("serial", r.serial).member("result", r.result);
        w.member("ok", r.ok).member("radio", touched_text(r)).member("retries", r.retries);
        // Here a negative count becomes 0, so the field stays a plain count where the table shows
        // "-".
        w.member("blocks_written", std::max(r.blocks_written, 0)).member("bytes_written", r.bytes_written);
        w.key("seconds").fixed(r.seconds, 1).member("backup", r.backup).member("roster_line", r.roster_line);
        w.key("warnings").begin_array(json::Layout::spaced);
        for (const std::string& warning : r.warnings) w.string(warning);
        // The first end() closes the warnings, the second the radio's object; the outer array
        // stays open until after the loop.
        w.end().end();
    }
    out << w.end().text() << "\n";
}

}  // namespace

std::string shell_word(const std::string& word) { return platform::shell_word(word); }

std::string restore_command(const PortRun& r) {
    std::string command = "qd6tool restore " + shell_word(r.backup) + " --port " + shell_word(r.port);
    // Its factory block was sent: the radio may answer with the serial number
    // of the file now.
    if (r.wrote_factory_block) command += " --force";
    // Without --force a restore stops when the radio's serial number differs from the backup's.
    return command;
}

const char* touched_text(const PortRun& r) {
    switch (r.touched) {
    case Touched::fully: return "complete";
    case Touched::partly: return "partly written";
    case Touched::no: break;
    }
    return "not touched";
}

void print_summary(const std::vector<std::unique_ptr<PortRun>>& runs, const std::string& backups_dir, bool json,
                   std::ostream& out) {
    if (json) return print_json(runs, out);
    // PORT  SERIAL  RESULT  RETRIES  BLOCKS  TIME: the port column gives way
    // (its names shortened in the middle) so that a row fits 80 columns.
    size_t port_width = 4, result_width = 6;
    for (const auto& r : runs) {
        port_width = std::max(port_width, printable(r->port).size());
        result_width = std::max(result_width, printable(r->result).size());
    }
    // Every column and gap of a row except PORT and RESULT, 33 in all; it must match both format
    // strings below.
    constexpr size_t FIXED = 2 + 6 + 2 + 1 + 7 + 1 + 6 + 1 + 7;
    constexpr size_t PORT_KEPT = 16;
    // With the 18 columns of "already programmed", ports get 80 - 18 - 33 = 29. A result over 31
    // columns leaves ports their 16 and the row runs past 80. The comparison comes before the
    // subtraction because size_t would wrap below zero.
    if (port_width + result_width + FIXED > SUMMARY_WIDTH)
        port_width = std::max(PORT_KEPT, SUMMARY_WIDTH > result_width + FIXED ? SUMMARY_WIDTH - result_width - FIXED : 0);
    const int pw = static_cast<int>(port_width), rw = static_cast<int>(std::min<size_t>(result_width, 200));
    char line[1024];
    std::snprintf(line, sizeof line, "%-*s  %-6s  %-*s %7s %6s %7s\n", pw, "PORT", "SERIAL", rw, "RESULT", "RETRIES",
                  "BLOCKS", "TIME");
    out << line;
    bool any_backup = false;
    for (const auto& rp : runs) {
        const PortRun& r = *rp;
        std::snprintf(line, sizeof line, "%-*s  %-6s  %-*s %7d %6s %6ss\n", pw,
                      shortened(printable(r.port), port_width).c_str(), r.serial.empty() ? "-" : r.serial.c_str(), rw,
                      printable(r.result).c_str(), r.retries, blocks_text(r).c_str(), seconds_text(r.seconds).c_str());
        out << line;
        any_backup = any_backup || !r.backup.empty();
    }
    if (!any_backup) return;
    out << "backups in " << printable(backups_dir) << ":\n";
    for (const auto& r : runs) {
        if (r->backup.empty()) continue;
        const std::string name = printable(relative_to(r->backup, backups_dir));
        // The 4 is the indent and the gap: a 30-column name leaves the port 46.
        const size_t room = std::max(PORT_KEPT, SUMMARY_WIDTH > name.size() + 4 ? SUMMARY_WIDTH - name.size() - 4 : 0);
        out << "  " << shortened(printable(r->port), room) << "  " << name << "\n";
    }
}

void print_radio_states(const std::vector<std::unique_ptr<PortRun>>& runs, std::ostream& out) {
    bool any_left = false;
    for (const auto& r : runs) any_left = any_left || !r->ok;
    // Nothing is printed when every radio succeeded; one failure lists them all, the successful
    // ones too.
    if (!any_left) return;
    for (const auto& rp : runs) {
        const PortRun& r = *rp;
        out << printable(r.port) << ": " << touched_text(r);
        // Only a partly written radio with a backup gets the command.
        if (r.touched == Touched::partly && !r.backup.empty()) out << "; put its program back with: " << restore_command(r);
        out << "\n";
    }
}

void print_warnings(const std::vector<std::unique_ptr<PortRun>>& runs, std::ostream& out) {
    for (const auto& r : runs)
        for (const std::string& w : r->warnings) out << printable(r->port) << ": warning: " << printable(w) << "\n";
}

}  // namespace tool
