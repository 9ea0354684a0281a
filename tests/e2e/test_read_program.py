"""qd6d in a real terminal against two simulated radios: READ RADIO from one,
RADIO CONFIGURATION, PROGRAM RADIO into the other."""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6D = tmuxlib.program(BIN, "qd6d")

IMAGE_SIZE = 2048
CHANNELS = 3
UHF_BASE = 25000000  # 10 Hz units
STEP_6K25 = 625


def factory_image():
    """The simulator's built-in factory EEPROM, as a raw 2048-byte file."""
    with tmuxlib.Simulator(BIN, save=True) as radio:
        data = bytearray(radio.stop() or b"")
    if len(data) != IMAGE_SIZE:
        raise tmuxlib.E2EFailure("the factory image has %d bytes" % len(data))
    return data


def program_image(factory):
    """The factory radio with one group of three channels (450.00000,
    450.01250 and 450.02500 MHz, no tones) and the channel data at 0x110."""
    e = bytearray(factory)
    e[0xA9] = 1                                   # one group
    e[0x60:0x66] = bytes([0x00, 0, CHANNELS - 1, 0xFF, 0xFF, 0xFF])
    e[0x90] = (1 << CHANNELS) - 1                 # memory channels
    e[0x91] = 0
    e[0xAF] = 0x11
    for k in range(CHANNELS):
        steps = (45000000 + 1250 * k - UHF_BASE) // STEP_6K25
        record = bytes([steps >> 8, steps & 0xFF, 0, steps >> 8, steps & 0xFF, 0, 0, 0]) + b"CH%d     " % (k + 1)
        e[0x110 + 16 * k:0x120 + 16 * k] = record
    return e


def test_read_one_radio_and_program_another():
    with tempfile.TemporaryDirectory(prefix="qd6e2e-sims-") as work:
        factory = factory_image()
        program = program_image(factory)
        program_file = os.path.join(work, "program.bin")
        with open(program_file, "wb") as f:
            f.write(program)
        com1 = os.path.join(work, "com1")

        with tmuxlib.Simulator(BIN, "--image", program_file, link=com1) as first, \
                tmuxlib.Session([QD6D, "-C1"], env={"QD6_COM1": com1}) as s:
            s.wait_for("MAIN MENU")
            s.send("Down")
            s.wait_until(lambda: bar_on(s, "READ RADIO"), "the bar on READ RADIO")
            s.send("Enter")
            s.wait_for("Are You Sure (Y/N)?")
            s.send("y")
            s.wait_for("MAIN MENU")
            s.wait_for("USE CURSOR KEYS")

            tmuxlib.menu_to(s, "RADIO CONFIGURATION")
            s.send("Enter")
            screen = s.wait_for("NUMBER OF CHANNEL(S)")
            rows = s.rows()
            assert rows[11][27:52] == "NUMBER OF CHANNEL(S)    3", rows[11]
            assert rows[9][27:52] == "NUMBER OF SELCALL(S)    0", rows[9]
            assert "NO GROUP AVAILABLE" not in screen
            s.send("Escape")
            s.wait_for("MAIN MENU")

            # The first radio goes, the second (fresh from the factory) takes
            # its place on the same line.
            first.stop()
            with tmuxlib.Simulator(BIN, save=True, link=com1) as second:
                tmuxlib.menu_to(s, "PROGRAM RADIO")
                s.send("Enter")
                s.wait_for("Are You Sure (Y/N)?")
                # The main menu comes back at once: the last progress count
                # is read from what the program wrote to the terminal.
                output = os.path.join(work, "output.log")
                s.log_output(output)
                s.send("y")
                s.wait_until(lambda: any(r[29:51] == "100 percent completed."
                                             for r in texts_shown(read_bytes(output), 7)),
                             "100 percent completed.", timeout=60)
                s.wait_for("MAIN MENU")
                written = second.stop()

            s.send("Escape")
            s.wait_for("Are You Sure (Y/N)?")
            s.send("y")
            assert s.exit_status() == 0

        assert written is not None and len(written) == IMAGE_SIZE
        assert written[0x040:] == bytes(program[0x040:]), "the program from 0x040 on"
        assert written[0x03B:0x03F] == bytes(program[0x03B:0x03F])
        assert written[:0x03B] == bytes(factory[:0x03B]), "the factory area stays the radio's own"


def test_port_that_cannot_be_opened_shows_its_reason():
    with tempfile.TemporaryDirectory(prefix="qd6e2e-nosim-") as work:
        missing = os.path.join(work, "no-such-port")
        with tmuxlib.Session([QD6D, "-C1"], env={"QD6_COM1": missing}) as s:
            s.wait_for("MAIN MENU")
            s.send("Down")
            s.wait_until(lambda: bar_on(s, "READ RADIO"), "the bar on READ RADIO")
            s.send("Enter")
            s.wait_for("Are You Sure (Y/N)?")
            s.send("y")
            s.wait_for("EEPROM READ ERROR  !! Press any key to continue ...")
            rows = s.rows()
            assert rows[22].startswith(" %s: No such file or directory" % missing), rows[22]
            s.send("Enter")
            s.wait_for("MAIN MENU")
            s.send("Escape")
            s.wait_for("Are You Sure (Y/N)?")
            s.send("y")
            assert s.exit_status() == 0


_SEQUENCE = re.compile(r"\x1b\[([0-9;?]*)([A-Za-z@])|\x1b[()][0-9A-Za-z]|\x1b[=>78]|[\x00-\x1f]")


def texts_shown(output, row):
    """Every state row `row` (1-based) went through while the terminal drew
    `output`: the program redraws only what changed, so a number counting up
    reaches the terminal a digit at a time."""
    cells = [" "] * tmuxlib.WIDTH
    states = []
    y, x = 1, 1
    text = output.decode("utf-8", "replace")
    pos = 0
    for m in list(_SEQUENCE.finditer(text)) + [None]:
        end = m.start() if m else len(text)
        for ch in text[pos:end]:
            if y == row and 1 <= x <= tmuxlib.WIDTH:
                cells[x - 1] = ch
            x += 1
        if y == row and end > pos:
            states.append("".join(cells))
        if m is None:
            break
        pos = m.end()
        params, final = m.group(1), m.group(2)
        if final == "H" or final == "f":
            parts = [int(p) if p.isdigit() else 1 for p in (params or "").split(";")] + [1, 1]
            y, x = parts[0], parts[1]
        elif final == "J" and params in ("2", "3") or final == "J" and y <= row:
            cells = [" "] * tmuxlib.WIDTH
        elif final == "K" and y == row:
            cells[x - 1:] = [" "] * (tmuxlib.WIDTH - x + 1)
        elif m.group(0) == "\r":
            x = 1
        elif m.group(0) == "\n":
            y += 1
    return states


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


SELECT_BG = 4  # attr_select 0x1F: bright white on blue


def bar_on(s, label):
    return tmuxlib.style_of(s.styled_rows(), label)["bg"] == SELECT_BG


if __name__ == "__main__":
    tmuxlib.run_tests([
        test_read_one_radio_and_program_another,
        test_port_that_cannot_be_opened_shows_its_reason,
    ])
