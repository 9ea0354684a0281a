"""qd6a in a real terminal: edit, save a program, quit, start again, load it
back and find the same program."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6A = tmuxlib.program(BIN, "qd6a")
bar_on = tmuxlib.highlighted
press = tmuxlib.press
menu_to = tmuxlib.menu_to
type_slowly = tmuxlib.type_slowly


def save_as(s, name, owner):
    menu_to(s, "SAVE PROGRAM TO DISK")
    s.send("Enter")
    s.wait_for("SAVE FILE")
    s.send("Enter")  # FILE NAME
    s.wait_until(lambda: s.display("#{cursor_flag}") == "1", "the file name editor")
    type_slowly(s, name.ljust(8))  # eight characters end the entry
    s.wait_until(lambda: s.display("#{cursor_flag}") == "0", "the file name stored")
    if owner:
        s.send("Down")
        s.wait_until(lambda: bar_on(s, "NAME           :"), "the bar on NAME")
        s.send("Enter")
        s.wait_until(lambda: s.display("#{cursor_flag}") == "1", "the name editor")
        type_slowly(s, owner)
        s.send("Enter")
        s.wait_until(lambda: s.display("#{cursor_flag}") == "0", "the name stored")
    items = ["NAME           :", "ADDRESS        :", "TELEPHONE      :", "COMMENT        :", "SAVE FILE"]
    for item in items[1 if owner else 0:]:
        press(s, "Down", lambda i=item: bar_on(s, i), "the bar on " + item)
    s.send("Enter")
    s.wait_for("Are You Sure (Y/N)?")
    s.send("y")
    s.wait_for("MAIN MENU")


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().split(b"\r\n")


def test_save_quit_start_again_and_load():
    # Between the two runs the shell waits for Enter, so that the first run's
    # "End of Job" can be read before the second takes the screen.
    with tmuxlib.Session(["sh", "-c", "%s; echo FIRST RUN ENDED; read x; %s" % (QD6A, QD6A)]) as s:
        s.wait_for("MAIN MENU")
        # Change SCAN SPEED on page 1 from 50 to 100 ms.
        menu_to(s, "EDIT PROGRAM")
        s.send("Enter")
        s.wait_for("< COMMON DATA >")
        press(s, "Right", lambda: bar_on(s, "SCAN SPEED(msec)"), "the bar on SCAN SPEED")
        s.send("Enter")
        s.wait_for("Input Scan Speed(40,50,100)msec")
        s.send("Right")
        s.wait_until(lambda: s.rows()[23].strip() == "100", "100 offered")
        s.send("Enter")
        s.wait_until(lambda: "SCAN SPEED(msec)     : 100" in s.screen(), "100 stored")
        s.send("Escape")
        s.wait_for("MAIN MENU")

        save_as(s, "KL640SIM", "Jane Doe")
        first = os.path.join(s.dir, "KL640SIM.ROM")
        assert os.path.getsize(first) == 6560

        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        s.wait_for("End of Job")
        s.wait_for("FIRST RUN ENDED")
        s.send("Enter")
        s.wait_for("MAIN MENU")  # the second programmer

        menu_to(s, "LOAD PROGRAM FROM DISK")
        s.send("Enter")
        s.wait_for("KL640SIM")
        s.send("Enter")  # the picker
        s.wait_for("Input File Name(F1=NONAME,F2=INPUT,CURSOR KEYS=NEXT FILE)")
        s.send("Enter")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        s.wait_for("Jane Doe")
        s.send("Escape")
        s.wait_for("MAIN MENU")

        menu_to(s, "EDIT PROGRAM")
        s.send("Enter")
        s.wait_until(lambda: "SCAN SPEED(msec)     : 100" in s.screen(), "the loaded scan speed")
        s.send("Escape")
        s.wait_for("MAIN MENU")

        save_as(s, "COPY", None)
        second = read_lines(os.path.join(s.dir, "COPY.ROM"))
        original = read_lines(first)
        assert second[1].startswith(b"Jane Doe"), second[1]
        assert second[1:] == original[1:], "the program came back changed"

        s.send("Escape")
        s.wait_for("Are You Sure (Y/N)?")
        s.send("y")
        assert s.exit_status() == 0


if __name__ == "__main__":
    tmuxlib.run_tests([test_save_quit_start_again_and_load])
