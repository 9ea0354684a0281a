// The DOS-like disk services, each test in a directory of its own.
#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Makes a fresh temporary directory the current one for the length of a test, so the bare names
// used below resolve inside it and tests cannot see each other's files.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd = fs::current_path();
        std::string templ = (fs::temp_directory_path() / "qd6-files-XXXXXX").string();
        // mkdtemp overwrites the six X's in the string itself, so it needs a writable buffer, and
        // the name is copied to dir after the call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        fs::current_path(dir);
    }
    void TearDown() override {
        // The fault lives outside the fixture, so one that a test set but did not use up would
        // otherwise hit the next test's replacement.
        platform::inject_replace_fault_for_tests(platform::ReplaceFault::none);
        // Go back before deleting: the next SetUp asks for the current directory, which fails once
        // that directory is gone.
        fs::current_path(old_cwd);
        std::error_code ec;
        // The error_code overload does not throw on a file system error, so a failed clean-up does
        // not fail the test.
        fs::remove_all(dir, ec);
    }
    static void touch(const std::string& name, const std::string& bytes = "x") {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string contents(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path old_cwd, dir;
};

TEST_F(FilesTest, SearchFindsTheExtensionInAnyCaseSorted) {
    // The last four names must be missed: D.ROM.tmp1 and E.TXT end in another extension, and ROM
    // and xrom have no dot before the letters.
    for (const char* n : {"c.rom", "B.ROM", "a.Rom", "D.ROM.tmp1", "E.TXT", "ROM", "xrom"}) touch(n);
    fs::create_directory("DIR.ROM");
    fs::create_symlink("a.Rom", "LINK.ROM");
    // A link counts by what it points to: LINK.ROM leads to a regular file and is listed, this one
    // leads nowhere and is not.
    fs::create_symlink("nowhere", "DANGLING.ROM");
    // The order ignores case too. Sorting by byte value would put B.ROM and LINK.ROM before a.Rom.
    EXPECT_EQ(platform::find_files_with_extension(".ROM"),
              (std::vector<std::string>{"a.Rom", "B.ROM", "c.rom", "LINK.ROM"}));
}

TEST_F(FilesTest, NamesAreFoundInAnyCaseTheExactOneFirst) {
    touch("ab.rom");
    EXPECT_EQ(platform::find_name_any_case("AB.ROM"), "ab.rom");
    EXPECT_EQ(platform::find_name_any_case("Ab.Rom"), "ab.rom");
    touch("AB.ROM");
    // Both spellings exist now, and the one that matches exactly wins. Without an exact match the
    // candidates compete by how many leading characters they share with the name asked for: for
    // ab.ROM, ab.rom shares three and AB.ROM none.
    EXPECT_EQ(platform::find_name_any_case("AB.ROM"), "AB.ROM");
    EXPECT_EQ(platform::find_name_any_case("ab.ROM"), "ab.rom");  // several: the longest exact start
    EXPECT_EQ(platform::find_name_any_case("AB.rom"), "AB.ROM");
    touch("Ab.rom");
    // Only ab.rom shares the first letter here; AB.ROM and Ab.rom differ from the first character
    // on.
    EXPECT_EQ(platform::find_name_any_case("aB.Rom"), "ab.rom");
    EXPECT_EQ(platform::find_name_any_case("AB.rom"), "AB.ROM");
    EXPECT_EQ(platform::find_name_any_case("CD.ROM"), std::nullopt);
    EXPECT_EQ(platform::find_name_any_case(""), std::nullopt);
    fs::create_directory("sub");
    touch("sub/X.ROM");
    // The file exists, but the search covers names in the current directory and not paths.
    EXPECT_EQ(platform::find_name_any_case("sub/X.ROM"), std::nullopt);
}

// One conversion: raw goes in with the limit, text is what must come out, and ended tells whether
// the text is over, by Ctrl-Z or by the limit, so that further input would add nothing.
struct TextCase {
    const char* what;
    std::string raw;
    size_t limit;
    std::string text;
    bool ended;
};

TEST_F(FilesTest, TextModeDropsCrAndEndsAtCtrlZ) {
    // The literal with Ctrl-Z is split because a hex escape takes in all hex digits that follow,
    // and c and d are hex digits. The strings with a NUL give their length, or they would stop at
    // it. In the case with the limit of 3, the limit is met by the very last byte of the input,
    // and that already counts as ended.
    const TextCase cases[] = {
        {"CR LF becomes LF", "ab\r\ncd\r\n", 100, "ab\ncd\n", false},
        {"lone CRs go too", "\ra\r\rb", 100, "ab", false},
        {"Ctrl-Z ends the text", "ab\x1A" "cd", 100, "ab", true},
        {"the limit ends it", "abcdef", 4, "abcd", true},
        {"CRs do not count to the limit", "a\r\r\rbc", 3, "abc", true},
        {"NUL bytes are kept", std::string("a\0b", 3), 100, std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(platform::append_text_mode(text, c.raw, c.limit), c.ended);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(FilesTest, ReadingTakesRegularFilesOnly) {
    std::string text;
    EXPECT_EQ(platform::read_text_file("NONE.ROM", 100, text), platform::FileResult::not_found);
    // One Ctrl-Z after 10000 letters: the limit of 5000 cuts the text first, while with a limit of
    // 20000 the Ctrl-Z ends it. The second size is 10000 and not 15000, so a read replaces what
    // the string held.
    touch("big.rom", std::string(10000, 'a') + "\x1A");
    EXPECT_EQ(platform::read_text_file("BIG.ROM", 5000, text), platform::FileResult::ok);
    EXPECT_EQ(text.size(), 5000u);
    EXPECT_EQ(platform::read_text_file("BIG.ROM", 20000, text), platform::FileResult::ok);
    EXPECT_EQ(text.size(), 10000u);
    fs::create_directory("D.ROM");
    EXPECT_EQ(platform::read_text_file("D.ROM", 100, text), platform::FileResult::failed);
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none, so a
    // plain blocking open would hang the test here.
    ASSERT_EQ(mkfifo("P.ROM", 0600), 0);
    EXPECT_EQ(platform::read_text_file("P.ROM", 100, text), platform::FileResult::failed);
}

TEST_F(FilesTest, ReplacementCreatesANewFileWithTheUsualPermissions) {
    // The mask is fixed so that the usual 0666 gives 0644 whatever the caller's environment; it
    // belongs to the whole process and is put back at once.
    mode_t mask = umask(022);
    EXPECT_EQ(platform::replace_file("NEW.ROM", "abc"), platform::FileResult::ok);
    umask(mask);
    EXPECT_EQ(contents("NEW.ROM"), "abc");
    EXPECT_EQ(fs::status("NEW.ROM").permissions() & fs::perms::mask, fs::perms(0644));
}

TEST_F(FilesTest, ReplacementRefusesWhatItCannotReplace) {
    fs::create_directory("DIR.ROM");
    EXPECT_EQ(platform::replace_file("DIR.ROM", "abc"), platform::FileResult::failed);
    EXPECT_TRUE(fs::is_directory("DIR.ROM"));
    EXPECT_EQ(platform::replace_file("DIR.ROM/X", "abc"), platform::FileResult::failed);
    EXPECT_EQ(platform::replace_file("", "abc"), platform::FileResult::failed);
    // A full disk has a result of its own, apart from failed, and must leave no partly written
    // file under the target name.
    platform::inject_replace_fault_for_tests(platform::ReplaceFault::write_no_space);
    EXPECT_EQ(platform::replace_file("NEW.ROM", "abc"), platform::FileResult::no_space);
    EXPECT_FALSE(fs::exists("NEW.ROM"));
    // A fault is used once.
    EXPECT_EQ(platform::replace_file("NEW.ROM", "abc"), platform::FileResult::ok);
}

// A program with threads names the directory by a descriptor: what happens
// there is what replace_file does in the current directory, and the current
// directory is neither used nor changed.
TEST_F(FilesTest, ReplacementInADirectoryByItsDescriptor) {
    fs::create_directory("other");
    touch("other/old.rom", "old");
    touch("other/KEEP.ROM", "keep");
    fs::permissions("other/KEEP.ROM", fs::perms(0444));
    touch("in-place.rom", "cwd");
    const int at = open("other", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    // The cases run in order on the same directory. OLD.ROM must land in the existing old.rom
    // without adding a second spelling. IN-PLACE.ROM has a match in the current directory alone,
    // so with creation denied it must fail. The same denial for old.rom still gives ok, because a
    // file of that name is already there.
    const struct {
        const char* name;
        platform::ReplaceFault fault;
        platform::FileResult result;
        const char* file;  // the file in "other" afterwards, and what it holds
        const char* holds;
    } cases[] = {
        {"NEW.ROM", platform::ReplaceFault::none, platform::FileResult::ok, "NEW.ROM", "new"},
        {"OLD.ROM", platform::ReplaceFault::none, platform::FileResult::ok, "old.rom", "new"},
        {"KEEP.ROM", platform::ReplaceFault::none, platform::FileResult::write_protected, "KEEP.ROM", "keep"},
        {"IN-PLACE.ROM", platform::ReplaceFault::create_denied, platform::FileResult::failed, "", ""},
        {"old.rom", platform::ReplaceFault::create_denied, platform::FileResult::ok, "old.rom", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, none included, so a fault left unused by one case cannot reach the
        // next.
        platform::inject_replace_fault_for_tests(c.fault);
        EXPECT_EQ(platform::replace_file_at(at, c.name, "new"), c.result);
        // An empty file name marks the case that leaves nothing in the directory to compare.
        if (*c.file) {
            EXPECT_EQ(contents(std::string("other/") + c.file), c.holds);
        }
        EXPECT_EQ(fs::current_path(), dir);
        EXPECT_EQ(contents("in-place.rom"), "cwd") << "a file of the current directory's is not touched";
    }
    close(at);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("other")) left.push_back(e.path().filename().string());
    // Directory order is unspecified. By byte value capitals sort before small letters, which
    // gives the order expected below.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"KEEP.ROM", "NEW.ROM", "old.rom"})) << "no copy left behind";
}

TEST_F(FilesTest, FreeSpaceIsTheFileSystemsOrTheFixedOne) {
    auto free = platform::free_disk_space();
    ASSERT_TRUE(free.has_value());
    platform::set_free_space_for_tests(42);
    EXPECT_EQ(platform::free_disk_space(), 42u);
    // The fixture's TearDown does not clear the fixed value, so the test takes it back itself.
    platform::set_free_space_for_tests(std::nullopt);
    EXPECT_NE(platform::free_disk_space(), std::nullopt);
}

}  // namespace
