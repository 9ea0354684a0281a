// EDIT PROGRAM page 4: the channel status settings with their rules, and
// deleting channels and groups.
#include "family/this_family.hpp"
#include "page4_test_fixture.hpp"

using namespace page4_testing;
using namespace channel_cursor;
using testing_support::keys;

namespace {

using Page4 = Page4Test;
using Keys = std::vector<KeyWord>;
// Acknowledges a message; it follows the Enter that is expected to raise one.
const KeyWord ANY_KEY = key_for_char(' ');

// Full texts, since the tests compare whole messages and a changed character fails them.
const std::string MSG_5 = "SET EMERGENCY CH !! Press any key to continue ...";
const std::string MSG_6 = "NON SET SELCALL NUMBER !! Press any key to continue ...";
const std::string MSG_7 = "NON SET EMERGENCY CODE !! Press any key to continue ...";
const std::string MSG_37 = "PAGER AND EMERGENCY IN GROUP DATA !! Press any key to continue ...";
// Has no key prompt in its text, yet the test that expects it still sends ANY_KEY afterwards.
const std::string MSG_36 = "** WARNING ** !! DELETED EMERGENCY CHANNEL IN GROUP DATA";

// ---- two-choice items ----

TEST_F(Page4, TimerRules) {
    // The page sessions below share this channel, and each starts from what the last one stored,
    // so their order matters.
    add_group(1);
    // TX INHIBIT TIMER ON needs the TX timer: refused, the editor goes on.
    EXPECT_EQ(page(to(TX_INHIBIT_TIMER) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER, ANY_KEY, KEY_ESC}), -100);
    // Comparing the whole list also shows that no second message came up.
    EXPECT_EQ(messages(), std::vector<std::string>{"TX TIMER NOT ENABLE !! Press any key to continue ..."});
    EXPECT_EQ(ch(0).tx_inhibit_timer_enable, 0);
    // Set in the model rather than through the editor, so the missing condition is the one thing
    // that changes. The next key list needs no ANY_KEY or Esc because nothing is refused.
    ch(0).tx_timer_enable = 1;
    EXPECT_EQ(page(to(TX_INHIBIT_TIMER) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).tx_inhibit_timer_enable, 1);
    // The trailing blank matters: three characters must be written to cover an earlier "OFF".
    EXPECT_EQ(text(72, 6, 3), "ON ");
    // Switching the TX timer off switches the inhibit timer off too.
    EXPECT_EQ(page(to(TX_TIMER) + Keys{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).tx_timer_enable, 0);
    EXPECT_EQ(ch(0).tx_inhibit_timer_enable, 0);
    EXPECT_EQ(text(72, 6, 3), "OFF");
    encode_image();
    // 0xC0 selects the top two bits of byte 6, which must both be clear once the two timers are
    // off.
    EXPECT_EQ(channel_record(0)[6] & 0xC0, 0);
}

TEST_F(Page4, HighPowerInhibitNeedsATxFrequency) {
    // tx tells add_group() whether the channel gets a TX frequency. The rows show that Right picks
    // ON, that it still gives OFF without that frequency, and that Left picks OFF even when OFF is
    // already set, so the keys are not a toggle.
    struct Case {
        bool tx;
        KeyWord key;
        uint8_t stored;
    } cases[] = {{true, KEY_RIGHT, 1}, {false, KEY_RIGHT, 0}, {true, KEY_LEFT, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tx " << c.tx << " key " << c.key);
        // Starts over for each case, or the ON stored by the first would still be there for the
        // next.
        new_program(0, 0);
        add_group(1, c.tx);
        // This session stops with the editor open, to read the choice before it is confirmed. The
        // next one types the whole path again and adds the Enter that stores it.
        EXPECT_EQ(page(to(HIGH_POWER_INHIBIT) + Keys{KEY_ENTER, c.key}), -100);
        EXPECT_EQ(text(10, 24, 3), c.stored ? "ON " : "OFF");
        EXPECT_EQ(page(to(HIGH_POWER_INHIBIT) + Keys{KEY_ENTER, c.key, KEY_ENTER}), -100);
        EXPECT_EQ(ch(0).tx_high_power_inhibit, c.stored);
        encode_image();
        // The setting is bit 4 of byte 7: 0x10 shifted right by 4 gives 1.
        EXPECT_EQ((channel_record(0)[7] >> 4) & 1, c.stored);
    }
}

TEST_F(Page4, ToneLockoutSteps) {
    add_group(1);
    // Right goes OFF, INCORRECT, CORRECT and back to OFF; Left goes the other way, so one Left
    // from OFF reaches CORRECT. Two fields hold the three choices, and OFF is the one with enable
    // at 0.
    struct Case {
        Keys steps;
        uint8_t enable, correct;
        const char* shown;
    } cases[] = {
        {{KEY_RIGHT}, 1, 0, "INCORRECT"},
        {{KEY_RIGHT, KEY_RIGHT}, 1, 1, "CORRECT  "},
        {{KEY_LEFT}, 1, 1, "CORRECT  "},
        {{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, 0, 1, "OFF      "},  // OFF keeps CORRECT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Both fields are put back because the cases share one channel; the step lists count from
        // OFF. Starting with correct at 1 makes the first case prove that INCORRECT really clears
        // it.
        ch(0).tone_lockout_enable = 0;
        ch(0).tone_lockout_correct = 1;
        EXPECT_EQ(page(to(TONE_LOCKOUT) + Keys{KEY_ENTER} + c.steps + Keys{KEY_ENTER}), -100);
        EXPECT_EQ(ch(0).tone_lockout_enable, c.enable);
        EXPECT_EQ(ch(0).tone_lockout_correct, c.correct);
        // Nine characters, the length of "INCORRECT"; shorter choices are padded so that nothing
        // of a longer one remains.
        EXPECT_EQ(text(72, 8, 9), c.shown);
    }
}

TEST_F(Page4, EscInAnEditorKeepsTheChannel) {
    add_group(1);
    // Covers choice, tone, frequency and delete editors with one key list. The int() casts give
    // the braced list a single element type.
    for (int item : {int(TX_TIMER), int(TONE_LOCKOUT), int(TONE_SELECT), int(RX_FREQUENCY), MODIFY_DELETE}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(page(to(item) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ESC}), -100);
        // All fields are checked after each item, so an editor that wrote to another one's field
        // would show up too.
        EXPECT_EQ(ch(0).tx_timer_enable, 0);
        EXPECT_EQ(ch(0).tone_lockout_enable, 0);
        EXPECT_EQ(ch(0).tone_select, TONE_NONE);
        EXPECT_EQ(ch(0).rx_frequency_steps, static_cast<uint32_t>(UHF_450));
        EXPECT_EQ(groups[0].channel_count, 1);
        // Leaving the editor must also blank its line at the bottom of the screen.
        EXPECT_EQ(text(2, 23, 30), std::string(30, ' '));
    }
}

// ---- selcall menu and emergency channel ----

TEST_F(Page4, SelcallMenuChoice) {
    // Two menus are needed to tell the directions apart: with one, Left and Right from OFF would
    // both arrive at menu 1.
    add_menu(0, true);
    add_menu(0, true);
    add_group(2);
    // OFF, 1, 2, OFF
    EXPECT_EQ(page(to(SELCALL_MENU) + Keys{KEY_ENTER, KEY_LEFT}), -100);
    EXPECT_EQ(text(10, 24, 3), "2  ");
    EXPECT_EQ(page(to(SELCALL_MENU) + Keys{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).selcall_enable, 1);
    // Stored from 0 but shown from 1, so the "2" on the screen is 1 here.
    EXPECT_EQ(ch(0).selcall_menu_number, 1);
    EXPECT_EQ(text(72, 11, 3), "2  ");
    encode_image();
    // In the low four bits, 0x08 marks selcall as on and the rest is the menu index, giving 9 for
    // the second menu.
    EXPECT_EQ(channel_record(0)[6] & 0x0F, 0x08 | 1);
    // Right from the last menu wraps to OFF, which also resets the index to 0 instead of leaving
    // the old 1 behind.
    EXPECT_EQ(page(to(SELCALL_MENU) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).selcall_enable, 0);
    EXPECT_EQ(ch(0).selcall_menu_number, 0);
    EXPECT_EQ(text(72, 11, 3), "OFF");
    // A DCS channel takes no selcall menu.
    ch(0).tone_select = TONE_DCS;
    ch(0).rx_tone_index = ch(0).tx_tone_index = 1;
    EXPECT_EQ(page(to(SELCALL_MENU) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER, ANY_KEY, KEY_ESC}), -100);
    // Looks at the newest message, as earlier sessions ran in the same test.
    EXPECT_EQ(messages().back(), "SET DCS CODE !! Press any key to continue ...");
    EXPECT_EQ(ch(0).selcall_enable, 0);
}

TEST_F(Page4, SelcallOffEndsOnlyTheEmergencyChannelItself) {
    add_menu(0, true);
    add_group(3);
    // Mind the two ways of counting: use_menu(), make_emergency() and ch() count channels from 0,
    // while on_channel() and the group's emergency_channel count from 1. make_emergency(1) is
    // therefore seen as 2 in the group.
    use_menu(0, 0);
    use_menu(1, 0);
    make_emergency(1);
    // Channel 1 is not the emergency channel: the group keeps channel 2.
    EXPECT_EQ(page(to(SELCALL_MENU) + Keys{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).selcall_enable, 0);
    EXPECT_EQ(groups[0].emergency_channel, 2);
    EXPECT_EQ(ch(1).emergency_channel_flag, 1);
    // Channel 2 is: it stops being it.
    EXPECT_EQ(page(on_channel(2, SELCALL_MENU) + Keys{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    // The group's number and the channel's flag record the same fact, so both must be cleared
    // together.
    EXPECT_EQ(groups[0].emergency_channel, NOT_SET);
    EXPECT_EQ(ch(1).emergency_channel_flag, 0);
    EXPECT_EQ(text(72, 12, 3), "OFF");
}

TEST_F(Page4, SelcallMenuDropsTheEmergencyChannelOfAMixedGroup) {
    // The first argument picks the kind, 0 for EMERGENCY and 1 for PAGER; the result is the index
    // that use_menu() takes.
    const int emergency = add_menu(0, true);
    const int pager = add_menu(1, true);
    add_group(3);
    use_menu(0, emergency);
    make_emergency(0);
    // The mix exists before the page opens and lies in channels 1 and 2. The channel edited below
    // is the third, which has no menu yet.
    use_menu(1, pager);
    // The group already mixes PAGER and EMERGENCY: assigning any menu warns and drops it.
    EXPECT_EQ(page(on_channel(3, SELCALL_MENU) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER, ANY_KEY}), -100);
    EXPECT_EQ(messages(), std::vector<std::string>{MSG_36});
    EXPECT_EQ(groups[0].emergency_channel, NOT_SET);
    EXPECT_EQ(ch(0).emergency_channel_flag, 0);
    EXPECT_EQ(ch(2).selcall_enable, 1);
    // One Right from OFF takes menu 0, an EMERGENCY menu. So the warning comes from the state of
    // the group and not from the menu being picked, and the assignment still goes through.
    EXPECT_EQ(ch(2).selcall_menu_number, 0);
    encode_image();
    // Byte 5 of the group entry is the emergency channel, with 0xFF for none.
    EXPECT_EQ(group_entry(0)[5], 0xFF);
}

TEST_F(Page4, SelcallMenuChecksTheMixBeforeTheAssignmentOnly) {
    // The counterpart of the test above: here the assignment itself creates the mix. The check
    // looks at the group as it was before, with channel 1's menu alone, and finds nothing to
    // report.
    const int emergency = add_menu(0, true);
    const int pager = add_menu(1, true);
    add_group(2);
    use_menu(0, emergency);
    make_emergency(0);
    // Channel 2 takes the PAGER menu: the mix it makes is not reported now.
    EXPECT_EQ(page(on_channel(2, SELCALL_MENU) + Keys{KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_ENTER}), -100);
    EXPECT_TRUE(messages().empty());
    // Two Rights from OFF pass menu 0 and stop at index 1, the PAGER menu.
    EXPECT_EQ(ch(1).selcall_menu_number, pager);
    EXPECT_EQ(groups[0].emergency_channel, 1);
}

TEST_F(Page4, EmergencyChannelChecksInOrder) {
    // The checks run in the order of the rows: another emergency channel, no selcall menu, no
    // code, then the mix. Rows one and three also break a later rule, so they fail if the order
    // changes.
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and get the fixture as t.
        void (*setup)(Page4Test&);
        std::string message;  // empty: accepted
    } cases[] = {
        {"another emergency channel comes first",
         [](Page4Test& t) {
             t.make_emergency(2);  // and channel 1 has no selcall
         },
         MSG_5},
        {"no selcall menu", [](Page4Test&) {}, MSG_6},
        {"menu without emergency code comes before the mix",
         [](Page4Test& t) {
             // Channel 1 takes the EMERGENCY menu without a code and channel 2 the PAGER menu, so
             // the mix is present as well but must not be the one reported.
             t.use_menu(0, 2);
             t.use_menu(1, 1);
         },
         MSG_7},
        {"pager and emergency in the group",
         [](Page4Test& t) {
             t.use_menu(0, 0);
             t.use_menu(1, 1);
         },
         MSG_37},
        {"accepted", [](Page4Test& t) { t.use_menu(0, 0); }, ""},
        {"accepted when the group names a channel it does not have",
         [](Page4Test& t) {
             t.use_menu(0, 0);
             // The group has three channels, so 9 matches none of them. It must not count as
             // another emergency channel, and is simply replaced by 1.
             groups[0].emergency_channel = 9;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_program(0, 0);
        add_menu(0, true);   // 1: EMERGENCY with a code
        add_menu(1, true);   // 2: PAGER
        add_menu(0, false);  // 3: EMERGENCY without a code
        add_group(3);
        c.setup(*this);
        // Read after the setup: in the first case it is already 3, and a refusal must leave it so.
        const uint8_t before = groups[0].emergency_channel;
        // One key list serves both outcomes. A refusal uses ANY_KEY for the message and Esc to
        // leave the editor, which stays open.
        page(to(EMERGENCY_CHANNEL) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER, ANY_KEY, KEY_ESC});
        if (c.message.empty()) {
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(groups[0].emergency_channel, 1);
            EXPECT_EQ(ch(0).emergency_channel_flag, 1);
            EXPECT_EQ(text(72, 12, 3), "ON ");
            encode_image();
            EXPECT_EQ(group_entry(0)[5], 1);
        } else {
            EXPECT_EQ(messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(groups[0].emergency_channel, before);
            EXPECT_EQ(ch(0).emergency_channel_flag, 0);
        }
    }
}

TEST_F(Page4, EmergencyChannelOffAndWithoutTx) {
    add_menu(0, true);
    add_group(2, false);
    // With a usable menu in place, the missing TX frequency is the one thing left that can keep
    // the choice at OFF.
    use_menu(0, 0);
    // Without a TX frequency Right still gives OFF.
    EXPECT_EQ(page(to(EMERGENCY_CHANNEL) + Keys{KEY_ENTER, KEY_RIGHT}), -100);
    EXPECT_EQ(text(10, 24, 3), "OFF");
    // Giving the channel a TX frequency is enough for the same Right to be accepted.
    ch(0).tx_frequency_steps = UHF_450;
    EXPECT_EQ(page(to(EMERGENCY_CHANNEL) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER}), -100);
    EXPECT_EQ(groups[0].emergency_channel, 1);
    // OFF on another channel leaves the group's emergency channel alone; on this one it ends it.
    EXPECT_EQ(page(on_channel(2, EMERGENCY_CHANNEL) + Keys{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    // Channel 2 was not the emergency channel, so its OFF must not clear the group's entry for
    // channel 1.
    EXPECT_EQ(groups[0].emergency_channel, 1);
    EXPECT_EQ(page(to(EMERGENCY_CHANNEL) + Keys{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(groups[0].emergency_channel, NOT_SET);
    EXPECT_EQ(ch(0).emergency_channel_flag, 0);
}

// ---- family D priority and memory channels ----

TEST_F(Page4, PriorityChannels) {
    if constexpr (!family::IS_D) GTEST_SKIP() << "family D only";
    add_group(3);
    const std::string refused = "SET PRIORITY CH !! Press any key to continue ...";
    // The steps build on each other and cannot be reordered. The choice goes OFF, PRI1, PRI2 and
    // round again. In the fourth step channel 2 holds PRI1, so Right offers PRI2, which channel 3
    // has, and it is refused. Once channel 3 has given it up, the last step succeeds and PRI1
    // falls free.
    struct Step {
        int channel;  // 1-based
        Keys choice;
        bool refused;
        // These count from 0, unlike emergency_channel, and 0xFF means not set: channel 2 is 1.
        uint8_t pri1, pri2;  // group indexes afterwards
    } steps[] = {
        {2, {KEY_RIGHT}, false, 1, 0xFF},             // PRI1 on channel 2
        {3, {KEY_RIGHT}, true, 1, 0xFF},              // PRI1 is channel 2's
        {3, {KEY_LEFT}, false, 1, 2},                 // PRI2 on channel 3
        {2, {KEY_RIGHT}, true, 1, 2},                 // PRI1 -> PRI2: PRI2 is channel 3's
        {3, {KEY_LEFT, KEY_LEFT}, false, 1, 0xFF},    // PRI2 -> PRI1 -> OFF
        {2, {KEY_RIGHT}, false, 0xFF, 1},             // PRI1 -> PRI2 on the same channel
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "channel " << s.channel);
        // Drops the screens of earlier steps, or messages() would count their refusals again.
        screen->snapshots.clear();
        page(on_channel(s.channel, PRIORITY_OR_TAG) + Keys{KEY_ENTER} + s.choice + Keys{KEY_ENTER, ANY_KEY, KEY_ESC});
        EXPECT_EQ(messages().size(), s.refused ? 1u : 0u);
        if (s.refused) {
            EXPECT_EQ(messages()[0], refused);
        }
        EXPECT_EQ(groups[0].priority_channel_index, s.pri1);
        EXPECT_EQ(groups[0].priority2_channel_index, s.pri2);
        // The flags in the channels repeat what the group's indexes say. Walking all three
        // channels catches a flag left on the former holder.
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(ch(c).pri1_channel_flag, s.pri1 == c ? 1 : 0) << "channel " << c + 1;
            EXPECT_EQ(ch(c).pri2_channel_flag, s.pri2 == c ? 1 : 0) << "channel " << c + 1;
        }
    }
    EXPECT_EQ(text(72, 14, 4), "PRI2");
    encode_image();
    EXPECT_EQ(group_entry(0)[3], 0xFF);
    // Byte 3 of the entry is PRI1 and byte 4 PRI2, both as indexes, so 1 is channel 2.
    EXPECT_EQ(group_entry(0)[4], 1);
}

TEST_F(Page4, MemoryChannel) {
    if constexpr (!family::IS_D) GTEST_SKIP() << "family D only";
    add_group(2);
    // Left picks OFF; the mask below shows that the untouched second channel is a memory channel
    // from the start.
    EXPECT_EQ(page(to(MEMORY_CHANNEL) + Keys{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    EXPECT_EQ(ch(0).memory_channel, 0);
    EXPECT_EQ(text(72, 15, 3), "OFF");
    encode_image();
    // One bit per channel, lowest first: channel 1 is cleared and channel 2 remains, giving 0x02.
    EXPECT_EQ(radio_image[bytemap::MEMORY_CHANNEL_MASK.offset], 0x02);
}

// ---- family A channel tag ----

TEST_F(Page4, ChannelTag) {
    if constexpr (!family::IS_A) GTEST_SKIP() << "family A only";
    add_group(1);
    EXPECT_EQ(page(to(PRIORITY_OR_TAG) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER}), -100);
    // Confirming ON does not store anything by itself but opens a text input; the first session
    // stops there to read the prompt.
    EXPECT_EQ(text(2, 23, 35), "Input Channel Tag(MAX 8 CHARACTERS)");
    EXPECT_EQ(page(to(PRIORITY_OR_TAG) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER} + keys("Gate 4") + Keys{KEY_ENTER}),
              -100);
    // The length is given because the tag fills its eight characters with blanks: "Gate 4" has
    // six, so two follow.
    EXPECT_EQ(std::string(ch(0).channel_tag, 8), "Gate 4  ");
    EXPECT_EQ(text(72, 14, 8), "Gate 4  ");
    encode_image();
    const std::vector<uint8_t> record = channel_record(0);
    // The tag takes the record from byte 8 to its end.
    EXPECT_EQ(std::string(record.begin() + 8, record.end()), "Gate 4  ");
    // Esc in the text keeps the tag; OFF marks it unused.
    EXPECT_EQ(page(to(PRIORITY_OR_TAG) + Keys{KEY_ENTER, KEY_ENTER} + keys("XY") + Keys{KEY_ESC}), -100);
    EXPECT_EQ(std::string(ch(0).channel_tag, 8), "Gate 4  ");
    EXPECT_EQ(page(to(PRIORITY_OR_TAG) + Keys{KEY_ENTER, KEY_LEFT, KEY_ENTER}), -100);
    // The first byte alone marks an unused tag. Without the cast a signed char would compare as -1
    // and not as 0xFF.
    EXPECT_EQ(static_cast<uint8_t>(ch(0).channel_tag[0]), 0xFF);
    EXPECT_EQ(text(72, 14, 8), "        ");
}

// ---- MODIFY/DELETE ----

const Keys DELETE = {KEY_ENTER, KEY_RIGHT, KEY_ENTER};

TEST_F(Page4, DeletingAChannelRenumbersTheGroupsReferences) {
    add_menu(0, true);
    add_group(5);
    // Marks channel 5 alone, so the mark shows whether its settings travel with it when it becomes
    // channel 4.
    for (int c = 0; c < 5; ++c) ch(c).busy_lockout_enable = static_cast<uint8_t>(c == 4);
    use_menu(4, 0);
    make_emergency(4);
    if constexpr (family::IS_D) {
        groups[0].priority_channel_index = 3;   // channel 4
        groups[0].priority2_channel_index = 2;  // channel 3, deleted
        ch(3).pri1_channel_flag = 1;
        ch(2).pri2_channel_flag = 1;
    }
    EXPECT_EQ(page(on_channel(3, MODIFY_DELETE) + DELETE), -100);
    EXPECT_EQ(groups[0].channel_count, 4);
    EXPECT_EQ(total_channel_count, 4);
    EXPECT_EQ(group_count, 1);
    // Was 5; the deleted channel 3 lies below it, so the number drops by one.
    EXPECT_EQ(groups[0].emergency_channel, 4);
    EXPECT_EQ(ch(3).emergency_channel_flag, 1);
    EXPECT_EQ(ch(3).busy_lockout_enable, 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(ch(c).rx_frequency_steps, static_cast<uint32_t>(UHF_450 + (c < 2 ? c : c + 1))) << c;
    // The slot left free at the end must be blanked, or channel 5 would remain there as a second
    // copy.
    EXPECT_EQ(ch(4).rx_frequency_steps, NO_FREQUENCY);
    EXPECT_EQ(ch(CHANNELS_PER_GROUP - 1).rx_frequency_steps, NO_FREQUENCY);
    if constexpr (family::IS_D) {
        // The reference above the deleted channel moves from 3 to 2, while the one that named the
        // deleted channel itself is cleared rather than passed to its successor.
        EXPECT_EQ(groups[0].priority_channel_index, 2);
        EXPECT_EQ(groups[0].priority2_channel_index, NOT_SET);
    }
    // Channel 01 is shown, the cursor stays.
    EXPECT_EQ(text(29, 6, 2), "01");
    EXPECT_EQ(highlighted(), MODIFY_DELETE);
    encode_image();
    EXPECT_EQ(group_entry(0)[1], 0);
    // Bytes 1 and 2 are the first and last channel record of the group, both included: four
    // channels give 0 and 3.
    EXPECT_EQ(group_entry(0)[2], 3);
    EXPECT_EQ(group_entry(0)[5], 4);
    if constexpr (family::IS_D) {
        EXPECT_EQ(group_entry(0)[3], 2);
    }
    // The frequencies began as UHF_450 plus the index, so the third record now holds the former
    // fourth channel, + 3.
    EXPECT_EQ(rx_word(channel_record(2)), static_cast<unsigned>(UHF_450 + 3));
    EXPECT_EQ(rx_word(channel_record(3)), static_cast<unsigned>(UHF_450 + 4));
}

TEST_F(Page4, DeletingTheEmergencyChannelEndsIt) {
    add_menu(0, true);
    add_group(3);
    // The middle channel is used on purpose: channel 3 slides into its slot and must not take over
    // the flag.
    use_menu(1, 0);
    make_emergency(1);
    EXPECT_EQ(page(on_channel(2, MODIFY_DELETE) + DELETE), -100);
    EXPECT_EQ(groups[0].emergency_channel, NOT_SET);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(ch(c).emergency_channel_flag, 0);
}

TEST_F(Page4, DeletingTheOnlyChannelOfTheOnlyGroup) {
    add_group(1);
    ch(0).tone_select = TONE_CTCSS;
    ch(0).rx_tone_index = 3;
    EXPECT_EQ(page(to(MODIFY_DELETE) + DELETE), -100);
    // A group cannot stay without channels, so deleting its last one removes the group as well.
    EXPECT_EQ(group_count, 0);
    EXPECT_EQ(total_channel_count, 0);
    EXPECT_EQ(groups[0].channel_count, 0);
    EXPECT_EQ(ch(0).rx_frequency_steps, NO_FREQUENCY);
    // With no group left the other items cannot be reached, so the cursor goes back to the first.
    EXPECT_EQ(highlighted(), FIRST);
    EXPECT_EQ(text(29, 7, 16), std::string(16, ' '));
    EXPECT_EQ(text(3, 13, 37), std::string(37, ' '));
    EXPECT_EQ(text(72, 19, 6), "      ");
    // The cursor cannot leave the first item now.
    add_group(1);
    // Down and Right come after the delete in the same session, to try the cursor on the emptied
    // page.
    EXPECT_EQ(page(to(MODIFY_DELETE) + DELETE + Keys{KEY_DOWN, KEY_RIGHT}), -100);
    EXPECT_EQ(group_count, 0);
    EXPECT_EQ(highlighted(), FIRST);
    encode_image();
    EXPECT_EQ(radio_image[bytemap::GROUP_COUNT.offset], 0);
}

TEST_F(Page4, DeletingAGroupsLastChannelMovesTheLaterGroupsDown) {
    if constexpr (!family::IS_A) GTEST_SKIP() << "family A only";
    // The groups get 1, 2 and 1 channels and different marks, so it can be told which record ended
    // up where.
    add_group(1);
    add_group(2);
    add_group(1);
    groups[1].emergency_channel = 2;
    groups[1].channels[1].emergency_channel_flag = 1;
    groups[2].channels[0].busy_lockout_enable = 1;
    common_data.end_of_tx_tone[0] = 1;  // each group's END OF TX TONE goes with it
    common_data.end_of_tx_tone[2] = 1;
    common_data.end_of_tx_tone[7] = 1;
    // Group 1's only channel goes, and with it the group.
    EXPECT_EQ(page(to(MODIFY_DELETE) + DELETE), -100);
    EXPECT_EQ(group_count, 2);
    EXPECT_EQ(total_channel_count, 3);
    EXPECT_EQ(groups[0].channel_count, 2);
    EXPECT_EQ(groups[0].emergency_channel, 2);
    EXPECT_EQ(groups[1].channel_count, 1);
    EXPECT_EQ(groups[1].channels[0].busy_lockout_enable, 1);
    EXPECT_EQ(groups[2].channel_count, 0);
    // The last record has no successor to copy from and must be blanked.
    EXPECT_EQ(groups[GROUP_RECORDS - 1].channel_count, 0);
    EXPECT_EQ(groups[GROUP_RECORDS - 1].emergency_channel, NOT_SET);
    const uint8_t* tones = common_data.end_of_tx_tone;
    // The whole table moves down by one, not just the slots of existing groups: 2 goes to 1, 7
    // goes to 6, and the last becomes 0. The deleted group's own 1 is gone.
    EXPECT_EQ(std::vector<uint8_t>(tones, tones + 8), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(text(29, 5, 7), "1     2");
    EXPECT_EQ(highlighted(), GROUP_NUMBER);
    encode_image();
    EXPECT_EQ(radio_image[bytemap::GROUP_COUNT.offset], 2);
    // The channel records are renumbered without a gap: the first group now has records 0 to 1 and
    // the next one record 2. The emergency channel stays 2, as it counts within its group.
    EXPECT_EQ(group_entry(0), (std::vector<uint8_t>{0, 0, 1, 0xFF, 0xFF, 2}));
    EXPECT_EQ(group_entry(1), (std::vector<uint8_t>{0, 2, 2, 0xFF, 0xFF, 0xFF}));
}

// ---- values no editor makes, as a decoded or damaged model may hold ----

TEST_F(Page4, OutOfRangeValuesStayInsideTheirTables) {
    // Written straight into the model, because the editors would refuse such values. The page has
    // to limit them when it reads them.
    group_count = 200;
    total_channel_count = 5000;
    for (int g = 0; g < GROUP_RECORDS; ++g) groups[g].channel_count = 250;
    ch(0).tone_select = TONE_CTCSS;
    ch(0).rx_tone_index = 200;
    ch(0).tx_tone_index = 0;
    ch(0).selcall_enable = 1;
    ch(0).selcall_menu_number = 200;
    ch(0).tx_frequency_steps = 0xFFFE;
    // 0xFE rather than 0xFF, which would count as not set and never be used as a number.
    groups[0].emergency_channel = 0xFE;
    groups[0].priority_channel_index = 0xFE;
    selcall_menu_count = 60000;
    // Walk the items and try the editors; nothing may reach outside its table.
    Keys k = to(RX_TONE) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER};
    k = k + Keys{KEY_UP, KEY_UP, KEY_ENTER, KEY_ENTER, ANY_KEY, KEY_ESC};  // TX frequency beyond the band
    k = k + downs(TX_FREQUENCY, SELCALL_MENU) + Keys{KEY_ENTER, KEY_RIGHT, KEY_ENTER};
    k = k + Keys{KEY_DOWN, KEY_ENTER, KEY_RIGHT, KEY_ENTER, ANY_KEY, KEY_ESC};
    // Ends with a delete, which shifts channels while the group still claims 250 of them.
    k = k + downs(EMERGENCY_CHANNEL, MODIFY_DELETE) + DELETE;
    EXPECT_EQ(page(k), -100);
    // The stored 250 is first cut to the size of the table, and the delete then takes one away.
    EXPECT_EQ(groups[0].channel_count, CHANNELS_PER_GROUP - 1);
    EXPECT_EQ(ch(0).rx_tone_index, 0);  // channel 2 moved up; it had no tone
    // The TX frequency raises the first message and the emergency channel the second; the tone and
    // selcall editors must pass without any.
    EXPECT_EQ(messages(), (std::vector<std::string>{"LIMIT ERROR  !!  Press any key to continue ...", MSG_6}));
    // No result is compared here: encoding what is left of these values just has to run through.
    encode_image();
}

}  // namespace
