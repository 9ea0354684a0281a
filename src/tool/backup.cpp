/*
 * Builds the path under which a radio's program is kept and hands the disk work to the platform
 * layer. backup_path joins the state directory, a time stamp, the port and the serial number,
 * passing the last two through port_file_part so that neither can add a folder to the path. It
 * only makes text and touches no disk.
 */
#include "tool/backup.hpp"

#include <cstring>

#include "platform/whole_files.hpp"

namespace tool {
namespace {

// Plain ASCII ranges keep the result independent of the locale. A two-byte UTF-8 letter fails
// twice and becomes "--".
bool safe_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::string state_directory() { return platform::user_state_directory(); }

std::string port_file_part(const std::string& port) {
    std::string name = port;
    // Tested before the slash case, since "://" contains slashes too. The colon before a port
    // number is replaced further down.
    if (size_t scheme = name.find("://"); scheme != std::string::npos) {
        name = name.substr(0, scheme) + "-" + name.substr(scheme + 3);
    } else if (size_t slash = name.rfind('/'); slash != std::string::npos) {
        // A number alone (/dev/pts/3) says little: its folder goes with it.
        const std::string last = name.substr(slash + 1);
        // For /dev/pts/3 the last slash is at 8 and the one before at 4, so the folder starts at 5
        // and the name is "pts-3". The slash > 0 test keeps slash - 1 from wrapping round.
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
        // With a limit of 24, head and tail are 11 each, and "--" makes up the rest.
        const size_t head = (PORT_PART_LIMIT - 2) / 2, tail = PORT_PART_LIMIT - 2 - head;
        out = out.substr(0, head) + "--" + out.substr(out.size() - tail);
    }
    return out.empty() ? "port" : out;
}

std::string backup_path(const std::string& state_dir, std::time_t when, const std::string& port,
                        const std::string& serial_number) {
    std::tm t {};
    // Local time to the second: the same port and serial number within one second give the same
    // path.
    localtime_r(&when, &t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    // An empty serial number is replaced first, or port_file_part would turn it into "port".
    std::string serial = port_file_part(serial_number.empty() ? "unknown" : serial_number);
    return state_dir + "/backups/" + stamp + "-" + port_file_part(port) + "-" + serial + ".ROM";
}

std::string make_directories(const std::string& dir) { return platform::make_directories(dir); }

std::string readable_by_others(const std::string& dir) {
    if (!platform::readable_by_others(dir)) return "";
    return dir + " may be read by other users (chmod 700 " + dir + " keeps the radios' programs private)";
}

bool write_new_private_file(const std::string& dir, const std::string& name, const std::string& contents,
                            std::string& error, bool& exists) {
    return platform::write_new_private_file(dir + "/" + name, contents, error, exists);
}

}  // namespace tool
