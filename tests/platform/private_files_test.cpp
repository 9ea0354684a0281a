// The files qd6tool keeps for the user (backups, the history) and how it
// tells ports apart, on either system: a backup never replaces another, the
// history gets whole lines, and a port is the same whatever name leads to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/whole_files.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Gives each test a new directory of its own, so that "no file yet" holds at its start and file
// names may repeat between tests.
class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::make_temp_dir("qd6-private-files");
        // A fatal failure in SetUp makes gtest skip the test body, so no test works with an empty
        // `dir`.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports instead of throwing, so a leftover file does not fail a
        // test that passed.
        fs::remove_all(dir, ec);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    static std::string read(const std::string& p) {
        // Binary, as in write(): text mode on Windows would change CR LF and stop at 0x1A, and the
        // tests compare exact bytes.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

    fs::path dir;
};

TEST_F(PrivateFiles, NewFileIsWrittenOnceAndNeverReplaced) {
    const std::string file = path("backup.ROM");
    std::string error;
    // Starts as true so that the false expected below must have been set by the call.
    bool exists = true;
    ASSERT_TRUE(platform::write_new_private_file(file, "first\r\n\x1a", error, exists)) << error;
    EXPECT_FALSE(exists);
    EXPECT_EQ(read(file), "first\r\n\x1a");

    EXPECT_FALSE(platform::write_new_private_file(file, "second", error, exists));
    EXPECT_TRUE(exists) << error;
    EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
    EXPECT_EQ(read(file), "first\r\n\x1a") << "the first backup was touched";

    // `exists` is still true from the call before. A missing folder must set it back, so that the
    // caller does not take this failure for a name already in use.
    EXPECT_FALSE(platform::write_new_private_file(path("no-such-folder/backup.ROM"), "x", error, exists));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(error.empty());
}

TEST_F(PrivateFiles, AppendedTextStartsOnALineOfItsOwn) {
    const struct {
        const char* name;
        const char* before;  // nullptr: no file yet
        const char* appended;
        const char* after;
    } cases[] = {
        {"a new file", nullptr, "{\"a\": 1}\n", "{\"a\": 1}\n"},
        {"an empty file", "", "{\"a\": 1}\n", "{\"a\": 1}\n"},
        {"whole lines", "{\"a\": 1}\n", "{\"b\": 2}\n", "{\"a\": 1}\n{\"b\": 2}\n"},
        {"a line cut off", "{\"a\": 1}\n{\"b\"", "{\"c\": 3}\n", "{\"a\": 1}\n{\"b\"\n{\"c\": 3}\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = path(("history" + std::to_string(n++) + ".jsonl").c_str());
        if (c.before) write(file, c.before);
        // An empty string means success here; otherwise the result is the reason, beginning with
        // the file's name.
        EXPECT_EQ(platform::append_to_private_file(file, c.appended), "") << c.name;
        EXPECT_EQ(read(file), c.after) << c.name;
    }
    const std::string missing = path("no-such-folder/history.jsonl");
    const std::string why = platform::append_to_private_file(missing, "x\n");
    EXPECT_EQ(why.rfind(missing + ": ", 0), 0u) << why;
}

TEST_F(PrivateFiles, AFileIsKnownWhateverNameLeadsToIt) {
    write(path("one"), "1");
    write(path("two"), "2");
    const std::string one = platform::file_identity(path("one"));
    EXPECT_FALSE(one.empty());
    EXPECT_NE(one, platform::file_identity(path("two")));
    EXPECT_EQ(one, platform::file_identity((dir / "." / "one").string()));
    // No file, no identity. Two missing files would both give "", so callers must check for empty
    // before they compare.
    EXPECT_EQ(platform::file_identity(path("none")), "");
}

}  // namespace
