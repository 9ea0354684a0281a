/*
 * Looks up the numbered prompt and message texts for the family of the working model. A number is
 * first checked against that family's limits, then sought among the family's own wordings, and at
 * last taken from the shared tables, which hold the family D wording. The family is asked for
 * through program_family() on every call, so the same number can give another text once the
 * model's family changes. Compile-time checks tie both families' limits to the table sizes, which
 * is what lets the lookups index the tables after testing the family's limit alone.
 */
#include "frame/catalogue.hpp"

#include <iterator>

#include "family/family.hpp"
#include "image/model.hpp"

namespace {

// Prompt texts (family D wording; family A overrides come from its settings).
const char* const PROMPT_BASE[116] = {
    /*   0 */ "                                                                               ",
    /*   1 */ "Are You Sure (Y/N)?",
    /*   2 */ "Press any key to continue ...",
    /*   3 */ "Input Test Mode Enable(OFF,ON)",
    /*   4 */ "Input Lot Number(01-99)",
    /*   5 */ "Input Serial Number(000000-999999)",
    /*   6 */ "Input Frequency Range(UHF,VHF)",
    /*   7 */ "Input TX + B Delay Time(5-95)msec",
    /*   8 */ "Input CTCSS Decoder Threshold(40-50)",
    /*   9 */ "Input RX DCS Phase(NORMAL,INVERT)",
    /*  10 */ "Input Channel Step(kHz)",
    /*  11 */ "Input Scan Speed(40,50,100)msec",
    /*  12 */ "Input PTT Scan Clear(OFF,ON)",
    /*  13 */ "Input Dual Watch Pause(PRIORITY CH,BUSY CH)",
    /*  14 */ "Input Priority Delay Time(0-15)sec",
    /*  15 */ "Input Busy Warning Tone(SINGLE PIP,ENGAGED)",
    /*  16 */ "Input Rotary PIP Tone(OFF,ON)",
    /*  17 */ "Input Mic Hanger(OFF,ON)",
    /*  18 */ "Input CTCSS Reverse Tone(OFF,ON)",
    /*  19 */ "Input Side Tone(OFF,ON)",
    /*  20 */ "Input Mute Override Enable(OFF,ON)",
    /*  21 */ "Input Group Call Alert(OFF,LED,PIP,LED+PIP)",
    /*  22 */ "Input Selcall Scan Pause(LEAD,BUSY)",
    /*  23 */ "Input Send Ident Switch(CALL,CALL+PTT)",
    /*  24 */ "Input RX Call Alert Tone(PIP,RING)",
    /*  25 */ "Input Call LED Timeout(OFF,ON)",
    /*  26 */ "Input Busy LED(CONTINUOUS,FLASHING)",
    /*  27 */ "Input Battery Save Enable(OFF,ON)",
    /*  28 */ "Input Battery Save Off Time(100-1500)msec",
    /*  29 */ "Input Battery Save On Time(0-1500)msec",
    /*  30 */ "Input Battery Save Resume Time(0-255)sec",
    /*  31 */ "Input TX Timeout Time(15-255)sec",
    /*  32 */ "Input TX Inhibit Time(0.5-127)sec",
    /*  33 */ "Input Scan Resume Time(0-255)sec",
    /*  34 */ "Input Group Tone(0-9,A-D)",
    /*  35 */ "Input Voice Scrambler Code(OFF,0-127)",
    /*  36 */ "Input DTMF Speed(ON TIME/OFF TIME)msec",
    /*  37 */ "Input DTMF 1st Tone Delay(0-2500)msec",
    /*  38 */ "Input DTMF Hold Time(0-2500)msec",
    /*  39 */ "Input TX Tone Enable(OFF,ON)",
    /*  40 */ "Input Select(SELCALL,DTMF)",
    /*  41 */ "Input ID Memory Code(0-9,A-D,F:NO TONE,G:GROUP)(MAX 8 DIGITS)",
    /*  42 */ "Input Selcall Number(1-8,D:DELETE)",
    /*  43 */ "Input TX ID Number(0-9,A-D,F:NO TONE,G:GROUP)(MAX 8 DIGITS)",
    /*  44 */ "Input Repeater Access Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
    /*  45 */ "Input Automatic ID Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
    /*  46 */ "Input Emergency Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
    /*  47 */ "Input RX ID Number(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
    /*  48 */ "Input RX Reset Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
    /*  49 */ "Input Ack To Reset Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
    /*  50 */ "Input Ack To Call Code(0-9,A-D,F:NO TONE)(MAX 8 DIGITS)",
    /*  51 */ "Input Auto Ident Format(OFF,LEADING,TRAILING,LEADING+TRAILING)",
    /*  52 */ "Input Ident Repeat Enable(OFF,ON)",
    /*  53 */ "Input Autocall Enable(OFF,ON)",
    /*  54 */ "Input RX Enable After Send Ident(OFF,ON)",
    /*  55 */ "Input TX Enable After Send Ident(OFF,ON)",
    /*  56 */ "Input Autocall Repeat Enable(OFF,ON)",
    /*  57 */ "Input Auto Ident After TX Call(OFF,ON)",
    /*  58 */ "Input Selcall Tone Standard",
    /*  59 */ "Input Tone Frequency(Hz)   ",
    /*  60 */ "Input Emergency/Pager Select",
    /*  61 */ "Input Lead In Delay(0-2500)msec",
    /*  62 */ "Input Lead Out Delay(0-2500)msec",
    /*  63 */ "Input Tone Length(20,33,40,70,100)msec",
    /*  64 */ "Input Transpond Delay(50-2500)msec",
    /*  65 */ "Input Auto Reset Time(OFF,1-255)sec",
    /*  66 */ "Input Lead Tone Number(OFF,0-E)",
    /*  67 */ "Input Post Lead Tone Gap(OFF,ON)",
    /*  68 */ "Input Status Number(0-9)",
    /*  69 */ "Input Status Tag(MAX 8 CHARACTERS)",
    /*  70 */ "Input Call Number(00-99)",
    /*  71 */ "Input Call Tag(MAX 8 CHARACTERS)",
    /*  72 */ "Input Group Number(1)",
    /*  73 */ "Input Channel Number(01-15,16:AUX CH)",
    /*  74 */ "Input RX Frequency(MHz)",
    /*  75 */ "Input TX Frequency(MHz)  0:OFF, F1 KEY:RX=TX FREQUENCY",
    /*  76 */ "Input CTCSS/DCS Select(NO TONE,CTCSS,DCS)",
    /*  77 */ "Input RX CTCSS Tone Frequency(Hz)",
    /*  78 */ "Input RX DCS Code",
    /*  79 */ "Input TX CTCSS Tone Frequency(Hz)",
    /*  80 */ "Input TX DCS Code",
    /*  81 */ "Input RX DCS Phase(NORMAL,INVERT)",
    /*  82 */ "Input TX DCS Phase(NORMAL,INVERT)",
    /*  83 */ "Input TX Timer Enable(OFF,ON)",
    /*  84 */ "Input TX Inhibit Timer Enable(OFF,ON)",
    /*  85 */ "Input Busy Lockout Enable(OFF,ON)",
    /*  86 */ "Input Tone Lockout(OFF,INCORRECT,CORRECT)",
    /*  87 */ "Input Selcall Menu Number(OFF,1-8)",
    /*  88 */ "Input TX High Power Inhibit(OFF,ON)",
    /*  89 */ "Input Emergency Channel(OFF,ON)",
    /*  90 */ "Input Channel Tag(MAX 8 CHARACTERS)",
    /*  91 */ "Input Modify/Delete Select(MODIFY,DELETE)",
    /*  92 */ "USE LEFT AND RIGHT CURSOR KEYS TO SELECT FREQUENCY.          ",
    /*  93 */ "Input Channel Tag Enabled(OFF,ON)",
    /*  94 */ "Input File Name(MAX 8 CHARACTERS)",
    /*  95 */ "Input Name(MAX 30 CHARACTERS)",
    /*  96 */ "Input Address(MAX 60 CHARACTERS)",
    /*  97 */ "Input Telephone(MAX 30 CHARACTERS)",
    /*  98 */ "Input Comment(MAX 120 CHARACTERS)",
    /*  99 */ "Input Read Data or Write Data(READ,WRITE)",
    /* 100 */ "Input ID Memory Code(0-9,A:NO TONE,E:*,F:#)(MAX 16 DIGITS)",
    /* 101 */ "Input TX ID Number(0-9,A:NO TONE,E:*,F:#)(MAX 16 DIGITS)",
    /* 102 */ "Input Repeater Access Code(0-9,A:NO TONE,E:*,F:#)(MAX 16 DIGITS)",
    /* 103 */ "Input Automatic ID Code(0-9,A:NO TONE,E:*,F:#)(MAX 16 DIGITS)",
    /* 104 */ "Input Emergency Code(0-9,A:NO TONE,E:*,F:#)(MAX 16 DIGITS)",
    /* 105 */ "Input Service Disable(OFF,ON,DISABLE)",
    /* 106 */ "Input File Name(F1=NONAME,F2=INPUT,CURSOR KEYS=NEXT FILE)",
    /* 107 */ "Input 'A'POSITION(SCAN INHIBIT,SCAN,AUX CH)",
    /* 108 */ "Input Emergency Beep(OFF,ON)",
    /* 109 */ "Input Emergency Switch Timer(OFF,1-5)sec",
    /* 110 */ "Input Priority Channel(OFF,PRI1,PRI2)",
    /* 111 */ "Input Priority 2 Channel(OFF,ON)",
    /* 112 */ "Input Memory Channel(OFF,ON)",
    /* 113 */ "                                     ",
    /* 114 */ "                                     ",
    /* 115 */ "                                     ",
};
// A message's number is its position here, and the families' variant tables refer to the same
// numbers, so a new text belongs at the end. Adding one also means raising the array bound and the
// message_last_text of each family that shows it. With the bound written out, a forgotten entry
// would compile and leave a null pointer at the end. Message 17 is padded with blanks in this
// wording, while family A replaces it with the same words unpadded.
const char* const MESSAGE_BASE[39] = {
    /*  0 */ "                                                                               ",
    /*  1 */ "EEPROM WRITE ERROR !! Press any key to continue ...",
    /*  2 */ "EEPROM READ ERROR  !! Press any key to continue ...",
    /*  3 */ "LIMIT ERROR  !!  Press any key to continue ...",
    /*  4 */ "STEP ERROR  !!  Press any key to continue ...",
    /*  5 */ "SET EMERGENCY CH !! Press any key to continue ...",
    /*  6 */ "NON SET SELCALL NUMBER !! Press any key to continue ...",
    /*  7 */ "NON SET EMERGENCY CODE !! Press any key to continue ...",
    /*  8 */ "** WARNING ** ERASE CHANNEL DATA !! Press any key to continue ...",
    /*  9 */ "** WARNING ** ERASE CH FREQUENCY DATA !! Press any key to continue ...",
    /* 10 */ "MODEL TYPE UNMATCH !! Press any key to continue ...",
    /* 11 */ "LOAD ERROR !!   Press any key to continue ...",
    /* 12 */ "VERIFY ERROR !! Press any key to continue ...",
    /* 13 */ "NON SET CHANNEL FREQUENCY !! Press any key to continue ...",
    /* 14 */ "AUTOCALL NOT ENABLE !! Press any key to continue ...",
    /* 15 */ "SET USER FREQUENCY !! Press any key to continue ...",
    /* 16 */ "TX TIMER NOT ENABLE !! Press any key to continue ...",
    /* 17 */ "INPUT ERROR !! Press any key to continue ...                                   ",
    /* 18 */ "DELETE ERROR !! Press any key to continue ...",
    /* 19 */ "INSUFFICIENT DISK SPACE !! Press any key to continue ...",
    /* 20 */ "** WARNING ** !! Press any key to continue ...",
    /* 21 */ "FILE NAME IS AN INVALID PASS. Press any key to continue ...",
    /* 22 */ "SET SELCALL CHANNEL !! Press any key to continue ...",
    /* 23 */ "SET DCS CODE !! Press any key to continue ...",
    /* 24 */ "** WARNING ** !! SELECT IN THE INITIAL PROGRAM",
    /* 25 */ "NON SET ACK TO CALL CODE !! Press any key to continue ...",
    /* 26 */ "** WARNING ** !! SELECT READ/WRITE IN THE INITIAL PROGRAM",
    /* 27 */ "** WARNING ** !! CHANGED SCAN SPEED DATA",
    /* 28 */ "** WARNING ** !! CHANGED BATTERY SAVE OFF TIME DATA",
    /* 29 */ "** WARNING ** !! CHANGED SCAN SPEED DATA & BATTERY SAVE OFF TIME DATA",
    /* 30 */ "** WARNING ** !! INPUT GREATER THAN TX + B DELAY",
    /* 31 */ "** WARNING ** !! INPUT GREATER THAN TX + B DELAY",
    /* 32 */ "** WARNING ** !! DELETED RX ID NUMBER IN SELCALL MENU",
    /* 33 */ "PLEASE SET OR NON SET RX/TX ID NUMBER !! Press any key to continue ...",
    /* 34 */ "NON SET RX ID NUMBER OR TX ID NUMBER !! Press any key to continue ...",
    /* 35 */ "EEPROM READ DATA ERROR !! Press any key to continue ...",
    /* 36 */ "** WARNING ** !! DELETED EMERGENCY CHANNEL IN GROUP DATA",
    /* 37 */ "PAGER AND EMERGENCY IN GROUP DATA !! Press any key to continue ...",
    /* 38 */ "SET PRIORITY CH !! Press any key to continue ...",
};

// The family's own text for number n, or null when the shared wording applies. For prompt 72
// family A's table gives "Input Group Number(1-8)", while family D has no variants, so its caller
// falls back to "Input Group Number(1)". The tables are short and searched from the start; if a
// number stood there twice, the first entry would win.
const char* variant(const family::CatalogueVariants& table, int n) {
    // An empty table has a null texts pointer and a count of 0, so the loop ends before the
    // pointer is used.
    for (int i = 0; i < table.count; ++i)
        if (table.texts[i].index == n) return table.texts[i].text;
    return nullptr;
}

// Message 0 is the blank line that clears the message row; its width differs.
constexpr char BLANKS_79[] =
    "                                                                               ";
// 79 blanks and the terminator. message_text counts back from 79 to find its starting point, so a
// string of another length would give a clearing line of the wrong width.
static_assert(sizeof(BLANKS_79) == 80);

// Every family's catalogue lies within the shared texts.
constexpr bool fits_catalogue(const family::Descriptor& d) {
    // The two limits are counted differently: prompt_count is one past the last prompt, so it may
    // equal the table size (116 for family D), while message_last_text is itself a valid number
    // and must stay below it (38 of 39). The clearing width may use the whole blank string except
    // its terminator.
    return d.prompt_count <= static_cast<int>(std::size(PROMPT_BASE)) &&
           d.message_last_text < static_cast<int>(std::size(MESSAGE_BASE)) &&
           d.message_clear_width <= static_cast<int>(sizeof(BLANKS_79)) - 1;
}
// Each family is named here by hand, so a new descriptor has to be added to this check as well.
static_assert(fits_catalogue(family::FAMILY_A) && fits_catalogue(family::FAMILY_D));

}  // namespace

