#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Debian package: built with `cmake --build BUILD --target package`, checked by
lintian (no errors), its dependencies found from the libraries sk links, unpacked with
dpkg -x into a scratch root, where the installed sk runs and the desktop entry, the
icons, the metadata, the manual page and the copyright file stand where they belong and
pass their validators.

Usage: test_package.py BUILD-DIR. Exit status 0 when every check passed."""

import glob
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import sklib  # noqa: E402

APP_ID = "cz.stezkovka.Stezkovka"


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def run(*cmd, **kw):
    return subprocess.run(list(cmd), capture_output=True, text=True, timeout=kw.pop("timeout", 300), **kw)


def main(build):
    results = sklib.Results()
    state = {}
    root = tempfile.mkdtemp(prefix="sk-package-")

    def built():
        for old in glob.glob(os.path.join(build, "stezkovka_*.deb")):
            os.remove(old)
        r = run("cmake", "--build", build, "--target", "package")
        expect(r.returncode == 0, "the package target failed:\n%s%s" % (r.stdout[-3000:], r.stderr[-3000:]))
        debs = glob.glob(os.path.join(build, "stezkovka_*.deb"))
        expect(len(debs) == 1, "packages built: %s" % debs)
        state["deb"] = debs[0]
        print("     %s" % os.path.basename(debs[0]))

    results.check("cmake --build BUILD --target package makes a .deb", built)
    if "deb" not in state:
        return results.finish()
    deb = state["deb"]

    def lintian_no_errors():
        r = run("lintian", "--fail-on", "error", deb)
        tags = [l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:", "I:", "P:")]
        for line in tags:
            print("     %s" % line)
        expect(r.returncode == 0 and not any(l.startswith("E:") for l in tags),
               "lintian (exit %d):\n%s%s" % (r.returncode, r.stdout, r.stderr))

    results.check("lintian reports no errors", lintian_no_errors)

    def control_fields():
        fields = {}
        for name in ("Package", "Section", "Depends", "Version"):
            fields[name] = run("dpkg-deb", "-f", deb, name).stdout.strip()
        print("     Depends: %s" % fields["Depends"])
        expect(fields["Package"] == "stezkovka" and fields["Section"] == "games", "fields %s" % fields)
        # From dpkg-shlibdeps: the libraries sk links.
        for lib in ("libsdl2-2.0-0", "libc6", "libstdc++6"):
            expect(lib in fields["Depends"], "%s is not among the dependencies" % lib)

    results.check("games section, dependencies from the shared libraries sk links", control_fields)

    def unpacked_runs():
        r = run("dpkg", "-x", deb, root)
        expect(r.returncode == 0, "dpkg -x failed: %s" % r.stderr)
        sk = os.path.join(root, "usr", "games", "sk")
        expect(os.access(sk, os.X_OK), "no executable usr/games/sk")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        r = run(sk, "--version", env=env, stdin=subprocess.DEVNULL, timeout=10)
        expect(r.returncode == 0 and r.stdout == "STEZKOVKA+ 2.0\n", "sk --version: %d %r %r"
               % (r.returncode, r.stdout, r.stderr))
        state["root"] = root

    results.check("dpkg -x into a scratch root: the installed sk --version runs", unpacked_runs)
    if "root" not in state:
        shutil.rmtree(root, ignore_errors=True)
        return results.finish()

    def at(*parts):
        return os.path.join(root, "usr", "share", *parts)

    def desktop_entry():
        path = at("applications", APP_ID + ".desktop")
        r = run("desktop-file-validate", path)
        expect(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate: %s%s" % (r.stdout, r.stderr))
        lines = open(path).read().splitlines()
        for want in ("Exec=sk", "Terminal=false", "Icon=" + APP_ID, "StartupWMClass=" + APP_ID):
            expect(want in lines, "the desktop entry has no %r" % want)

    results.check("the desktop entry: named by the id, no terminal, passes desktop-file-validate", desktop_entry)

    def metainfo():
        path = at("metainfo", APP_ID + ".metainfo.xml")
        r = run("appstreamcli", "validate", "--no-net", path)
        expect(r.returncode == 0, "appstreamcli validate:\n%s%s" % (r.stdout, r.stderr))
        text = open(path).read()
        for want in ("<id>%s</id>" % APP_ID, '<launchable type="desktop-id">%s.desktop</launchable>' % APP_ID,
                     "<project_license>GPL-2.0-or-later</project_license>", "<content_rating",
                     "<category>Game</category>"):
            expect(want in text, "the metadata has no %r" % want)

    results.check("the AppStream metadata: the id, the licence, passes appstreamcli validate", metainfo)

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
    if len(sys.argv) != 2:
        print("usage: %s BUILD-DIR" % sys.argv[0])
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
