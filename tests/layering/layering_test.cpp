// Who may include whom under src/: every `#include "dir/..."` of every source
// file is held against the table below. A file never includes upward, so the
// protocol, the codecs and the file format stay usable without a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the files of a folder may include besides their own folder: whole
// folders, or single headers ("screens/radio_ops.hpp").
struct Rule {
    // An entry with a slash matches a single header, one without matches a whole folder; allowed()
    // tries both. An empty list leaves a folder only its own headers.
    std::vector<std::string> may_include;
};

// The build-time names of the family a programmer is built for: only the
// screens, built once per family, may use them.
constexpr const char* BUILD_FAMILY_HEADER = "family/this_family.hpp";
const std::set<std::string> BUILT_PER_FAMILY = {"edit", "screens", "app"};

// Every name rule_name() returns, apart from "", has to be a key here, because allowed() and
// check_tree() look it up with at(), which throws on an unknown key. A new folder under src/ needs
// a row before its files pass.
const std::map<std::string, Rule> RULES = {
    {"platform", {{}}},
    {"family", {{}}},
    {"image", {{"family", "platform"}}},
    {"link", {{"image", "family", "platform"}}},
    {"storage", {{"image", "family", "platform"}}},
    {"frame", {{"image", "family", "platform"}}},
    // The family-neutral kit, built once for the programmers and the launcher.
    {"frame/kit", {{"platform"}}},
    // INITIAL PROGRAM's READ and WRITE use the radio-operation screens.
    {"edit", {{"frame", "image", "family", "platform", "screens/radio_ops.hpp"}}},
    {"screens", {{"frame", "link", "storage", "image", "family", "platform"}}},
    {"app", {{"platform", "family", "image", "link", "storage", "frame", "edit", "screens"}}},
    {"launcher", {{"frame/kit.hpp", "platform"}}},
    {"tool", {{"link", "storage", "image", "family", "platform"}}},
};

// The rule a file falls under: "frame/kit" for frame/kit.hpp and kit.cpp,
// otherwise its folder; "" for a file in no folder of the table.
std::string rule_name(const std::string& relative) {
    const fs::path p(relative);
    const std::string folder = p.begin() == p.end() ? "" : p.begin()->string();
    // The count of path parts limits this to files directly in frame/: "frame/kit.cpp" has two
    // parts and gets "frame/kit", while "frame/sub/kit.cpp" has three and falls under "frame". It
    // has to precede the general lookup, which would return "frame" for both.
    if (folder == "frame" && p.stem() == "kit" && std::distance(p.begin(), p.end()) == 2) return "frame/kit";
    // A file directly under src/ has one part, its own name, and so belongs to no row. Deeper
    // files go by their first folder.
    if (std::distance(p.begin(), p.end()) < 2 || !RULES.count(folder)) return "";
    return folder;
}

std::string folder_of_rule(const std::string& rule) { return rule.substr(0, rule.find('/')); }

bool allowed(const std::string& rule, const std::string& header) {
    const std::string folder = header.substr(0, header.find('/'));
    // Files of a folder include each other freely, but the kit is held out of this: otherwise
    // frame/kit.cpp could include any header of frame/, although that folder may use image and
    // family and the kit may not.
    if (folder == folder_of_rule(rule) && rule != "frame/kit") return true;
    if (rule == "frame/kit" && header == "frame/kit.hpp") return true;
    // With edit's row, "screens/radio_ops.hpp" passes as a whole header, while
    // "screens/configuration.hpp" fails both comparisons, because "screens" itself is not listed.
    for (const std::string& a : RULES.at(rule).may_include)
        if (a == folder || a == header) return true;
    return false;
}

std::string listing(const std::vector<std::string>& names) {
    if (names.empty()) return "nothing but itself";
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// One line per include the table does not allow: "file:line: ...: rule".
std::vector<std::string> check_tree(const fs::path& src) {
    // Only quoted includes match, so <string> and the like are skipped; group 1 is the path
    // between the quotes. The backslash before the last quote keeps the raw string from ending
    // right after the group, and the regex reads it as a plain quote.
    static const std::regex INCLUDE(R"(^\s*#\s*include\s*"([^"]*)\")");
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".cc")) files.push_back(e.path());
    }
    // Directory iteration has no fixed order; sorting makes the report the same on each run, which
    // the tests that compare its whole text rely on.
    std::sort(files.begin(), files.end());
    std::vector<std::string> problems;
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, src).generic_string();
        // The "src/" is fixed text, not taken from the path, so problems in a test's temporary
        // tree read like those of the real one.
        const std::string shown = "src/" + relative;
        const std::string rule = rule_name(relative);
        if (rule.empty()) {
            problems.push_back(shown + ":1: lies in no folder of the layering table");
            continue;
        }
        std::ifstream in(file);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, INCLUDE)) continue;
            const std::string header = m[1].str();
            // Asked first, because allowed() would take the whole name of a header without a slash
            // for its folder and the message would then blame the row.
            if (header.find('/') == std::string::npos) {
                problems.push_back(shown + ":" + std::to_string(n) + ": #include \"" + header +
                                   "\" names no folder: write it as \"dir/" + header + "\"");
            } else if (header == BUILD_FAMILY_HEADER && !BUILT_PER_FAMILY.count(folder_of_rule(rule))) {
                // Decided ahead of allowed(), which would let this header through wherever the row
                // lists "family", and within family/ itself as an own header. So image/codec.cpp
                // may include family/family.hpp but is refused here.
                problems.push_back(shown + ":" + std::to_string(n) + ": #include \"" + header +
                                   "\" is not allowed: " + rule +
                                   " is built once for both families and asks a descriptor");
            } else if (!allowed(rule, header)) {
                problems.push_back(shown + ":" + std::to_string(n) + ": #include \"" + header +
                                   "\" is not allowed: " + rule + " may include " +
                                   listing(RULES.at(rule).may_include));
            }
        }
    }
    return problems;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(Layering, EveryIncludeUnderSrcKeepsTheTable) {
    // QD6_SOURCE_DIR has to be a string literal, since it is pasted to "/src" at compile time. If
    // the folder is missing, the directory iterator throws and the test fails instead of passing
    // on an empty list.
    const std::vector<std::string> problems = check_tree(QD6_SOURCE_DIR "/src");
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The check itself, on a small tree of its own.
class LayeringCheck : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("qd6-layering-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before check_tree() reads it.
        std::ofstream(root / relative) << text;
    }
    fs::path root;
};

