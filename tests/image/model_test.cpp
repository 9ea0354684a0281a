// Defaults of a new program, the tone tables and the frequency arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/image_support.hpp"
#include "image/model.hpp"

using image_test::ImageTest;

namespace {

// The body resets nothing itself: it checks the state in which the fixture leaves the model. High
// entries, such as the last group and its channel at index 99, show that the defaults reach the
// far end of the tables and not just the first record.
TEST_F(ImageTest, NewProgramHasItsDefaults) {
    struct Case {
        const char* name;
        unsigned got;
        unsigned want;
    };
    const InitialData& d = initial_data;
    const CommonData& c = common_data;
    const SelcallMenu& m = selcall_menus[7];
    const GroupRecord& g = groups[GROUP_RECORDS - 1];
    // The date bytes are packed decimal, so month 12 is held as 0x12, which is 18 as a number. The
    // channel tag goes through uint8_t because a signed char of 0xFF would otherwise widen to
    // 4294967295. The memory_channel pair marks where the default changes: index 14 is set, index
    // 15 is not.
    const Case cases[] = {
        {"test_mode_enable", d.test_mode_enable, 0},
        {"lot_number", d.lot_number, 1},
        {"tx_b_delay", d.tx_b_delay, 2},
        {"ctcss_decoder_threshold", d.ctcss_decoder_threshold, 48},
        {"rx_dcs_phase", d.rx_dcs_phase, 1},
        {"band_offset_steps", d.band_offset_steps, 40000},
        {"reference_divider", d.reference_divider, 2016},
        {"if_offset_word", d.if_offset_word, 7192},
        // The fixture's date is 2026-12-22.
        {"program_date year", d.program_date[0], 0x26},
        {"program_date month", d.program_date[1], 0x12},
        {"program_date day", d.program_date[2], 0x22},
        {"initial_byte_1e", d.initial_byte_1e, 1},
        {"scan_speed", c.scan_speed, 5},
        {"priority_delay_time", c.priority_delay_time, 10},
        {"busy_warning_tone", c.busy_warning_tone, 1},
        {"ctcss_reverse_tone", c.ctcss_reverse_tone, unsigned(program_family().default_ctcss_reverse_tone)},
        {"group_call_alert", c.group_call_alert, 3},
        {"battery_save_off_time", c.battery_save_off_time, 3},
        {"battery_save_resume_time", c.battery_save_resume_time, 6},
        {"tx_inhibit_time", c.tx_inhibit_time, 19},
        {"scan_resume_time", c.scan_resume_time, 10},
        {"group_tone", c.group_tone, 10},
        {"voice_scrambler_code", c.voice_scrambler_code, 0xFF},
        {"a_position", c.a_position, 1},
        {"emergency_switch_timer", c.emergency_switch_timer, 100},
        {"emergency_byte_3e", c.emergency_byte_3e, 1},
        {"dtmf_speed", dtmf_data.dtmf_speed, 2},
        {"dtmf_first_tone_delay", dtmf_data.dtmf_first_tone_delay, 10},
        {"dtmf_hold_time", dtmf_data.dtmf_hold_time, 42},
        {"user_tone_menu", user_tone_menu, 0xFF},
        {"menu rx_enable_after_send_ident", m.rx_enable_after_send_ident, 1},
        {"menu lead_in_delay", m.lead_in_delay, 10},
        {"menu lead_out_delay", m.lead_out_delay, 4},
        {"menu auto_reset_time", m.auto_reset_time, 10},
        {"menu lead_tone_number", m.lead_tone_number, 0xFF},
        {"group first_channel", g.first_channel, 0xFF},
        {"group emergency_channel", g.emergency_channel, 0xFF},
        {"channel rx", g.channels[99].rx_frequency_steps, NO_FREQUENCY},
        {"channel tx", g.channels[99].tx_frequency_steps, NO_FREQUENCY},
        {"channel tone_select", g.channels[0].tone_select, TONE_NONE},
        {"memory_channel of channel 15", g.channels[14].memory_channel, 1},
        {"memory_channel of channel 16", g.channels[15].memory_channel, 0},
        {"tag text", static_cast<unsigned>(tags[109].text[7]), ' '},
        {"channel tag", static_cast<uint8_t>(g.channels[0].channel_tag[0]), 0xFF},
    };
    for (const Case& k : cases) EXPECT_EQ(k.want, k.got) << k.name;
}

// Callers depend on this split: the resets restore the records but not the counters, so code that
// starts a new program must zero the counters itself. Every value set here is nonzero, so an
// unwanted clearing would be noticed.
TEST_F(ImageTest, ResetsLeaveCountersAndSelcallTxIdFlagAlone) {
    selcall_menu_count = 3;
    group_count = 2;
    total_channel_count = 7;
    total_status_tags = 4;
    total_call_tags = 5;
    groups[0].channels[3].selcall_tx_id_flag = 1;
    reset_program_data();
    // Resets the channel directly as well, so the flag has to survive both the full reset and the
    // single one.
    reset_channel(0, 3);
    EXPECT_EQ(3, selcall_menu_count);
    EXPECT_EQ(2, group_count);
    EXPECT_EQ(7, total_channel_count);
    EXPECT_EQ(4, total_status_tags);
    EXPECT_EQ(5, total_call_tags);
    EXPECT_EQ(1, groups[0].channels[3].selcall_tx_id_flag);
}

// Tries -1 and the first index past the end for each argument. The comparison covers the channels
// of group 0, the records next to which a stray write from a negative or too large channel index
// would land.
TEST_F(ImageTest, ResetsIgnoreIndexesOutsideTheTables) {
    const GroupRecord before = groups[0];
    reset_channel(-1, 0);
    reset_channel(GROUP_RECORDS, 0);
    reset_channel(0, CHANNELS_PER_GROUP);
    reset_selcall_menu(-1);
    reset_selcall_menu(MAX_SELCALL_MENUS);
    EXPECT_EQ(0, std::memcmp(&before.channels, &groups[0].channels, sizeof before.channels));
}

// In both tables entry 0 and every index tried past the end read "NO TONE". The last real entries
// are 50 for CTCSS and 104 for DCS, so 51 and 105 test the first index beyond them.
TEST_F(ImageTest, ToneTablesShowTheirEntries) {
    struct Case {
        // The function pointer lets both lookups share one list of cases.
        const char* (*text)(unsigned);
        unsigned index;
        const char* want;
    };
    const Case cases[] = {
        {ctcss_tone_text, 0, "NO TONE"},  {ctcss_tone_text, 1, "67.0"},    {ctcss_tone_text, 2, "69.4"},
        {ctcss_tone_text, 50, "254.1"},   {ctcss_tone_text, 51, "NO TONE"}, {dcs_code_text, 0, "NO TONE"},
        {dcs_code_text, 1, "023"},        {dcs_code_text, 23, "132"},      {dcs_code_text, 104, "754"},
        {dcs_code_text, 105, "NO TONE"},  {dcs_code_text, 0xFFFFFFFF, "NO TONE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        EXPECT_STREQ(k.want, k.text(k.index));
    }
    EXPECT_STREQ(" 50/ 50", DTMF_SPEED_TEXT[0]);
    EXPECT_STREQ("600/600", DTMF_SPEED_TEXT[8]);
    EXPECT_EQ(12, DTMF_MIN_HOLD[8]);
}

struct FrequencyCase {
    const char* name;
    uint8_t range;
    uint8_t step;
    uint8_t factor;
    const char* text;
    FrequencyCheck want;
    // Counts only where want is ok; the failing cases leave it at 0.
    uint32_t steps;
};

TEST_F(ImageTest, FrequencyFromText) {
    using F = FrequencyCheck;
    // Steps are the frequency divided by the step, less the band offset. For 450 MHz at 6.25 kHz
    // that is 72000 - 40000 = 32000. Factor 1 demands an even step here: 450.00625 is step 72001
    // and fails, 450.01250 is 72002 and gives 32002. Text that is no plain decimal number reports
    // limit_error, and so does 399.99999, which is off the raster too, because the limits are
    // checked first.
    const FrequencyCase cases[] = {
        {"UHF 6.25 kHz", 0, 0, 0, "450.00000", F::ok, 32000},
        {"VHF 5 kHz", 1, 1, 0, "150.00000", F::ok, 20000},
        {"off the 12.5 kHz raster", 0, 0, 1, "450.00625", F::step_error, 0},
        {"on the 12.5 kHz raster", 0, 0, 1, "450.01250", F::ok, 32002},
        {"UHF lower limit", 0, 0, 0, "400.00000", F::ok, 24000},
        {"UHF upper limit", 0, 0, 0, "520.00000", F::ok, 43200},
        {"below UHF", 0, 0, 0, "399.99375", F::limit_error, 0},
        {"above UHF", 0, 0, 0, "520.00625", F::limit_error, 0},
        {"VHF lower limit", 1, 0, 0, "135.00000", F::ok, 13600},
        {"VHF upper limit", 1, 1, 0, "250.00000", F::ok, 40000},
        {"above VHF", 1, 1, 0, "250.00500", F::limit_error, 0},
        {"limit before raster", 0, 0, 1, "399.99999", F::limit_error, 0},
        {"off the 5 kHz grid", 1, 1, 0, "150.00250", F::step_error, 0},
        {"blanks around", 0, 0, 0, " 450.00000 ", F::ok, 32000},
        {"empty", 0, 0, 0, "", F::limit_error, 0},
        {"point only", 0, 0, 0, ".", F::limit_error, 0},
        {"letters", 0, 0, 0, "45O.00000", F::limit_error, 0},
        {"exponent", 0, 0, 0, "4.5e2", F::limit_error, 0},
        {"infinity", 0, 0, 0, "inf", F::limit_error, 0},
        {"negative", 0, 0, 0, "-450.0", F::limit_error, 0},
        {"hexadecimal", 0, 0, 0, "0x1C2", F::limit_error, 0},
        {"two points", 0, 0, 0, "450.0.0", F::limit_error, 0},
        {"huge", 0, 0, 0, "99999999999999999999", F::limit_error, 0},
        {"too long", 0, 0, 0, "450.000000000000000000000000000000000", F::limit_error, 0},
    };
    for (const FrequencyCase& k : cases) {
        SCOPED_TRACE(k.name);
        // The conversion follows these three fields at once. The test does not call
        // set_synthesiser_values after changing them, and the expected steps still hold.
        initial_data.frequency_range = k.range;
        initial_data.channel_step = k.step;
        initial_data.step_factor = k.factor;
        // A marker value that no case expects as a result: it must still be there after a failure,
        // which proves that the output is written only on success.
        uint32_t steps = 0x12345678;
        EXPECT_EQ(k.want, frequency_from_text(k.text, &steps));
        EXPECT_EQ(k.want == F::ok ? k.steps : 0x12345678u, steps);
        if (k.want == F::ok) {
            // Checks the way back, in units of 10 Hz: 32000 steps return 45000000. The 0.1 makes
            // up for binary fractions, where a product just below a whole number would otherwise
            // be cut to one less. std::stod skips the leading blank and stops at the trailing one.
            EXPECT_EQ(static_cast<uint32_t>(std::stod(k.text) * 100000 + 0.1), frequency_of_steps(steps));
        }
    }
}

// The same buffer passes with length 9 and fails with 12, when the letters belong to the text. A
// null pointer gives limit_error, just as empty text does.
TEST_F(ImageTest, FrequencyTextIsReadOnlyToItsLength) {
    // A field buffer without a terminating NUL: only its 9 characters count.
    const char field[12] = {'4', '5', '0', '.', '0', '0', '0', '0', '0', 'x', 'y', 'z'};
    uint32_t steps = 0;
    EXPECT_EQ(FrequencyCheck::ok, frequency_from_text(field, 9, &steps));
    EXPECT_EQ(32000u, steps);
    EXPECT_EQ(FrequencyCheck::limit_error, frequency_from_text(field, 12, &steps));
    EXPECT_EQ(FrequencyCheck::limit_error, frequency_from_text(nullptr, &steps));
}

// A change of step alters the step count of the band base but not the base itself: 40000 * 625 and
// 50000 * 500 are both 25000000, or 250 MHz in units of 10 Hz. For range 1 both rows give 5000000,
// or 50 MHz.
TEST_F(ImageTest, SynthesiserValuesFollowRangeAndStep) {
    struct Case {
        uint8_t range, step;
        uint32_t offset, divider, if_word;
    };
    const Case cases[] = {
        {0, 0, 40000, 2016, 7192},
        {0, 1, 50000, 2520, 8990},
        {1, 0, 8000, 2016, 39960},
        {1, 1, 10000, 2520, 41758},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.range) + "/" + std::to_string(k.step));
        initial_data.frequency_range = k.range;
        initial_data.channel_step = k.step;
        // Range and step must be in place before this call; the three values checked below are not
        // updated by assigning those fields alone.
        set_synthesiser_values();
        EXPECT_EQ(k.offset, initial_data.band_offset_steps);
        EXPECT_EQ(k.divider, initial_data.reference_divider);
        EXPECT_EQ(k.if_word, initial_data.if_offset_word);
        // The band base in steps and the step from the divider agree with the arithmetic.
        EXPECT_EQ(band_base() / step_unit(), k.offset);
        // The divider is inversely related to the step: 1260000 / 2016 = 625 and 1260000 / 2520 =
        // 500, the steps of 6.25 and 5 kHz in units of 10 Hz.
        EXPECT_EQ(1260000 / k.divider, step_unit());
    }
}

}  // namespace
