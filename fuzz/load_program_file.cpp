// libFuzzer target: any bytes as the contents of a program file, read as the
// LOAD screen reads them (text mode, then the records and their checks).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "storage/program_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text;
    platform::append_text_mode(text, std::string_view(reinterpret_cast<const char*>(data), size), PROGRAM_TEXT_LIMIT);
    LoadedProgram loaded;
    std::memset(&loaded, 0, sizeof loaded);
    if (parse_program_file(text, loaded)) {
        // A file that reads well gives terminated 30-character texts.
        for (const auto& line : loaded.lines)
            if (line[HEADER_TEXT_LENGTH] != '\0') __builtin_trap();
        if (loaded.date[HEADER_TEXT_LENGTH] != '\0') __builtin_trap();
    }
    return 0;
}
