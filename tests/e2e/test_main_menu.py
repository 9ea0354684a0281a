"""qd6d in a real terminal: the main menu, moving the bar, quitting."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6D = tmuxlib.program(BIN, "qd6d")
QD6A = tmuxlib.program(BIN, "qd6a")

SELECT_BG = 4  # attr_select 0x1F: bright white on blue


def bar_on(s, label):
    return tmuxlib.style_of(s.styled_rows(), label)["bg"] == SELECT_BG


def test_menu_moves_and_quits_with_end_of_job():
    with tmuxlib.Session([QD6D]) as s:
        s.wait_for("MAIN MENU")
        s.wait_for("PROGRAM RADIO")
        rows = s.rows()
        assert "\u2502  KL640(D/E/F) FORMAT PROGRAM  \u2502" in rows[0], rows[0]
        s.wait_until(lambda: bar_on(s, "PROGRAM RADIO"), "the bar on PROGRAM RADIO")
        title = tmuxlib.style_of(s.styled_rows(), "Rel 1.2")
        assert title["bg"] == 6 and title["fg"] == 0, title  # black on cyan
        assert s.display("#{cursor_flag}") == "0", "the cursor should be hidden in the menu"

        s.send("Down")
        s.wait_until(lambda: bar_on(s, "READ RADIO") and not bar_on(s, "PROGRAM RADIO"),
                     "the bar on READ RADIO")
        s.send("Up")
        s.wait_until(lambda: bar_on(s, "PROGRAM RADIO") and not bar_on(s, "READ RADIO"),
                     "the bar back on PROGRAM RADIO")
        assert "MAIN MENU" in s.screen()

        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        # The answer field has the block cursor at column 10, row 24.
        s.wait_until(lambda: s.display("#{cursor_flag} #{cursor_x} #{cursor_y}") == "1 9 23",
                     "the cursor in the answer field")
        s.send("y")
        s.wait_for("End of Job")
        assert s.exit_status() == 0
        assert s.display("#{alternate_on}") == "0", "the normal screen should be back"


def test_monochrome_scheme_on_family_a():
    with tmuxlib.Session([QD6A, "-M1"]) as s:
        s.wait_for("KL640(A/B/C) FORMAT PROGRAM")
        s.wait_until(lambda: tmuxlib.style_of(s.styled_rows(), "PROGRAM RADIO")["bg"] == 7,
                     "the bar in black on light grey")
        bar = tmuxlib.style_of(s.styled_rows(), "PROGRAM RADIO")
        assert bar["fg"] == 0, bar
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("n")
        s.wait_until(lambda: "Are You Sure" not in s.screen(), "the question to go")
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("Y")
        s.wait_for("End of Job")
        assert s.exit_status() == 0


def test_eight_colour_terminal_shows_bright_as_bold():
    with tmuxlib.Session([QD6D], term="screen") as s:
        s.wait_for("MAIN MENU")
        s.wait_until(lambda: tmuxlib.style_of(s.styled_rows(), "PROGRAM RADIO")["bg"] == SELECT_BG,
                     "the bar")
        bar = tmuxlib.style_of(s.styled_rows(), "PROGRAM RADIO")
        # tmux reports bold white as bright white or as bold; either is bright.
        assert bar["bold"] or bar["fg"] == 15, bar
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        assert s.exit_status() == 0


def test_too_small_window_shows_notice_and_redraws():
    with tmuxlib.Session([QD6D]) as s:
        s.wait_for("MAIN MENU")
        s.tmux("resize-window", "-t", "e2e", "-x", "70", "-y", "20")
        s.wait_for("needs a terminal of at least 80 x 25; this one is 70 x 20")
        s.send("Escape")  # at the notice: the question to leave, dropped by the enlargement
        s.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", "25")
        s.wait_for("MAIN MENU")
        s.wait_for("USE CURSOR KEYS")
        assert "Are You Sure" not in s.screen()
        s.send("Down")
        s.wait_until(lambda: bar_on(s, "READ RADIO"), "the bar on READ RADIO")
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        assert s.exit_status() == 0


def test_moving_the_bar_sends_only_what_changed():
    with tmuxlib.Session([QD6D]) as s:
        s.wait_for("MAIN MENU")
        s.wait_until(lambda: bar_on(s, "PROGRAM RADIO"), "the bar on PROGRAM RADIO")
        log = os.path.join(s.dir, "output.log")
        s.log_output(log)
        s.send("Down")
        s.wait_until(lambda: bar_on(s, "READ RADIO"), "the bar on READ RADIO")

        def sent():
            with open(log, "rb") as f:
                return f.read()

        s.wait_until(lambda: b"READ RADIO" in sent(), "the redrawn entry in the output")
        out = sent()
        assert b"PROGRAM RADIO" in out, out
        for unchanged in (b"MAIN MENU", b"INITIAL PROGRAM", b"USE CURSOR KEYS", b"QUIT"):
            assert unchanged not in out, (unchanged, out)
        assert b"\x1b[2J" not in out and b"\x1b[H\x1b[J" not in out, out
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        assert s.exit_status() == 0


if __name__ == "__main__":
    tmuxlib.run_tests([
        test_menu_moves_and_quits_with_end_of_job,
        test_monochrome_scheme_on_family_a,
        test_eight_colour_terminal_shows_bright_as_bold,
        test_too_small_window_shows_notice_and_redraws,
        test_moving_the_bar_sends_only_what_changed,
    ])
