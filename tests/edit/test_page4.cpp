// EDIT PROGRAM page 4: layout, groups and channels created by number,
// frequency entry and the tone settings.
#include "family/this_family.hpp"
#include "page4_test_fixture.hpp"

using namespace page4_testing;
using namespace channel_cursor;
using testing_support::keys;

namespace {

using Page4 = Page4Test;

// Each page() call opens the page anew with the cursor on its first item and feeds it the listed
// keys, while the program data carries over from call to call. Esc leaves with 1 and PgUp with 0.
TEST_F(Page4, EscReturnsToTheMenuAndPgUpToThePreviousPage) {
    add_group(2);
    EXPECT_EQ(page({KEY_ESC}), 1);
    // PgDn must be ignored on the last page: had it left, the following PgUp could not have
    // produced the 0.
    EXPECT_EQ(page({KEY_PGDN, KEY_PGUP}), 0);
    // With an entry open, Esc closes only the entry, so the result is the 0 of PgUp and not the 1
    // of Esc.
    EXPECT_EQ(page({KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_PGUP}), 0);
}

TEST_F(Page4, DrawsTheFrameAndTheFirstChannel) {
    add_group(3);
    ch(0).tone_select = TONE_DCS;
    ch(0).rx_tone_index = 1;
    ch(0).tx_tone_index = 104;
    // Only the TX phase is inverted, so the two phase rows must differ and a mix-up between RX and
    // TX shows.
    ch(0).tx_dcs_phase = 1;
    ch(0).selcall_enable = 1;
    // The menu number is stored from zero and shown from one, so 2 appears as 3 in the SELCALL
    // MENU NUMBER row.
    ch(0).selcall_menu_number = 2;
    ch(0).tone_lockout_enable = 1;
    ch(0).tone_lockout_correct = 1;
    // -100 comes back when the keys run out with the page still open. It is the normal result for
    // a test that wants to look at the screen afterwards.
    EXPECT_EQ(page({}), -100);
    EXPECT_EQ(text(50, 1, 12), "EDIT PROGRAM");
    EXPECT_EQ(text(65, 1, 5), "(4/4)");
    EXPECT_EQ(text(1, 4, 16), "< CHANNEL DATA >");
    EXPECT_EQ(attr(1, 4), ATTR_HEADING);
    EXPECT_EQ(text(1, 12, 16), "( RX TONE CODE )");
    EXPECT_EQ(text(1, 15, 16), "( TX TONE CODE )");
    EXPECT_EQ(text(44, 4, 18), "( CHANNEL STATUS )");
    EXPECT_EQ(text(2, 25, 50), "Esc = Back To Main Menu  , Page Up = Previous Page");
    EXPECT_EQ(text(3, 7, 35), "RX FREQUENCY (MHz)      : 450.00000");
    EXPECT_EQ(text(3, 10, 33), "CTCSS/DCS SELECT        : DCS    ");
    EXPECT_EQ(text(3, 13, 37), "RX DCS CODE             :   1 023    ");
    EXPECT_EQ(text(3, 16, 37), "TX DCS CODE             : 104 754    ");
    EXPECT_EQ(text(3, 18, 32), "RX DCS PHASE            : NORMAL");
    EXPECT_EQ(text(3, 19, 32), "TX DCS PHASE            : INVERT");
    EXPECT_EQ(text(46, 8, 35), "TONE LOCKOUT            : CORRECT  ");
    EXPECT_EQ(text(46, 11, 29), "SELCALL MENU NUMBER     : 3  ");
    EXPECT_EQ(text(46, 19, 32), "MODIFY/DELETE SELECT      MODIFY");
    // These test bodies are not templates, so both branches have to compile in each family even
    // though only one of them runs.
    if constexpr (family::IS_D) {
        EXPECT_EQ(text(3, 6, 28), "CHANNEL NUMBER(01-15,A) : 01");
        EXPECT_EQ(text(46, 14, 30), "PRIORITY CHANNEL        : OFF ");
        EXPECT_EQ(text(46, 15, 29), "MEMORY CHANNEL          : ON ");
        EXPECT_EQ(highlighted(), CHANNEL_NUMBER);
    } else {
        EXPECT_EQ(text(3, 5, 33), "GROUP NUMBER(1-8)       : 1     3");
        EXPECT_EQ(text(3, 6, 28), "CHANNEL NUMBER(01-99)   : 01");
        EXPECT_EQ(text(46, 14, 34), "CHANNEL TAG             :         ");
        EXPECT_EQ(highlighted(), GROUP_NUMBER);
    }
}

TEST_F(Page4, ToneRowsFollowTheToneKind) {
    add_group(1);
    EXPECT_EQ(page({}), -100);
    // With no tone the rows must be blank over their full width, labels included, not just in the
    // value columns.
    for (int y : {13, 16, 18, 19}) EXPECT_EQ(text(3, y, 37), std::string(37, ' ')) << "row " << y;
    EXPECT_EQ(text(29, 8, 16), "450.00000       ");
    ch(0).tone_select = TONE_CTCSS;
    ch(0).rx_tone_index = 0;
    ch(0).tx_tone_index = 2;
    EXPECT_EQ(page({}), -100);
    // Index 0 is a legal value for one direction while the other has a tone. The kind stays CTCSS
    // and the row reads NO TONE.
    EXPECT_EQ(text(3, 13, 37), "RX CTCSS TONE (Hz)      :   0 NO TONE");
    EXPECT_EQ(text(3, 16, 37), "TX CTCSS TONE (Hz)      :   2 69.4   ");
    EXPECT_EQ(text(3, 18, 37), std::string(37, ' '));
    // A channel whose tones are both 0 has no tone, whatever it said.
    ch(0).tx_tone_index = 0;
    EXPECT_EQ(page({}), -100);
    // Merely opening the page rewrites the stored kind here, without a key being pressed. A caller
    // that compares data before and after a visit has to expect this.
    EXPECT_EQ(ch(0).tone_select, TONE_NONE);
    EXPECT_EQ(text(29, 10, 7), "NO TONE");
    EXPECT_EQ(text(3, 13, 37), std::string(37, ' '));
}

TEST_F(Page4, EmptyProgramFamilyDCreatesTheGroupOnTheFirstEnter) {
    // GTEST_SKIP returns from the test body, so nothing below it runs in the other family.
    if constexpr (!family::IS_D) GTEST_SKIP() << "family D only";
    struct Case {
        uint8_t range;
        uint8_t step;
        const char* shown;
        // The new channel starts at the lower limit of its range. The word counts steps above a
        // base: 24000 x 6.25 kHz = 150 MHz above 250 MHz gives 400 MHz. In the other range 17000 x
        // 5 kHz and 13600 x 6.25 kHz are both 85 MHz above 50 MHz, so 135 MHz has two different
        // words depending on the step.
        uint32_t stored;
    } cases[] = {{0, 0, "400.00000", 24000}, {1, 1, "135.00000", 17000}, {1, 0, "135.00000", 13600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        new_program(c.range, c.step);
        // The cursor stays on CHANNEL NUMBER while there is no channel.
        EXPECT_EQ(page({KEY_DOWN, KEY_RIGHT, KEY_UP, KEY_LEFT}), -100);
        EXPECT_EQ(highlighted(), CHANNEL_NUMBER);
        EXPECT_EQ(group_count, 0);
        // The Enters open and confirm the number. Down, which did nothing before, now reaches
        // RX_FREQUENCY because a channel exists.
        EXPECT_EQ(page({KEY_ENTER, KEY_ENTER, KEY_DOWN}), -100);
        EXPECT_EQ(highlighted(), RX_FREQUENCY);
        EXPECT_EQ(group_count, 1);
        EXPECT_EQ(groups[0].channel_count, 1);
        EXPECT_EQ(total_channel_count, 1);
        EXPECT_EQ(text(29, 6, 2), "01");
        EXPECT_EQ(text(29, 7, 9), c.shown);
        EXPECT_EQ(text(29, 8, 3), "OFF");
        EXPECT_EQ(ch(0).rx_frequency_steps, c.stored);
        // The page edits only the program data. The image has to be encoded again before its
        // records are read, or the checks would see old bytes.
        encode_image();
        EXPECT_EQ(rx_word(channel_record(0)), c.stored);
        // A channel with TX switched off is written with all sixteen bits of its TX word set.
        EXPECT_EQ(tx_word(channel_record(0)), 0xFFFFu);
        EXPECT_EQ(group_entry(0), (std::vector<uint8_t>{0, 0, 0, 0xFF, 0xFF, 0xFF}));
    }
}

TEST_F(Page4, EmptyProgramFamilyAStartsAGroupWithOneChannel) {
    if constexpr (!family::IS_A) GTEST_SKIP() << "family A only";
    EXPECT_EQ(page({KEY_DOWN, KEY_RIGHT}), -100);
    EXPECT_EQ(highlighted(), GROUP_NUMBER);
    // Group 1 is the only choice; Enter creates it with channel 01.
    EXPECT_EQ(page({KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_ENTER, KEY_DOWN, KEY_DOWN}), -100);
    EXPECT_EQ(group_count, 1);
    EXPECT_EQ(groups[0].channel_count, 1);
    EXPECT_EQ(total_channel_count, 1);
    EXPECT_EQ(highlighted(), RX_FREQUENCY);
    EXPECT_EQ(text(29, 5, 7), "1     1");
    EXPECT_EQ(text(29, 7, 9), "400.00000");
    EXPECT_EQ(ch(0).rx_frequency_steps, 24000u);
    // A second group: Left from 1 offers group 2.
    EXPECT_EQ(page({KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(group_count, 2);
    EXPECT_EQ(groups[1].channel_count, 1);
    EXPECT_EQ(total_channel_count, 2);
    EXPECT_EQ(text(29, 5, 7), "2     1");
    // The second group gets a channel of its own with default values, without a visit to CHANNEL
    // NUMBER.
    EXPECT_EQ(groups[1].channels[0].rx_frequency_steps, 24000u);
    encode_image();
    EXPECT_EQ(radio_image[bytemap::GROUP_COUNT.offset], 2);
    EXPECT_EQ(group_entry(1), (std::vector<uint8_t>{0, 1, 1, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Page4, GroupNumberWrapsOverTheGroupsAndOneNew) {
    if constexpr (!family::IS_A) GTEST_SKIP() << "family A only";
    add_group(2);
    add_group(1);
    add_group(1);
    struct Case {
        std::vector<KeyWord> steps;
        const char* shown;
        // The count grows only when the new number is confirmed. With three groups, Right four
        // times runs 2, 3, 4, 1 and passes the new group without creating it.
        int groups_after;
        int current;  // group shown afterwards, 1-based
    } cases[] = {
        {{KEY_RIGHT}, "2", 3, 2},
        {{KEY_LEFT}, "4", 4, 4},                      // a new group after the last
        {{KEY_LEFT, KEY_LEFT}, "3", 3, 3},
        {{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, "4", 4, 4},
        {{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, "1", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Confirming number 4 in an earlier case really adds a group and a channel, so both counts
        // go back to three groups and 2 + 1 + 1 = 4 channels before the next case.
        group_count = 3;
        total_channel_count = 4;
        // The first run stops before the confirming Enter and checks what the entry line offers.
        // It must not change the data, because the second run repeats the same keys from the same
        // state.
        EXPECT_EQ(page(std::vector<KeyWord>{KEY_ENTER} + c.steps), -100);
        EXPECT_EQ(text(10, 24, 1), c.shown);
        EXPECT_EQ(page(std::vector<KeyWord>{KEY_ENTER} + c.steps + std::vector<KeyWord>{KEY_ENTER}), -100);
        EXPECT_EQ(group_count, c.groups_after);
        EXPECT_EQ(text(29, 5, 1), std::to_string(c.current));
    }
    // With the channel memory full no group is offered beyond the last.
    total_channel_count = 100;
    group_count = 3;
    EXPECT_EQ(page({KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(group_count, 3);
    EXPECT_EQ(text(29, 5, 1), "3");
}

TEST_F(Page4, ChannelNumberAddsAtTheEndUntilTheMemoryIsFull) {
    add_group(2);
    // Left from 1 offers channel 03, which is added with the defaults.
    EXPECT_EQ(page(choose_channel(1) + std::vector<KeyWord>{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(groups[0].channel_count, 3);
    EXPECT_EQ(total_channel_count, 3);
    EXPECT_EQ(text(29, 6, 2), "03");
    // The added channel starts at the lower limit with TX off and takes nothing from the 450 MHz
    // channels before it.
    EXPECT_EQ(text(29, 7, 9), "400.00000");
    EXPECT_EQ(text(29, 8, 3), "OFF");
    EXPECT_EQ(ch(2).rx_frequency_steps, 24000u);
    EXPECT_EQ(highlighted(), CHANNEL_NUMBER);
    // Right wraps after the new number to 01.
    EXPECT_EQ(page(choose_channel(1) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}),
              -100);
    EXPECT_EQ(text(10, 24, 2), "01");

    // A full group: the choice stops at the last channel.
    const int full = family::IS_D ? 16 : 99;
    // Only the counters are raised. The channels themselves are not filled in, which is enough to
    // test how the choice is limited.
    groups[0].channel_count = static_cast<uint8_t>(full);
    total_channel_count = static_cast<uint16_t>(full);
    if constexpr (family::IS_A) total_channel_count = 100;  // the memory is full first
    EXPECT_EQ(page(choose_channel(1) + std::vector<KeyWord>{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(groups[0].channel_count, full);
    // Three columns are compared because AUX, the sixteenth channel of family D, needs all three,
    // while 99 must be followed by a blank.
    EXPECT_EQ(text(29, 6, 3), family::IS_D ? "AUX" : "99 ");
}

TEST_F(Page4, AuxChannelSkipsPriorityAndMemory) {
    if constexpr (!family::IS_D) GTEST_SKIP() << "family D only";
    add_group(16);
    const std::vector<KeyWord> aux = choose_channel(16);
    EXPECT_EQ(page(aux), -100);
    EXPECT_EQ(text(29, 6, 3), "AUX");
    // choose_channel() takes the number from one and downs() takes the index from zero, so channel
    // 16 goes with 15. Down from EMERGENCY_CHANNEL then jumps straight to MODIFY_DELETE.
    EXPECT_EQ(page(aux + downs(CHANNEL_NUMBER, EMERGENCY_CHANNEL, 15) + std::vector<KeyWord>{KEY_DOWN}), -100);
    EXPECT_EQ(highlighted(), MODIFY_DELETE);
    // Up must skip the same items, or the cursor could land on a row that Down never reaches for
    // this channel.
    EXPECT_EQ(page(aux + downs(CHANNEL_NUMBER, EMERGENCY_CHANNEL, 15) + std::vector<KeyWord>{KEY_DOWN, KEY_UP}), -100);
    EXPECT_EQ(highlighted(), EMERGENCY_CHANNEL);
    // Channel 15 is the counterpart: for an ordinary channel the same Down stops at
    // PRIORITY_OR_TAG.
    EXPECT_EQ(page(choose_channel(15) + downs(CHANNEL_NUMBER, EMERGENCY_CHANNEL, 14) + std::vector<KeyWord>{KEY_DOWN}),
              -100);
    EXPECT_EQ(highlighted(), PRIORITY_OR_TAG);
}

// "AUX" is one character wider than a channel number: the number that
// replaces it on the page or in the entry leaves no trace of it.
TEST_F(Page4, ChannelNumberReplacesAuxInFull) {
    if constexpr (!family::IS_D) GTEST_SKIP() << "family D only";
    add_group(16);
    const std::vector<KeyWord> aux = choose_channel(16);
    struct Case {
        const char* name;
        std::vector<KeyWord> steps;
        int col, row;
    } cases[] = {
        {"in the entry", aux + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT}, 10, 24},
        {"on the page", aux + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER}, 29, 6},
        {"after deleting AUX", aux + downs(CHANNEL_NUMBER, MODIFY_DELETE, 15) +
                                   std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER}, 29, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The deleting case lowers the counts, so they are restored for each case.
        groups[0].channel_count = 16;
        total_channel_count = 16;
        EXPECT_EQ(page(c.steps), -100);
        EXPECT_EQ(text(c.col, c.row, 3), "01 ");
    }
}

// A group without channels (as an image may hold one) shows its number and
// count, and none of another group's channel values.
TEST_F(Page4, GroupWithoutChannelsShowsOnlyItsNumber) {
    if constexpr (!family::IS_A) GTEST_SKIP() << "family A only";
    add_group(2);
    // The flag makes group 1 show ON in column 72 of row 7, where a value left behind after
    // changing groups would be noticed.
    ch(0).busy_lockout_enable = 1;
    add_group(0);
    EXPECT_EQ(page({KEY_ENTER, KEY_RIGHT, KEY_ENTER}), -100);
    EXPECT_EQ(text(29, 5, 7), "2     0");
    EXPECT_EQ(text(29, 6, 16), std::string(16, ' '));
    EXPECT_EQ(text(29, 7, 16), std::string(16, ' '));
    EXPECT_EQ(text(72, 7, 3), "   ");
    EXPECT_EQ(text(3, 13, 37), std::string(37, ' '));
    // Channel 01 of the group is then added by number.
    EXPECT_EQ(page({KEY_ENTER, KEY_RIGHT, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ENTER}), -100);
    EXPECT_EQ(groups[1].channel_count, 1);
    EXPECT_EQ(text(29, 5, 7), "2     1");
    EXPECT_EQ(text(29, 7, 9), "400.00000");
    // The lockout is OFF although the channel in group 1 has it on: the new channel gets defaults,
    // not a copy.
    EXPECT_EQ(text(72, 7, 3), "OFF");
    // The page opening on an empty first group still writes its number.
    groups[0].channel_count = 0;
    EXPECT_EQ(page({}), -100);
    EXPECT_EQ(text(29, 5, 7), "1     0");
}

TEST_F(Page4, NoToneSkipsTheToneRows) {
    add_group(1);
    // The hidden tone and phase rows cannot take the cursor, so Down from the tone kind goes on to
    // the first item below them.
    EXPECT_EQ(page(to(TONE_SELECT) + std::vector<KeyWord>{KEY_DOWN}), -100);
    EXPECT_EQ(highlighted(), TX_TIMER);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    // These items sit in the right column, and Left from them must not land on a hidden tone row.
    for (int item : {int(HIGH_POWER_INHIBIT), int(SELCALL_MENU), MODIFY_DELETE}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(page(to(item) + std::vector<KeyWord>{KEY_LEFT}), -100);
        EXPECT_EQ(highlighted(), TONE_SELECT);
    }
}

// ---- frequencies ----

struct FrequencyCase {
    // The raster is the basic step times factor + 1. Step 0 is 6.25 kHz and step 1 is 5 kHz, so
    // step 0 with factor 1 gives 12.5 kHz.
    uint8_t range, step, factor;
    // The decimal point is not typed: "45000625" means 450.00625 MHz.
    const char* digits;  // all eight digits of the field
    int stored;          // the step word, or a message
};
// Step words are never negative, so the sign alone tells an expected message from an expected
// word.
constexpr int LIMIT = -1, STEP = -2;

TEST_F(Page4, FrequencyEntry) {
    // With factor 1, 450.00625 lies between two 12.5 kHz steps and is refused, while 450.01250 is
    // two basic steps above word 32000 and becomes 32002. The limits themselves are accepted, and
    // 399.99375 and 520.00625, one basic step outside, are not. An RX frequency of zero is an
    // ordinary limit error, since only TX can be OFF.
    const FrequencyCase cases[] = {
        {0, 0, 0, "45000000", 32000},  {0, 0, 0, "40000000", 24000},  {0, 0, 0, "52000000", 43200},
        {0, 0, 0, "39999375", LIMIT},  {0, 0, 0, "52000625", LIMIT},  {0, 0, 0, "45000300", STEP},
        {0, 0, 1, "45000625", STEP},   {0, 0, 1, "45001250", 32002},  {0, 1, 0, "45000500", 40001},
        {0, 1, 0, "45000625", STEP},   {1, 1, 0, "15000000", 20000},  {1, 1, 0, "13499500", LIMIT},
        {1, 1, 0, "15000250", STEP},   {1, 0, 0, "14600625", 15361},  {1, 0, 0, "25000000", 32000},
        {0, 0, 0, "00000000", LIMIT},
    };
    for (const FrequencyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << int(c.range) << " step " << int(c.step) << " factor "
                                        << int(c.factor) << " typed " << c.digits);
        new_program(c.range, c.step);
        initial_data.step_factor = c.factor;
        add_group(1);
        // A refused entry must leave this word untouched, which is checked below.
        ch(0).rx_frequency_steps = 20000;
        // Messages are collected from the screen snapshots, so those of the earlier cases have to
        // go first.
        screen->snapshots.clear();
        // One Enter after eight digits is enough to store. An unedited text needs one Enter to
        // reach stepping and another to store.
        EXPECT_EQ(page(to(RX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER} + keys(c.digits) +
                       std::vector<KeyWord>{KEY_ENTER}),
                  -100);
        const std::vector<std::string> seen = messages();
        if (c.stored >= 0) {
            // The text after << is evaluated only when the check fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(seen.empty()) << seen.front();
            EXPECT_EQ(ch(0).rx_frequency_steps, static_cast<uint32_t>(c.stored));
            encode_image();
            EXPECT_EQ(rx_word(channel_record(0)), static_cast<unsigned>(c.stored));
        } else {
            // This must be an ASSERT because seen[0] is read next. A failure ends the whole test,
            // including the remaining cases.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0], c.stored == LIMIT ? "LIMIT ERROR  !!  Press any key to continue ..."
                                                 : "STEP ERROR  !!  Press any key to continue ...");
            EXPECT_EQ(ch(0).rx_frequency_steps, 20000u);
        }
    }
}

TEST_F(Page4, FrequencyEntryShowsLimitsAndStepsOnTheRaster) {
    add_group(1);
    initial_data.step_factor = 1;
    // The first Enter opens the entry with the stored frequency filled in, ready for editing.
    EXPECT_EQ(page(to(RX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER}), -100);
    EXPECT_EQ(text(2, 23, 23), "Input RX Frequency(MHz)");
    EXPECT_EQ(text(10, 24, 9), "450.00000");
    EXPECT_EQ(text(25, 24, 52), "Frequency:[400.00MHz]-[520.00MHz], Step:[0.01250MHz]");
    // Enter on the unchanged text switches from typing to stepping with the cursor keys. The
    // trailing blanks in the expected text show that the longer line replaces the typing prompt
    // completely.
    EXPECT_EQ(page(to(RX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER, KEY_ENTER}), -100);
    EXPECT_EQ(text(2, 23, 61), "USE LEFT AND RIGHT CURSOR KEYS TO SELECT FREQUENCY.          ");
    // Two steps of 12.5 kHz add 25 kHz to 450 MHz.
    EXPECT_EQ(page(to(RX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER, KEY_ENTER, KEY_RIGHT, KEY_RIGHT}), -100);
    EXPECT_EQ(text(10, 24, 9), "450.02500");
    // Esc while stepping keeps the stored frequency.
    EXPECT_EQ(page(to(RX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER, KEY_ENTER, KEY_RIGHT, KEY_ESC}), -100);
    EXPECT_EQ(ch(0).rx_frequency_steps, static_cast<uint32_t>(UHF_450));
    EXPECT_EQ(text(2, 23, 20), std::string(20, ' '));
}

// A limit is a valid stop, not a point to jump over: from 24001 Left gives 24000, and only the
// next Left wraps to 43200.
TEST_F(Page4, FrequencySteppingWrapsAtTheLimits) {
    struct Case {
        uint8_t range, step, factor;
        uint32_t from;  // step word
        KeyWord key;
        const char* shown;
        uint32_t stored;
    } cases[] = {
        {0, 0, 0, 24000, KEY_LEFT, "520.00000", 43200},
        {0, 0, 0, 43200, KEY_RIGHT, "400.00000", 24000},
        {0, 0, 0, 24001, KEY_LEFT, "400.00000", 24000},
        {0, 0, 0, 43199, KEY_RIGHT, "520.00000", 43200},
        {1, 1, 0, 17000, KEY_LEFT, "250.00000", 40000},
        {1, 1, 0, 40000, KEY_RIGHT, "135.00000", 17000},
        // An 18.75 kHz raster meets neither limit: the wrap goes to the
        // outermost frequencies on the raster.
        {0, 0, 2, 24002, KEY_LEFT, "519.99375", 43199},
        {0, 0, 2, 43199, KEY_RIGHT, "400.01250", 24002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        new_program(c.range, c.step);
        initial_data.step_factor = c.factor;
        add_group(1);
        // With factor 2 a step is three words. From 24002, Left would give 23999, below the limit
        // of 24000, so it goes to 43199, the highest word up to 43200 that steps of three can
        // reach. Right from there returns to 24002.
        ch(0).rx_frequency_steps = c.from;
        const std::vector<KeyWord> steps = to(RX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER, KEY_ENTER, c.key};
        EXPECT_EQ(page(steps), -100);
        EXPECT_EQ(text(10, 24, 9), c.shown);
        // The keys are replayed from the start. This works because the run before ended without
        // the confirming Enter and left c.from stored.
        EXPECT_EQ(page(steps + std::vector<KeyWord>{KEY_ENTER}), -100);
        EXPECT_EQ(ch(0).rx_frequency_steps, c.stored);
        EXPECT_EQ(text(29, 7, 9), c.shown);
    }
}

TEST_F(Page4, TxFrequencyOffAndRxEqualsTx) {
    // The second argument leaves the channel without a TX frequency; by default add_group() gives
    // it one.
    add_group(1, false);
    ch(0).rx_frequency_steps = 32002;
    // OFF shows as 000.00000 in the entry; F1 takes the RX frequency.
    EXPECT_EQ(page(to(TX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER}), -100);
    EXPECT_EQ(text(10, 24, 9), "000.00000");
    EXPECT_EQ(text(2, 23, 54), "Input TX Frequency(MHz)  0:OFF, F1 KEY:RX=TX FREQUENCY");
    // F1 only puts the RX frequency into the entry, and the Enter after it stores the value.
    EXPECT_EQ(page(to(TX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER, KEY_F1, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).tx_frequency_steps, 32002u);
    EXPECT_EQ(text(29, 8, 16), "450.01250       ");
    // A text starting with 0 sets it OFF at once.
    ch(0).tx_high_power_inhibit = 1;
    // One digit is enough: it overwrites the first digit of 450.01250, and the digits behind it no
    // longer matter.
    EXPECT_EQ(page(to(TX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER, key_for_char('0'), KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).tx_frequency_steps, NO_FREQUENCY);
    EXPECT_EQ(ch(0).tx_high_power_inhibit, 0);
    EXPECT_EQ(text(29, 8, 16), "OFF             ");
    EXPECT_EQ(text(72, 9, 3), "OFF");
    encode_image();
    EXPECT_EQ(tx_word(channel_record(0)), 0xFFFFu);
}

// An emergency channel has to transmit, so switching TX off must undo the role in both places that
// record it, the channel's flag and the group's emergency_channel. Clearing only one would leave
// them contradicting each other.
TEST_F(Page4, TxOffOnTheEmergencyChannelEndsIt) {
    const int m = add_menu(0, true);
    add_group(2);
    use_menu(1, m);
    make_emergency(1);
    ch(1).tx_high_power_inhibit = 1;
    // No Enter follows the zeros, so OFF has to take effect from the typing alone.
    EXPECT_EQ(page(on_channel(2, TX_FREQUENCY) + std::vector<KeyWord>{KEY_ENTER} + keys("00000000")), -100);
    EXPECT_EQ(ch(1).tx_frequency_steps, NO_FREQUENCY);
    EXPECT_EQ(ch(1).emergency_channel_flag, 0);
    EXPECT_EQ(groups[0].emergency_channel, NOT_SET);
    EXPECT_EQ(ch(1).tx_high_power_inhibit, 0);
    EXPECT_EQ(text(72, 12, 3), "OFF");
    EXPECT_EQ(text(72, 9, 3), "OFF");
    encode_image();
    // The group entry must again hold the 0xFF of a group without an emergency channel, and the
    // channel's own record must drop its bit as well.
    EXPECT_EQ(group_entry(0)[5], 0xFF);
    EXPECT_EQ(channel_record(1)[7] & 0x10, 0);
}

// ---- tones ----

TEST_F(Page4, ToneSelectSetsBothTonesToTheFirstEntry) {
    add_group(1);
    ch(0).rx_dcs_phase = 1;
    ch(0).tx_dcs_phase = 1;
    ch(0).tone_select = TONE_DCS;
    ch(0).rx_tone_index = 7;
    ch(0).tx_tone_index = 9;
    // DCS -> NO TONE -> CTCSS
    EXPECT_EQ(page(to(TONE_SELECT) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).tone_select, TONE_CTCSS);
    EXPECT_EQ(ch(0).rx_tone_index, 1);
    EXPECT_EQ(ch(0).tx_tone_index, 1);
    EXPECT_EQ(ch(0).rx_dcs_phase, 0);
    EXPECT_EQ(ch(0).tx_dcs_phase, 0);
    EXPECT_EQ(text(3, 13, 37), "RX CTCSS TONE (Hz)      :   1 67.0   ");
    EXPECT_EQ(text(3, 16, 37), "TX CTCSS TONE (Hz)      :   1 67.0   ");
    EXPECT_EQ(text(3, 18, 37), std::string(37, ' '));
    encode_image();
    EXPECT_EQ(channel_record(0)[2], 0x01);
    EXPECT_EQ(channel_record(0)[5], 0x01);

    // CTCSS -> DCS shows 023 for both and the phases.
    EXPECT_EQ(page(to(TONE_SELECT) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).tone_select, TONE_DCS);
    EXPECT_EQ(text(3, 13, 37), "RX DCS CODE             :   1 023    ");
    EXPECT_EQ(text(3, 16, 37), "TX DCS CODE             :   1 023    ");
    EXPECT_EQ(text(3, 19, 32), "TX DCS PHASE            : NORMAL");
    encode_image();
    // The tone byte holds the index in its low seven bits and marks DCS with the top bit: index 1
    // is 0x01 as CTCSS and 0x81 as DCS.
    EXPECT_EQ(channel_record(0)[2], 0x81);
    EXPECT_EQ(channel_record(0)[5], 0x81);

    // DCS -> NO TONE clears the tones and the rows.
    EXPECT_EQ(page(to(TONE_SELECT) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT, KEY_ENTER, KEY_DOWN}), -100);
    EXPECT_EQ(ch(0).tone_select, TONE_NONE);
    EXPECT_EQ(ch(0).rx_tone_index, 0);
    EXPECT_EQ(ch(0).tx_tone_index, 0);
    EXPECT_EQ(text(3, 13, 37), std::string(37, ' '));
    EXPECT_EQ(highlighted(), TX_TIMER);
}

TEST_F(Page4, DcsIsRefusedOnASelcallChannel) {
    add_menu(0, true);
    add_group(1);
    use_menu(0, 0);
    // Left from NO TONE offers DCS, which Enter tries to store. The space only dismisses the
    // message. The entry is still at DCS, so the next Left gives CTCSS and the last Enter stores
    // it.
    EXPECT_EQ(page(to(TONE_SELECT) +
                   std::vector<KeyWord>{KEY_ENTER, KEY_LEFT, KEY_ENTER, key_for_char(' '), KEY_LEFT, KEY_ENTER}),
              -100);
    EXPECT_EQ(messages(), std::vector<std::string>{"SET SELCALL CHANNEL !! Press any key to continue ..."});
    // The editor went on, and CTCSS was taken.
    EXPECT_EQ(ch(0).tone_select, TONE_CTCSS);
}

// The tables end at 50 for CTCSS and 104 for DCS, and stepping wraps at both ends. Index 0 is part
// of the ring only while the other direction has a tone: TX 1 going left gives 0 when RX is 5, but
// 50 when RX is 0. This keeps a channel with a tone kind from ending up with no tone at all.
TEST_F(Page4, ToneSteppingSkipsNoToneWhileTheOtherHasNone) {
    struct Case {
        uint8_t kind;
        int rx, tx;
        int item;
        KeyWord key;
        int expected;
    } cases[] = {
        {TONE_CTCSS, 0, 1, TX_TONE, KEY_LEFT, 50},   // 0 would leave no tone at all
        {TONE_CTCSS, 5, 1, TX_TONE, KEY_LEFT, 0},
        {TONE_CTCSS, 50, 0, RX_TONE, KEY_RIGHT, 1},
        {TONE_CTCSS, 50, 3, RX_TONE, KEY_RIGHT, 0},
        {TONE_CTCSS, 0, 3, RX_TONE, KEY_LEFT, 50},
        {TONE_CTCSS, 12, 3, RX_TONE, KEY_RIGHT, 13},
        {TONE_DCS, 1, 0, RX_TONE, KEY_LEFT, 104},
        {TONE_DCS, 0, 104, TX_TONE, KEY_RIGHT, 1},
        {TONE_DCS, 1, 104, RX_TONE, KEY_LEFT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " rx " << c.rx << " tx " << c.tx << " item "
                                        << c.item);
        reset_program_data();
        // The counts are zeroed so that add_group() builds the first group again and ch(0) is the
        // channel under test.
        group_count = 0;
        total_channel_count = 0;
        add_group(1);
        ch(0).tone_select = c.kind;
        ch(0).rx_tone_index = static_cast<uint8_t>(c.rx);
        ch(0).tx_tone_index = static_cast<uint8_t>(c.tx);
        EXPECT_EQ(page(to(c.item) + std::vector<KeyWord>{KEY_ENTER, c.key, KEY_ENTER}), -100);
        EXPECT_EQ(c.item == RX_TONE ? ch(0).rx_tone_index : ch(0).tx_tone_index, c.expected);
        char shown[8];
        // The width of three matches the right-aligned index on the page, so 0 is compared as two
        // blanks and a zero.
        std::snprintf(shown, sizeof shown, "%3d", c.expected);
        EXPECT_EQ(text(29, c.item == RX_TONE ? 13 : 16, 3), shown);
    }
}

// An index beyond the tables (from a file or a radio; the radio keeps 7 bits)
// is not a tone: it shows as question marks, as RADIO CONFIGURATION shows it,
// never as "NO TONE", and any step brings it back into the table.
TEST_F(Page4, ToneIndexBeyondTheTableShowsAsNoValue) {
    struct Case {
        uint8_t kind;
        int rx, tx;
        int item;
        const char* shown;
        KeyWord key;
        // A step does not count on from the bad index: Left goes to the last entry, so DCS 127
        // becomes 104 and not 126, and Right goes to the start. The start is 0, or 1 when the
        // other direction has no tone, as for CTCSS 63 with TX 0.
        int stepped;
    } cases[] = {
        {TONE_CTCSS, 63, 2, RX_TONE, " 63 ?????  ", KEY_RIGHT, 0},
        {TONE_CTCSS, 63, 0, RX_TONE, " 63 ?????  ", KEY_RIGHT, 1},
        {TONE_CTCSS, 3, 51, TX_TONE, " 51 ?????  ", KEY_LEFT, 50},
        {TONE_DCS, 127, 1, RX_TONE, "127 ???    ", KEY_LEFT, 104},
        {TONE_DCS, 1, 105, TX_TONE, "105 ???    ", KEY_RIGHT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " rx " << c.rx << " tx " << c.tx);
        reset_program_data();
        group_count = 0;
        total_channel_count = 0;
        add_group(1);
        ch(0).tone_select = c.kind;
        ch(0).rx_tone_index = static_cast<uint8_t>(c.rx);
        ch(0).tx_tone_index = static_cast<uint8_t>(c.tx);
        const int row = c.item == RX_TONE ? 13 : 16;
        EXPECT_EQ(page({}), -100);
        EXPECT_EQ(text(29, row, 11), c.shown);
        // The entry has to show the same question marks before a key changes the value; the third
        // run then steps it and stores the result.
        EXPECT_EQ(page(to(c.item) + std::vector<KeyWord>{KEY_ENTER}), -100);
        EXPECT_EQ(text(10, 24, 11), c.shown) << "in the editor";
        EXPECT_EQ(page(to(c.item) + std::vector<KeyWord>{KEY_ENTER, c.key, KEY_ENTER}), -100);
        EXPECT_EQ(c.item == RX_TONE ? ch(0).rx_tone_index : ch(0).tx_tone_index, c.stepped);
    }
}

TEST_F(Page4, ToneEditorPromptsByKind) {
    add_group(1);
    ch(0).tone_select = TONE_DCS;
    ch(0).rx_tone_index = 3;
    ch(0).tx_tone_index = 3;
    EXPECT_EQ(page(to(TX_TONE) + std::vector<KeyWord>{KEY_ENTER, KEY_RIGHT}), -100);
    // Only the first 16 columns are compared, so the expected text stops in the middle of a word.
    EXPECT_EQ(text(2, 23, 16), "Input TX DCS Cod");
    // Right moves from index 3 to 4, and the code beside it must follow the index at once, before
    // Enter.
    EXPECT_EQ(text(10, 24, 11), "  4 031    ");
    EXPECT_EQ(attr(10, 24), attr_select);
}

}  // namespace
