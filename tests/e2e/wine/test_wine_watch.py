"""qd6tool.exe --watch under Wine, in a console: the radio on COM1 is
programmed once, the port is then watched for the next radio, and Ctrl-C
(the console's stop request) ends the watch with its summary and the
radio's record in the history."""

import glob
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winelib  # noqa: E402
from winelib import tmuxlib  # noqa: E402

BIN, HOST_BIN = winelib.parse_dirs(sys.argv)
QD6TOOL = tmuxlib.program(BIN, "qd6tool.exe")
DEMO_A = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                      "examples", "DEMO-A.ROM"))


def test_watch_programs_the_radio_once_and_stops_on_ctrl_c():
    with winelib.WinePrefix() as wine, tmuxlib.Simulator(HOST_BIN, save=True) as radio:
        wine.map_com_port(1, radio.link)
        with tmuxlib.Session(wine.command(QD6TOOL, "program", DEMO_A, "--port", "COM1", "--watch"),
                             env=wine.env) as s:
            s.wait_for("ok, unplug it", timeout=180)
            # Ctrl-C reaches the shell around it too, which so prints no status:
            # the watch's own end is its summary.
            s.send("C-c")
            screen = s.wait_for("backups in ", timeout=60)
            assert "COM1  stopped" in screen, screen
            summary = screen[screen.index("PORT  SERIAL  RESULT"):]
            assert "COM1  000001  ok" in summary, screen
        history = glob.glob(os.path.join(wine.env["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local",
                                         "qd6", "history.jsonl"))
        assert len(history) == 1, history
        with open(history[0], "rb") as f:
            records = [json.loads(line) for line in f.read().decode().splitlines() if line]
        assert len(records) == 1 and records[0]["ok"] and records[0]["port"] == "COM1", records


if __name__ == "__main__":
    tmuxlib.run_tests([test_watch_programs_the_radio_once_and_stops_on_ctrl_c])
