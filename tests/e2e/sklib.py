# SPDX-License-Identifier: GPL-2.0-or-later
"""Helpers for end-to-end tests of the real program: an Xvfb server, sk in a terminal
(tmux) or on pipes, its window found, read back into game pixels, keys sent to it,
the terminal read, sound captured to a file. Python 3 standard library only.

Everything started here is stopped again: use the classes as context managers.

    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
        win = sk.window()
        shot = sk.screenshot(win)
        assert shot.game_pixel(78, 200) == 15
"""

import ctypes
import ctypes.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import uuid

# The EGA/VGA default palette, index -> (r, g, b).
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
_INDEX_OF = {rgb: i for i, rgb in enumerate(PALETTE)}

# How the disk audio driver is set up; the speaker opens mono 32-bit float at 48000 Hz.
AUDIO_RATE = 48000


def read_audio(path):
    """The samples SDL's disk driver wrote: mono 32-bit float at AUDIO_RATE, as the speaker
    opens its device (see src/hosts/sdl/speaker.cpp)."""
    import array
    samples = array.array("f")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) - len(data) % 4])
    return samples


class TestFailure(Exception):
    pass


def wait_until(predicate, timeout, interval=0.02, what="condition"):
    """Polls `predicate` until it returns something true; that value, or TestFailure."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise TestFailure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def fit_screen(out_w, out_h):
    """Where the game puts its 640 x 480 (or 640 x 350, stretched) page in a window."""
    scale = min(out_w // 640, out_h // 480)
    if scale >= 1:
        w, h = 640 * scale, 480 * scale
    elif out_w * 3 >= out_h * 4:
        h = out_h
        w = out_h * 4 // 3
    else:
        w = out_w
        h = out_w * 3 // 4
    return (out_w - w) // 2, (out_h - h) // 2, w, h


def sharp_box(out_w, out_h):
    """Where the page stands when it fills the screen's largest 4:3 box (--scale fit, and
    full screen by default): whole 4:3 steps, centred."""
    if out_w * 3 >= out_h * 4:
        h = out_h - out_h % 3
        w = h * 4 // 3
    else:
        w = out_w - out_w % 4
        h = w * 3 // 4
    return (out_w - w) // 2, (out_h - h) // 2, w, h


class Screenshot:
    """A window's content, and read back as game pixels (palette indices): each game
    pixel is read at the middle of its block, which is exact in whole multiples and in
    sharp scaling of 2x and more.

    Pixels are decoded from the dump only when asked for, so taking one is quick."""

    def __init__(self, image, page_height=480, sharp=False):
        self.image = image
        self.width = image.width
        self.height = image.height
        self.page_height = page_height
        self.view = (sharp_box if sharp else fit_screen)(self.width, self.height)

    def window_rgb(self, x, y):
        return self.image.rgb(x, y)

    def save_ppm(self, path):
        """For a look by eye (e.g. convert it to PNG)."""
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.width, self.height))
            f.write(bytes(c for y in range(self.height) for x in range(self.width) for c in self.window_rgb(x, y)))

    def _centre(self, gx, gy):
        vx, vy, vw, vh = self.view
        # The middle of the block of window pixels that shows game pixel (gx, gy).
        x0 = (gx * vw + 639) // 640
        x1 = ((gx + 1) * vw + 639) // 640
        y0 = (gy * vh + self.page_height - 1) // self.page_height
        y1 = ((gy + 1) * vh + self.page_height - 1) // self.page_height
        return vx + (x0 + max(x1 - 1, x0)) // 2, vy + (y0 + max(y1 - 1, y0)) // 2

    def game_pixel(self, gx, gy):
        """Palette index of game pixel (gx, gy), or -1 for a colour not in the palette."""
        return _INDEX_OF.get(self.window_rgb(*self._centre(gx, gy)), -1)

    def game_row(self, gy, x0=0, x1=639):
        return [self.game_pixel(x, gy) for x in range(x0, x1 + 1)]

    def game_pixels(self):
        """The whole page as a list of rows of palette indices."""
        return [self.game_row(y) for y in range(self.page_height)]

    def count(self, colour, x0=0, y0=0, x1=639, y1=None):
        """How many game pixels in the rectangle (both corners included) have `colour`."""
        if y1 is None:
            y1 = self.page_height - 1
        return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if self.game_pixel(x, y) == colour)

    def bars_black(self):
        """Everything outside the page's box is black."""
        vx, vy, vw, vh = self.view
        for y in range(0, self.height, 7):
            for x in range(0, self.width, 7):
                inside = vx <= x < vx + vw and vy <= y < vy + vh
                if not inside and self.window_rgb(x, y) != (0, 0, 0):
                    return False
        return True


