#include "support/fixture.hpp"

#include <cstring>

#include "app/main_menu.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/dos.hpp"

namespace testing_support {

std::vector<KeyWord> keys(const std::string& text) {
    std::vector<KeyWord> out;
    for (unsigned char c : text) out.push_back(key_for_char(c));
    return out;
}

void ProgramTest::SetUp() {
    screen = &platform::use_headless();
    platform::set_clock(&fake_clock);
    platform::set_today_for_tests(platform::Date{2026, 12, 22});
    set_screen_scheme(false);
    select_attr(attr_normal);
    platform::clear_screen();
    com_port = 0;
    // A new process starts with every record zeroed; fields the resets leave
    // alone must not carry over from the test before.
    std::memset(&initial_data, 0, sizeof initial_data);
    std::memset(&common_data, 0, sizeof common_data);
    std::memset(&dtmf_data, 0, sizeof dtmf_data);
    std::memset(selcall_menus, 0, sizeof selcall_menus);
    std::memset(tags, 0, sizeof tags);
    std::memset(groups, 0, sizeof groups);
    std::memset(user_tones, 0, sizeof user_tones);
    start_new_program();
}

void ProgramTest::TearDown() {
    platform::set_clock(nullptr);
    platform::set_today_for_tests(std::nullopt);
}

void ProgramTest::script(std::initializer_list<KeyWord> k) { screen->script.assign(k.begin(), k.end()); }
void ProgramTest::script(const std::vector<KeyWord>& k) { screen->script.assign(k.begin(), k.end()); }
void ProgramTest::add_keys(const std::vector<KeyWord>& k) { screen->script.insert(screen->script.end(), k.begin(), k.end()); }
void ProgramTest::add_keys(std::initializer_list<KeyWord> k) { screen->script.insert(screen->script.end(), k.begin(), k.end()); }

bool ProgramTest::screen_contains(const std::string& s) const {
    for (int y = 1; y <= platform::SCREEN_ROWS; ++y)
        if (row(y).find(s) != std::string::npos) return true;
    return false;
}

}  // namespace testing_support
