// Decoding images byte by byte: erased radios, the slot and group tables,
// digit codes, tone bytes and the family D emergency rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"

using namespace image_test;

namespace {

// Sets the image to the erased state, so bytes a test does not write decode as 0xFF and not as
// leftovers of the case before.
void erase() { std::memset(radio_image, 0xFF, IMAGE_SIZE); }

// A group count byte of `n` as the family keeps it.
uint16_t groups_kept(int n) { return static_cast<uint16_t>(std::min(n, program_family().group_limit)); }

// Shows which erased bytes pass through, which are bounded and which fall back. The lot number is
// read as two decimal digits, so 0xFF gives 15 * 10 + 15 = 165, while a DTMF speed of 0xFF is cut
// to 8. The group count is cut to the family's limit, and each group runs from channel 0xFF to
// 0xFF, which is one channel, so the total equals the number of groups.
TEST_F(ImageTest, ErasedImageDecodesToItsOwnDefaults) {
    erase();
    decode_image();
    struct Case {
        const char* name;
        unsigned got, want;
    };
    const Case cases[] = {
        {"test_mode_enable", initial_data.test_mode_enable, 15},
        {"frequency_range", initial_data.frequency_range, 15},
        {"lot_number", initial_data.lot_number, 165},
        {"service_disable", initial_data.service_disable, 0},
        {"channel_step", initial_data.channel_step, 1},
        {"rx_dcs_phase", initial_data.rx_dcs_phase, 1},
        {"scan_resume_time", common_data.scan_resume_time, 254},
        {"voice_scrambler_code", common_data.voice_scrambler_code, 0xFF},
        {"battery_save_enable", common_data.battery_save_enable, 1},
        {"dtmf_speed (bounded)", dtmf_data.dtmf_speed, 8},
        {"dtmf_hold_time", dtmf_data.dtmf_hold_time, 0xFF},
        {"selcall_menu_count", selcall_menu_count, 0},
        {"user_tone_menu", user_tone_menu, 0xFF},
        {"group_count", group_count, groups_kept(0xFF)},
        {"channel_count", groups[0].channel_count, 1},
        {"total_channel_count", total_channel_count, groups_kept(0xFF)},
        {"rx steps", groups[0].channels[0].rx_frequency_steps, 0xFFFF},
        {"tone_select", groups[0].channels[0].tone_select, 1},  // tone bytes 0xFF: index 127, DCS
        {"a_position", common_data.a_position, 1},
        {"emergency_beep", common_data.emergency_beep, 1},
        {"emergency_switch_timer", common_data.emergency_switch_timer, 100},
        {"emergency_byte_3e", common_data.emergency_byte_3e, 1},
    };
    for (const Case& k : cases) EXPECT_EQ(k.want, k.got) << k.name;
    // Without a leading B digit a memory counts as DTMF, format 1, and F is then an ordinary
    // digit, so an erased one reads as sixteen F's.
    for (const IdMemory& id : dtmf_data.id_memory) {
        EXPECT_EQ(1, id.code_format);
        EXPECT_EQ(std::string(16, 'F'), code_text(id.code, 16));
    }
}

TEST_F(ImageTest, SlotTableEndsAtTheFirstEmptySlot) {
    erase();
    // A slot's start byte counts units of 16 bytes: 0x11 is 0x110, and steps of 4 place the
    // records 64 bytes apart, enough for a 56-byte menu without tags.
    for (int s = 0; s < 8; ++s) set_slot(s, static_cast<uint8_t>(0x11 + 4 * s), 0, 0, 0);
    // Slots 4 to 7 still hold valid starts, so a decoder that skipped the gap instead of stopping
    // would count seven menus.
    set_slot(3, 0xFF, 0, 0, 0);
    decode_image();
    EXPECT_EQ(3, selcall_menu_count);
    // The first channel record follows the third menu (at 0x190, 56 bytes long).
    radio_image[0xA9] = 1;
    // Channel records have no start address of their own; they follow the last menu that was
    // decoded. 0x190 + 56 = 0x1C8, and the next 16-byte boundary is 0x1D0. Counting a menu too
    // many or too few would move the channels.
    set_group(0, 0, 0);
    set_image(0x1D0, {0x12, 0x34});
    decode_image();
    EXPECT_EQ(0x1234u, groups[0].channels[0].rx_frequency_steps);
}

TEST_F(ImageTest, MenusAndChannelsFollowThePackingRule) {
    struct Case {
        uint8_t status, call;
        int channel_start;
    };
    // 56 bytes end at 0x148, the next record starts at 0x150; 128 bytes end
    // exactly at 0x190 and the next starts 16 bytes later.
    const Case cases[] = {{0, 0, 0x150}, {3, 5, 0x1A0}, {8, 0, 0x1A0}, {1, 0, 0x160}, {7, 0, 0x190}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.status) + "+" + std::to_string(k.call));
        erase();
        set_slot(0, 0x11, 0, k.status, k.call);
        radio_image[0xA9] = 1;
        set_group(0, 0, 0);
        // 0x7D00 is 32000, high byte first; a decoder looking at another address would find the
        // erased 0xFFFF.
        set_image(k.channel_start, {0x7D, 0x00});
        decode_image();
        EXPECT_EQ(32000u, groups[0].channels[0].rx_frequency_steps);
        EXPECT_EQ(k.status, total_status_tags);
        EXPECT_EQ(k.call, total_call_tags);
    }
}

