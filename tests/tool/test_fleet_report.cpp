// What the radio commands tell the user, family-neutral: the ports' access
// advice, the restore command as a shell reads it, backup names and modes,
// the live lines and the summary on a narrow or an 80-column terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tool/backup.hpp"
#include "tool/fleet_view.hpp"
#include "tool/ports.hpp"
#include "tool/radio_report.hpp"

namespace {

namespace fs = std::filesystem;

// The advice follows the device's mode bits and the user's groups.
TEST(PortsAdvice, FollowsModeBitsAndGroups) {
    // Rows three to five show that group_may_use decides first: when it is false the advice is
    // "only root", whatever the two membership flags say. When it is true, membership picks
    // between joining, logging in again and a bare "no access".
    struct Case {
        const char* name;
        const char* group;
        // The mode crw-r----- counts as false for group_may_use, since a port must be written as
        // well as read. in_group with in_group_now false is a user added to the group after the
        // present login started.
        bool group_may_use, in_group, in_group_now;
        const char* advice;
    } cases[] = {
        {"crw-rw---- of a group the user is not in", "dialout", true, false, false, "no access (join group dialout)"},
        {"joined since this login began", "dialout", true, true, false,
         "no access (you are in group dialout: log in again)"},
        {"crw------- root root, user not in root", "root", false, false, false, "no access (only root may open it)"},
        {"crw------- root root, user in root", "root", false, true, true, "no access (only root may open it)"},
        {"crw-r----- of a group the user is in", "dialout", false, true, false, "no access (only root may open it)"},
        {"in the group in this login, refused all the same", "dialout", true, true, true, "no access"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool::PortInfo p;
        p.device = "/dev/ttyUSB0";
        p.group = c.group;
        p.owner = "root";
        p.group_may_use = c.group_may_use;
        p.in_group = c.in_group;
        p.in_group_now = c.in_group_now;
        // The whole output is compared, so a heading or an extra line for a single port would fail
        // here too.
        EXPECT_EQ(tool::format_ports_text({p}), std::string("/dev/ttyUSB0  ") + c.advice + "\n");
    }
}

// What the restore command carries reaches the program as one word each,
// as a shell reads it back.
TEST(RestoreCommand, WordsAreQuotedForTheShell) {
    // The rows cover three forms: a plain word stays bare, a space, quote or $ puts it in single
    // quotes, and a control character calls for $'...' with hex escapes.
    struct Case {
        const char* word;
        // A single quote cannot stand inside single quotes, so it's reaches the shell as
        // 'it'\''s': close, an escaped quote, open again. Inside $'...' the same quote becomes
        // \x27.
        const char* quoted;
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"tcp://shelf2:4001", "tcp://shelf2:4001"},
        {"/home/depot one/backups/x.ROM", "'/home/depot one/backups/x.ROM'"},
        {"it's", "'it'\\''s'"},
        {"$(reboot)", "'$(reboot)'"},
        {"a\x1b[31mb", "$'a\\x1B[31mb'"},
        {"a'\nb", "$'a\\x27\\x0Ab'"},
        {"", "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string q = tool::shell_word(c.word);
        EXPECT_EQ(q, c.quoted);
        // rfind with position 0 is a "starts with" test. A plain /bin/sh need not know $'...', so
        // those rows stop after the text comparison.
        if (std::string(c.quoted).rfind("$'", 0) == 0) continue;  // bash's form: tried in the fleet tests
        // /bin/sh gives it back as it was.
        const std::string out = fs::temp_directory_path() / ("qd6-word-" + std::to_string(getpid()));
        // printf %s adds no newline, so the file holds exactly the bytes the shell passed on as
        // the word.
        const std::string command = "printf %s " + q + " > " + out;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(out);
        std::stringstream got;
        // For the empty word nothing is inserted and the stream's fail bit is set, but str() still
        // gives "", which is what that row expects.
        got << in.rdbuf();
        EXPECT_EQ(got.str(), c.word);
        fs::remove(out);
    }
    tool::PortRun r;
    r.port = "/dev/ttyUSB0";
    r.backup = "/s/qd6/backups/20261222-083500-ttyUSB0-123456.ROM";
    EXPECT_EQ(tool::restore_command(r), "qd6tool restore /s/qd6/backups/20261222-083500-ttyUSB0-123456.ROM --port /dev/ttyUSB0");
    // The same run with this one flag set must differ by the trailing --force and nothing else.
    r.wrote_factory_block = true;
    EXPECT_EQ(tool::restore_command(r),
              "qd6tool restore /s/qd6/backups/20261222-083500-ttyUSB0-123456.ROM --port /dev/ttyUSB0 --force");
}

TEST(Backup, LongPortNamesGiveFileNamesTheSystemTakes) {
    // The last part of this path is 251 characters, which fits a usual 255-byte file name by
    // itself. With a date in front and a serial and .ROM behind, as in
    // 20261222-083500-...-123456.ROM, it would come to 278.
    const std::string port = "/dev/serial/by-id/" + std::string(240, 'x') + "-if00-port0";
    const std::string part = tool::port_file_part(port);
    EXPECT_LE(part.size(), tool::PORT_PART_LIMIT);
    EXPECT_EQ(part.substr(part.size() - 10), "if00-port0") << "the end, where adapters differ, stays";
    // The result starts with the x's, so the directory part of the port is gone and the cut falls
    // in the middle.
    EXPECT_EQ(part.rfind("xxxx", 0), 0u);
}

// Gives a test an empty folder and removes it when the test leaves, also through a failed ASSERT.
// The name depends on the process id alone, so two of these alive at once in one process would
// share, and delete, the same folder.
struct TempDir {
    TempDir() : path(fs::temp_directory_path() / ("qd6-private-" + std::to_string(getpid()))) {
        // Process ids are reused, so a folder left by a run that crashed may already bear this
        // name.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Keeps the permission, setuid, setgid and sticky bits and drops the file type. If stat fails, the
// test is marked failed and the zeroed struct makes the result 0.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(Backup, FilesAreTheUsersAloneWhateverTheUmask) {
    TempDir t;
    // With umask 022 a plain mkdir or open would typically give 0755 and 0644, so the 0700 and
    // 0600 below must come from the tool. The umask belongs to the whole process; it is put back
    // before the checks, and no ASSERT stands in between that could skip that.
    const mode_t old = umask(022);
    std::string error;
    bool exists = false;
    const std::string dir = (t.path / "state" / "backups").string();
    EXPECT_EQ(tool::make_directories(dir), "");
    EXPECT_TRUE(tool::write_new_private_file(dir, "B.ROM", "text", error, exists)) << error;
    umask(old);
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(t.path / "state"), 0700u);
    EXPECT_EQ(mode_of(dir + "/B.ROM"), 0600u);
    EXPECT_EQ(tool::readable_by_others(dir), "");
    // Never over another backup.
    EXPECT_FALSE(tool::write_new_private_file(dir, "B.ROM", "other", error, exists));
    // exists tells a name already taken from other failures, for which error has the text.
    EXPECT_TRUE(exists);
    // A folder others may read is named in a warning.
    fs::permissions(dir, fs::perms(0755));
    EXPECT_NE(tool::readable_by_others(dir).find(dir + " may be read by other users"), std::string::npos);
}

TEST(Backup, DanglingLinkIsNamedWithItsTarget) {
    TempDir t;
    const fs::path link = t.path / "backups";
    // The target comes first and need not exist; "gone" is never created, which leaves the link
    // dangling.
    fs::create_symlink(t.path / "gone", link);
    EXPECT_EQ(tool::make_directories(link.string()),
              link.string() + ": a link to " + (t.path / "gone").string() + ", which does not exist");
}

// However narrow the window, a port's line keeps enough of its name to tell
// the ports apart.
TEST(FleetView, NarrowWindowsKeepThePortName) {
    tool::PortProgress p;
    p.phase = "writing";
    p.blocks_done = 64;
    p.blocks_total = 124;
    for (const char* port : {"/dev/ttyUSB3", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK3-if00-port0"}) {
        p.port = port;
        // The last 13 characters must survive: "K3-if00-port0" for the long name, which still
        // holds part of the adapter's serial. "/dev/ttyUSB3" has 12 and must appear whole.
        const std::string end = p.port.size() > 13 ? p.port.substr(p.port.size() - 13) : p.port;
        for (size_t width = 30; width <= 79; ++width) {
            for (bool finished : {false, true}) {
                p.finished = finished;
                SCOPED_TRACE(std::string(port) + " width " + std::to_string(width) + (finished ? " finished" : ""));
                const std::string line = tool::progress_line(p, width);
                EXPECT_LE(line.size(), width);
                EXPECT_NE(line.find(end), std::string::npos) << line;
            }
        }
    }
}

// Builds one finished run for the summary test. Serial, block count and time are the same in all
// of them, so rows differ by port, result and backup.
std::unique_ptr<tool::PortRun> run_on(const std::string& port, const std::string& result, const std::string& backup) {
    auto r = std::make_unique<tool::PortRun>();
    r->port = port;
    r->serial = "202611";
    r->result = result;
    r->backup = backup;
    r->blocks_written = 124;
    r->seconds = 27.3;
    return r;
}

// The summary of a fleet fits 80 columns: backups named within their folder,
// long port names shortened in the middle; JSON keeps every path whole.
TEST(Summary, FitsEightyColumns) {
    const std::string dir = "/home/dealer/.local/state/qd6/backups";
    const std::string by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK3-if00-port0";
    std::vector<std::unique_ptr<tool::PortRun>> runs;
    runs.push_back(run_on("/dev/ttyUSB0", "ok", dir + "/20261222-083500-ttyUSB0-202611.ROM"));
    // This port name has 59 characters, so a row with it whole would leave 21 columns for serial,
    // result and the rest.
    runs.push_back(run_on(by_id, "VERIFY ERROR", dir + "/20261222-083500-" + tool::port_file_part(by_id) + "-202611-2.ROM"));
    // The name carries the escape sequence that clears a terminal, and the empty backup stands for
    // a run that has none to name.
    runs.push_back(run_on("/dev/ttyUSB2\x1b[2J", "device disconnected", ""));
    std::ostringstream out;
    tool::print_summary(runs, dir, false, out);
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), tool::SUMMARY_WIDTH) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << "no control character reaches the terminal";
    }
    // With its folder this line would take 88 columns: 16 for the indent, port and gap, then 72
    // for the path. The bare file name brings it to 50.
    EXPECT_NE(out.str().find("  /dev/ttyUSB0  20261222-083500-ttyUSB0-202611.ROM\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("/dev/ttyUSB2\\x1B[2J"), std::string::npos) << out.str();
    // The shortened name is 28 characters: the first 12, three dots and the last 13.
    EXPECT_NE(out.str().find("\n/dev/serial/...K3-if00-port0  202611  VERIFY ERROR"), std::string::npos) << "a long name keeps its start and its end\n" << out.str();
    std::ostringstream json;
    tool::print_summary(runs, dir, true, json);
    EXPECT_NE(json.str().find("\"backup\": \"" + dir + "/20261222-083500-ttyUSB0-202611.ROM\""), std::string::npos);
    EXPECT_NE(json.str().find("\"port\": \"" + by_id + "\""), std::string::npos);
}

}  // namespace
