// Encoding the model byte by byte: the fixed area, the slot and group tables,
// digit codes, tone bytes and the packing of menus and channels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"

using namespace image_test;
using Bytes = std::vector<uint8_t>;

namespace {

// Fills the global program model, runs encode_image and compares the bytes it leaves in
// radio_image; a few tests also run decode_image to see what survives the round trip. The fixed
// area holds settings, menu slots and group entries, while the records start at 0x110, menus first
// and channels after them. Record positions depend on everything before them, so slot bytes and
// 0xAF store each start divided by 16, and expected addresses shift with menu and tag counts.
// Encoding can also correct the model itself, as with the TX ID flag and the A position. Checks
// that differ between radio families branch on program_family().
TEST_F(ImageTest, NewProgramEncodesEmptyTables) {
    encode_image();
    // Eight slots of four bytes fill 0x40-0x5F, one per possible menu.
    EXPECT_EQ(Bytes(32, 0xFF), image_bytes(0x40, 32));
    EXPECT_EQ(0x11, radio_image[0xAF]);
    EXPECT_EQ(Bytes(6, 0xFF), image_bytes(0x60, 6)) << "group entry 0 is left alone with no group";
    EXPECT_EQ(0, radio_image[0xA9]);
    EXPECT_EQ(0, radio_image[0xAA]);
    EXPECT_EQ(0x0F, radio_image[0x2E]);
    EXPECT_EQ(0x01, radio_image[0x1E]);
    EXPECT_EQ(0x10, radio_image[0x1F]);
    EXPECT_EQ(0x80, radio_image[0xAD]) << "scrambler OFF";
    EXPECT_EQ((Bytes{0x26, 0x12, 0x22}), image_bytes(0x35, 3));
    if (program_family().has_memory_channel_mask) {
        EXPECT_EQ((Bytes{0xFF, 0xFF}), image_bytes(0x90, 2)) << "no channel: mask left alone";
    } else {
        EXPECT_EQ(Bytes(13, 0x00), image_bytes(0x90, 13));
    }
    if (program_family().has_emergency_settings) {
        EXPECT_EQ((Bytes{1, 1, 100, 1}), image_bytes(0x3B, 4));
    } else {
        EXPECT_EQ(Bytes(4, 0xFF), image_bytes(0x3B, 4)) << "without emergency settings 0x3B-0x3E are left alone";
    }
    EXPECT_EQ(Bytes(15, 0xFF), image_bytes(0x100, 15)) << "no USER tones in use";
}

TEST_F(ImageTest, FixedAreaEncodes) {
    build_sample_program();
    encode_image();
    // Multi-byte numbers go high byte first: 10000 is 0x2710, so 0x27 comes before 0x10.
    EXPECT_EQ((Bytes{0x00, 0x27, 0x10, 0x5A, 0x07}), image_bytes(0x0B, 5));  // 10000 steps
    EXPECT_EQ((Bytes{0x09, 0xD8, 0x01, 0x01, 0x00}), image_bytes(0x1B, 5));
    EXPECT_EQ((Bytes{0xA3, 0x1E}), image_bytes(0x2B, 2));  // 41758
    // The third byte is 0x31, the lot number: 42 is stored as 0x42, one decimal digit per nibble.
    EXPECT_EQ((Bytes{44, 0x11, 0x42, 0x12, 0x34, 0x56}), image_bytes(0x2F, 6));
    EXPECT_EQ(0xAA, radio_image[0x3F]);
    EXPECT_EQ((Bytes{0x3A, 0x04, 0x02 | 0x10 | 0x80}), image_bytes(0xA0, 3)) << "option bytes";
    EXPECT_EQ((Bytes{9, 4, 200, 16, 253, 1}), image_bytes(0xA3, 6));
    EXPECT_EQ((Bytes{0x49, 12, 127, 7}), image_bytes(0xAB, 4));
    EXPECT_EQ((Bytes{7, 33, 20}), image_bytes(0x9D, 3));
    if (program_family().has_emergency_settings) {
        EXPECT_EQ((Bytes{2, 0, 150, 1}), image_bytes(0x3B, 4));
    }
    if (program_family().has_memory_channel_mask) {
        // Memory channels: every channel but those with k % 3 == 1.
        EXPECT_EQ((Bytes{0b01101101, 0b11011011}), image_bytes(0x90, 2));
    }
}

TEST_F(ImageTest, LotNumberAndTagNumbersArePackedAsTheyPrint) {
    // Two decimal digits fit in the byte, taken from the left of the printed number. A single
    // digit gets a leading zero, so 5 gives 0x05, while 165 loses its last digit and gives 0x16.
    const std::pair<uint8_t, uint8_t> cases[] = {{5, 0x05}, {12, 0x12}, {99, 0x99}, {0, 0x00}, {165, 0x16}};
    for (auto [lot, want] : cases) {
        initial_data.lot_number = lot;
        encode_image();
        EXPECT_EQ(want, radio_image[0x31]) << int(lot);
    }
}

TEST_F(ImageTest, ServiceDisableOutsideItsValuesLeavesTheByte) {
    // A marker value that differs from erased 0xFF, so the check can tell an untouched byte from
    // one the encoder filled in.
    radio_image[0x3F] = 0x5C;
    initial_data.service_disable = 3;
    encode_image();
    EXPECT_EQ(0x5C, radio_image[0x3F]);
}

TEST_F(ImageTest, ScanResumeTime) {
    // The byte holds the time plus one, held at 0xFF because 255 + 1 would wrap to 0. Both 254 and
    // 255 therefore encode as 0xFF, and decoding can only give 254 back.
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 1}, {10, 11}, {254, 0xFF}, {255, 0xFF}};
    for (auto [value, want] : cases) {
        common_data.scan_resume_time = value;
        encode_image();
        EXPECT_EQ(want, radio_image[0xA8]) << int(value);
        decode_image();
        EXPECT_EQ(value == 255 ? 254 : value, common_data.scan_resume_time);
    }
}

