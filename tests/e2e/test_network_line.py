"""The launcher in a real terminal with COM1 on another machine's port: a real
ser2net on 127.0.0.1 serves the simulated radio with RFC 2217; READ RADIO reads
it, and with ser2net gone the next READ RADIO shows the system's reason on
row 23. The same inside ser2net's own TLS with client certificates (keys made
by the test with openssl): READ RADIO reads it, and with a certificate that is
not in ser2net's allowed list the next one shows the refusal on row 23."""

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


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def self_made(directory, name, cn, san=None):
    """A self-made certificate and its key, as gtlssh-keygen makes them."""
    cert, key = os.path.join(directory, name + ".crt"), os.path.join(directory, name + ".key")
    args = ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", key, "-out", cert, "-days", "30", "-subj", "/CN=" + cn]
    if san:
        args += ["-addext", "subjectAltName=" + san]
    openssl(*args)
    return cert, key


class DepotKeys:
    """ser2net's own certificate (pinned by the workstation), the certificate
    of the workstation's user bench1 in ser2net's allowed list, and a
    stranger's, all in `directory`."""

    def __init__(self, directory):
        self.server = self_made(directory, "server", "depot-ser2net", "IP:127.0.0.1")
        self.client = self_made(directory, "client", "bench1")
        self.stranger = self_made(directory, "stranger", "bench1")
        self.authdir = os.path.join(directory, "auth")
        allowed = os.path.join(self.authdir, "bench1", "allowed_certs")
        os.makedirs(allowed)
        shutil.copy(self.client[0], allowed)
        openssl("rehash", allowed)


class Ser2net:
    """ser2net in the foreground, serving `device` with RFC 2217 on a free
    port of 127.0.0.1, with its configuration in a temporary directory; with
    `keys`, inside its own TLS, asking for the client's certificate."""

    def __init__(self, device, keys=None):
        self.device = device
        self.keys = keys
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
        ssl = authdir = ""
        if self.keys:
            ssl = "ssl(key=%s,cert=%s,clientauth)," % (self.keys.server[1], self.keys.server[0])
            authdir = "      authdir: %s\n" % self.keys.authdir
        with open(config, "w") as f:
            f.write("%%YAML 1.1\n---\nconnection: &radio\n"
                    "    accepter: telnet(rfc2217),%stcp(nodelay),127.0.0.1,%d\n"
                    "    options:\n      chardelay: false\n%s"
                    "    connector: serialdev,%s,9600n82,local\n" % (ssl, port, authdir, self.device))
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
        return "%s://127.0.0.1:%d" % ("rfc2217+tls" if self.keys else "rfc2217", self.port)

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


def start_programmer(s):
    s.wait_for("INITIAL MENU")
    s.wait_until(lambda: highlighted(s, "MODEL NAME"), "the bar on MODEL NAME")
    for entry in ("MONITOR TYPE", "COMMUNICATION PORT", "EXECUTE"):
        press(s, "Down", lambda e=entry: highlighted(s, e), "the bar on " + entry)
    s.send("Enter")
    s.wait_for("KL640(A/B/C) FORMAT PROGRAM")


def test_read_radio_through_ser2net_then_ser2net_gone():
    with tmuxlib.Simulator(BIN, log=True) as radio, Ser2net(radio.link) as server, \
            tmuxlib.Session([QD6], env={"QD6_COM1": server.url()}) as s:
        start_programmer(s)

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


def write_host_line(config_home, server_cert, pair):
    """The workstation's ports file: ser2net's certificate pinned, and the
    certificate and key it shows."""
    folder = os.path.join(config_home, "qd6")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "ports"), "w") as f:
        f.write("host 127.0.0.1 server-cert=%s cert=%s key=%s\n" % (server_cert, pair[0], pair[1]))


def test_read_radio_through_tls_then_a_refused_certificate():
    work = tempfile.mkdtemp(prefix="qd6tls-")
    try:
        keys = DepotKeys(work)
        config_home = os.path.join(work, "config")
        write_host_line(config_home, keys.server[0], keys.client)
        with tmuxlib.Simulator(BIN, log=True) as radio, Ser2net(radio.link, keys) as server, \
                tmuxlib.Session([QD6], env={"QD6_COM1": server.url(), "XDG_CONFIG_HOME": config_home}) as s:
            start_programmer(s)
            screen = read_radio(s)
            assert "ERROR" not in screen, screen
            assert radio.frames().count("<SOH>140") >= 256, "the radio behind ser2net's TLS was not read"

            # The stranger's certificate: refused, and no frame reaches the radio.
            write_host_line(config_home, keys.server[0], keys.stranger)
            frames_before = len(radio.frames())
            screen = read_radio(s)
            assert "EEPROM READ ERROR" in screen, screen
            reason = tmuxlib.row_text(s, 23).strip()
            want = server.url() + ": the server refused this certificate ("
            assert reason.startswith(want[:78]), reason
            assert len(radio.frames()) == frames_before, "a frame reached the radio"
            s.send("Enter")
            s.wait_until(lambda: "EEPROM READ ERROR" not in s.screen(), "the message to go")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if not ser2net_program():
        print("SKIP: ser2net is not installed (scripts/deps.sh installs it)")
        sys.exit(0)
    tests = [test_read_radio_through_ser2net_then_ser2net_gone]
    if shutil.which("openssl"):
        tests.append(test_read_radio_through_tls_then_a_refused_certificate)
    else:
        print("SKIP: the TLS test: openssl is not installed (scripts/deps.sh installs it)")
    tmuxlib.run_tests(tests)