class XwdImage:
    """An xwd dump of a TrueColor window (ZPixmap, 24 or 32 bits a pixel)."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        (header_size, version, pixmap_format, _depth, self.width, self.height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, self.bytes_per_line, _visual_class,
         self.red_mask, self.green_mask, self.blue_mask, _bits_per_rgb, _entries, ncolors) = fields[:20]
        if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise TestFailure("xwd: unexpected format (version %d, format %d, %d bpp)"
                              % (version, pixmap_format, bits_per_pixel))
        self.data = data
        self.offset = header_size + ncolors * 12
        self.bpp = bits_per_pixel // 8
        self.endian = "little" if byte_order == 0 else "big"
        self.shifts = [_low_bit(m) for m in (self.red_mask, self.green_mask, self.blue_mask)]

    def rgb(self, x, y):
        i = self.offset + y * self.bytes_per_line + x * self.bpp
        v = int.from_bytes(self.data[i:i + self.bpp], self.endian)
        return ((v & self.red_mask) >> self.shifts[0], (v & self.green_mask) >> self.shifts[1],
                (v & self.blue_mask) >> self.shifts[2])


def _low_bit(mask):
    s = 0
    while mask and not (mask >> s) & 1:
        s += 1
    return s


class Xvfb:
    """An X server on a free display number, 1024 x 768 x 24 by default."""

    def __init__(self, width=1024, height=768, timeout=15):
        self.size = (width, height)
        self.timeout = timeout
        self.proc = None
        self.display = None

    def __enter__(self):
        if not shutil.which("Xvfb"):
            raise TestFailure("Xvfb is not installed")
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        end = time.monotonic() + self.timeout
        try:
            while not number.endswith(b"\n"):
                if time.monotonic() > end or self.proc.poll() is not None:
                    raise TestFailure("Xvfb did not start")
                import select
                ready, _, _ = select.select([r], [], [], 0.2)
                if ready:
                    chunk = os.read(r, 16)
                    if not chunk:
                        raise TestFailure("Xvfb did not report its display")
                    number += chunk
        except BaseException:
            self.__exit__(None, None, None)
            raise
        finally:
            os.close(r)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        stop_process(self.proc)
        return False


def stop_process(proc):
    """Ends a helper process we started (politely, then for sure); None or ended is fine."""
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run_main(main):
    """The command line every end-to-end script takes: the path of sk. Exits with main's status."""
    if len(sys.argv) != 2:
        print("usage: %s PATH-TO-SK" % sys.argv[0])
        sys.exit(2)
    sys.exit(main(sys.argv[1]))


