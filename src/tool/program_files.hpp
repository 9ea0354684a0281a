// Program files as qd6tool reads and writes them: .ROM files through the
// programmers' own file format, YAML files through the import.
#pragma once
#include <string>

#include "storage/program_file.hpp"

namespace tool {

// The whole of a file, up to `limit` bytes; false with the system's reason.
bool read_whole_file(const std::string& path, size_t limit, std::string& text, std::string& error);
// Writes `contents` to `path` whole or not at all (an old file stays as it was).
bool write_whole_file(const std::string& path, const std::string& contents, std::string& error);

// Reads `path` as a .ROM program file; false when it is not one.
bool read_rom(const std::string& path, LoadedProgram& out, std::string& error);
// The family a program image is for: 'D' when its data-kind byte is 1, else 'A'.
char family_of_image(const uint8_t* image);
// Makes a new program the program in memory, as the programmers start: an
// erased image, the resets, no name.
void new_program();
// Makes `program` the program in memory (header texts, image, working model).
void take_rom(const LoadedProgram& program);
// Encodes the program in memory (unless `encode` is false: the image as it
// is) and writes it as a .ROM file.
bool write_rom(const std::string& path, std::string& error, bool encode = true);

}  // namespace tool
