// What testing qd6tool on radios from outside found: the restore command
// that must put back every byte, erased radios for INITIAL PROGRAM's write,
// ports named twice, a radio of the other family's data, private backups,
// port names a shell or a terminal would take apart.
#include "tool/fleet_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "image/bytemap.hpp"
#include "link/radio_link.hpp"
#include "tool/settings.hpp"

namespace fleet_test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr int DATA_MARK = bytemap::DATA_KIND.offset;
// The data-kind byte as a family writes it: 1 where the family checks it.
uint8_t data_mark(const family::Descriptor& f) { return f.checks_data_kind ? 1 : 0; }

class FleetCorrectionTest : public FleetTest {
protected:
    // The command the summary prints to put `port`'s program back; "" when none.
    static std::string restore_line(const std::string& out, const std::string& shown_port) {
        const std::string key = shown_port + ": partly written; put its program back with: ";
        const size_t at = out.find(key);
        if (at == std::string::npos) return "";
        const size_t from = at + key.size();
        return out.substr(from, out.find('\n', from) - from);
    }

    // Runs `command` as a user pastes it: bash, with qd6tool on the PATH.
    int run_pasted(const std::string& command, std::string& output) {
        const std::string script = path("pasted.sh"), log = path("pasted.log");
        tool_test::write_file(script, command + "\n");
        const std::string line = "env PATH='" + std::string(QD6_TOOL_BIN_DIR) + ":/usr/bin:/bin' XDG_STATE_HOME='" +
                                 state_home() + "' bash '" + script + "' > '" + log + "' 2>&1";
        const int status = std::system(line.c_str());
        output = tool_test::read_file(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// A run stopped half-way prints a command that, pasted into a shell, puts
// back every byte the run may have written: the factory data after --mode 1,
// and a radio whose data mark is the other family's, as it was.
TEST_F(FleetCorrectionTest, PrintedRestoreCommandPutsBackEveryByte) {
    fs::create_directories(path("shelf 1"));
    struct Case {
        const char* name;
        int mode;
        uint8_t mark;
        const char* link;  // the port's name: a link under the test's folder
    } cases[] = {
        {"mode 0", 0, data_mark(program_family()), "radio-1"},
        {"mode 1: the factory data too", 1, data_mark(program_family()), "radio-2"},
        {"mode 0, the other family's data mark", 0, data_mark(tool_test::other_family()), "radio-3"},
        {"mode 1, the other family's data mark", 1, data_mark(tool_test::other_family()), "radio-4"},
        {"a port with a space and a control character", 0, data_mark(program_family()), "shelf 1/radio\x1b[7m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image before = radio_holding_old_program();
        before[DATA_MARK] = c.mark;
        // The radio goes away in the 31st block written: the backup (and in
        // mode 0 the model check and family D's single bytes) come first.
        const int frames_before = 2 * IMAGE_BLOCKS + (c.mode == 0 ? 5 + (program_family().writes_single_bytes ? 4 : 0) : 0);
        qd6sim::Faults hang;
        hang.hang_up_after = frames_before + 2 * 30 + 1;
        Radio& r = add_radio(hang, before);
        const std::string port = path(c.link);
        fs::create_symlink(r.port(), port);
        const ToolRun run =
            run_quiet({"program", program_file(), "--all-blocks", "--port", port, "--mode", std::to_string(c.mode)});
        SCOPED_TRACE(run.out + run.err + progress);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(contains(run.out + progress, "\x1b")) << "no control character reaches the terminal";
        const std::string command = restore_line(run.out, tool::printable(port));
        ASSERT_FALSE(command.empty());
        // The radio plugged in again, holding what the run left in it.
        const Image left = r.now();
        ASSERT_NE(left, before) << "partly written";
        Radio& again = add_radio({}, left);
        fs::remove(port);
        fs::create_symlink(again.port(), port);
        std::string output;
        EXPECT_EQ(run_pasted(command, output), 0) << command << "\n" << output;
        EXPECT_EQ(again.now(), before) << "every byte as it was: " << command;
    }
}

// INITIAL PROGRAM's write is for radios that were never programmed: the
// erased image is the backup, and the radio gets the whole file.
TEST_F(FleetCorrectionTest, ModeOneProgramsAnErasedRadio) {
    Image blank;
    blank.fill(0xFF);
    Radio& r = add_radio({}, blank);
    const ToolRun run = run_quiet({"program", program_file(), "--port", r.port(), "--mode", "1"});
    SCOPED_TRACE(run.out + run.err + progress);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(r.now(), program);
    const auto row = row_of(run.out, r.port());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->result, "ok");
    EXPECT_EQ(image_of_file(row->backup), blank) << "the erased image kept as the backup";
}

// The same port twice is refused before any port is opened.
TEST_F(FleetCorrectionTest, PortNamedTwiceIsRefusedBeforeAnyIsOpened) {
    Radio& r = add_radio();
    Radio& other = add_radio();
    const std::string link = path("by-id-link");
    fs::create_symlink(r.port(), link);
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"program, one name twice", {"program", program_file(), "--port", r.port(), "--port", other.port(), "--port", r.port()}},
        {"program, a link and its device", {"program", program_file(), "--port", link, "--port", r.port()}},
        {"verify, a link and its device", {"verify", program_file(), "--port", r.port(), "--port", link}},
        {"clone into its own source", {"clone", "--from", link, "--port", other.port(), "--port", r.port()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = run_quiet(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.err, "the same port named twice; nothing sent")) << run.err;
        EXPECT_EQ(progress, "") << "no port opened";
    }
    EXPECT_TRUE(r.sim->frames().empty());
    EXPECT_TRUE(other.sim->frames().empty());
}

// The model check passes, but a family D radio held the other family's
// program: written, and said. Family A's radios keep the byte in their
// factory data, which tells nothing: no warning there.
TEST_F(FleetCorrectionTest, RadioOfTheOtherFamilysDataIsAWarning) {
    char expected[128];
    std::snprintf(expected, sizeof expected, ": warning: the radio's data mark (0x3E) is %02X, the file's %02X",
                  data_mark(tool_test::other_family()), program[DATA_MARK]);
    for (bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "with a backup" : "--no-backup");
        Image before = radio_holding_old_program();
        before[DATA_MARK] = data_mark(tool_test::other_family());
        Radio& r = add_radio({}, before);
        Radio& same = add_radio();
        std::vector<std::string> args = {"program", program_file(), "--port", r.port(), "--port", same.port()};
        if (!backup) args.push_back("--no-backup");
        const ToolRun run = run_quiet(args);
        SCOPED_TRACE(run.out + run.err);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(contains(run.out, r.port() + expected), program_family().checks_data_kind);
        EXPECT_FALSE(contains(run.out, same.port() + ": warning"));
        EXPECT_EQ(r.now(), programmed(before));
    }
}

mode_t mode_of(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// A radio's program is private: backups 0600 in folders of 0700 whatever the
// umask, and one warning about a backups folder others may read.
TEST_F(FleetCorrectionTest, BackupsAreTheUsersAlone) {
    const mode_t old = umask(022);
    Radio& a = add_radio();
    Radio& b = add_radio();
    const ToolRun first = run_quiet({"program", program_file(), "--port", a.port()});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::string backups = state_home() + "/qd6/backups";
    EXPECT_EQ(mode_of(state_home() + "/qd6"), 0700u);
    EXPECT_EQ(mode_of(backups), 0700u);
    EXPECT_EQ(mode_of(row_of(first.out, a.port())->backup), 0600u);

    chmod(backups.c_str(), 0755);
    const ToolRun second = run_quiet({"program", program_file(), "--port", a.port(), "--port", b.port()});
    umask(old);
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    const std::string warning = "qd6tool: warning: " + backups + " may be read by other users";
    EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
    EXPECT_TRUE(contains(second.err, warning)) << second.err;
    for (const Radio* r : {&a, &b}) EXPECT_EQ(mode_of(row_of(second.out, r->port())->backup), 0600u);
}

// A backups link that goes nowhere is named, before any radio is read.
TEST_F(FleetCorrectionTest, DanglingBackupsLinkIsNamed) {
    Radio& r = add_radio();
    fs::create_directories(state_home() + "/qd6");
    const std::string link = state_home() + "/qd6/backups";
    fs::create_symlink(path("gone"), link);
    const ToolRun run = run_quiet({"program", program_file(), "--port", r.port()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qd6tool: " + link + ": a link to " + path("gone") + ", which does not exist; nothing sent\n");
    EXPECT_TRUE(r.sim->frames().empty());
}

// A port named by a link of some 250 characters still gets its backup.
TEST_F(FleetCorrectionTest, LongPortNameGetsItsBackup) {
    Radio& r = add_radio();
    const std::string link = path(std::string(240, 'p') + "-if00-port0");
    fs::create_symlink(r.port(), link);
    const ToolRun run = run_quiet({"program", program_file(), "--port", link});
    SCOPED_TRACE(run.out + run.err);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(backup_files().size(), 1u);
    EXPECT_EQ(image_of_file(backup_files().front()), r.before);
}

}  // namespace
}  // namespace fleet_test
