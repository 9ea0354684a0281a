// Whole files by path on POSIX: read refusing what is not a regular file,
// written in their directory by its descriptor.
#include "platform/whole_files.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"
#include "platform/tls_settings.hpp"

namespace platform {

namespace {

// Only an absolute path is taken, since a relative one would change meaning with the current
// directory. Without a usable HOME the password database is asked.
std::string home_directory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "";
}

// $VARIABLE/qd6, else ~/FALLBACK/qd6.
std::string user_directory(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/qd6";
    std::string home = home_directory();
    return home.empty() ? "" : home + "/" + fallback + "/qd6";
}

}  // namespace

// `text` keeps its old contents when the file is refused at the start, but holds what was read so
// far when a later read fails or the limit is passed.
bool read_whole_file(const std::string& path, size_t limit, std::string& text, std::string& error) {
    // O_NONBLOCK keeps the open from waiting for a pipe's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one; the type can then be checked on the descriptor.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Closes the descriptor on every return below.
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the one read. When fstat
    // fails, `st` is still zero and the second message is given.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
        return false;
    }
    text.clear();
    char buf[4096];
    // Goes on while the size equals the limit, because only a further read tells whether the file
    // ends there: with a limit of 4096, a file of 4096 bytes passes and one of 4097 fails. At most
    // one buffer is read beyond the limit.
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

// replace_file works in a directory by its descriptor: the file's own
// directory is opened for the write, and the current directory, which every
// thread shares, is never changed.
bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
    const size_t slash = path.rfind('/');
    // "/a/b" splits into "/a" and "b", "/b" into "/" and "b", and a bare "b" into "." and "b".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st {};
    // A path ending in a slash leaves no name; stat catches an existing directory written without
    // the slash.
    if (name.empty() || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        error = "a directory; name the file to write in it";
        return false;
    }
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const FileResult r = replace_file_at(dir_fd, name, contents);
    // Saved before close, which may change errno.
    const int saved_errno = errno;
    close(dir_fd);
    if (r == FileResult::ok) return true;
    if (r == FileResult::write_protected) {
        error = "the file is write-protected";
        return false;
    }
    error = r == FileResult::no_space ? "not enough disk space" : std::strerror(saved_errno);
    return false;
}

// Works upwards by recursion: the parent is made first, and the first failure on the way is
// returned unchanged.
std::string make_directories(const std::string& dir) {
    if (dir.empty()) return "no directory";
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? "" : dir + ": not a directory";
    // A link that lstat sees but stat cannot follow leads nowhere. It must be caught here, as
    // mkdir would fail with EEXIST, which is taken as success below.
    if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(dir.c_str(), target, sizeof target - 1);
        const std::string to = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
        return dir + ": a link to " + to + ", which does not exist";
    }
    size_t slash = dir.find_last_of('/');
    // Ends the recursion at a name without a slash or directly under the root.
    if (slash != std::string::npos && slash > 0) {
        std::string up = make_directories(dir.substr(0, slash));
        if (!up.empty()) return up;
    }
    // EEXIST is no failure: another process may have made the directory since the stat above.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
    return "";
}

bool path_exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a link whose target is missing counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

bool readable_by_others(const std::string& dir) {
    struct stat st {};
    // 077 covers all the group and other bits, so any of them counts: 0750 leaves 050 and is true,
    // 0700 leaves 0 and is false.
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0;
}

namespace {

// Continues after short writes and interruptions. A write that returns 0 fails without setting
// errno, which is why callers clear errno first and fall back to EIO.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// True when the file is empty or ends with a line break.
bool ends_whole(int fd) {
    // A failed seek gives -1 and counts as whole, so no line break is added then.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) return true;
    char last = '\n';
    return ::pread(fd, &last, 1, size - 1) == 1 && last == '\n';
}

}  // namespace

bool write_new_private_file(const std::string& path, const std::string& contents, std::string& error, bool& exists) {
    exists = false;
    // O_EXCL fails when anything is at the path already, so the unlink further down concerns a
    // file this call created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        exists = errno == EEXIST;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    const bool written = write_all(fd, contents) && ::fsync(fd) == 0;
    // Kept for the message, since close and unlink may overwrite errno.
    const int saved = errno;
    ::close(fd);
    if (written) return true;
    ::unlink(path.c_str());  // no half a file
    error = path + ": " + std::strerror(saved ? saved : EIO);
    return false;
}

std::string append_to_private_file(const std::string& path, const std::string& text) {
    // Opened for reading too, because ends_whole reads the last byte; O_APPEND makes the writes go
    // to the end wherever its seek left the position.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return path + ": " + std::strerror(errno);
    std::string why;
    errno = 0;
    // A file ending in "abc" gets its line break first, so the new text does not join the cut-off
    // line. After a failure the later steps are skipped and the first reason is returned.
    if (!ends_whole(fd) && !write_all(fd, "\n")) why = path + ": " + std::strerror(errno ? errno : EIO);
    errno = 0;
    if (why.empty() && !write_all(fd, text)) why = path + ": " + std::strerror(errno ? errno : EIO);
    if (why.empty() && ::fsync(fd) != 0) why = path + ": " + std::strerror(errno);
    ::close(fd);
    return why;
}

std::string file_identity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    // Device and inode number together identify a file, so hard links to it give the same text as
    // well.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The ports file: $XDG_CONFIG_HOME/qd6/ports, else ~/.config/qd6/ports.
std::string ports_file_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/qd6/ports";
    const char* home = std::getenv("HOME");
    // The password database is not asked here. On "", tls_files_for goes without a ports file and
    // uses only the command line's files.
    return home && home[0] == '/' ? std::string(home) + "/.config/qd6/ports" : "";
}

const char* user_state_variables() { return "XDG_STATE_HOME or HOME"; }

// With XDG_STATE_HOME unset and HOME=/home/u this gives "/home/u/.local/state/qd6"; the directory
// is named, not made.
std::string user_state_directory() { return user_directory("XDG_STATE_HOME", ".local/state"); }
std::string user_config_directory() { return user_directory("XDG_CONFIG_HOME", ".config"); }

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
