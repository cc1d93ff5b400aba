#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The display lost under the real program, each case on an Xvfb of its own that the
test then takes away: the server killed, the connection cut (a relay between sk and the
server, as an ssh -X link, dropped at once), the window killed by another client
(xdotool windowkill) or destroyed by one (xdotool windowclose); in the menu, during a
demonstration at full speed, during a tone (the closing sweep) and during the farewell
pause.

Each time sk must end within one second with exit code 1 and one line naming the
display, the terminal (read from outside with stty -F) as it was before, and no process
left behind to spin. In the farewell pause the window has already closed and the
display is no longer in use: the program ends as it would have, at the end of its
pause and with exit code 0.

Usage: test_reliability_display_lost.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_reliability_breaks import in_play  # noqa: E402
from reliability_flow import leave, menu_shown  # noqa: E402
from test_reliability_soak import start_demonstration  # noqa: E402

LOST_LINE = "Displej %s je ztracen"
FAREWELL = "STEZKOVKA+ v. 2.0"
WITHIN_S = 1.0
FAREWELL_PAUSE_S = 0.999
EXIT_ROOM_S = 0.25  # the farewell's own way out after its pause (audio closed, SDL_Quit)


class XRelay:
    """A display reached over TCP that relays every byte to an Xvfb's own socket, as an
    ssh -X link does; cut() drops all its connections at once, as a broken link."""

    def __init__(self, display):
        self.target = "/tmp/.X11-unix/X" + display.lstrip(":").split(".")[0]
        self.listener = None
        self.display = None
        self.sockets = []
        self.lock = threading.Lock()
        self.cut_off = False

    def __enter__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        for number in range(150, 250):
            try:
                self.listener.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                continue
        else:
            raise sklib.TestFailure("no free display number for the relay")
        self.listener.listen(8)
        self.display = "127.0.0.1:%d" % number
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                server.connect(self.target)
            except OSError:
                client.close()
                continue
            with self.lock:
                if self.cut_off:
                    client.close()
                    server.close()
                    continue
                self.sockets += [client, server]
            threading.Thread(target=self._pump, args=(client, server), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client), daemon=True).start()

    @staticmethod
    def _pump(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass

    def cut(self):
        with self.lock:
            self.cut_off = True
            for s in self.sockets:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()

    def __exit__(self, *exc):
        self.cut()
        self.listener.close()
        return False


def x_tool(display, *cmd):
    subprocess.run(list(cmd), env=dict(os.environ, DISPLAY=display), capture_output=True, timeout=10)


def reach(where, sk, win):
    """Brings the game to `where`; returns when it is there."""
    sk.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
    time.sleep(0.3)
    if where == "menu":
        return
    if where == "play":
        start_demonstration(sk, win)
        in_play(sk, win)
        return
    leave(sk, win)
    if where == "tone":
        time.sleep(0.3)  # inside the closing sweep's 825 ms
        return
    sklib.wait_until(lambda: FAREWELL in sk.terminal(), 5, interval=0.01, what="the farewell screen")


def lose(how, x, relay, win):
    if how == "server killed":
        x.proc.kill()
    elif how == "connection cut":
        relay.cut()
    elif how == "windowkill":
        x_tool(x.display, "xdotool", "windowkill", str(win))
    else:
        x_tool(x.display, "xdotool", "windowclose", str(win))


def case(sk_path, how, where):
    def run():
        with sklib.Xvfb() as x, XRelay(x.display) as relay:
            env = {"DISPLAY": relay.display} if how == "connection cut" else None
            # sk's own display is the relay's when the link is to be cut; the test's tools
            # go to the server directly.
            with sklib.Sk(sk_path, x.display, tmux=True, gate=True, env=env) as sk:
                sklib.wait_until(lambda: os.path.exists(os.path.join(sk.tmp, "stty.before")), 5,
                                 what="the pane's shell")
                tty = sk.pane_tty()
                before = sklib.tty_settings(tty)
                sk.go()
                win = sk.window(timeout=20)
                reach(where, sk, win)
                pid = sk.sk_pid()
                if not pid:
                    raise sklib.TestFailure("sk is not running before the display goes")
                start = time.monotonic()
                lose(how, x, relay, win)
                code = sk.wait(timeout=10)
                took = time.monotonic() - start
                text = sk.terminal()
                # In the farewell pause the program ends when its pause does (999 ms).
                limit = WITHIN_S if where != "farewell" else FAREWELL_PAUSE_S + EXIT_ROOM_S
                if took > limit:
                    raise sklib.TestFailure("ended %.2f s after the display went" % took)
                if sklib.process_state(pid) is not None:
                    raise sklib.TestFailure("process %d is still there (state %s)" % (pid, sklib.process_state(pid)))
                name = (env or {}).get("DISPLAY", x.display)
                lines = [l for l in text.splitlines() if (LOST_LINE % name) in l]
                if where == "farewell":
                    if code != 0 or lines or FAREWELL not in text:
                        raise sklib.TestFailure("exit code %d, expected 0 with the farewell; terminal:\n%s" % (code, text))
                else:
                    if code != 1:
                        raise sklib.TestFailure("exit code %d, expected 1; terminal:\n%s" % (code, text))
                    if len(lines) != 1:
                        raise sklib.TestFailure("%d lines naming display %s; terminal:\n%s" % (len(lines), name, text))
                after = sklib.tty_settings(tty)
                if after != before:
                    raise sklib.TestFailure("the terminal was left changed: %s, was %s" % (after, before))
                print("     %s, %s: exit code %d after %.0f ms%s" % (
                    how, where, code, took * 1000, (": " + lines[0].strip()) if lines else ""), flush=True)
    return ("%s %s: ends within 1 s, the terminal as it was, nothing left running" % (how, where_text(where)), run)


def where_text(where):
    return {"menu": "in the menu", "play": "during play", "tone": "during a tone",
            "farewell": "in the farewell pause"}[where]


def main(sk_path):
    results = sklib.Results()
    cases = []
    for where in ("menu", "play", "tone", "farewell"):
        for how in ("server killed", "connection cut", "windowkill", "windowclose"):
            if where == "farewell" and how in ("windowkill", "windowclose"):
                continue  # the window is already gone: there is nothing to kill or destroy
            cases.append(case(sk_path, how, where))
    results.check_all(cases, workers=4)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
