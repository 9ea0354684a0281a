// The characters of a paste (bracketed paste: the terminal marks pasted text),
// kept for the line editor that takes them. A paste is typed into an open
// line editor; anywhere else it is discarded, as type-ahead is.
#pragma once
#include <cstddef>
#include <deque>
#include <optional>

#include "platform/keys.hpp"

namespace platform {

class PastedKeys {
public:
    // More than any field holds; the rest of a longer paste is dropped.
    static constexpr size_t LIMIT = 256;

    // On while a line editor is open; off drops what is kept.
    void accept(bool on) {
        accepting_ = on;
        if (!on) keys_.clear();
    }
    bool accepting() const { return accepting_; }
    void add(KeyWord k) {
        if (accepting_ && keys_.size() < LIMIT) keys_.push_back(k);
    }
    std::optional<KeyWord> take() {
        if (keys_.empty()) return std::nullopt;
        KeyWord k = keys_.front();
        keys_.pop_front();
        return k;
    }

private:
    std::deque<KeyWord> keys_;
    bool accepting_ = false;
};

}  // namespace platform
