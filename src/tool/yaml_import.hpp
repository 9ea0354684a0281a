// import: a program in YAML applied onto the program in memory (a base read
// from a .ROM, or a new program), with the screens' rules.
#pragma once
#include <string>

#include "tool/problem.hpp"

namespace tool {

// Applies `text` (a YAML document) to the program in memory. A value is
// compared, when it is applied, with the program's own as it then reads (a
// hold time at the speed the file gives, a frequency in the band the file
// gives): one that reads the same is left as it is (and not checked again);
// every other must be one the screens offer. The pages' follow-ups change
// only what the file leaves out, each said in a note. With `rules` every
// screen rule the program did not break before is applied too. Returns the
// errors and the notes (a key as display_key shows it); the program in
// memory is not to be used when there is an error.
// `*model_changed` tells whether anything but the header texts changed.
Problems import_yaml(const std::string& text, bool rules, bool* model_changed = nullptr);

// One stated setting onto the program in memory, checked as import checks a
// file's value, with the pages' follow-ups and rules: `key` as diff --json
// names it ("common.busy_led", "groups.1.channels.2.rx_frequency"), `text`
// its value as a file states it. Each problem carries `line` (the line of
// the caller's file, a roster's row); none: the setting is applied.
Problems import_setting(const std::string& key, const std::string& text, int line);

// The `family:` of a YAML program: 'A', 'D', or 0 when it has none.
char yaml_family(const std::string& text);

}  // namespace tool
