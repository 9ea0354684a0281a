/*
 * Parses a whole text by recursive descent into a tree of JsonValue nodes. The next character
 * decides which kind of value is read, and lists and objects call back into value one level
 * deeper. All steps share one position that only moves forward. The first failure records its
 * reason and is passed up as false, so that the position and reason can be reported together.
 */
#include "tool/json_reader.hpp"

#include <cctype>
#include <cstring>

namespace tool_test {
namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}
    std::optional<JsonValue> document(std::string& error) {
        JsonValue v;
        space();
        if (!value(v, 0)) {
            error = "not JSON at byte " + std::to_string(at_) + ": " + why_;
            return std::nullopt;
        }
        space();
        // "1 2" stops here: the number ends at byte 1, the space is skipped, and the error names
        // byte 2.
        if (at_ != s_.size()) {
            error = "more after the value at byte " + std::to_string(at_);
            return std::nullopt;
        }
        return v;
    }

private:
    // Not a copy: the text must outlive the Reader, as it does in parse_json.
    const std::string& s_;
    size_t at_ = 0;
    std::string why_;

    bool fail(const char* why) {
        why_ = why;
        return false;
    }
    // strchr also finds the terminating zero of its list, so a NUL byte in the text has to be
    // ruled out separately.
    void space() {
        while (at_ < s_.size() && std::strchr(" \t\r\n", s_[at_]) && s_[at_] != '\0') ++at_;
    }
    // Moves on only when the character matches, so it serves as a test for optional characters
    // too.
    bool take(char c) {
        if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
        return false;
    }
    // What follows the word is not looked at here; in "truex" the x is refused by the caller,
    // which expects a comma, a bracket or the end.
    bool word(const char* w, JsonValue& v, JsonValue::Type t) {
        if (s_.compare(at_, std::strlen(w), w) != 0) return fail("an unknown word");
        at_ += std::strlen(w);
        v.type = t;
        v.text = w;
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool string(std::string& out) {
        if (!take('"')) return fail("a string is expected");
        for (;;) {
            if (at_ >= s_.size()) return fail("a string without its end");
            // Unsigned, or bytes from 0x80 up could be negative and be taken for control
            // characters.
            const unsigned char c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return fail("a control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= s_.size()) return fail("a string without its end");
            const char e = s_[at_++];
            const char* plain = std::strchr("\"\\/bfnrt", e);
            if (plain && e != '\0') {
                // The two lists run in parallel: n is at index 5 in the first, and index 5 of the
                // second is the newline.
                out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
                continue;
            }
            // Checked once for all four digits, so the loop below can index without a check of its
            // own.
            if (e != 'u' || at_ + 4 > s_.size()) return fail("an unknown escape");
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int d = hex(s_[at_++]);
                if (d < 0) return fail("a \\u escape without four hex digits");
                code = code * 16 + d;
            }
            if (code > 0xFF) return fail("a \\u escape beyond one byte (qd6tool writes bytes)");
            out += static_cast<char>(code);
        }
    }
    // The number is kept as text, so "1.50" stays "1.50". A leading zero stands alone: "012" ends
    // after the 0 and the caller refuses the rest.
    bool number(JsonValue& v) {
        const size_t from = at_;
        take('-');
        if (take('0')) {
        } else if (at_ < s_.size() && s_[at_] >= '1' && s_[at_] <= '9') {
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        } else {
            return fail("a number without digits");
        }
        if (take('.')) {
            if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return fail("no digits after the point");
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        }
        v.type = JsonValue::Type::number;
        v.text = s_.substr(from, at_ - from);
        return true;
    }
    bool value(JsonValue& v, int depth) {
        // Bounds the recursion, so deeply nested input fails with a message instead of using up
        // the stack. The outermost value has depth 0.
        if (depth > 64) return fail("nested too deeply");
        if (at_ >= s_.size()) return fail("a value is expected");
        switch (s_[at_]) {
        case '"': v.type = JsonValue::Type::string; return string(v.text);
        case 't': return word("true", v, JsonValue::Type::boolean);
        case 'f': return word("false", v, JsonValue::Type::boolean);
        case 'n': return word("null", v, JsonValue::Type::null);
        case '[': return list(v, depth);
        case '{': return object(v, depth);
        default: return number(v);
        }
    }
    bool list(JsonValue& v, int depth) {
        v.type = JsonValue::Type::array;
        take('[');
        space();
        // The empty list is settled before the loop; inside it a value must follow each comma,
        // which is why "[1,]" is refused.
        if (take(']')) return true;
        for (;;) {
            space();
            v.items.emplace_back();
            if (!value(v.items.back(), depth + 1)) return false;
            space();
            if (take(']')) return true;
            if (!take(',')) return fail("a comma or ] is expected");
        }
    }
    bool object(JsonValue& v, int depth) {
        v.type = JsonValue::Type::object;
        take('{');
        space();
        if (take('}')) return true;
        for (;;) {
            space();
            std::string key;
            if (!string(key)) return false;
            space();
            if (!take(':')) return fail("a colon is expected");
            space();
            // A repeated key is kept as a further member; operator[] then returns the first one.
            v.members.emplace_back(key, JsonValue{});
            if (!value(v.members.back().second, depth + 1)) return false;
            space();
            if (take('}')) return true;
            if (!take(',')) return fail("a comma or } is expected");
        }
    }
};

}  // namespace

// The shared null value is static, so the reference stays valid and lookups can be chained through
// members that do not exist.
const JsonValue& JsonValue::operator[](const std::string& key) const {
    static const JsonValue none;
    for (const auto& [k, v] : members)
        if (k == key) return v;
    return none;
}

std::optional<JsonValue> parse_json(const std::string& text, std::string& error) { return Reader(text).document(error); }

}  // namespace tool_test
