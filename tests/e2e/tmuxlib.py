"""Drives a real program in a private tmux server, on a terminal of 80 x 25.

    with Session(["/path/to/qd6d"]) as s:
        s.wait_for("MAIN MENU")
        s.send("Down")

Each session has its own tmux server (its own socket) and its own fresh
temporary directory as the working directory; both are removed when the
`with` block ends, also when a test fails. Waiting is always on the screen's
content, polled, with a generous time-out: never a fixed sleep.
"""

import errno
import fcntl
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import uuid

WIDTH = 80
HEIGHT = 25
POLL_INTERVAL = 0.05


class E2EFailure(AssertionError):
    pass


class Session:
    def __init__(self, argv, term="tmux-256color", env=None, keep_shell=True, after=None,
                 size=(WIDTH, HEIGHT)):
        """argv: the program and its arguments. With keep_shell the program
        runs under sh, which then prints "EXIT=<status>", runs the shell
        command `after` if given, and stays, so what the program printed last
        remains on the screen to be read. `size`: the terminal's columns and
        rows from the start."""
        self.argv = list(argv)
        self.size = size
        self.term = term
        self.env = dict(env or {})
        self.keep_shell = keep_shell
        self.after = after
        self.socket = "qd6e2e-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
        self.dir = None
        self.started = False

    # -- set-up and clean-up --------------------------------------------
    def __enter__(self):
        try:
            self.dir = tempfile.mkdtemp(prefix="qd6e2e-")
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None and not issubclass(exc_type, E2EFailure):
            try:
                sys.stderr.write("--- screen at failure ---\n%s\n" % self.screen())
            except Exception:
                pass
        self.close()
        return False

    def _start(self):
        conf = os.path.join(self.dir, ".tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\n")
            f.write("set -g default-shell /bin/sh\n")
            f.write("set -sg escape-time 0\n")
            f.write("set -g default-terminal %s\n" % self.term)
            f.write("set -g remain-on-exit on\n")
            f.write("set -g history-limit 0\n")
        command = " ".join(shlex.quote(a) for a in self.argv)
        if self.keep_shell:
            after = "%s; " % self.after if self.after else ""
            command = "%s; echo EXIT=$?; %sexec sleep 3600" % (command, after)
        env_args = []
        # NO_COLOR empty counts as not set: the user's own does not reach the programs.
        env = {"LANG": "C.UTF-8", "LC_ALL": "", "HOME": self.dir, "NO_COLOR": ""}
        env.update(self.env)
        for k, v in env.items():
            env_args += ["-e", "%s=%s" % (k, v)]
        width, height = self.size
        self.tmux("-f", conf, "new-session", "-d", "-x", str(width), "-y", str(height),
                  "-s", "e2e", "-c", self.dir, *env_args, "sh", "-c", command)
        self.started = True
        size = self.display("#{pane_width}x#{pane_height}")
        if size != "%dx%d" % (width, height):
            raise E2EFailure("the pane is %s, not %dx%d" % (size, width, height))

    def close(self):
        if self.started:
            subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.started = False
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    # -- talking to tmux ------------------------------------------------
    def tmux(self, *args):
        r = subprocess.run(["tmux", "-L", self.socket, *args],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            raise E2EFailure("tmux %s failed: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def log_output(self, path):
        """From now on, appends everything the program writes to the terminal
        to `path` (raw bytes, escape sequences included)."""
        self.tmux("pipe-pane", "-t", "e2e", "cat >> %s" % shlex.quote(path))

    def display(self, fmt):
        """A tmux format about the pane, e.g. "#{cursor_flag}"."""
        return self.tmux("display-message", "-p", "-t", "e2e", fmt).strip()

    def send(self, *keys):
        """tmux key names: "Down", "Escape", "Enter", "F1", "y" ..."""
        self.tmux("send-keys", "-t", "e2e", *keys)

    def type(self, text):
        """Literal text, byte for byte."""
        self.tmux("send-keys", "-t", "e2e", "-l", text)

    def screen(self):
        """The pane's 25 rows as text, joined by newlines."""
        return self.tmux("capture-pane", "-p", "-t", "e2e")

    def rows(self):
        lines = self.screen().split("\n")
        return (lines + [""] * HEIGHT)[:HEIGHT]

    def styled_rows(self):
        """Each row as a list of (character, style) pairs; style is a dict of
        fg, bg (SGR colour numbers, None for default), bold, blink, reverse."""
        out = self.tmux("capture-pane", "-p", "-e", "-t", "e2e")
        rows = []
        style = {"fg": None, "bg": None, "bold": False, "blink": False, "reverse": False}
        for line in (out.split("\n") + [""] * HEIGHT)[:HEIGHT]:
            rows.append(parse_sgr_line(line, style))
        return rows

    def wait_for(self, text, timeout=10.0):
        """Polls until `text` (a string or a compiled regular expression) is on
        the screen; returns the screen. Fails with the screen shown otherwise."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            found = text.search(screen) if hasattr(text, "search") else text in screen
            if found:
                return screen
            if time.monotonic() >= deadline:
                raise E2EFailure("timed out waiting for %r; the screen:\n%s" % (text, screen))
            time.sleep(POLL_INTERVAL)

    def wait_until(self, predicate, what, timeout=10.0):
        """Polls until predicate() is true."""
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() >= deadline:
                raise E2EFailure("timed out waiting for %s; the screen:\n%s" % (what, self.screen()))
            time.sleep(POLL_INTERVAL)

    def exit_status(self, timeout=10.0):
        """With keep_shell: waits for "EXIT=n" and returns n."""
        screen = self.wait_for(re.compile(r"EXIT=\d+"), timeout)
        return int(re.search(r"EXIT=(\d+)", screen).group(1))


class Simulator:
    """A simulated radio (qd6sim) on a pseudo-terminal, linked at `<dir>/<name>`
    for QD6_COM1 or QD6_COM2. Its own temporary directory; the simulator is
    stopped (and with `save`, its EEPROM written to `eeprom_path`) when the
    `with` block ends, also when a test fails.

        with Simulator(bin_dir, "--blank", save=True) as radio:
            env = {"QD6_COM1": radio.link}
    """

    def __init__(self, bin_dir, *options, name="com1", save=False, log=False, link=None):
        """`link`: a path of the caller's for the device instead of <dir>/<name>,
        e.g. to put a second radio on the line a programmer already uses."""
        self.qd6sim = program(bin_dir, os.path.join("tools", "qd6sim", "qd6sim"))
        self.options = list(options)
        self.name = name
        self.fixed_link = link
        self.save = save
        self.log = log
        self.log_path = None
        self.dir = None
        self.proc = None
        self.link = None
        self.eeprom_path = None

    def __enter__(self):
        try:
            self.dir = tempfile.mkdtemp(prefix="qd6sim-")
            self.link = self.fixed_link or os.path.join(self.dir, self.name)
            argv = [self.qd6sim, "--link", self.link, *self.options]
            if self.save:
                self.eeprom_path = os.path.join(self.dir, "eeprom.bin")
                argv += ["--save", self.eeprom_path]
            if self.log:
                self.log_path = os.path.join(self.dir, "frames.log")
                argv += ["--log", self.log_path]
            self._log = open(os.path.join(self.dir, "qd6sim.log"), "wb")
            self.proc = subprocess.Popen(argv, stdout=self._log, stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 10.0
            while not os.path.exists(self.link):
                if self.proc.poll() is not None or time.monotonic() >= deadline:
                    raise E2EFailure("qd6sim did not start: %s" % self.output())
                time.sleep(POLL_INTERVAL)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        self.close()
        return False

    def output(self):
        try:
            with open(os.path.join(self.dir, "qd6sim.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def frames(self):
        """With `log`: what the simulator logged of the frames it saw."""
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode(errors="replace")
        except (OSError, TypeError):
            return ""

    def stop(self):
        """Stops the simulator; with `save`, returns the 2048 bytes of its EEPROM."""
        stop_process(self.proc)
        self.proc = None
        if self.save and self.eeprom_path and os.path.exists(self.eeprom_path):
            with open(self.eeprom_path, "rb") as f:
                return f.read()
        return None

    def close(self):
        self.stop()
        if getattr(self, "_log", None):
            self._log.close()
            self._log = None
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None


# -- the radio's line as another program finds it ----------------------------
TIOCGEXCL = 0x80045440  # Linux: is the tty marked exclusive?
# The settings a test gives the line before the programmer takes it: cooked,
# 1200 baud, so that the programmer's own settings are told apart.
USER_SPEED = termios.B1200


def set_user_settings(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        attrs = termios.tcgetattr(fd)
        attrs[3] |= termios.ICANON | termios.ECHO
        attrs[4] = attrs[5] = USER_SPEED
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
    finally:
        os.close(fd)


def line_state(path):
    """(exclusive, locked, speed, canonical) of the device as another program
    finds it. An ordinary user cannot open an exclusive line at all."""
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError as e:
        if e.errno == errno.EBUSY:
            return (True, None, None, None)
        raise
    try:
        exclusive = struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, b"\0" * 4))[0] != 0
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            fcntl.flock(fd, fcntl.LOCK_UN)
            locked = False
        except BlockingIOError:
            locked = True
        attrs = termios.tcgetattr(fd)
        return (exclusive, locked, attrs[5], bool(attrs[3] & termios.ICANON))
    finally:
        os.close(fd)


# -- processes ---------------------------------------------------------------
def process_table():
    """{pid: (parent pid, name, state)} of the processes now running."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # The name is in parentheses and may hold blanks; the fields follow it.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), name, fields[0])
    return table


def descendant_named(pid, name):
    """The first process called `name` among the descendants of `pid`, or None."""
    table = process_table()
    todo = [pid]
    while todo:
        parent = todo.pop(0)
        for child, (ppid, child_name, _) in sorted(table.items()):
            if ppid == parent:
                if child_name == name:
                    return child
                todo.append(child)
    return None


def running(pid):
    """True while the process exists and has not ended (a zombie has)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] != "Z"


# -- driving the programs' screens ---------------------------------------
SELECT_BG = 4  # attr_select in colour: bright white on blue


def stop_process(proc):
    """Ends a child started for a test: SIGTERM, then SIGKILL after 10 s."""
    if proc is not None and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def highlighted(session, label, bg=SELECT_BG):
    """True when the first place of `label` on the screen has the selection
    bar's background; False also when the label is not (yet) on the screen."""
    try:
        return style_of(session.styled_rows(), label)["bg"] == bg
    except E2EFailure:
        return False


def press(session, key, until, what, timeout=10.0):
    """Sends one key and waits until the screen shows that it was taken."""
    session.send(key)
    session.wait_until(until, what, timeout)


MAIN_MENU = ["INITIAL PROGRAM", "PROGRAM RADIO", "READ RADIO", "LOAD PROGRAM FROM DISK",
             "SAVE PROGRAM TO DISK", "EDIT PROGRAM", "ERASE PROGRAM", "RADIO CONFIGURATION", "QUIT"]


def menu_to(session, label):
    """Moves the programmer's main-menu bar to `label`, one key at a time,
    from wherever it stands (the menu keeps the entry chosen last)."""
    session.wait_for("MAIN MENU")
    session.wait_until(lambda: any(highlighted(session, m) for m in MAIN_MENU), "the bar on an entry")
    at = next(i for i, m in enumerate(MAIN_MENU) if highlighted(session, m))
    goal = MAIN_MENU.index(label)
    while at != goal:
        key = "Down" if goal > at else "Up"
        at += 1 if goal > at else -1
        press(session, key, lambda n=MAIN_MENU[at]: highlighted(session, n), "the bar on " + MAIN_MENU[at])


def answer_yes(session):
    """Answers "Are You Sure (Y/N)?" with y once the answer field has the cursor."""
    session.wait_for("Are You Sure (Y/N)?")
    session.wait_until(lambda: cursor_at(session) == "1 9 23", "the cursor in the answer field")
    session.send("y")


def cursor_at(session):
    return session.display("#{cursor_flag} #{cursor_x} #{cursor_y}")


def type_slowly(session, text):
    """Types into a line editor one key at a time, each after the editor has
    taken the one before (keys typed ahead are discarded, as on the PC): the
    cursor moves, or it is hidden when the last place ends the entry."""
    for ch in text:
        before = cursor_at(session)
        session.type(ch)
        session.wait_until(lambda b=before: cursor_at(session) != b,
                           "the editor to take %r" % ch)


def row_text(session, row):
    """Row `row` (counted from 1) of the screen."""
    return session.rows()[row - 1]


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_sgr_line(line, style=None):
    """Cells of one captured line. tmux carries the style over from the line
    before (it repeats no escape that would change nothing), so the caller
    hands in the style the previous line ended with; it is updated in place."""
    if style is None:
        style = {"fg": None, "bg": None, "bold": False, "blink": False, "reverse": False}
    cells = []
    pos = 0
    for m in _SGR.finditer(line):
        for ch in line[pos:m.start()]:
            cells.append((ch, dict(style)))
        pos = m.end()
        codes = [int(c) if c.isdigit() else 0 for c in re.split(r"[;:]", m.group(1) or "0")]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                style.update(fg=None, bg=None, bold=False, blink=False, reverse=False)
            elif c == 1:
                style["bold"] = True
            elif c == 5:
                style["blink"] = True
            elif c == 7:
                style["reverse"] = True
            elif c == 22:
                style["bold"] = False
            elif c == 25:
                style["blink"] = False
            elif c == 27:
                style["reverse"] = False
            elif 30 <= c <= 37:
                style["fg"] = c - 30
            elif 90 <= c <= 97:
                style["fg"] = c - 90 + 8
            elif c == 39:
                style["fg"] = None
            elif 40 <= c <= 47:
                style["bg"] = c - 40
            elif 100 <= c <= 107:
                style["bg"] = c - 100 + 8
            elif c == 49:
                style["bg"] = None
            elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                style["fg" if c == 38 else "bg"] = codes[i + 2]
                i += 2
            i += 1
    for ch in line[pos:]:
        cells.append((ch, dict(style)))
    return cells


def style_of(session_rows, text):
    """The style of the first character of `text` where it is on the screen."""
    for cells in session_rows:
        row = "".join(ch for ch, _ in cells)
        at = row.find(text)
        if at >= 0:
            return cells[at][1]
    raise E2EFailure("%r is not on the screen" % text)


def parse_bin_dir(argv):
    """The --bin <build dir> argument the test runner passes."""
    import argparse

    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True, help="the build directory with the programs")
    return os.path.abspath(p.parse_args(argv[1:]).bin)


def program(bin_dir, name):
    """The path of a built program; exits at once when it was not built."""
    path = os.path.join(bin_dir, name)
    if not os.access(path, os.X_OK):
        print("FAIL: %s is not built" % path)
        sys.exit(1)
    return path


def run_tests(tests):
    """Runs the test functions in order; exit status 0 when all pass."""
    failed = 0
    for t in tests:
        try:
            t()
            print("PASS", t.__name__)
        except Exception as e:  # report every failure, then go on
            failed += 1
            print("FAIL", t.__name__, "-", e)
        sys.stdout.flush()
    sys.exit(1 if failed else 0)
