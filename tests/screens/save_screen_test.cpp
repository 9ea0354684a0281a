// SAVE PROGRAM TO DISK driven by keys.
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "screens/save_load.hpp"
#include "storage/storage_fixture.hpp"

using namespace storage_testing;

namespace {

// Drives the SAVE PROGRAM TO DISK screen with scripted keys and checks the file it writes, the
// messages it shows and what it keeps for the next visit. A typical test edits some items, moves
// down to SAVE FILE, answers the question and then reads the directory and the file back.
// program_file_named links the visits: while it is 0 the screen starts again from NONAME with
// blank texts, and once a name has been edited the name and texts stay. The failure tests also
// demand that an older file survives and that nothing extra is left in the directory.
const std::string BLANKS(30, ' ');
const char INSUFFICIENT_SPACE[] = "INSUFFICIENT DISK SPACE !! Press any key to continue ...";
const char INVALID_NAME[] = "FILE NAME IS AN INVALID PASS. Press any key to continue ...";

class SaveScreenTest : public StorageTest {
protected:
    // From FILE NAME down to SAVE FILE, then yes.
    static Keys save_keys() { return std::move(Keys().times(5, KEY_DOWN) << KEY_ENTER << "y"); }
    // True means the screen was left, by a completed save or by Esc; false means it still waited
    // for a key when the script ended.
    bool run_save(const Keys& k) {
        script(k.words);
        return run([] { save_program(); });
    }
    // Splits at CR LF and drops whatever follows the last one: "a\r\nb\r\n" gives two lines,
    // "a\r\nb" gives one. The line counts in the tests therefore also prove that the last line is
    // terminated.
    static std::vector<std::string> file_lines(const std::string& bytes) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(bytes.substr(start, end - start));
        return lines;
    }
};

TEST_F(SaveScreenTest, DrawsItsLabelsAndTheNameOfANewProgram) {
    script({});
    EXPECT_FALSE(run([] { save_program(); }));
    EXPECT_EQ(text(50, 1, 22), "SAVE PROGRAM TO DISK  ");
    EXPECT_EQ(text(1, 2, 16), "  Selcall Data :");
    const struct { int row; const char* label; } labels[] = {
        {5, "FILE NAME      :"}, {7, "NAME           :"}, {9, "ADDRESS        :"},
        {12, "TELEPHONE      :"}, {14, "COMMENT        :"}, {19, "SAVE FILE       "},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label);
        EXPECT_EQ(text(18, l.row, 16), l.label);
        // The cursor starts on FILE NAME in row 5, so that label alone is highlighted.
        EXPECT_EQ(attr(18, l.row), l.row == 5 ? attr_select : attr_normal);
    }
    EXPECT_EQ(text(35, 5, 8), "NONAME  ");
    EXPECT_EQ(text(2, 25, 23), "Esc = Back To Main Menu");
}

TEST_F(SaveScreenTest, ANeverNamedProgramSavesAsNoname) {
    ASSERT_TRUE(run_save(save_keys()));
    std::string bytes = read_file("NONAME.ROM");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
    auto lines = file_lines(bytes);
    // Nine header lines and 128 image lines of 16 bytes.
    ASSERT_EQ(lines.size(), 137u);
    EXPECT_EQ(lines[0], "2026/12/22                    ");
    // One line for the name, two for the address, one for the telephone and four for the comment,
    // all blank but still 30 characters wide.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], BLANKS) << "line " << i + 1;
    // The file holds the image as encoding left it; the end of a new
    // program's image is never written by it.
    FileParts parts;
    // Read after the save, since encoding changes radio_image on the way to the file.
    parts.image.assign(radio_image, radio_image + IMAGE_SIZE);
    auto image_lines = parts.image_lines();
    for (int i = 0; i < IMAGE_LINES; ++i) EXPECT_EQ(lines[static_cast<size_t>(9 + i)], image_lines[static_cast<size_t>(i)]);
    EXPECT_EQ(lines[136], "FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF");
    // Saving under the default name does not count as naming the program.
    EXPECT_EQ(program_file_named, 0);
}

struct NameCase {
    const char* what;
    std::vector<KeyWord> typed;  // in the FILE NAME editor
    const char* shown;
    const char* file;
};

