/*
 * Draws the group summary and a paged table of one group's channels, then waits on the keyboard.
 * The table's key loop holds the current group and page, both redrawn from the shared groups array
 * on each move; a row is first put together in a TableLine and then printed in one go. The summary
 * waits for Esc itself, so its callers return straight after it. Group and channel indexes count
 * from 0 inside and are shown from 1.
 */
#include "screens/configuration.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "platform/keys.hpp"

namespace {

constexpr const char* KEY_HELP_BACK = "Esc = Back To Main Menu";
constexpr int LINES_PER_PAGE = 19;
constexpr int TABLE_COL = 4;
constexpr int TABLE_FIRST_ROW = 5;
constexpr int TABLE_WIDTH = 74;
constexpr int GROUP_NUMBER_COL = 11;
constexpr int GROUP_NUMBER_ROW = 3;

// Groups and channels the views may look at, however the counters came to be.
int channels_of(int g) { return std::min<int>(groups[g].channel_count, CHANNELS_PER_GROUP); }

void wait_for_esc() {
    while (read_key() != KEY_ESC) {
    }
}

// One line of the group table, appended piece by piece.
class TableLine {
public:
    // The object itself counts as argument 1 for the format attribute, so the format is 2 and its
    // values start at 3.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(text_ + len_, sizeof text_ - len_, format, args);
        va_end(args);
        // vsnprintf returns the length the whole piece would have had, even when it was cut.
        // Capping len_ at 95 keeps the next write inside the array: at 90, a piece of 10 gives 95,
        // not 100. A negative result leaves len_ alone.
        if (n > 0) len_ = std::min(len_ + static_cast<size_t>(n), sizeof text_ - 1);
    }
    const char* text() const { return text_; }

private:
    char text_[96] = {};
    size_t len_ = 0;
};

const char* flag_label(uint8_t v) { return v ? "O" : "X"; }

// A tone index the tables do not hold shows as question marks rather than
// reading past the table.
const char* ctcss_label(uint8_t index) {
    // Index 0 means no tone, so the table is read one lower: index 1 is CTCSS_TONES[0], and
    // CTCSS_TONE_COUNT itself is still valid.
    if (index == 0) return "NO   ";
    if (index > CTCSS_TONE_COUNT) return UNKNOWN_CTCSS_TEXT;
    return CTCSS_TONES[index - 1];
}

const char* dcs_label(uint8_t index) {
    if (index == 0) return "NO ";
    if (index > DCS_CODE_COUNT) return UNKNOWN_DCS_TEXT;
    return DCS_CODES[index - 1];
}

const char* dcs_phase_label(uint8_t phase) { return phase ? "I " : "N "; }

const char* tone_kind_label(uint8_t tone_select) {
    switch (tone_select) {
        case TONE_NONE: return "N ";
        case TONE_CTCSS: return "C ";
        case TONE_DCS: return "D ";
        default: return "? ";
    }
}

// An empty transmit side prints as dashes, an empty receive side as the band's low limit. The
// dashes and a number with three digits before the point both take ten cells with their space,
// which keeps the later columns in line; 15500000 prints as 155.00000.
void add_frequency(TableLine& line, uint32_t steps, bool is_tx) {
    if (steps == NO_FREQUENCY) {
        if (is_tx) {
            line.add("--------- ");
            return;
        }
        line.add("%3.5lf ", band_low_limit() / 100000.0);
        return;
    }
    line.add("%3.5lf ", frequency_of_steps(steps) / 100000.0);
}

// Each case writes 13 cells, trailing spaces included, so the flags after it stay under their
// headings. The CTCSS format both pads and cuts its labels to five.
void add_tones(TableLine& line, const ChannelRecord& ch) {
    switch (ch.tone_select) {
        case TONE_NONE: line.add("-----------  "); break;
        case TONE_CTCSS: line.add("%-5.5s %-5.5s  ", ctcss_label(ch.rx_tone_index), ctcss_label(ch.tx_tone_index)); break;
        case TONE_DCS:
            line.add("%s%s %s%s  ", dcs_phase_label(ch.rx_dcs_phase), dcs_label(ch.rx_tone_index),
                     dcs_phase_label(ch.tx_dcs_phase), dcs_label(ch.tx_tone_index));
            break;
        default: line.add("???????????  "); break;
    }
}

