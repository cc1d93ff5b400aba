# SPDX-License-Identifier: GPL-2.0-or-later
"""Three test hosts in network namespaces of their own (the server, the host player, the
guest player) on one bridge, each player's link delayed (with jitter) and lossy through
Debian's vde_switch and wirefilter, both ways. Root only; everything made is taken away
again on exit, and only the processes started here are ended, by their ids. The network
play's benchmark (bench/net_pace.py) and its end-to-end tests share it; each user names
its own namespaces and subnet, so that a benchmark and a test can run at once, and
the process's id goes into every name.

    with Link(delay_ms=10, jitter_ms=2.5, loss_percent=0.5) as net:
        subprocess.Popen(net.command("server", [...])); net.address("server")
        net.partition("guest"); net.heal("guest")

A player's round trip to the server is twice its link's delay; player to player through
the server, four times."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

HOSTS = {"server": 1, "host": 2, "guest": 3}
# The nftables table a partition puts in a player's namespace.
PARTITION_TABLE = "sk_partition"


def _ip(*args, check=True):
    return subprocess.run(["ip"] + list(args), check=check, capture_output=True, text=True, timeout=10)


def missing():
    """Why the links cannot be made here (not root, a tool missing), or None."""
    if os.geteuid() != 0:
        return "network namespaces need root"
    for tool in ("ip", "vde_switch", "wirefilter", "nft"):
        if not shutil.which(tool) and not os.path.exists("/usr/sbin/" + tool):
            return "%s is not installed (tools/deps.sh test installs it)" % tool
    return None


class Link:
    def __init__(self, delay_ms, jitter_ms=0.0, loss_percent=0.0, prefix="skb", subnet="10.231.7."):
        # The process's own names too, so that two runs of one test on a machine do not
        # take each other's bridge and namespaces (interface names hold 15 characters).
        self.prefix = "%s%04x" % (prefix, os.getpid() & 0xffff)
        self.subnet = subnet
        self.delay_ms = delay_ms
        self.jitter_ms = jitter_ms
        self.loss = loss_percent
        self.tmp = tempfile.mkdtemp(prefix="sk-netns-")
        self.procs = []
        self.vde_pids = []
        self.bridges = []
        self.links = []

    def ns(self, name):
        return "%s-%s" % (self.prefix, name)

    def address(self, name):
        return self.subnet + str(HOSTS[name])

    def command(self, name, argv):
        return ["ip", "netns", "exec", self.ns(name)] + list(argv)

    def _nft(self, name, script):
        subprocess.run(self.command(name, ["nft", "-f", "-"]), input=script, check=True, capture_output=True,
                       text=True, timeout=10)

    def partition(self, name, how="drop"):
        """Nothing in or out of the player's namespace any more (its own loopback aside):
        `drop` is a network gone quiet, `reset` ends its connections at once (a TCP reset
        to each outgoing segment)."""
        verdict = "drop" if how == "drop" else "meta l4proto tcp reject with tcp reset; drop"
        self._nft(name, "table inet %s {\n"
                        " chain in { type filter hook input priority 0; policy accept; iif lo accept; drop; }\n"
                        " chain out { type filter hook output priority 0; policy accept; oif lo accept; %s; }\n"
                        "}\n" % (PARTITION_TABLE, verdict))

    def heal(self, name):
        self._nft(name, "delete table inet %s\n" % PARTITION_TABLE)

    def __enter__(self):
        try:
            self._build()
        except BaseException:
            self.__exit__()
            raise
        return self

    def _build(self):
        prefix = self.prefix
        br = prefix + "-br"
        _ip("link", "add", br, "type", "bridge")
        self.bridges.append(br)
        _ip("link", "set", br, "up")
        for name, n in HOSTS.items():
            ns = self.ns(name)
            _ip("netns", "add", ns)
            inside, outside = "%s%d-in" % (prefix, n), "%s%d-out" % (prefix, n)
            _ip("link", "add", inside, "type", "veth", "peer", "name", outside)
            self.links.append(outside)
            _ip("link", "set", inside, "netns", ns)
            _ip("-n", ns, "addr", "add", self.address(name) + "/24", "dev", inside)
            _ip("-n", ns, "link", "set", inside, "up")
            _ip("-n", ns, "link", "set", "lo", "up")
            if name == "server" or (self.delay_ms == 0 and self.loss == 0):
                _ip("link", "set", outside, "master", br)
            else:
                # outside -- own bridge -- tap A == vde_switch == wirefilter == tap B -- br
                own = "%s%d-br" % (prefix, n)
                tap_a, tap_b = "%s%d-ta" % (prefix, n), "%s%d-tb" % (prefix, n)
                _ip("link", "add", own, "type", "bridge")
                self.bridges.append(own)
                for tap in (tap_a, tap_b):
                    _ip("tuntap", "add", tap, "mode", "tap")
                    self.links.append(tap)
                    _ip("link", "set", tap, "up")
                _ip("link", "set", own, "up")
                _ip("link", "set", outside, "master", own)
                _ip("link", "set", tap_a, "master", own)
                _ip("link", "set", tap_b, "master", br)
                sock = os.path.join(self.tmp, "vde%d" % n)
                pidfile = os.path.join(self.tmp, "vde%d.pid" % n)
                with open(os.devnull) as null_in, open(os.path.join(self.tmp, "vde%d.log" % n), "w") as log:
                    subprocess.run(["vde_switch", "--daemon", "--hub", "--tap", tap_a, "--sock", sock,
                                    "--pidfile", pidfile], stdin=null_in, stdout=log, stderr=log, check=True,
                                   timeout=10)
                pid = ""
                for _ in range(250):  # the daemon writes its id a moment after it forked
                    if os.path.exists(pidfile):
                        pid = open(pidfile).read().strip()
                        if pid:
                            break
                    time.sleep(0.02)
                self.vde_pids.append(int(pid))
                spec = "%g+%g" % (self.delay_ms, self.jitter_ms) if self.jitter_ms else "%g" % self.delay_ms
                filt = "wirefilter -v %s:tap://%s -d %s" % (sock, tap_b, spec)
                if self.loss:
                    filt += " -l %g" % self.loss
                # wirefilter quits when its standard input ends: a sleep holds it open.
                self.procs.append(subprocess.Popen(["sh", "-c", "sleep infinity | " + filt], stdin=subprocess.DEVNULL,
                                                   stdout=open(os.path.join(self.tmp, "wf%d.log" % n), "w"),
                                                   stderr=subprocess.STDOUT, start_new_session=True))
            _ip("link", "set", outside, "up")
        time.sleep(1.0)  # the bridges forward once their ports are up

    def __exit__(self, *exc):
        for p in self.procs:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except OSError:
                pass
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
        for pid in self.vde_pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        for link in self.links:
            _ip("link", "del", link, check=False)
        for br in self.bridges:
            _ip("link", "del", br, check=False)
        for name in HOSTS:
            _ip("netns", "del", self.ns(name), check=False)
        return False
