/*
 * Pins the exact text of prompts and messages, blanks included, because callers draw these strings
 * straight over what is on the screen. Expectations branch on program_family(), so the same tests
 * hold for a family with the shared wording and for one with its own variants or shorter tables.
 * Numbers a family lacks, and numbers outside the tables, must give an empty string. Radio outcome
 * names are held to the same words as the screen messages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/catalogue.hpp"
#include "image/model.hpp"
#include "link/radio_steps.hpp"

namespace {

TEST(Catalogue, BlankEntries) {
    // 79 blanks cover columns 2 to 80, so drawing prompt 0 wipes a bottom row but leaves column 1.
    EXPECT_EQ(std::string(prompt_text(0)), std::string(79, ' '));
    EXPECT_EQ(std::string(message_text(MSG_CLEAR)), std::string(program_family().message_clear_width, ' '));
}

// qd6tool names how a radio operation ended as the screens' messages do.
TEST(Catalogue, RadioOutcomesAreNamedAsTheMessages) {
    struct Case { RadioOutcome outcome; int message; } cases[] = {
        {RadioOutcome::write_error, MSG_EEPROM_WRITE_ERROR},
        {RadioOutcome::read_error, MSG_EEPROM_READ_ERROR},
        {RadioOutcome::read_data_error, MSG_EEPROM_READ_DATA_ERROR},
        {RadioOutcome::model_unmatch, MSG_MODEL_TYPE_UNMATCH},
        {RadioOutcome::verify_error, MSG_VERIFY_ERROR},
    };
    for (const Case& c : cases) {
        const std::string name = radio_outcome_name(c.outcome);
        SCOPED_TRACE(name);
        const std::string message = message_text(c.message);
        // Comparing just the first name.size() characters lets the message go on with its own
        // padding and "Press any key" text.
        EXPECT_EQ(message.substr(0, name.size()), name);
        // The whole name: blanks, then the "!!" that ends it.
        const size_t rest = message.find_first_not_of(' ', name.size());
        // If nothing but blanks followed the name, rest would be npos and compare would throw,
        // which also fails the test.
        EXPECT_EQ(message.compare(rest, 2, "!!"), 0);
    }
}

TEST(Catalogue, FamilySizes) {
    // A count above 107 means the family has the prompts numbered 107 to 115; otherwise those
    // numbers must read as empty while 106 is still present.
    if (program_family().prompt_count > 107) {
        EXPECT_STREQ(prompt_text(107), "Input 'A'POSITION(SCAN INHIBIT,SCAN,AUX CH)");
        EXPECT_EQ(std::string(prompt_text(115)), std::string(37, ' '));
    } else {
        for (int n = 107; n <= 115; ++n) EXPECT_STREQ(prompt_text(n), "") << n;
        EXPECT_STREQ(prompt_text(106), "Input File Name(F1=NONAME,F2=INPUT,CURSOR KEYS=NEXT FILE)");
    }
    if (program_family().has_priority_channels) {
        EXPECT_STREQ(message_text(MSG_SET_PRIORITY_CH), "SET PRIORITY CH !! Press any key to continue ...");
    } else {
        EXPECT_STREQ(message_text(MSG_SET_PRIORITY_CH), "");
    }
    EXPECT_STREQ(message_text(MSG_PAGER_AND_EMERGENCY),
                 "PAGER AND EMERGENCY IN GROUP DATA !! Press any key to continue ...");
}

TEST(Catalogue, WordingThatDiffersBetweenFamilies) {
    struct Case {
        int n;
        const char* d;
        const char* a;
    } cases[] = {
        {16, "Input Rotary PIP Tone(OFF,ON)", "Input Key Push PIP Tone(OFF,ON)"},
        {39, "Input TX Tone Enable(OFF,ON)", "Input End Of TX Tone(OFF,ON)"},
        {43, "Input TX ID Number(0-9,A-D,F:NO TONE,G:GROUP)(MAX 8 DIGITS)",
         "Input TX ID Number(0-9,A-D,F:NO TONE,S:STATUS,G:GROUP,V:VARIABLE)(MAX 8 DIGITS)"},
        {47, "Input RX ID Number(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
         "Input RX ID Number(0-9,A-D,F:NO TONE,S:STATUS,V:VARIABLE)(MAX 8 DIGITS)"},
        {49, "Input Ack To Reset Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
         "Input Ack To Reset Code(0-9,A-D,F:NO TONE,S:STATUS)(MAX 8 DIGITS)"},
        {50, "Input Ack To Call Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
         "Input Ack To Call Code(0-9,A-D,F:NO TONE,S:STATUS)(MAX 8 DIGITS)"},
        {72, "Input Group Number(1)", "Input Group Number(1-8)"},
        {73, "Input Channel Number(01-15,16:AUX CH)", "Input Channel Number(01-99)"},
    };
    // Family A has wording of its own; the shared catalogue is family D's.
    const bool own_prompts = program_family().prompt_variants.count > 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_STREQ(prompt_text(c.n), own_prompts ? c.a : c.d);
    }
    const bool own_messages = program_family().message_variants.count > 0;
    // "INPUT ERROR !! Press any key to continue ..." is 44 characters long; the shared wording
    // adds 35 blanks to reach 79.
    EXPECT_EQ(std::strlen(message_text(MSG_INPUT_ERROR)), own_messages ? 44u : 79u);
}

TEST(Catalogue, TextsKeepTheirBlanks) {
    EXPECT_STREQ(prompt_text(59), "Input Tone Frequency(Hz)   ");
    EXPECT_STREQ(prompt_text(92), "USE LEFT AND RIGHT CURSOR KEYS TO SELECT FREQUENCY.          ");
    EXPECT_STREQ(message_text(MSG_EEPROM_READ_ERROR), "EEPROM READ ERROR  !! Press any key to continue ...");
    EXPECT_STREQ(message_text(MSG_LOAD_ERROR), "LOAD ERROR !!   Press any key to continue ...");
}

TEST(Catalogue, IndexOutsideTheTablesIsEmpty) {
    for (int n : {-1, 116, 1000}) EXPECT_STREQ(prompt_text(n), "") << n;
    // 39, 49 and 50 are expected empty just like -1 and 1000, so a caller cannot take a nearby
    // number for a usable message.
    for (int n : {-1, 39, 49, 50, 1000}) EXPECT_STREQ(message_text(n), "") << n;
}

}  // namespace
