/*
 * Compares two flattened lists of settings by key and collects the differences. A first pass over
 * side 0 records changed and dropped settings and strikes their keys from a map of side 1; what is
 * left in that map is then recorded as added. A channel, menu or group found on one side alone
 * becomes a single change instead of one for each of its settings.
 */
#include "tool/diff.hpp"

#include <map>
#include <regex>
#include <set>

#include "tool/findings.hpp"

namespace tool {

namespace {

// The channel, menu or group a key belongs to: "groups.1.channels.4".
std::string entry_of(const std::string& key) {
    // The channel form has to come first: with the group form ahead of it,
    // groups.1.channels.4.rx_ctcss would yield groups.1.
    static const std::regex entry("^(groups\\.\\d+\\.channels\\.\\d+|groups\\.\\d+|selcall\\.menus\\.\\d+)\\.");
    std::smatch m;
    return std::regex_search(key, m, entry) ? m[1].str() : "";
}

}  // namespace

std::vector<Change> compare_values(const std::vector<FlatValue> (&sides)[2]) {
    std::map<std::string, const FlatValue*> b;
    std::set<std::string> entries[2];
    for (int i = 0; i < 2; ++i)
        for (const FlatValue& v : sides[i]) entries[i].insert(entry_of(v.key));
    for (const FlatValue& v : sides[1]) b[v.key] = &v;
    std::vector<Change> changes;
    std::set<std::string> reported;
    auto whole_entry = [&](const FlatValue& v, int side) {
        const std::string e = entry_of(v.key);
        if (e.empty() || entries[1 - side].count(e)) return false;
        if (reported.insert(e).second) {
            std::string label = display_key(e);
            changes.push_back({label, e, side == 0 ? "present" : "(none)", side == 0 ? "(none)" : "present"});
        }
        return true;
    };
    for (const FlatValue& v : sides[0]) {
        if (whole_entry(v, 0)) continue;
        auto it = b.find(v.key);
        const std::string to = it == b.end() ? "(none)" : it->second->text;
        if (to != v.text) changes.push_back({v.path, v.key, v.text, to});
        b.erase(v.key);
    }
    for (const FlatValue& v : sides[1])
        if (b.count(v.key) && !whole_entry(v, 1)) changes.push_back({v.path, v.key, "(none)", v.text});
    return changes;
}

}  // namespace tool
