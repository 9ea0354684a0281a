// The disk services on Windows: the replace that keeps the old file whole on
// every failure, read-only files, DOS device names, text mode and the
// directory search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.hpp"
#include "platform/whole_files.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd = fs::current_path();
        dir = testing_support::make_temp_dir("qd6-win32-files");
        ASSERT_FALSE(dir.empty());
        fs::current_path(dir);
    }
    void TearDown() override {
        platform::inject_replace_fault_for_tests(platform::ReplaceFault::none);
        fs::current_path(old_cwd);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator("."), {})); }

    fs::path old_cwd, dir;
};

TEST_F(WindowsFiles, ReplaceWritesNewAndExistingFilesWhole) {
    EXPECT_EQ(platform::replace_file("NEW.ROM", "first\r\n"), platform::FileResult::ok);
    EXPECT_EQ(read("NEW.ROM"), "first\r\n");
    // An existing file found in any case is replaced under its own name.
    EXPECT_EQ(platform::replace_file("new.rom", "second"), platform::FileResult::ok);
    EXPECT_EQ(read("NEW.ROM"), "second");
    EXPECT_EQ(platform::find_name_any_case("new.rom").value_or(""), "NEW.ROM");
    EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";
}

TEST_F(WindowsFiles, FailedReplaceLeavesTheOldFileAsItWas) {
    using platform::FileResult;
    using platform::ReplaceFault;
    const struct {
        ReplaceFault fault;
        std::string old_contents;
        FileResult result;
        std::string after;
    } cases[] = {
        {ReplaceFault::create, "old", FileResult::failed, "old"},
        {ReplaceFault::write, "old", FileResult::failed, "old"},
        {ReplaceFault::sync, "old", FileResult::failed, "old"},
        {ReplaceFault::rename, "old", FileResult::failed, "old"},
        // No room for a copy: the old file is written over in place when it
        // has the room, and left alone when it has not.
        {ReplaceFault::write_no_space, "old contents, longer", FileResult::ok, "new"},
        {ReplaceFault::write_no_space, "ol", FileResult::no_space, "ol"},
        {ReplaceFault::create_denied, "old", FileResult::ok, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        write("KEEP.ROM", c.old_contents);
        platform::inject_replace_fault_for_tests(c.fault);
        EXPECT_EQ(platform::replace_file("KEEP.ROM", "new"), c.result);
        EXPECT_EQ(read("KEEP.ROM"), c.after);
        EXPECT_EQ(entries(), 1u);
    }
}

TEST_F(WindowsFiles, ReadOnlyFileIsWriteProtected) {
    write("RO.ROM", "kept");
    fs::permissions("RO.ROM", fs::perms(0444));
    EXPECT_EQ(platform::replace_file("RO.ROM", "new"), platform::FileResult::write_protected);
    EXPECT_EQ(read("RO.ROM"), "kept");
}

// A DOS device name is the device in every folder, with any extension:
// "COM1.ROM" would send the program to the serial port. Names with a folder
// or a drive are not names of this directory.
TEST_F(WindowsFiles, DeviceNamesAndPathsAreRefused) {
    for (const char* name : {"COM1.ROM", "com9", "NUL", "nul.rom", "CON", "AUX.TXT", "PRN", "LPT1.ROM",
                             "sub\\X.ROM", "C:X.ROM", "a/b.ROM", "X?.ROM", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::replace_file(name, "data"), platform::FileResult::failed);
        std::string text;
        EXPECT_NE(platform::read_text_file(name, 100, text), platform::FileResult::ok);
    }
    EXPECT_EQ(entries(), 0u);
    // Names that merely begin like a device are files.
    for (const char* name : {"COM10.ROM", "CONSOLE.ROM", "NULL.ROM", "COM.ROM"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::replace_file(name, "data"), platform::FileResult::ok);
    }
}

TEST_F(WindowsFiles, TextModeAndDirectorySearch) {
    write("b.rom", "line 1\r\nline 2\r\n\x1A" "after the end");
    write("A.ROM", "x");
    write("c.txt", "x");
    fs::create_directory("D.ROM");
    std::string text;
    EXPECT_EQ(platform::read_text_file("B.ROM", 1000, text), platform::FileResult::ok);
    EXPECT_EQ(text, "line 1\nline 2\n");
    EXPECT_EQ(platform::read_text_file("B.ROM", 4, text), platform::FileResult::ok);
    EXPECT_EQ(text, "line");
    EXPECT_EQ(platform::read_text_file("D.ROM", 10, text), platform::FileResult::failed);
    EXPECT_EQ(platform::read_text_file("NONE.ROM", 10, text), platform::FileResult::not_found);
    EXPECT_EQ(platform::find_files_with_extension(".ROM"), (std::vector<std::string>{"A.ROM", "b.rom"}));
}

TEST_F(WindowsFiles, FreeSpaceIsToldAndCanBeFixedForTests) {
    EXPECT_TRUE(platform::free_disk_space().has_value());
    platform::set_free_space_for_tests(100);
    EXPECT_EQ(platform::free_disk_space(), std::optional<uint64_t>(100));
    platform::set_free_space_for_tests(std::nullopt);
}

}  // namespace

namespace {

// The tool's whole files: paths with either separator, folders made as
// needed, and the reasons it gives.
TEST_F(WindowsFiles, WholeFilesByPath) {
    std::string error;
    EXPECT_EQ(platform::make_directories((dir / "a" / "b").string()), "");
    EXPECT_TRUE(platform::path_exists((dir / "a" / "b").string()));
    const std::string file = (dir / "a").string() + "/b\\P.ROM";
    EXPECT_TRUE(platform::write_whole_file(file, "contents", error)) << error;
    std::string back;
    EXPECT_TRUE(platform::read_whole_file(file, 100, back, error)) << error;
    EXPECT_EQ(back, "contents");
    EXPECT_FALSE(platform::read_whole_file(file, 3, back, error));
    EXPECT_EQ(error, "file too large");
    EXPECT_FALSE(platform::read_whole_file((dir / "a").string(), 100, back, error));
    EXPECT_EQ(error, "a directory, not a file");
    EXPECT_FALSE(platform::write_whole_file((dir / "COM1.ROM").string(), "x", error));
    EXPECT_EQ(error, "not a name Windows takes for a file");
    write("FILE", "x");
    EXPECT_EQ(platform::make_directories((dir / "FILE").string()), (dir / "FILE").string() + ": not a directory");
    EXPECT_NE(platform::user_state_directory().find("\\qd6"), std::string::npos);
}

}  // namespace
