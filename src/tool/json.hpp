// JSON for scripts: every --json output of qd6tool and the records of the
// history file are written by this one writer, so that all of them quote
// and separate alike.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tool::json {

// How a list or an object lays out its items.
enum class Layout {
    tight,   // ["a","b"]  {"key":"value","other":1}
    spaced,  // ["a", "b"]  {"key": "value", "other": 1}
    lines,   // a list of records, one a line: [\n {...},\n {...}\n]
};

// Builds one JSON text: each value goes into the list or object opened
// last, an object's values each after their key().
class Writer {
public:
    Writer& begin_object(Layout layout = Layout::tight);
    Writer& begin_array(Layout layout = Layout::tight);
    Writer& end();  // of the list or object opened last
    Writer& key(std::string_view name);
    Writer& string(std::string_view text);
    Writer& boolean(bool value);
    Writer& number(long long value);
    // With `decimals` digits after the point ("12.5").
    Writer& fixed(double value, int decimals);
    // A pair of key and value, the usual case.
    template <typename T>
    Writer& member(std::string_view name, const T& value) {
        key(name);
        return put(value);
    }
    // What has been written.
    const std::string& text() const { return out_; }

private:
    struct Open {
        Layout layout;
        bool object;
        size_t items = 0;
    };
    std::vector<Open> open_;
    std::string out_;
    bool after_key_ = false;

    void before_item();
    Writer& begin(char bracket, Layout layout, bool object);
    Writer& put(std::string_view text) { return string(text); }
    Writer& put(const std::string& text) { return string(text); }
    Writer& put(const char* text) { return string(text); }
    Writer& put(bool value) { return boolean(value); }
    Writer& put(int value) { return number(value); }
    Writer& put(long value) { return number(value); }
    Writer& put(long long value) { return number(value); }
};

// A JSON string literal: the quote and the backslash escaped, control
// characters and every byte from 0x7F as \u00XX (a byte each, whatever
// encoding the text has, so that the bytes can be told back).
std::string quoted(std::string_view text);

}  // namespace tool::json
