#include "tool/family_choice.hpp"

#include <vector>

#include "tool/program_files.hpp"
#include "tool/yaml_import.hpp"

namespace tool {

namespace {

char family_of_yaml(const std::string& text, std::string& error) {
    const char f = yaml_family(text);
    if (!f) error = "neither a program file (.ROM) nor a program in YAML with a family: A or D key";
    return f;
}

// The family of the first file that tells it; 0 with the first file's error.
char family_of_files(const std::vector<std::string>& paths, std::string& error) {
    std::string first_error;
    for (const std::string& path : paths) {
        std::string e;
        if (const char f = family_of_file(path, e)) return f;
        if (first_error.empty()) first_error = path + ": " + e;
    }
    error = first_error;
    return 0;
}

}  // namespace

char family_of_file(const std::string& path, std::string& error) {
    LoadedProgram program;
    if (read_rom(path, program, error)) return family_of_image(program.image);
    std::string text;
    if (!read_whole_file(path, 1 << 22, text, error)) return 0;
    return family_of_yaml(text, error);
}

const family::Descriptor* family_for_command(const Options& o, std::string& error) {
    error.clear();
    if (!o.family.empty()) return family::by_letter(o.family[0]);
    if (o.command == "ports" || o.command == "read" || o.command == "clone" || o.command == "history") return nullptr;
    // A backup goes back byte for byte, whatever its family.
    if (o.command == "restore" && o.inputs.empty()) return nullptr;
    if (o.command == "import-csv") {
        if (o.base.empty()) {
            error = "import-csv: give --family a|d or --base BASE.ROM";
            return nullptr;
        }
        const char f = family_of_file(o.base, error);
        if (!f) error = o.base + ": " + error;
        return family::by_letter(f);
    }
    // import: the YAML's own family first, else its base's; diff: the first file's.
    std::vector<std::string> candidates = o.inputs;
    if (o.command == "import" && !o.base.empty()) candidates.push_back(o.base);
    if (o.command == "diff") candidates.resize(1);
    return family::by_letter(family_of_files(candidates, error));
}

}  // namespace tool
