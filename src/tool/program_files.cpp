/*
 * Reads and writes .ROM files and moves their contents into and out of the program in memory:
 * read_rom() fills a LoadedProgram, take_rom() makes it the current program, and write_rom()
 * writes what is in memory.
 */
#include "tool/program_files.hpp"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "platform/files.hpp"
#include "platform/whole_files.hpp"

namespace tool {

bool read_whole_file(const std::string& path, size_t limit, std::string& text, std::string& error) {
    return platform::read_whole_file(path, limit, text, error);
}

bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
    return platform::write_whole_file(path, contents, error);
}

bool read_rom(const std::string& path, LoadedProgram& out, std::string& error) {
    std::string raw;
    // 1 << 20 sets the limit at 1 MiB (1048576 bytes).
    if (!read_whole_file(path, 1 << 20, raw, error)) return false;
    std::string text;
    platform::append_text_mode(text, raw, PROGRAM_TEXT_LIMIT);
    if (!parse_program_file(text, out)) {
        error = "not a program file (.ROM)";
        return false;
    }
    return true;
}

char family_of_image(const uint8_t* image) { return image[bytemap::DATA_KIND.offset] == bytemap::FAMILY_D_DATA_MARK ? 'D' : 'A'; }

void new_program() {
    // 0xFF is the erased state, so bytes that neither a reset nor a later encoding sets read as
    // erased.
    std::memset(radio_image, 0xFF, sizeof radio_image);
    reset_whole_program();
    reset_program_header();
}

void take_rom(const LoadedProgram& program) {
    loaded_program = program;
    accept_loaded_program();
}

bool write_rom(const std::string& path, std::string& error, bool encode) {
    // Without this step, changes made only in the working model do not reach the image.
    if (encode) encode_image();
    return write_whole_file(path, format_program_file(), error);
}

}  // namespace tool
