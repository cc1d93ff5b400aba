#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A network game that cannot start ends with one clear line and exit code 3: no server
at the address, a server of another protocol version, a room that does not exist, a room that has its two players and takes
no watchers, a room name already taken, a server that goes away while the host waits. And a bad address is
a usage error (2). The real sk and sk-server on loopback.

Usage: test_network_refusals.py PATH-TO-SK (sk-server is looked for beside it).
Exit status 0 when every check passed."""

import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
import netlib  # noqa: E402

NO_NETWORK_GAME = 3


def run_sk(sk_path, args, timeout=30, display=None):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    return subprocess.run([sk_path] + args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=timeout, env=env)


def one_line_and_code(r, code, words):
    """sk ended with `code` and said, in its last line on stderr, all of `words`."""
    lines = [l for l in r.stderr.splitlines() if l.strip()]
    if r.returncode != code:
        raise sklib.TestFailure("exit code %s, not %s; stderr: %r" % (r.returncode, code, r.stderr))
    if not lines or not all(w in lines[-1] for w in words):
        raise sklib.TestFailure("the last line does not say %s: %r" % (words, r.stderr))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main(sk_path):
    results = sklib.Results()
    server_path = os.path.join(os.path.dirname(os.path.abspath(sk_path)), "sk-server")

    def nothing_listens():
        r = run_sk(sk_path, ["--join", "127.0.0.1:%d" % free_port(), "--room", "nobody"])
        one_line_and_code(r, NO_NETWORK_GAME, ["cannot reach the server"])

    def a_bad_address_is_a_usage_error():
        r = run_sk(sk_path, ["--host", "127.0.0.1:99999"])
        one_line_and_code(r, NO_NETWORK_GAME, ["not a port"])
        r = run_sk(sk_path, ["--join", "127.0.0.1:8490"])
        if r.returncode != 2 or "--room" not in r.stderr:
            raise sklib.TestFailure("--join without --room: %s %r" % (r.returncode, r.stderr))

    # A server that takes no watchers: a third joiner is refused.
    with netlib.Server(server_path, args=["--max-watchers", "0"]) as server:
        def no_such_room():
            r = run_sk(sk_path, ["--join", server.address, "--room", "no-such-room"])
            one_line_and_code(r, NO_NETWORK_GAME, ["refused"])

        def a_full_room_and_a_taken_name():
            with sklib.Xvfb() as x, \
                    sklib.Sk(sk_path, x.display, tmux=True,
                             args=["--host", server.address, "--room", "two-only"]) as h, \
                    netlib.after_room_opened(h), \
                    sklib.Sk(sk_path, x.display, tmux=True,
                             args=["--join", server.address, "--room", "two-only"]) as g:
                # Both in: the guest's window opens once the host started the game.
                sklib.wait_until(lambda: "playing as blue" in g.terminal(), 30, what="the guest in the room")
                r = run_sk(sk_path, ["--join", server.address, "--room", "two-only"])
                one_line_and_code(r, NO_NETWORK_GAME, ["refused", "watchers"])
                r = run_sk(sk_path, ["--host", server.address, "--room", "two-only"])
                one_line_and_code(r, NO_NETWORK_GAME, ["refused"])

        results.check("nothing listens at the address", nothing_listens)
        results.check("a bad address or a missing room name", a_bad_address_is_a_usage_error)
        results.check("a room that does not exist", no_such_room)
        results.check("a room with its two players, a name taken", a_full_room_and_a_taken_name)

    def the_server_goes_away_while_the_host_waits():
        with netlib.Server(server_path) as server:
            env = dict(os.environ)
            env.pop("DISPLAY", None)
            p = subprocess.Popen([sk_path, "--host", server.address], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
            try:
                sklib.wait_until(lambda: p.poll() is None and server.proc.poll() is None, 5, what="sk")
                time.sleep(1.0)  # in its room, waiting for the other player
                server.kill()
                _, err = p.communicate(timeout=30)
            finally:
                if p.poll() is None:
                    p.kill()
                    p.communicate()
            if "waiting for the other player" not in err:
                raise sklib.TestFailure("sk never said it waits: %r" % err)
            one_line_and_code(subprocess.CompletedProcess(p.args, p.returncode, "", err), NO_NETWORK_GAME,
                              ["server"])

    results.check("the server goes away while the host waits", the_server_goes_away_while_the_host_waits)

    def a_server_of_another_protocol_version():
        debian_python = "/usr/bin/python3"
        stub = subprocess.Popen([debian_python, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "other_version_server.py")],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            line = stub.stdout.readline().strip()
            if not line.startswith("listening on "):
                raise sklib.TestFailure("the stand-in server said %r (%s)" % (line, stub.stderr.read()))
            address = line.split()[-1]
            for args in (["--join", address, "--room", "other-version"], ["--host", address]):
                r = run_sk(sk_path, args)
                one_line_and_code(r, NO_NETWORK_GAME, ["refused", "protocol version", "speaks protocol version 2"])
        finally:
            stub.kill()
            stub.wait(timeout=10)

    results.check("a server of another protocol version", a_server_of_another_protocol_version)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
