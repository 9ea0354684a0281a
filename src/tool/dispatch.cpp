#include "tool/dispatch.hpp"

#include "platform/dos.hpp"
#include "platform/process.hpp"
#include "tool/program_files.hpp"
#include "tool/yaml_import.hpp"

namespace tool {

namespace {

char family_of_yaml(const std::string& text, std::string& error) {
    const char f = yaml_family(text);
    if (!f) error = "neither a program file (.ROM) nor a program in YAML with a family: A or D key";
    return f;
}

}  // namespace

char family_of_file(const std::string& path, std::string& error) {
    LoadedProgram program;
    if (read_rom(path, program, error)) return family_of_image(program.image);
    std::string text;
    if (!read_whole_file(path, 1 << 22, text, error)) return 0;
    return family_of_yaml(text, error);
}

char choose_family(const Options& o, std::string& error) {
    if (!o.family.empty()) return static_cast<char>(o.family[0] - 'a' + 'A');
    // Commands on radios alone: either build reads a radio; clone checks that
    // the radio it copies holds this family's data.
    if (o.command == "ports" || o.command == "read" || o.command == "clone" || o.command == "history") return 'A';
    // A backup goes back byte for byte, the same in either build.
    if (o.command == "restore" && o.inputs.empty()) return 'A';
    if (o.command == "import-csv") {
        if (o.base.empty()) {
            error = "import-csv: give --family a|d or --base BASE.ROM";
            return 0;
        }
        const char f = family_of_file(o.base, error);
        if (!f) error = o.base + ": " + error;
        return f;
    }
    std::string first_error;
    // import: the YAML's own family first, else its base's.
    std::vector<std::string> candidates = o.inputs;
    if (o.command == "import" && !o.base.empty()) candidates.push_back(o.base);
    if (o.command == "diff") candidates.resize(1);
    for (const std::string& path : candidates) {
        std::string e;
        if (const char f = family_of_file(path, e)) return f;
        if (first_error.empty()) first_error = path + ": " + e;
    }
    error = first_error;
    return 0;
}

std::string own_directory() { return platform::own_directory(nullptr); }

std::string run_family_tool(const std::string& dir, char family, int argc, const char* const* argv) {
    const std::string name = std::string("qd6tool-") + static_cast<char>(family - 'A' + 'a');
    // Installed, the family builds are helpers in libexec; in the build tree
    // they lie beside qd6tool.
    const std::string helper_dir = QD6_TOOL_HELPER_DIR;
    const std::string beside = dir + "/" + name;
    const std::string installed = helper_dir.empty() ? beside : dir + "/" + helper_dir + "/" + name;
    const bool is_installed = platform::is_program_file(installed);
    const std::string& path = is_installed ? installed : beside;
    std::vector<std::string> args{path};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    const std::string why = platform::replace_process(path, args);
    return is_installed || installed == beside ? why : why + " (nor is there " + installed + ")";
}

}  // namespace tool
