"""The launcher qd6 in a real terminal: choosing model, monitor and port,
starting the programmer it names, coming back to its menu, quitting."""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from tmuxlib import highlighted, press  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6 = tmuxlib.program(BIN, "qd6")
tmuxlib.program(BIN, "qd6a")
tmuxlib.program(BIN, "qd6d")

COLOUR_BAR = 4  # attr_select 0x1F: bright white on blue
MONO_BAR = 7    # attr_select 0x70: black on light grey

ENTRIES = ["MODEL NAME", "MONITOR TYPE", "COMMUNICATION PORT", "EXECUTE", "QUIT"]
VALUE_ROWS = {"MODEL NAME": 5, "MONITOR TYPE": 8, "COMMUNICATION PORT": 11}
PROMPTS = {
    "MODEL NAME": "Input Model Name(KL640(A/B/C),KL640(D/E/F))",
    "MONITOR TYPE": "Input Monitor Type(COLOR,MONOCHROME)",
    "COMMUNICATION PORT": "Input Communication Port(COM1,COM2)",
}
PROGRAMMER_MENU = ["INITIAL PROGRAM", "PROGRAM RADIO", "READ RADIO", "LOAD PROGRAM FROM DISK",
                   "SAVE PROGRAM TO DISK", "EDIT PROGRAM", "ERASE PROGRAM", "RADIO CONFIGURATION",
                   "QUIT"]


def value_on_row(s, entry):
    return tmuxlib.row_text(s, VALUE_ROWS[entry])[46:].rstrip()


def launcher_bar_to(s, frm, to, bar):
    at, goal = ENTRIES.index(frm), ENTRIES.index(to)
    while at != goal:
        key = "Down" if goal > at else "Up"
        at += 1 if goal > at else -1
        press(s, key, lambda e=ENTRIES[at]: highlighted(s, e, bar), "the bar on " + ENTRIES[at])


def choose(s, entry, key, shown):
    """Enter on `entry`, one Left or Right, Enter: the value reads `shown`."""
    s.send("Enter")
    s.wait_for(PROMPTS[entry])
    if key:
        press(s, key, lambda: tmuxlib.row_text(s, 24).strip() == shown, "%s offered" % shown)
    s.send("Enter")
    s.wait_until(lambda: PROMPTS[entry] not in s.screen() and value_on_row(s, entry) == shown,
                 "%s stored" % shown)


def launcher_ready(s, bar):
    s.wait_for("INITIAL MENU")
    s.wait_until(lambda: highlighted(s, "MODEL NAME", bar), "the bar on MODEL NAME")
    assert "\u2502     KL640 FORMAT PROGRAM     \u2502" in s.rows()[0], s.rows()[0]
    assert s.display("#{cursor_flag}") == "0", "the cursor should be hidden in the menu"


def test_execute_family_d_in_monochrome_on_com2_and_back():
    # COM1 names a device that does not exist: only a programmer started for
    # COM2 can read the radio.
    with tmuxlib.Simulator(BIN, name="com2", log=True) as radio:
        env = {"QD6_COM1": os.path.join(radio.dir, "no-such-port"), "QD6_COM2": radio.link}
        with tmuxlib.Session([QD6], env=env) as s:
            launcher_ready(s, COLOUR_BAR)
            assert value_on_row(s, "MODEL NAME") == "KL640(A/B/C)"
            assert value_on_row(s, "MONITOR TYPE") == "COLOR"
            assert value_on_row(s, "COMMUNICATION PORT") == "COM1"

            choose(s, "MODEL NAME", "Right", "KL640(D/E/F)")
            launcher_bar_to(s, "MODEL NAME", "MONITOR TYPE", COLOUR_BAR)
            choose(s, "MONITOR TYPE", "Right", "MONOCHROME")
            # The whole screen is drawn again in the monochrome scheme.
            s.wait_until(lambda: highlighted(s, "MONITOR TYPE", MONO_BAR), "the monochrome bar")
            title = tmuxlib.style_of(s.styled_rows(), "Rel 1.2")
            assert title["bg"] == 7 and title["fg"] == 0, title
            launcher_bar_to(s, "MONITOR TYPE", "COMMUNICATION PORT", MONO_BAR)
            choose(s, "COMMUNICATION PORT", "Right", "COM2")
            launcher_bar_to(s, "COMMUNICATION PORT", "EXECUTE", MONO_BAR)

            s.send("Enter")
            s.wait_for("KL640(D/E/F) FORMAT PROGRAM")
            s.wait_for("MAIN MENU")
            s.wait_until(lambda: highlighted(s, "PROGRAM RADIO", MONO_BAR),
                         "qd6d's bar in monochrome")
            press(s, "Down", lambda: highlighted(s, "READ RADIO", MONO_BAR), "the bar on READ RADIO")
            s.send("Enter")
            s.wait_for("Are You Sure (Y/N)?")
            s.send("y")
            s.wait_for("DATA READING !!")
            screen = s.wait_for(re.compile(r"MAIN MENU|ERROR"), 60)
            assert "ERROR" not in screen, screen
            assert radio.frames().count("<SOH>140") >= 256, "the radio on COM2 was not read"

            s.send("Escape")
            s.wait_for("Are You Sure (Y/N)?")
            s.send("y")
            # Back in the launcher, with the choices kept and the bar on EXECUTE.
            s.wait_for("INITIAL MENU")
            s.wait_until(lambda: highlighted(s, "EXECUTE", MONO_BAR), "the bar on EXECUTE")
            assert value_on_row(s, "MODEL NAME") == "KL640(D/E/F)"
            assert value_on_row(s, "MONITOR TYPE") == "MONOCHROME"
            assert value_on_row(s, "COMMUNICATION PORT") == "COM2"
            assert "MAIN MENU" not in s.screen()
            assert s.display("#{cursor_flag}") == "0", "the cursor should be hidden again"

            launcher_bar_to(s, "EXECUTE", "QUIT", MONO_BAR)
            s.send("Enter")
            s.wait_for("End of Job")
            assert s.exit_status() == 0
            assert s.display("#{alternate_on}") == "0", "the normal screen should be back"