class Sk:
    """The program under test, started in a tmux terminal (tmux=True) or on pipes.

    env: extra environment (e.g. {"SK_SCREEN": "640x350"}); display None leaves it
    without DISPLAY. audio_file: capture the sound there with SDL's disk driver.
    stdin_closed (pipe mode): stdin from /dev/null instead of a pipe.
    args: the command line after the program's name.
    new_session (pipe mode): started in a session of its own (setsid), with no
    controlling terminal, as a desktop menu starts it. On pipes sk has no terminal
    at all, so its text console is the window (unless args say otherwise).
    """

    def __init__(self, sk_path, display=None, tmux=True, env=None, audio_file=None,
                 stdin_closed=False, cols=100, rows=30, cwd=None, args=(), new_session=False,
                 command=None, gate=False):
        """tmux mode only: `command` is the shell line that runs sk, with {sk} for its path
        and {tmp} for a private directory (e.g. '"{sk}" 2>&-'); by default sk and `args`.
        `gate` makes the pane wait for go() before it runs it, so the terminal can be read
        first."""
        self.command = command or ('"{sk}"' + "".join(" " + _sh_quote(a) for a in args))
        self.gate = gate
        self.sk_path = os.path.abspath(sk_path)
        self.args = list(args)
        self.new_session = new_session
        self.display = display
        self.use_tmux = tmux
        self.extra_env = dict(env or {})
        self.audio_file = audio_file
        self.stdin_closed = stdin_closed
        self.size = (cols, rows)
        self.cwd = cwd
        self.tmp = tempfile.mkdtemp(prefix="sk-e2e-")
        self.proc = None
        self.session = None
        self.socket = "sk-e2e-" + uuid.uuid4().hex[:12]
        self.rc_file = os.path.join(self.tmp, "rc")
        self.pid_file = os.path.join(self.tmp, "pid")
        self.returncode = None

    # --- environment -------------------------------------------------------------
    def environment(self):
        env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TMUX", "TMUX_PANE"):
            env.pop(k, None)
        if self.display:
            env["DISPLAY"] = self.display
        if self.audio_file:
            env["SDL_AUDIODRIVER"] = "disk"
            env["SDL_DISKAUDIOFILE"] = self.audio_file
        else:
            env.setdefault("SDL_AUDIODRIVER", "dummy")
        env.update(self.extra_env)
        return env

    def _x_env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display or ""
        return env

    def tmux(self, *args, check=True, timeout=10):
        cmd = ["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args)
        return subprocess.run(cmd, check=check, timeout=timeout, capture_output=True, text=True)

    # --- start and end -----------------------------------------------------------
    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        env = self.environment()
        if self.use_tmux:
            if not shutil.which("tmux"):
                raise TestFailure("tmux is not installed")
            # The pane stays after sk ends (sleep) so the terminal can still be read.
            # The shell traps SIGINT (Ctrl+C on the terminal goes to it too) so that it lives
            # to write sk's exit code; sk itself starts with the default disposition.
            # The terminal's settings before and after are kept for terminal_restored().
            gate = 'while [ ! -e "{tmp}/go" ]; do sleep 0.02; done; ' if self.gate else ''
            run = self.command.replace("{sk}", self.sk_path).replace("{tmp}", self.tmp)
            script = (('trap : INT; echo $$ > "{pid}"; stty -g > "{tmp}/stty.before"; ' + gate).format(
                pid=self.pid_file, tmp=self.tmp) + run +
                ('; rc=$?; stty -g > "{tmp}/stty.after"; echo $rc > "{rc}.tmp"; mv "{rc}.tmp" "{rc}"; exec sleep 600'
                 ).format(tmp=self.tmp, rc=self.rc_file))
            self.session = "sk"
            # A private tmux server started with our environment: the pane gets it all.
            subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d", "-s", self.session,
                            "-x", str(self.size[0]), "-y", str(self.size[1]), "sh -c " + _sh_quote(script)],
                           check=True, timeout=10, env=env, capture_output=True, cwd=self.cwd)
            self.tmux("set-option", "-g", "status", "off", check=False)
        else:
            self.proc = subprocess.Popen(
                [self.sk_path] + self.args, env=env, cwd=self.cwd,
                stdin=subprocess.DEVNULL if self.stdin_closed else subprocess.PIPE,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=self.new_session)
        return self

    def stop(self):
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.kill()
            try:
                self.proc.communicate(timeout=5)
            except Exception:
                pass
        if self.session is not None:
            pid = self._sk_pid()
            if pid and self.returncode is None and not os.path.exists(self.rc_file):
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass
            self.tmux("kill-server", check=False)
            self.session = None
        shutil.rmtree(self.tmp, ignore_errors=True)

    def _sk_pid(self):
        """The pid of the shell that runs sk (in tmux mode sk is its child)."""
        try:
            shell = int(open(self.pid_file).read())
        except (OSError, ValueError):
            return None
        try:
            out = subprocess.run(["pgrep", "-P", str(shell)], capture_output=True, text=True, timeout=5).stdout.split()
            return int(out[0]) if out else None
        except Exception:
            return None

    def go(self):
        """With gate=True: the pane runs sk now."""
        open(os.path.join(self.tmp, "go"), "w").close()

    def go_after_reading_terminal(self, record=None):
        """With gate=True: the pane's terminal settings read from outside (and, if asked,
        everything written to the pane recorded into `record`), then sk started.
        Returns (the terminal's device, its settings before)."""
        wait_until(lambda: os.path.exists(os.path.join(self.tmp, "stty.before")), 5, what="the pane's shell")
        if record:
            self.tmux("pipe-pane", "-o", "-t", self.session, "cat > '%s'" % record)
        tty = self.pane_tty()
        before = tty_settings(tty)
        self.go()
        return tty, before

    def pane_tty(self):
        """The device of the tmux pane's terminal, e.g. /dev/pts/7."""
        return self.tmux("display-message", "-p", "-t", self.session, "#{pane_tty}").stdout.strip()

    def sk_pid(self):
        """The pid of the sk process itself, wherever it stands in the pane's command line."""
        try:
            shell = int(open(self.pid_file).read())
        except (OSError, ValueError):
            return None
        return descendant_running(shell, self.sk_path)

    def wait(self, timeout=10):
        """The exit code; TestFailure when sk has not ended within `timeout` seconds."""
        if self.returncode is not None:
            return self.returncode
        if self.proc is not None:
            try:
                self.stdout, self.stderr = self.proc.communicate(timeout=timeout)
            except subprocess.TimeoutExpired:
                raise TestFailure("sk did not end within %.1f s%s" % (timeout, where_it_waits(self.proc.pid)))
            self.returncode = self.proc.returncode
            return self.returncode

        def done():
            try:
                return open(self.rc_file).read().strip() or None
            except OSError:
                return None
        try:
            self.returncode = int(wait_until(done, timeout, what="sk to end"))
        except TestFailure as e:
            raise TestFailure("%s%s" % (e, where_it_waits(self._sk_pid())))
        return self.returncode

    def signal(self, sig):
        """Sends `sig` to sk itself (not to the shell around it in tmux mode)."""
        pid = self.proc.pid if self.proc is not None else self._sk_pid()
        if not pid:
            raise TestFailure("sk's process is not found")
        os.kill(pid, sig)

    def running(self):
        if self.proc is not None:
            return self.proc.poll() is None
        return not os.path.exists(self.rc_file)

    # --- terminal ----------------------------------------------------------------
    def terminal_restored(self):
        """After sk ended in tmux: the terminal's settings are as they were before it."""
        self.wait(timeout=5)
        with open(os.path.join(self.tmp, "stty.before")) as a, open(os.path.join(self.tmp, "stty.after")) as b:
            return a.read() == b.read()

    def terminal(self, colours=False):
        """What the tmux pane shows (with -e escape sequences when `colours`)."""
        args = ["capture-pane", "-p", "-t", self.session]
        if colours:
            args.insert(2, "-e")
        return self.tmux(*args).stdout

    def cursor(self):
        """(column, row) of the pane's cursor, counted from 1."""
        out = self.tmux("display-message", "-p", "-t", self.session, "#{cursor_x} #{cursor_y}").stdout.split()
        return int(out[0]) + 1, int(out[1]) + 1

    def send_terminal_keys(self, *keys):
        """tmux send-keys: key names such as "Enter", "C-c", or literal text."""
        self.tmux("send-keys", "-t", self.session, *keys)

    def write_stdin(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    # --- window ------------------------------------------------------------------
    def window(self, timeout=10, title="^STEZKOVKA\\+$"):
        """The X window id of the game's window (its title matching the regular
        expression `title`; a network game's title says more after the name)."""
        def find():
            try:
                r = subprocess.run(["xdotool", "search", "--name", title], env=self._x_env(),
                                   capture_output=True, text=True, timeout=5)
            except subprocess.TimeoutExpired:
                return None
            ids = r.stdout.split()
            return ids[-1] if ids else None
        return wait_until(find, timeout, interval=0.05, what="the STEZKOVKA+ window")

    def window_size(self, win):
        r = subprocess.run(["xwininfo", "-id", str(win)], env=self._x_env(), capture_output=True, text=True, timeout=5)
        w = h = None
        for line in r.stdout.splitlines():
            line = line.strip()
            if line.startswith("Width:"):
                w = int(line.split()[1])
            elif line.startswith("Height:"):
                h = int(line.split()[1])
        return w, h

    def screenshot(self, win, page_height=None, sharp=False):
        """The window's content now, read back as game pixels (`sharp`: the page fills the
        largest 4:3 box, as in full screen)."""
        if page_height is None:
            page_height = 350 if self.extra_env.get("SK_SCREEN") == "640x350" else 480
        r = subprocess.run(["xwd", "-id", str(win), "-silent"], env=self._x_env(), capture_output=True, timeout=10)
        if r.returncode != 0:
            raise TestFailure("xwd failed: %s" % r.stderr.decode(errors="replace").strip())
        return Screenshot(XwdImage(r.stdout), page_height, sharp)

    def wait_for_screen(self, win, predicate, timeout=10, what="the screen", sharp=False):
        """Screenshots until `predicate(shot)` holds; the shot that matched."""
        def check():
            try:
                shot = self.screenshot(win, sharp=sharp)
            except TestFailure:
                return None
            return shot if predicate(shot) else None
        return wait_until(check, timeout, interval=0.03, what=what)

    def wait_for_still_screen(self, win, predicate, timeout=10, what="the screen", sharp=False):
        """Like wait_for_screen, for a screen that stands still (a menu, a question): the
        shot that matched and that a second shot a few frames later agrees with. The game
        shows a frame wherever it waits, the menu's own key check between its frame and its
        values too, so a shot can catch a screen that is still being drawn."""
        last = [None]

        def check():
            try:
                shot = self.screenshot(win, sharp=sharp)
            except TestFailure:
                return None
            if not predicate(shot):
                last[0] = None
                return None
            same = last[0] is not None and shot.game_pixels() == last[0].game_pixels()
            last[0] = shot
            return shot if same else None
        return wait_until(check, timeout, interval=0.05, what=what)

    def key(self, win, *keys):
        """xdotool key names: "Escape", "Return", "space", "1", "ctrl+c", "Up", ...
        A key that ends the game (ctrl+c) can take the window away before xdotool has
        sent the releases; xdotool then fails, which is no fault of the game."""
        try:
            subprocess.run(["xdotool", "key", "--window", str(win)] + list(keys), env=self._x_env(),
                           check=True, timeout=10, capture_output=True)
        except subprocess.CalledProcessError:
            time.sleep(0.5)
            if self.running():
                raise

    def type(self, win, text):
        subprocess.run(["xdotool", "type", "--window", str(win), text], env=self._x_env(),
                       check=True, timeout=10, capture_output=True)

    def close_window(self, win):
        """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
        send_wm_delete(self.display, int(win))


def descendant_running(root, exe_path):
    """The pid of a process under `root` (or `root` itself) that runs the program at
    `exe_path`, or None."""
    target = os.path.realpath(exe_path)
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    todo = [root]
    while todo:
        pid = todo.pop()
        try:
            if os.path.realpath("/proc/%d/exe" % pid) == target:
                return pid
        except OSError:
            pass
        todo.extend(children.get(pid, []))
    return None


def where_it_waits(pid):
    """For a program that did not end: each of its threads' stack (gdb, where installed)
    or the kernel's wait channel, as text to add to the failure."""
    if not pid or process_state(pid) is None:
        return ""
    if shutil.which("gdb"):
        try:
            out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 20"],
                                 capture_output=True, text=True, timeout=30).stdout
            stacks = [line for line in out.splitlines() if line.startswith(("Thread ", "#"))]
            if stacks:
                return "; its threads:\n" + "\n".join(stacks)
        except (OSError, subprocess.TimeoutExpired):
            pass
    lines = []
    for task in sorted(os.listdir("/proc/%d/task" % pid)):
        try:
            comm = open("/proc/%d/task/%s/comm" % (pid, task)).read().strip()
            wchan = open("/proc/%d/task/%s/wchan" % (pid, task)).read().strip()
            lines.append("%s %s: %s %s" % (task, comm, process_state(int(task)), wchan))
        except OSError:
            pass
    return "; its threads:\n" + "\n".join(lines)


