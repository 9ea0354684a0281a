/*
 * Takes qd6tool commands from argument parsing to exit status, working on one program held in
 * memory. tool_main picks a family before dispatch, while family_main keeps the current one; both
 * then go through run_command. The commands defined here fill that memory from a .ROM or YAML
 * file, then render, compare, check or write it. The family has to be set before loading, because
 * a file's family is compared with program_family(). A load replaces the earlier program, so
 * anything needed from it must be extracted first. At the end the output stream is tested, which
 * can override the command's status.
 */
#include "tool/commands.hpp"

#include <ostream>

#include "family/family.hpp"
#include "image/model.hpp"
#include "tool/program_files.hpp"
#include "tool/program_tree.hpp"
#include "tool/radio_commands.hpp"
#include "tool/diff.hpp"
#include "tool/family_choice.hpp"
#include "tool/findings.hpp"
#include "tool/json.hpp"
#include "tool/settings.hpp"
#include "tool/show.hpp"
#include "tool/yaml_export.hpp"
#include "tool/yaml_import.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

namespace tool {

namespace {

char own_family() { return program_family().letter; }

// A program file of another family than the command's is read only when
// --family says so.
int check_family(const Options& o, const std::string& path, char found, std::ostream& err) {
    const char own = own_family();
    // Any --family value lets a mismatch through here. That is enough for a .ROM, but a YAML file
    // that states another family is still refused later, in apply_yaml_text.
    if (found == own || !o.family.empty()) return EXIT_OK;
    // The sum is an int, so without the cast the hint would print a number: for family D, 68 + 97
    // - 65 = 100, which the cast turns into 'd'.
    err << "qd6tool: " << path << ": a family " << found << " program, and the command reads family " << own
        << " (give --family " << static_cast<char>(own + 'a' - 'A') << " to read it as family " << own << ")\n";
    return EXIT_USAGE;
}

// Applies the YAML file at `path` to the program in memory; with `rules`
// (import) the screens' rules too, else (show, diff, check) only the values.
int apply_yaml(const Options& o, const std::string& path, bool rules, std::ostream& err, bool* model_changed = nullptr) {
    std::string text, error;
    if (!read_whole_file(path, 1 << 22, text, error)) {
        err << "qd6tool: " << path << ": " << error << "\n";
        return EXIT_USAGE;
    }
    return apply_yaml_text(o, path, text, rules, err, model_changed);
}

}  // namespace

int apply_yaml_text(const Options& o, const std::string& path, const std::string& text, bool rules, std::ostream& err,
                    bool* model_changed) {
    // A text without a family letter passes, and so does a mismatch when --family is absent;
    // load_program has already stopped that second case through check_family.
    if (const char f = yaml_family(text); f && !o.family.empty() && f != own_family()) {
        err << "qd6tool: " << path << ": a family " << f << " program; --family " << o.family << " cannot read it\n";
        return EXIT_USAGE;
    }
    Problems errors = import_yaml(text, rules, model_changed);
    Problems notes;
    // The predicate also collects: the comma expression copies each note into `notes` and then
    // yields true, so the note leaves `errors`. Whatever is left, of any kind but note, makes the
    // result EXIT_PROBLEM.
    std::erase_if(errors, [&](const Problem& e) { return e.kind == Problem::Kind::note && (notes.push_back(e), true); });
    if (errors.empty()) {
        // What the pages' follow-ups changed, when the file is imported.
        if (rules) print_problems(path, notes, err);
        return EXIT_OK;
    }
    print_problems(path, errors, err);
    return EXIT_PROBLEM;
}

int apply_setting(const std::string& file, int line, const std::string& key, const std::string& text, std::ostream& err) {
    // Notes are printed along with errors, but only any_error decides the status, so a setting
    // that merely caused follow-up changes still returns EXIT_OK.
    const Problems problems = import_setting(key, text, line);
    print_problems(file, problems, err);
    return any_error(problems) ? EXIT_PROBLEM : EXIT_OK;
}

namespace {

bool write_text(const std::string& path, const std::string& text, std::ostream& out, std::ostream& err) {
    // An empty path or "-" means the output stream. This branch returns true without testing the
    // stream, since with_output_checked does that once the command has ended.
    if (path.empty() || path == "-") {
        out << text;
        return true;
    }
    std::string error;
    if (write_whole_file(path, text, error)) return true;
    err << "qd6tool: " << path << ": " << error << "\n";
    return false;
}

// The label path of each key of the program in memory.
std::map<std::string, std::string> labels_of_keys() {
    std::map<std::string, std::string> labels;
    // If two values share a key, the later one's path wins.
    for (const FlatValue& v : flatten(describe_program())) labels[v.key] = v.path;
    return labels;
}

}  // namespace

int load_program(const Options& o, const std::string& path, std::ostream& err) {
    LoadedProgram program;
    std::string error;
    // The .ROM format is tried first and its error is dropped, because a failure may just mean the
    // file is YAML. A missing file therefore gets its message from read_whole_file below.
    if (read_rom(path, program, error)) {
        // The family is checked before the reset, so a refused file leaves the program in memory
        // as it was.
        if (int rc = check_family(o, path, family_of_image(program.image), err); rc != EXIT_OK) return rc;
        reset_whole_program();
        take_rom(program);
        return EXIT_OK;
    }
    std::string text, read_error;
    if (!read_whole_file(path, 1 << 22, text, read_error)) {
        err << "qd6tool: " << path << ": " << read_error << "\n";
        return EXIT_USAGE;
    }
    if (!yaml_family(text)) {
        err << "qd6tool: " << path << ": neither a program file (.ROM) nor a program in YAML with a family: A or D key\n";
        return EXIT_USAGE;
    }
    if (int rc = check_family(o, path, yaml_family(text), err); rc != EXIT_OK) return rc;
    // YAML values are laid over a new program, not over whatever was loaded before. If apply_yaml
    // then reports errors, the earlier program has already been replaced.
    new_program();
    return apply_yaml(o, path, false, err);
}

int run_show(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = load_program(o, o.inputs[0], err); rc != EXIT_OK) return rc;
    const Node root = describe_program();
    out << (o.json ? render_json(root) : render_show(root, o.inputs[0]));
    return EXIT_OK;
}

