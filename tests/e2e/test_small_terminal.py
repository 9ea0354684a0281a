"""A terminal smaller than 80 x 25 (80 x 24 is the default of many terminal
emulators): the notice names the program and says how to leave; leaving asks
first, as QUIT does, and ends with "End of Job" and the terminal restored."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)


def sane_tty(screen):
    words = set(re.split(r"[\s;]+", screen))
    return all(w in words for w in ("echo", "icanon", "isig", "icrnl", "opost")) and not any(
        w in words for w in ("-echo", "-icanon", "-isig", "-icrnl"))


def check_leaving_from_the_notice(name, warning):
    program = tmuxlib.program(BIN, name)
    with tmuxlib.Session([program], size=(80, 24), after="stty -a") as s:
        s.wait_for("%s needs a terminal of at least 80 x 25; this one is 80 x 24." % name)
        s.wait_for("Press Esc to leave %s." % name)
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        screen = s.screen()
        if warning:
            assert warning in screen, screen
        # No: the notice again, still waiting.
        s.send("n")
        s.wait_until(lambda: "Are You Sure" not in s.screen(), "the question to go")
        s.wait_for("Press Esc to leave %s." % name)
        assert "EXIT=" not in s.screen()
        # Keys other than the answers do nothing.
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("x")
        s.send("y")
        s.wait_for("End of Job")
        assert s.exit_status() == 0
        s.wait_until(lambda: sane_tty(s.screen()), "stty to show a sane terminal")
        assert s.display("#{alternate_on} #{cursor_flag}") == "0 1"


def test_qd6d_can_be_left_from_the_notice():
    check_leaving_from_the_notice("qd6d", "A program not saved to disk is lost.")


def test_qd6a_can_be_left_from_the_notice():
    check_leaving_from_the_notice("qd6a", "A program not saved to disk is lost.")


def test_the_launcher_can_be_left_from_the_notice():
    check_leaving_from_the_notice("qd6", None)


def test_enlarging_the_window_drops_the_question():
    with tmuxlib.Session([tmuxlib.program(BIN, "qd6d")], size=(80, 24)) as s:
        s.wait_for("Press Esc to leave qd6d.")
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", "25")
        s.wait_for("MAIN MENU")
        s.wait_for("USE CURSOR KEYS")
        assert "Are You Sure" not in s.screen()
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        assert s.exit_status() == 0


if __name__ == "__main__":
    tmuxlib.run_tests([
        test_qd6d_can_be_left_from_the_notice,
        test_qd6a_can_be_left_from_the_notice,
        test_the_launcher_can_be_left_from_the_notice,
        test_enlarging_the_window_drops_the_question,
    ])
