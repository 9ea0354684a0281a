// Network line names: tcp://HOST:PORT and rfc2217://HOST:PORT, the same on
// every system.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/network_line.hpp"

namespace platform {

namespace {

constexpr const char* RAW_PREFIX = "tcp://";
constexpr const char* RFC2217_PREFIX = "rfc2217://";

bool starts_with_nocase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool is_port_number(const std::string& s) {
    if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    long v = std::stol(s);
    return v >= 1 && v <= 65535;
}

}  // namespace

bool is_network_line_name(const std::string& name) {
    return starts_with_nocase(name, RAW_PREFIX) || starts_with_nocase(name, RFC2217_PREFIX);
}

bool parse_network_line_name(const std::string& name, NetworkAddress& out, std::string& error) {
    out = {};
    out.rfc2217 = starts_with_nocase(name, RFC2217_PREFIX);
    if (!out.rfc2217 && !starts_with_nocase(name, RAW_PREFIX)) {
        error = "not tcp://HOST:PORT or rfc2217://HOST:PORT";
        return false;
    }
    const std::string rest = name.substr(std::strlen(out.rfc2217 ? RFC2217_PREFIX : RAW_PREFIX));
    size_t colon = std::string::npos;
    if (!rest.empty() && rest[0] == '[') {  // [IPv6 address]:PORT
        size_t close = rest.find(']');
        if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':') {
            out.host = rest.substr(1, close - 1);
            colon = close + 1;
        }
    } else {
        colon = rest.find(':');
        if (colon != std::string::npos && rest.find(':', colon + 1) == std::string::npos)
            out.host = rest.substr(0, colon);
    }
    if (out.host.empty() || out.host.find_first_of("/[]@ ") != std::string::npos) {
        error = "not HOST:PORT";
        return false;
    }
    out.port = rest.substr(colon + 1);
    if (!is_port_number(out.port)) {
        error = "not a port number (1 to 65535)";
        return false;
    }
    return true;
}

}  // namespace platform
