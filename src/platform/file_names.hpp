// File names as DOS compares them (letters in any case) and the text-mode
// rules, shared by the file services of every system. Inside the platform
// layer only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform::file_names {

bool equal_any_case(std::string_view a, std::string_view b);
bool ends_with_any_case(std::string_view name, std::string_view tail);
// Letters without regard to case, then byte order, so the order is total.
bool name_before(const std::string& a, const std::string& b);
// Of the entries matching `name` in any case (not empty), the one meant: of
// "ab.rom" and "AB.ROM", "ab.ROM" means the first, as the one that agrees
// with the name exactly for longest wins, then the first in order.
const std::string& best_match(const std::vector<std::string>& matches, std::string_view name);

}  // namespace platform::file_names
