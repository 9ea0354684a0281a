// Network line names: tcp://HOST:PORT, rfc2217://HOST:PORT and the two
// inside TLS, tls://HOST:PORT and rfc2217+tls://HOST:PORT, the same on every
// system.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/network_line.hpp"

namespace platform {

namespace {

// Kept in lower case: starts_with_nocase folds only the name's letters, so a capital here would
// never match.
constexpr const char* RAW_PREFIX = "tcp://";
constexpr const char* RFC2217_PREFIX = "rfc2217://";
constexpr const char* TLS_PREFIX = "tls://";
constexpr const char* RFC2217_TLS_PREFIX = "rfc2217+tls://";

struct Scheme {
    const char* prefix;
    bool rfc2217;
    bool tls;
};
constexpr Scheme SCHEMES[] = {
    {RAW_PREFIX, false, false},
    {RFC2217_PREFIX, true, false},
    {TLS_PREFIX, false, true},
    {RFC2217_TLS_PREFIX, true, true},
};

bool starts_with_nocase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The checks before std::stol keep it from throwing: it gets one to five digits, so "99999"
// converts and then fails the range.
bool is_port_number(const std::string& s) {
    if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    long v = std::stol(s);
    return v >= 1 && v <= 65535;
}

const Scheme* scheme_of(const std::string& name) {
    for (const Scheme& s : SCHEMES)
        if (starts_with_nocase(name, s.prefix)) return &s;
    return nullptr;
}

}  // namespace

bool is_network_line_name(const std::string& name) {
    return scheme_of(name) != nullptr;
}

bool parse_network_line_name(const std::string& name, NetworkAddress& out, std::string& error) {
    out = {};
    const Scheme* scheme = scheme_of(name);
    if (!scheme) {
        error = "not tcp://HOST:PORT or rfc2217://HOST:PORT";
        return false;
    }
    out.rfc2217 = scheme->rfc2217;
    out.tls = scheme->tls;
    const std::string rest = name.substr(std::strlen(scheme->prefix));
    size_t colon = std::string::npos;
    // For "[::1]:4001" the bracket closes at 4, the host is "::1" and colon becomes 5.
    if (!rest.empty() && rest[0] == '[') {  // [IPv6 address]:PORT
        size_t close = rest.find(']');
        if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':') {
            out.host = rest.substr(1, close - 1);
            colon = close + 1;
        }
    } else {
        colon = rest.find(':');
        // A second colon means an IPv6 address without brackets, whose end is unclear; the host
        // stays empty and the name is refused below.
        if (colon != std::string::npos && rest.find(':', colon + 1) == std::string::npos)
            out.host = rest.substr(0, colon);
    }
    // An empty host also stands for every failed split, so past this check colon is a real index
    // and the port starts right after it.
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
