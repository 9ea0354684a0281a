"""A signal that ends the launcher while its programmer is reading a radio
ends the programmer first: the launcher passes it on and waits, so the
programmer gives back the port and the terminal, and the shell the launcher
was started from gets the keys typed after it."""

import os
import re
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from tmuxlib import highlighted, press  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6 = tmuxlib.program(BIN, "qd6")
tmuxlib.program(BIN, "qd6a")

PROMPT = "user$ "
SHOWN_PROMPT = PROMPT.rstrip()  # the screen as captured ends no line in blanks
# Back from the programmer's screen: the line is as the user had it.
GIVEN_BACK = (False, False, tmuxlib.USER_SPEED, True)


def sane_tty(screen):
    words = set(re.split(r"[\s;]+", screen))
    return all(w in words for w in ("echo", "icanon", "isig", "icrnl", "opost")) and not any(
        w in words for w in ("-echo", "-icanon", "-isig", "-icrnl"))


def start_read_radio_from_the_launcher(s):
    """At the shell's prompt: qd6, EXECUTE, READ RADIO, yes; returns once the
    programmer holds the line and shows its progress."""
    s.wait_for(SHOWN_PROMPT)
    s.type(QD6)
    s.send("Enter")
    s.wait_for("INITIAL MENU")
    s.wait_until(lambda: highlighted(s, "MODEL NAME"), "the bar on MODEL NAME")
    for entry in ("MONITOR TYPE", "COMMUNICATION PORT", "EXECUTE"):
        press(s, "Down", lambda e=entry: highlighted(s, e), "the bar on " + entry)
    s.send("Enter")
    s.wait_for("KL640(A/B/C) FORMAT PROGRAM")
    tmuxlib.menu_to(s, "READ RADIO")
    s.send("Enter")
    tmuxlib.answer_yes(s)
    s.wait_for(re.compile(r"\d+ percent completed\."), 30)


def check_signal_mid_transfer(signum):
    # At 9600 baud the whole read takes some ten seconds: the signal comes in
    # the middle of it.
    with tmuxlib.Simulator(BIN, "--baud", "9600") as radio, \
            tmuxlib.Session(["sh"], keep_shell=False,
                            env={"QD6_COM1": radio.link, "PS1": PROMPT, "SHELL": "/bin/sh"}) as s:
        tmuxlib.set_user_settings(radio.link)
        start_read_radio_from_the_launcher(s)
        s.wait_until(lambda: tmuxlib.line_state(radio.link)[0], "the programmer to take the line")
        shell = int(s.display("#{pane_pid}"))
        launcher = tmuxlib.descendant_named(shell, "qd6")
        programmer = tmuxlib.descendant_named(shell, "qd6a")
        assert launcher and programmer, tmuxlib.process_table()

        os.kill(launcher, signum)
        s.wait_until(lambda: not tmuxlib.running(programmer), "the programmer to end", timeout=20)
        s.wait_until(lambda: not tmuxlib.running(launcher), "the launcher to end", timeout=20)
        s.wait_until(lambda: s.screen().count(SHOWN_PROMPT) >= 2, "the shell's prompt again")

        state = tmuxlib.line_state(radio.link)
        assert state == GIVEN_BACK, "the line after the signal: %r" % (state,)
        assert s.display("#{alternate_on}") == "0", "still on the alternate screen"
        assert s.display("#{cursor_flag}") == "1", "the cursor is still hidden"
        # Every key typed now is the shell's.
        s.type("echo typed-$((6 * 7))")
        s.send("Enter")
        s.wait_for("typed-42")
        s.type("stty -a")
        s.send("Enter")
        s.wait_until(lambda: sane_tty(s.screen()), "stty to show a sane terminal")
        assert "percent completed" not in s.screen(), s.screen()


def test_sigterm_to_the_launcher_mid_transfer():
    check_signal_mid_transfer(signal.SIGTERM)


def test_sighup_to_the_launcher_mid_transfer():
    check_signal_mid_transfer(signal.SIGHUP)


def test_sigint_to_the_launcher_mid_transfer():
    check_signal_mid_transfer(signal.SIGINT)


if __name__ == "__main__":
    tmuxlib.run_tests([
        test_sigterm_to_the_launcher_mid_transfer,
        test_sighup_to_the_launcher_mid_transfer,
        test_sigint_to_the_launcher_mid_transfer,
    ])
