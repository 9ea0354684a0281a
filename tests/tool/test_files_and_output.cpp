// What qd6tool reads and where it writes: a spreadsheet's CSV with its
// byte-order mark, lines of a CSV that are not channels, standard output
// that cannot be written, -o naming a directory.
#include "tool/tool_fixture.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <streambuf>
#include <unistd.h>

#include "tool/commands.hpp"

namespace tool_test {
namespace {

// Every test starts from P.ROM, the sample program, and g.csv, the channel list exported from its
// group 1. Imports go from in.csv to Q.ROM.
class FilesAndOutputTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        build_program();
        write_program(path("P.ROM"));
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // without g.csv.
        ASSERT_EQ(run_tool({"export-csv", path("P.ROM"), "--group", "1", "-o", path("g.csv")}).status, 0);
    }
    // P.ROM is the base that supplies what the list does not carry. Each call writes over in.csv,
    // and a successful one leaves its result in Q.ROM.
    ToolRun import_csv(const std::string& text) {
        write_file(path("in.csv"), text);
        return run_tool({"import-csv", path("in.csv"), "--group", "1", "--base", path("P.ROM"), "-o", path("Q.ROM")});
    }
};

// With the mark read as part of "Location", no row would find its base
// channel, and every setting a channel list does not carry would be lost.
TEST_F(FilesAndOutputTest, ACsvWithAByteOrderMarkKeepsWhatTheListDoesNotCarry) {
    ASSERT_EQ(import_csv(read_file(path("g.csv"))).status, 0);
    // The first result is moved aside because the second import writes to the same name. It is the
    // reference: the mark may make no difference to the program.
    std::filesystem::rename(path("Q.ROM"), path("PLAIN.ROM"));
    // These three bytes are the UTF-8 byte-order mark, put directly before the first column name.
    const ToolRun r = import_csv("\xEF\xBB\xBF" + read_file(path("g.csv")));
    ASSERT_EQ(r.status, 0) << r.err;
    const ToolRun d = run_tool({"diff", path("PLAIN.ROM"), path("Q.ROM")});
    EXPECT_EQ(d.status, 0) << d.out;
}

TEST_F(FilesAndOutputTest, ALineOfACsvThatIsNotAChannelIsAnError) {
    const std::string csv = read_file(path("g.csv"));
    const size_t second_row = csv.find('\n', csv.find('\n') + 1) + 1;
    // The first line has no cell where the frequency belongs. The second has a frequency, so it is
    // its width, 17 cells against 14 columns, that gives it away.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"Channels of the depot, as of May\n", "in.csv:3: not a channel row: no Frequency"},
        {"9,,451.250000,,,,,,,,,,,,,extra,cells\n", "in.csv:3: not a channel row: 17 cells, and the first row names 14 columns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ToolRun r = import_csv(csv.substr(0, second_row) + c.line + csv.substr(second_row));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // The rows before and after the bad line are good, yet nothing of them may be written.
        EXPECT_FALSE(std::filesystem::exists(path("Q.ROM")));
    }
}

// A stream over a file descriptor, as standard output is: a failed write
// leaves the system's errno.
class FdBuf : public std::streambuf {
public:
    // The descriptor stays the caller's, who closes it. No buffer is set up, so output goes
    // straight to write() and an error shows at once, not at a later flush.
    explicit FdBuf(int fd) : fd_(fd) {}

protected:
    // Called with EOF there is no character to write, and 0, being different from EOF, reports
    // success. Otherwise the character itself is returned once it is written.
    int overflow(int c) override {
        if (c == EOF) return 0;
        const char ch = static_cast<char>(c);
        return write(fd_, &ch, 1) == 1 ? c : EOF;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const ssize_t w = write(fd_, s, static_cast<size_t>(n));
        // A count below n makes the ostream set its bad bit. That covers a failed write, turned
        // into 0 here, as well as a partial one.
        return w < 0 ? 0 : w;
    }

private:
    int fd_;
};

// Runs the tool inside the test process with its standard output on fd. The out member of the
// result stays empty, as that text went to the descriptor. The argv pointers refer to the strings
// in args, which outlive the call.
ToolRun run_to_fd(int fd, const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"qd6tool"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    FdBuf buf(fd);
    std::ostream out(&buf);
    std::ostringstream err;
    const int status = tool::family_main(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, "", err.str()};
}

TEST_F(FilesAndOutputTest, StandardOutputThatCannotBeWrittenFailsWithTheSystemsReason) {
    // By default the signal would end the test process at the write to the pipe below. Ignored, it
    // lets write() fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);  // as the tool's main does
    const std::vector<std::vector<std::string>> commands = {
        {"show", path("P.ROM")}, {"export", path("P.ROM")}, {"export-csv", path("P.ROM")}, {"show", "--json", path("P.ROM")}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        // On Linux this device can be opened for writing, but writes to it fail with ENOSPC, as on
        // a full disk.
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        ToolRun r = run_to_fd(full, args);
        close(full);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("qd6tool: standard output: " + std::string(std::strerror(ENOSPC))), std::string::npos) << r.err;

        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // The reading end has to be closed before the tool runs. With it open, a small output
        // would fit in the pipe and the write would succeed.
        close(ends[0]);  // nobody reads
        r = run_to_fd(ends[1], args);
        close(ends[1]);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("qd6tool: standard output: " + std::string(std::strerror(EPIPE))), std::string::npos) << r.err;
    }
}

TEST_F(FilesAndOutputTest, OutputNamingADirectorySaysSo) {
    std::filesystem::create_directory(path("sub"));
    // P.yaml is just a name here. The export after this list creates it before the import in the
    // loop reads it.
    const std::vector<std::vector<std::string>> commands = {
        {"export", path("P.ROM"), "-o", path("sub")},
        {"export-csv", path("P.ROM"), "-o", path("sub") + "/"},
        {"import", path("P.yaml"), "-o", path("sub")},
    };
    ASSERT_EQ(run_tool({"export", path("P.ROM"), "-o", path("P.yaml")}).status, 0);
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const ToolRun r = run_tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(": a directory; name the file to write in it"), std::string::npos) << r.err;
    }
    // The directory must still be one, not replaced by an output file.
    EXPECT_TRUE(std::filesystem::is_directory(path("sub")));
}

}  // namespace
}  // namespace tool_test
