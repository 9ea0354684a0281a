#include "tool/commands.hpp"

#include <ostream>

#include "family/family.hpp"
#include "image/model.hpp"
#include "tool/program_files.hpp"
#include "tool/program_tree.hpp"
#include "tool/show.hpp"

namespace tool {

namespace {

const char OWN_FAMILY = static_cast<char>(family::LETTER);

// A program file of the other family is read only when --family says so.
int check_family(const Options& o, const std::string& path, char found, std::ostream& err) {
    if (found == OWN_FAMILY || !o.family.empty()) return EXIT_OK;
    err << "qd6tool: " << path << ": a family " << found << " program, and this build reads family " << OWN_FAMILY
        << " (run qd6tool, which chooses, or give --family " << static_cast<char>(OWN_FAMILY + 'a' - 'A')
        << " to read it as family " << OWN_FAMILY << ")\n";
    return EXIT_USAGE;
}

}  // namespace

int load_program(const Options& o, const std::string& path, std::ostream& err) {
    LoadedProgram program;
    std::string error;
    if (!read_rom(path, program, error)) {
        err << "qd6tool: " << path << ": " << error << "\n";
        return EXIT_USAGE;
    }
    if (int rc = check_family(o, path, family_of_image(program.image), err); rc != EXIT_OK) return rc;
    reset_whole_program();
    take_rom(program);
    return EXIT_OK;
}

int run_show(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = load_program(o, o.inputs[0], err); rc != EXIT_OK) return rc;
    const Node root = describe_program();
    out << (o.json ? render_json(root) : render_show(root, o.inputs[0]));
    return EXIT_OK;
}

int run_command(const Options& o, std::ostream& out, std::ostream& err) {
    if (!o.family.empty() && o.family[0] != OWN_FAMILY + 'a' - 'A') {
        err << "qd6tool: this build is for family " << OWN_FAMILY << "; run qd6tool --family " << o.family << "\n";
        return EXIT_USAGE;
    }
    if (o.command == "show") return run_show(o, out, err);
    if (o.command == "export") return run_export(o, out, err);
    if (o.command == "import") return run_import(o, out, err);
    if (o.command == "diff") return run_diff(o, out, err);
    if (o.command == "check") return run_check(o, out, err);
    if (o.command == "export-csv") return run_export_csv(o, out, err);
    if (o.command == "import-csv") return run_import_csv(o, out, err);
    err << "qd6tool: unknown command " << o.command << "\n";
    return EXIT_USAGE;
}

int family_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options o;
    if (int rc = parse_command_line(argc, argv, o, out, err); rc >= 0) return rc;
    return run_command(o, out, err);
}

}  // namespace tool

namespace tool {
int run_export(const Options&, std::ostream&, std::ostream& err) { err << "qd6tool: export: not yet\n"; return EXIT_USAGE; }
int run_import(const Options&, std::ostream&, std::ostream& err) { err << "qd6tool: import: not yet\n"; return EXIT_USAGE; }
int run_diff(const Options&, std::ostream&, std::ostream& err) { err << "qd6tool: diff: not yet\n"; return EXIT_USAGE; }
int run_check(const Options&, std::ostream&, std::ostream& err) { err << "qd6tool: check: not yet\n"; return EXIT_USAGE; }
int run_export_csv(const Options&, std::ostream&, std::ostream& err) { err << "qd6tool: export-csv: not yet\n"; return EXIT_USAGE; }
int run_import_csv(const Options&, std::ostream&, std::ostream& err) { err << "qd6tool: import-csv: not yet\n"; return EXIT_USAGE; }
}  // namespace tool
