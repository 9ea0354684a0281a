// The program file on disk: its exact bytes, reading with its checks, and
// replacing a file whole.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "image/model.hpp"
#include "platform/terminal.hpp"
#include "storage/storage_fixture.hpp"

using namespace storage_testing;

namespace {

// Works on the global program that write_program_file saves: its name, header texts and image.
// StorageTest puts each test into a directory of its own, so bare names such as ABC.ROM land
// there.
class ProgramFileTest : public StorageTest {
protected:
    // The field is filled with blanks first, so that a short name leaves no letters of a longer
    // earlier one; a base beyond BASE_NAME_LENGTH is cut. derive_program_file_name takes no
    // argument, so the base name must be complete before it runs.
    void name_file(const char* base) {
        std::memset(program_header.program_base_name, ' ', BASE_NAME_LENGTH);
        std::memcpy(program_header.program_base_name, base, std::min<size_t>(std::strlen(base), BASE_NAME_LENGTH));
        program_header.program_base_name[BASE_NAME_LENGTH] = '\0';
        derive_program_file_name();
        program_file_named = 1;
    }
    void set_texts(const std::string& tag) {
        for (int i = 0; i < HEADER_TEXT_LINES; ++i)
            set_header_text(*header_text_line(program_header, i), tag + " line " + std::to_string(i + 2));
    }
    static void set_image(const std::vector<uint8_t>& image) { std::memcpy(radio_image, image.data(), IMAGE_SIZE); }
};

// Compares the saved file with one that FileParts builds on its own. The date and eight texts of
// 30 characters plus CR LF give 9 * 32 = 288 bytes, 128 image lines give 128 * 49 = 6272, together
// 6560.
TEST_F(ProgramFileTest, WritesTheExactBytesOfTheFormat) {
    name_file("ABC");
    set_texts("Owner");
    auto image = pattern_image();
    set_image(image);
    ASSERT_EQ(write_program_file(), 0);

    FileParts expected;
    expected.date = "2026/12/22                    ";
    for (int i = 0; i < HEADER_TEXT_LINES; ++i) expected.header[static_cast<size_t>(i)] = header_text(*header_text_line(program_header, i));
    expected.image = image;
    std::string bytes = read_file("ABC.ROM");
    EXPECT_EQ(bytes.size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
    EXPECT_EQ(bytes, expected.text());
    // Written out by hand, so this line does not rest on FileParts: 16 digit pairs, 15 commas and
    // CR LF are 49 characters. The last line starts at byte 2032, where the pattern gives 2032 * 7
    // + 3 = 14227, low byte 0x93.
    EXPECT_EQ(bytes.substr(bytes.size() - 49), "93,9A,A1,A8,AF,B6,BD,C4,CB,D2,D9,E0,E7,EE,F5,FC\r\n");
}

// Sets no image, so the file shows the one the fixture starts with. The image begins at 9 * 32 =
// 288; offset 32 is the first header text.
TEST_F(ProgramFileTest, ErasedImageIsWrittenAsFF) {
    name_file("NONAME");
    reset_program_header();
    ASSERT_EQ(write_program_file(), 0);
    std::string bytes = read_file("NONAME.ROM");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
    EXPECT_EQ(bytes.substr(9 * 32, 49), "FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF,FF\r\n");
    EXPECT_EQ(bytes.substr(32, 32), std::string(30, ' ') + "\r\n");
}

// Reading fills loaded_program and leaves program_header alone, so the texts of the file can be
// compared with those still in place.
TEST_F(ProgramFileTest, ReadingAcceptsWhatWritingWrote) {
    name_file("ROUND");
    set_texts("Round trip");
    auto image = pattern_image(5);
    set_image(image);
    ASSERT_EQ(write_program_file(), 0);
    ASSERT_EQ(read_program_file(), 0);
    EXPECT_EQ(header_text(loaded_program.date), "2026/12/22                    ");
    for (int i = 0; i < HEADER_TEXT_LINES; ++i)
        EXPECT_EQ(header_text(loaded_program.lines[i]), header_text(*header_text_line(program_header, i)));
    EXPECT_EQ(std::vector<uint8_t>(loaded_program.image, loaded_program.image + IMAGE_SIZE), image);
}

// The file format draws nothing: the caller hears when the text is in, once,
// and only for a file that could be read.
TEST_F(ProgramFileTest, ReadingDrawsNothingAndTellsTheCallerOnceTheTextIsIn) {
    name_file("QUIET");
    ASSERT_EQ(write_program_file(), 0);
    // calls is how often the callback must run: once for the file saved above, not at all for the
    // missing one.
    struct Case {
        const char* base;
        int result, calls;
    } cases[] = {{"QUIET", 0, 1}, {"ABSENT", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        name_file(c.base);
        platform::clear_screen();
        int calls = 0;
        EXPECT_EQ(read_program_file([&] { ++calls; }), c.result);
        EXPECT_EQ(calls, c.calls);
        for (int y = 1; y <= platform::SCREEN_ROWS; ++y) EXPECT_EQ(row(y), std::string(80, ' ')) << "row " << y;
    }
}

// Reading leaves the program alone; only taking the file changes it.
TEST_F(ProgramFileTest, ReadingChangesNothingUntilTaken) {
    // Text and image differ from the program in memory, so a read that wrote into the live program
    // would change the snapshot. loaded_program is not part of the snapshot.
    FileParts parts;
    parts.header[0] = "New owner                     ";
    parts.image = pattern_image(2);
    write_file("NEW.ROM", parts.text());
    name_file("NEW");
    auto before = ProgramSnapshot::take();
    ASSERT_EQ(read_program_file(), 0);
    EXPECT_EQ(ProgramSnapshot::take(), before);
    accept_loaded_program();
    EXPECT_EQ(header_text(program_header.name), "New owner                     ");
    EXPECT_EQ(header_text(loaded_date), parts.date);
    EXPECT_EQ(std::vector<uint8_t>(radio_image, radio_image + IMAGE_SIZE), parts.image);
}

// One file content and whether the reader must take it. make is a plain function pointer, so the
// lambdas in the table can capture nothing; the content is built when the test calls it.
struct ReadCase {
    const char* what;
    std::string (*make)();
    bool good;
};

std::string good_text() { return FileParts().text(); }

// One byte less on each of the 9 + 128 lines makes the file 137 bytes shorter, so a reader that
// went by file size or fixed offsets would refuse it.
std::string lf_only() {
    FileParts p;
    p.line_end = "\n";
    return p.text();
}

// Replaces one image line, counted from 0 to 127, by the text as it stands. The text brings no
// line end and may have any length, which is how cases get lines of 46 or 48 characters.
std::string with_image_line(int line, const std::string& text) {
    FileParts p;
    std::string out = p.date + p.line_end;
    for (const auto& h : p.header) out += h + p.line_end;
    auto lines = p.image_lines();
    lines[static_cast<size_t>(line)] = text;
    for (const auto& l : lines) out += l + p.line_end;
    return out;
}

// Swaps the two digits of image byte 0 and keeps the rest, so two characters leave the line at 47
// and only the digits themselves are on trial.
std::string first_image_byte(const std::string& digits) {
    return with_image_line(0, digits + FileParts().image_lines()[0].substr(2));
}

// An image line has 47 characters, so 46 and 48 zeros miss by one either way; 47 zeros with one
// semicolon pass, as what stands between the digit pairs is not checked. Offset 2000 lies in the
// image: 2000 - 288 = 34 * 49 + 46. Cutting 3 bytes takes CR LF and one digit. The colon follows 9
// in ASCII and catches a range check that is one too wide. \x80 stands in a literal of its own
// because the escape would otherwise take in the 0.
const ReadCase READ_CASES[] = {
    {"CR LF lines", good_text, true},
    {"LF-only lines", lf_only, true},
    {"Ctrl-Z after the last line", [] { return good_text() + "\x1A"; }, true},
    {"anything after Ctrl-Z", [] { return good_text() + "\x1Agarbage\r\nmore"; }, true},
    {"stray CRs inside lines", [] { return "\r" + good_text().insert(100, "\r\r"); }, true},
    {"last line without its line end", [] { auto t = good_text(); return t.substr(0, t.size() - 2); }, true},
    {"lines beyond the 128th", [] { return good_text() + "00,11\r\nnot hex at all\r\n"; }, true},
    {"lower-case hex digits", [] { return first_image_byte("fe"); }, true},
    {"other separators", [] { return with_image_line(3, std::string(47, '0').replace(2, 1, ";")); }, true},
    {"empty file", [] { return std::string(); }, false},
    {"header line trimmed of its blanks",
     [] { FileParts p; p.header[0] = "Owner"; return p.text(); }, false},
    {"header line one too long", [] { FileParts p; p.header[7] += "x"; return p.text(); }, false},
    {"date line one short", [] { FileParts p; p.date.pop_back(); return p.text(); }, false},
    {"header only", [] { auto t = good_text(); return t.substr(0, 9 * 32); }, false},
    {"127 image lines", [] { auto t = good_text(); return t.substr(0, t.size() - 49); }, false},
    {"last line one short", [] { auto t = good_text(); return t.substr(0, t.size() - 3); }, false},
    {"Ctrl-Z inside the image", [] { auto t = good_text(); t[2000] = 0x1A; return t; }, false},
    {"image line one short", [] { return with_image_line(10, std::string(46, '0')); }, false},
    {"image line one too long", [] { return with_image_line(10, std::string(48, '0')); }, false},
    {"letter G for a hex digit", [] { return first_image_byte("FG"); }, false},
    {"blank for a hex digit", [] { return first_image_byte(" F"); }, false},
    {"byte 0x80 for a hex digit", [] { return first_image_byte("\x80" "0"); }, false},
    {"digit in the last byte of the last line",
     [] { return with_image_line(127, FileParts().image_lines()[0].substr(0, 45) + "F:"); }, false},
};

TEST_F(ProgramFileTest, ReadingTakesOnlyWellFormedFiles) {
    for (const auto& c : READ_CASES) {
        SCOPED_TRACE(c.what);
        write_file("CASE.ROM", c.make());
        name_file("CASE");
        EXPECT_EQ(read_program_file(), c.good ? 0 : -1);
    }
}

// Being accepted would not show a wrong value: fe has to give 15 * 16 + 14 = 254, and A9 mixes a
// letter with a decimal digit to give 169.
TEST_F(ProgramFileTest, HexDigitsOfEitherCaseGiveTheirValues) {
    write_file("HEX.ROM", first_image_byte("fe"));
    name_file("HEX");
    ASSERT_EQ(read_program_file(), 0);
    EXPECT_EQ(loaded_program.image[0], 0xFE);
    write_file("HEX.ROM", first_image_byte("A9"));
    ASSERT_EQ(read_program_file(), 0);
    EXPECT_EQ(loaded_program.image[0], 0xA9);
}

// A missing file, a folder and a pipe each give -1. Opening a pipe for reading normally blocks
// until someone opens it for writing, so a plain open would hang the test here, not fail it.
TEST_F(ProgramFileTest, ReadingFailsForWhatIsNoFile) {
    name_file("GONE");
    EXPECT_EQ(read_program_file(), -1);
    std::filesystem::create_directory("DIR.ROM");
    name_file("DIR");
    EXPECT_EQ(read_program_file(), -1);
    ASSERT_EQ(mkfifo("PIPE.ROM", 0600), 0);  // must not wait for a writer
    name_file("PIPE");
    EXPECT_EQ(read_program_file(), -1);
}

// name_file asks for LOWER.ROM while the disk holds lower.rom. The read has to find it and the
// save has to go to that same entry; a second entry would mean that the save looked for the exact
// name.
TEST_F(ProgramFileTest, NamesAreFoundWhateverTheCaseOfTheirLetters) {
    write_file("lower.rom", FileParts().text());
    name_file("LOWER");
    EXPECT_EQ(read_program_file(), 0);
    set_texts("Saved");
    ASSERT_EQ(write_program_file(), 0);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"lower.rom"});
    EXPECT_EQ(read_file("lower.rom").substr(32, 11), "Saved line ");
}

// 10000 bytes against the 6560 of a program file: overwriting without cutting would leave 3440 old
// bytes at the end. The second save goes over a file that a save made.
TEST_F(ProgramFileTest, SavingReplacesALongerFileWhole) {
    write_file("LONG.ROM", std::string(10000, 'x'));
    name_file("LONG");
    ASSERT_EQ(write_program_file(), 0);
    set_texts("Second");
    ASSERT_EQ(write_program_file(), 0);
    std::string bytes = read_file("LONG.ROM");
    EXPECT_EQ(bytes.size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
    EXPECT_EQ(bytes.substr(32, 13), "Second line 2");
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"LONG.ROM"});
}

