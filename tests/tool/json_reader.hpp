// A strict JSON reader for the tests: the grammar of RFC 8259 and nothing
// more (no comments, no trailing commas, no bare control characters), so
// that what a script's JSON parser refuses is refused here too. Strings
// come back as the bytes qd6tool wrote them from: each \u00XX one byte.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tool_test {

struct JsonValue {
    enum class Type { null, boolean, number, string, array, object } type = Type::null;
    std::string text;  // a string's bytes, a number's or a boolean's text
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;
    // The member `key` of an object; a null value when there is none.
    const JsonValue& operator[](const std::string& key) const;
};

// The value of a whole text (white space around it allowed), or nullopt
// with `error` saying where the text stops being JSON.
std::optional<JsonValue> parse_json(const std::string& text, std::string& error);

}  // namespace tool_test
