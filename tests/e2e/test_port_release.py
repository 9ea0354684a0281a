"""The radio's port belongs to the programmer only while an operation runs:
it is given back when the operation ends, and restored when a signal ends the
program in the middle of a transfer."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6A = tmuxlib.program(BIN, "qd6a")
QD6D = tmuxlib.program(BIN, "qd6d")

# The settings the line has before the programmer takes it: cooked, 1200 baud.
USER_SPEED = tmuxlib.USER_SPEED
set_user_settings = tmuxlib.set_user_settings
line_state = tmuxlib.line_state

GIVEN_BACK = (False, False, USER_SPEED, True)


def start_read_radio(s):
    tmuxlib.menu_to(s, "READ RADIO")
    s.send("Enter")
    tmuxlib.answer_yes(s)


def test_port_is_given_back_after_read_radio():
    with tmuxlib.Simulator(BIN) as radio, \
            tmuxlib.Session([QD6A, "-C1"], env={"QD6_COM1": radio.link}) as s:
        set_user_settings(radio.link)
        s.wait_for("MAIN MENU")
        start_read_radio(s)
        # Done: back at the main menu, or a message about the radio's data
        # waiting for its key. Either way the line is free again.
        s.wait_until(lambda: "MAIN MENU" in s.screen() or "Press any key" in s.screen(),
                     "the end of READ RADIO", timeout=30)
        state = line_state(radio.link)
        assert state == GIVEN_BACK, "the line after READ RADIO: %r" % (state,)


def check_signal_mid_transfer_restores_the_port(signum):
    # The inner shell writes its pid and becomes qd6d, so the pid is qd6d's.
    start = ["sh", "-c", 'echo $$ > qd6.pid; exec "$0" -C1', QD6D]
    with tmuxlib.Simulator(BIN, "--silent") as radio, \
            tmuxlib.Session(start, env={"QD6_COM1": radio.link}) as s:
        set_user_settings(radio.link)
        s.wait_for("MAIN MENU")
        start_read_radio(s)
        s.wait_for("DATA READING !!")
        s.wait_until(lambda: line_state(radio.link)[0], "the programmer to take the line")
        with open(os.path.join(s.dir, "qd6.pid")) as f:
            pid = int(f.read())
        os.kill(pid, signum)
        status = s.exit_status()
        assert status == 128 + signum, "ended with %d" % status
        state = line_state(radio.link)
        assert state == GIVEN_BACK, "the line after the signal: %r" % (state,)


def test_sigterm_mid_transfer_restores_the_port():
    check_signal_mid_transfer_restores_the_port(signal.SIGTERM)


def test_sighup_mid_transfer_restores_the_port():
    check_signal_mid_transfer_restores_the_port(signal.SIGHUP)


if __name__ == "__main__":
    tmuxlib.run_tests([
        test_port_is_given_back_after_read_radio,
        test_sigterm_mid_transfer_restores_the_port,
        test_sighup_mid_transfer_restores_the_port,
    ])
