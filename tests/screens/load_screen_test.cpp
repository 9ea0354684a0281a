// LOAD PROGRAM FROM DISK driven by keys, and the round trip through SAVE.
#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "screens/save_load.hpp"
#include "storage/storage_fixture.hpp"

using namespace storage_testing;

namespace {

// Scripts key presses into the LOAD PROGRAM FROM DISK screen and its file picker, then checks what
// stands on the screen, in the program header and in the radio image. run_load and run_pick hand
// the keys to script() and start the code under test; run() gives true when that code returned by
// itself and false when the keys ran out while it still waited. The tests share global state
// (radio_image, program_header, common_data, program_file_named), so loops over cases reset what
// an earlier case may have changed.
const char LOAD_ERROR[] = "LOAD ERROR !!   Press any key to continue ...";
const char EA_WARNING[] = "*** WARNING KL640(EA) DATA *** Do you want to proceed ?";

class LoadScreenTest : public StorageTest {
protected:
    // A full load takes Enter to open the picker, a pick, an answer to the question and, once back
    // on the screen, Esc to leave it.
    bool run_load(const Keys& k) {
        script(k.words);
        return run([] { load_program(); });
    }
    // Starts the picker without the screen around it. *rc is written only when the picker returns,
    // so a preset such as 99 shows whether a result arrived.
    bool run_pick(const Keys& k, int* rc) {
        script(k.words);
        return run([rc] { *rc = pick_program_file(); });
    }
    // Compares the field at its full length, padding included, so a letter left over behind a
    // shorter name makes a test fail.
    static std::string base_name() { return std::string(program_header.program_base_name, BASE_NAME_LENGTH); }
    static std::vector<uint8_t> image() { return std::vector<uint8_t>(radio_image, radio_image + IMAGE_SIZE); }
};

TEST_F(LoadScreenTest, DrawsItsScreenAndListsTheFiles) {
    // Three of these seven can be listed. LONGNAME9 has nine characters where a base name holds
    // eight, NOTROM.TXT has another extension, TWO WORD has a blank inside and .ROM has no base
    // name.
    for (const char* name : {"b.rom", "A.ROM", "C.Rom", "LONGNAME9.ROM", "NOTROM.TXT", "TWO WORD.ROM", ".ROM"})
        write_file(name, "x");
    // A directory with the right extension must stay out of the list too.
    std::filesystem::create_directory("DIR.ROM");
    script({});
    EXPECT_FALSE(run([] { load_program(); }));
    EXPECT_EQ(text(50, 1, 22), "LOAD PROGRAM FROM DISK");
    EXPECT_EQ(text(2, 5, 15), "FILE NAME     :");
    EXPECT_EQ(attr(2, 5), attr_select);
    EXPECT_EQ(text(19, 5, 9), "NONAME   ");
    EXPECT_EQ(text(7, 11, 9), "FILE NAME");
    EXPECT_EQ(text(2, 25, 23), "Esc = Back To Main Menu");
    // Sorted by name, the extension blanked; what cannot be a program name is left out.
    EXPECT_EQ(text(7, 13, 6), "A     ");
    // The order ignores case: plain byte order would put C before b. Columns start 14 apart, at 7,
    // 21, 35 and 49.
    EXPECT_EQ(text(21, 13, 6), "b     ");
    EXPECT_EQ(text(35, 13, 6), "C     ");
    EXPECT_EQ(text(49, 13, 14), std::string(14, ' '));
    EXPECT_EQ(row(14), std::string(80, ' '));
}

TEST_F(LoadScreenTest, ListsAtMost45NamesButThePickerReachesAll) {
    // Counting from 100 keeps the numbers at three digits, so the order by name is the order of
    // creation, F100 to F146.
    for (int i = 0; i < 47; ++i) write_file("F" + std::to_string(100 + i) + ".ROM", "x");
    script({});
    run([] { load_program(); });
    EXPECT_EQ(text(7, 13, 4), "F100");
    // Five columns of nine rows: index 44 is column 4, row 8, which gives x = 7 + 4 * 14 = 63 and
    // y = 13 + 8 = 21.
    EXPECT_EQ(text(63, 21, 4), "F144");  // 45th, last place
    EXPECT_FALSE(screen_contains("F145"));
    int rc = 0;
    Keys k;
    // The picker starts at F100, so 46 steps down reach F146, two names past the end of the drawn
    // list.
    k.times(46, KEY_DOWN) << KEY_ENTER;
    ASSERT_TRUE(run_pick(k, &rc));
    EXPECT_EQ(base_name(), "F146    ");
}

// rc is 0 when a name was chosen and -1 after Esc. base is the padded eight-character field and
// file the name built from it; the two can differ, as in the case with a blank first.
struct PickCase {
    const char* what;
    std::vector<KeyWord> keys;
    int rc;
    const char* base;  // nullptr: the header is left alone
    const char* file;
};

std::vector<KeyWord> K(std::initializer_list<KeyWord> k) { return k; }
// Puts typed text between special keys: K({KEY_F2}, "zz", KEY_ENTER) gives F2, z, z, Enter.
std::vector<KeyWord> K(std::initializer_list<KeyWord> k, const char* typed, KeyWord last) {
    std::vector<KeyWord> out = k;
    for (KeyWord w : testing_support::keys(typed)) out.push_back(w);
    out.push_back(last);
    return out;
}

// The picker's order is ALPHA, beta, GAMMA. Up, Left, Up from ALPHA wraps to GAMMA, then goes to
// beta and ALPHA. Typing after F2 overwrites in place and in upper case, so zz over beta gives
// ZZta. A blank in front leaves no file name, so the file becomes NONAME.ROM while the field keeps
// " LPHA"; a field blanked completely becomes NONAME itself.
const PickCase PICK_CASES[] = {
    {"Enter takes the first", K({KEY_ENTER}), 0, "ALPHA   ", "ALPHA.ROM"},
    {"Down goes to the next", K({KEY_DOWN, KEY_ENTER}), 0, "beta    ", "beta.ROM"},
    {"Right twice", K({KEY_RIGHT, KEY_RIGHT, KEY_ENTER}), 0, "GAMMA   ", "GAMMA.ROM"},
    {"Up and Left wrap from the last", K({KEY_UP, KEY_LEFT, KEY_UP, KEY_ENTER}), 0, "ALPHA   ", "ALPHA.ROM"},
    {"F1 gives NONAME", K({KEY_DOWN, KEY_F1}), 0, "NONAME  ", "NONAME.ROM"},
    {"F2 types over the name shown", K({KEY_DOWN, KEY_F2}, "zz", KEY_ENTER), 0, "ZZta    ", "ZZta.ROM"},
    {"F2 with Esc keeps the name shown", K({KEY_DOWN, KEY_F2, KEY_ESC}), 0, "beta    ", "beta.ROM"},
    {"F2 with a blank first gives NONAME", K({KEY_F2}, " ", KEY_ENTER), 0, " LPHA   ", "NONAME.ROM"},
    {"F2 erasing the name gives NONAME", K({KEY_F2}, "     ", KEY_ENTER), 0, "NONAME  ", "NONAME.ROM"},
    {"other keys are ignored", K({KEY_F5, key_for_char('q'), KEY_ENTER}), 0, "ALPHA   ", "ALPHA.ROM"},
    {"Esc leaves", K({KEY_DOWN, KEY_ESC}), -1, nullptr, nullptr},
};

TEST_F(LoadScreenTest, PickerKeys) {
    for (const char* name : {"GAMMA.ROM", "ALPHA.ROM", "beta.ROM"}) write_file(name, "x");
    for (const auto& c : PICK_CASES) {
        SCOPED_TRACE(c.what);
        // Known old values let the Esc case prove that neither the flag nor the name was touched.
        // The nine bytes are the eight characters and the terminating zero.
        program_file_named = 0;
        std::memcpy(program_header.program_base_name, "OLDNAME ", 9);
        Keys k;
        k.words = c.keys;
        int rc = 99;
        ASSERT_TRUE(run_pick(k, &rc));
        EXPECT_EQ(rc, c.rc);
        if (c.base) {
            EXPECT_EQ(base_name(), c.base);
            EXPECT_EQ(std::string(program_header.program_file_name), c.file);
            EXPECT_EQ(program_file_named, 1);
            EXPECT_EQ(text(19, 5, 8), c.base);
        } else {
            EXPECT_EQ(base_name(), "OLDNAME ");
            EXPECT_EQ(program_file_named, 0);
        }
    }
}

TEST_F(LoadScreenTest, PickerShowsItsPromptAndTheNames) {
    for (const char* name : {"LONGER.ROM", "B.ROM"}) write_file(name, "x");
    Keys k;
    // B sorts before LONGER, so the two steps go to LONGER and wrap back to B. No key ends the
    // picker, hence the false below.
    k << KEY_DOWN << KEY_DOWN;
    int rc = 0;
    EXPECT_FALSE(run_pick(k, &rc));
    // A snapshot is taken at each request for a key: two that were answered and a third that found
    // the script empty.
    ASSERT_EQ(screen->snapshots.size(), 3u);
    // Snapshot rows and string positions count from 0, so [22].substr(1) is screen row 23 from
    // column 2.
    EXPECT_EQ(screen->snapshots[0][22].substr(1, 57), "Input File Name(F1=NONAME,F2=INPUT,CURSOR KEYS=NEXT FILE)");
    EXPECT_EQ(screen->snapshots[0][23].substr(9, 8), "B       ");
    EXPECT_EQ(screen->snapshots[1][23].substr(9, 8), "LONGER  ");
    EXPECT_EQ(screen->snapshots[2][23].substr(9, 8), "B       ");  // the old name fully covered
    EXPECT_EQ(attr(10, 24), attr_select);
}

TEST_F(LoadScreenTest, WithoutFilesThePickerTakesNonameAtOnce) {
    int rc = 99;
    ASSERT_TRUE(run_pick(Keys(), &rc));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(std::string(program_header.program_file_name), "NONAME.ROM");
    // No snapshot means no key was asked for: the picker returned before waiting.
    EXPECT_TRUE(screen->snapshots.empty());
}

// The program as SAVE wrote it comes back whole, in both families.
TEST_F(LoadScreenTest, WhatSaveWroteLoadsBack) {
    std::vector<uint8_t> pattern = pattern_image(3);
    std::memcpy(radio_image, pattern.data(), IMAGE_SIZE);
    Keys save;
    // TRIP is typed over the NONAME on offer, and the two letters left standing make it TRIPME.
    save << KEY_ENTER << "TRIP\r" << KEY_DOWN << KEY_ENTER << "Owner\r";
    save << KEY_DOWN << KEY_ENTER << "Addr 1\r" << "Addr 2\r";
    save << KEY_DOWN << KEY_ENTER << "Phone\r";
    save << KEY_DOWN << KEY_ENTER << "C1\r" << "C2\r" << "C3\r" << "C4\r";
    save << KEY_DOWN << KEY_ENTER << "y";
    script(save.words);
    ASSERT_TRUE(run([] { save_program(); }));
    // Taken after the save, because saving encodes the program into radio_image; the pattern from
    // before need not match the file.
    const std::vector<uint8_t> saved_image = image();
    ProgramHeader saved_header = program_header;

    const uint8_t saved_scan_speed = common_data.scan_speed;
    // Program, header and image are wiped so that what matches afterwards can only have come from
    // the file.
    start_new_program();
    reset_program_header();
    std::memset(radio_image, 0x00, IMAGE_SIZE);
    common_data.scan_speed = static_cast<uint8_t>(saved_scan_speed + 1);  // decoding must put it back
    Keys load;
    load << KEY_ENTER << KEY_ENTER << "y" << KEY_ESC;
    ASSERT_TRUE(run_load(load));
    // A file written by SAVE raises no question about foreign data, in either family.
    EXPECT_FALSE(was_shown(EA_WARNING));
    EXPECT_EQ(image(), saved_image);
    EXPECT_EQ(common_data.scan_speed, saved_scan_speed);
    for (int i = 0; i < HEADER_TEXT_LINES; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(header_text(*header_text_line(program_header, i)), header_text(*header_text_line(saved_header, i)));
    }
    EXPECT_EQ(std::string(program_header.program_file_name), "TRIPME.ROM");
    // The loaded header on the screen.
    EXPECT_EQ(text(30, 3, 11), "DATE      :");
    EXPECT_EQ(text(42, 3, 30), "2026/12/22                    ");
    EXPECT_EQ(text(42, 4, 5), "Owner");
    EXPECT_EQ(text(42, 6, 6), "Addr 2");
    EXPECT_EQ(text(42, 7, 5), "Phone");
    EXPECT_EQ(text(42, 11, 2), "C4");
    EXPECT_EQ(text(5, 8, 15), std::string(15, ' '));  // no "DATA LOADING !!" left
    // SAVE now offers the loaded name and texts.
    script({});
    // Loading has marked the program as named, so opening SAVE keeps the texts instead of blanking
    // them.
    run([] { save_program(); });
    EXPECT_EQ(text(35, 5, 8), "TRIPME  ");
    EXPECT_EQ(text(35, 14, 2), "C1");
}

struct BadFileCase {
    const char* what;
    const char* name;  // the file on disk
    std::string (*make)();  // nullptr: a good file, and another name typed
};

// The other tests pad the first header line to 30 characters. Here it has 7, so everything behind
// it sits 23 bytes too early.
std::string trimmed_header() {
    FileParts p;
    p.header[0] = "Trimmed";
    p.image = pattern_image(9);
    return p.text();
}
std::string short_file() {
    FileParts p;
    p.image = pattern_image(9);
    std::string t = p.text();
    return t.substr(0, t.size() / 2);
}
// Everything before the last byte is valid, so the error shows up only at the very end. A loader
// that stored bytes while reading would already have changed the program by then.
std::string bad_hex() {
    FileParts p;
    p.header[0] = std::string("Bad hex").append(23, ' ');
    p.image = pattern_image(9);
    std::string t = p.text();
    t[t.size() - 4] = 'X';  // the high digit of the last byte
    return t;
}

const BadFileCase BAD_FILES[] = {
    {"header lines trimmed", "BAD.ROM", trimmed_header},
    {"short file", "BAD.ROM", short_file},
    {"bad hex digit", "BAD.ROM", bad_hex},
    {"missing file", "OTHER.ROM", nullptr},
};

TEST_F(LoadScreenTest, ABadFileGivesLoadErrorAndChangesNothing) {
    for (const auto& c : BAD_FILES) {
        SCOPED_TRACE(c.what);
        clear_directory();
        // The missing-file case still needs some file on disk: with an empty directory the picker
        // would take NONAME without asking, and BAD could not be typed.
        write_file(c.name, c.make ? c.make() : FileParts().text());
        start_new_program();
        set_header_text(program_header.name, "Before");
        std::vector<uint8_t> pattern = pattern_image(1);
        std::memcpy(radio_image, pattern.data(), IMAGE_SIZE);
        // Taken once the name and the image hold recognisable contents, so a partial load would
        // show as a difference.
        auto before = ProgramSnapshot::take();
        screen->snapshots.clear();
        Keys k;
        k << KEY_ENTER;
        if (c.make)
            k << KEY_ENTER;
        else
            k << KEY_F2 << "BAD     ";  // typed: a name with no file
        // 'x' is the key that ends the error message; Esc then leaves the screen, which stays open
        // after a failed load.
        k << "y" << 'x' << KEY_ESC;
        ASSERT_TRUE(run_load(k));
        EXPECT_TRUE(was_shown(LOAD_ERROR));
        EXPECT_EQ(ProgramSnapshot::take(), before);
        EXPECT_EQ(text(5, 8, 15), std::string(15, ' '));
        EXPECT_EQ(text(2, 22, 40), std::string(40, ' '));
        EXPECT_EQ(base_name(), "BAD     ");  // the choice itself is kept, for SAVE
        EXPECT_EQ(program_file_named, 1);
    }
}

TEST_F(LoadScreenTest, NoAtTheQuestionLoadsNothing) {
    write_file("ONE.ROM", FileParts().text());
    auto before = ProgramSnapshot::take();
    Keys k;
    // After "n" the screen stays open, so a further Esc is needed to leave it.
    k << KEY_ENTER << KEY_ENTER << "n" << KEY_ESC;
    ASSERT_TRUE(run_load(k));
    EXPECT_EQ(ProgramSnapshot::take(), before);
    EXPECT_EQ(base_name(), "ONE     ");
}

TEST_F(LoadScreenTest, AFileNamedInAnyCaseIsFound) {
    FileParts p;
    p.header[0] = std::string("Lower case file").append(15, ' ');
    p.image = pattern_image(4);
    write_file("mixed.Rom", p.text());
    Keys k;
    // The typed name is folded to MIXED.ROM, which matches no file exactly; the load succeeds only
    // if the search ignores case.
    k << KEY_ENTER << KEY_F2 << "mixed" << KEY_ENTER << "y" << KEY_ESC;
    ASSERT_TRUE(run_load(k));
    EXPECT_EQ(std::string(program_header.program_file_name), "MIXED.ROM");
    EXPECT_EQ(header_text(program_header.name), p.header[0]);
    EXPECT_EQ(image(), p.image);
}

TEST_F(LoadScreenTest, OfTwoNamesDifferingInCaseThePickedOneLoads) {
    for (const char* name : {"AB.ROM", "ab.rom"}) {
        FileParts p;
        p.header[0] = std::string(name).append(30 - std::strlen(name), ' ');
        // Marked with 1, so family D does not stop at its warning, for which the keys below hold
        // no answer.
        p.image[0x3E] = 1;
        write_file(name, p.text());
    }
    // Where case is ignored, the second write went into the first file and one name is left.
    if (platform::find_files_with_extension(".ROM").size() < 2)
        GTEST_SKIP() << "this file system keeps no two names that differ in case alone (Windows)";
    Keys k;
    k << KEY_ENTER << KEY_DOWN << KEY_ENTER << "y" << KEY_ESC;
    ASSERT_TRUE(run_load(k));
    EXPECT_EQ(base_name(), "ab      ");
    // The header text tells which file was read. A search by name without regard to case could
    // have opened AB.ROM instead.
    EXPECT_EQ(header_text(program_header.name).substr(0, 6), "ab.rom");
}

struct KindCase {
    const char* what;
    uint8_t marker;
    const char* answer;  // to the warning, in family D
    bool asked_in_d;
    bool loaded_in_d;
};

// The marker goes into image byte 0x3E. With 1 family D loads at once; with 0 or 2 it asks first,
// and anything but yes leaves the program alone. Family A loads all four without asking.
const KindCase KIND_CASES[] = {
    {"marked data, no question", 1, "", false, true},
    {"other data, yes", 0, "y", true, true},
    {"other data, no", 0, "n", true, false},
    {"other data, Esc", 2, "\x1b", true, false},
};

TEST_F(LoadScreenTest, DataOfTheOtherFamily) {
    for (const auto& c : KIND_CASES) {
        SCOPED_TRACE(c.what);
        start_new_program();
        // A fill unlike the file's pattern makes an unwanted load visible.
        std::memset(radio_image, 0x55, IMAGE_SIZE);
        auto before = ProgramSnapshot::take();
        FileParts p;
        p.header[0] = std::string("Kind").append(26, ' ');
        p.image = pattern_image(6);
        p.image[0x3E] = c.marker;
        write_file("KIND.ROM", p.text());
        // Drops the screens of the previous case, so a warning shown there is not counted here.
        screen->snapshots.clear();
        Keys k;
        k << KEY_ENTER << KEY_ENTER << "y";
        // The answer is scripted only where the question appears; otherwise the screen itself
        // would receive that key.
        if (family::IS_D && c.asked_in_d) {
            if (c.answer[0] == 0x1b)
                k << KEY_ESC;
            else
                k << c.answer;
        }
        k << KEY_ESC;
        ASSERT_TRUE(run_load(k));
        bool asked = family::IS_D && c.asked_in_d;
        bool loaded = family::IS_A || c.loaded_in_d;
        EXPECT_EQ(was_shown(EA_WARNING), asked);
        if (loaded) {
            EXPECT_EQ(image(), p.image);
            EXPECT_EQ(header_text(program_header.name), p.header[0]);
        } else {
            EXPECT_EQ(ProgramSnapshot::take(), before);
            EXPECT_EQ(text(5, 8, 15), std::string(15, ' '));
        }
        EXPECT_EQ(base_name(), "KIND    ");
    }
}

TEST_F(LoadScreenTest, EscLeavesTheScreen) {
    write_file("ONE.ROM", FileParts().text());
    // Esc on the FILE NAME item, in the picker and at the question: a single press leaves the
    // whole screen from all three places.
    for (const auto& keys : {K({KEY_ESC}), K({KEY_ENTER, KEY_ESC}), K({KEY_ENTER, KEY_ENTER, KEY_ESC})}) {
        Keys k;
        k.words = keys;
        EXPECT_TRUE(run_load(k));
    }
}

}  // namespace
