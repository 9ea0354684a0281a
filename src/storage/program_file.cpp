/*
 * Turns the current program, its header texts and radio_image, into the fixed-length text of a
 * .ROM file and back. Writing formats the whole text in memory and passes it to
 * platform::replace_file. Reading takes two steps: read_program_file parses into loaded_program
 * without touching the current program, and accept_loaded_program then copies that over the header
 * texts and the image. Accept only after a read that returned 0, because a failed parse can leave
 * loaded_program a mix of two files.
 */
#include "storage/program_file.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/codec.hpp"
#include "image/hex.hpp"
#include "platform/dos.hpp"
#include "platform/files.hpp"

ProgramHeader program_header;
uint8_t program_file_named = 0;
LoadedProgram loaded_program;
HeaderText loaded_date;

namespace {

constexpr char EXTENSION[] = ".ROM";
// Padded to eight characters because reset_program_header copies nine bytes from it, the
// terminator included.
constexpr char NONAME_BASE[] = "NONAME  ";
constexpr int HEADER_RECORD = HEADER_TEXT_LENGTH + 1;  // text and LF
constexpr int IMAGE_TEXT_LENGTH = 16 * 3 - 1;           // "FF,FF,...,FF"
constexpr int IMAGE_RECORD = IMAGE_TEXT_LENGTH + 1;

void set_blank(HeaderText& text) {
    std::memset(text, ' ', HEADER_TEXT_LENGTH);
    text[HEADER_TEXT_LENGTH] = '\0';
}

void append_line(std::string& out, const char* text, int length) {
    out.append(text, static_cast<size_t>(length));
    out += "\r\n";
}

void append_image_line(std::string& out, const uint8_t* bytes) {
    char line[IMAGE_TEXT_LENGTH];
    for (int k = 0; k < 16; ++k) {
        // Byte k starts at column 3 * k: byte 2 fills columns 6 and 7, with its comma at 8. Byte
        // 15 ends at column 46, the last of the 47, so it gets no comma.
        line[3 * k] = hex_digit_char(bytes[k] >> 4);
        line[3 * k + 1] = hex_digit_char(bytes[k] & 0x0F);
        if (k < 15) line[3 * k + 2] = ',';
    }
    append_line(out, line, IMAGE_TEXT_LENGTH);
}

// A header record: 30 characters and a line feed.
bool take_header_record(std::string_view& text, HeaderText& out) {
    if (text.size() < static_cast<size_t>(HEADER_RECORD) || text[HEADER_TEXT_LENGTH] != '\n') return false;
    std::memcpy(out, text.data(), HEADER_TEXT_LENGTH);
    out[HEADER_TEXT_LENGTH] = '\0';
    // The view moves on only after a record is accepted, so the next call finds its own record at
    // offset 0.
    text.remove_prefix(HEADER_RECORD);
    return true;
}

// An image record: 16 hex bytes with a line feed, or without one at the end
// of the text. The separators between the bytes are not looked at.
bool take_image_record(std::string_view& text, uint8_t* bytes) {
    if (text.size() < static_cast<size_t>(IMAGE_TEXT_LENGTH)) return false;
    // Exactly 47 characters left means the final record without its line feed; with 48 or more,
    // the character at index 47 must be one.
    bool last_without_end = text.size() == static_cast<size_t>(IMAGE_TEXT_LENGTH);
    if (!last_without_end && text[IMAGE_TEXT_LENGTH] != '\n') return false;
    for (int k = 0; k < 16; ++k) {
        int high = hex_nibble(text[3 * k]), low = hex_nibble(text[3 * k + 1]);
        if (high < 0 || low < 0) return false;
        bytes[k] = static_cast<uint8_t>(high << 4 | low);
    }
    // Removing 48 characters from a view of 47 would be undefined, hence the two lengths.
    text.remove_prefix(last_without_end ? IMAGE_TEXT_LENGTH : IMAGE_RECORD);
    return true;
}

bool is_listable_base(std::string_view base) {
    if (base.empty() || base.size() > static_cast<size_t>(BASE_NAME_LENGTH)) return false;
    // Blanks are refused because derive_program_file_name stops at the first one and would open
    // another file. Bytes above 127 fail whether char is signed or not.
    for (char c : base)
        if (c <= ' ' || c > '~') return false;
    return true;
}

}  // namespace

// Precondition: line is 0 to HEADER_TEXT_LINES - 1. The result points into `header` itself, so
// writing through it changes that header.
HeaderText* header_text_line(ProgramHeader& header, int line) {
    HeaderText* lines[HEADER_TEXT_LINES] = {
        &header.name,       &header.address[0], &header.address[1], &header.telephone,
        &header.comment[0], &header.comment[1], &header.comment[2], &header.comment[3],
    };
    return lines[line];
}

