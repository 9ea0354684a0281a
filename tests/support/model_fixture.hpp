// Every test starts from a new working model, as start-up leaves it, on the
// headless screen with a fixed date and a clock that moves only when slept.
// The tests of the libraries below the screens use it as it is; the screens'
// tests (ProgramTest, support/fixture.hpp) start through the programmer's own
// start-up instead. Defined here in full, so that each test program that
// starts from it needs no source file more.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "frame/kit.hpp"
#include "image/model.hpp"
#include "platform/clock.hpp"
#include "platform/dos.hpp"
#include "platform/keys.hpp"
#include "platform/screen.hpp"
#include "link/radio_link.hpp"
#include "storage/program_file.hpp"

namespace testing_support {

// Key words for typed text, e.g. keys("450.0") + KEY_ENTER.
inline std::vector<KeyWord> keys(const std::string& text) {
    std::vector<KeyWord> out;
    for (unsigned char c : text) out.push_back(key_for_char(c));
    return out;
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = &platform::use_headless();
        platform::set_clock(&fake_clock);
        platform::set_today_for_tests(platform::Date{2026, 12, 22});
        set_screen_scheme(false);
        select_attr(attr_normal);
        platform::clear_screen();
        com_port = 0;
        // A new process starts with every record zeroed; fields the resets
        // leave alone must not carry over from the test before.
        std::memset(&initial_data, 0, sizeof initial_data);
        std::memset(&common_data, 0, sizeof common_data);
        std::memset(&dtmf_data, 0, sizeof dtmf_data);
        std::memset(selcall_menus, 0, sizeof selcall_menus);
        std::memset(tags, 0, sizeof tags);
        std::memset(groups, 0, sizeof groups);
        std::memset(user_tones, 0, sizeof user_tones);
        start_program();
    }
    void TearDown() override {
        platform::set_clock(nullptr);
        platform::set_today_for_tests(std::nullopt);
    }

    // What start-up does to the model: no file named yet, the image erased,
    // the model reset.
    virtual void start_program() {
        program_file_named = 0;
        std::memset(radio_image, 0xFF, sizeof radio_image);
        reset_whole_program();
    }

    // Replaces the key script.
    void script(std::initializer_list<KeyWord> k) { screen->script.assign(k.begin(), k.end()); }
    void script(const std::vector<KeyWord>& k) { screen->script.assign(k.begin(), k.end()); }
    void add_keys(const std::vector<KeyWord>& k) { screen->script.insert(screen->script.end(), k.begin(), k.end()); }
    void add_keys(std::initializer_list<KeyWord> k) { screen->script.insert(screen->script.end(), k.begin(), k.end()); }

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
    bool screen_contains(const std::string& s) const {
        for (int y = 1; y <= platform::SCREEN_ROWS; ++y)
            if (row(y).find(s) != std::string::npos) return true;
        return false;
    }

    platform::HeadlessBackend* screen = nullptr;
    platform::FakeClock fake_clock;
};

}  // namespace testing_support
