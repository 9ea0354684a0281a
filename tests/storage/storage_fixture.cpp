/*
 * Gives storage tests a directory of their own, a second maker of program files and a way to
 * compare the program's state. SetUp moves the process into a fresh temporary directory, so the
 * file helpers take bare names; TearDown undoes that and clears injected faults and free space.
 * FileParts builds file text apart from the code being tested. ProgramSnapshot copies the live
 * program's globals to bytes, so that two moments can be compared.
 */
#include "storage/storage_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "support/temp_dir.hpp"

namespace storage_testing {

// Lines come without line ends: 16 pairs of upper-case digits and 15 commas, 47 characters.
std::vector<std::string> FileParts::image_lines() const {
    std::vector<std::string> lines;
    for (int line = 0; line < IMAGE_LINES; ++line) {
        std::string s;
        for (int k = 0; k < 16; ++k) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", image[static_cast<size_t>(16 * line + k)]);
            if (k) s += ',';
            s += hex;
        }
        lines.push_back(s);
    }
    return lines;
}

std::string FileParts::text() const {
    std::string out = date + line_end;
    for (const auto& h : header) out += h + line_end;
    for (const auto& l : image_lines()) out += l + line_end;
    return out;
}

// Byte 2032 with seed 0 is 14227 cut to its low byte, 0x93. Seeds less than 256 apart differ in
// each byte but 0x3E, which is fixed.
std::vector<uint8_t> pattern_image(int seed) {
    std::vector<uint8_t> image(IMAGE_SIZE);
    for (int i = 0; i < IMAGE_SIZE; ++i) image[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3 + seed * 13);
    image[0x3E] = 1;
    return image;
}

void StorageTest::SetUp() {
    ModelTest::SetUp();
    old_cwd = std::filesystem::current_path();
    dir = testing_support::make_temp_dir("qd6-storage");
    ASSERT_FALSE(dir.empty());
    std::filesystem::current_path(dir);
    screen->keep_snapshots = true;
    std::memset(&program_header, 0, sizeof program_header);
}

void StorageTest::TearDown() {
    platform::inject_replace_fault_for_tests(platform::ReplaceFault::none);
    platform::set_free_space_for_tests(std::nullopt);
    // The process leaves the directory before it is removed. A test may have made it read-only, so
    // its permissions come back first.
    std::filesystem::current_path(old_cwd);
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
    ModelTest::TearDown();
}

void StorageTest::write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << name;
}

// A missing file reads as an empty string.
std::string StorageTest::read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> StorageTest::directory_entries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    // The system lists entries in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

void StorageTest::clear_directory() {
    // The names are collected first, so nothing is removed while the directory is being walked.
    for (const auto& name : directory_entries()) std::filesystem::remove_all(name);
}

bool StorageTest::was_shown(const std::string& text) const {
    for (const auto& snap : screen->snapshots)
        for (const auto& r : snap)
            if (r.find(text) != std::string::npos) return true;
    return false;
}

namespace {
// Takes the object by reference, so an array keeps its full size. The raw bytes include any
// padding.
template <class T>
void append_bytes(std::vector<uint8_t>& out, const T& object) {
    auto p = reinterpret_cast<const uint8_t*>(&object);
    out.insert(out.end(), p, p + sizeof object);
}
}  // namespace

ProgramSnapshot ProgramSnapshot::take() {
    ProgramSnapshot s;
    append_bytes(s.bytes, radio_image);
    append_bytes(s.bytes, initial_data);
    append_bytes(s.bytes, common_data);
    append_bytes(s.bytes, dtmf_data);
    append_bytes(s.bytes, selcall_menus);
    append_bytes(s.bytes, tags);
    append_bytes(s.bytes, groups);
    append_bytes(s.bytes, user_tone_menu);
    append_bytes(s.bytes, user_tones);
    append_bytes(s.bytes, selcall_menu_count);
    append_bytes(s.bytes, total_channel_count);
    append_bytes(s.bytes, total_status_tags);
    append_bytes(s.bytes, total_call_tags);
    for (int i = 0; i < HEADER_TEXT_LINES; ++i) append_bytes(s.bytes, *header_text_line(program_header, i));
    append_bytes(s.bytes, loaded_date);
    return s;
}

// Pads with blanks or cuts, so the text has exactly HEADER_TEXT_LENGTH characters.
void set_header_text(HeaderText& text, const std::string& value) {
    std::string padded = value;
    padded.resize(HEADER_TEXT_LENGTH, ' ');
    std::memcpy(text, padded.data(), HEADER_TEXT_LENGTH);
    text[HEADER_TEXT_LENGTH] = '\0';
}

// Keeps the trailing blanks and does not look for the terminator.
std::string header_text(const HeaderText& text) { return std::string(text, HEADER_TEXT_LENGTH); }

}  // namespace storage_testing
