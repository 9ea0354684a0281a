// libFuzzer target: any bytes as a CSV channel list, taken as
// `qd6tool import-csv --group 1` takes it (into a new program), and written as
// the command would write its .ROM file, without the file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tool/commands.hpp"
#include "tool/csv.hpp"
#include "tool/program_files.hpp"
#include "tool_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = "fuzz.csv";
    tool::new_program();
    std::ostringstream err;
    const int rc = tool::apply_csv_text(path, text, 1, err);
    fuzz_tool::check_result(rc, err.str(), path);
    return 0;
}
