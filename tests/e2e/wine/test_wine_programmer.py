"""qd6a.exe under Wine in a real terminal, against a simulated radio on COM1
(a pseudo-terminal the Wine prefix maps to COM1): READ RADIO, the radio's
configuration, QUIT with the console given back."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winelib  # noqa: E402
from winelib import tmuxlib  # noqa: E402

BIN, HOST_BIN = winelib.parse_dirs(sys.argv)
QD6A = tmuxlib.program(BIN, "qd6a.exe")
QD6 = tmuxlib.program(BIN, "qd6.exe")
DEMO_A = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "DEMO-A.ROM")
BOOT = 120.0
MONO_BAR = 7  # attr_select of the monochrome scheme, 0x70  # the first start of a program in a new prefix


def test_read_radio_on_a_mapped_com_port():
    with winelib.WinePrefix() as wine, tmuxlib.Simulator(HOST_BIN, "--image", DEMO_A) as radio:
        wine.map_com_port(1, radio.link)
        with tmuxlib.Session(wine.command(QD6A, "-C1"), env=wine.env) as s:
            s.wait_for("MAIN MENU", timeout=BOOT)
            tmuxlib.menu_to(s, "READ RADIO")
            s.send("Enter")
            tmuxlib.answer_yes(s)
            s.wait_for("DATA READING !!")
            s.wait_for("MAIN MENU", timeout=60)
            assert "ERROR" not in s.screen(), s.screen()

            tmuxlib.menu_to(s, "RADIO CONFIGURATION")
            s.send("Enter")
            # The demo program's groups, as the radio held them.
            s.wait_for("GROUP 3  HAS   3 CHANNELS")
            s.send("Escape")

            tmuxlib.menu_to(s, "QUIT")
            s.send("Enter")
            tmuxlib.answer_yes(s)
            assert s.exit_status(timeout=30) == 0
            # The console is the user's again: the menu is gone, the farewell shows.
            screen = s.wait_for("End of Job")
            assert "MAIN MENU" not in screen, screen


def test_a_port_that_is_not_there_names_the_cause_on_a_monochrome_screen():
    with winelib.WinePrefix() as wine:
        env = dict(wine.env, QD6_COM2="COM150")
        # The monochrome scheme: the bar is black on light grey.
        with tmuxlib.Session(wine.command(QD6A, "-M2"), env=env) as s:
            s.wait_for("MAIN MENU", timeout=BOOT)
            s.wait_until(lambda: tmuxlib.highlighted(s, "PROGRAM RADIO", MONO_BAR), "the monochrome bar")
            tmuxlib.press(s, "Down", lambda: tmuxlib.highlighted(s, "READ RADIO", MONO_BAR), "the bar on READ RADIO")
            s.send("Enter")
            tmuxlib.answer_yes(s)
            s.wait_for("EEPROM READ ERROR  !! Press any key to continue ...")
            rows = s.rows()
            assert rows[22].startswith(" COM150: no such port (not present"), rows[22]


def test_a_small_console_shows_the_notice_and_can_be_left():
    with winelib.WinePrefix() as wine:
        with tmuxlib.Session(wine.command(QD6A), env=wine.env, size=(80, 24)) as s:
            s.wait_for("qd6a needs a terminal of at least 80 x 25; this one is 80 x 24.", timeout=BOOT)
            s.wait_for("Press Esc to leave qd6a.")
            s.send("Escape")
            s.wait_for("Are You Sure (Y/N)?")
            s.send("n")
            s.wait_until(lambda: "Are You Sure" not in s.screen(), "the question to go")
            s.send("Escape")
            s.wait_for("Are You Sure (Y/N)?")
            s.send("y")
            s.wait_for("End of Job")
            assert s.exit_status(timeout=30) == 0


def test_the_launcher_starts_the_programmer_beside_it():
    with winelib.WinePrefix() as wine:
        with tmuxlib.Session(wine.command(QD6), env=wine.env) as s:
            s.wait_for("INITIAL MENU", timeout=BOOT)
            s.wait_until(lambda: tmuxlib.highlighted(s, "MODEL NAME"), "the bar on MODEL NAME")
            # KL640(D/E/F), then EXECUTE: qd6d.exe from the launcher's folder.
            s.send("Enter")
            s.wait_for("Input Model Name(KL640(A/B/C),KL640(D/E/F))")
            tmuxlib.press(s, "Right", lambda: tmuxlib.row_text(s, 24).strip() == "KL640(D/E/F)", "D offered")
            s.send("Enter")
            s.wait_until(lambda: "Input Model Name" not in s.screen(), "the choice stored")
            for entry in ("MONITOR TYPE", "COMMUNICATION PORT", "EXECUTE"):
                tmuxlib.press(s, "Down", lambda e=entry: tmuxlib.highlighted(s, e), "the bar on " + entry)
            s.send("Enter")
            s.wait_for("KL640(D/E/F) FORMAT PROGRAM", timeout=60)
            s.wait_for("MAIN MENU")
            s.wait_until(lambda: tmuxlib.highlighted(s, "PROGRAM RADIO"), "qd6d's bar")
            s.send("Escape")
            tmuxlib.answer_yes(s)
            # Back in the launcher when the programmer has ended.
            s.wait_for("INITIAL MENU", timeout=30)
            s.wait_until(lambda: tmuxlib.highlighted(s, "EXECUTE"), "the bar on EXECUTE")
            s.send("Escape")
            s.wait_for("End of Job")
            assert s.exit_status(timeout=30) == 0


if __name__ == "__main__":
    tmuxlib.run_tests([
        test_read_radio_on_a_mapped_com_port,
        test_a_port_that_is_not_there_names_the_cause_on_a_monochrome_screen,
        test_a_small_console_shows_the_notice_and_can_be_left,
        test_the_launcher_starts_the_programmer_beside_it,
    ])
