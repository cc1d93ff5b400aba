#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""tools/deps.sh for a user who is not root, run from a scratch copy with a PATH of stand-ins
(every package missing; apt-get a stand-in that prints what dpkg would):

- no sudo and no terminal for su: no dead end, but the one command to run as root and
  the packages to ask for, exit 1;
- with sudo: apt-get's lines go to build/deps.log, the terminal sees one line of
  progress and one at the end.

Run as root, the script is run as the user nobody. Usage: test_deps_script.py SOURCE-DIR.
Exit status 0 when every check passed."""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import sklib  # noqa: E402

PLAY_PACKAGES = ("cmake", "g++", "libsdl2-dev", "libpng-dev", "libx11-dev")
TOOLS = ("bash", "sh", "dirname", "mkdir", "id", "grep", "tail", "cat")
APT_LINES = 40


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def stand_ins(folder, with_sudo):
    os.makedirs(folder)
    for tool in TOOLS:
        os.symlink(shutil.which(tool), os.path.join(folder, tool))
    scripts = {
        "dpkg-query": "#!/bin/sh\nexit 1\n",  # nothing installed
        "apt-get": "#!/bin/sh\ni=0\nwhile [ $i -lt %d ]; do echo \"Unpacking package $i ...\"; i=$((i+1)); done\n"
                   % APT_LINES,
    }
    if with_sudo:
        scripts["sudo"] = '#!/bin/sh\necho "$@" >> "$(dirname "$0")/sudo-calls"\nexec "$@"\n'
    for name, text in scripts.items():
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)


def run_as_user(source, scratch, with_sudo):
    """deps.sh play from a copy in scratch; (exit code, stdout, stderr)."""
    tools = os.path.join(scratch, "tree", "tools")
    os.makedirs(tools)
    shutil.copy(os.path.join(source, "tools", "deps.sh"), tools)
    fake = os.path.join(scratch, "bin")
    stand_ins(fake, with_sudo)
    # The user the script runs as reads the copy and writes its build folder.
    for folder, dirs, files in os.walk(scratch):
        os.chmod(folder, 0o777)
        for name in files:
            if not os.path.islink(os.path.join(folder, name)):
                os.chmod(os.path.join(folder, name), 0o755)
    cmd = ["env", "-i", "PATH=" + fake, "HOME=" + scratch, "bash", os.path.join(tools, "deps.sh"), "play"]
    if os.getuid() == 0:
        cmd = ["runuser", "-u", pwd.getpwnam("nobody").pw_name, "--"] + cmd
    r = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


def main(source):
    results = sklib.Results()

    def no_sudo():
        scratch = tempfile.mkdtemp(prefix="sk-deps-")
        try:
            code, out, err = run_as_user(source, scratch, with_sudo=False)
            print("     " + "\n     ".join(err.strip().splitlines()))
            expect(code == 1, "exit %d, expected 1" % code)
            expect("Need root or sudo" not in err, "the old dead end: %r" % err)
            expect("Run as root:" in err and "apt-get install" in err, "no command to run as root: %r" % err)
            expect("administrator" in err and all(p in err for p in PLAY_PACKAGES), "no packages to ask for: %r" % err)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    results.check("no sudo, no terminal: the command to run as root and the packages to ask for", no_sudo)

    def quiet_with_sudo():
        scratch = tempfile.mkdtemp(prefix="sk-deps-")
        try:
            code, out, err = run_as_user(source, scratch, with_sudo=True)
            expect(code == 0, "exit %d: %s%s" % (code, out, err))
            lines = out.strip().splitlines()
            print("     " + "\n     ".join(lines))
            expect(len(lines) == 2 and lines[0].startswith("Installing ") and lines[1] == "Installed.",
                   "the terminal saw %d lines: %r" % (len(lines), out[:500]))
            expect(not err.strip(), "stderr %r" % err)
            with open(os.path.join(scratch, "bin", "sudo-calls")) as f:
                expect("apt-get install" in f.read(), "apt-get was not run through sudo")
            with open(os.path.join(scratch, "tree", "build", "deps.log")) as f:
                logged = f.read().splitlines()
            expect(len(logged) == 2 * APT_LINES, "%d lines in the log, apt-get printed %d" % (len(logged),
                                                                                             2 * APT_LINES))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    results.check("with sudo: apt-get's output in build/deps.log, two lines on the terminal", quiet_with_sudo)
    return results.finish()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: %s SOURCE-DIR" % sys.argv[0])
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
