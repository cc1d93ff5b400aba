# SPDX-License-Identifier: GPL-2.0-or-later
"""sk-server's command line: --help and --version, bad options and addresses refused
with one line and exit 2, a port taken refused with exit 1, and the manual page names
every option that --help shows.
Usage: test_server_options.py SK_SERVER MAN_PAGE"""
import re
import signal
import socket
import subprocess
import sys


def run(*args):
    return subprocess.run([sys.argv[1], *args], capture_output=True, text=True, timeout=10)


def main():
    failures = []

    def check(cond, what):
        print(("ok   " if cond else "FAIL ") + what)
        if not cond:
            failures.append(what)

    h = run("--help")
    check(h.returncode == 0 and h.stdout.startswith("Usage: sk-server"), "--help")
    v = run("--version")
    check(v.returncode == 0 and re.fullmatch(r"sk-server \d+\.\d+\n", v.stdout), f"--version: {v.stdout!r}")
    bad = [("--nope",), ("--listen",), ("--listen", "127.0.0.1"), ("--listen", "::1:8490"),
           ("--listen", "127.0.0.1:65536"), ("--listen", "localhost:8490"), ("--max-rooms", "0"),
           ("--code-prefix", "abc"), ("--code-prefix", "ABCDE"), ("--room-log-mb", "x")]
    for args in bad:
        r = run(*args)
        check(r.returncode == 2 and r.stderr.count("\n") == 1 and r.stderr.startswith("sk-server: ") and not r.stdout,
              f"{' '.join(args)}: exit {r.returncode}, {r.stderr.strip()!r}")
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        r = run("--listen", f"127.0.0.1:{taken.getsockname()[1]}")
        check(r.returncode == 1 and "cannot listen" in r.stderr and r.stderr.count("\n") == 1,
              f"a port taken: exit {r.returncode}, {r.stderr.strip()!r}")
    # SIGINT ends it as cleanly as SIGTERM (the tests of rooms end theirs with SIGTERM).
    p = subprocess.Popen([sys.argv[1], "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True)
    first = p.stdout.readline()
    p.send_signal(signal.SIGINT)
    check(first.startswith("listening on 127.0.0.1:") and p.wait(timeout=10) == 0,
          f"SIGINT: exit {p.returncode} after {first.strip()!r}")
    with open(sys.argv[2]) as f:
        man = f.read().replace("\\-", "-")
    for option in sorted(set(re.findall(r"--[a-z-]+", h.stdout))):
        check(option in man, f"the manual page names {option}")
    print(f"{len(failures) == 0 and 'ok' or 'failed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
