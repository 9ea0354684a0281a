"""The terminal is left as the user had it, however qd6d ends."""

import os
import re
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6D = tmuxlib.program(BIN, "qd6d")

# The inner shell writes its pid and becomes qd6d, so the pid is qd6d's.
START = ["sh", "-c", 'echo $$ > qd6.pid; exec "$0"', QD6D]


def sane_tty(screen):
    words = set(re.split(r"[\s;]+", screen))
    return all(w in words for w in ("echo", "icanon", "isig", "icrnl", "opost")) and not any(
        w in words for w in ("-echo", "-icanon", "-isig", "-icrnl"))


def check_signal_restores(signum):
    with tmuxlib.Session(START, after="stty -a") as s:
        s.wait_for("MAIN MENU")
        s.wait_until(lambda: s.display("#{alternate_on} #{cursor_flag}") == "1 0",
                     "the program's screen with the cursor hidden")
        with open(os.path.join(s.dir, "qd6.pid")) as f:
            pid = int(f.read())
        os.kill(pid, signum)
        status = s.exit_status()
        assert status == 128 + signum, "ended with %d" % status
        screen = s.wait_for(re.compile(r"\bspeed\b.*baud"), 10)
        s.wait_until(lambda: sane_tty(s.screen()), "stty to show a sane terminal")
        assert s.display("#{alternate_on}") == "0", "still on the alternate screen"
        assert s.display("#{cursor_flag}") == "1", "the cursor is still hidden"
        del screen


def test_sigterm_restores_the_terminal():
    check_signal_restores(signal.SIGTERM)


def test_sighup_restores_the_terminal():
    check_signal_restores(signal.SIGHUP)


def test_sigint_restores_the_terminal():
    check_signal_restores(signal.SIGINT)


def test_sigquit_restores_the_terminal():
    check_signal_restores(signal.SIGQUIT)


def test_normal_end_restores_the_terminal():
    with tmuxlib.Session([QD6D], after="stty -a") as s:
        s.wait_for("MAIN MENU")
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        s.wait_for("End of Job")
        assert s.exit_status() == 0
        s.wait_until(lambda: sane_tty(s.screen()), "stty to show a sane terminal")
        assert s.display("#{alternate_on} #{cursor_flag}") == "0 1"


def test_ctrl_c_is_a_key_not_the_end():
    # Raw mode: Ctrl-C reaches the program as a key; a radio write is not cut
    # short by a stray Ctrl-C.
    with tmuxlib.Session([QD6D]) as s:
        s.wait_for("MAIN MENU")
        s.send("C-c")
        s.send("Down")
        s.wait_until(lambda: tmuxlib.style_of(s.styled_rows(), "READ RADIO")["bg"] == 4,
                     "the bar on READ RADIO")
        assert "EXIT=" not in s.screen()
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        assert s.exit_status() == 0


def test_shell_gets_a_cooked_terminal_and_the_screen_comes_back():
    with tmuxlib.Session([QD6D], env={"SHELL": "/bin/sh", "PS1": "qd6-shell> "}) as s:
        s.wait_for("MAIN MENU")
        s.send("F1")
        s.wait_for("qd6-shell>")
        assert s.display("#{alternate_on} #{cursor_flag}") == "0 1"
        s.type("stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon | tr '\\n' +; echo")
        s.send("Enter")
        s.wait_for("icanon+echo+")
        s.type("exit")
        s.send("Enter")
        s.wait_for("MAIN MENU")
        s.wait_for("USE CURSOR KEYS")
        assert "qd6-shell" not in s.screen()
        assert s.display("#{alternate_on} #{cursor_flag}") == "1 0"
        s.send("Down")
        s.wait_until(lambda: tmuxlib.style_of(s.styled_rows(), "READ RADIO")["bg"] == 4,
                     "the bar on READ RADIO")
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        assert s.exit_status() == 0


def test_ctrl_c_in_the_shell_leaves_the_program_running():
    with tmuxlib.Session([QD6D], env={"SHELL": "/bin/sh", "PS1": "qd6-shell> "}) as s:
        s.wait_for("MAIN MENU")
        s.send("F1")
        s.wait_for("qd6-shell>")
        s.send("C-c")
        s.type("exit")
        s.send("Enter")
        s.wait_for("MAIN MENU")
        assert "EXIT=" not in s.screen()
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        assert s.exit_status() == 0


if __name__ == "__main__":
    tmuxlib.run_tests([
        test_sigterm_restores_the_terminal,
        test_sighup_restores_the_terminal,
        test_sigint_restores_the_terminal,
        test_sigquit_restores_the_terminal,
        test_normal_end_restores_the_terminal,
        test_ctrl_c_is_a_key_not_the_end,
        test_shell_gets_a_cooked_terminal_and_the_screen_comes_back,
        test_ctrl_c_in_the_shell_leaves_the_program_running,
    ])
