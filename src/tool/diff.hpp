// What differs between two programs, setting by setting: diff, and verify's
// file against the radio.
#pragma once
#include <string>
#include <vector>

#include "tool/program_tree.hpp"

namespace tool {

// One setting in which two programs differ, with the labels of show.
struct Change {
    std::string label, key, from, to;
};
// What differs between two programs' values, channels and menus matched by number.
std::vector<Change> compare_values(const std::vector<FlatValue> (&sides)[2]);

}  // namespace tool
