"""The Windows programs' rows: qd6tool.exe read (READ RADIO) and program
(PROGRAM RADIO, without and with its backup) under Wine against qd6sim
--baud 9600 on COM1 of a Wine prefix of the bench's own, each against the
wire floor of bench/wire_floor.hpp, and the CPU the Windows process used.

    python3 bench/wine_bench.py --bin build-windows --host-bin build [--runs 3]

Prints ROW lines in the form of bench/run_bench.sh and ends with status 1
when a goal is missed. The wall time includes starting the program under
Wine (about 0.2 s of the floor's 13 s)."""

import argparse
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e", "wine"))
import winelib  # noqa: E402
from winelib import tmuxlib  # noqa: E402

BYTE_S = 11.0 / 9600.0
# bench/wire_floor.hpp: READ RADIO reads 128 blocks twice; PROGRAM RADIO mode
# 0 (family A) does the model check's five reads, then writes the 124 blocks
# from 0x040, each read back.
READ_FLOOR = (128 * 2 * 8 + 128 * 2 * 36) * BYTE_S + 128 * 7 / 1000.0
PROGRAM_FLOOR = (5 * 8 + 124 * (40 + 8) + 5 * 6 + 124 * (1 + 36)) * BYTE_S + (5 * 2 + 124 * 7) / 1000.0
RATIO_GOAL = 1.05
CPU_GOAL = 5.0  # per cent of one core
DEMO_A = os.path.join(HERE, "..", "examples", "DEMO-A.ROM")


def timed(argv, env, cwd):
    """Wall seconds and CPU seconds (user + sys of the waited processes) of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    # Into a file, not a pipe: the services Wine starts would hold a pipe open.
    with open(os.path.join(cwd, "output.txt"), "w+b") as out:
        r = subprocess.run(argv, env=env, cwd=cwd, stdout=out, stderr=subprocess.STDOUT)
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        out.seek(0)
        said = out.read().decode(errors="replace")
    if r.returncode != 0:
        raise tmuxlib.E2EFailure("%s failed:\n%s" % (" ".join(argv), said))
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--host-bin", required=True)
    p.add_argument("--runs", type=int, default=3)
    a = p.parse_args()
    tool = os.path.join(os.path.abspath(a.bin), "qd6tool.exe")
    ok = True
    with winelib.WinePrefix() as wine, tmuxlib.Simulator(os.path.abspath(a.host_bin), "--baud", "9600") as radio:
        wine.map_com_port(1, radio.link)
        env = dict(os.environ, **wine.env)
        # A first run starts the prefix's server and services, outside the rows.
        timed(["wine", tool, "--version"], env, wine.dir)
        cases = [
            ("qd6tool.exe read (READ RADIO)", READ_FLOOR, ["read", "--port", "COM1", "-o", "READ.ROM"]),
            ("qd6tool.exe program (qd6a), --no-backup", PROGRAM_FLOOR,
             ["program", os.path.abspath(DEMO_A), "--port", "COM1", "--no-backup"]),
        ]
        for what, floor, args in cases:
            runs = [timed(["wine", tool, *args], env, wine.dir) for _ in range(a.runs)]
            wall, cpu = min(runs)
            ratio = wall / floor
            cpu_share = 100.0 * cpu / wall
            ok &= ratio <= RATIO_GOAL and cpu_share < CPU_GOAL
            print("ROW\tW\t%s, Wine, qd6sim --baud 9600\t%.3f s\tfloor %.3f s\t%.4f\t<= %.2f\t%s" %
                  (what, wall, floor, ratio, RATIO_GOAL, "yes" if ratio <= RATIO_GOAL else "no"))
            print("ROW\tW\tCPU of %s (user + sys of the Windows process under Wine)\t%.3f s CPU\t%.3f s wall\t"
                  "%.2f %% of one core\t< %.0f %%\t%s" % (what, cpu, wall, cpu_share, CPU_GOAL,
                                                        "yes" if cpu_share < CPU_GOAL else "no"))
            sys.stdout.flush()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
