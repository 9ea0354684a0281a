/*
 * Turns the host entries of the ports file into certificate file paths for one TLS line and lays
 * the command line's files over them. Every lookup reads the ports file afresh, and each parsed
 * entry carries its own problem text, so a faulty entry for one host does not stop a line to
 * another. tls_files_from looks for a single host's entry, while tls_host_entry_problems collects
 * the faults of the whole file. The command line's files sit in one mutex-guarded global that
 * set_tls_files_given fills and tls_files_for reads, so they count only for lookups made after
 * they are set.
 */
#include "platform/tls_settings.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>


namespace platform {

namespace {

// Must stay in lower case: is_tls_host_entry lowers the word it is given before comparing.
constexpr const char* HOST_WORD = "host";

// Held while g_given is replaced and while tls_files_for merges it, so a lookup sees one complete
// set of files.
std::mutex g_given_mutex;
TlsFiles g_given;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a byte above 127 gives where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "/a/ports" gives "/a", "/ports" gives "/" and a bare "ports" gives ".", so a slash and a file
// name can always be added.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// A file name of an entry as a path: ~/ is the home folder, a relative name
// lies beside the ports file.
std::string file_path(const std::string& value, const std::string& ports_file) {
    // substr(1) drops only the tilde: with HOME=/home/u, "~/ca.crt" becomes "/home/u/ca.crt".
    if (value.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        return std::string(home ? home : "") + value.substr(1);
    }
    if (!value.empty() && value[0] == '/') return value;
    return folder_of(ports_file) + "/" + value;
}

// One host entry taken apart; `problem` is "" when it is sound.
struct HostEntry {
    std::string host;
    TlsFiles files;
    std::string problem;
};

std::string check_entry(const TlsFiles& f) {
    if (!f.ca.empty() && !f.server_cert.empty()) return "ca= and server-cert= both given: the server is checked one way";
    // The certificate and its key go together: both set or both empty passes, one alone is named
    // in the problem.
    if (f.cert.empty() != f.key.empty()) return f.cert.empty() ? "key= without cert=" : "cert= without key=";
    return "";
}

// Expects `words` to stand just past the word "host". Parsing stops at the first problem, so an
// entry reports one at a time.
HostEntry parse_entry(std::istringstream& words, const std::string& path) {
    HostEntry e;
    if (!(words >> e.host)) {
        e.problem = "host without a host name";
        return e;
    }
    std::string word;
    // Counts words as a reader of the line does: "host" is 1 and the name is 2, so the options
    // start at 3.
    for (int number = 3; e.problem.empty() && words >> word; ++number) {
        // Splits at the first =, so a file name may itself contain one. A word without = leaves
        // the key empty, matches no field and is reported by its number.
        const size_t eq = word.find('=');
        const std::string key = eq == std::string::npos ? "" : word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        std::string* field = key == "ca"            ? &e.files.ca
                             : key == "server-cert" ? &e.files.server_cert
                             : key == "cert"        ? &e.files.cert
                             : key == "key"         ? &e.files.key
                                                    : nullptr;
        if (!field) {
            // Only what stands before the =: a value may be a secret typed
            // where it does not belong.
            e.problem = (key.empty() ? "word " + std::to_string(number) : key + "=...") +
                        ": not ca=, server-cert=, cert= or key=";
        } else if (value.empty()) {
            e.problem = key + "= without a file";
        } else {
            *field = file_path(value, path);
        }
    }
    // The files are checked against each other only once every word has been understood.
    if (e.problem.empty()) e.problem = check_entry(e.files);
    return e;
}

// Every host entry of the ports file, with its line's place.
std::vector<HostEntry> host_entries(const std::string& path) {
    std::vector<HostEntry> entries;
    std::ifstream in(path);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::istringstream words(text);
        std::string first;
        // Skipped lines still raise `number`, so FILE:LINE names the true line of the file.
        if (!(words >> first) || !is_tls_host_entry(first)) continue;
        HostEntry e = parse_entry(words, path);
        e.files.origin = path + ":" + std::to_string(number);
        // Only the later entry is marked, and a problem it already has is kept. Each entry's
        // origin must be set by now, as the message quotes the first one's.
        for (const HostEntry& before : entries)
            if (e.problem.empty() && lower(before.host) == lower(e.host))
                e.problem = "a second entry for " + e.host + " (the first is " + before.files.origin + ")";
        entries.push_back(e);
    }
    return entries;
}

void replace_if_given(std::string& field, const std::string& given) {
    if (!given.empty()) field = given;
}

}  // namespace

bool is_tls_host_entry(const std::string& first_word) { return lower(first_word) == HOST_WORD; }

bool tls_files_from(const std::string& path, const std::string& host, TlsFiles& out, std::string& error) {
    out = {};
    for (const HostEntry& e : host_entries(path)) {
        // The first entry for the host decides; a later duplicate is never reached here and shows
        // up only in tls_host_entry_problems.
        if (lower(e.host) != lower(host)) continue;
        if (!e.problem.empty()) {
            error = e.files.origin + ": " + e.problem;
            return false;
        }
        out = e.files;
        return true;
    }
    // Having no entry is not an error: the line simply has no files of its own.
    return true;
}

std::vector<std::string> tls_host_entry_problems(const std::string& path) {
    std::vector<std::string> problems;
    for (const HostEntry& e : host_entries(path))
        if (!e.problem.empty()) problems.push_back(e.files.origin + ": " + e.problem);
    return problems;
}

void set_tls_files_given(const TlsFiles& given) {
    std::lock_guard<std::mutex> lock(g_given_mutex);
    g_given = given;
}

bool tls_files_for(const std::string& host, TlsFiles& out, std::string& error) {
    out = {};
    const std::string path = ports_file_path();
    if (!path.empty() && !tls_files_from(path, host, out, error)) return false;
    // Taken only after the ports file has been read, so no file access happens under the lock.
    std::lock_guard<std::mutex> lock(g_given_mutex);
    // A CA and a pinned certificate exclude each other, as in check_entry, so the entry's pin must
    // go when the command line brings a CA.
    if (!g_given.ca.empty()) out.server_cert.clear();
    replace_if_given(out.ca, g_given.ca);
    replace_if_given(out.cert, g_given.cert);
    replace_if_given(out.key, g_given.key);
    const bool any = !g_given.ca.empty() || !g_given.cert.empty() || !g_given.key.empty();
    // One file from the command line is enough to change the origin, even when others still come
    // from the entry.
    if (any) out.origin = "the command line";
    return true;
}

}  // namespace platform
