// export: the program in memory as a YAML document.
#pragma once
#include <string>

#include "tool/program_tree.hpp"

namespace tool {

std::string render_yaml(const Node& root);

}  // namespace tool
