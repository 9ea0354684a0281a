// Shared by the channel page tests: groups and channels built in code, the
// page run on a key script, the cursor walked by item number, and the
// highlighted item and the messages read back from the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_menu.hpp"
#include "edit/page4_cursor.hpp"
#include "edit/pages.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/bytemap.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "support/fixture.hpp"

namespace page4_testing {

using channel_cursor::MODIFY_DELETE;
inline constexpr int FIRST = channel_cursor::FIRST_ITEM;
inline constexpr int UHF_450 = 32000;  // 450.00000 MHz at 6.25 kHz

inline std::vector<KeyWord> operator+(std::vector<KeyWord> a, const std::vector<KeyWord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline std::vector<KeyWord> repeat(KeyWord k, int n) { return std::vector<KeyWord>(n > 0 ? n : 0, k); }

// Where each item's label sits: (column, row), item n at index n - 1.
struct Place {
    int col, row;
};
inline constexpr Place D_PLACES[] = {{3, 5},   {3, 6},   {3, 7},   {3, 8},   {3, 10},  {3, 13},  {3, 16},
                                     {3, 18},  {3, 19},  {46, 5},  {46, 6},  {46, 7},  {46, 8},  {46, 9},
                                     {46, 11}, {46, 12}, {46, 14}, {46, 15}, {46, 19}};
inline constexpr Place A_PLACES[] = {{3, 5},   {3, 6},  {3, 7},  {3, 8},  {3, 10}, {3, 13},  {3, 16},
                                     {3, 18},  {3, 19}, {46, 5}, {46, 6}, {46, 7}, {46, 8},  {46, 9},
                                     {46, 11}, {46, 12}, {46, 14}, {46, 19}};
inline Place place_of(int item) { return family::IS_D ? D_PLACES[item - 1] : A_PLACES[item - 1]; }

class Page4Test : public testing_support::ProgramTest {
public:
    void SetUp() override {
        ProgramTest::SetUp();
        screen->keep_snapshots = true;
    }

    // A new program for the band and base step (0/1 each), as start-up leaves it.
    void new_program(uint8_t range, uint8_t step) {
        start_new_program();
        initial_data.frequency_range = range;
        initial_data.channel_step = step;
        set_synthesiser_values();
        screen->snapshots.clear();
    }

    // A new group of n channels on 450.00000, 450.00625, ... with TX on the same.
    int add_group(int n, bool with_tx = true) {
        const int g = group_count;
        groups[g].channel_count = static_cast<uint8_t>(n);
        for (int c = 0; c < n; ++c) {
            groups[g].channels[c].rx_frequency_steps = UHF_450 + c;
            groups[g].channels[c].tx_frequency_steps = with_tx ? UHF_450 + c : NO_FREQUENCY;
        }
        ++group_count;
        total_channel_count = static_cast<uint16_t>(total_channel_count + n);
        return g;
    }
    ChannelRecord& ch(int c, int g = 0) { return groups[g].channels[c]; }

    // A selcall menu in use, EMERGENCY (0) or PAGER (1), with or without an emergency code.
    int add_menu(uint8_t pager, bool emergency_code) {
        const int m = selcall_menu_count++;
        selcall_menus[m].emergency_pager_select = pager;
        std::memset(selcall_menus[m].emergency_code.code, 0, sizeof selcall_menus[m].emergency_code.code);
        if (emergency_code) std::memcpy(selcall_menus[m].emergency_code.code, "1234", 4);
        return m;
    }
    void use_menu(int c, int menu) {
        ch(c).selcall_enable = 1;
        ch(c).selcall_menu_number = static_cast<uint8_t>(menu);
    }
    void make_emergency(int c) {
        ch(c).emergency_channel_flag = 1;
        groups[0].emergency_channel = static_cast<uint8_t>(c + 1);
    }

    // Runs page 4 on the keys; the result is the page's return, or -100 when
    // the keys ran out first.
    int page(const std::vector<KeyWord>& k) {
        script(k);
        int result = -100;
        run([&] { result = edit_page_4(); });
        return result;
    }

    // The cursor context of channel c of group 0 as the page will see it.
    channel_cursor::Context context_of(int c) const {
        const bool exists = group_count > 0 && c < groups[0].channel_count;
        const ChannelRecord& r = groups[0].channels[c];
        const bool tone = r.rx_tone_index != 0 || r.tx_tone_index != 0;
        return {.tone = exists && tone ? channel_cursor::tone_kind(r.tone_select) : channel_cursor::ToneKind::none,
                .aux = family::IS_D && c == 15,
                .has_group = group_count > 0,
                .has_channel = exists};
    }
    // Down keys from item `from` to item `to` on channel c.
    std::vector<KeyWord> downs(int from, int to, int c = 0) {
        std::vector<KeyWord> out;
        int at = from;
        while (at != to) {
            const int next = channel_cursor::move_item(at, KEY_DOWN, context_of(c));
            if (next == at) break;
            at = next;
            out.push_back(KEY_DOWN);
        }
        EXPECT_EQ(at, to) << "item " << to << " cannot be reached";
        return out;
    }
    std::vector<KeyWord> to(int item) { return downs(FIRST, item); }
    // Chooses channel n (1-based) of group 0 with CHANNEL NUMBER; the cursor
    // is left there.
    std::vector<KeyWord> choose_channel(int n) {
        return downs(FIRST, channel_cursor::CHANNEL_NUMBER) + std::vector<KeyWord>{KEY_ENTER} +
               repeat(KEY_RIGHT, n - 1) + std::vector<KeyWord>{KEY_ENTER};
    }
    // Channel n chosen, then the cursor walked to `item`.
    std::vector<KeyWord> on_channel(int n, int item) {
        return choose_channel(n) + downs(channel_cursor::CHANNEL_NUMBER, item, n - 1);
    }

    // The item whose label is highlighted, 0 for none.
    int highlighted() const {
        for (int n = 1; n <= channel_cursor::ITEM_COUNT; ++n) {
            const Place p = place_of(n);
            if (attr(p.col, p.row) == attr_select && text(p.col, p.row, 1) != " ") return n;
        }
        return 0;
    }

    // The messages shown on row 22 while keys were awaited, in order.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& rows : screen->snapshots) {
            std::string m = rows[21];
            m.erase(m.find_last_not_of(' ') + 1);
            m.erase(0, m.find_first_not_of(' ') == std::string::npos ? m.size() : m.find_first_not_of(' '));
            if (!m.empty() && (out.empty() || out.back() != m)) out.push_back(m);
        }
        return out;
    }

    // Image bytes of channel record k (over all groups), after encoding.
    std::vector<uint8_t> channel_record(int k) const {
        const int start = radio_image[bytemap::CHANNEL_DATA_START.offset] * 16 + bytemap::CHANNEL_RECORD_SIZE * k;
        return {radio_image + start, radio_image + start + bytemap::CHANNEL_RECORD_SIZE};
    }
    std::vector<uint8_t> group_entry(int g) const {
        const int e = bytemap::group_offset(g);
        return {radio_image + e, radio_image + e + bytemap::GROUP_ENTRY_SIZE};
    }
    static unsigned rx_word(const std::vector<uint8_t>& record) { return record[0] << 8 | record[1]; }
    static unsigned tx_word(const std::vector<uint8_t>& record) { return record[3] << 8 | record[4]; }
};

}  // namespace page4_testing