TEST_F(ImageTest, ScramblerCode) {
    // 0xFF in the model means OFF and becomes 0x80, a value outside the codes 0-127, which are
    // stored unchanged.
    const std::pair<uint8_t, uint8_t> cases[] = {{0xFF, 0x80}, {0, 0}, {127, 127}};
    for (auto [value, want] : cases) {
        common_data.voice_scrambler_code = value;
        encode_image();
        EXPECT_EQ(want, radio_image[0xAD]) << int(value);
    }
}

// One ID memory code and its eight packed bytes; format 0 is SELCALL and 1 is DTMF.
struct IdCase {
    const char* name;
    uint8_t format;
    const char* code;
    Bytes want;
};

TEST_F(ImageTest, IdMemoryCodes) {
    // Two digits share a byte, high nibble first. SELCALL digits begin at nibble 8 behind a BB FF
    // FF FF lead, so no more than 8 fit. DTMF digits begin at nibble 0 and are closed by a B
    // nibble, then padded with F: "123" gives 12 3B FF. With 16 digits there is no nibble left for
    // the B.
    const IdCase cases[] = {
        {"empty selcall", 0, "", {0xBB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"empty dtmf", 1, "", {0xBB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"selcall", 0, "1234", {0xBB, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF}},
        {"selcall cut to 8", 0, "123456789", {0xBB, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78}},
        {"dtmf", 1, "123", {0x12, 0x3B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"dtmf, 15 digits", 1, "0123456789A0E0F", {0x01, 0x23, 0x45, 0x67, 0x89, 0xA0, 0xE0, 0xFB}},
        {"dtmf, 16 digits: no B", 1, "0123456789A0E0F1", {0x01, 0x23, 0x45, 0x67, 0x89, 0xA0, 0xE0, 0xF1}},
        {"group digit", 0, "12G4", {0xBB, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF}},
        {"lower case", 1, "ae", {0xAE, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    // G in a code stands for the group tone, so "12G4" is expected to pack as 1234.
    common_data.group_tone = 3;
    for (const IdCase& k : cases) {
        SCOPED_TRACE(k.name);
        dtmf_data.id_memory[4].code_format = k.format;
        set_code(dtmf_data.id_memory[4].code, k.code);
        encode_image();
        // ID memories are eight bytes apart from 0xB0, which puts entry 4 at 0xB0 + 32.
        EXPECT_EQ(k.want, image_bytes(0xB0 + 32, 8));
    }
}

// The offset serves twice: set_menu_code picks the model field by it, and the test finds the
// packed bytes there. A wrong offset would therefore set one field and check another.
struct MenuCodeCase {
    const char* name;
    int at;  // offset in the menu record
    uint8_t format;
    const char* code;
    Bytes want;
};

// Writes to menu 0 only. Just the codes at offsets 0 and 24 carry a format; for the four short
// codes the argument is ignored. Any offset not listed lands in the ack to call code, which sits
// at 44.
void set_menu_code(int at, uint8_t format, const char* code) {
    SelcallMenu& m = selcall_menus[0];
    switch (at) {
        case 0: m.automatic_id_code.code_format = format; set_code(m.automatic_id_code.code, code); break;
        case 24: m.tx_id_number.code_format = format; set_code(m.tx_id_number.code, code); break;
        case 32: set_code(m.rx_id_number, code); break;
        case 36: set_code(m.rx_reset_code, code); break;
        case 40: set_code(m.ack_to_reset_code, code); break;
        default: set_code(m.ack_to_call_code, code); break;
    }
}

TEST_F(ImageTest, MenuCodesWriteGroupStatusAndVariableDigits) {
    // Which letters get replaced depends on the field. The TX ID turns G into the group tone and
    // both S and V into E; the RX ID does the same for S and V, but the ack codes only for S. The
    // automatic ID and the RX reset code replace nothing, so G packs as 0 and S as C. The
    // four-byte codes have no B terminator, just F padding.
    const MenuCodeCase cases[] = {
        {"tx id 1-2-G-4", 24, 0, "12G4", {0xBB, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF}},
        {"tx id status and variable", 24, 0, "1sV", {0xBB, 0xFF, 0xFF, 0xFF, 0x1E, 0xEF, 0xFF, 0xFF}},
        {"tx id dtmf", 24, 1, "1g", {0x13, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"tx id empty", 24, 1, "", {0xBB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"automatic id keeps G and S", 0, 1, "GS", {0x0C, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"rx id", 32, 0, "9vS", {0x9E, 0xEF, 0xFF, 0xFF}},
        {"rx id empty", 32, 0, "", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"rx id 8 digits", 32, 0, "12345678", {0x12, 0x34, 0x56, 0x78}},
        {"rx reset keeps S", 36, 0, "S1", {0xC1, 0xFF, 0xFF, 0xFF}},
        {"ack reset status, not variable", 40, 0, "sV", {0xEF, 0xFF, 0xFF, 0xFF}},
        {"ack call status", 44, 0, "1S", {0x1E, 0xFF, 0xFF, 0xFF}},
    };
    common_data.group_tone = 3;
    selcall_menu_count = 1;
    for (const MenuCodeCase& k : cases) {
        SCOPED_TRACE(k.name);
        reset_selcall_menu(0);
        set_menu_code(k.at, k.format, k.code);
        encode_image();
        EXPECT_EQ(k.want, image_bytes(0x110 + k.at, static_cast<int>(k.want.size())));
        // The TX ID format is not kept in the record but in bit 0 of the menu's second slot byte.
        if (k.at == 24) {
            EXPECT_EQ(k.format, radio_image[0x41] & 1);
        }
    }
    // The work buffer is replaced, not the model.
    EXPECT_EQ("1S", code_text(selcall_menus[0].ack_to_call_code, 8));
}

// The group tone stands in the work buffer as a number and is packed like a
// digit character: a tone of 0-15 gives its own nibble, and a value decoded
// from a byte no page offers (such as an erased 0xFF) the nibble the character
// rule makes of it, the same in an ID memory and in a TX ID.
TEST_F(ImageTest, GroupDigitTakesTheNibbleOfTheGroupTone) {
    // The expected nibbles fit one rule: values from 0x41 up lose 7, then the low four bits are
    // kept. 'S' is 0x53, less 7 is 0x4C, giving C; 0xFF becomes 0xF8, giving 8. 0x40 lies just
    // below the limit and gives 0.
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0x0}, {9, 0x9}, {13, 0xD}, {0x40, 0x0}, {0x41, 0xA}, {'S', 0xC}, {0xFF, 0x8}};
    selcall_menu_count = 1;
    dtmf_data.id_memory[0].code_format = 0;
    set_code(dtmf_data.id_memory[0].code, "1G");
    selcall_menus[0].tx_id_number.code_format = 1;
    set_code(selcall_menus[0].tx_id_number.code, "G2");
    for (auto [tone, nibble] : cases) {
        SCOPED_TRACE(int(tone));
        common_data.group_tone = tone;
        encode_image();
        EXPECT_EQ(0x10 | nibble, radio_image[0xB0 + 4]) << "ID memory, SELCALL digits from nibble 8";
        EXPECT_EQ(nibble << 4 | 0x2, radio_image[0x110 + 24]) << "TX ID, DTMF digits from nibble 0";
    }
}

// The image holds only the resulting digit, so decoding cannot tell a group digit from a typed
// one: with tone 3 the G comes back as 3.
TEST_F(ImageTest, TxIdWithGroupDigitDecodesAsDigits) {
    selcall_menu_count = 1;
    common_data.group_tone = 3;
    set_code(selcall_menus[0].tx_id_number.code, "12G4");
    encode_image();
    decode_image();
    EXPECT_EQ("1234", code_text(selcall_menus[0].tx_id_number.code, 16));
}

TEST_F(ImageTest, SlotAndMenuOptionBytes) {
    build_sample_program();
    encode_image();
    // Menu 0 at 0x110 with 2 status and 1 call tag, menu 1 at 0x170, menu 2 at 0x1C0.
    EXPECT_EQ((Bytes{0x11, 0x06, 2, 1, 0x17, 0x01, 0, 2, 0x1C, 0x00, 0, 0}), image_bytes(0x40, 12));
    // Three of the eight slots are in use, which leaves 32 - 12 = 20 bytes erased.
    EXPECT_EQ(Bytes(20, 0xFF), image_bytes(0x4C, 20));
    EXPECT_EQ((Bytes{0b11101111, 0b01011111, 200, 0, 99, 1, 255, 0x8E}), image_bytes(0x110 + 48, 8));
    // Tags follow the 56-byte menu body, nine bytes each: a number and eight characters. The tenth
    // byte compared here already belongs to the second status tag.
    EXPECT_EQ((Bytes{0x03, 'S', 'T', 'A', 'T', 'U', 'S', ' ', '3', 0x09}), image_bytes(0x110 + 56, 10));
    // Call tags come after all status tags: 56 + 2 * 9 = 74.
    EXPECT_EQ((Bytes{0x42, 'C', 'A', 'L', 'L', ' ', ' ', '4', '2'}), image_bytes(0x110 + 74, 9));
    // Menu 1: lead tone 0, PAGER where the family has it, code options 3 + RX variable + ack reset status.
    EXPECT_EQ((Bytes{0x30, 0xA3}), image_bytes(0x170 + 48, 2));
    EXPECT_EQ(program_family().has_pager_select ? 0x10 : 0x00, radio_image[0x170 + 55]);
    EXPECT_EQ(0x0F, radio_image[0x1C0 + 55]) << "lead tone OFF";
    // Menu 2 has no tags and ends at 0x1C0 + 56 = 0x1F8, so the channels start at 0x200.
    EXPECT_EQ(0x20, radio_image[0xAF]);
    // The USER tones of the menu using them.
    EXPECT_EQ((Bytes{0, 3, 6, 9}), image_bytes(0x100, 4));
}

TEST_F(ImageTest, SlotsAfterTheLastMenuAreErased) {
    for (int menus : {0, 1, 7}) {
        SCOPED_TRACE(menus);
        for (int i = 0; i < 32; ++i) radio_image[0x40 + i] = static_cast<uint8_t>(i);  // an older program's slots
        selcall_menu_count = static_cast<uint16_t>(menus);
        encode_image();
        for (int m = 0; m < 8; ++m) {
            if (m < menus) {
                // A menu without tags takes 56 bytes, rounded up to 64, so each start is 4 units
                // of 16 after the previous one.
                EXPECT_EQ(0x11 + 4 * m, radio_image[0x40 + 4 * m]) << m;
            } else {
                EXPECT_EQ(Bytes(4, 0xFF), image_bytes(0x40 + 4 * m, 4)) << m;
            }
        }
    }
}

TEST_F(ImageTest, MenuRecordsArePacked) {
    struct Case {
        uint8_t status, call;
        uint8_t second_start;  // start / 16 of the next record
    };
    // 56 bytes at 0x110 end at 0x148: the next record at 0x150; 128 bytes end
    // exactly at 0x190: the next at 0x1A0.
    const Case cases[] = {{0, 0, 0x15}, {3, 5, 0x1A}, {8, 0, 0x1A}, {7, 0, 0x19}, {0, 9, 0x1A}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.status) + "+" + std::to_string(k.call));
        // Runs the fixture's own hooks between cases, so that each starts as a separate test
        // would, without tags left from a larger case.
        TearDown();
        SetUp();
        selcall_menu_count = 2;
        for (int t = 0; t < k.status + k.call; ++t) {
            // Tags name their menu counting from 1, so this is selcall_menus[0]. Kind 0 is a
            // status tag and 1 a call tag.
            tags[t].menu_number = 1;
            tags[t].kind = t < k.status ? 0 : 1;
        }
        selcall_menus[0].status_tag_count = k.status;
        selcall_menus[0].call_tag_count = k.call;
        encode_image();
        EXPECT_EQ(k.second_start, radio_image[0x44]);
        EXPECT_EQ(k.second_start + 4, radio_image[0xAF]) << "channels after the empty second menu";
    }
}

TEST_F(ImageTest, MissingTagsShortenTheRecord) {
    selcall_menu_count = 1;
    selcall_menus[0].status_tag_count = 3;  // only one status tag in the table
    selcall_menus[0].call_tag_count = 1;
    // The call tag stands before the status tag in the table, yet the record must have the status
    // tag first. The tag of menu 2 must not be picked up to fill the missing places.
    tags[5] = Tag{1, 1, 7, {'C', 'A', 'L', 'L', ' ', ' ', ' ', '7'}};
    tags[9] = Tag{1, 0, 2, {'S', 'T', 'A', 'T', ' ', ' ', ' ', '2'}};
    tags[10] = Tag{2, 0, 3, {'O', 'T', 'H', 'E', 'R', ' ', ' ', ' '}};
    encode_image();
    EXPECT_EQ(3, radio_image[0x42]) << "the slot keeps the counts";
    EXPECT_EQ(0x02, radio_image[0x110 + 56]);
    EXPECT_EQ(0x07, radio_image[0x110 + 65]);
    EXPECT_EQ(0xFF, radio_image[0x110 + 74]) << "nothing written for the missing tags";
    EXPECT_EQ(0x16, radio_image[0xAF]);  // 56 + 18 bytes: 0x15A, next 0x160
}

// want_bit6 is the expected bit 6 of the channel's eighth byte, where the TX phase is stored.
struct ToneCase {
    const char* name;
    uint8_t tone_select, rx, tx, tx_phase, initial_phase;
    uint8_t want_rx, want_tx, want_bit6;
};

TEST_F(ImageTest, ChannelToneBytesAndPhaseBit) {
    // DCS tones are the index with the top bit set: 23 is 0x17 and becomes 0x97, and no TX tone
    // still gives 0x80. CTCSS stores the plain index. The phase bit is set only for DCS, and only
    // when the TX phase differs from the initial RX phase.
    const ToneCase cases[] = {
        {"DCS 23, no TX tone", TONE_DCS, 23, 0, 0, 0, 0x97, 0x80, 0},
        {"CTCSS", TONE_CTCSS, 5, 50, 0, 0, 0x05, 0x32, 0},
        {"no tone", TONE_NONE, 5, 50, 0, 0, 0x00, 0x00, 0},
        {"unknown tone select", 7, 5, 50, 0, 0, 0x00, 0x00, 0},
        {"CTCSS with TX INVERT", TONE_CTCSS, 5, 5, 1, 0, 0x05, 0x05, 0},
        {"DCS TX NORMAL, initial INVERT", TONE_DCS, 1, 1, 0, 1, 0x81, 0x81, 1},
        {"DCS TX INVERT, initial INVERT", TONE_DCS, 1, 1, 1, 1, 0x81, 0x81, 0},
        {"DCS TX INVERT, initial NORMAL", TONE_DCS, 1, 1, 1, 0, 0x81, 0x81, 1},
    };
    group_count = 1;
    ChannelRecord& ch = add_channel(0, 32000, 0x1234);
    for (const ToneCase& k : cases) {
        SCOPED_TRACE(k.name);
        ch.tone_select = k.tone_select;
        ch.rx_tone_index = k.rx;
        ch.tx_tone_index = k.tx;
        ch.tx_dcs_phase = k.tx_phase;
        initial_data.rx_dcs_phase = k.initial_phase;
        encode_image();
        // With no menus the first channel lies at 0x110: RX frequency, RX tone, TX frequency, TX
        // tone. 32000 is 0x7D00.
        EXPECT_EQ((Bytes{0x7D, 0x00, k.want_rx, 0x12, 0x34, k.want_tx}), image_bytes(0x110, 6));
        EXPECT_EQ(k.want_bit6, (radio_image[0x117] >> 6) & 1);
        decode_image();
        if (k.tone_select == TONE_CTCSS) {
            EXPECT_EQ(0, groups[0].channels[0].tx_dcs_phase) << "NORMAL after decoding";
        }
        // The bit is relative to the initial phase, so decoding must combine it with that same
        // phase to get the channel's own setting back.
        if (k.tone_select == TONE_DCS) {
            EXPECT_EQ(k.tx_phase, groups[0].channels[0].tx_dcs_phase);
        }
    }
}

// The encoder derives the flag from the enable setting and the chosen menu's TX ID, and stores the
// result in the model as well as in the image.
TEST_F(ImageTest, SelcallTxIdFlagNeedsATxIdNumber) {
    struct Case {
        const char* name;
        uint8_t enable, menu;
        const char* tx_id;
        uint8_t want;
    };
    const Case cases[] = {{"menu with TX ID", 1, 2, "123", 1},
                          {"menu without TX ID", 1, 2, "", 0},
                          {"selcall off", 0, 2, "123", 0}};
    selcall_menu_count = 3;
    group_count = 1;
    ChannelRecord& ch = add_channel(0, 32000, 32000);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_code(selcall_menus[2].tx_id_number.code, k.tx_id);
        ch.selcall_enable = k.enable;
        ch.selcall_menu_number = k.menu;
        // Starts from the opposite of the expected value, so the test fails if the encoder merely
        // passes the old flag on.
        ch.selcall_tx_id_flag = 1 - k.want;
        encode_image();
        EXPECT_EQ(k.want, ch.selcall_tx_id_flag);
        // Three empty menus: the channel follows at 0x1D0.
        EXPECT_EQ(k.want, (radio_image[0x1D0 + 7] >> 3) & 1);
        // The menu number sits below bit 3 and the enable flag in bit 3: menu 2 enabled gives
        // 0x0A. Switching selcall off keeps the number. Unlike in tags, it counts from 0 here.
        EXPECT_EQ(k.menu | (k.enable << 3), radio_image[0x1D0 + 6]);
    }
}

TEST_F(ImageTest, ChannelBytes) {
    group_count = 1;
    ChannelRecord& ch = add_channel(0, 0x1FFFF, NO_FREQUENCY);  // only the low 16 bits are kept
    ch.tx_timer_enable = 1;
    ch.busy_lockout_enable = 1;
    ch.tone_lockout_correct = 1;
    ch.tx_high_power_inhibit = 1;
    ch.rx_dcs_phase = 1;
    std::memcpy(ch.channel_tag, "REPEATER", 8);
    encode_image();
    // A channel takes 16 bytes: six for frequencies and tones, two for selcall and option bits,
    // eight for the tag text.
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xA0, 0xB0, 'R', 'E', 'P', 'E', 'A', 'T', 'E', 'R'}),
              image_bytes(0x110, 16));
}

TEST_F(ImageTest, GroupTableCountsOverAllGroups) {
    build_sample_program();
    encode_image();
    if (program_family().group_limit == 1) {  // the sample's one full group
        // The second and third bytes of an entry are the first and last channel, numbered on
        // through all groups. One full group runs from 0 to 15.
        EXPECT_EQ((Bytes{0, 0, 15, 4, 15, 3}), image_bytes(0x60, 6));
    } else {
        // The groups hold 5, 0 and 4 channels. The empty one is written as first 5, last 4, so its
        // last is one below its first, and the third group starts at 5 again.
        EXPECT_EQ((Bytes{0, 0, 4, 0xFF, 0xFF, 3, 0, 5, 4, 0xFF, 0xFF, 0xFF, 0, 5, 8, 0xFF, 0xFF, 3}),
                  image_bytes(0x60, 18));
        EXPECT_EQ(Bytes(30, 0xFF), image_bytes(0x72, 30)) << "entries beyond group_count left alone";
        EXPECT_EQ(3, radio_image[0xA9]);
    }
    EXPECT_EQ(0x20, radio_image[0xAF]);
    EXPECT_EQ(0x4E, radio_image[0x200]);  // 20000 = 0x4E20
    EXPECT_EQ(0x20, radio_image[0x201]);
}

// A position of 2 is kept only while the group has all 16 channels; with fewer, encoding resets it
// to 1 in the model and in the image.
TEST_F(ImageTest, FamilyDKeepsAuxOnlyWithSixteenChannels) {
    if (!program_family().has_aux_channel) GTEST_SKIP() << "the family has no AUX channel";
    group_count = 1;
    common_data.a_position = 2;
    for (int c = 0; c < 16; ++c) add_channel(0, 32000u + c, NO_FREQUENCY);
    encode_image();
    EXPECT_EQ(2, common_data.a_position);
    // Only the count drops; the sixteenth record stays in the array, so the count alone must
    // decide.
    groups[0].channel_count = 15;
    encode_image();
    EXPECT_EQ(1, common_data.a_position);
    EXPECT_EQ(1, radio_image[0x3B]);
}

}  // namespace
