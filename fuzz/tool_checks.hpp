// What the qd6tool import targets check after each import: errors one line
// each and named after the file, and a program taken in memory that writes
// a .ROM file which reads back as the same image.
#pragma once
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "image/codec.hpp"
#include "image/model.hpp"
#include "platform/files.hpp"
#include "storage/program_file.hpp"
#include "tool/cli.hpp"

namespace fuzz_tool {

inline void check(bool ok) {
    if (!ok) std::abort();
}

// Every line of `err` is a message about `path`: "PATH:LINE: ..." or
// "qd6tool: PATH: ...", without control characters. A value with a line
// break in it would start a line of its own.
inline void check_error_lines(const std::string& err, const std::string& path) {
    check(!err.empty() && err.back() == '\n');
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        check(line.rfind(path + ":", 0) == 0 || line.rfind("qd6tool: " + path + ": ", 0) == 0);
        for (const char c : line) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
}

// As import's write, without the file: encode, format, and read the text
// back as a .ROM file is read.
inline void check_written_program() {
    encode_image();
    std::string text;
    platform::append_text_mode(text, format_program_file(), PROGRAM_TEXT_LIMIT);
    static LoadedProgram back;
    check(parse_program_file(text, back));
    check(std::memcmp(back.image, radio_image, IMAGE_SIZE) == 0);
}

inline void check_result(int rc, const std::string& err, const std::string& path) {
    check(rc == tool::EXIT_OK || rc == tool::EXIT_PROBLEM || rc == tool::EXIT_USAGE);
    if (rc == tool::EXIT_OK)
        check_written_program();
    else
        check_error_lines(err, path);
}

}  // namespace fuzz_tool
