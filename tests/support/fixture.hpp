// Every test starts from a new program, as start-up leaves it, on the
// headless screen with a fixed date and a clock that moves only when slept.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/keys.hpp"
#include "platform/screen.hpp"

namespace testing_support {

// Key words for typed text, e.g. keys("450.0") + KEY_ENTER.
std::vector<KeyWord> keys(const std::string& text);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the key script.
    void script(std::initializer_list<KeyWord> k);
    void script(const std::vector<KeyWord>& k);
    void add_keys(const std::vector<KeyWord>& k);
    void add_keys(std::initializer_list<KeyWord> k);

    // Runs `screen` until it returns or the script ends; returns true when the
    // screen returned by itself.
    template <class F>
    bool run(F&& screen) {
        try {
            screen();
            return true;
        } catch (const platform::KeyScriptEnded&) {
            return false;
        }
    }

    std::string text(int x, int y, int len) const { return platform::text_at(x, y, len); }
    std::string row(int y) const { return platform::row_text(y); }
    uint8_t attr(int x, int y) const { return platform::cell_at(x, y).attr; }
    bool screen_contains(const std::string& s) const;

    platform::HeadlessBackend* screen = nullptr;
    platform::FakeClock fake_clock;
};

}  // namespace testing_support
