#include "tool/program_files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "platform/files.hpp"

namespace tool {

// Reads a regular file whole; a device, a pipe or a directory is refused
// rather than waited on.
bool read_whole_file(const std::string& path, size_t limit, std::string& text, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
        return false;
    }
    text.clear();
    char buf[4096];
    while (text.size() <= limit) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    if (text.size() > limit) {
        error = "file too large";
        return false;
    }
    return true;
}

// The platform's replace_file works in a directory by its descriptor: the
// file's own directory is opened for the write, and the current directory,
// which every thread shares, is never changed.
bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st {};
    if (name.empty() || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        error = "a directory; name the file to write in it";
        return false;
    }
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const platform::FileResult r = platform::replace_file_at(dir_fd, name, contents);
    const int saved_errno = errno;
    close(dir_fd);
    if (r == platform::FileResult::ok) return true;
    if (r == platform::FileResult::write_protected) {
        error = "the file is write-protected";
        return false;
    }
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
