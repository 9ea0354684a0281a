// Programs on disk: the ProgramHeader and the .ROM file format.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "image/model.hpp"

// Every program file written is 137 lines, 6560 bytes: the date, eight
// header lines of 30 characters and 128 lines of 16 hex bytes, CR LF ends.
inline constexpr int PROGRAM_FILE_SIZE = 6560;
inline constexpr int HEADER_TEXT_LENGTH = 30;
inline constexpr int BASE_NAME_LENGTH = 8;
inline constexpr int FILE_NAME_LENGTH = 12;  // base name, ".ROM"
inline constexpr int ADDRESS_LINES = 2;
inline constexpr int COMMENT_LINES = 4;
inline constexpr int HEADER_TEXT_LINES = 1 + ADDRESS_LINES + 1 + COMMENT_LINES;  // after the date
inline constexpr int IMAGE_LINES = IMAGE_SIZE / 16;

using HeaderText = char[HEADER_TEXT_LENGTH + 1];  // blank-padded, terminated

// The name and typed texts of the current program, kept from screen to screen.
struct ProgramHeader {
    char program_base_name[BASE_NAME_LENGTH + 1];  // as shown and edited, blank-padded
    char program_file_name[FILE_NAME_LENGTH + 1];  // the name opened
    HeaderText name;
    HeaderText address[ADDRESS_LINES];
    HeaderText telephone;
    HeaderText comment[COMMENT_LINES];
};
extern ProgramHeader program_header;
extern uint8_t program_file_named;  // 1 once a file name has been chosen

// The header texts in the order of the file's lines 2 to 9.
HeaderText* header_text_line(ProgramHeader& header, int line);

// "NONAME" and blank texts: the header of a program never named.
void reset_program_header();
// program_file_name from program_base_name: up to its first blank, then
// ".ROM"; "NONAME.ROM" when the base name starts with a blank.
void derive_program_file_name();

// The file's contents for the header, the RadioImage and today's date.
std::string format_program_file();
// The same for a header and an image of the caller's (a radio read by
// qd6tool, one of several at once).
std::string format_program_file(const ProgramHeader& header, const uint8_t (&image)[IMAGE_SIZE]);
// Writes the file under program_file_name: 0 written, -1 it could not be
// (a name that leaves the current directory, a write-protected file, a
// refusal of the system), -2 not enough disk space. An old file of that name
// is replaced whole or kept as it was; only when no second copy can be made
// beside it (a nearly full disk, a directory that may not be written) is it
// written over in place.
int write_program_file();

// A file as read, held apart until it is taken.
struct LoadedProgram {
    HeaderText date;
    HeaderText lines[HEADER_TEXT_LINES];
    uint8_t image[IMAGE_SIZE];
};
// The text-mode characters a file can usefully hold: the nine header records
// and the 128 image records with their line ends.
inline constexpr size_t PROGRAM_TEXT_LIMIT = (1 + HEADER_TEXT_LINES) * 31 + IMAGE_LINES * 48;

// Parses a file's text (CRs already dropped, cut at Ctrl-Z); false when it is
// not a well-formed program file. `out` may be partly written on false.
bool parse_program_file(std::string_view text, LoadedProgram& out);

extern LoadedProgram loaded_program;  // the last file read
extern HeaderText loaded_date;        // the date of the last file taken

// Reads program_file_name into loaded_program: 0 read, -1 LOAD ERROR.
// Nothing of the program changes. `on_read` is called once the file's text
// is in, before it is parsed (the LOAD screen says so then).
int read_program_file(const std::function<void()>& on_read = {});
// Takes loaded_program: header texts, date, RadioImage, then the working model.
void accept_loaded_program();

// The base names of the program files in the current directory, sorted:
// names ending in ".ROM" in any case whose base fits the name field
// (1 to 8 printable characters, no blank).
std::vector<std::string> program_file_names();
