/*
 * Builds JSON text piece by piece in one string, with a stack of the lists and objects still open.
 * Each value, key and opening bracket first passes before_item(), which writes the separator that
 * the innermost open layout asks for. key() sets after_key_, so the value after it gets no
 * separator and a pair counts as one item. Calls must nest: key() and end() use the top of the
 * stack and need something open.
 */
#include "tool/json.hpp"

#include <cstdio>

namespace tool::json {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    // Unsigned, because a signed char would make byte 0xE9 negative and print it as ffffffe9
    // instead of 00e9.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// The separator before an item of the list or object opened last; none
// before an object's value, which follows its key.
void Writer::before_item() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (open_.empty()) return;
    Open& o = open_.back();
    switch (o.layout) {
    case Layout::tight: out_ += o.items ? "," : ""; break;
    case Layout::spaced: out_ += o.items ? ", " : ""; break;
    case Layout::lines: out_ += o.items ? ",\n " : "\n "; break;
    }
    ++o.items;
}

Writer& Writer::begin(char bracket, Layout layout, bool object) {
    // Before the push, so that the separator and the count go to the enclosing list, not to the
    // new one.
    before_item();
    out_ += bracket;
    open_.push_back({layout, object});
    return *this;
}

Writer& Writer::begin_object(Layout layout) { return begin('{', layout, true); }
Writer& Writer::begin_array(Layout layout) { return begin('[', layout, false); }

Writer& Writer::end() {
    const Open o = open_.back();
    open_.pop_back();
    // Without items the brackets stay together: an empty list of records is "[]".
    if (o.layout == Layout::lines && o.items) out_ += "\n";
    out_ += o.object ? '}' : ']';
    return *this;
}

Writer& Writer::key(std::string_view name) {
    before_item();
    out_ += quoted(name);
    out_ += open_.back().layout == Layout::tight ? ":" : ": ";
    after_key_ = true;
    return *this;
}

Writer& Writer::string(std::string_view text) {
    before_item();
    out_ += quoted(text);
    return *this;
}

Writer& Writer::boolean(bool value) {
    before_item();
    out_ += value ? "true" : "false";
    return *this;
}

Writer& Writer::number(long long value) {
    before_item();
    out_ += std::to_string(value);
    return *this;
}

// member() has no put() for a double; a fraction is written with key() and then fixed().
Writer& Writer::fixed(double value, int decimals) {
    before_item();
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    out_ += text;
    return *this;
}

}  // namespace tool::json
