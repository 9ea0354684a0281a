"""qd6d in a real terminal against a radio that was never programmed: READ
RADIO refuses it, INITIAL PROGRAM writes the factory data into it, and READ
RADIO then reads it back."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from tmuxlib import answer_yes, highlighted, menu_to, press, row_text  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6D = tmuxlib.program(BIN, "qd6d")

FORM = ["TEST MODE ENABLE", "SERVICE DISABLE", "LOT NUMBER", "SERIAL NUMBER", "FREQUENCY RANGE",
        "CHANNEL STEP(kHz)", "TX + B DELAY(msec)", "CTCSS DECODER THRESHOLD", "RX DCS PHASE",
        "READ/WRITE INITIAL DATA"]
WARNING = "*** WARNING *** Do you want to proceed ?"
LOT_OFFSET = 0x31      # one byte of packed BCD
SERIAL_OFFSET = 0x32   # three bytes of packed BCD




def form_value(s, label):
    row = 6 + FORM.index(label)
    return row_text(s, row)[52:].rstrip()


def form_to(s, frm, to):
    at, goal = FORM.index(frm), FORM.index(to)
    while at != goal:
        key = "Down" if goal > at else "Up"
        at += 1 if goal > at else -1
        press(s, key, lambda f=FORM[at]: highlighted(s, f), "the bar on " + FORM[at])




def open_initial_program(s):
    menu_to(s, "INITIAL PROGRAM")
    s.send("Enter")
    s.wait_for(WARNING)
    answer_yes(s)
    s.wait_for(re.compile(r"\u2502 +INITIAL PROGRAM"))
    s.wait_until(lambda: highlighted(s, "TEST MODE ENABLE"), "the bar on TEST MODE ENABLE")


def read_radio(s):
    """READ RADIO from the main menu; returns the screen it ended on."""
    menu_to(s, "READ RADIO")
    s.send("Enter")
    answer_yes(s)
    return s.wait_for(re.compile(r"MAIN MENU|ERROR|WARNING"), 60)


def test_initial_program_writes_a_blank_radio_that_then_reads_back():
    with tmuxlib.Simulator(BIN, "--blank", save=True) as radio:
        with tmuxlib.Session([QD6D], env={"QD6_COM1": radio.link}) as s:
            s.wait_for("MAIN MENU")

            # A radio that was never programmed cannot be read.
            screen = read_radio(s)
            assert "EEPROM READ ERROR  !! Press any key to continue ..." in screen, screen
            s.send("Enter")
            s.wait_for("MAIN MENU")

            # The warning is asked again after an answer that is neither yes nor no.
            menu_to(s, "INITIAL PROGRAM")
            s.send("Enter")
            s.wait_for(WARNING)
            s.wait_until(lambda: tmuxlib.cursor_at(s) == "1 9 23", "the answer field")
            s.type("x")
            s.wait_for("INPUT ERROR !! Press any key to continue ...")
            s.send("Enter")
            s.wait_until(lambda: "INPUT ERROR" not in s.screen() and WARNING in s.screen(),
                         "the warning asked again")
            answer_yes(s)
            s.wait_for(re.compile(r"\u2502 +INITIAL PROGRAM"))
            s.wait_until(lambda: highlighted(s, "TEST MODE ENABLE"), "the bar on TEST MODE ENABLE")
            assert form_value(s, "FREQUENCY RANGE") == "UHF"
            assert form_value(s, "CHANNEL STEP(kHz)") == "6.25"

            # LOT NUMBER 01 -> 02 and SERIAL NUMBER 654321.
            form_to(s, "TEST MODE ENABLE", "LOT NUMBER")
            s.send("Enter")
            s.wait_for("Input Lot Number(01-99)")
            before = row_text(s, 24).strip()
            s.send("Right")
            s.wait_until(lambda: row_text(s, 24).strip() != before, "the next lot number")
            lot = row_text(s, 24).strip()
            s.send("Enter")
            s.wait_until(lambda: form_value(s, "LOT NUMBER") == lot
                         and "Input Lot" not in s.screen(), "the lot number stored")
            form_to(s, "LOT NUMBER", "SERIAL NUMBER")
            s.send("Enter")
            s.wait_for("Input Serial Number(000000-999999)")
            s.wait_until(lambda: tmuxlib.cursor_at(s) == "1 9 23", "the serial number editor")
            tmuxlib.type_slowly(s, "654321")
            s.wait_until(lambda: form_value(s, "SERIAL NUMBER") == "654321", "the serial stored")
            s.wait_until(lambda: s.display("#{cursor_flag}") == "0", "the cursor hidden again")

            # WRITE: the whole image, factory area included, into the radio.
            form_to(s, "SERIAL NUMBER", "READ/WRITE INITIAL DATA")
            s.send("Enter")
            s.wait_for("Input Read Data or Write Data(READ,WRITE)")
            press(s, "Right", lambda: row_text(s, 24).strip() == "WRITE", "WRITE offered")
            s.send("Enter")
            s.wait_for(re.compile(r"\u2502 +PROGRAM RADIO"))
            answer_yes(s)
            screen = s.wait_for(re.compile(r"\u2502 +INITIAL PROGRAM|ERROR"), 60)
            assert "ERROR" not in screen, screen
            s.wait_until(lambda: highlighted(s, "READ/WRITE INITIAL DATA"), "the bar kept")
            assert form_value(s, "SERIAL NUMBER") == "654321"

            # A new program forgets the serial number; reading the radio brings it back.
            s.send("Escape")
            menu_to(s, "ERASE PROGRAM")
            s.send("Enter")
            answer_yes(s)
            open_initial_program(s)
            assert form_value(s, "SERIAL NUMBER") != "654321"
            s.send("Escape")
            screen = read_radio(s)
            assert "ERROR" not in screen and "WARNING" not in screen, screen
            open_initial_program(s)
            assert form_value(s, "SERIAL NUMBER") == "654321", s.screen()
            assert form_value(s, "LOT NUMBER") == lot, s.screen()

            s.send("Escape")
            s.wait_for("MAIN MENU")
            s.send("Escape")
            answer_yes(s)
            s.wait_for("End of Job")
            assert s.exit_status() == 0

        eeprom = radio.stop()
        assert eeprom is not None and len(eeprom) == 2048
        assert eeprom[SERIAL_OFFSET:SERIAL_OFFSET + 3] == bytes([0x65, 0x43, 0x21]), \
            eeprom[SERIAL_OFFSET:SERIAL_OFFSET + 3].hex()
        assert eeprom[LOT_OFFSET] == int(lot, 16), hex(eeprom[LOT_OFFSET])
        for offset in (0x00E, 0x030, 0x03F, 0x0AF):  # what READ RADIO checks for 0xFF
            assert eeprom[offset] != 0xFF, "byte 0x%03X still erased" % offset


if __name__ == "__main__":
    tmuxlib.run_tests([test_initial_program_writes_a_blank_radio_that_then_reads_back])
