// The launcher's menu, its choices and the start of a programmer, driven
// through the headless screen. Programmers are small shell scripts written
// into a temporary directory; they record how they were started.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frame/toolkit.hpp"
#include "launcher/launcher.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;
using testing_support::ProgramTest;

namespace {

// The expected attributes are written out here instead of being taken from the launcher, so a
// changed colour scheme fails the tests. The high digit is the background and the low digit the
// foreground, as in PC text mode: 0x1F is bright white on blue.
constexpr uint8_t COLOUR_NORMAL = 0x07, COLOUR_SELECT = 0x1F, COLOUR_TITLE = 0x30;
// Select and title share 0x70 in monochrome, so there the bar and the title line differ only by
// where they are on the screen.
constexpr uint8_t MONO_NORMAL = 0x0F, MONO_SELECT = 0x70, MONO_TITLE = 0x70;

// Entries 0 to 4 stand three rows apart, on rows 5, 8, 11, 14 and 17; entry 2, for example, gives
// 3 * 2 + 5 = 11.
int entry_row(int entry) { return 3 * entry + 5; }

// A missing file reads as the empty string, so a programmer that never ran shows up as a failed
// comparison and not as an exception.
std::string read_whole(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Newlines are dropped, and a missing file gives an empty vector.
std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A directory of its own under the system's temporary directory, removed after.
struct TempDir {
    // The object owns the directory. A copy would name the same path, and the first of the two
    // destroyed would delete it under the other, so keep it as a member or a local and do not copy
    // it.
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qd6-launcher-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the path can
        // be taken from that buffer only after the call.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempDir() {
        // With an error code remove_all reports a failed removal through it instead of throwing,
        // which in a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A programmer stand-in: writes argv[0], the number of arguments, each
// argument and its working directory to `record`, then exits with `status`.
void write_stub(const fs::path& file, const fs::path& record, int status = 0) {
    std::ofstream out(file);
    // The shell fills in $0, $# and $@ when the stub runs. A start with -C1 records four lines:
    // the path, 1, -C1 and the directory, so the first argument is at index 2. For a "#!" script
    // $0 is the path handed to exec. The record path is put between single quotes and so must not
    // contain one.
    out << "#!/bin/sh\n"
        << "{ printf '%s\\n' \"$0\" \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd -P; } > '"
        << record.string() << "'\n"
        << "exit " << status << "\n";
    // Closing first writes the script out completely; Linux also refuses to execute a file that is
    // still open for writing.
    out.close();
    // A file made by ofstream has no execute bit, and without one exec fails with "Permission
    // denied".
    chmod(file.c_str(), 0755);
}

// GoogleTest makes a new fixture object for each test, so each one begins with an empty programmer
// directory of its own, which is deleted once TearDown has run.
class LauncherTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        unsetenv("NO_COLOR");  // the user's own setting would change the first screen
        // The choices are globals of the launcher and outlive the fixture; without this a model or
        // port chosen in one test would still be set in the next.
        launcher::reset_choices();
        launcher::set_programmer_directory(programmers.path.string());
    }
    void TearDown() override {
        // The empty string brings back the default directory. The temporary one is about to be
        // deleted, and later tests must not be left pointing at it.
        launcher::set_programmer_directory("");
        ProgramTest::TearDown();
    }

    // Runs the whole launcher on the script; true when it ended by itself.
    bool run_launcher() {
        // This temporary file stands in for the standard output, so the closing message can be
        // compared as text.
        std::FILE* out = std::tmpfile();
        bool ended = run([&] { status = launcher::launcher_main(out); });
        // Besides going back to the start, the rewind is required by C between writing to a stream
        // and reading from it.
        std::rewind(out);
        stdout_text.clear();
        // The character is held in an int so that EOF stays distinct from a byte of value 0xFF.
        for (int c; (c = std::fgetc(out)) != EOF;) stdout_text += static_cast<char>(c);
        std::fclose(out);
        return ended;
    }

    // The entry drawn in the select attribute (-1 when none or several).
    int selected_entry() const {
        int found = -1;
        // The bar is looked for at column 20, where the labels begin. Comparing with attr_select
        // and not with a fixed colour lets the same check serve both monitor types.
        for (int e = 0; e < 5; ++e) {
            if (attr(20, entry_row(e)) != attr_select) continue;
            // Two highlighted entries mean the old bar was not wiped; the result is then -1, which
            // no test expects, so the fault is not hidden by the first match.
            if (found >= 0) return -1;
            found = e;
        }
        return found;
    }

    TempDir programmers;
    int status = -1;
    std::string stdout_text;
};

// Keys that set the three choices from their defaults and leave the selection
// on EXECUTE.
std::vector<KeyWord> choose(bool model_d, bool mono, bool com2) {
    std::vector<KeyWord> k;
    // One round opens an entry, picks a value, stores it and steps down, so three rounds take the
    // bar from entry 0 to entry 3. Left on a default changes nothing because the values do not
    // wrap, which keeps the rounds equally long. It needs fresh choices and the bar on entry 0.
    auto set = [&](bool second) {
        k.push_back(KEY_ENTER);
        k.push_back(second ? KEY_RIGHT : KEY_LEFT);
        k.push_back(KEY_ENTER);
        k.push_back(KEY_DOWN);
    };
    set(model_d);
    set(mono);
    set(com2);
    return k;
}

TEST_F(LauncherTest, FirstScreenShowsTitleMenuAndDefaults) {
    script({});
    // False is the expected result wherever a script runs out of keys before leaving the launcher;
    // the screen then stays as it was at that moment and can be examined.
    EXPECT_FALSE(run_launcher());

    // The text up to INITIAL MENU is 61 cells, and 19 spaces fill the row to 80. The space after
    // each \xB3 also ends the hex escape, which would otherwise swallow any hex digits that
    // follow.
    EXPECT_EQ(row(1), "Rel 1.2     \xB3     KL640 FORMAT PROGRAM     \xB3     INITIAL MENU" + std::string(19, ' '));
    EXPECT_EQ(attr(1, 1), COLOUR_TITLE);
    EXPECT_EQ(attr(80, 1), COLOUR_TITLE);
    const char* labels[5] = {"MODEL NAME             :", "MONITOR TYPE           :",
                             "COMMUNICATION PORT     :", "EXECUTE                 ",
                             "QUIT                    "};
    for (int e = 0; e < 5; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(text(20, entry_row(e), 24), labels[e]);
    }
    EXPECT_EQ(text(47, 5, 12), "KL640(A/B/C)");
    // COLOR is padded to the ten cells of MONOCHROME, so remains of the longer word would fail the
    // comparison.
    EXPECT_EQ(text(47, 8, 10), "COLOR     ");
    EXPECT_EQ(text(47, 11, 4), "COM1");
    // Entry 0 is selected here, yet its value stays in the normal attribute: the bar covers the
    // label only.
    EXPECT_EQ(attr(47, 5), COLOUR_NORMAL);
    EXPECT_EQ(attr(20, 8), COLOUR_NORMAL);
    EXPECT_EQ(selected_entry(), 0);
    EXPECT_EQ(platform::grid().cursor, platform::CursorShape::hidden);
}

TEST_F(LauncherTest, UpAndDownMoveTheBarWithoutWrapping) {
    struct Case {
        const char* name;
        std::vector<KeyWord> keys;
        int selected;
    } cases[] = {
        {"Up on the first entry", {KEY_UP}, 0},
        {"Down once", {KEY_DOWN}, 1},
        {"Down to the last entry", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, 4},
        {"Down on the last entry", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, 4},
        {"Down then Up", {KEY_DOWN, KEY_DOWN, KEY_UP}, 1},
        {"other keys do nothing", {KEY_LEFT, KEY_RIGHT, KEY_F1, 0x1E61 /* a */, KEY_TAB}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Expected positions count from entry 0, where each run begins: Down, Down, Up goes 0, 1,
        // 2, 1.
        launcher::reset_choices();
        script(c.keys);
        EXPECT_FALSE(run_launcher());
        EXPECT_EQ(selected_entry(), c.selected);
    }
}

TEST_F(LauncherTest, ChoosingAValue) {
    struct Case {
        const char* name;
        int entry;
        std::vector<KeyWord> keys;  // typed after Enter on the entry
        uint8_t expected;
        const char* shown;          // at column 47 of the entry's row
    } cases[] = {
        {"Right and Enter sets model D", 0, {KEY_RIGHT, KEY_ENTER}, 1, "KL640(D/E/F)"},
        {"Right twice does not cycle", 0, {KEY_RIGHT, KEY_RIGHT, KEY_ENTER}, 1, "KL640(D/E/F)"},
        {"Left twice still the first", 0, {KEY_RIGHT, KEY_LEFT, KEY_LEFT, KEY_ENTER}, 0, "KL640(A/B/C)"},
        {"Esc keeps the old value", 0, {KEY_RIGHT, KEY_ESC}, 0, "KL640(A/B/C)"},
        {"other keys are ignored", 0, {0x1E61, KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_ENTER}, 1, "KL640(D/E/F)"},
        {"Enter alone keeps the value", 0, {KEY_ENTER}, 0, "KL640(A/B/C)"},
        {"port COM2", 2, {KEY_RIGHT, KEY_ENTER}, 1, "COM2"},
        {"port Esc keeps COM1", 2, {KEY_RIGHT, KEY_ESC}, 0, "COM1"},
        {"monitor MONOCHROME", 1, {KEY_RIGHT, KEY_ENTER}, 1, "MONOCHROME"},
        {"monitor Esc keeps COLOR", 1, {KEY_RIGHT, KEY_ESC}, 0, "COLOR     "},
    };
    // Indexed by the entry number of a case, so a case may use only entries 0 to 2; EXECUTE and
    // QUIT hold no value.
    uint8_t* values[3] = {&launcher::model, &launcher::monitor, &launcher::port};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher::reset_choices();
        // The parentheses matter: they make c.entry copies of KEY_DOWN, whereas braces would make
        // a list of two key words.
        std::vector<KeyWord> k(c.entry, KEY_DOWN);
        k.push_back(KEY_ENTER);
        k.insert(k.end(), c.keys.begin(), c.keys.end());
        script(k);
        EXPECT_FALSE(run_launcher());  // back in the menu, not ended
        EXPECT_EQ(*values[c.entry], c.expected);
        EXPECT_EQ(text(47, entry_row(c.entry), static_cast<int>(std::string(c.shown).size())), c.shown);
        // The highlight used while choosing must be gone. attr_normal is used because the
        // MONOCHROME case has changed the scheme by now.
        EXPECT_EQ(attr(47, entry_row(c.entry)), attr_normal);
        EXPECT_EQ(selected_entry(), c.entry);
        // The prompt and the candidate are drawn on rows 23 and 24, and both Enter and Esc must
        // wipe them.
        for (int y = 22; y <= 24; ++y) EXPECT_EQ(row(y), std::string(80, ' ')) << "row " << y;
    }
}

TEST_F(LauncherTest, ChoosingShowsThePromptAndTheCandidate) {
    struct Case {
        int entry;
        std::vector<KeyWord> keys;
        const char* prompt;
        const char* candidate;
    } cases[] = {
        {0, {}, "Input Model Name(KL640(A/B/C),KL640(D/E/F))", "KL640(A/B/C)"},
        {0, {KEY_RIGHT}, "Input Model Name(KL640(A/B/C),KL640(D/E/F))", "KL640(D/E/F)"},
        {1, {KEY_RIGHT}, "Input Monitor Type(COLOR,MONOCHROME)", "MONOCHROME"},
        {1, {KEY_RIGHT, KEY_LEFT}, "Input Monitor Type(COLOR,MONOCHROME)", "COLOR     "},
        {2, {KEY_RIGHT}, "Input Communication Port(COM1,COM2)", "COM2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidate);
        launcher::reset_choices();
        std::vector<KeyWord> k(c.entry, KEY_DOWN);
        k.push_back(KEY_ENTER);
        k.insert(k.end(), c.keys.begin(), c.keys.end());
        // No Enter or Esc closes the choice, so the run stops inside it with the prompt still on
        // the screen.
        script(k);
        EXPECT_FALSE(run_launcher());
        std::string prompt = c.prompt, candidate = c.candidate;
        EXPECT_EQ(text(2, 23, static_cast<int>(prompt.size())), prompt);
        EXPECT_EQ(attr(2, 23), COLOUR_NORMAL);
        EXPECT_EQ(text(10, 24, static_cast<int>(candidate.size())), candidate);
        EXPECT_EQ(attr(10, 24), COLOUR_SELECT);
        // The three values are unsigned, so their sum is 0 only when each of them is 0.
        EXPECT_EQ(launcher::model + launcher::monitor + launcher::port, 0) << "nothing stored before Enter";
    }
}

TEST_F(LauncherTest, MonitorChoiceRedrawsTheScreenAtOnce) {
    script({KEY_DOWN, KEY_ENTER, KEY_RIGHT, KEY_ENTER});
    EXPECT_FALSE(run_launcher());
    EXPECT_EQ(attr(1, 1), MONO_TITLE);
    EXPECT_EQ(attr(80, 1), MONO_TITLE);
    EXPECT_EQ(attr(20, 5), MONO_NORMAL);
    EXPECT_EQ(attr(47, 5), MONO_NORMAL);
    // The bar is still on the entry just changed, now drawn in the new scheme.
    EXPECT_EQ(attr(20, 8), MONO_SELECT);
    EXPECT_EQ(attr(1, 25), MONO_NORMAL) << "the whole screen is cleared in the new scheme";
    EXPECT_EQ(text(47, 8, 10), "MONOCHROME");

    // And back to colour.
    script({KEY_DOWN, KEY_ENTER, KEY_RIGHT, KEY_ENTER, KEY_ENTER, KEY_LEFT, KEY_ENTER});
    EXPECT_FALSE(run_launcher());
    // After the first choice the bar stays on MONITOR TYPE, so the script reopens it with Enter
    // alone and both changes of scheme happen within one run.
    EXPECT_EQ(attr(1, 1), COLOUR_TITLE);
    EXPECT_EQ(attr(20, 5), COLOUR_NORMAL);
    EXPECT_EQ(attr(20, 8), COLOUR_SELECT);
    EXPECT_EQ(text(47, 8, 10), "COLOR     ");
}

TEST_F(LauncherTest, EscAndQuitEndWithEndOfJob) {
    struct Case {
        const char* name;
        std::vector<KeyWord> keys;
    } cases[] = {
        {"Esc in the menu", {KEY_ESC}},
        {"Esc on another entry", {KEY_DOWN, KEY_DOWN, KEY_ESC}},
        {"Enter on QUIT", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}},
        {"after a choice", {KEY_ENTER, KEY_RIGHT, KEY_ENTER, KEY_ESC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.keys);
        // The member keeps its value from case to case; without this a 0 left by the case before
        // could pass for a new result.
        status = -1;
        EXPECT_TRUE(run_launcher());
        EXPECT_EQ(status, 0);
        EXPECT_EQ(stdout_text, "End of Job\n");
        for (int y = 1; y <= 25; ++y) EXPECT_EQ(row(y), std::string(80, ' ')) << "row " << y;
        EXPECT_EQ(platform::grid().cursor, platform::CursorShape::block);
    }
}

// NO_COLOR (https://no-color.org) set to any text but "" starts the menu on
// MONOCHROME, drawn in the monochrome attributes and handed to the programmer.
TEST_F(LauncherTest, NoColorStartsOnMonochrome) {
    struct Case {
        const char* no_color;  // nullptr: not set
        const char* shown;
        uint8_t select;
    } cases[] = {
        {nullptr, "COLOR     ", COLOUR_SELECT},
        {"", "COLOR     ", COLOUR_SELECT},
        {"1", "MONOCHROME", MONO_SELECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.no_color ? c.no_color : "unset");
        if (c.no_color) setenv("NO_COLOR", c.no_color, 1); else unsetenv("NO_COLOR");
        script({});
        EXPECT_FALSE(run_launcher());
        EXPECT_EQ(text(47, 8, 10), c.shown);
        // Entry 0 carries the bar at the start, so its label shows which select attribute is in
        // force.
        EXPECT_EQ(attr(20, 5), c.select);
    }
    write_stub(programmers.path / "qd6a", programmers.path / "record");
    setenv("NO_COLOR", "1", 1);
    // Three Downs reach EXECUTE, Enter runs the stub, and Esc then ends the launcher, which is why
    // this run returns true.
    script({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ESC});
    EXPECT_TRUE(run_launcher());
    // The environment belongs to the whole process, so the setting is taken out again before other
    // tests run.
    unsetenv("NO_COLOR");
    EXPECT_EQ(read_lines(programmers.path / "record")[2], "-M1");
}

TEST(LauncherCommandLine, HelpVersionAndRefusedArguments) {
    // Status -1 goes with no text on either stream: there was nothing to answer. The first
    // argument decides, so "bogus" is refused even though --help follows it.
    struct Case {
        std::vector<const char*> argv;
        int status;
        const char* out_begins;  // "" for nothing on the standard output
        const char* err;
    } cases[] = {
        {{"qd6"}, -1, "", ""},
        {{"qd6", "--help"}, 0, "Usage: qd6 ", ""},
        {{"qd6", "--version"}, 0, "qd6 ", ""},
        {{"qd6", "-C1"}, 2, "", "qd6: unknown argument '-C1' (qd6 takes none; see qd6 --help)\n"},
        {{"qd6", "bogus", "--help"}, 2, "", "qd6: unknown argument 'bogus' (qd6 takes none; see qd6 --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "none");
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(launcher::answer_command_line(static_cast<int>(c.argv.size()), c.argv.data(), out, err), c.status);
        // It also closes the stream, so it can be used once for each file.
        auto whole = [](std::FILE* f) {
            std::string text;
            std::rewind(f);
            for (int ch; (ch = std::fgetc(f)) != EOF;) text += static_cast<char>(ch);
            std::fclose(f);
            return text;
        };
        const std::string out_text = whole(out), err_text = whole(err);
        EXPECT_EQ(out_text.substr(0, std::string(c.out_begins).size()), c.out_begins);
        // An empty prefix matches any text, so cases that must print nothing need this separate
        // check.
        if (!*c.out_begins) {
            EXPECT_EQ(out_text, "");
        }
        EXPECT_EQ(err_text, c.err);
    }
}

TEST(LauncherOptionWord, EveryCombination) {
    // The model picks only the program. In the word the monitor gives the letter, C for 0 and M
    // for 1, and the digit is the port plus one: monitor 1 with port 0 gives -M1.
    struct Case {
        uint8_t model, monitor, port;
        const char* program;
        const char* word;
    } cases[] = {
        {0, 0, 0, "qd6a", "-C1"}, {0, 0, 1, "qd6a", "-C2"}, {0, 1, 0, "qd6a", "-M1"},
        {0, 1, 1, "qd6a", "-M2"}, {1, 0, 0, "qd6d", "-C1"}, {1, 0, 1, "qd6d", "-C2"},
        {1, 1, 0, "qd6d", "-M1"}, {1, 1, 1, "qd6d", "-M2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_STREQ(launcher::programmer_name(c.model), c.program);
        EXPECT_EQ(launcher::option_word(c.monitor, c.port), c.word);
    }
}

TEST_F(LauncherTest, ExecuteStartsTheChosenProgrammerWithOneWord) {
    struct Case {
        bool model_d, mono, com2;
        const char* program;
        const char* word;
    } cases[] = {
        {false, false, false, "qd6a", "-C1"},
        {true, true, true, "qd6d", "-M2"},
        {false, true, false, "qd6a", "-M1"},
        {true, false, true, "qd6d", "-C2"},
    };
    const fs::path record = programmers.path / "record";
    // The programmers' exit status is not the launcher's concern.
    write_stub(programmers.path / "qd6a", record, 0);
    write_stub(programmers.path / "qd6d", record, 3);
    // The stub reports its directory with pwd -P, which resolves symbolic links, so the expected
    // path has to be resolved too.
    const std::string cwd = fs::canonical(fs::current_path()).string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // A record left by the previous case could otherwise hide a programmer that was not
        // started.
        fs::remove(record);
        launcher::reset_choices();
        std::vector<KeyWord> k = choose(c.model_d, c.mono, c.com2);
        k.push_back(KEY_ENTER);  // EXECUTE
        script(k);
        // The count is compared as a difference, so hand-overs made by earlier cases do not
        // matter.
        int suspends_before = screen->suspends;
        EXPECT_FALSE(run_launcher());

        std::vector<std::string> got = read_lines(record);
        std::vector<std::string> want = {(programmers.path / c.program).string(), "1", c.word, cwd};
        EXPECT_EQ(got, want) << "argv[0], argument count, the word, working directory";
        EXPECT_EQ(screen->suspends, suspends_before + 1) << "the terminal is handed over";

        // The menu is back, with the same choices, the bar on EXECUTE and no
        // complaint.
        EXPECT_EQ(text(20, 5, 24), "MODEL NAME             :");
        EXPECT_EQ(text(47, 5, 12), c.model_d ? "KL640(D/E/F)" : "KL640(A/B/C)");
        EXPECT_EQ(text(47, 8, 10), c.mono ? "MONOCHROME" : "COLOR     ");
        EXPECT_EQ(text(47, 11, 4), c.com2 ? "COM2" : "COM1");
        EXPECT_EQ(attr(1, 1), c.mono ? MONO_TITLE : COLOUR_TITLE);
        EXPECT_EQ(selected_entry(), 3);
        // Row 23 is where a failed start is reported; it must stay blank even for qd6d, whose stub
        // exits with 3.
        EXPECT_EQ(row(23), std::string(80, ' '));
        EXPECT_EQ(platform::grid().cursor, platform::CursorShape::hidden);
    }
}

TEST_F(LauncherTest, ExecuteTwiceRunsTheProgrammerTwice) {
    const fs::path record = programmers.path / "record";
    const fs::path count = programmers.path / "count";
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // script before it is started. The script appends, so two runs leave two lines, where
    // overwriting would make them look like one.
    std::ofstream(programmers.path / "qd6a") << "#!/bin/sh\necho run >> '" << count.string() << "'\n";
    chmod((programmers.path / "qd6a").c_str(), 0755);
    // The second Enter needs no Down before it because the bar is still on EXECUTE when the menu
    // returns.
    script({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ESC});
    EXPECT_TRUE(run_launcher());
    EXPECT_EQ(read_whole(count), "run\nrun\n");
    EXPECT_EQ(stdout_text, "End of Job\n");
}

TEST_F(LauncherTest, AProgrammerThatCannotStartIsNamedOnTheMenu) {
    struct Case {
        const char* name;
        bool model_d;
        bool plant_unrunnable;  // a qd6 file that is not executable
        const char* reason;
    } cases[] = {
        {"qd6a missing", false, false, "No such file or directory"},
        {"qd6d missing", true, false, "No such file or directory"},
        {"qd6d not executable", true, true, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case keeps a file planted by one from being found by another.
        // It is deleted at the end of the iteration; the next case or TearDown then sets another.
        TempDir dir;
        launcher::set_programmer_directory(dir.path.string());
        const fs::path file = dir.path / (c.model_d ? "qd6d" : "qd6a");
        if (c.plant_unrunnable) std::ofstream(file) << "#!/bin/sh\nexit 0\n";  // mode 0644
        launcher::reset_choices();
        std::vector<KeyWord> k = choose(c.model_d, false, false);
        k.push_back(KEY_ENTER);
        script(k);
        EXPECT_FALSE(run_launcher());

        std::string line = "Cannot start " + file.string() + ": " + c.reason;
        // The message starts in column 2 of 80, which leaves 79 cells. A longer one would be
        // shortened, and the full comparison below would not apply.
        ASSERT_LE(line.size(), 79u);
        EXPECT_EQ(text(2, 23, static_cast<int>(line.size())), line);
        EXPECT_EQ(text(20, 5, 24), "MODEL NAME             :") << "the menu is drawn again";
        EXPECT_EQ(selected_entry(), 3);
        EXPECT_EQ(row(24), std::string(80, ' '));

        // The line goes with the next choice, and the launcher carries on.
        script({KEY_ENTER, KEY_ESC, KEY_ESC});
        // This calls the menu directly, not through run(), so the script itself must end it: the
        // first Esc drops the opened choice and the last one leaves the menu.
        launcher::run_launcher_menu();
        EXPECT_EQ(row(23), std::string(80, ' '));
    }
}

TEST_F(LauncherTest, ALongProgrammerPathKeepsItsEndOnTheLine) {
    // The directory alone is 133 characters, far more than the row holds, so the message has to be
    // cut.
    const std::string dir = "/nonexistent/" + std::string(120, 'd');
    launcher::set_programmer_directory(dir);
    script({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER});
    EXPECT_FALSE(run_launcher());
    const std::string tail = "dddd/qd6a: No such file or directory";
    EXPECT_EQ(text(2, 23, 16), "Cannot start ...");
    // The tail is 36 characters, so it starts at column 81 - 36 = 45 and its last character falls
    // in column 80.
    EXPECT_EQ(text(81 - static_cast<int>(tail.size()), 23, static_cast<int>(tail.size())), tail);
    EXPECT_EQ(row(24), std::string(80, ' ')) << "the line does not run on into row 24";
}

// A file of the programmer's name in the working directory or along PATH is
// never the one started: only the programmer directory counts.
TEST_F(LauncherTest, AProgrammerPlantedInTheWorkingDirectoryIsNeverRun) {
    TempDir work;
    const fs::path marker = work.path / "planted-ran";
    write_stub(work.path / "qd6a", marker);
    const fs::path old_cwd = fs::current_path();
    const char* old_path = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed PATH.
    const std::string saved_path = old_path ? old_path : "";
    fs::current_path(work.path);
    setenv("PATH", work.path.c_str(), 1);

    script({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER});  // programmer directory is empty
    EXPECT_FALSE(run_launcher());

    setenv("PATH", saved_path.c_str(), 1);
    // The process must leave this directory before `work` is destroyed and deletes it.
    fs::current_path(old_cwd);
    EXPECT_FALSE(fs::exists(marker));
    std::string line = "Cannot start " + (programmers.path / "qd6a").string();
    EXPECT_EQ(text(2, 23, static_cast<int>(line.size())), line);
}

// A signal that would end the launcher while its programmer runs goes to the
// programmer first; the launcher waits until the programmer has finished (and
// given back the port and the terminal), then ends by the same signal. The
// programmer here sends the signal to the launcher itself, and takes its time
// to end once the signal is passed on to it.
TEST_F(LauncherTest, ASignalToTheLauncherEndsTheProgrammerFirst) {
    const fs::path record = programmers.path / "record";
    const fs::path pid_file = programmers.path / "pid";
    for (const char* sig_name : {"TERM", "HUP", "INT"}) {
        SCOPED_TRACE(sig_name);
        fs::remove(record);
        // The trap is set before the signal is sent. Its 0.2 s delay exposes a launcher that does
        // not wait, since the record would not exist yet. The shell runs a trap only after the
        // current command ends, so the loop uses short sleeps, 400 of 0.05 s, and not one long
        // one.
        std::ofstream(programmers.path / "qd6a")
            << "#!/bin/sh\n"
            << "echo $$ > '" << pid_file.string() << "'\n"
            << "trap 'sleep 0.2; echo ended by " << sig_name << " > \"" << record.string() << "\"; exit 1' "
            << sig_name << "\n"
            << "kill -" << sig_name << " $PPID\n"
            << "n=0; while [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done\n";  // 20 s at most
        chmod((programmers.path / "qd6a").c_str(), 0755);
        // The launcher is expected to die by the signal, so it runs in a child process and the
        // test process survives to examine the result.
        pid_t launcher_pid = fork();
        ASSERT_GE(launcher_pid, 0);
        // The child must leave through _exit: a normal return would go on running tests and
        // destroy its copy of the fixture, deleting the directory the parent still needs.
        if (launcher_pid == 0) {
            script({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER});
            run_launcher();
            _exit(0);  // back at the menu: the signal was lost
        }
        int status = 0;
        waitpid(launcher_pid, &status, 0);
        // The record is there the moment the launcher has ended.
        const std::string recorded = read_whole(record);
        const pid_t programmer = static_cast<pid_t>(std::atoi(read_whole(pid_file).c_str()));
        // Signal 0 only asks whether the process exists. One that has ended but has not been
        // waited for still counts as existing. The check for a positive number matters because an
        // empty pid file gives 0, and kill would then address the whole process group.
        const bool programmer_gone = programmer > 0 && kill(programmer, 0) != 0;
        if (!programmer_gone && programmer > 0) kill(programmer, SIGKILL);  // an orphan left by a fault
        EXPECT_EQ(recorded, std::string("ended by ") + sig_name + "\n");
        EXPECT_TRUE(programmer_gone);
        // This has to be an ASSERT, since WTERMSIG has a meaning only for a process ended by a
        // signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the launcher ended with " << status;
        // sigabbrev_np is a glibc function that gives the name without its SIG prefix, TERM for
        // SIGTERM, which matches the names in the loop.
        EXPECT_STREQ(sigabbrev_np(WTERMSIG(status)), sig_name);
    }
}

TEST(LauncherDirectory, DefaultIsTheDirectoryOfTheRunningExecutable) {
    launcher::set_programmer_directory("");
    std::string error;
    fs::path dir = launcher::programmer_directory(&error);
    EXPECT_EQ(error, "");
    ASSERT_TRUE(dir.is_absolute());
    // The files are compared by identity and not by path text, so symbolic links along the way do
    // not matter. /proc/self/exe is the Linux link to the running executable.
    EXPECT_TRUE(fs::equivalent(dir / fs::read_symlink("/proc/self/exe").filename(), "/proc/self/exe"));
}

}  // namespace