int run_command(const Options& o, std::ostream& out, std::ostream& err) {
    // --family is compared in lower case: family A matches 'a' and D matches 'd'. family_main gets
    // here without choosing a family, so this stops a command whose option contradicts the program
    // in memory.
    if (!o.family.empty() && o.family[0] != own_family() + 'a' - 'A') {
        err << "qd6tool: the program in memory is family " << own_family() << "; --family " << o.family
            << " cannot run on it\n";
        return EXIT_USAGE;
    }
    if (o.command == "show") return run_show(o, out, err);
    if (o.command == "export") return run_export(o, out, err);
    if (o.command == "import") return run_import(o, out, err);
    if (o.command == "diff") return run_diff(o, out, err);
    if (o.command == "check") return run_check(o, out, err);
    if (o.command == "export-csv") return run_export_csv(o, out, err);
    if (o.command == "import-csv") return run_import_csv(o, out, err);
    if (o.command == "ports") return run_ports(o, out, err);
    if (o.command == "read") return run_read(o, out, err);
    if (o.command == "program") return run_program(o, out, err);
    if (o.command == "verify") return run_verify(o, out, err);
    if (o.command == "clone") return run_clone(o, out, err);
    if (o.command == "restore") return run_restore(o, out, err);
    if (o.command == "history") return run_history(o, out, err);
    // This command's name holds a space, so the parser has to deliver both words as one string.
    if (o.command == "roster check") return run_roster_check(o, out, err);
    err << "qd6tool: unknown command " << o.command << "\n";
    return EXIT_USAGE;
}

namespace {

// Chooses the command's family (--family, the file, or each radio's own)
// and runs it: the exit status.
int run_in_its_family(Options& o, std::ostream& out, std::ostream& err) {
    std::string error;
    const family::Descriptor* chosen = family_for_command(o, error);
    // A null result has two meanings: with an error text the choice failed, and without one the
    // family is still open and is left to the radios.
    if (!chosen && !error.empty()) {
        err << "qd6tool: " << printable(error) << "\n";
        return EXIT_USAGE;
    }
    o.family_from_radio = !chosen;
    // The commands on radios alone start from a program of the first family;
    // each radio's data say its own before anything is decoded.
    set_program_family(chosen ? *chosen : *family::FAMILIES[0]);
    return run_command(o, out, err);
}

// Output that did not reach standard output (a full disk, a closed pipe) is
// a failure, whatever the command found.
int with_output_checked(int rc, std::ostream& out, std::ostream& err) {
    if (!out.fail()) {
        // Cleared so that a failure during the flush is not explained by a stale errno from
        // earlier work. The flush forces out buffered text, whose write error would otherwise go
        // unseen.
        errno = 0;
        out.flush();
    }
    if (out.fail()) {
        err << "qd6tool: standard output: " << (errno ? std::strerror(errno) : "cannot be written") << "\n";
        // Replaces the command's own status, so a diff that found changes (EXIT_PROBLEM) but could
        // not print them ends as EXIT_USAGE.
        return EXIT_USAGE;
    }
    return rc;
}

}  // namespace

int tool_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options o;
    int rc = parse_command_line(argc, argv, o, out, err);
    // A negative value from the parser means there is a command to run; zero or more is already
    // the final exit status.
    if (rc < 0) rc = run_in_its_family(o, out, err);
    return with_output_checked(rc, out, err);
}

int family_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options o;
    int rc = parse_command_line(argc, argv, o, out, err);
    if (rc < 0) rc = run_command(o, out, err);
    return with_output_checked(rc, out, err);
}

}  // namespace tool