// A file put in place of another starts with a mode of its own, so the save has to carry 0640
// over.
TEST_F(ProgramFileTest, ReplacementKeepsThePermissionsOfTheOldFile) {
    write_file("PERM.ROM", "old");
    std::filesystem::permissions("PERM.ROM", std::filesystem::perms(0640));
    name_file("PERM");
    ASSERT_EQ(write_program_file(), 0);
    EXPECT_EQ(std::filesystem::status("PERM.ROM").permissions() & std::filesystem::perms::mask,
              std::filesystem::perms(0640));
}

// A write-protected file is neither replaced nor written, whoever saves: a
// file with no write permission is kept off by root too, whom the system
// would let write it. The save fails as a refused open does.
TEST_F(ProgramFileTest, AWriteProtectedFileIsLeftAsItWas) {
    namespace fs = std::filesystem;
    constexpr uid_t NOBODY = 65534;
    struct Case {
        const char* what;
        fs::perms mode;
        bool another_owner;
    } cases[] = {
        {"read-only, 0444", fs::perms(0444), false},
        {"read-only to its owner alone, 0400", fs::perms(0400), false},
        {"another user's read-only file", fs::perms(0444), true},
    };
    const std::string old = "a program kept read-only\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.another_owner && geteuid() != 0) continue;  // only root can give a file away
        clear_directory();
        write_file("KEEP.ROM", old);
        if (c.another_owner) {
            ASSERT_EQ(chown("KEEP.ROM", NOBODY, NOBODY), 0);
        }
        fs::permissions("KEEP.ROM", c.mode);
        // The inode number tells whether the file was swapped for another one with equal content,
        // which comparing bytes could not show.
        struct stat before {};
        ASSERT_EQ(stat("KEEP.ROM", &before), 0);
        name_file("KEEP");
        EXPECT_EQ(write_program_file(), -1);
        struct stat after {};
        ASSERT_EQ(stat("KEEP.ROM", &after), 0);
        EXPECT_EQ(read_file("KEEP.ROM"), old);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(fs::status("KEEP.ROM").permissions() & fs::perms::mask, c.mode);
        EXPECT_EQ(directory_entries(), std::vector<std::string>{"KEEP.ROM"});
        fs::permissions("KEEP.ROM", fs::perms::owner_all);
    }
}