TEST_F(LayeringCheck, NamesTheFileTheLineAndTheRule) {
    write("link/radio_link.cpp",
          "#include \"link/radio_link.hpp\"\n\n#include <string>\n#include \"image/hex.hpp\"\n#include \"frame/toolkit.hpp\"\n");
    EXPECT_EQ(joined(check_tree(root)),
              "src/link/radio_link.cpp:5: #include \"frame/toolkit.hpp\" is not allowed: "
              "link may include image, family, platform\n");
}

TEST_F(LayeringCheck, EachFolderAgainstItsRow) {
    struct Case {
        const char* file;
        const char* include;
        bool ok;
    } cases[] = {
        {"family/family.hpp", "family/family_a.hpp", true},
        {"family/family.hpp", "platform/clock.hpp", false},
        {"image/codec.cpp", "family/family.hpp", true},
        {"image/codec.cpp", "family/this_family.hpp", false},
        {"link/radio_link.cpp", "family/this_family.hpp", false},
        {"frame/toolkit.cpp", "family/this_family.hpp", false},
        {"tool/settings.cpp", "family/this_family.hpp", false},
        {"edit/page1.cpp", "family/this_family.hpp", true},
        {"screens/radio_ops.cpp", "family/this_family.hpp", true},
        {"app/programmer_main.cpp", "family/this_family.hpp", true},
        {"image/codec.cpp", "link/radio_link.hpp", false},
        {"storage/program_file.cpp", "frame/toolkit.hpp", false},
        {"frame/toolkit.cpp", "image/memory.hpp", true},
        {"frame/toolkit.cpp", "link/radio_link.hpp", false},
        {"frame/kit.cpp", "frame/kit.hpp", true},
        {"frame/kit.cpp", "frame/catalogue.hpp", false},
        {"frame/kit.hpp", "family/family.hpp", false},
        {"edit/initial_program.cpp", "screens/radio_ops.hpp", true},
        {"edit/page1.cpp", "screens/configuration.hpp", false},
        {"edit/page1.cpp", "link/radio_link.hpp", false},
        {"screens/radio_ops.cpp", "link/radio_link.hpp", true},
        {"screens/radio_ops.cpp", "app/main_menu.hpp", false},
        {"screens/radio_ops.cpp", "edit/pages.hpp", false},
        {"app/main_menu.cpp", "screens/radio_ops.hpp", true},
        {"launcher/launcher.cpp", "frame/kit.hpp", true},
        {"launcher/launcher.cpp", "frame/toolkit.hpp", false},
        {"tool/show.cpp", "storage/program_file.hpp", true},
        {"tool/show.cpp", "frame/toolkit.hpp", false},
        {"platform/serial.cpp", "qd6sim/sim_radio.hpp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        // One file per tree: what an earlier case left behind would add its problems to this
        // one's.
        fs::remove_all(root);
        // Only the text is read, so the included header need not exist.
        write(c.file, std::string("#include \"") + c.include + "\"\n");
        const std::vector<std::string> problems = check_tree(root);
        EXPECT_EQ(problems.empty(), c.ok) << joined(problems);
    }
}

TEST_F(LayeringCheck, FilesOutsideTheTableAndIncludesWithoutAFolderAreRefused) {
    write("programmer_main.cpp", "int main() {}\n");
    write("gadgets/thing.cpp", "\n");
    // The spaces around the # check that the pattern finds an include however it is indented.
    write("image/model.cpp", "  #  include \"model.hpp\"\n");
    // In path order, not in the order written: gadgets, image, programmer_main.
    EXPECT_EQ(joined(check_tree(root)),
              "src/gadgets/thing.cpp:1: lies in no folder of the layering table\n"
              "src/image/model.cpp:1: #include \"model.hpp\" names no folder: write it as \"dir/model.hpp\"\n"
              "src/programmer_main.cpp:1: lies in no folder of the layering table\n");
}

}  // namespace
