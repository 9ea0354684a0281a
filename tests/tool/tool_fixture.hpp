// qd6tool tests: programs built in code as the screens would leave them, a
// temporary directory for files, and the tool run in-process.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "family/descriptor.hpp"
#include "support/model_fixture.hpp"

namespace tool_test {

// A program of the working model's family that every screen rule accepts: menus with
// codes and tags (family A), groups with channels of each tone kind, an
// emergency channel, and family D's priority and AUX channels.
void build_program();
// The program in memory, encoded over an erased image, written as a .ROM.
void write_program(const std::string& path);

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};
// qd6tool in the working model's family on these arguments (no program name).
ToolRun run_tool(const std::vector<std::string>& args);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
// True when some line of show's `out` reads "LABEL<blanks> : VALUE".
bool has_line(const std::string& out, const std::string& label, const std::string& value);
// The .ROM text without its first line, the date of saving.
std::string without_date(const std::string& rom);

// The family that is not the working model's: its files and radios are the
// ones a command refuses or reads as they are.
const family::Descriptor& other_family();

class ToolTest : public testing_support::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

}  // namespace tool_test
