/*
 * Turns problems into the one-line texts the commands print: problem_text() joins key, value and
 * text, problem_line() puts the place before them, and print_problems() writes one line for each.
 */
#include "tool/problem.hpp"

#include <algorithm>
#include <ostream>

#include "tool/settings.hpp"

namespace tool {

// The reference outlives the call: it is either the first of this problem's own keys or a static
// empty string.
const std::string& Problem::key() const {
    static const std::string none;
    return keys.empty() ? none : keys.front();
}

std::string Problem::text() const {
    if (allowed.empty()) return message;
    return (message.empty() ? "" : message + ", ") + "allowed " + allowed;
}

// Appends to the part text() puts last, so the addition ends the sentence: the message while
// `allowed` is empty, else `allowed`.
void Problem::add_to_text(const std::string& more) { (allowed.empty() ? message : allowed) += more; }

std::vector<std::string> problem_keys(const std::string& key) {
    if (key.empty()) return {};
    return {key};
}

std::string problem_text(const Problem& p) {
    std::string out;
    if (!p.key().empty()) out += printable(p.key()) + ": ";
    if (!p.value.empty()) out += printable(p.value) + ": ";
    return out + printable(p.text());
}

std::string problem_line(const std::string& file, const Problem& p) {
    return file + ":" + std::to_string(p.line) + ": " + (p.kind == Problem::Kind::note ? "note: " : "") + problem_text(p);
}

void print_problems(const std::string& file, const Problems& problems, std::ostream& err) {
    for (const Problem& p : problems) err << problem_line(file, p) << "\n";
}

bool any_error(const Problems& problems) {
    return std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return p.kind == Problem::Kind::error; });
}

}  // namespace tool
