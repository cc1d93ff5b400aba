# SPDX-License-Identifier: GPL-2.0-or-later
"""sk-server's systemd unit, checked without starting it: systemd-analyze verify finds
nothing wrong, and its offline security review rates it well sandboxed.
Usage: test_server_unit.py SK_SERVER UNIT_TEMPLATE"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# systemd-analyze's exposure, 0 (locked down) to 10; "OK" is below 2.
MAX_EXPOSURE = 2.0


def main():
    binary, template = sys.argv[1], sys.argv[2]
    if not shutil.which("systemd-analyze"):
        print("systemd-analyze is not installed: nothing to check here")
        return 0
    with open(template) as f:
        text = f.read()
    with tempfile.TemporaryDirectory() as d:
        unit = os.path.join(d, "sk-server.service")
        # As an install that has a page writes it (the stricter case: one more argument).
        text = text.replace("@SK_SERVER_PATH@", os.path.abspath(binary)).replace("@SK_SERVER_PAGE_OPTION@",
                                                                                 " --page " + d)
        if "@" in text.replace("=@", "=").replace("~@", "~"):
            print("the template names a value the test does not fill in")
            return 1
        with open(unit, "w") as f:
            f.write(text)
        # The manual page is checked by its own test; here it is not installed yet.
        r = subprocess.run(["systemd-analyze", "verify", "--man=no", unit], capture_output=True, text=True)
        if r.returncode != 0 or r.stderr.strip():
            print(f"systemd-analyze verify: {r.returncode}\n{r.stdout}{r.stderr}")
            return 1
        r = subprocess.run(["systemd-analyze", "security", "--offline=yes", "--no-pager", unit],
                           capture_output=True, text=True)
        m = re.search(r"Overall exposure level for sk-server.service: ([0-9.]+)", r.stdout)
        if not m:
            print(f"no exposure level in:\n{r.stdout}{r.stderr}")
            return 1
        exposure = float(m.group(1))
        print(f"exposure {exposure} (at most {MAX_EXPOSURE})")
        for must in ("DynamicUser=yes", "NoNewPrivileges=yes", "ProtectSystem=strict", "CapabilityBoundingSet=\n",
                     "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX", "SystemCallFilter=@system-service",
                     "MemoryMax="):
            if must not in text:
                print(f"the unit lacks {must!r}")
                return 1
        if exposure > MAX_EXPOSURE:
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
