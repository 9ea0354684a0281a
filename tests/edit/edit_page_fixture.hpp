// Shared by the edit page tests: a new program with the common values the
// pages' checks read, and helpers to walk a page's cursor by label.
#pragma once
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "edit/page_fields.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "support/fixture.hpp"

namespace edit_testing {

class EditPageTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The values a new program holds, set here so the tests say what they rely on.
        initial_data.tx_b_delay = 2;
        common_data.scan_speed = 5;
        common_data.battery_save_enable = 0;
        common_data.battery_save_off_time = 3;
        common_data.battery_save_on_time = 0;
        common_data.battery_save_resume_time = 6;
        common_data.tx_timeout_time = 1;
        common_data.tx_inhibit_time = 19;
        common_data.group_tone = 10;
        common_data.voice_scrambler_code = 0xFF;
        dtmf_data.dtmf_speed = 2;
        dtmf_data.dtmf_hold_time = 42;
        std::memset(dtmf_data.id_memory, 0, sizeof dtmf_data.id_memory);
    }
};

inline int index_of(std::span<const page_fields::Field> fields, const std::string& label_start) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (std::string(fields[i].label).rfind(label_start, 0) == 0) return static_cast<int>(i);
    ADD_FAILURE() << "no field " << label_start;
    return 0;
}

// The Down keys that bring the cursor from the first field to `label`, as the
// page moves it now.
inline std::vector<KeyWord> downs_to(std::span<const page_fields::Field> fields, const std::string& label) {
    const int target = index_of(fields, label);
    std::vector<KeyWord> out;
    int at = 0;
    while (at < target) {
        int next = page_fields::move_cursor(fields, at, KEY_DOWN);
        if (next == at) break;
        at = next;
        out.push_back(KEY_DOWN);
    }
    EXPECT_EQ(at, target) << "cannot reach " << label;
    return out;
}

inline std::vector<KeyWord> operator+(std::vector<KeyWord> a, const std::vector<KeyWord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The label that the page shows highlighted (attr_select), or "" for none.
inline std::string highlighted(std::span<const page_fields::Field> fields) {
    for (const auto& f : fields)
        if (f.label_col && platform::cell_at(f.label_col, f.row).attr == attr_select &&
            platform::text_at(f.label_col, f.row, static_cast<int>(std::strlen(f.label))) == f.label)
            return f.label;
    return "";
}

}  // namespace edit_testing
