// Tests of program files: each runs in a directory of its own, made new for
// it and removed after it.
#pragma once
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "storage/program_file.hpp"
#include "support/model_fixture.hpp"

namespace storage_testing {

// A key script built piece by piece: keys, typed text, repeats.
struct Keys {
    std::vector<KeyWord> words;
    Keys& operator<<(KeyWord k) {
        words.push_back(k);
        return *this;
    }
    Keys& operator<<(const char* text) {
        for (KeyWord k : testing_support::keys(text)) words.push_back(k);
        return *this;
    }
    Keys& times(int n, KeyWord k) {
        words.insert(words.end(), static_cast<size_t>(n), k);
        return *this;
    }
};

// The parts of a program file, to build well-formed and broken ones.
struct FileParts {
    std::string date = "2026/01/02                    ";
    std::vector<std::string> header = std::vector<std::string>(HEADER_TEXT_LINES, std::string(30, ' '));
    std::vector<uint8_t> image = std::vector<uint8_t>(IMAGE_SIZE, 0xFF);
    std::string line_end = "\r\n";

    std::vector<std::string> image_lines() const;
    std::string text() const;  // every line with its line end
};

// A recognisable image: byte i is (i * 7 + 3) & 0xFF, the data-kind byte 1.
std::vector<uint8_t> pattern_image(int seed = 0);

class StorageTest : public testing_support::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void write_file(const std::string& name, const std::string& bytes);
    static std::string read_file(const std::string& name);
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }
    static std::vector<std::string> directory_entries();  // sorted
    static void clear_directory();

    // Was `text` on the screen when some key was asked for?
    bool was_shown(const std::string& text) const;

    std::filesystem::path old_cwd;
    std::filesystem::path dir;
};

// The whole working model and the program's texts, to tell whether a failed
// load changed anything.
struct ProgramSnapshot {
    std::vector<uint8_t> bytes;
    static ProgramSnapshot take();
    bool operator==(const ProgramSnapshot&) const = default;
};

void set_header_text(HeaderText& text, const std::string& value);
std::string header_text(const HeaderText& text);

}  // namespace storage_testing
