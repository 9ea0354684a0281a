#!/usr/bin/env python3
"""The README's example commands, run as written.

Each block between `<!-- commands: ... -->` and `<!-- end commands -->` in
README.md holds indented shell commands (a `# ...` after two blanks is a
remark). They run in order, each with sh, from a scratch copy of a fresh
checkout (examples/ copied, build/ the build directory), so that nothing is
written into the real one; each must end with status 0.

    tests/docs/check_readme_commands.py --bin build
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BLOCK = re.compile(r"<!-- commands:[^>]*-->\n(?P<body>.*?)<!-- end commands -->", re.S)
REMARK = re.compile(r"\s{2,}#.*$")


def commands(readme):
    found = []
    for m in BLOCK.finditer(readme):
        for line in m.group("body").splitlines():
            if line.startswith("    ") and line.strip():
                found.append(REMARK.sub("", line.strip()))
    return found


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--bin", required=True, help="the build directory")
    args = p.parse_args()
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        found = commands(f.read())
    if not found:
        print("README.md has no block of commands to run")
        return 1
    failed = False
    scratch = tempfile.mkdtemp(prefix="qd6-readme-")
    try:
        shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(scratch, "examples"))
        os.symlink(os.path.abspath(args.bin), os.path.join(scratch, "build"))
        for command in found:
            r = subprocess.run(["sh", "-c", command], cwd=scratch, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, timeout=120)
            if r.returncode != 0:
                failed = True
                print("FAIL (status %d): %s\n%s" % (r.returncode, command, r.stdout))
            else:
                print("ok: %s" % command)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
