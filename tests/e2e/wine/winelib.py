"""A Wine prefix of a test's own, with COM ports mapped to simulated radios.

    with WinePrefix() as wine, Simulator(host_bin, "--image", rom) as radio:
        wine.map_com_port(1, radio.link)
        with Session(wine.command(exe, "-C1"), env=wine.env) as s: ...

The prefix is made in a fresh temporary directory and removed, with its
wineserver stopped, when the `with` block ends, also when a test fails. Wine
maps COMn to the device its registry names (HKLM\\Software\\Wine\\Ports): the
dosdevices link is made from there whenever the prefix starts.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import tmuxlib  # noqa: E402

BOOT_TIMEOUT = 180


class WinePrefix:
    def __init__(self):
        self.dir = None
        self.env = {}

    def __enter__(self):
        try:
            self.dir = tempfile.mkdtemp(prefix="qd6wine-")
            self.env = {"WINEPREFIX": os.path.join(self.dir, "prefix"), "WINEDEBUG": "-all",
                        "WINEDLLOVERRIDES": "mscoree,mshtml="}
            self.run("wineboot", "-i")
            self.wait_idle()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        self.close()
        return False

    def run(self, *argv):
        env = dict(os.environ, **self.env)
        r = subprocess.run(list(argv), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=BOOT_TIMEOUT)
        if r.returncode != 0:
            raise tmuxlib.E2EFailure("%s failed: %s" % (" ".join(argv), r.stdout.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    def wait_idle(self):
        """Stops the prefix's wineserver, so that the next program starts it
        afresh (and maps the COM ports again)."""
        env = dict(os.environ, **self.env)
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=BOOT_TIMEOUT)

    def map_com_port(self, n, device):
        """COMn of the prefix is `device` (the simulator's link) from the next start on."""
        self.run("wine", "reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", "COM%d" % n, "/d", device, "/f")
        self.wait_idle()

    def command(self, exe, *args):
        return ["wine", exe, *args]

    def close(self):
        if self.dir:
            self.wait_idle()
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None


def parse_dirs(argv):
    """--bin WINDOWS_BUILD --host-bin LINUX_BUILD (where the simulator is)."""
    import argparse

    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True, help="the Windows build directory")
    p.add_argument("--host-bin", required=True, help="the Linux build directory with qd6sim")
    a = p.parse_args(argv[1:])
    return os.path.abspath(a.bin), os.path.abspath(a.host_bin)
