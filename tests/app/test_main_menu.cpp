/*
 * Drives the main menu, the command line parser and programmer_main with scripted keys, and checks
 * the outcome on the headless screen and in the captured output. A test queues keys with script,
 * lets run_main_menu consume them through run, then reads text and attributes back by column and
 * row. run gives false when the keys ran out while something still waited for one, and true when
 * the menu returned by itself. The screen scheme is global, so a test that turns monochrome on
 * sets colour again at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/screen.hpp"
#include "platform/version.hpp"
#include "support/fixture.hpp"

using testing_support::keys;

namespace {

// The first character after the dash or slash decides whether the word is accepted: -Cx passes,
// -X1 does not. A later digit replaces an earlier one, so -12 ends on port 1 and -21 on port 0;
// ports count from 0, the digit 2 giving 1.
TEST(CommandLine, OptionWords) {
    struct Case {
        std::vector<const char*> args;
        bool ok, mono;
        int port;
    } cases[] = {
        {{}, true, false, 0},
        {{"/c2"}, true, false, 1},
        {{"-M2"}, true, true, 1},
        {{"-m"}, true, true, 0},
        {{"-2"}, true, false, 1},
        {{"-12"}, true, false, 1},
        {{"-21"}, true, false, 0},
        {{"-Cx"}, true, false, 0},
        {{"-C1", "-M2"}, true, false, 0},  // a second word is ignored
        {{"-"}, false, false, 0},
        {{"-X1"}, false, false, 0},
        {{"C1"}, false, false, 0},
        {{""}, false, false, 0},
        {{"/"}, false, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"qd6"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        CommandLine cl = parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(cl.ok, c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(cl.monochrome, c.mono);
        EXPECT_EQ(cl.port, c.port);
    }
}

TEST(CommandLine, UsageTextIsSevenLines) {
    std::string u = USAGE_TEXT;
    EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 7);
    EXPECT_EQ(u.substr(0, 32), "Usage: qd6 [option[type][port]]\n");
    EXPECT_NE(u.find("    default= QD6 -C1 :color monitor & COM1\n"), std::string::npos);
}

class MainMenu : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        draw_main_screen();
    }
    // The entry shown in the select attribute, 0 when none is.
    int highlighted() {
        // Entry e has its label on row 2 * e + 1: entry 1 on row 3, entry 9 on row 19. A second
        // highlighted row turns the result into -1, and a third keeps it there, so two bars at
        // once never pass as an entry.
        int found = 0;
        for (int e = 1; e <= 9; ++e)
            if (attr(30, 2 * e + 1) == attr_select) found = found ? -1 : e;
        return found;
    }
    // Expects the menu still to be open when the keys run out, then reports the bar as the last
    // key left it.
    int highlighted_after(std::vector<KeyWord> k) {
        script(k);
        EXPECT_FALSE(run([] { run_main_menu(); }));
        return highlighted();
    }
};

TEST_F(MainMenu, ScreenLayout) {
    EXPECT_EQ(text(50, 1, 22), "MAIN MENU             ");
    EXPECT_EQ(text(30, 3, 22), "INITIAL PROGRAM       ");
    EXPECT_EQ(text(30, 19, 22), "QUIT                  ");
    EXPECT_EQ(text(5, 21, 69), "USE CURSOR KEYS TO MOVE AROUND SCREEN / SELECT OPTIONS WITH ENTER KEY");
}

// The bar begins on entry 2. Twelve Downs reach entry 9 with the seventh and the other five change
// nothing; three Ups stop on entry 1 in the same way. The keys x and F3 leave the bar alone.
TEST_F(MainMenu, StartsOnProgramRadioAndDoesNotWrap) {
    struct Case {
        std::vector<KeyWord> k;
        int entry;
    } cases[] = {
        {{}, 2},
        {{KEY_UP}, 1},
        {{KEY_UP, KEY_UP, KEY_UP}, 1},
        {{KEY_DOWN}, 3},
        {std::vector<KeyWord>(12, KEY_DOWN), 9},
        {{KEY_DOWN, key_for_char('x'), KEY_F3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k.size());
        draw_main_screen();
        EXPECT_EQ(highlighted_after(c.k), c.entry);
    }
}

TEST_F(MainMenu, EscAnsweredNoReturnsToTheSameEntry) {
    for (KeyWord answer : {key_for_char('n'), key_for_char('N'), KEY_ESC}) {
        SCOPED_TRACE(answer);
        draw_main_screen();
        // Text is put on the message rows first, so the blanks found afterwards show that they
        // were really cleared; the check runs from column 2 to column 80.
        for (int y : {22, 23, 24}) print_at(2, y, "junk");
        EXPECT_EQ(highlighted_after({KEY_DOWN, KEY_ESC, answer}), 3);
        for (int y : {22, 23, 24}) EXPECT_EQ(text(2, y, 79), std::string(79, ' ')) << y;
    }
}

TEST_F(MainMenu, EscOrQuitConfirmedEndsTheLoop) {
    script({KEY_ESC, key_for_char('y')});
    EXPECT_TRUE(run([] { run_main_menu(); }));
    // Seven Downs take the bar from entry 2 to QUIT, entry 9; the next Enter opens the question.
    std::vector<KeyWord> to_quit(7, KEY_DOWN);
    to_quit.push_back(KEY_ENTER);
    to_quit.push_back(KEY_ENTER);  // empty answer: INPUT ERROR, then the message's key
    to_quit.push_back(KEY_ENTER);
    to_quit.push_back(key_for_char('Y'));
    script(to_quit);
    EXPECT_TRUE(run([] { run_main_menu(); }));
    EXPECT_EQ(screen->bells, 1);
}

// The main screen is drawn on the normal background whatever attribute the
// action left selected (a confirmation ends in the select attribute).
TEST_F(MainMenu, RedrawAfterAnActionUsesTheNormalBackground) {
    struct Case {
        const char* name;
        std::vector<KeyWord> k;
    } cases[] = {
        {"READ RADIO answered no", {KEY_DOWN, KEY_ENTER, key_for_char('n')}},
        {"ERASE PROGRAM answered no", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, key_for_char('n')}},
        {"ERASE PROGRAM answered yes", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, key_for_char('y')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_main_screen();
        script(c.k);
        EXPECT_FALSE(run([] { run_main_menu(); }));
        EXPECT_EQ(text(50, 1, 9), "MAIN MENU");
        // These rows carry no entry label, so a background drawn in the action's last attribute
        // would show in column 1.
        for (int y : {2, 4, 20, 22, 23, 24, 25}) EXPECT_EQ(attr(1, y), attr_normal) << "row " << y;
        EXPECT_EQ(attr(30, 3), attr_normal);
        EXPECT_EQ(attr(5, 21), attr_normal);
    }
}

// Every screen a menu entry opens is cleared to the normal background, in
// both schemes: the menu hands over with the selection bar's attribute still
// selected, and a screen cleared in it would show no bar at all in monochrome.
TEST_F(MainMenu, EveryScreenIsClearedInTheNormalAttribute) {
    // The Downs count from entry 2, where the bar starts: EDIT PROGRAM takes four to reach entry
    // 6. INITIAL PROGRAM needs a y as well, since its warning question comes before the screen.
    struct Case {
        const char* name;
        std::vector<KeyWord> k;
        const char* screen_name;
    } cases[] = {
        {"INITIAL PROGRAM", {KEY_UP, KEY_ENTER, key_for_char('y')}, "INITIAL PROGRAM"},
        {"PROGRAM RADIO", {KEY_ENTER}, "PROGRAM RADIO"},
        {"READ RADIO", {KEY_DOWN, KEY_ENTER}, "READ RADIO"},
        {"LOAD PROGRAM FROM DISK", {KEY_DOWN, KEY_DOWN, KEY_ENTER}, "LOAD PROGRAM FROM DISK"},
        {"SAVE PROGRAM TO DISK", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, "SAVE PROGRAM TO DISK"},
        {"EDIT PROGRAM", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, "EDIT PROGRAM"},
        {"ERASE PROGRAM", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, "ERASE PROGRAM"},
        {"RADIO CONFIGURATION",
         {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER},
         "RADIO CONFIGURATION"},
    };
    for (bool monochrome : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (monochrome ? ", monochrome" : ", colour"));
            // Chosen before the drawing, so that the menu and the screen it opens both use the
            // attributes of this scheme.
            set_screen_scheme(monochrome);
            draw_main_screen();
            script(c.k);
            EXPECT_FALSE(run([] { run_main_menu(); }));
            // The heading is asserted before the attributes, as those of a menu that never opened
            // the screen would prove nothing.
            ASSERT_EQ(text(50, 1, static_cast<int>(std::strlen(c.screen_name))), c.screen_name);
            // Columns 1 and 80 hold no text on these screens, only what the
            // clear left (the edit pages' headings aside).
            for (int y = 3; y <= 25; ++y)
                for (int x : {1, 80})
                    if (text(x, y, 1) == " ") {
                        EXPECT_EQ(attr(x, y), attr_normal) << "column " << x << ", row " << y;
                    }
        }
    }
    set_screen_scheme(false);
}

// INITIAL PROGRAM opens only after its warning question is answered yes; an
// invalid answer brings the warning back with the question.
TEST_F(MainMenu, InitialProgramAsksItsWarningFirst) {
    const std::string warning = "*** WARNING *** Do you want to proceed ?";
    struct Case {
        const char* name;
        std::vector<KeyWord> answer;
        bool opened;
    } cases[] = {
        {"yes", {key_for_char('y')}, true},
        {"no", {key_for_char('N')}, false},
        {"Esc", {KEY_ESC}, false},
        {"invalid, then yes", {key_for_char('x'), KEY_ENTER, key_for_char('Y')}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->keep_snapshots = true;
        // The indexes below count from the first key of this case, so the earlier case's snapshots
        // have to go.
        screen->snapshots.clear();
        draw_main_screen();
        std::vector<KeyWord> k{KEY_UP, KEY_ENTER};
        k.insert(k.end(), c.answer.begin(), c.answer.end());
        script(k);
        EXPECT_FALSE(run([] { run_main_menu(); }));
        // The question was asked under the warning, in the warning attribute.
        ASSERT_GE(screen->snapshots.size(), 3u);
        // A snapshot is taken at each wait for a key: 0 before Up, 1 before Enter, 2 before the
        // first answer. Rows and characters count from 0 in it, so [21] is screen row 22 and
        // substr(1) starts at column 2.
        EXPECT_EQ(screen->snapshots[2][21].substr(1, warning.size()), warning);
        EXPECT_EQ(screen->snapshots[2][22].substr(1, 19), "Are You Sure (Y/N)?");
        // The last answer was awaited with the warning standing again.
        ASSERT_GE(screen->snapshots.size(), 2 + c.answer.size());
        // With one answer this is snapshot 2 again. With x, Enter, Y it is snapshot 4: 2 waits for
        // x, 3 for the Enter that dismisses the error, 4 for Y.
        EXPECT_EQ(screen->snapshots[1 + c.answer.size()][21].substr(1, warning.size()), warning);
        if (c.opened) {
            EXPECT_EQ(text(50, 1, 22), "INITIAL PROGRAM       ");
        } else {
            EXPECT_EQ(text(50, 1, 9), "MAIN MENU");
            // Up had moved the bar to entry 1, and a refused warning returns there with the
            // message rows blank.
            EXPECT_EQ(highlighted(), 1);
            for (int y : {22, 23, 24}) EXPECT_EQ(text(2, y, 79), std::string(79, ' ')) << y;
        }
    }
}

TEST_F(MainMenu, FamilyKeys) {
    // /bin/true exits at once, so the shell started by F1 ends without input and the test goes on.
    setenv("SHELL", "/bin/true", 1);
    // Family D: F1 runs the shell, F5 shows GROUP INFORMATION until Esc.
    // Family A ignores both keys.
    if constexpr (family::IS_D)
        script({KEY_F1, KEY_F5, KEY_ESC});
    else
        script({KEY_F1, KEY_F5});
    screen->keep_snapshots = true;
    EXPECT_FALSE(run([] { run_main_menu(); }));
    if constexpr (family::IS_D) {
        // Right after start-up there is no group to show.
        ASSERT_GE(screen->snapshots.size(), 3u);
        // Snapshot 2 is the wait for Esc, after those for F1 and F5.
        EXPECT_EQ(screen->snapshots[2][0].substr(49, 17), "GROUP INFORMATION");
        EXPECT_EQ(screen->snapshots[2][10].substr(31, 18), "NO GROUP AVAILABLE");
    }
    EXPECT_EQ(screen->suspends, family::IS_D ? 1 : 0);
    EXPECT_EQ(highlighted(), 2);
    EXPECT_EQ(text(50, 1, 9), "MAIN MENU");
}

TEST_F(MainMenu, ProgrammerEndsWithEndOfJob) {
    script({KEY_ESC, key_for_char('y')});
    const char* argv[] = {"qd6", "-M2", nullptr};
    testing::internal::CaptureStdout();
    // Called without run, so Esc and y must bring programmer_main to its own return. The count 2
    // leaves out the closing null of argv.
    int rc = programmer_main(2, const_cast<char**>(argv));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "End of Job\n");
    EXPECT_EQ(com_port, 1);
    EXPECT_EQ(attr_select, 0x70);  // monochrome scheme
    EXPECT_EQ(platform::grid().cursor, platform::CursorShape::block);
    EXPECT_EQ(row(1), std::string(80, ' '));
    set_screen_scheme(false);
}

// Leaving from the terminal's own notice (a window too small for the screen)
// ends the programmer as QUIT does: "End of Job", the terminal given back.
TEST_F(MainMenu, LeavingFromTheTerminalsNoticeEndsWithEndOfJob) {
    struct LeavingBackend : platform::HeadlessBackend {
        int shutdowns = 0;
        KeyWord wait_key(const platform::Grid&) override { throw platform::LeaveRequested(); }
        void shutdown() override { ++shutdowns; }
    };
    auto backend = std::make_unique<LeavingBackend>();
    // Taken before the move: moving the unique_ptr does not move the object, so the counter can
    // still be read through this reference after the run.
    LeavingBackend& leaving = *backend;
    platform::set_backend(std::move(backend));
    // The fixture's pointer would otherwise still name the backend just replaced.
    screen = &leaving;
    const char* argv[] = {"qd6", nullptr};
    testing::internal::CaptureStdout();
    int rc = programmer_main(1, const_cast<char**>(argv));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "End of Job\n");
    EXPECT_EQ(leaving.shutdowns, 1);
}

TEST_F(MainMenu, BadOptionPrintsUsageBeforeTheScreen) {
    const char* argv[] = {"qd6", "-X1", nullptr};
    // A marker that drawing or clearing the first row would wipe out.
    print_at(1, 1, "untouched");
    testing::internal::CaptureStdout();
    int rc = programmer_main(2, const_cast<char**>(argv));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out, USAGE_TEXT);
    EXPECT_EQ(text(1, 1, 9), "untouched");
}

TEST_F(MainMenu, HelpAndVersionNameTheProgramBeforeTheScreen) {
    struct Case {
        const char* word;
        std::string out_begins;
    } cases[] = {
        {"--help", std::string("Usage: ") + family::PROGRAM_NAME + " "},
        {"--version", std::string(family::PROGRAM_NAME) + " " + platform::QD6_VERSION + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const char* argv[] = {"qd6", c.word, nullptr};
        print_at(1, 1, "untouched");
        testing::internal::CaptureStdout();
        int rc = programmer_main(2, const_cast<char**>(argv));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(out.substr(0, c.out_begins.size()), c.out_begins);
        EXPECT_EQ(text(1, 1, 9), "untouched");
    }
}

TEST_F(MainMenu, StartUpErasesTheImage) {
    // An erased image byte reads 0xFF; a written byte and a group count of 3 make the reset
    // visible.
    radio_image[0x123] = 0x42;
    group_count = 3;
    start_new_program();
    EXPECT_EQ(radio_image[0x123], 0xFF);
    EXPECT_EQ(group_count, 0);
    EXPECT_EQ(selcall_menu_count, 0);
}

}  // namespace
