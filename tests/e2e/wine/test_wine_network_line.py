"""qd6tool.exe under Wine reads a simulated radio served by ser2net with
RFC 2217 on 127.0.0.1: the Winsock line with the same telnet code."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winelib  # noqa: E402
from winelib import tmuxlib  # noqa: E402

BIN, HOST_BIN = winelib.parse_dirs(sys.argv)
QD6TOOL = tmuxlib.program(BIN, "qd6tool.exe")

# ser2net's runner from the Linux e2e tests (their module reads --bin at import).
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_argv, sys.argv = sys.argv, [sys.argv[0], "--bin", HOST_BIN]
import test_network_line  # noqa: E402
sys.argv = _argv


def test_read_a_radio_through_ser2net():
    with winelib.WinePrefix() as wine, tmuxlib.Simulator(HOST_BIN) as radio, \
            test_network_line.Ser2net(radio.link) as server:
        env = dict(os.environ, **wine.env)
        with open(os.path.join(wine.dir, "output.txt"), "w+b") as out:
            r = subprocess.run(["wine", QD6TOOL, "read", "--port", server.url(), "-o", "NET.ROM"], env=env,
                               cwd=wine.dir, stdout=out, stderr=subprocess.STDOUT, timeout=300)
            out.seek(0)
            said = out.read().decode(errors="replace")
        assert r.returncode == 0, said
        with open(os.path.join(wine.dir, "NET.ROM"), "rb") as f:
            lines = f.read().split(b"\r\n")
        assert len(lines) >= 137, said


if __name__ == "__main__":
    if not test_network_line.ser2net_program():
        print("SKIP: ser2net is not installed (scripts/deps.sh installs it)")
        sys.exit(0)
    tmuxlib.run_tests([test_read_a_radio_through_ser2net])