def process_state(pid):
    """The kernel's one-letter state of `pid` ("R", "S", "T" stopped, "Z", ...), or None
    when there is no such process."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def tty_settings(device):
    """The terminal's settings read from outside, `stty -F DEVICE -g` (comparable text)."""
    r = subprocess.run(["stty", "-F", device, "-g"], capture_output=True, text=True, timeout=5)
    if r.returncode != 0:
        raise TestFailure("stty -F %s: %s" % (device, r.stderr.strip()))
    return r.stdout.strip()


def tty_flags(device):
    """The terminal's flags from outside (`stty -F DEVICE -a`): a set such as
    {"icanon", "-echo", "ixon", ...}."""
    r = subprocess.run(["stty", "-F", device, "-a"], capture_output=True, text=True, timeout=5)
    if r.returncode != 0:
        raise TestFailure("stty -F %s: %s" % (device, r.stderr.strip()))
    return {w for w in r.stdout.replace(";", " ").split() if w.lstrip("-").isalpha()}


def game_mode(flags):
    """The terminal as the game sets it: keys one at a time, unechoed, Ctrl+S a key."""
    return {"-icanon", "-echo", "-ixon"} <= flags


class ShellPane:
    """An interactive shell in a tmux pane, typed into as a user would: for job control
    (&, Ctrl+Z, fg). `shell` is its command line: ["sh"] (dash), or bash without its
    line editor, which would change the terminal while it waits at the prompt. The
    shell's environment is set up for sk as Sk does it; $SK is the path of sk."""

    DASH = ["sh"]
    BASH = ["bash", "--norc", "--noprofile", "--noediting", "-i"]

    def __init__(self, sk_path, display, shell=None, env=None, cols=100, rows=30):
        self.sk_path = os.path.abspath(sk_path)
        self.display = display
        self.shell = list(shell or self.DASH)
        self.extra_env = dict(env or {})
        self.size = (cols, rows)
        self.tmp = tempfile.mkdtemp(prefix="sk-e2e-")
        self.socket = "sk-e2e-" + uuid.uuid4().hex[:12]
        self.session = "sh"

    def environment(self):
        env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TMUX", "TMUX_PANE", "ENV", "BASH_ENV",
                  "PROMPT_COMMAND"):
            env.pop(k, None)
        if self.display:
            env["DISPLAY"] = self.display
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        env.update({"PS1": "$ ", "PS2": "> ", "HISTFILE": "/dev/null", "SK": self.sk_path, "T": self.tmp})
        env.update(self.extra_env)
        return env

    def tmux(self, *args, check=True, timeout=10):
        cmd = ["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args)
        return subprocess.run(cmd, check=check, timeout=timeout, capture_output=True, text=True)

    def __enter__(self):
        if not shutil.which("tmux"):
            raise TestFailure("tmux is not installed")
        try:
            subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d", "-s", self.session,
                            "-x", str(self.size[0]), "-y", str(self.size[1])] + self.shell,
                           check=True, timeout=10, env=self.environment(), capture_output=True, cwd=self.tmp)
            self.tmux("set-option", "-g", "status", "off", check=False)
            wait_until(lambda: self.screen().strip(), 10, what="the shell's prompt")
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        pid = self.sk_pid()
        if pid:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def type_line(self, line):
        """Types `line` and Enter."""
        self.tmux("send-keys", "-t", self.session, "-l", line)
        self.tmux("send-keys", "-t", self.session, "Enter")

    def keys(self, *names):
        """tmux key names, e.g. "C-z"."""
        self.tmux("send-keys", "-t", self.session, *names)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", self.session).stdout

    def tty(self):
        return self.tmux("display-message", "-p", "-t", self.session, "#{pane_tty}").stdout.strip()

    def shell_pid(self):
        return int(self.tmux("display-message", "-p", "-t", self.session, "#{pane_pid}").stdout.strip())

    def sk_pid(self):
        try:
            return descendant_running(self.shell_pid(), self.sk_path)
        except Exception:
            return None

    def file(self, name):
        """The text of a file the typed commands wrote into $T, or None."""
        try:
            with open(os.path.join(self.tmp, name)) as f:
                return f.read()
        except OSError:
            return None

    def _x_env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display or ""
        return env

    def window(self, timeout=10):
        return Sk.window(self, timeout)

    def screenshot(self, win, page_height=480, sharp=False):
        return Sk.screenshot(self, win, page_height, sharp)

    def wait_for_screen(self, win, predicate, timeout=10, what="the screen", sharp=False):
        return Sk.wait_for_screen(self, win, predicate, timeout, what, sharp)

    def wait_for_still_screen(self, win, predicate, timeout=10, what="the screen", sharp=False):
        return Sk.wait_for_still_screen(self, win, predicate, timeout, what, sharp)

    def key(self, win, *keys):
        subprocess.run(["xdotool", "key", "--window", str(win)] + list(keys), env=self._x_env(),
                       check=True, timeout=10, capture_output=True)

    def running(self):
        return self.sk_pid() is not None


