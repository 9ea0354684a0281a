// What the user is told after a radio command: a summary table that fits an
// 80-column terminal (or JSON), what each radio holds after a failure and the
// command that puts its program back.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tool/radio_run.hpp"

namespace tool {

inline constexpr size_t SUMMARY_WIDTH = 80;

// `word` as one word for a POSIX shell: as it is when nothing in it is
// special, else in single quotes; control characters as $'\xHH'.
std::string shell_word(const std::string& word);

// The command that puts `r`'s backup back into its radio, every byte of it.
std::string restore_command(const PortRun& r);

const char* touched_text(const PortRun& r);

// The table of every radio (backups named relative to `backups_dir`, which
// a line below names), or with `json` one object each with whole paths.
void print_summary(const std::vector<std::unique_ptr<PortRun>>& runs, const std::string& backups_dir, bool json,
                   std::ostream& out);
// After a stop or a failure: what each radio holds, and how to put one back.
void print_radio_states(const std::vector<std::unique_ptr<PortRun>>& runs, std::ostream& out);
// The warnings of the run, one line each.
void print_warnings(const std::vector<std::unique_ptr<PortRun>>& runs, std::ostream& out);

}  // namespace tool
