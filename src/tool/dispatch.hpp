// qd6tool itself: chooses the model family from --family or from the file
// and runs qd6tool-a or qd6tool-d (beside it or in libexec) with the same
// arguments. It reads .ROM files with the programmers' own parser and YAML
// files for their `family:` key; it does no work of its own.
#pragma once
#include <string>
#include <vector>

#include "tool/cli.hpp"

namespace tool {

// 'A' or 'D' for the file: a .ROM by its data-kind byte, a YAML file by its
// `family:` key; 0 when the file cannot tell (error says why).
char family_of_file(const std::string& path, std::string& error);
// The family the command is for; 0 with `error` when it cannot be told.
char choose_family(const Options& o, std::string& error);
// The directory of the running program (from /proc/self/exe), "" if unknown.
std::string own_directory();
// Runs qd6tool-a or qd6tool-d in place of this process, from the helper
// directory of an installation relative to `dir` (QD6_TOOL_HELPER_DIR,
// ../libexec/qd6) or else from `dir` itself; returns only when that fails,
// with the reason.
std::string run_family_tool(const std::string& dir, char family, int argc, const char* const* argv);

}  // namespace tool
