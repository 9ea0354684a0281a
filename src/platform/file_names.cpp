/*
 * Compares, orders and picks file names with only ASCII letters folded, whatever the locale, and
 * separately filters raw bytes into text.
 */
#include "platform/file_names.hpp"

#include <algorithm>

#include "platform/files.hpp"

namespace platform {

namespace file_names {

namespace {
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool equal_any_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool ends_with_any_case(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && equal_any_case(name.substr(name.size() - tail.size()), tail);
}

bool name_before(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y;
    }
    // A prefix sorts first; names differing only in case fall back to byte order, so different
    // names never tie.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

const std::string& best_match(const std::vector<std::string>& matches, std::string_view name) {
    auto agreement = [&](const std::string& entry) {
        size_t i = 0;
        while (i < entry.size() && i < name.size() && entry[i] == name[i]) ++i;
        return i;
    };
    // Needs at least one match. For "Data.txt", "DATA.TXT" agrees for 1 character and "Data.TXT"
    // for 5, so the second wins; on a tie the earlier entry does.
    return *std::max_element(matches.begin(), matches.end(), [&](const std::string& a, const std::string& b) {
        return agreement(a) < agreement(b);
    });
}

}  // namespace file_names

namespace {
constexpr char CTRL_Z = 0x1A;
constexpr char CR = 0x0D;
}  // namespace

// Returns true when the caller can stop feeding: limit reached or Ctrl-Z met. Text already held
// counts towards the limit, dropped CRs do not.
bool append_text_mode(std::string& text, std::string_view raw, size_t limit) {
    for (char c : raw) {
        if (text.size() >= limit || c == CTRL_Z) return true;
        if (c != CR) text.push_back(c);
    }
    return text.size() >= limit;
}

}  // namespace platform