namespace tool {

int run_export(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = load_program(o, o.inputs[0], err); rc != EXIT_OK) return rc;
    // Every byte PROGRAM RADIO would send: the settings, then the bytes no setting covers.
    Node root = describe_program();
    root.add(describe_raw());
    return write_text(o.output, render_yaml(root), out, err) ? EXIT_OK : EXIT_USAGE;
}

int run_import(const Options& o, std::ostream&, std::ostream& err) {
    if (o.base.empty()) {
        new_program();
    } else {
        LoadedProgram base;
        std::string error;
        // The base has to be a .ROM: unlike load_program, there is no fallback to YAML here.
        if (!read_rom(o.base, base, error)) {
            err << "qd6tool: " << o.base << ": " << error << "\n";
            return EXIT_USAGE;
        }
        if (int rc = check_family(o, o.base, family_of_image(base.image), err); rc != EXIT_OK) return rc;
        reset_whole_program();
        take_rom(base);
    }
    // Passed down through apply_yaml to import_yaml. Starting at true means the image counts as
    // changed unless the import says otherwise.
    bool model_changed = true;
    // Returning before write_rom is what keeps the output file untouched when the YAML has errors.
    if (int rc = apply_yaml(o, o.inputs[0], true, err, &model_changed); rc != EXIT_OK) {
        if (rc == EXIT_PROBLEM) err << "qd6tool: " << o.inputs[0] << ": nothing written\n";
        return rc;
    }
    // A YAML that changes no setting of the base leaves its image as it is,
    // bytes the programmers would tidy included.
    std::string error;
    // The last argument is false only when a base was given and the YAML changed nothing in it; a
    // program started without a base always passes true.
    if (!write_rom(o.output, error, model_changed || o.base.empty())) {
        err << "qd6tool: " << o.output << ": " << error << "\n";
        return EXIT_USAGE;
    }
    return EXIT_OK;
}

int run_diff(const Options& o, std::ostream& out, std::ostream& err) {
    std::vector<FlatValue> sides[2];
    for (int i = 0; i < 2; ++i) {
        // For diff, EXIT_PROBLEM means that the sides differ, so a YAML file with errors is turned
        // into EXIT_USAGE to keep the two apart. Both inputs must already be present in o.inputs.
        if (int rc = load_program(o, o.inputs[i], err); rc != EXIT_OK) return rc == EXIT_PROBLEM ? EXIT_USAGE : rc;
        // The bytes no setting covers too: the radio would see them.
        Node root = describe_program();
        root.add(describe_raw());
        // Both files pass through the same program memory, so this side is flattened into its own
        // list before the next turn loads over it.
        sides[i] = flatten(root);
    }
    const std::vector<Change> changes = compare_values(sides);
    if (o.json) {
        json::Writer w;
        w.begin_array();
        for (const Change& c : changes)
            w.begin_object().member("label", c.label).member("key", c.key).member("a", c.from).member("b", c.to).end();
        out << w.end().text() << "\n";
    } else {
        for (const Change& c : changes) out << c.label << ": " << c.from << " -> " << c.to << "\n";
    }
    // The status carries the result in both formats; with --json, equal programs still print an
    // empty array.
    return changes.empty() ? EXIT_OK : EXIT_PROBLEM;
}

int run_check(const Options& o, std::ostream& out, std::ostream& err) {
    if (int rc = load_program(o, o.inputs[0], err); rc != EXIT_OK) return rc;
    const std::map<std::string, std::string> labels = labels_of_keys();
    Problems findings = check_program();
    // A .ROM's bytes as reading repaired them: warnings, the program stands.
    LoadedProgram rom;
    std::string not_rom;
    // load_program keeps its LoadedProgram to itself, so the file is read again here. A YAML input
    // fails this read, which is no error and just adds no repairs.
    if (read_rom(o.inputs[0], rom, not_rom)) {
        const Problems repairs = repairs_of_reading();
        findings.insert(findings.end(), repairs.begin(), repairs.end());
    }
    auto label_of = [&](const std::string& key) {
        auto it = labels.find(key);
        // A finding may concern a key that the described program does not list; it then gets
        // display_key's form in place of a label path.
        return it != labels.end() ? it->second : display_key(key);
    };
    if (o.json) {
        json::Writer w;
        w.begin_array();
        for (const Problem& f : findings) {
            w.begin_object().member("label", label_of(f.key())).member("key", f.key());
            w.member("value", f.value).member("problem", f.text());
            // The member is present only on warnings, so a reader of the JSON must take its
            // absence as "not a warning".
            if (f.kind == Problem::Kind::warning) w.member("warning", true);
            w.end();
        }
        out << w.end().text() << "\n";
    } else {
        for (const Problem& f : findings)
            out << label_of(f.key()) << ": " << (f.value.empty() ? "" : f.value + ": ") << f.text() << "\n";
    }
    // The repairs are warnings: the program stands.
    return any_error(findings) ? EXIT_PROBLEM : EXIT_OK;
}

}  // namespace tool
