"""qd6d in a real terminal: a frequency pasted into page 4's RX FREQUENCY
field is stored (tmux sends the paste bracketed, as the program asks it to),
and the terminal's bracketed-paste mode is off again when the program ends."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from tmuxlib import highlighted, menu_to, press, row_text  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6D = tmuxlib.program(BIN, "qd6d")

PASTE_ON = b"\x1b[?2004h"
PASTE_OFF = b"\x1b[?2004l"
RX_PROMPT = "Input RX Frequency(MHz)"
SELECT_PROMPT = "USE LEFT AND RIGHT CURSOR KEYS TO SELECT FREQUENCY."


def rx_frequency(s):
    return row_text(s, 7)[28:37]


def to_page_4(s):
    menu_to(s, "EDIT PROGRAM")
    s.send("Enter")
    s.wait_for("(1/4)")
    for n in (2, 3, 4):
        s.send("PageDown")
        s.wait_for("(%d/4)" % n)
    s.wait_until(lambda: highlighted(s, "CHANNEL NUMBER(01-15,A) :"), "the bar on CHANNEL NUMBER")


def paste(s, text):
    s.tmux("set-buffer", "-b", "qd6e2e", text)
    s.tmux("paste-buffer", "-p", "-d", "-b", "qd6e2e", "-t", "e2e")


# The programmer starts once the file "go" exists, so that all it writes to
# the terminal is logged.
START = ["sh", "-c", 'while [ ! -e go ]; do sleep 0.05; done; exec "$0" -C1', QD6D]


def test_a_pasted_frequency_is_stored():
    with tmuxlib.Simulator(BIN) as radio, \
            tmuxlib.Session(START, env={"QD6_COM1": radio.link}) as s:
        out = os.path.join(s.dir, "terminal.out")
        s.log_output(out)
        open(os.path.join(s.dir, "go"), "w").close()
        s.wait_for("MAIN MENU")
        to_page_4(s)

        # A new program: Enter makes channel 01, on the band's lower limit.
        s.send("Enter")
        s.wait_for("Input Channel Number")
        s.send("Enter")
        s.wait_until(lambda: rx_frequency(s) == "400.00000", "channel 01 at 400.00000")
        press(s, "Down", lambda: highlighted(s, "RX FREQUENCY (MHz)      :"), "the bar on RX FREQUENCY")

        # Pasted on the page itself (no editor open): discarded.
        paste(s, "999")
        s.send("Enter")
        s.wait_for(RX_PROMPT)
        s.wait_until(lambda: tmuxlib.cursor_at(s) == "1 9 23", "the cursor in the frequency editor")
        assert row_text(s, 24)[9:18] == "400.00000", row_text(s, 24)

        # Pasted into the editor: the field fills and the editor moves on.
        paste(s, "451.12500")
        s.wait_for(SELECT_PROMPT)
        assert row_text(s, 24)[9:18] == "451.12500", row_text(s, 24)
        s.send("Enter")
        s.wait_until(lambda: SELECT_PROMPT not in s.screen() and rx_frequency(s) == "451.12500",
                     "451.12500 stored")

        # Stored in the model: back to the menu and in again.
        s.send("Escape")
        s.wait_for("MAIN MENU")
        to_page_4(s)
        s.wait_until(lambda: rx_frequency(s) == "451.12500", "451.12500 on page 4 again")

        s.send("Escape")
        menu_to(s, "QUIT")
        s.send("Enter")
        tmuxlib.answer_yes(s)
        assert s.exit_status() == 0
        with open(out, "rb") as f:
            written = f.read()
        assert PASTE_ON in written, "bracketed paste was never switched on"
        assert written.rfind(PASTE_OFF) > written.rfind(PASTE_ON), "bracketed paste left on"


if __name__ == "__main__":
    tmuxlib.run_tests([test_a_pasted_frequency_is_stored])