TEST_F(ImageTest, TagsGoToTheSharedTableInMenuOrder) {
    erase();
    set_slot(0, 0x11, 0, 1, 1);
    // The first menu with its two tags ends at 0x110 + 56 + 18 = 0x15A, so the second starts at
    // 0x160, which is start byte 0x16.
    set_slot(1, 0x16, 0, 0, 1);
    // A tag is a number byte and eight characters. The number's two halves are decimal digits, so
    // 0x42 reads as 42, and status tags come before call tags.
    set_image(0x110 + 56, {0x07, 'S', 'T', 'A', 'T', 'U', 'S', ' ', '7'});
    set_image(0x110 + 65, {0x42, 'C', 'A', 'L', 'L', ' ', '4', '2', ' '});
    set_image(0x160 + 56, {0x99, 'L', 'A', 'S', 'T', ' ', ' ', ' ', ' '});
    decode_image();
    struct Want {
        uint8_t menu, kind, number;
        const char* text;
    };
    // Menu numbers in the tag table count from 1, which leaves 0 to mark an unused entry, as in
    // the fourth row; its text is blanks.
    const Want want[] = {{1, 0, 7, "STATUS 7"}, {1, 1, 42, "CALL 42 "}, {2, 1, 99, "LAST    "}, {0, 0, 0, "        "}};
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(want[t].menu, tags[t].menu_number);
        EXPECT_EQ(want[t].kind, tags[t].kind);
        EXPECT_EQ(want[t].number, tags[t].number);
        EXPECT_EQ(want[t].text, std::string(tags[t].text, 8));
    }
    EXPECT_EQ(1, total_status_tags);
    EXPECT_EQ(2, total_call_tags);
}

// One stored eight-byte code with the format and digits it must give; format 0 is SELCALL and 1 is
// DTMF.
struct IdCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t format;
    const char* code;
};