// Valid prompt numbers run from 0 to one less than this: 0 to 106 for family A, 0 to 115 for
// family D.
int prompt_count() { return program_family().prompt_count; }

// The text is a constant that lives as long as the program, so callers may keep the pointer and
// must not free it.
const char* prompt_text(int n) {
    // A number outside the family's range gives an empty string, even where the shared table has a
    // text: prompt 107 exists for family D but is empty for family A.
    if (n < 0 || n >= program_family().prompt_count) return "";
    if (const char* v = variant(program_family().prompt_variants, n)) return v;
    return PROMPT_BASE[n];
}

// Works like prompt_text, except that the clearing line is handled apart and the upper limit is
// itself a valid number.
const char* message_text(int n) {
    // Skips leading blanks so that the rest, up to the terminator, has the family's width: family
    // A's 78 starts one character in, family D's 79 at the beginning. A width above 79 would point
    // before the string, which fits_catalogue rules out.
    if (n == MSG_CLEAR) return BLANKS_79 + (79 - program_family().message_clear_width);
    // Message 38 therefore has a text for family D and is empty for family A, whose last message
    // is 37.
    if (n < 0 || n > program_family().message_last_text) return "";
    // The family's wording must be tried before the shared table, which has an entry for every
    // number that gets this far.
    if (const char* v = variant(program_family().message_variants, n)) return v;
    return MESSAGE_BASE[n];
}
