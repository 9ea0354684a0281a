// show: the program as text for people, grouped as the screens group it, and
// the same tree as JSON for scripts.
#pragma once
#include <string>

#include "tool/program_tree.hpp"

namespace tool {

std::string render_show(const Node& root, const std::string& file);
// The tree as one JSON object: sections are objects, lists arrays, values strings.
std::string render_json(const Node& root);

}  // namespace tool
