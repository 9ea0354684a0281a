#include "tool/program_files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "platform/files.hpp"

namespace tool {

bool read_whole_file(const std::string& path, size_t limit, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    text.clear();
    char buf[4096];
    while (in && text.size() <= limit) {
        in.read(buf, sizeof buf);
        text.append(buf, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        error = "read error";
        return false;
    }
    if (text.size() > limit) {
        error = "file too large";
        return false;
    }
    return true;
}

// The platform's replace_file works in the current directory, as SAVE does:
// the file's own directory is made current for the write and the old one
// restored after.
bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        error = "no file name";
        return false;
    }
    const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0 || chdir(dir.c_str()) != 0) {
        error = std::strerror(errno);
        if (here >= 0) close(here);
        return false;
    }
    const platform::FileResult r = platform::replace_file(name, contents);
    const int saved_errno = errno;
    if (fchdir(here) != 0) {
        close(here);
        error = "cannot return to the current directory";
        return false;
    }
    close(here);
    if (r == platform::FileResult::ok) return true;
    error = r == platform::FileResult::no_space ? "not enough disk space" : std::strerror(saved_errno);
    return false;
}

bool read_rom(const std::string& path, LoadedProgram& out, std::string& error) {
    std::string raw;
    if (!read_whole_file(path, 1 << 20, raw, error)) return false;
    std::string text;
    platform::append_text_mode(text, raw, PROGRAM_TEXT_LIMIT);
    if (!parse_program_file(text, out)) {
        error = "not a program file (.ROM)";
        return false;
    }
    return true;
}

char family_of_image(const uint8_t* image) { return image[bytemap::DATA_KIND.offset] == 1 ? 'D' : 'A'; }

void new_program() {
    std::memset(radio_image, 0xFF, sizeof radio_image);
    reset_whole_program();
    reset_program_header();
}

void take_rom(const LoadedProgram& program) {
    loaded_program = program;
    accept_loaded_program();
}

bool write_rom(const std::string& path, std::string& error, bool encode) {
    if (encode) encode_image();
    return write_whole_file(path, format_program_file(), error);
}

}  // namespace tool
