// libFuzzer target: any bytes as a program in YAML, taken as `qd6tool import`
// takes it (onto a new program, with the screens' rules), and written as the
// command would write its .ROM file, without the file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tool/commands.hpp"
#include "tool/program_files.hpp"
#include "tool_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = "fuzz.yaml";
    tool::new_program();
    std::ostringstream err;
    bool model_changed = true;
    const int rc = tool::apply_yaml_text(tool::Options{}, path, text, true, err, &model_changed);
    fuzz_tool::check_result(rc, err.str(), path);
    return 0;
}