// Typing replaces characters in place, so AB over NONAME leaves ABNAME. Eight characters fill the
// field and end the editor without Enter. A leading blank cuts the file name to nothing, which
// gives NONAME.ROM although the field shows " XYAME".
const NameCase NAME_CASES[] = {
    {"AB typed over NONAME", testing_support::keys("AB\r"), "ABNAME  ", "ABNAME.ROM"},
    {"AB and six blanks", testing_support::keys("AB      "), "AB      ", "AB.ROM"},
    {"eight characters", testing_support::keys("ABCDEFGH"), "ABCDEFGH", "ABCDEFGH.ROM"},
    {"leading blank", testing_support::keys(" XY\r"), " XYAME  ", "NONAME.ROM"},
    {"lower case folded", testing_support::keys("ab\r"), "ABNAME  ", "ABNAME.ROM"},
    {"Esc keeps the old name", {KEY_ESC}, "NONAME  ", "NONAME.ROM"},
};

TEST_F(SaveScreenTest, TheFileNameIsTheBaseNameUpToItsFirstBlank) {
    for (const auto& c : NAME_CASES) {
        SCOPED_TRACE(c.what);
        clear_directory();
        // Makes the screen offer NONAME again. With the flag left at 1, the next case would type
        // over the name from the case before.
        program_file_named = 0;
        Keys k;
        k << KEY_ENTER;
        k.words.insert(k.words.end(), c.typed.begin(), c.typed.end());
        k << KEY_ESC;  // leave without saving, to look at the screen
        script(k.words);
        ASSERT_TRUE(run([] { save_program(); }));
        EXPECT_EQ(text(35, 5, 8), c.shown);
        // Holds for the Esc case as well: opening the editor is enough to mark the program as
        // named.
        EXPECT_EQ(program_file_named, 1);
        EXPECT_EQ(std::string(program_header.program_file_name), c.file);

        ASSERT_TRUE(run_save(save_keys()));
        EXPECT_EQ(text(35, 5, 8), c.shown);  // the named program keeps its name
        // Comparing the whole directory also catches a stray second file or a leftover temporary
        // one.
        EXPECT_EQ(directory_entries(), std::vector<std::string>{c.file});
    }
}

TEST_F(SaveScreenTest, TextItemsTakeTheirEntriesOneAfterAnother) {
    Keys k;
    k << KEY_ENTER << "OWNER\r";              // file name
    k << KEY_DOWN << KEY_ENTER << "J. Smith\r";  // name
    k << KEY_DOWN << KEY_ENTER << "1 High St\r" << KEY_ESC;  // address: second entry left
    k << KEY_DOWN << KEY_ENTER << "555 0100\r";  // telephone
    // Esc leaves one entry as it stands and goes on to the next, so the second and fourth comment
    // lines stay blank.
    k << KEY_DOWN << KEY_ENTER << "first\r" << KEY_ESC << "third\r" << KEY_ESC;  // comment
    k << KEY_DOWN << KEY_ENTER << "y";
    ASSERT_TRUE(run_save(k));
    // OWNER covers five of the six letters of NONAME, and the last E remains.
    auto lines = file_lines(read_file("OWNERE.ROM"));
    ASSERT_EQ(lines.size(), 137u);
    // The header lines behind the date, in file order.
    const std::string expected[8] = {"J. Smith", "1 High St", "", "555 0100", "first", "", "third", ""};
    for (int i = 0; i < 8; ++i) {
        std::string e = expected[i];
        e.resize(30, ' ');
        EXPECT_EQ(lines[static_cast<size_t>(1 + i)], e) << "line " << i + 2;
    }
    EXPECT_EQ(text(35, 7, 30), lines[1]);
    // COMMENT starts in row 14, so its third entry is in row 16; in the file it is line index 7.
    EXPECT_EQ(text(35, 16, 30), lines[7]);
}

TEST_F(SaveScreenTest, TextsOfAnUnnamedProgramAreNotKept) {
    Keys k;
    k << KEY_DOWN << KEY_ENTER << "Someone\r" << KEY_ESC;
    ASSERT_TRUE(run_save(k));
    // The text outlives the visit in which it was typed. It is the next opening of the screen that
    // blanks it, because the program has no name.
    EXPECT_EQ(header_text(program_header.name).substr(0, 7), "Someone");
    script({});
    run([] { save_program(); });
    EXPECT_EQ(header_text(program_header.name), BLANKS);
    EXPECT_EQ(text(35, 7, 30), BLANKS);
}

TEST_F(SaveScreenTest, ANamedProgramShowsItsTextsAgain) {
    Keys k;
    // The same steps as for an unnamed program, with the file name edited first; that edit alone
    // makes the text stay.
    k << KEY_ENTER << "KEPT\r" << KEY_DOWN << KEY_ENTER << "Someone\r" << KEY_ESC;
    ASSERT_TRUE(run_save(k));
    script({});
    run([] { save_program(); });
    EXPECT_EQ(text(35, 5, 8), "KEPTME  ");
    EXPECT_EQ(text(35, 7, 7), "Someone");
}

