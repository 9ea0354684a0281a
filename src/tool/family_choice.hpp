// The model family a qd6tool command works in: --family's, else its file's
// (a .ROM by its data-kind byte, a YAML file by its `family:` key), else,
// for the commands on radios alone, each radio's own.
#pragma once
#include <string>

#include "family/family.hpp"
#include "tool/cli.hpp"

namespace tool {

// 'A' or 'D' for the file; 0 when the file cannot tell (error says why).
char family_of_file(const std::string& path, std::string& error);
// The family of the command's file or --family. Null with an empty `error`
// for a command on radios alone (read, clone, ports, history, restore from
// the history), which learns the family from each radio's data; null with
// `error` when the file cannot tell.
const family::Descriptor* family_for_command(const Options& o, std::string& error);

}  // namespace tool
