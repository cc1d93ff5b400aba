#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Debian package, built as Debian builds its own (tools/package.sh: debian/,
debhelper, dpkg-buildpackage -b): lintian --pedantic -I finds nothing to say; the control
data names the project's home page and maintainers and says what the game is; the
programs carry the distribution's hardening and are stripped; a second build elsewhere is
the same to the byte, every file dated from the last commit or from SOURCE_DATE_EPOCH. The
package is then unpacked with dpkg -x into a scratch root, where the installed sk runs and
the desktop entry, the icons, the metadata, the manual page and the copyright file stand
where they belong and pass their validators. The package builds the page too (with
Emscripten, none of the programs' hardening flags reaching it) and installs it where the
installed unit's sk-server serves it: started as the unit says, it serves those files
with their types, gzip-compressed, and nothing else.

Usage: test_package.py BUILD-DIR SOURCE-DIR HOMEPAGE CONTACT. Exit status 0 when every
check passed."""

import glob
import gzip
import http.client
import io
import os
import re
import selectors
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tarfile
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "server"))
import sklib  # noqa: E402
import elf_checks  # noqa: E402
from page_files import PAGE_GZIPPED, PAGE_TYPES  # noqa: E402

APP_ID = "cz.stezkovka.stezkovka"
PROGRAMS = ("usr/games/sk", "usr/libexec/stezkovka/sk-replay", "usr/games/sk-server")
# A time no commit of the project has: a build asked for it must date every file so.
ASKED_EPOCH = 1767225600
BUILD_JOBS = 4
# Where the installed unit's server finds the page.
PAGE_DIR = "usr/share/games/stezkovka/page"
UNIT_EXEC = "/usr/games/sk-server --listen 127.0.0.1:8490 --page /" + PAGE_DIR
# What the programs' hardening puts on a compiler's command line, none of it for emcc.
HARDENING_FLAGS = ("-fstack-protector", "_FORTIFY_SOURCE", "-fcf-protection", "relro", "-pie", "-fPIE")
SERVER_START_SECONDS = 10


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def run(*cmd, **kw):
    return subprocess.run(list(cmd), capture_output=True, text=True, timeout=kw.pop("timeout", 300), **kw)


def build_package(source, out, epoch=None):
    """tools/package.sh into out; the main .deb's path."""
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    env["DEB_BUILD_OPTIONS"] = "parallel=%d" % BUILD_JOBS
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    shutil.rmtree(out, ignore_errors=True)
    started = time.monotonic()
    r = run(os.path.join(source, "tools", "package.sh"), out, env=env, timeout=900)
    expect(r.returncode == 0, "tools/package.sh failed:\n%s%s" % (r.stdout[-3000:], r.stderr[-3000:]))
    debs = glob.glob(os.path.join(out, "stezkovka_*.deb"))
    expect(len(debs) == 1, "packages built: %s" % debs)
    print("     built in %.0f s" % (time.monotonic() - started))
    return debs[0]


def start_server(argv):
    """sk-server started with argv; (process, port) once its first line says where it
    listens, or a failure with what it said."""
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    with selectors.DefaultSelector() as sel:
        sel.register(proc.stdout, selectors.EVENT_READ)
        ready = sel.select(SERVER_START_SECONDS)
    line = proc.stdout.readline().decode(errors="replace").strip() if ready else ""
    m = re.fullmatch(r"listening on 127\.0\.0\.1:(\d+)", line)
    if not m:
        proc.kill()
        _, err = proc.communicate(timeout=10)
        raise sklib.TestFailure("%s: first line %r; stderr %r" % (" ".join(argv), line, err.decode(errors="replace")))
    return proc, int(m.group(1))


def stop_server(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        code = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=10)
        raise sklib.TestFailure("sk-server did not end on SIGTERM")
    expect(code == 0, "sk-server ended with %d on SIGTERM" % code)


def http_get(port, target, gzip_ok=True):
    """(status, headers in lower case, body) of one GET."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        conn.request("GET", target, headers={"Accept-Encoding": "gzip"} if gzip_ok else {})
        r = conn.getresponse()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
    finally:
        conn.close()


def file_times(deb):
    """The time of every member of the package's data, as dpkg-deb lists them."""
    r = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, timeout=60)
    with tarfile.open(fileobj=io.BytesIO(r.stdout)) as t:
        return {m.name: int(m.mtime) for m in t.getmembers()}