TEST_F(SaveScreenTest, CursorStopsAtTheEnds) {
    Keys k;
    // With wrapping, three steps up through the six items would land on TELEPHONE, and TOP would
    // not reach the file name.
    k.times(3, KEY_UP) << KEY_ENTER << "TOP\r";  // still on FILE NAME
    // Five steps are enough to reach SAVE FILE; the other four must have no effect.
    k.times(9, KEY_DOWN) << KEY_ENTER << "n";     // SAVE FILE, answered no
    k << KEY_ESC;
    ASSERT_TRUE(run_save(k));
    EXPECT_EQ(std::string(program_header.program_file_name), "TOPAME.ROM");
    EXPECT_TRUE(directory_entries().empty());
}

TEST_F(SaveScreenTest, EscAtTheQuestionLeavesWithoutSaving) {
    Keys k = save_keys();
    // Replaces the final "y". No second Esc follows, so this one has to leave the screen as well
    // as decline the save.
    k.words.back() = KEY_ESC;
    ASSERT_TRUE(run_save(k));
    EXPECT_TRUE(directory_entries().empty());
}

struct FailureCase {
    const char* what;
    const char* name_keys;
    platform::ReplaceFault fault;
    const char* message;
};

// OLD over NONAME gives OLDAME, the file that already exists. A full disk has its own message; a
// bad name, a failed create and a refused rename share the other one.
const FailureCase FAILURES[] = {
    {"name with a slash", "A/B\r", platform::ReplaceFault::none, INVALID_NAME},
    {"file cannot be created", "OLD\r", platform::ReplaceFault::create, INVALID_NAME},
    {"disk fills while writing", "OLD\r", platform::ReplaceFault::write_no_space, INSUFFICIENT_SPACE},
    {"rename refused", "OLD\r", platform::ReplaceFault::rename, INVALID_NAME},
};

TEST_F(SaveScreenTest, AFailedSaveShowsItsMessageAndStays) {
    // With this directory present, A/BAME.ROM would be a path that can be created, so the refusal
    // has to come from the name itself.
    std::filesystem::create_directory("A");
    const std::string old = "old contents";
    for (const auto& c : FAILURES) {
        SCOPED_TRACE(c.what);
        write_file("OLDAME.ROM", old);
        // Brings NONAME back into the field; without it OLD would be typed over the previous
        // case's name.
        program_file_named = 0;
        screen->snapshots.clear();
        platform::inject_replace_fault_for_tests(c.fault);
        Keys k;
        k << KEY_ENTER << c.name_keys;
        k.times(5, KEY_DOWN) << KEY_ENTER << "y" << 'x';  // the key that ends the message
        script(k.words);
        // There is no Esc in the script, so false shows that the screen stayed open once the
        // message was gone.
        EXPECT_FALSE(run([] { save_program(); }));  // still on the screen, waiting
        EXPECT_TRUE(was_shown(c.message));
        EXPECT_EQ(text(2, 22, 20), std::string(20, ' '));
        EXPECT_EQ(read_file("OLDAME.ROM"), old);
        EXPECT_TRUE(std::filesystem::is_empty("A"));
        // No partly written file may remain beside the old one.
        EXPECT_EQ(directory_entries(), (std::vector<std::string>{"A", "OLDAME.ROM"}));
        EXPECT_EQ(program_file_named, 1);
    }
}

TEST_F(SaveScreenTest, AWriteProtectedFileShowsInvalidPathAndIsKept) {
    write_file("KEEP.ROM", "old contents");
    // On POSIX systems a rename can replace a read-only file, so a save that writes elsewhere and
    // renames must check for this itself.
    std::filesystem::permissions("KEEP.ROM", std::filesystem::perms(0444));
    Keys k;
    k << KEY_ENTER << "KEEP    ";
    k.times(5, KEY_DOWN) << KEY_ENTER << "y" << 'x' << KEY_ESC;
    ASSERT_TRUE(run_save(k));
    EXPECT_TRUE(was_shown(INVALID_NAME));
    EXPECT_EQ(read_file("KEEP.ROM"), "old contents");
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"KEEP.ROM"});
}

