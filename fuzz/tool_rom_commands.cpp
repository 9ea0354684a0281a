// libFuzzer target: any bytes as the image of a .ROM program from elsewhere
// (shorter inputs are the start of an erased image), read as qd6tool's
// reading commands read it: show, show --json, check, export, export-csv.
// Then the export goes back in as `import --base` takes it: onto its own
// program it changes nothing and is refused nowhere. The CSV list goes into
// group 1 of a new program, refused only with clear lines. (Imports onto a
// new program are tool_import_yaml's.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "image/model.hpp"
#include "storage/program_file.hpp"
#include "tool/commands.hpp"
#include "tool/csv.hpp"
#include "tool/findings.hpp"
#include "tool/program_files.hpp"
#include "tool/show.hpp"
#include "tool/yaml_export.hpp"
#include "tool_checks.hpp"

namespace {

LoadedProgram program_of(const uint8_t* data, size_t size) {
    LoadedProgram p;
    std::memset(&p, ' ', sizeof p);
    p.date[HEADER_TEXT_LENGTH] = '\0';
    for (HeaderText& line : p.lines) line[HEADER_TEXT_LENGTH] = '\0';
    std::memset(p.image, 0xFF, IMAGE_SIZE);
    std::memcpy(p.image, data, std::min<size_t>(size, IMAGE_SIZE));
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_tool::check;
    static LoadedProgram program;
    program = program_of(data, size);
    reset_whole_program();
    tool::take_rom(program);

    const tool::Node root = tool::describe_program();
    (void)tool::render_show(root, "fuzz.ROM");
    (void)tool::render_json(root);
    (void)tool::check_program();
    tool::Problems lost;
    const std::string csv = tool::csv_text(0, lost);
    // The whole program: the settings and the bytes no setting covers.
    tool::Node whole = root;
    whole.add(tool::describe_raw());
    const std::string yaml = tool::render_yaml(whole);

    // The export onto the program it came from: the same program.
    std::ostringstream err;
    bool model_changed = true;
    check(tool::apply_yaml_text(tool::Options{}, "fuzz.yaml", yaml, true, err, &model_changed) == tool::EXIT_OK);
    check(!model_changed);
    check(std::memcmp(radio_image, program.image, IMAGE_SIZE) == 0);

    // The channel list into a new program, as import-csv without a base.
    tool::new_program();
    err.str("");
    fuzz_tool::check_result(tool::apply_csv_text("fuzz.csv", csv, 1, err), err.str(), "fuzz.csv");
    return 0;
}
