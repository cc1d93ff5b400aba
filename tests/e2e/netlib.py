# SPDX-License-Identifier: GPL-2.0-or-later
"""Helpers for end-to-end tests of network play: the real sk-server on loopback (a free
port of its own), keys through XTEST on one display, a window's title. Python 3
standard library only; sklib has the rest."""

import os
import subprocess
import time

import sklib


class Server:
    """sk-server on 127.0.0.1, port chosen by the system; its first line says where.
    `address` is HOST:PORT once started. Stopped (SIGTERM, then SIGKILL) on exit."""

    def __init__(self, server_path, args=()):
        self.path = os.path.abspath(server_path)
        self.args = list(args)
        self.proc = None
        self.address = None
        self.log = None

    def __enter__(self):
        if not os.path.exists(self.path):
            raise sklib.TestFailure("no sk-server at %s" % self.path)
        self.log = open(os.devnull, "w")
        self.proc = subprocess.Popen([self.path, "--listen", "127.0.0.1:0"] + self.args, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.startswith("listening on "):
            self.stop()
            raise sklib.TestFailure("sk-server said %r" % line)
        self.address = line.split()[-1]
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def kill(self):
        """Gone at once, as a crashed or killed server is."""
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=5)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=5)
        if self.log:
            self.log.close()
            self.log = None


class after_room_opened:
    """A context that waits until the host `sk` (sklib.Sk, in tmux) has its room, so that
    a guest started next never finds the room missing."""

    def __init__(self, sk, timeout=30):
        self.sk = sk
        self.timeout = timeout

    def __enter__(self):
        sklib.wait_until(lambda: "waiting for the other player" in self.sk.terminal(), self.timeout,
                         interval=0.05, what="the host's room")
        return self

    def __exit__(self, *exc):
        return False


def _x_env(display):
    env = dict(os.environ)
    env["DISPLAY"] = display
    return env


def xtest_keys(display, win, *keys):
    """Keys as a keyboard types them (XTEST), into `win`: the pointer is put in the
    window first, and with no window manager the keyboard follows the pointer."""
    subprocess.run(["xdotool", "mousemove", "--window", str(win), "20", "20"], env=_x_env(display), check=True,
                   timeout=10, capture_output=True)
    for k in keys:
        subprocess.run(["xdotool", "key", "--delay", "30", k], env=_x_env(display), check=True, timeout=10,
                       capture_output=True)


def window_title(display, win):
    r = subprocess.run(["xdotool", "getwindowname", str(win)], env=_x_env(display), capture_output=True, text=True,
                       timeout=10)
    return r.stdout.strip()


def wait_for_title(display, win, predicate, timeout=10, what="the title"):
    return sklib.wait_until(lambda: (lambda t: t if predicate(t) else None)(window_title(display, win)), timeout,
                            interval=0.1, what=what)


def wait_exit(sk, timeout):
    """sk's exit code, once it ended (sklib's wait, with the code)."""
    sk.wait(timeout=timeout)
    return sk.returncode


def now():
    return time.monotonic()