// A name that stands for a read-only file through a link is as read-only as
// the file: message 21, and both the file and the link stay as they were.
TEST_F(SaveScreenTest, ALinkToAReadOnlyFileShowsInvalidPathAndIsKept) {
    namespace fs = std::filesystem;
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        clear_directory();
        // The target sits in a subdirectory, so the listing of the current one shows just the link
        // and "keep".
        fs::create_directory("keep");
        write_file("keep/TARGET.ROM", "old contents");
        fs::permissions("keep/TARGET.ROM", fs::perms(0444));
        // The overloads with an error code report a missing feature here instead of throwing,
        // which lets the test skip that kind of link.
        std::error_code made;
        if (symbolic)
            fs::create_symlink("keep/TARGET.ROM", "LNK.ROM", made);
        else
            fs::create_hard_link("keep/TARGET.ROM", "LNK.ROM", made);
        // Windows' C runtime makes no symbolic links: nothing to try there.
        if (made == std::errc::function_not_supported || made == std::errc::operation_not_supported) {
            fs::permissions("keep/TARGET.ROM", fs::perms::owner_all);
            continue;
        }
        ASSERT_FALSE(made) << made.message();
        screen->snapshots.clear();
        Keys k;
        k << KEY_ENTER << "LNK     ";
        k.times(5, KEY_DOWN) << KEY_ENTER << "y" << 'x' << KEY_ESC;
        ASSERT_TRUE(run_save(k));
        EXPECT_TRUE(was_shown(INVALID_NAME));
        EXPECT_EQ(read_file("keep/TARGET.ROM"), "old contents");
        // A rename over a symbolic link would leave an ordinary file in its place.
        EXPECT_EQ(fs::is_symlink("LNK.ROM"), symbolic);
        // For a hard link this is the check that counts: replacing the name would leave TARGET.ROM
        // intact but give LNK.ROM new contents.
        EXPECT_EQ(read_file("LNK.ROM"), "old contents");
        EXPECT_EQ(directory_entries(), (std::vector<std::string>{"LNK.ROM", "keep"}));
        // Makes the file writable again before the next clear_directory, since Windows refuses to
        // delete read-only files.
        fs::permissions("keep/TARGET.ROM", fs::perms::owner_all);
    }
}

// A nearly full disk: a file can still be saved over one of the same name.
TEST_F(SaveScreenTest, ANearlyFullDiskStillTakesASaveOverAFileOfTheSameName) {
    // As large as a program file, so the room it takes is enough for the new contents. In FAILURES
    // the same fault over a 12-byte file ends in the message.
    write_file("X.ROM", std::string(PROGRAM_FILE_SIZE, 'o'));
    platform::set_free_space_for_tests(4096);
    platform::inject_replace_fault_for_tests(platform::ReplaceFault::write_no_space);
    Keys k;
    k << KEY_ENTER << "X       ";
    k.times(5, KEY_DOWN) << KEY_ENTER << "y";
    // The script holds no key to end a message, so an error here would leave run() waiting and
    // give false.
    ASSERT_TRUE(run_save(k)) << "back to the main menu";
    EXPECT_FALSE(was_shown(INSUFFICIENT_SPACE));
    EXPECT_EQ(read_file("X.ROM").substr(0, 10), "2026/12/22");
    EXPECT_EQ(read_file("X.ROM").size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"X.ROM"});
}

TEST_F(SaveScreenTest, NoRoomForANewFileShowsInsufficientSpace) {
    // Far less than a program file needs, and no file of that name exists whose room could be
    // used.
    platform::set_free_space_for_tests(100);
    Keys k = save_keys();
    k << 'x' << KEY_ESC;
    ASSERT_TRUE(run_save(k));
    EXPECT_TRUE(was_shown(INSUFFICIENT_SPACE));
    EXPECT_TRUE(directory_entries().empty());
}

TEST_F(SaveScreenTest, SavingTwiceLeavesOneFileOfTheSecondSave) {
    // Longer than a program file, so a save that wrote over it without shortening it would leave
    // z's at the end.
    write_file("NONAME.ROM", std::string(9000, 'z'));
    ASSERT_TRUE(run_save(save_keys()));
    Keys k;
    k << KEY_DOWN << KEY_ENTER << "Second\r";
    k.times(4, KEY_DOWN) << KEY_ENTER << "y";
    program_file_named = 1;  // keep the texts typed from now on
    ASSERT_TRUE(run_save(k));
    std::string bytes = read_file("NONAME.ROM");
    EXPECT_EQ(bytes.size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
    // The date line takes 30 characters and CR LF, so the name starts at offset 32.
    EXPECT_EQ(bytes.substr(32, 6), "Second");
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"NONAME.ROM"});
}

}  // namespace
