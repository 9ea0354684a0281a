"""qd6tool.exe under Wine programs four simulated radios at once, on COM1 to
COM4 of a Wine prefix of its own: every radio ends up holding the program,
each got a backup of what it held before in %LOCALAPPDATA%\\qd6 and a record
in its history; programmed again, no radio gets a block it holds already. A
port named twice under two names and a TLS line are refused, with nothing
sent."""

import glob
import json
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
            out = ""
            for _ in range(2):  # the second time every radio holds the program already
                r = subprocess.run(["wine", QD6TOOL, "program", DEMO_A, *ports], env=env, cwd=wine.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
                out += r.stdout.decode(errors="replace")
                assert r.returncode == 0, out
            for n, radio in enumerate(radios):
                got = radio.stop()
                assert got is not None and len(got) == 2048, "COM%d saved nothing" % (n + 1)
                assert got[FIRST_PROGRAMMED:] == want[FIRST_PROGRAMMED:], "COM%d does not hold the program\n%s" % (
                    n + 1, out)
        finally:
            for radio in radios:
                radio.close()
        state = glob.glob(os.path.join(wine.env["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local", "qd6"))
        assert len(state) == 1, state
        backups = glob.glob(os.path.join(state[0], "backups", "*.ROM"))
        assert len(backups) == PORTS * 2, "backups: %s\n%s" % (backups, out)
        records = history(state[0])
        assert len(records) == PORTS * 2, records
        for r in records:
            assert r["command"] == "program" and r["ok"], r
        first, again = records[:PORTS], records[PORTS:]
        assert all(r["blocks_written"] > 0 for r in first), first
        assert all(r["blocks_written"] == 0 for r in again), "programmed again, blocks were sent: %s" % again
        assert sorted(r["port"] for r in first) == ["COM%d" % (n + 1) for n in range(PORTS)], first


def history(state_dir):
    """The records of history.jsonl, one JSON object a line."""
    with open(os.path.join(state_dir, "history.jsonl"), "rb") as f:
        lines = f.read().decode().splitlines()
    return [json.loads(line) for line in lines if line]


def run_tool(wine, *args):
    env = dict(os.environ, **wine.env)
    r = subprocess.run(["wine", QD6TOOL, *args], env=env, cwd=wine.dir, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=300)
    return r.returncode, r.stdout.decode(errors="replace")


def test_ports_refused_before_anything_is_sent():
    with winelib.WinePrefix() as wine:
        with tmuxlib.Simulator(HOST_BIN, save=True, name="com1") as radio:
            wine.map_com_port(1, radio.link)
            rc, out = run_tool(wine, "program", DEMO_A, "--port", "COM1", "--port", "\\\\.\\com1")
            assert rc != 0, out
            assert "the same port named twice; nothing sent" in out, out
            rc, out = run_tool(wine, "read", "--output", "OUT.ROM", "--port", "tls://127.0.0.1:4001")
            assert rc != 0, out
            assert "TLS lines (tls://, rfc2217+tls://) are not available on Windows yet" in out, out
            assert not os.path.exists(os.path.join(wine.dir, "OUT.ROM")), out


if __name__ == "__main__":
    tmuxlib.run_tests([test_program_four_radios_at_once, test_ports_refused_before_anything_is_sent])
