"""qd6tool.exe under Wine programs four simulated radios at once, on COM1 to
COM4 of a Wine prefix of its own: every radio ends up holding the program,
and each got a backup of what it held before in %LOCALAPPDATA%\\qd6."""

import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winelib  # noqa: E402
from winelib import tmuxlib  # noqa: E402

BIN, HOST_BIN = winelib.parse_dirs(sys.argv)
QD6TOOL = tmuxlib.program(BIN, "qd6tool.exe")
DEMO_A = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                      "examples", "DEMO-A.ROM"))
PORTS = 4
FIRST_PROGRAMMED = 0x040  # family A writes the blocks from here on


def rom_image(path):
    """The 2048 bytes of a .ROM: 16 hex bytes a line after the date and the header."""
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").replace("\r", "").split("\n")
    data = bytearray()
    for line in lines[9:137]:
        data += bytes(int(h, 16) for h in line.split(","))
    if len(data) != 2048:
        raise tmuxlib.E2EFailure("%s holds %d bytes" % (path, len(data)))
    return data


def test_program_four_radios_at_once():
    want = rom_image(DEMO_A)
    with winelib.WinePrefix() as wine:
        radios = [tmuxlib.Simulator(HOST_BIN, save=True, name="com%d" % (n + 1)) for n in range(PORTS)]
        try:
            for n, radio in enumerate(radios):
                radio.__enter__()
                wine.map_com_port(n + 1, radio.link)
            ports = sum((["--port", "COM%d" % (n + 1)] for n in range(PORTS)), [])
            env = dict(os.environ, **wine.env)
            r = subprocess.run(["wine", QD6TOOL, "program", DEMO_A, *ports], env=env, cwd=wine.dir,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
            out = r.stdout.decode(errors="replace")
            assert r.returncode == 0, out
            for n, radio in enumerate(radios):
                got = radio.stop()
                assert got is not None and len(got) == 2048, "COM%d saved nothing" % (n + 1)
                assert got[FIRST_PROGRAMMED:] == want[FIRST_PROGRAMMED:], "COM%d does not hold the program\n%s" % (
                    n + 1, out)
        finally:
            for radio in radios:
                radio.close()
        backups = glob.glob(os.path.join(wine.env["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local",
                                         "qd6", "backups", "*.ROM"))
        assert len(backups) == PORTS, "backups: %s\n%s" % (backups, out)


if __name__ == "__main__":
    tmuxlib.run_tests([test_program_four_radios_at_once])