// The replacement is the old file's again: owner, group and mode.
TEST_F(ProgramFileTest, ReplacementKeepsTheOwnerOfTheOldFile) {
    // A new file made by root belongs to root, so a replacement has to be given the old owner and
    // group as well as the mode.
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    constexpr uid_t NOBODY = 65534;
    write_file("OWNED.ROM", "old");
    ASSERT_EQ(chown("OWNED.ROM", NOBODY, NOBODY), 0);
    std::filesystem::permissions("OWNED.ROM", std::filesystem::perms(0664));
    name_file("OWNED");
    ASSERT_EQ(write_program_file(), 0);
    struct stat st {};
    ASSERT_EQ(stat("OWNED.ROM", &st), 0);
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(st.st_gid, NOBODY);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(read_file("OWNED.ROM").size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
}

// Writes the names straight into program_file_name; the counts include the terminator, so the 7
// characters of A/B.ROM take 8 bytes. Folder A exists, so the first save is refused for its name
// and not for want of a folder.
TEST_F(ProgramFileTest, NamesThatLeaveTheDirectoryAreRefused) {
    std::filesystem::create_directory("A");
    std::memcpy(program_header.program_file_name, "A/B.ROM", 8);
    EXPECT_EQ(write_program_file(), -1);
    EXPECT_TRUE(std::filesystem::is_empty("A"));
    std::memcpy(program_header.program_file_name, "/B.ROM", 7);
    EXPECT_EQ(write_program_file(), -1);
}

// Every entry below the test's directory, links as links, sorted.
std::vector<std::string> tree_entries() {
    std::vector<std::string> names;
    // The iterator does not go down into linked folders by default, so a link to keep adds just
    // its own name and the target is not listed twice.
    for (const auto& e : std::filesystem::recursive_directory_iterator("."))
        names.push_back(e.path().lexically_relative(".").string());
    std::sort(names.begin(), names.end());
    return names;
}

// Saving over a name writes the file the name stands for: a symbolic link
// is followed to its file, which is replaced in its own folder, and the link
// stays a link.
TEST_F(ProgramFileTest, SavingOverASymbolicLinkWritesTheFileItNames) {
    namespace fs = std::filesystem;
    const std::string old = "the old program\r\n";
    // Links are made in the order given, and target_exists says whether keep/TARGET.ROM is there
    // beforehand. The cases that must fail have a target too, so that the test can see it stay
    // untouched.
    struct Case {
        const char* what;
        const char* name;                      // saved as
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        bool target_exists;
        int result;
    } cases[] = {
        {"a link into a folder", "LNK", {{"LNK.ROM", "keep/TARGET.ROM"}}, true, 0},
        {"a link found in any case", "LNK", {{"lnk.rom", "keep/TARGET.ROM"}}, true, 0},
        {"an absolute link", "LNK", {{"LNK.ROM", (dir / "keep/TARGET.ROM").string()}}, true, 0},
        {"a chain of links", "A", {{"A.ROM", "B.ROM"}, {"B.ROM", "keep/TARGET.ROM"}}, true, 0},
        {"a link back up a folder", "LNK", {{"LNK.ROM", "keep/../keep/TARGET.ROM"}}, true, 0},
        {"a link to a file not there yet", "LNK", {{"LNK.ROM", "keep/TARGET.ROM"}}, false, 0},
        {"a link to a folder", "LNK", {{"LNK.ROM", "keep"}}, true, -1},
        {"a link into a missing folder", "LNK", {{"LNK.ROM", "gone/TARGET.ROM"}}, true, -1},
        {"a link to itself", "LNK", {{"LNK.ROM", "LNK.ROM"}}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_directory();
        fs::create_directory("keep");
        if (c.target_exists) write_file("keep/TARGET.ROM", old);
        for (const auto& [link, text] : c.links) fs::create_symlink(text, link);
        const std::vector<std::string> before = tree_entries();
        name_file(c.name);
        set_texts("Linked");
        EXPECT_EQ(write_program_file(), c.result);
        for (const auto& [link, text] : c.links) {
            // Stops the test here, because read_symlink below throws for what is no link.
            ASSERT_TRUE(fs::is_symlink(link)) << link << " is still a link";
            EXPECT_EQ(fs::read_symlink(link).string(), text);
        }
        if (c.result == 0) {
            EXPECT_EQ(read_file("keep/TARGET.ROM"), format_program_file());
        } else if (c.target_exists) {
            EXPECT_EQ(read_file("keep/TARGET.ROM"), old);
        }
        std::vector<std::string> expected = before;
        if (!c.target_exists && c.result == 0) {
            expected.push_back("keep/TARGET.ROM");
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(tree_entries(), expected) << "nothing else made, no copy left";
    }
}

// A file under two names is one file: saving under either name changes it
// under both, on the same inode; the room it needs is taken before anything
// of it is overwritten.
TEST_F(ProgramFileTest, SavingOverAHardLinkKeepsTheFileOneFile) {
    using platform::ReplaceFault;
    // old_size decides whether the file must grow: 44 bytes need 6516 more to become 6560, while
    // 6560 and 10000 already have the room. On a full disk the short file must be refused with -2
    // before a byte of it changes.
    struct Case {
        const char* what;
        size_t old_size;
        unsigned mode;
        ReplaceFault fault;
        int result;
    } cases[] = {
        {"a program file", PROGRAM_FILE_SIZE, 0644, ReplaceFault::none, 0},
        {"a longer file", 10000, 0644, ReplaceFault::none, 0},
        {"a shorter file", 44, 0644, ReplaceFault::none, 0},
        {"a shorter file on a full disk", 44, 0644, ReplaceFault::write_no_space, -2},
        {"a read-only file", PROGRAM_FILE_SIZE, 0444, ReplaceFault::none, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_directory();
        const std::string old(c.old_size, 'o');
        write_file("HL2.ROM", old);
        std::filesystem::create_hard_link("HL2.ROM", "HL.ROM");
        std::filesystem::permissions("HL.ROM", std::filesystem::perms(c.mode));
        struct stat before {};
        ASSERT_EQ(stat("HL.ROM", &before), 0);
        name_file("HL");
        set_texts("Hard");
        platform::inject_replace_fault_for_tests(c.fault);
        EXPECT_EQ(write_program_file(), c.result);
        const std::string now = c.result == 0 ? format_program_file() : old;
        EXPECT_EQ(read_file("HL.ROM"), now);
        EXPECT_EQ(read_file("HL2.ROM"), now);
        struct stat after {}, other {};
        ASSERT_EQ(stat("HL.ROM", &after), 0);
        ASSERT_EQ(stat("HL2.ROM", &other), 0);
        // A new file renamed into place would leave HL2.ROM alone on the old inode with a link
        // count of 1. Equal inodes and a count of 2 show that the shared file itself was written.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(other.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(after.st_mode & 07777, static_cast<mode_t>(c.mode));
        EXPECT_EQ(directory_entries(), (std::vector<std::string>{"HL.ROM", "HL2.ROM"}));
        std::filesystem::permissions("HL.ROM", std::filesystem::perms::owner_all);
    }
}

// The number of a process that has ended.
pid_t ended_process() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an ended child stays in the process table and its number still
    // counts as in use.
    waitpid(child, &status, 0);
    return child;
}

// A copy that a save killed midway left beside its file is removed by the
// next save of that file; copies of running processes and other files' are
// not touched.
TEST_F(ProgramFileTest, ASaveRemovesTheCopiesThatEndedSavesLeft) {
    // A copy is named after its file, then .tmp, the process number, a dot and a number. The two
    // copies of the ended process differ in that last number and in length, and both must go;
    // process 1 runs as long as the system does.
    const std::string gone = std::to_string(ended_process());
    const std::string mine = std::to_string(getpid());
    const std::vector<std::string> left_alone = {
        "X.ROM.tmp" + mine + ".3",     // this process's own
        "X.ROM.tmp1.0",                // a running process's
        "Y.ROM.tmp" + gone + ".0",     // another file's
        "X.ROM.tmp" + gone,            // not of the naming
        "X.ROM.tmp" + gone + ".x",
        "X.ROM.tmp" + gone + ".0.ROM",
    };
    write_file("X.ROM", "old");
    write_file("X.ROM.tmp" + gone + ".0", std::string(PROGRAM_FILE_SIZE, 'h'));
    write_file("X.ROM.tmp" + gone + ".17", "half");
    for (const std::string& name : left_alone) write_file(name, "keep");
    name_file("X");
    ASSERT_EQ(write_program_file(), 0);
    std::vector<std::string> expected = left_alone;
    expected.push_back("X.ROM");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directory_entries(), expected);
}

struct FaultCase {
    const char* what;
    platform::ReplaceFault fault;
    int result;
};

// Only the full disk gives -2. The plain create fault ends the save with -1, unlike create_denied
// further down, after which the file is written in place.
const FaultCase FAULTS[] = {
    {"file cannot be created", platform::ReplaceFault::create, -1},
    {"disk fills while writing", platform::ReplaceFault::write_no_space, -2},
    {"write refused", platform::ReplaceFault::write, -1},
    {"flush to disk fails", platform::ReplaceFault::sync, -1},
    {"rename fails", platform::ReplaceFault::rename, -1},
};

TEST_F(ProgramFileTest, AFailedSaveKeepsTheOldFileAsItWas) {
    // These are 44 bytes, fewer than a program file has. A longer old file would let the full-disk
    // case succeed by writing in place, and there would be no failure to look at.
    const std::string old = "the old file, which is longer than nothing\r\n";
    for (const auto& c : FAULTS) {
        SCOPED_TRACE(c.what);
        write_file("KEEP.ROM", old);
        name_file("KEEP");
        platform::inject_replace_fault_for_tests(c.fault);
        EXPECT_EQ(write_program_file(), c.result);
        EXPECT_EQ(read_file("KEEP.ROM"), old);
        EXPECT_EQ(directory_entries(), std::vector<std::string>{"KEEP.ROM"});
    }
}

// A real refusal of the system while writing: the file-size limit.
TEST_F(ProgramFileTest, AWriteTheSystemRefusesKeepsTheOldFile) {
    const std::string old(100, 'o');
    write_file("LIMIT.ROM", old);
    name_file("LIMIT");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit also raises SIGXFSZ, which ends the process by default; with the signal
    // ignored the write fails with EFBIG.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 1000 lies between the 100 bytes of the old file and the 6560 to be written. Only the soft
    // limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int rc = write_program_file();
    // Put back before the checks, because the limit holds for every regular file this process
    // writes, redirected test output included.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(read_file("LIMIT.ROM"), old);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"LIMIT.ROM"});
}

// A directory this user may not write: no second copy can be made beside the
// file, so a file that may be written is written in place; a read-only one
// stays as it was.
TEST_F(ProgramFileTest, AReadOnlyDirectoryGetsAWritableFileWrittenInPlace) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root; the injected faults cover this";
    namespace fs = std::filesystem;
    write_file("RW.ROM", "old");
    write_file("RO.ROM", "old");
    fs::permissions("RO.ROM", fs::perms(0444));
    // Without write permission on the directory no file can be made or renamed in it, while RW.ROM
    // itself can still be opened for writing.
    fs::permissions(dir, fs::perms(0555));
    name_file("RW");
    int written = write_program_file();
    // Formatted while the program is still as it was saved, before name_file changes it.
    std::string expected = format_program_file();
    name_file("RO");
    int refused = write_program_file();
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(read_file("RW.ROM"), expected);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(read_file("RO.ROM"), "old");
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"RO.ROM", "RW.ROM"}));
}

