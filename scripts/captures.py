#!/usr/bin/env python3
"""The README's screen captures, taken from the real programs.

Runs `make run`'s script (scripts/run-with-sim.sh: the launcher with the demo
radios on COM1 and COM2) in tmux at 80 x 25 from a scratch directory, walks
through the launcher, READ RADIO, RADIO CONFIGURATION and the edit pages of
both families, and takes the screen's text at each stop.

    scripts/captures.py --bin build --update   rewrites the captures in README.md
    scripts/captures.py --bin build --check    exit 1 (with a diff) when one differs

In README.md each capture sits between `<!-- capture NAME -->` and
`<!-- end capture -->`, as a fenced text block.
"""

import argparse
import difflib
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import tmuxlib  # noqa: E402
from tmuxlib import highlighted, menu_to, press  # noqa: E402

README = os.path.join(ROOT, "README.md")
LAUNCHER_ENTRIES = ["MODEL NAME", "MONITOR TYPE", "COMMUNICATION PORT", "EXECUTE", "QUIT"]
BLOCK = re.compile(r"(<!-- capture (?P<name>[\w-]+) -->\n)(?P<body>.*?)(<!-- end capture -->)", re.S)


def screen_text(s):
    """The screen once it has stopped changing (the program has drawn it
    whole), without trailing blanks and blank rows at the end."""
    shown = [None]

    def settled():
        now = s.screen()
        same = now == shown[0]
        shown[0] = now
        return same

    s.wait_until(settled, "the screen to settle")
    rows = [r.rstrip() for r in s.rows()]
    while rows and not rows[-1]:
        rows.pop()
    return "\n".join(rows)


def launcher_bar_to(s, label):
    s.wait_until(lambda: any(highlighted(s, e) for e in LAUNCHER_ENTRIES), "the launcher's bar")
    at = next(i for i, e in enumerate(LAUNCHER_ENTRIES) if highlighted(s, e))
    goal = LAUNCHER_ENTRIES.index(label)
    while at != goal:
        key = "Down" if goal > at else "Up"
        at += 1 if goal > at else -1
        entry = LAUNCHER_ENTRIES[at]
        press(s, key, lambda e=entry: highlighted(s, e), "the bar on " + entry)


def launcher_choose(s, label, value):
    """Enter on a launcher entry, Right until `value` is offered, Enter."""
    launcher_bar_to(s, label)
    s.send("Enter")
    s.wait_until(lambda: tmuxlib.row_text(s, 23).strip().startswith("Input"), "the prompt of " + label)
    for _ in range(3):
        if tmuxlib.row_text(s, 24).strip() == value:
            break
        before = tmuxlib.row_text(s, 24)
        press(s, "Right", lambda b=before: tmuxlib.row_text(s, 24) != b, "the next value")
    s.send("Enter")
    s.wait_until(lambda: value in s.screen() and "Input" not in tmuxlib.row_text(s, 23), value + " stored")


def read_radio(s):
    menu_to(s, "READ RADIO")
    s.send("Enter")
    tmuxlib.answer_yes(s)
    s.wait_for("MAIN MENU")
    s.wait_until(lambda: "Are You Sure" not in s.screen() and "DATA READING" not in s.screen(),
                 "the end of READ RADIO", timeout=60)
    menu_to(s, "READ RADIO")


def page_down_to(s, page):
    s.send("PageDown")
    s.wait_for("(%d/4)" % page)


def quit_programmer(s):
    menu_to(s, "QUIT")
    s.send("Enter")
    tmuxlib.answer_yes(s)
    s.wait_for("INITIAL MENU", timeout=20)


def take(bin_dir):
    shots = {}
    run = [os.path.join(HERE, "run-with-sim.sh"), bin_dir]
    with tmuxlib.Session(["sh", *run]) as s:
        s.wait_for("INITIAL MENU", timeout=30)
        s.wait_until(lambda: highlighted(s, "MODEL NAME"), "the bar on MODEL NAME")
        shots["launcher"] = screen_text(s)

        # Family A on COM1.
        launcher_bar_to(s, "EXECUTE")
        s.send("Enter")
        menu_to(s, "INITIAL PROGRAM")
        shots["main-menu"] = screen_text(s)
        read_radio(s)
        menu_to(s, "RADIO CONFIGURATION")
        s.send("Enter")
        s.wait_for("GROUP 3  HAS")
        shots["radio-configuration-a"] = screen_text(s)
        s.send("Escape")
        menu_to(s, "EDIT PROGRAM")
        s.send("Enter")
        s.wait_for("(1/4)")
        shots["page-1-a"] = screen_text(s)
        for page in (2, 3, 4):
            page_down_to(s, page)
        s.wait_for("451.12500")
        shots["page-4-a"] = screen_text(s)
        s.send("Escape")
        quit_programmer(s)

        # Family D on COM2.
        launcher_choose(s, "MODEL NAME", "KL640(D/E/F)")
        launcher_choose(s, "COMMUNICATION PORT", "COM2")
        launcher_bar_to(s, "EXECUTE")
        s.send("Enter")
        read_radio(s)
        menu_to(s, "RADIO CONFIGURATION")
        s.send("Enter")
        s.wait_for("NUMBER OF CHANNEL(S)")
        shots["radio-configuration-d"] = screen_text(s)
        s.send("Escape")
        menu_to(s, "EDIT PROGRAM")
        s.send("Enter")
        s.wait_for("(1/4)")
        for page in (2, 3, 4):
            page_down_to(s, page)
        s.wait_for("460.12500")
        shots["page-4-d"] = screen_text(s)
        s.send("Escape")
        quit_programmer(s)
        launcher_bar_to(s, "QUIT")
        s.send("Enter")
        s.exit_status(timeout=20)
    return shots


def blocks(text):
    return {m.group("name"): m for m in BLOCK.finditer(text)}


def fenced(shot):
    return "```text\n%s\n```\n" % shot


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--bin", required=True, help="the build directory")
    mode = p.add_mutually_exclusive_group(required=True)
    mode.add_argument("--update", action="store_true", help="rewrite the captures in README.md")
    mode.add_argument("--check", action="store_true", help="fail when a capture differs")
    args = p.parse_args()

    shots = take(os.path.abspath(args.bin))
    with open(README, encoding="utf-8") as f:
        readme = f.read()
    found = blocks(readme)
    missing = sorted(set(shots) - set(found))
    if missing:
        print("README.md has no place for the captures: %s" % ", ".join(missing))
        return 1

    if args.update:
        def put(m):
            name = m.group("name")
            body = fenced(shots[name]) if name in shots else m.group("body")
            return m.group(1) + body + m.group(4)
        with open(README, "w", encoding="utf-8") as f:
            f.write(BLOCK.sub(put, readme))
        return 0

    failed = False
    for name, shot in sorted(shots.items()):
        have = found[name].group("body")
        if have != fenced(shot):
            failed = True
            print("capture %s differs from the program (README.md, then the program):" % name)
            sys.stdout.writelines(difflib.unified_diff(have.splitlines(True), fenced(shot).splitlines(True),
                                                       "README.md", "program"))
    if failed:
        print("run scripts/captures.py --bin BUILD --update (or `make captures`) and check the result")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
