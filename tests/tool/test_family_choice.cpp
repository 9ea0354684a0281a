// qd6tool itself: one program for both families, which takes the family
// from the file or --family; it runs no other program, from PATH or beside it.
#include "tool/tool_fixture.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

extern char** environ;

namespace tool_test {
namespace {

namespace fs = std::filesystem;

// Runs `program` with `args`, PATH set to `path_env`; its status and output.
ToolRun run_program(const std::string& program, const std::vector<std::string>& args, const std::string& out_file,
                    const std::string& path_env) {
    std::vector<std::string> env_strings = {"PATH=" + path_env};
    std::vector<char*> env;
    for (std::string& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_strings = {program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (out_file + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return {-1, "", "spawn failed"};
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_file), read_file(out_file + ".err")};
}

class FamilyChoiceTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        bin = dir / "bin";
        fs::create_directories(bin);
        fs::copy_file(fs::path(QD6_TOOL_BIN_DIR) / "qd6tool", bin / "qd6tool");
        // Decoys on PATH and beside it that must never be run.
        decoys = dir / "decoys";
        fs::create_directories(decoys);
        for (const char* p : {"qd6tool-a", "qd6tool-d"}) {
            for (const fs::path& d : {decoys, bin}) {
                std::ofstream(d / p) << "#!/bin/sh\necho DECOY\n";
                fs::permissions(d / p, fs::perms::owner_all);
            }
        }
        build_program();
        write_program(path("A.ROM"));
        // The same program marked as family D data (data-kind byte 0x3E = 1).
        std::string rom = read_file(path("A.ROM"));
        size_t line = 0;
        for (int k = 0; k < 9 + 3; ++k) line = rom.find('\n', line) + 1;  // image line 0x30
        rom.replace(line + 3 * 14, 2, "01");
        write_file(path("D.ROM"), rom);
    }
    ToolRun tool(const std::vector<std::string>& args) {
        return run_program((bin / "qd6tool").string(), args, path("out.txt"), decoys.string());
    }
    fs::path bin, decoys;
};

TEST_F(FamilyChoiceTest, FamilyComesFromTheFileOrFromFamilyOption) {
    const struct {
        std::vector<std::string> args;
        const char* title;
    } cases[] = {
        {{"show", path("A.ROM")}, "KL640(A/B/C)"},
        {{"show", path("D.ROM")}, "KL640(D/E/F)"},
        {{"show", "--family", "a", path("D.ROM")}, "KL640(A/B/C)"},
        {{"--family", "d", "show", path("A.ROM")}, "KL640(D/E/F)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.title);
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.title, 0), 0u) << r.out;
    }
}

// The same program reads both families' files in one run: diff of a family A
// file with itself, and of a family D file with itself, and show of each,
// with the decoys beside it never run.
TEST_F(FamilyChoiceTest, BothFamiliesWithNoOtherProgram) {
    for (const char* f : {"A.ROM", "D.ROM"}) {
        SCOPED_TRACE(f);
        const ToolRun same = tool({"diff", path(f), path(f)});
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(same.out.find("DECOY"), std::string::npos);
    }
    const ToolRun mixed = tool({"diff", path("A.ROM"), path("D.ROM")});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find("D.ROM: a family D program, and the command reads family A (give --family a"),
              std::string::npos)
        << mixed.err;
}

TEST_F(FamilyChoiceTest, UnreadableFileAndHelpAnswerAtOnce) {
    const ToolRun missing = tool({"show", path("NONE.ROM")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("NONE.ROM"), std::string::npos);
    const ToolRun help = tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("import-csv"), std::string::npos);
}

}  // namespace
}  // namespace tool_test
