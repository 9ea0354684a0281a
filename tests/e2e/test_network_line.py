"""The launcher in a real terminal with COM1 on another machine's port: a real
ser2net on 127.0.0.1 serves the simulated radio with RFC 2217; READ RADIO reads
it, and with ser2net gone the next READ RADIO shows the system's reason on
row 23."""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from tmuxlib import highlighted, press  # noqa: E402

BIN = tmuxlib.parse_bin_dir(sys.argv)
QD6 = tmuxlib.program(BIN, "qd6")
tmuxlib.program(BIN, "qd6a")


def ser2net_program():
    for p in ("/usr/sbin/ser2net", shutil.which("ser2net")):
        if p and os.access(p, os.X_OK):
            return p
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Ser2net:
    """ser2net in the foreground, serving `device` with RFC 2217 on a free
    port of 127.0.0.1, with its configuration in a temporary directory."""

    def __init__(self, device):
        self.device = device
        self.dir = None
        self.proc = None
        self.port = None

    def __enter__(self):
        try:
            self.dir = tempfile.mkdtemp(prefix="qd6ser2net-")
            self._log = open(os.path.join(self.dir, "ser2net.log"), "wb")
            # Another program may take the free port first: try another.
            for _ in range(3):
                if self._start(free_port()):
                    return self
            raise tmuxlib.E2EFailure("ser2net did not start")
        except BaseException:
            self.close()
            raise

    def _start(self, port):
        self.port = port
        config = os.path.join(self.dir, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("%%YAML 1.1\n---\nconnection: &radio\n"
                    "    accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,%d\n"
                    "    options:\n      chardelay: false\n"
                    "    connector: serialdev,%s,9600n82,local\n" % (port, self.device))
        self.proc = subprocess.Popen([ser2net_program(), "-n", "-u", "-c", config,
                                      "-P", os.path.join(self.dir, "ser2net.pid")],
                                     stdout=self._log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10.0
        while not self.listening():
            if self.proc.poll() is not None or time.monotonic() >= deadline:
                self.stop()
                return False
            time.sleep(0.01)
        return True

    def listening(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def url(self):
        return "rfc2217://127.0.0.1:%d" % self.port

    def stop(self):
        tmuxlib.stop_process(self.proc)
        self.proc = None

    def close(self):
        self.stop()
        if getattr(self, "_log", None):
            self._log.close()
            self._log = None
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def __exit__(self, exc_type, exc, tb):
        self.close()
        return False


def read_radio(s):
    tmuxlib.menu_to(s, "READ RADIO")
    s.send("Enter")
    tmuxlib.answer_yes(s)
    return s.wait_for(re.compile(r"MAIN MENU|ERROR"), 60)


def test_read_radio_through_ser2net_then_ser2net_gone():
    with tmuxlib.Simulator(BIN, log=True) as radio, Ser2net(radio.link) as server, \
            tmuxlib.Session([QD6], env={"QD6_COM1": server.url()}) as s:
        s.wait_for("INITIAL MENU")
        s.wait_until(lambda: highlighted(s, "MODEL NAME"), "the bar on MODEL NAME")
        for entry in ("MONITOR TYPE", "COMMUNICATION PORT", "EXECUTE"):
            press(s, "Down", lambda e=entry: highlighted(s, e), "the bar on " + entry)
        s.send("Enter")
        s.wait_for("KL640(A/B/C) FORMAT PROGRAM")

        screen = read_radio(s)
        assert "ERROR" not in screen, screen
        assert radio.frames().count("<SOH>140") >= 256, "the radio behind ser2net was not read"

        server.stop()
        screen = read_radio(s)
        assert "EEPROM READ ERROR" in screen, screen
        reason = tmuxlib.row_text(s, 23).strip()
        assert reason == server.url() + ": Connection refused", reason
        s.send("Enter")
        s.wait_until(lambda: "EEPROM READ ERROR" not in s.screen(), "the message to go")


if __name__ == "__main__":
    if not ser2net_program():
        print("SKIP: ser2net is not installed (scripts/deps.sh installs it)")
        sys.exit(0)
    tmuxlib.run_tests([test_read_radio_through_ser2net_then_ser2net_gone])