// When no second copy can be made beside the old file (no room on the disk,
// or a directory that may not be written), a file that may be written is
// written in place: over its own blocks, flushed, cut to the program's
// length. A file that would need more room than the disk has is left alone.
TEST_F(ProgramFileTest, WithoutRoomForASecondCopyTheFileIsWrittenInPlace) {
    using platform::ReplaceFault;
    // On a full disk 6560 or 10000 old bytes already hold the room the new content needs, and 44
    // do not. A refused directory says nothing about room, so there the short file may grow.
    struct Case {
        const char* what;
        ReplaceFault fault;
        size_t old_size;
        int result;
    } cases[] = {
        {"disk full, an older save of the same name", ReplaceFault::write_no_space, PROGRAM_FILE_SIZE, 0},
        {"disk full, a longer file", ReplaceFault::write_no_space, 10000, 0},
        {"disk full, a shorter file would need more room", ReplaceFault::write_no_space, 44, -2},
        {"directory may not be written", ReplaceFault::create_denied, PROGRAM_FILE_SIZE, 0},
        {"directory may not be written, a shorter file", ReplaceFault::create_denied, 44, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_directory();
        const std::string old(c.old_size, 'o');
        write_file("X.ROM", old);
        struct stat before {};
        ASSERT_EQ(stat("X.ROM", &before), 0);
        // Less than the 6560 bytes of a program file, which must not stop these saves: the
        // free-space check is for new files only.
        platform::set_free_space_for_tests(4096);
        name_file("X");
        set_texts("New");
        platform::inject_replace_fault_for_tests(c.fault);
        EXPECT_EQ(write_program_file(), c.result);
        EXPECT_EQ(read_file("X.ROM"), c.result == 0 ? format_program_file() : old);
        struct stat after {};
        ASSERT_EQ(stat("X.ROM", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
        EXPECT_EQ(directory_entries(), std::vector<std::string>{"X.ROM"});
    }
}

struct SpaceCase {
    const char* what;
    uint64_t free;
    bool file_exists;
    int result;
};

// 6560 free bytes are just enough and 6559 are not, unless a file is there to overwrite. The low
// 32 bits of 1 << 32 are zero, so a count cut to 32 bits would look like a full disk and give -2.
const SpaceCase SPACE_CASES[] = {
    {"room for the file", PROGRAM_FILE_SIZE, false, 0},
    {"one byte short, new file", PROGRAM_FILE_SIZE - 1, false, -2},
    {"one byte short, file to overwrite", PROGRAM_FILE_SIZE - 1, true, 0},
    // More than 32 bits of free space must not wrap round to little.
    {"exactly 4 GiB free", uint64_t{1} << 32, false, 0},
};

TEST_F(ProgramFileTest, TheFreeSpaceCheckStopsOnlyNewFiles) {
    for (const auto& c : SPACE_CASES) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("SPACE.ROM");
        if (c.file_exists) write_file("SPACE.ROM", "old");
        name_file("SPACE");
        platform::set_free_space_for_tests(c.free);
        EXPECT_EQ(write_program_file(), c.result);
        EXPECT_EQ(exists("SPACE.ROM"), c.file_exists || c.result == 0);
        if (c.result == 0) {
            EXPECT_EQ(read_file("SPACE.ROM").size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
        }
    }
}

// A save killed at any moment leaves the old file or the new one, whole.
TEST_F(ProgramFileTest, ASaveKilledAtAnyPointLeavesAWholeFile) {
    // Generation 0 is saved whole first, so a child killed before its first save is done still
    // leaves a file to read.
    name_file("CRASH");
    set_texts("gen 0");
    set_image(pattern_image(0));
    ASSERT_EQ(write_program_file(), 0);
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    int last_generation = 0;
    for (int generation = 1; generation <= 40; ++generation) {
        SCOPED_TRACE(generation);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child works on its own copy of the memory, so the parent learns of the new texts and
        // image through the file alone. The child saves without end until it is killed.
        if (child == 0) {
            set_texts("gen " + std::to_string(generation));
            set_image(pattern_image(generation));
            for (;;) write_program_file();
        }
        usleep(static_cast<useconds_t>(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        std::string bytes = read_file("CRASH.ROM");
        ASSERT_EQ(bytes.size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
        ASSERT_EQ(read_program_file(), 0);
        std::string name = header_text(loaded_program.lines[0]);
        int found = std::atoi(name.c_str() + 4);
        // The old generation is right when the kill came before a save took effect. The image is
        // then rebuilt from the generation found, so new texts with an old image would fail.
        ASSERT_TRUE(found == last_generation || found == generation) << name;
        auto image = pattern_image(found);
        EXPECT_EQ(std::vector<uint8_t>(loaded_program.image, loaded_program.image + IMAGE_SIZE), image);
        last_generation = found;
    }
    // Asks for program names and not for directory entries: SIGKILL gives a save no chance to
    // remove its copy, so one may still lie there, but it must not be listed as a program.
    EXPECT_EQ(program_file_names(), std::vector<std::string>{"CRASH"});
}

// A signal that ends the programmer in the middle of a save leaves the file
// as it was or as saved, and no half-written copy beside it: the programmer
// itself, on a terminal of its own, saving over and over until the signal.
TEST_F(ProgramFileTest, ASaveEndedByASignalLeavesNoCopy) {
    // O_NOCTTY keeps the new terminal from becoming the test's controlling one; O_NONBLOCK lets
    // the drain loop further down end when nothing is left to read.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const struct winsize size = {25, 80, 0, 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    name_file("SIG");
    ASSERT_EQ(write_program_file(), 0);
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    char drain[4096];
    for (int round = 0; round < 24; ++round) {
        const int sig = (const int[]){SIGTERM, SIGHUP, SIGINT}[round % 3];
        SCOPED_TRACE(std::to_string(round) + ": " + strsignal(sig));
        // The child sends one byte through this pipe once its screen is up, so the signal does not
        // strike before the terminal backend is in place.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves by _exit on failure, so it cannot run on into the parent's checks. Each
        // way out has its own number, which shows in the printed status times 256 on Linux:
        // _exit(3) gives 768.
        if (child == 0) {
            const int tty = open(terminal.c_str(), O_RDWR | O_NOCTTY);
            if (tty < 0 || dup2(tty, STDIN_FILENO) < 0 || dup2(tty, STDOUT_FILENO) < 0) _exit(2);
            setenv("TERM", "xterm", 1);
            try {
                platform::set_backend(platform::make_terminal_backend());
            } catch (const std::exception&) {
                _exit(3);
            }
            if (write(ready[1], "r", 1) != 1) _exit(4);
            for (;;) write_program_file();
        }
        // With this end still open, read would wait forever for a child that ended without
        // sending; closed, it returns 0 and started is false.
        close(ready[1]);
        char r = 0;
        const bool started = read(ready[0], &r, 1) == 1;
        close(ready[0]);
        if (started) usleep(static_cast<useconds_t>(delay_us(random)));
        kill(child, sig);
        int status = 0;
        waitpid(child, &status, 0);
        // Empties what the child wrote to its screen, so that the terminal's buffer does not fill
        // up over the rounds and block a later child.
        while (read(master, drain, sizeof drain) > 0) {
        }
        ASSERT_TRUE(started) << "the programmer's screen did not start: " << status;
        // The process must die of the signal itself: a handler that tidied up and then called exit
        // would show as a normal end.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(directory_entries(), std::vector<std::string>{"SIG.ROM"});
        EXPECT_EQ(read_file("SIG.ROM").size(), static_cast<size_t>(PROGRAM_FILE_SIZE));
    }
    close(master);
}

}  // namespace