def test_execute_default_family_a_and_quit_with_escape():
    with tmuxlib.Session([QD6]) as s:
        launcher_ready(s, COLOUR_BAR)
        # Esc while choosing keeps the old value.
        s.send("Enter")
        s.wait_for(PROMPTS["MODEL NAME"])
        press(s, "Right", lambda: tmuxlib.row_text(s, 24).strip() == "KL640(D/E/F)", "D offered")
        s.send("Escape")
        s.wait_until(lambda: PROMPTS["MODEL NAME"] not in s.screen(), "the prompt to go")
        assert value_on_row(s, "MODEL NAME") == "KL640(A/B/C)"

        launcher_bar_to(s, "MODEL NAME", "EXECUTE", COLOUR_BAR)
        s.send("Enter")
        s.wait_for("KL640(A/B/C) FORMAT PROGRAM")
        s.wait_until(lambda: highlighted(s, "PROGRAM RADIO", COLOUR_BAR), "qd6a's bar in colour")
        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        s.wait_for("INITIAL MENU")
        s.wait_until(lambda: highlighted(s, "EXECUTE", COLOUR_BAR), "the bar on EXECUTE")
        # Esc in the launcher's menu ends it at once, without a question.
        s.send("Escape")
        s.wait_for("End of Job")
        assert s.exit_status() == 0
        assert "Are You Sure" not in s.screen()


def test_missing_programmer_leaves_the_menu_usable():
    # A launcher alone in its directory has no programmer to start.
    with tmuxlib.Session(["sh", "-c", 'cp "$0" ./qd6 && exec ./qd6', QD6]) as s:
        launcher_ready(s, COLOUR_BAR)
        launcher_bar_to(s, "MODEL NAME", "EXECUTE", COLOUR_BAR)
        s.send("Enter")
        s.wait_for("Cannot start")
        assert "qd6a" in tmuxlib.row_text(s, 23), tmuxlib.row_text(s, 23)
        s.wait_until(lambda: highlighted(s, "EXECUTE", COLOUR_BAR), "the bar on EXECUTE")
        launcher_bar_to(s, "EXECUTE", "QUIT", COLOUR_BAR)
        s.send("Enter")
        s.wait_for("End of Job")
        assert s.exit_status() == 0


def test_no_color_starts_on_monochrome():
    with tmuxlib.Session([QD6], env={"NO_COLOR": "1"}) as s:
        launcher_ready(s, MONO_BAR)
        assert value_on_row(s, "MONITOR TYPE") == "MONOCHROME"
        s.send("Escape")
        s.wait_for("End of Job")
        assert s.exit_status() == 0


def test_a_terminal_that_cannot_move_the_cursor_is_refused():
    for program in (QD6, tmuxlib.program(BIN, "qd6d")):
        with tmuxlib.Session(["env", "TERM=dumb", program]) as s:
            s.wait_for("cannot move the cursor")
            assert "TERM=dumb" in s.screen(), s.screen()
            assert s.exit_status() == 1


if __name__ == "__main__":
    tmuxlib.run_tests([
        test_execute_family_d_in_monochrome_on_com2_and_back,
        test_execute_default_family_a_and_quit_with_escape,
        test_missing_programmer_leaves_the_menu_usable,
        test_no_color_starts_on_monochrome,
        test_a_terminal_that_cannot_move_the_cursor_is_refused,
    ])