def _decode_png(path):
    """(width, height, colour type, depth, unfiltered rows as bytearrays, palette, tRNS) of
    an 8-bit RGBA or RGB PNG, or an indexed one of 1 to 8 bits; any row filter, not
    interlaced."""
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise TestFailure("%s is no PNG" % path)
    at, idat, palette, alpha = 8, b"", [], b""
    w = h = depth = colour = 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body[:13])
            if interlace or (colour, depth) not in ((6, 8), (2, 8), (3, 1), (3, 2), (3, 4), (3, 8)):
                raise TestFailure("%s: colour type %d, %d bits, interlace %d" % (path, colour, depth, interlace))
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    channels = {6: 4, 2: 3, 3: 1}[colour]
    row_bytes = (w * channels * depth + 7) // 8
    step = max(1, channels * depth // 8)  # the byte to the left, for the filters
    rows, prior = [], bytearray(row_bytes)
    for y in range(h):
        kind = raw[y * (row_bytes + 1)]
        line = bytearray(raw[y * (row_bytes + 1) + 1:(y + 1) * (row_bytes + 1)])
        for i in range(row_bytes):
            a = line[i - step] if i >= step else 0
            b = prior[i]
            c = prior[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prior = line
        rows.append(line)
    return w, h, colour, depth, rows, palette, alpha


def _indices(line, w, depth):
    per_byte = 8 // depth
    return [(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1) for x in range(w)]


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA or RGB PNG, or an indexed one
    of 1 to 8 bits with its PLTE and tRNS, any row filter, not interlaced."""
    w, h, colour, depth, lines, palette, alpha = _decode_png(path)
    rows = []
    for line in lines:
        if colour == 6:
            rows.append([tuple(line[4 * x:4 * x + 4]) for x in range(w)])
        elif colour == 2:
            rows.append([tuple(line[3 * x:3 * x + 3]) + (255,) for x in range(w)])
        else:
            rows.append([palette[i] + (alpha[i] if i < len(alpha) else 255,) for i in _indices(line, w, depth)])
    return w, h, rows


def read_indexed_png(path):
    """(width, height, rows of palette indices, palette) of an indexed PNG."""
    w, h, colour, depth, lines, palette, _ = _decode_png(path)
    if colour != 3:
        raise TestFailure("%s: colour type %d, depth %d, not indexed" % (path, colour, depth))
    return w, h, [_indices(line, w, depth) for line in lines], palette


def page_hash(shot):
    """The hash that sk --replay FILE --fast prints for a graphics page ("screen"), of a
    screenshot read back as game pixels: FNV-1a over the console mode (graphics), the
    width and height as 32-bit little-endian numbers (bytes), then the pixels row by row,
    eight at a time as one 64-bit little-endian word."""
    h = 0xcbf29ce484222325

    def mix(b):
        nonlocal h
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    mix(1)
    for v in (640, shot.page_height):
        for b in struct.pack("<i", v):
            mix(b)
    for row in shot.game_pixels():
        for x in range(0, 640, 8):
            word = int.from_bytes(bytes(c & 0xFF for c in row[x:x + 8]), "little")
            mix(word)
    return "%016x" % h


def _sh_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


def send_wm_delete(display, win):
    """Sends WM_DELETE_WINDOW to `win` through libX11 (ctypes), as a window manager does."""
    path = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(path)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise TestFailure("cannot open display %s" % display)
    try:
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = win
        ev.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        x.XSendEvent(dpy, win, 0, 0, ctypes.byref(ev))
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


def window_geometry(display, win):
    """(x, y, width, height) of the window's inside on the screen, or None."""
    out = subprocess.run(["xwininfo", "-id", str(win)], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True, timeout=10).stdout
    found = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            found[key] = int(value.split()[0])
    if len(found) != 4:
        return None
    return (found["Absolute upper-left X"], found["Absolute upper-left Y"], found["Width"], found["Height"])


def cover_window(display, win, seconds=0.3):
    """Lays a window of another client over `win` for `seconds` and takes it away again,
    so that the program has to paint what it covered once more (Xvfb keeps nothing of a
    covered window). Through libX11 (ctypes); the cover bypasses the window manager."""
    rect = window_geometry(display, win)
    if rect is None:
        raise TestFailure("no geometry for window %s" % win)
    left, top, width, height = rect
    path = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(path)

    class SetWindowAttributes(ctypes.Structure):
        _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                    ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                    ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                    ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                    ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]

    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateWindow.restype = ctypes.c_ulong
    x.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p,
                                ctypes.c_ulong, ctypes.POINTER(SetWindowAttributes)]
    for name in ("XMapRaised", "XDestroyWindow"):
        getattr(x, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise TestFailure("cannot open display %s" % display)
    try:
        attrs = SetWindowAttributes()
        attrs.background_pixel = 0xFF00FF  # a colour the game's palette does not have
        attrs.override_redirect = 1
        cw_back_pixel, cw_override_redirect = 1 << 1, 1 << 9
        cover = x.XCreateWindow(dpy, x.XDefaultRootWindow(dpy), left, top, width, height, 0, 0, 1, None,
                                cw_back_pixel | cw_override_redirect, ctypes.byref(attrs))
        x.XMapRaised(dpy, cover)
        x.XSync(dpy, 0)
        time.sleep(seconds)
        x.XDestroyWindow(dpy, cover)
        x.XSync(dpy, 0)
    finally:
        x.XCloseDisplay(dpy)


class Results:
    """Counts checks and prints the closing line "N passed, N failed"."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, fn):
        try:
            fn()
        except Exception as e:  # every failure is a failed check, with its reason
            self.failed += 1
            print("FAIL %s: %s" % (name, e), flush=True)
        else:
            self.passed += 1
            print("ok   %s" % name, flush=True)

    def check_all(self, cases, workers=4):
        """Runs independent checks, each (name, fn) with a server of its own, `workers` at
        a time; reports them in the order given."""
        import concurrent.futures
        outcome = {}

        def run(case):
            name, fn = case
            started = time.monotonic()
            try:
                fn()
            except Exception as e:  # every failure is a failed check, with its reason
                return name, e, time.monotonic() - started
            return name, None, time.monotonic() - started

        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            for name, error, took in pool.map(run, cases):
                outcome[name] = (error, took)
        for name, _ in cases:
            error, took = outcome[name]
            if error is None:
                self.passed += 1
                print("ok   %s (%.1f s)" % (name, took), flush=True)
            else:
                self.failed += 1
                print("FAIL %s: %s" % (name, error), flush=True)

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed), flush=True)
        return 0 if self.failed == 0 and self.passed > 0 else 1