// The table line of channel i; the only change any view makes to the model is
// here: a channel with neither tone has its tone kind set to NO TONE.
void build_channel_line(TableLine& line, int i, ChannelRecord& ch) {
    line.add("%02d  ", i + 1);
    add_frequency(line, ch.rx_frequency_steps, false);
    add_frequency(line, ch.tx_frequency_steps, true);
    // This comes before the kind and the tones are printed, so that both show the corrected value.
    // As ch refers to the record in groups, the change outlasts the drawing.
    if (ch.rx_tone_index == 0 && ch.tx_tone_index == 0) ch.tone_select = TONE_NONE;
    line.add("%s", tone_kind_label(ch.tone_select));
    add_tones(line, ch);
    line.add("%s   %s   %s   ", flag_label(ch.tx_timer_enable), flag_label(ch.tx_inhibit_timer_enable),
             flag_label(ch.busy_lockout_enable));
    line.add("%s", !ch.tone_lockout_enable ? "X   " : ch.tone_lockout_correct ? "C   " : "I   ");
    line.add("%s", ch.tx_high_power_inhibit ? "L   " : "H   ");
    // The menu number is stored from 0 and shown from 1, so 2 prints as 3. A single character is
    // enough only while MAX_SELCALL_MENUS is at most 9.
    char sel = !ch.selcall_enable ? 'X' : ch.selcall_menu_number < MAX_SELCALL_MENUS ? static_cast<char>('1' + ch.selcall_menu_number) : '?';
    line.add("%c   ", sel);
    line.add("%s  %s  %s   %s ", flag_label(ch.emergency_channel_flag), flag_label(ch.pri1_channel_flag),
             flag_label(ch.pri2_channel_flag), flag_label(ch.memory_channel));
}

void draw_page(int g, int page) {
    select_attr(attr_normal);
    // All 19 rows are printed on each call, with spaces where the group has no more channels.
    // Without them a short page would leave rows of the previous one standing, since the screen is
    // not cleared between pages.
    for (int k = 0; k < LINES_PER_PAGE; ++k) {
        // Page numbers start at 1: page 2 begins at index 19, shown as channel 20.
        int i = LINES_PER_PAGE * (page - 1) + k;
        TableLine line;
        if (i < channels_of(g))
            build_channel_line(line, i, groups[g].channels[i]);
        else
            line.add("%*s", TABLE_WIDTH, "");
        print_at(TABLE_COL, TABLE_FIRST_ROW + k, line.text());
    }
}

void draw_group_number(int g) {
    select_attr(attr_normal);
    print_atf(GROUP_NUMBER_COL, GROUP_NUMBER_ROW, "%d", g + 1);
}

}  // namespace

// Prints over the screen the caller has prepared and clears nothing itself. The family is settled
// at compile time, so only one of the two layouts applies in a build.
void show_group_summary() {
    const int n = groups_in_use();
    if constexpr (family::IS_D) {
        if (n == 0) {
            print_at(32, 11, "NO GROUP AVAILABLE");
        } else {
            print_atf(28, 10, "NUMBER OF SELCALL(S)   %2d", selcall_menu_count);
            for (int g = 1; g <= n; ++g)
                print_atf(28, 10 + 2 * g, "NUMBER OF CHANNEL(S)   %2d", groups[g - 1].channel_count);
        }
    } else {
        if (n == 0) {
            print_at(31, 11, "NO GROUP AVAILABLE");
        } else {
            print_atf(25, 3, "SELCALL DATA   %d", selcall_menu_count);
            for (int g = 1; g <= n; ++g) {
                int count = groups[g - 1].channel_count;
                print_atf(25, 3 + 2 * g, "GROUP %d  HAS  %2d CHANNEL%s", g, count, count > 1 ? "S" : "");
            }
        }
    }
    wait_for_esc();
}

int radio_configuration() {
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("RADIO CONFIGURATION");
    draw_key_help(KEY_HELP_BACK);
    show_group_summary();
    return 0;
}

int group_information() {
    select_attr(attr_normal);
    clear_screen();
    draw_title_line("GROUP INFORMATION");
    select_attr(ATTR_HEADING);
    print_at(3, 3, "GROUP : ");
    print_at(4, 4, "CH  RX FREQ   TX FREQ   TN RX    TX   TOT TIT BLO TLO PWR SEL EMG P1 P2 MEM");
    draw_key_help(KEY_HELP_BACK);
    // The loop below needs at least one group: with none, last_group would be -1 and the left and
    // right keys would move g outside the groups.
    if (groups_in_use() == 0) {
        show_group_summary();
        return 0;
    }
    int g = 0, page = 1;
    draw_group_number(g);
    draw_page(g, page);
    for (;;) {
        const KeyWord k = read_key();
        const int last_group = groups_in_use() - 1;
        if (k == KEY_ESC) return 0;
        if (k == KEY_UP) {
            // Up goes forward, and only if channels remain beyond this page: with 20 channels, 20
            // > 19 allows page 2, but 20 > 38 stops there.
            if (channels_of(g) > LINES_PER_PAGE * page) draw_page(g, ++page);
        } else if (k == KEY_DOWN) {
            if (page > 1) draw_page(g, --page);
        } else if (k == KEY_LEFT || k == KEY_RIGHT) {
            if (k == KEY_LEFT)
                g = g == 0 ? last_group : g - 1;
            else
                g = g == last_group ? 0 : g + 1;
            // The new group may have fewer channels than the old page number needs, so it starts
            // from its first page.
            page = 1;
            draw_group_number(g);
            draw_page(g, page);
        }
    }
}
