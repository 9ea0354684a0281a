// Channel lists in CSV: a group of the program in memory as a list, and a
// list taken as a group.
#pragma once
#include <iosfwd>
#include <string>

#include "tool/problem.hpp"

namespace tool {

// The channels of group `group` (1-based; 0: all groups) of the program in
// memory as a CSV channel list; what the list cannot hold goes to `lost`,
// a warning for each channel.
std::string csv_text(int group, Problems& lost);
// Takes the CSV channel list `text` (read from `path`) as group `group`
// (1-based) of the program in memory, as import-csv does: EXIT_OK, or the
// status after its errors on `err`, one line each.
int apply_csv_text(const std::string& path, const std::string& text, int group, std::ostream& err);

}  // namespace tool