def last_commit_time(source):
    r = run("git", "-C", source, "log", "-1", "--format=%ct")
    if r.returncode == 0 and r.stdout.strip():
        return int(r.stdout)
    r = run("dpkg-parsechangelog", "-l", os.path.join(source, "debian", "changelog"), "-STimestamp")
    return int(r.stdout)


def main(build, source, homepage, contact):
    results = sklib.Results()
    state = {}
    root = tempfile.mkdtemp(prefix="sk-package-")

    def built():
        state["deb"] = build_package(source, os.path.join(build, "package-a"))
        print("     %s" % os.path.basename(state["deb"]))

    results.check("tools/package.sh builds the package with dpkg-buildpackage", built)
    if "deb" not in state:
        return results.finish()
    deb = state["deb"]

    def page_built_plain():
        with open(os.path.join(os.path.dirname(deb), "build.log")) as f:
            lines = [l for l in f if re.search(r"(^|[/ ])em(cc|\+\+)(\.py)? ", l)]
        expect(lines, "the build's log shows no emcc command line")
        flagged = [l.strip()[:300] for l in lines if any(flag in l for flag in HARDENING_FLAGS)]
        expect(not flagged, "hardening flags reached emcc:\n%s" % "\n".join(flagged[:3]))
        expect(any(" -o index.js" in l or "-o index.js " in l for l in lines), "no emcc command links index.js")
        print("     %d emcc command lines, none with the programs' hardening flags" % len(lines))

    results.check("the page is built with emcc, without the programs' hardening flags", page_built_plain)

    def lintian_silent():
        changes = glob.glob(os.path.join(os.path.dirname(deb), "stezkovka_*.changes"))
        expect(len(changes) == 1, "no .changes beside the package")
        r = run("lintian", "--pedantic", "-I", "--fail-on", "error,warning,info,pedantic", changes[0])
        tags = [l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:", "I:", "P:", "X:")]
        for line in tags:
            print("     %s" % line)
        expect(r.returncode == 0 and not tags, "lintian (exit %d):\n%s%s" % (r.returncode, r.stdout, r.stderr))

    results.check("lintian --pedantic -I on the package, its debug symbols and build record: no tag", lintian_silent)

    def control_fields():
        fields = {}
        for name in ("Package", "Section", "Depends", "Version", "Homepage", "Maintainer", "Description"):
            fields[name] = run("dpkg-deb", "-f", deb, name).stdout.strip()
        print("     Depends: %s" % fields["Depends"])
        expect(fields["Package"] == "stezkovka" and fields["Section"] == "games", "fields %s" % fields)
        expect(fields["Homepage"] == homepage, "Homepage %r, the project's is %r" % (fields["Homepage"], homepage))
        expect(fields["Maintainer"] == contact, "Maintainer %r, the project's is %r" % (fields["Maintainer"], contact))
        expect(".invalid" not in fields["Maintainer"], "the maintainer's address does not exist")
        for words in ("trail", "two players", "first to five", "computer"):
            expect(words in fields["Description"].lower(), "the description does not say %r" % words)
        # From dpkg-shlibdeps: the libraries sk links.
        for lib in ("libsdl2-2.0-0", "libc6", "libstdc++6", "libpng16-16"):
            expect(lib in fields["Depends"], "%s is not among the dependencies" % lib)
        members = run("ar", "t", deb).stdout.split()
        expect("data.tar.xz" in members, "the data is not xz: %s" % members)

    results.check("control data: home page, maintainer, what the game is, shared-library dependencies, xz",
                  control_fields)

    def unpacked():
        r = run("dpkg", "-x", deb, root)
        expect(r.returncode == 0, "dpkg -x failed: %s" % r.stderr)
        state["root"] = root

    results.check("dpkg -x into a scratch root", unpacked)
    if "root" not in state:
        shutil.rmtree(root, ignore_errors=True)
        return results.finish()

    def hardened_and_stripped():
        for rel in PROGRAMS:
            path = os.path.join(root, rel)
            faults = elf_checks.hardening_faults(path)
            left = elf_checks.unstripped_sections(path)
            print("     %s: %s; sections left: %s" % (rel, ", ".join(faults) or "hardened", ", ".join(left) or "none"))
            expect(not faults, "%s: %s" % (rel, "; ".join(faults)))
            expect(not left, "%s keeps %s" % (rel, ", ".join(left)))
            with open(path, "rb") as f:
                expect(b"/.scratch." not in f.read(), "%s names the folder it was built in" % rel)

    results.check("sk, sk-replay and sk-server: BIND_NOW, PIE, RELRO, stack protector, fortified; no symbols, "
                  "debug data or .comment", hardened_and_stripped)

    def reproducible():
        times = set(file_times(deb).values())
        expected = last_commit_time(source)
        expect(times == {expected}, "file times %s, the last commit's is %d" % (sorted(times)[:5], expected))
        again = build_package(source, os.path.join(build, "package-b"))
        with open(deb, "rb") as a, open(again, "rb") as b:
            expect(a.read() == b.read(), "a second build in another folder differs from the first")
        print("     %d bytes, twice the same, every file dated %d" % (os.path.getsize(deb), expected))

    results.check("reproducible: a second build elsewhere is the same to the byte, files dated from the "
                  "last commit", reproducible)

    def asked_epoch():
        asked = build_package(source, os.path.join(build, "package-c"), epoch=ASKED_EPOCH)
        times = set(file_times(asked).values())
        expect(times == {ASKED_EPOCH}, "file times %s, SOURCE_DATE_EPOCH was %d" % (sorted(times)[:5], ASKED_EPOCH))

    results.check("SOURCE_DATE_EPOCH, when set, dates every file", asked_epoch)

    def unpacked_runs():
        sk = os.path.join(root, "usr", "games", "sk")
        expect(os.access(sk, os.X_OK), "no executable usr/games/sk")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        r = run(sk, "--version", env=env, stdin=subprocess.DEVNULL, timeout=10)
        expect(r.returncode == 0 and r.stdout == "STEZKOVKA+ 2.0\n", "sk --version: %d %r %r"
               % (r.returncode, r.stdout, r.stderr))

    results.check("the installed sk --version runs", unpacked_runs)

    def server_installed():
        server = os.path.join(root, "usr", "games", "sk-server")
        r = run(server, "--version", stdin=subprocess.DEVNULL, timeout=10)
        expect(r.returncode == 0 and r.stdout == "sk-server 2.0\n", "sk-server --version: %d %r %r"
               % (r.returncode, r.stdout, r.stderr))
        unit = os.path.join(root, "lib", "systemd", "system", "sk-server.service")
        expect(os.path.exists(unit), "no lib/systemd/system/sk-server.service")
        expect("ExecStart=/usr/games/sk-server " in open(unit).read(), "the unit does not run /usr/games/sk-server")
        expect(os.path.exists(os.path.join(root, "usr", "share", "man", "man6", "sk-server.6.gz")),
               "no manual page of sk-server")
        # Installing a game starts no network service.
        scripts = run("dpkg-deb", "-I", deb, "postinst").stdout
        expect("deb-systemd-invoke start" not in scripts and "systemctl start" not in scripts,
               "the package starts the service")

    results.check("sk-server: installed beside sk, runs, its unit (not started on installation) and page",
                  server_installed)

    def unit_serves_page():
        page = os.path.join(root, PAGE_DIR)
        installed = sorted(os.listdir(page)) if os.path.isdir(page) else []
        expect(installed == sorted(PAGE_TYPES), "%s holds %s, the page is %s" % (PAGE_DIR, installed, sorted(PAGE_TYPES)))
        unit = open(os.path.join(root, "lib", "systemd", "system", "sk-server.service")).read().splitlines()
        execs = [l[len("ExecStart="):] for l in unit if l.startswith("ExecStart=")]
        expect(execs == [UNIT_EXEC], "the unit's ExecStart is %s" % execs)
        # Its own command from the scratch root; a free port, as 8490 may be taken here.
        argv = shlex.split(execs[0])
        argv[0] = root + argv[0]
        argv[argv.index("--page") + 1] = page
        argv[argv.index("--listen") + 1] = "127.0.0.1:0"
        # Read once at the start: a file put beside the page now is never served.
        with open(os.path.join(page, "notes.txt"), "w") as f:
            f.write("not of the page\n")
        proc, port = start_server(argv)
        try:
            sizes = []
            for name, content_type in sorted(PAGE_TYPES.items()):
                with open(os.path.join(page, name), "rb") as f:
                    plain = f.read()
                for target in (["/", "/index.html"] if name == "index.html" else ["/" + name]):
                    status, headers, body = http_get(port, target)
                    expect(status == 200, "%s: %d" % (target, status))
                    expect(headers.get("content-type") == content_type, "%s: type %r" % (target, headers.get("content-type")))
                    compressed = headers.get("content-encoding") == "gzip"
                    expect(compressed or name not in PAGE_GZIPPED, "%s comes uncompressed" % target)
                    expect((gzip.decompress(body) if compressed else body) == plain, "%s is not the installed file" % target)
                    if target != "/":
                        sizes.append("%s %d%s" % (name, len(body), " gz" if compressed else ""))
                status, headers, body = http_get(port, "/" + name, gzip_ok=False)
                expect(status == 200 and "content-encoding" not in headers and body == plain,
                       "/%s without gzip: %d %s" % (name, status, headers.get("content-encoding")))
            for target in ("/notes.txt", "/page/index.html", "/../index.html", "/%2e%2e/sk-server.service",
                           "/usr/games/sk-server", "/index.htm"):
                status, _, _ = http_get(port, target)
                expect(status in (400, 404), "%s: %d (should be refused)" % (target, status))
            print("     %s" % ", ".join(sizes))
        finally:
            stop_server(proc)

    results.check("the installed unit's sk-server serves the installed page with its types, gzip-compressed, "
                  "and nothing else", unit_serves_page)

    def at(*parts):
        return os.path.join(root, "usr", "share", *parts)

    def desktop_entry():
        path = at("applications", APP_ID + ".desktop")
        r = run("desktop-file-validate", path)
        expect(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate: %s%s" % (r.stdout, r.stderr))
        lines = open(path).read().splitlines()
        for want in ("Exec=/usr/games/sk", "Terminal=false", "Icon=" + APP_ID, "StartupWMClass=" + APP_ID):
            expect(want in lines, "the desktop entry has no %r" % want)

    results.check("the desktop entry: named by the id, no terminal, passes desktop-file-validate", desktop_entry)

    def metainfo():
        path = at("metainfo", APP_ID + ".metainfo.xml")
        r = run("appstreamcli", "validate", "--pedantic", "--no-net", path)
        said = [l for l in r.stdout.splitlines() if l[:3] in ("E: ", "W: ", "I: ", "P: ")]
        expect(r.returncode == 0 and not said, "appstreamcli validate --pedantic:\n%s%s" % (r.stdout, r.stderr))
        text = open(path).read()
        for want in ("<id>%s</id>" % APP_ID, '<launchable type="desktop-id">%s.desktop</launchable>' % APP_ID,
                     "<project_license>GPL-2.0-or-later</project_license>", "<content_rating",
                     "<category>Game</category>", "<control>gamepad</control>", "<screenshot "):
            expect(want in text, "the metadata has no %r" % want)

    results.check("the AppStream metadata: the id, the licence, passes appstreamcli validate --pedantic", metainfo)

    def icons():
        expect(os.path.exists(at("icons", "hicolor", "scalable", "apps", APP_ID + ".svg")), "no scalable icon")
        pngs = glob.glob(at("icons", "hicolor", "*", "apps", APP_ID + ".png"))
        expect(pngs, "no PNG icons")
        for png in pngs:
            with open(png, "rb") as f:
                head = f.read(24)
            w, h = struct.unpack(">II", head[16:24])
            folder = os.path.basename(os.path.dirname(os.path.dirname(png)))
            expect(head[:8] == b"\x89PNG\r\n\x1a\n" and folder == "%dx%d" % (w, h), "%s is %dx%d" % (png, w, h))

    results.check("the icons: scalable and PNGs of the sizes their folders say", icons)

    def manual_and_copyright():
        with gzip.open(at("man", "man6", "sk.6.gz"), "rt") as f:
            page = f.read()
        for section in (".SH OPTIONS", ".SH FILES", ".SH ENVIRONMENT"):
            expect(section in page, "the manual page has no %s" % section)
        copyright_text = open(at("doc", "stezkovka", "copyright")).read()
        expect("GPL-2.0-or-later" in copyright_text and "/usr/share/common-licenses/GPL-2" in copyright_text,
               "the copyright file does not give the licence")
        expect(os.path.exists(at("doc", "stezkovka", "changelog.gz")), "no changelog")

    results.check("the manual page sk(6), the copyright file and the changelog", manual_and_copyright)
    shutil.rmtree(root, ignore_errors=True)
    return results.finish()


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print("usage: %s BUILD-DIR SOURCE-DIR HOMEPAGE CONTACT" % sys.argv[0])
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
