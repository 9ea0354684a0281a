#include "tool/backup.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tool {
namespace {

bool safe_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

std::string home_directory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "";
}

}  // namespace

std::string state_directory() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/qd6";
    std::string home = home_directory();
    return home.empty() ? "" : home + "/.local/state/qd6";
}

std::string port_file_part(const std::string& port) {
    std::string name = port;
    if (size_t scheme = name.find("://"); scheme != std::string::npos) {
        name = name.substr(0, scheme) + "-" + name.substr(scheme + 3);
    } else if (size_t slash = name.rfind('/'); slash != std::string::npos) {
        // A number alone (/dev/pts/3) says little: its folder goes with it.
        const std::string last = name.substr(slash + 1);
        const size_t up = slash > 0 ? name.rfind('/', slash - 1) : std::string::npos;
        const size_t folder = up == std::string::npos ? 0 : up + 1;
        const bool bare_number = !last.empty() && last.find_first_not_of("0123456789") == std::string::npos;
        name = bare_number && slash > folder ? name.substr(folder, slash - folder) + "-" + last : last;
    }
    std::string out;
    for (unsigned char c : name) out += safe_char(c) ? static_cast<char>(c) : '-';
    while (!out.empty() && out.front() == '.') out.erase(out.begin());  // never "." or ".."
    // A name of hundreds of characters would make a file name the system
    // refuses: its start and its end (where adapters differ) stay.
    if (out.size() > PORT_PART_LIMIT) {
        const size_t head = (PORT_PART_LIMIT - 2) / 2, tail = PORT_PART_LIMIT - 2 - head;
        out = out.substr(0, head) + "--" + out.substr(out.size() - tail);
    }
    return out.empty() ? "port" : out;
}

std::string backup_path(const std::string& state_dir, std::time_t when, const std::string& port,
                        const std::string& serial_number) {
    std::tm t {};
    localtime_r(&when, &t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    std::string serial = port_file_part(serial_number.empty() ? "unknown" : serial_number);
    return state_dir + "/backups/" + stamp + "-" + port_file_part(port) + "-" + serial + ".ROM";
}

std::string make_directories(const std::string& dir) {
    if (dir.empty()) return "no directory";
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? "" : dir + ": not a directory";
    if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(dir.c_str(), target, sizeof target - 1);
        const std::string to = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
        return dir + ": a link to " + to + ", which does not exist";
    }
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        std::string up = make_directories(dir.substr(0, slash));
        if (!up.empty()) return up;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
    return "";
}

std::string readable_by_others(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 077) == 0) return "";
    return dir + " may be read by other users (chmod 700 " + dir + " keeps the radios' programs private)";
}

bool write_new_private_file(const std::string& dir, const std::string& name, const std::string& contents,
                            std::string& error, bool& exists) {
    exists = false;
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        exists = errno == EEXIST;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == contents.size() && ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (written) return true;
    ::unlink(path.c_str());  // no half a backup
    error = path + ": " + std::strerror(saved ? saved : EIO);
    return false;
}

}  // namespace tool