// A first digit of B marks SELCALL: the digits are then read from byte 4 up to the first F, and
// the rest of the first four bytes is ignored, so B1 23 BF FF 45 gives "45". Any other first digit
// means DTMF, read from byte 0 up to a B or to sixteen digits.
TEST_F(ImageTest, IdMemoriesTakeTheirFormatFromTheCode) {
    const IdCase cases[] = {
        {"selcall", {0xBB, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF}, 0, "1234"},
        {"selcall, 8 digits", {0xBB, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78}, 0, "12345678"},
        {"empty", {0xBB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, ""},
        {"leading B is selcall", {0xB1, 0x23, 0xBF, 0xFF, 0x45, 0xFF, 0xFF, 0xFF}, 0, "45"},
        {"dtmf", {0x12, 0x3B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, "123"},
        {"dtmf, 16 digits", {0x01, 0x23, 0x45, 0x67, 0x89, 0xA0, 0xE0, 0xF1}, 1, "0123456789A0E0F1"},
        {"dtmf, no B", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, "FFFFFFFFFFFFFFFF"},
    };
    for (const IdCase& k : cases) {
        SCOPED_TRACE(k.name);
        erase();
        // The last memory is used, at 0xB0 + 72 = 0xF8, so its eight bytes end at 0xFF, right
        // below the user tones at 0x100.
        for (int i = 0; i < 8; ++i) radio_image[0xB0 + 8 * 9 + i] = k.bytes[i];
        decode_image();
        EXPECT_EQ(k.format, dtmf_data.id_memory[9].code_format);
        EXPECT_EQ(k.code, code_text(dtmf_data.id_memory[9].code, 16));
    }
}

// One digit code inside the menu record, together with the option byte that decides how its E
// digits are read.
struct CodeCase {
    const char* name;
    uint8_t code_options;  // menu byte 49
    int at;                // offset in the menu record
    std::vector<uint8_t> bytes;
    const char* want;
};

// Finds the decoded field that belongs to an offset in the record. An offset not listed falls
// through to the ack-to-call code, so a new case with another offset needs its own line here.
std::string menu_code(int at) {
    const SelcallMenu& m = selcall_menus[0];
    switch (at) {
        case 24: return code_text(m.tx_id_number.code, 16);
        case 32: return code_text(m.rx_id_number, 8);
        case 36: return code_text(m.rx_reset_code, 8);
        case 40: return code_text(m.ack_to_reset_code, 8);
        default: return code_text(m.ack_to_call_code, 8);
    }
}

TEST_F(ImageTest, MenuCodesReadStatusAndVariableDigits) {
    // Bits of menu byte 49, one for each code that may carry a status digit.
    const uint8_t ID = 0x08, RESET = 0x20, CALL = 0x10;
    // In the RX and TX ID an E reads as V; with the status bit set the last E before the
    // terminating F becomes S and earlier ones stay V, so E1 E2 gives "V1S2". In E1 F2 the code
    // ends at F, and the single E is therefore the last one and gives "S1". The ack codes turn
    // their last E into S under their own bit and otherwise keep E, and the RX reset code has no
    // status bit at all.
    const CodeCase cases[] = {
        {"rx id, E reads V", 0, 32, {0x12, 0xE4, 0xFF, 0xFF}, "12V4"},
        {"rx id with status", ID, 32, {0x12, 0xE4, 0xFF, 0xFF}, "12S4"},
        {"rx id status, last V only", ID, 32, {0xE1, 0xE2, 0xFF, 0xFF}, "V1S2"},
        {"rx id status, F before V ends", ID, 32, {0xE1, 0xF2, 0xFF, 0xFF}, "S1"},
        {"rx id status, no V", ID, 32, {0x12, 0x34, 0x56, 0x78}, "12345678"},
        {"rx id empty", ID, 32, {0xFF, 0xFF, 0xFF, 0xFF}, ""},
        {"rx reset keeps E", ID, 36, {0x1E, 0xFF, 0xFF, 0xFF}, "1E"},
        {"ack reset with status", RESET, 40, {0x1E, 0x2E, 0xFF, 0xFF}, "1E2S"},
        {"ack reset without", CALL, 40, {0x1E, 0x2E, 0xFF, 0xFF}, "1E2E"},
        {"ack call with status", CALL, 44, {0xE5, 0xFF, 0xFF, 0xFF}, "S5"},
        {"tx id selcall", 0, 24, {0xBB, 0xFF, 0xFF, 0xFF, 0x1E, 0x34, 0xFF, 0xFF}, "1V34"},
        {"tx id selcall status", ID, 24, {0xBB, 0xFF, 0xFF, 0xFF, 0x1E, 0x34, 0xFF, 0xFF}, "1S34"},
    };
    for (const CodeCase& k : cases) {
        SCOPED_TRACE(k.name);
        erase();
        set_slot(0, 0x11, 0, 0, 0);
        radio_image[0x110 + 49] = k.code_options;
        for (size_t i = 0; i < k.bytes.size(); ++i) radio_image[0x110 + k.at + i] = k.bytes[i];
        decode_image();
        EXPECT_EQ(k.want, menu_code(k.at));
    }
}

TEST_F(ImageTest, SlotFormatBitsChooseTheLongCodeFormat) {
    erase();
    // Bit 0 of the format byte makes the TX ID a DTMF code, so its digits start at byte 0, end at
    // B, and E stays E. The automatic ID keeps the SELCALL layout with its digits from byte 4.
    set_slot(0, 0x11, 0x01, 0, 0);  // TX ID in DTMF, the others SELCALL
    set_image(0x110 + 24, {0x1E, 0x2B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    set_image(0x110 + 0, {0xBB, 0xFF, 0xFF, 0xFF, 0x98, 0xFF, 0xFF, 0xFF});
    decode_image();
    EXPECT_EQ(1, selcall_menus[0].tx_id_number.code_format);
    EXPECT_EQ("1E2", code_text(selcall_menus[0].tx_id_number.code, 16));  // no V in DTMF
    EXPECT_EQ(0, selcall_menus[0].automatic_id_code.code_format);
    EXPECT_EQ("98", code_text(selcall_menus[0].automatic_id_code.code, 16));
}

TEST_F(ImageTest, MenuOptionBytes) {
    erase();
    set_slot(0, 0x11, 0, 0, 0);
    // Ones and zeros are mixed so that two neighbouring flags read in the wrong order give a wrong
    // value. In byte 49, 0b01010111, the low three bits are the tone standard 7 and the bits above
    // them are, upwards, ID status 0, ack-to-call 1, ack-to-reset 0, TX variable 1 and RX variable
    // 0.
    set_image(0x110 + 48, {0b10101001, 0b01010111, 1, 2, 3, 4, 5, 0b10011111});
    decode_image();
    const SelcallMenu& m = selcall_menus[0];
    EXPECT_EQ(1, m.auto_ident_format);
    EXPECT_EQ(0, m.ident_repeat_enable);
    EXPECT_EQ(1, m.autocall_enable);
    EXPECT_EQ(0, m.rx_enable_after_send_ident);
    EXPECT_EQ(1, m.tx_enable_after_send_ident);
    EXPECT_EQ(0, m.autocall_repeat_enable);
    EXPECT_EQ(1, m.auto_ident_after_tx_call);
    EXPECT_EQ(7, m.selcall_tone_standard);
    EXPECT_EQ(0, m.id_status_flag);
    EXPECT_EQ(1, m.ack_to_call_status_flag);
    EXPECT_EQ(0, m.ack_to_reset_status_flag);
    EXPECT_EQ(1, m.tx_id_variable_flag);
    EXPECT_EQ(0, m.rx_id_variable_flag);
    EXPECT_EQ(1, m.lead_in_delay);
    EXPECT_EQ(5, m.auto_reset_time);
    EXPECT_EQ(0xFF, m.lead_tone_number);  // 0xF is OFF
    // Comes from bit 7 of byte 55; the low four bits are the lead tone and bit 4 is the pager
    // select.
    EXPECT_EQ(1, m.post_lead_tone_gap);
    EXPECT_EQ(program_family().has_pager_select ? 1 : 0, m.emergency_pager_select);  // kept where the family has it
}

TEST_F(ImageTest, UserTonesAreTakenForTheFirstUserMenu) {
    struct Case {
        const char* name;
        uint8_t last_tone;
        uint8_t want_menu;
    };
    // Tones 0 to 47 are valid. One tone outside that range is enough to leave no user menu, which
    // is written as 0xFF.
    const Case cases[] = {{"valid", 47, 1}, {"tone 48", 48, 0xFF}, {"erased tone", 0xFF, 0xFF}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        erase();
        set_slot(0, 0x11, 0, 0, 0);
        set_slot(1, 0x15, 0, 0, 0);
        set_slot(2, 0x19, 0, 0, 0);
        // The low three bits give standard 3, not 7, so menu 0 is passed over. Menus 1 and 2 both
        // use standard 7 and the first of them, index 1, is taken.
        radio_image[0x110 + 49] = 3;
        radio_image[0x150 + 49] = 7;
        radio_image[0x190 + 49] = 7;
        for (int i = 0; i < 15; ++i) radio_image[0x100 + i] = static_cast<uint8_t>(i);
        radio_image[0x10E] = k.last_tone;
        decode_image();
        EXPECT_EQ(k.want_menu, user_tone_menu);
        EXPECT_EQ(13, user_tones[13]);  // copied either way
    }
}

TEST_F(ImageTest, FixedAreaFieldsDecode) {
    erase();
    // Multi-byte values are stored high byte first: 0x013880 is 80000, and 0x09D8 in the next line
    // is 2520.
    set_image(0x0B, {0x01, 0x38, 0x80, 0x5A, 0x07});  // band offset 80000, model, TX B delay
    set_image(0x1B, {0x09, 0xD8, 0x01, 0x00, 0xEF});  // divider 2520, step factor 1, 0x1E, phase bit 4 clear
    // 0x2B and 0x2C form one word, 0x2F is the threshold, and the two halves of 0x30 are test mode
    // and frequency range. The lot number is at 0x31, followed by three serial bytes and three
    // date bytes, which are kept as stored: 0x31 stays 0x31.
    set_image(0x2B, {0xA3, 0x1E, 0x00, 0x00, 0x2C, 0x11, 0x05, 0x12, 0x34, 0x56, 0x26, 0x12, 0x31});
    radio_image[0x3F] = 0xAA;
    decode_image();
    const InitialData& d = initial_data;
    EXPECT_EQ(80000u, d.band_offset_steps);
    EXPECT_EQ(0x5A, d.model_byte);
    EXPECT_EQ(7, d.tx_b_delay);
    EXPECT_EQ(2520u, d.reference_divider);
    EXPECT_EQ(1, d.channel_step);
    EXPECT_EQ(1, d.step_factor);
    EXPECT_EQ(1, d.initial_byte_1e);  // never decoded
    EXPECT_EQ(0, d.rx_dcs_phase);
    EXPECT_EQ(0xA31Eu, d.if_offset_word);
    EXPECT_EQ(44, d.ctcss_decoder_threshold);
    EXPECT_EQ(1, d.test_mode_enable);
    EXPECT_EQ(1, d.frequency_range);
    EXPECT_EQ(5, d.lot_number);
    EXPECT_EQ(0x34, d.serial_number[1]);
    EXPECT_EQ(0x31, d.program_date[2]);
    EXPECT_EQ(2, d.service_disable);
}

TEST_F(ImageTest, ChannelStepComesFromTheDivider) {
    struct Case {
        uint8_t hi, lo, want;
    };
    // 1260000 / 2016 = 625; any other quotient is the 5 kHz step; 0 is never divided by.
    const Case cases[] = {{0x07, 0xE0, 0}, {0x09, 0xD8, 1}, {0x07, 0xDF, 0}, {0x07, 0xE1, 1}, {0x00, 0x00, 1}, {0xFF, 0xFF, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hi * 256 + k.lo);
        erase();
        set_image(0x1B, {k.hi, k.lo});
        decode_image();
        EXPECT_EQ(k.want, initial_data.channel_step);
    }
}

TEST_F(ImageTest, ServiceDisableCodes) {
    // Codes other than 0x01 and 0xAA, the erased 0xFF among them, count as 0, so an erased radio
    // is not read as disabled.
    const std::pair<uint8_t, uint8_t> cases[] = {{0x00, 0}, {0x01, 1}, {0xAA, 2}, {0x02, 0}, {0xFF, 0}};
    for (auto [byte, want] : cases) {
        erase();
        radio_image[0x3F] = byte;
        decode_image();
        EXPECT_EQ(want, initial_data.service_disable) << int(byte);
    }
}

TEST_F(ImageTest, CommonDataBytes) {
    struct Case {
        const char* name;
        int offset;
        uint8_t byte;
        // Points into the global model, so the value is read after decode_image has refreshed it;
        // the fields listed must therefore be uint8_t.
        const uint8_t* field;
        unsigned want;
    };
    const CommonData& c = common_data;
    // Each case changes one byte of an erased image. The scan resume time is stored one higher
    // than it is kept, so 0xFF gives 254, and both 0 and 1 give 0 so that it does not wrap below
    // zero. A scrambler code with bit 7 set reads as 0xFF, whatever the lower bits are.
    const Case cases[] = {
        {"scan_speed", 0xA0, 0x3A, &c.scan_speed, 10},
        {"ptt_scan_clear", 0xA0, 0x10, &c.ptt_scan_clear, 1},  // family D keeps it too
        {"dual_watch_pause", 0xA0, 0x20, &c.dual_watch_pause, 1},
        {"pip tone", 0xA1, 0x02, &c.rotary_pip_tone, 1},
        {"ctcss_reverse_tone", 0xA1, 0x08, &c.ctcss_reverse_tone, 1},
        {"mute_override_enable", 0xA1, 0x1F, &c.mute_override_enable, 0},
        {"group_call_alert", 0xA2, 0xFD, &c.group_call_alert, 5},
        {"busy_led", 0xA2, 0x80, &c.busy_led, 1},
        {"call_led_timeout", 0xA2, 0x80, &c.call_led_timeout, 0},
        {"battery save off", 0xA4, 0x00, &c.battery_save_enable, 0},
        {"battery save on", 0xA4, 0x03, &c.battery_save_enable, 1},
        {"scan resume 0", 0xA8, 0x00, &c.scan_resume_time, 0},
        {"scan resume 1", 0xA8, 0x01, &c.scan_resume_time, 0},
        {"scan resume 0xFF", 0xA8, 0xFF, &c.scan_resume_time, 254},
        {"scrambler 127", 0xAD, 0x7F, &c.voice_scrambler_code, 127},
        {"scrambler 0x80", 0xAD, 0x80, &c.voice_scrambler_code, 0xFF},
        {"scrambler 0xC3", 0xAD, 0xC3, &c.voice_scrambler_code, 0xFF},
        {"tx tone flag 0", 0xAB, 0x01, &c.tx_tone_enable[0], 1},
        {"tx tone flag 7", 0xAB, 0x80, &c.tx_tone_enable[7], 1},
        {"hold time below minimum", 0x9F, 0x03, &dtmf_data.dtmf_hold_time, 12},  // speed 0xFF bounded to 8
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        erase();
        radio_image[k.offset] = k.byte;
        decode_image();
        EXPECT_EQ(k.want, *k.field);
    }
}

TEST_F(ImageTest, HoldTimeIsRaisedToTheMinimumOfItsSpeed) {
    // Each row is speed, stored hold time, expected hold time. A stored time below the speed's
    // minimum is raised, as 11 to 12 at speed 7, and a longer one is kept, as 13. Speed 200 is
    // first cut to 8, and the minimum for 8 then applies; looking up the minimum before the cut
    // would use a speed that does not exist.
    const uint8_t cases[][3] = {{0, 0, 1}, {3, 3, 4}, {3, 4, 4}, {7, 11, 12}, {7, 13, 13}, {8, 0, 12}, {200, 5, 12}};
    for (const auto& k : cases) {
        erase();
        radio_image[0x9D] = k[0];
        radio_image[0x9F] = k[1];
        decode_image();
        EXPECT_EQ(k[2], dtmf_data.dtmf_hold_time) << int(k[0]) << "/" << int(k[1]);
        EXPECT_LE(dtmf_data.dtmf_speed, 8);
    }
}

TEST_F(ImageTest, GroupCountIsBoundedByTheFamily) {
    // Counts up to the family's limit are kept and larger ones, the erased 0xFF too, are cut to
    // it.
    const std::pair<uint8_t, uint16_t> cases[] = {
        {0, 0}, {1, 1}, {2, groups_kept(2)}, {8, groups_kept(8)}, {9, groups_kept(9)}, {0xFF, groups_kept(0xFF)}};
    for (auto [byte, want] : cases) {
        erase();
        radio_image[0xA9] = byte;
        decode_image();
        EXPECT_EQ(want, group_count) << int(byte);
    }
}

// The first eight bytes of a channel record with the tone settings they must decode to. The
// radio-wide phase byte is part of the case because the TX phase depends on it.
struct ChannelCase {
    const char* name;
    uint8_t initial_phase_byte;  // image 0x1F
    std::vector<uint8_t> record;
    uint8_t tone_select, rx_tone, tx_tone, rx_phase, tx_phase;
};

TEST_F(ImageTest, ChannelToneBytesAndPhases) {
    // Bit 7 of the RX tone byte selects DCS for the channel and the low seven bits are the index:
    // 0x97 is DCS index 23. Two zero indexes mean no tone, even with bit 7 set. For DCS the RX
    // phase is bit 5 of byte 7, and the TX phase is the initial phase flipped when bit 6 is set:
    // INVERT with the bit set gives 0, NORMAL with it set gives 1. For CTCSS both phases stay 0.
    const ChannelCase cases[] = {
        {"RX tone 0x80 alone is no tone", 0x10, {0, 1, 0x80, 0, 2, 0x00, 0, 0}, TONE_NONE, 0, 0, 0, 0},
        {"CTCSS", 0x10, {0, 1, 0x05, 0, 2, 0x32, 0, 0}, TONE_CTCSS, 5, 50, 0, 0},
        {"DCS", 0x10, {0, 1, 0x97, 0, 2, 0x80, 0, 0}, TONE_DCS, 23, 0, 0, 1},  // bit 6 clear, initial INVERT
        {"DCS, bit 6 set, initial INVERT", 0x10, {0, 1, 0x97, 0, 2, 0x81, 0, 0x60}, TONE_DCS, 23, 1, 1, 0},
        {"DCS, bit 6 set, initial NORMAL", 0x00, {0, 1, 0x97, 0, 2, 0x81, 0, 0x40}, TONE_DCS, 23, 1, 0, 1},
        {"CTCSS ignores bit 6", 0x00, {0, 1, 0x05, 0, 2, 0x05, 0, 0x40}, TONE_CTCSS, 5, 5, 0, 0},
        {"TX bit 7 ignored", 0x00, {0, 1, 0x00, 0, 2, 0x85, 0, 0}, TONE_CTCSS, 0, 5, 0, 0},
    };
    for (const ChannelCase& k : cases) {
        SCOPED_TRACE(k.name);
        erase();
        radio_image[0x1F] = k.initial_phase_byte;
        radio_image[0xA9] = 1;
        set_group(0, 0, 0);
        // No menu slot is set, so the first channel record starts at 0x110, where the menus would
        // otherwise begin.
        for (size_t i = 0; i < k.record.size(); ++i) radio_image[0x110 + i] = k.record[i];
        decode_image();
        const ChannelRecord& ch = groups[0].channels[0];
        EXPECT_EQ(k.tone_select, ch.tone_select);
        EXPECT_EQ(k.rx_tone, ch.rx_tone_index);
        EXPECT_EQ(k.tx_tone, ch.tx_tone_index);
        EXPECT_EQ(k.rx_phase, ch.rx_dcs_phase);
        EXPECT_EQ(k.tx_phase, ch.tx_dcs_phase);
        EXPECT_EQ(0x0001u, ch.rx_frequency_steps);
        EXPECT_EQ(0x0002u, ch.tx_frequency_steps);
    }
}

TEST_F(ImageTest, ChannelOptionAndFlagBits) {
    erase();
    radio_image[0xA9] = 1;
    set_group(0, 0, 1);
    // In byte 6 the low three bits are the menu, here 5, and bit 3 enables selcall. The second
    // channel also stores menu 5 but has bit 3 clear, so the number must not survive.
    set_image(0x110, {0, 0, 0, 0, 0, 0, 0b10111101, 0b10011111, 'T', 'A', 'G', ' ', ' ', ' ', ' ', '1'});
    set_image(0x120, {0, 0, 0, 0, 0, 0, 0b01000101, 0b01101000});  // selcall off: menu 5 becomes 0
    decode_image();
    const ChannelRecord& a = groups[0].channels[0];
    EXPECT_EQ(5, a.selcall_menu_number);
    EXPECT_EQ(1, a.selcall_enable);
    EXPECT_EQ(1, a.tone_lockout_enable);
    EXPECT_EQ(1, a.busy_lockout_enable);
    EXPECT_EQ(0, a.tx_inhibit_timer_enable);
    EXPECT_EQ(1, a.tx_timer_enable);
    EXPECT_EQ(1, a.selcall_tx_id_flag);
    EXPECT_EQ(1, a.tx_high_power_inhibit);
    EXPECT_EQ(0, a.rx_dcs_phase);
    EXPECT_EQ(1, a.tone_lockout_correct);
    EXPECT_EQ("TAG    1", std::string(a.channel_tag, 8));
    const ChannelRecord& b = groups[0].channels[1];
    EXPECT_EQ(0, b.selcall_enable);
    EXPECT_EQ(0, b.selcall_menu_number);
    EXPECT_EQ(1, b.tx_inhibit_timer_enable);
    EXPECT_EQ(1, b.rx_dcs_phase);
    EXPECT_EQ(0, b.tone_lockout_correct);
}

TEST_F(ImageTest, GroupTableGivesCountsAndFlags) {
    erase();
    radio_image[0xA9] = static_cast<uint8_t>(groups_kept(3));
    // The arguments after the group are first channel, last channel, both priority channels and
    // the emergency channel. Priority channels count from 0 and the emergency channel from 1, so 2
    // flags channels[1].
    set_group(0, 0, 3, 1, 3, 2);
    // Last is one below first, so 3 - 4 + 1 = 0 channels: an empty group keeps its place and does
    // not end the table.
    set_group(1, 4, 3);  // empty
    set_group(2, 4, 5, 0xFF, 0xFF, 2);
    // The memory mask has its lowest bit for channel 0, so 0b101 marks channels 0 and 2.
    radio_image[0x90] = 0b00000101;
    radio_image[0x91] = 0x00;
    decode_image();
    EXPECT_EQ(4, groups[0].channel_count);
    EXPECT_EQ(1, groups[0].channels[1].emergency_channel_flag);
    EXPECT_EQ(0, groups[0].channels[2].emergency_channel_flag);
    if (program_family().has_priority_channels) {
        EXPECT_EQ(1, groups[0].priority_channel_index);
        EXPECT_EQ(1, groups[0].channels[1].pri1_channel_flag);
        EXPECT_EQ(1, groups[0].channels[3].pri2_channel_flag);
        EXPECT_EQ(0, groups[0].channels[0].pri1_channel_flag);
    } else {
        EXPECT_EQ(0xFF, groups[0].priority_channel_index);  // the family has none
    }
    if (program_family().has_memory_channel_mask) {
        const uint8_t want_memory[4] = {1, 0, 1, 0};
        for (int c = 0; c < 4; ++c) EXPECT_EQ(want_memory[c], groups[0].channels[c].memory_channel) << c;
    }
    if (groups_kept(3) == 1) {
        EXPECT_EQ(4, total_channel_count);
    } else {
        // 4 + 0 + 2 channels; first_channel of group 2 is 4 because the empty group adds nothing.
        EXPECT_EQ(6, total_channel_count);
        EXPECT_EQ(0, groups[1].channel_count);
        EXPECT_EQ(2, groups[2].channel_count);
        EXPECT_EQ(4, groups[2].first_channel);
        // Group 2's channels follow group 0's four records.
        EXPECT_EQ(1, groups[2].channels[1].emergency_channel_flag);
    }
}

// A family with EMERGENCY/PAGER SELECT keeps both the PAGER menu and the
// group's emergency channel; without it decoding drops the emergency channel
// of a channel on a PAGER menu and sets every menu to EMERGENCY.
TEST_F(ImageTest, PagerMenuDropsTheEmergencyChannelOnFamilyD) {
    const bool drops = !program_family().has_pager_select;
    struct Case {
        const char* name;
        uint8_t options0, options1;  // channel byte 6 of the two channels
        bool dropped;
    };
    // A channel with selcall off counts as using menu 0.
    const Case cases[] = {{"selcall off", 0x01, 0x01, true},
                          {"menu 0", 0x08, 0x08, true},
                          {"menu 1", 0x09, 0x09, false},
                          {"second channel on the PAGER menu", 0x09, 0x08, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        erase();
        set_slot(0, 0x11, 0, 0, 0);
        set_slot(1, 0x15, 0, 0, 0);
        radio_image[0x110 + 55] = 0x10;  // menu 0 PAGER
        radio_image[0x150 + 55] = 0x00;
        radio_image[0xA9] = 1;
        set_group(0, 0, 1, 0xFF, 0xFF, 1);
        // The second menu ends at 0x150 + 56 = 0x188, so the two channel records are at 0x190 and
        // 0x1A0, and byte 6 of each holds its options.
        radio_image[0x190 + 6] = k.options0;
        radio_image[0x1A0 + 6] = k.options1;
        decode_image();
        const bool dropped = drops && k.dropped;
        EXPECT_EQ(dropped ? 0xFF : 1, groups[0].emergency_channel);
        // No channel is flagged as an emergency channel the group does not have.
        EXPECT_EQ(dropped ? 0 : 1, groups[0].channels[0].emergency_channel_flag);
        EXPECT_EQ(0, groups[0].channels[1].emergency_channel_flag);
        // The menus are set to EMERGENCY even in the case where the group keeps its channel, so
        // this does not depend on k.dropped.
        EXPECT_EQ(drops ? 0 : 1, selcall_menus[0].emergency_pager_select);
    }
}

TEST_F(ImageTest, FamilyDClipsAGroupToSixteenChannels) {
    if (!program_family().clips_overflowing_group)
        GTEST_SKIP() << "the family bounds its groups together, not each one (FamilyAChannelsAreBoundedToOneHundred)";
    struct Case {
        const char* name;
        uint8_t last, pri1, pri2, emergency;
        uint8_t want_last, want_pri1, want_pri2, want_emergency;
        uint16_t want_count;
    };
    // With 20 channels the last one, 19, is cut to 15. A priority channel counts from 0, so 15 is
    // kept and 16 or 18 becomes 0xFF; the emergency channel counts from 1, so 16 is kept and 17 is
    // dropped. From 0 to 0xFF there are 256 channels, which is 0 in eight bits, so the group ends
    // up empty and its last channel stays 0xFF.
    const Case cases[] = {
        {"16 channels", 15, 15, 3, 16, 15, 15, 3, 16, 16},
        {"20 channels", 19, 18, 15, 17, 15, 0xFF, 15, 0xFF, 16},
        {"20 channels, emergency 16", 19, 0, 16, 16, 15, 0, 0xFF, 16, 16},
        {"0 to 0xFF wraps to no channel", 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        erase();
        radio_image[0xA9] = 1;
        set_group(0, 0, k.last, k.pri1, k.pri2, k.emergency);
        decode_image();
        EXPECT_EQ(k.want_count, total_channel_count);
        EXPECT_EQ(k.want_count, groups[0].channel_count);
        EXPECT_EQ(k.want_last, groups[0].last_channel);
        EXPECT_EQ(k.want_pri1, groups[0].priority_channel_index);
        EXPECT_EQ(k.want_pri2, groups[0].priority2_channel_index);
        EXPECT_EQ(k.want_emergency, groups[0].emergency_channel);
    }
}

}  // namespace
