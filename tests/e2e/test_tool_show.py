"""qd6tool show against the screens: a program made with qd6tool import is
read from a simulated radio with READ RADIO, and EDIT PROGRAM page 1 and the
first channel on page 4 show what `qd6tool show` says, for both families."""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6TOOL = tmuxlib.program(BIN, "qd6tool")

PROGRAM = """family: {family}
header:
  name: "E2E FLEET"
factory:
  channel_raster: 12.50
common:
  busy_led: FLASHING
  tx_timeout_time: 90
  tx_inhibit_time: 20.5
  battery_save_enable: "ON"
  on_time: 800
  scan_speed: 100
  group_tone: 3
  voice_scrambler_code: 17
groups:
  - group: 1
    channels:
      - channel: 1
        rx_frequency: 451.125
        tx_frequency: 456.125
        rx_ctcss: "88.5"
        tx_ctcss: "88.5"
      - channel: 2
        rx_frequency: 460.0
        tx_frequency: "OFF"
"""


def tool(*args):
    r = subprocess.run([QD6TOOL, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise tmuxlib.E2EFailure("qd6tool %s: %s" % (" ".join(args), r.stderr))
    return r.stdout


def shown_values(show):
    """LABEL -> value of every "LABEL : value" line of qd6tool show (first one wins)."""
    values = {}
    for line in show.splitlines():
        if " : " in line:
            label, value = line.split(" : ", 1)
            values.setdefault(label.strip(), value.strip())
    return values


def page1_values(rows):
    """LABEL -> value of page 1: labels at columns 3 and 46, values at 26 and 69."""
    values = {}
    for row in rows[4:20]:
        for label, value in ((row[2:24], row[25:42]), (row[45:67], row[68:80])):
            label = label.strip().rstrip(":").strip()
            if label:
                values[label] = value.strip()
    return values


def bar_on(s, label):
    return tmuxlib.highlighted(s, label)


def check_family(family, programmer):
    with tempfile.TemporaryDirectory(prefix="qd6e2e-tool-") as work:
        yaml_file = os.path.join(work, "p.yaml")
        rom = os.path.join(work, "P.ROM")
        with open(yaml_file, "w") as f:
            f.write(PROGRAM.format(family=family))
        tool("import", yaml_file, "-o", rom)
        show = shown_values(tool("show", rom))
        channel = json.loads(tool("show", "--json", rom))["groups"][0]["channels"][0]
        com1 = os.path.join(work, "com1")
        with tmuxlib.Simulator(BIN, "--image", rom, link=com1), \
                tmuxlib.Session([tmuxlib.program(BIN, programmer), "-C1"], env={"QD6_COM1": com1}) as s:
            tmuxlib.menu_to(s, "READ RADIO")
            s.send("Enter")
            tmuxlib.answer_yes(s)
            s.wait_for("USE CURSOR KEYS")
            tmuxlib.menu_to(s, "EDIT PROGRAM")
            s.send("Enter")
            s.wait_for("(1/4)")
            screen = page1_values(s.rows())
            compared = 0
            for label, value in screen.items():
                if label in show:
                    assert show[label] == value, "%s: screen %r, qd6tool show %r" % (label, value, show[label])
                    compared += 1
            assert compared >= 20, "only %d fields of page 1 compared: %s" % (compared, screen)
            for page in ("(2/4)", "(3/4)", "(4/4)"):
                s.send("PageDown")
                s.wait_for(page)
            s.wait_for("RX FREQUENCY")
            rows = s.rows()
            assert rows[6][28:37] == channel["rx_frequency"] == "451.12500", (rows[6], channel)
            assert rows[7][28:37] == channel["tx_frequency"] == "456.12500", (rows[7], channel)
            assert rows[12][32:36] == channel["rx_ctcss"] == "88.5", (rows[12], channel)
            s.send("Escape")
            tmuxlib.menu_to(s, "QUIT")
            s.send("Enter")
            tmuxlib.answer_yes(s)
            assert s.exit_status() == 0


def test_show_matches_the_screens_family_a():
    check_family("A", "qd6a")


def test_show_matches_the_screens_family_d():
    check_family("D", "qd6d")


if __name__ == "__main__":
    tmuxlib.run_tests([test_show_matches_the_screens_family_a, test_show_matches_the_screens_family_d])