void reset_program_header() {
    std::memcpy(program_header.program_base_name, NONAME_BASE, BASE_NAME_LENGTH + 1);
    // Must follow the copy, since it reads the base name just set; the result is "NONAME.ROM".
    derive_program_file_name();
    for (int i = 0; i < HEADER_TEXT_LINES; ++i) set_blank(*header_text_line(program_header, i));
}

void derive_program_file_name() {
    const char* base = program_header.program_base_name;
    if (base[0] == ' ') base = NONAME_BASE;
    int length = 0;
    while (length < BASE_NAME_LENGTH && base[length] != ' ' && base[length] != '\0') ++length;
    // A base of "AB C" gives "AB.ROM". The longest result, eight characters, the extension and the
    // terminator, fills the 13 bytes exactly.
    std::snprintf(program_header.program_file_name, sizeof program_header.program_file_name, "%.*s%s", length,
                  base, EXTENSION);
}

std::string format_program_file() { return format_program_file(program_header, radio_image); }

std::string format_program_file(const ProgramHeader& header, const uint8_t (&image)[IMAGE_SIZE]) {
    std::string out;
    out.reserve(PROGRAM_FILE_SIZE);
    platform::Date d = platform::today();
    char date[64];
    int length = std::snprintf(date, sizeof date, "%04d/%02d/%02d", d.year, d.month, d.day);
    // snprintf returns the length it wanted, or a negative value on failure; the clamp keeps the
    // date within its 30 columns either way.
    std::string date_line(date, static_cast<size_t>(std::clamp(length, 0, HEADER_TEXT_LENGTH)));
    date_line.resize(HEADER_TEXT_LENGTH, ' ');  // YYYY/MM/DD and 20 blanks
    append_line(out, date_line.data(), HEADER_TEXT_LENGTH);
    ProgramHeader lines = header;  // header_text_line hands out its texts for writing
    for (int i = 0; i < HEADER_TEXT_LINES; ++i) append_line(out, *header_text_line(lines, i), HEADER_TEXT_LENGTH);
    for (int line = 0; line < IMAGE_LINES; ++line) append_image_line(out, image + 16 * line);
    return out;
}

int write_program_file() {
    const char* file = program_header.program_file_name;
    if (std::strchr(file, '/')) return -1;
    auto free = platform::free_disk_space();
    // A short disk is refused early only when no file of that name exists, as an old one may give
    // its space back. If the free space is unknown, replace_file decides.
    if (free && *free < static_cast<uint64_t>(PROGRAM_FILE_SIZE) && !platform::find_name_any_case(file)) return -2;
    switch (platform::replace_file(file, format_program_file())) {
        case platform::FileResult::ok: return 0;
        case platform::FileResult::no_space: return -2;
        default: return -1;
    }
}

bool parse_program_file(std::string_view text, LoadedProgram& out) {
    if (!take_header_record(text, out.date)) return false;
    for (int i = 0; i < HEADER_TEXT_LINES; ++i)
        if (!take_header_record(text, out.lines[i])) return false;
    for (int line = 0; line < IMAGE_LINES; ++line)
        if (!take_image_record(text, out.image + 16 * line)) return false;
    return true;  // anything after the 128th record is ignored
}

int read_program_file(const std::function<void()>& on_read) {
    std::string text;
    // The limit is 6423 characters: the 6560 bytes of a written file less its 137 CRs.
    if (platform::read_text_file(program_header.program_file_name, PROGRAM_TEXT_LIMIT, text) !=
        platform::FileResult::ok)
        return -1;
    if (on_read) on_read();
    return parse_program_file(text, loaded_program) ? 0 : -1;
}

void accept_loaded_program() {
    std::memcpy(loaded_date, loaded_program.date, sizeof loaded_date);
    for (int i = 0; i < HEADER_TEXT_LINES; ++i)
        std::memcpy(*header_text_line(program_header, i), loaded_program.lines[i], sizeof(HeaderText));
    std::memcpy(radio_image, loaded_program.image, IMAGE_SIZE);
    // Comes last because the working model is built from the radio_image just copied.
    decode_image();
}

std::vector<std::string> program_file_names() {
    std::vector<std::string> bases;
    for (const std::string& name : platform::find_files_with_extension(EXTENSION)) {
        // sizeof counts the terminator, so four characters are cut: "TEST.ROM" becomes "TEST". A
        // file called just ".ROM" leaves an empty base, which is_listable_base drops.
        std::string base = name.substr(0, name.size() - (sizeof EXTENSION - 1));
        if (is_listable_base(base)) bases.push_back(base);
    }
    return bases;
}
