// import: a program in YAML applied onto the program in memory (a base read
// from a .ROM, or a new program), with the screens' rules.
#pragma once
#include <string>
#include <vector>

namespace tool {

struct ImportError {
    int line;           // 1-based; 0 when the whole file is meant
    std::string key;    // as display_key shows it
    std::string value;
    std::string message;
};

// Applies `text` (a YAML document) to the program in memory. Values equal to
// the program's own are left as they are (and not checked again); every
// changed value must be one the screens offer, and with `rules` every rule
// that involves a changed value is applied too. Returns every error; the
// program in memory is not to be used when there is one.
// `*model_changed` tells whether anything but the header texts changed.
std::vector<ImportError> import_yaml(const std::string& text, bool rules, bool* model_changed = nullptr);

// The `family:` of a YAML program: 'A', 'D', or 0 when it has none.
char yaml_family(const std::string& text);

}  // namespace tool
