"""qd6a in a real terminal: EDIT PROGRAM's four pages. Changes made on one
page are still there after paging on and back, are counted by RADIO
CONFIGURATION, and come back from the radio after PROGRAM RADIO, ERASE
PROGRAM and READ RADIO."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from tmuxlib import answer_yes, highlighted, menu_to, press, row_text  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6A = tmuxlib.program(BIN, "qd6a")

PAGE = {1: "< COMMON DATA >", 2: "< DTMF DATA >", 3: "< SELCALL DATA >", 4: "< CHANNEL DATA >"}
FIRST_FIELD = {1: "FREQUENCY RANGE(MHz) :", 2: "DTMF SPEED(msec)   :",
               3: "SELCALL NUMBER(1-8,D):", 4: "GROUP NUMBER(1-8)       :"}


def value(s, col, row, width):
    """The text at column `col` of row `row` (both counted from 1)."""
    return row_text(s, row)[col - 1:col - 1 + width].strip()






def run_from_menu(s, label, until=re.compile(r"MAIN MENU|ERROR")):
    """An entry that asks "Are You Sure" and goes back to the menu by itself."""
    menu_to(s, label)
    s.send("Enter")
    answer_yes(s)
    screen = s.wait_for(until, 60)
    assert "ERROR" not in screen, screen


def on_page(s, n):
    s.wait_for("(%d/4)" % n)
    s.wait_for(PAGE[n])
    s.wait_until(lambda: highlighted(s, FIRST_FIELD[n]), "the bar on the first field of page %d" % n)


def page_key(s, key, n):
    s.send(key)
    on_page(s, n)


def move(s, keys, label):
    """Sends the keys one by one, each after the bar has moved; the bar ends on `label`."""
    for k in keys:
        before = s.styled_rows()
        s.send(k)
        s.wait_until(lambda b=before: s.styled_rows() != b, "the bar to move on " + k)
    s.wait_until(lambda: highlighted(s, label), "the bar on " + label)


def choose(s, prompt, key, shown):
    """Enter opens the field's editor with `prompt`; `key` steps the working
    copy (row 24) to `shown`; Enter stores it."""
    s.send("Enter")
    s.wait_for(prompt)
    press(s, key, lambda: row_text(s, 24)[9:].strip() == shown, repr(shown) + " offered")
    s.send("Enter")
    s.wait_until(lambda: prompt not in s.screen(), "the editor to close")


def type_entry(s, prompt, text):
    """Enter opens a line editor with `prompt`; types `text`, then Enter."""
    s.send("Enter")
    s.wait_for(prompt)
    s.wait_until(lambda: tmuxlib.cursor_at(s) == "1 9 23", "the line editor")
    tmuxlib.type_slowly(s, text)
    s.send("Enter")
    s.wait_until(lambda: prompt not in s.screen(), "the editor to close")


def check_page_1(s):
    assert value(s, 26, 7, 10) == "FLASHING", row_text(s, 7)


def check_page_2(s):
    assert value(s, 25, 5, 7) == "160/ 80", row_text(s, 5)
    assert value(s, 25, 7, 4) == "2000", row_text(s, 7)  # the hold time follows the speed


def check_page_3(s):
    assert value(s, 26, 5, 1) == "1", row_text(s, 5)
    assert value(s, 26, 6, 8) == "12345", row_text(s, 6)


def check_page_4(s):
    assert value(s, 29, 5, 1) == "1" and value(s, 34, 5, 2) == "1", row_text(s, 5)
    assert value(s, 29, 6, 2) == "01", row_text(s, 6)
    assert value(s, 29, 7, 9) == "450.01250", row_text(s, 7)
    assert value(s, 72, 11, 3) == "1", row_text(s, 11)


def edit_every_page(s):
    menu_to(s, "EDIT PROGRAM")
    s.send("Enter")
    on_page(s, 1)
    assert value(s, 26, 7, 10) == "CONTINUOUS", row_text(s, 7)

    # Page 1: BUSY LED to FLASHING.
    move(s, ["Down", "Down"], "BUSY LED             :")
    choose(s, "Input Busy LED(CONTINUOUS,FLASHING)", "Right", "FLASHING")
    s.wait_until(lambda: value(s, 26, 7, 10) == "FLASHING", "FLASHING on the page")

    # Page 2: DTMF SPEED one step on.
    page_key(s, "PageDown", 2)
    assert value(s, 25, 5, 7) == "80/ 80", row_text(s, 5)
    choose(s, "Input DTMF Speed(ON TIME/OFF TIME)msec", "Right", "160/ 80")
    s.wait_until(lambda: value(s, 25, 5, 7) == "160/ 80", "the new speed on the page")

    # Back to page 1 and on again: both changes are kept.
    page_key(s, "PageUp", 1)
    check_page_1(s)
    page_key(s, "PageDown", 2)
    check_page_2(s)

    # Page 3: a new selcall menu with an RX ID number.
    page_key(s, "PageDown", 3)
    assert "Selcall Data : 8" in row_text(s, 2), row_text(s, 2)
    # With no menu, D has nothing to delete.
    s.send("Enter")
    s.wait_for("Input Selcall Number(1-8,D:DELETE)")
    press(s, "Left", lambda: row_text(s, 24)[9:].strip() == "D", "D offered")
    s.send("Enter")
    s.wait_for("DELETE ERROR !! Press any key to continue ...")
    s.send("Enter")
    s.wait_until(lambda: "DELETE ERROR" not in s.screen()
                 and "Input Selcall Number" not in s.screen(), "the message to go")
    assert value(s, 26, 6, 8) == "", row_text(s, 6)
    s.send("Enter")
    s.wait_for("Input Selcall Number(1-8,D:DELETE)")
    s.wait_until(lambda: row_text(s, 24)[9:].strip() == "1", "menu 1 offered")
    s.send("Enter")
    s.wait_until(lambda: value(s, 26, 5, 1) == "1", "menu 1 made current")
    s.wait_until(lambda: "Selcall Data : 7" in row_text(s, 2), "one menu fewer left")
    assert value(s, 72, 4, 6) == "CCIR", row_text(s, 4)  # the new menu's defaults
    move(s, ["Down"], "RX ID NUMBER         :")
    type_entry(s, "Input RX ID Number(0-9,A-D,F:NO TONE,S:STATUS,V:VARIABLE)(MAX 8 DIGITS)",
               "12345")
    s.wait_until(lambda: value(s, 26, 6, 8) == "12345", "the code on the page")

    # Page 4: group 1 with channel 01 on 450.0125 MHz, using selcall menu 1.
    page_key(s, "PageDown", 4)
    s.send("Enter")
    s.wait_for("Input Group Number(1-8)")
    s.wait_until(lambda: row_text(s, 24)[9:].strip() == "1", "group 1 offered")
    s.send("Enter")
    s.wait_until(lambda: value(s, 29, 6, 2) == "01", "channel 01 shown")
    assert value(s, 29, 7, 9) == "400.00000", row_text(s, 7)  # the band's lower limit
    assert value(s, 29, 8, 3) == "OFF", row_text(s, 8)
    move(s, ["Down", "Down"], "RX FREQUENCY (MHz)      :")
    s.send("Enter")
    s.wait_for("Input RX Frequency(MHz)")
    s.wait_for("Frequency:[400.00MHz]-[520.00MHz], Step:[0.00625MHz]")
    s.wait_until(lambda: tmuxlib.cursor_at(s) == "1 9 23", "the frequency editor")
    for ch in "4500125":
        before = tmuxlib.cursor_at(s)
        s.type(ch)
        s.wait_until(lambda b=before: tmuxlib.cursor_at(s) != b, "the editor to take " + ch)
    s.send("Enter")
    s.wait_for("USE LEFT AND RIGHT CURSOR KEYS TO SELECT FREQUENCY.")
    assert row_text(s, 24)[9:18] == "450.01250", row_text(s, 24)
    s.send("Enter")
    s.wait_until(lambda: value(s, 29, 7, 9) == "450.01250", "the frequency stored")
    move(s, ["Right", "Down", "Down", "Down"], "SELCALL MENU NUMBER     :")
    choose(s, "Input Selcall Menu Number(OFF,1-8)", "Right", "1")
    s.wait_until(lambda: value(s, 72, 11, 3) == "1", "menu 1 on the channel")
    check_page_4(s)

    # Back to page 3 and on again.
    page_key(s, "PageUp", 3)
    check_page_3(s)
    page_key(s, "PageDown", 4)
    check_page_4(s)

    s.send("Escape")
    s.wait_for("MAIN MENU")


def check_every_page(s):
    menu_to(s, "EDIT PROGRAM")
    s.send("Enter")
    for n, check in enumerate((check_page_1, check_page_2, check_page_3, check_page_4), 1):
        if n > 1:
            page_key(s, "PageDown", n)
        else:
            on_page(s, 1)
        check(s)
    s.send("Escape")
    s.wait_for("MAIN MENU")


def configuration(s):
    menu_to(s, "RADIO CONFIGURATION")
    s.send("Enter")
    screen = s.wait_for(re.compile(r"SELCALL DATA|NO GROUP AVAILABLE"))
    s.send("Escape")
    s.wait_for("MAIN MENU")
    return screen


def test_edits_survive_paging_and_the_radio():
    with tmuxlib.Simulator(BIN) as radio:
        with tmuxlib.Session([QD6A], env={"QD6_COM1": radio.link}) as s:
            s.wait_for("MAIN MENU")
            # Start from the radio's own program, so that PROGRAM RADIO's
            # model check passes.
            run_from_menu(s, "READ RADIO")
            edit_every_page(s)

            screen = configuration(s)
            assert "SELCALL DATA   1" in screen, screen
            assert "GROUP 1  HAS   1 CHANNEL" in screen and "CHANNELS" not in screen, screen

            run_from_menu(s, "PROGRAM RADIO")
            run_from_menu(s, "ERASE PROGRAM")
            assert "NO GROUP AVAILABLE" in configuration(s)
            run_from_menu(s, "READ RADIO")
            check_every_page(s)

            s.send("Escape")
            answer_yes(s)
            s.wait_for("End of Job")
            assert s.exit_status() == 0


if __name__ == "__main__":
    tmuxlib.run_tests([test_edits_survive_paging_and_the_radio])
