#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A reader of recording files written from docs/replay-format.md alone, in another
language than the program, to show that the document says all a reader needs.

    skr_reader.py FILE...            prints each file's records, one a line
    skr_reader.py --summary FILE...  prints what the file holds, as sk-replay --summary
                                     would count it (see check_reader.py)

It checks what the document says the program's reader checks (header, every record's
fields and ranges, their order, the limits); a file it refuses gets one line
"FILE: reason" and exit status 2."""

import struct
import sys

MAGIC = b"SKREC\r\n\x1a"
MAX_FILE = 16 << 20
MAX_POLLS = 1 << 30
MAX_MATCHES = 1 << 20
MAX_WAIT_MS = 60000
MAX_BODY = 4096
MAX_WAITS = 1 << 20
MAX_WAIT_LENGTH = 65535
THIS_PLAYER = 2
RULES_VERSION = 1  # the game's rules version today (the document's "Header")
END_REASONS = {1: "exit", 2: "ctrl-break", 3: "signal", 4: "window closed", 5: "display lost"}
STATE_POINTS = {1: "round end", 2: "ticks", 3: "end"}


class Refused(Exception):
    pass


class Cut(Exception):
    """A record runs past the end of the file."""


class Reader:
    def __init__(self, data, pos, end=None):
        self.data = data
        self.pos = pos
        self.end = len(data) if end is None else end

    def byte(self):
        if self.pos >= self.end:
            raise Cut()
        b = self.data[self.pos]
        self.pos += 1
        return b

    def take(self, n):
        if self.end - self.pos < n:
            raise Cut()
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def varint(self, limit, what):
        value = 0
        for i in range(10):
            b = self.byte()
            part = b & 0x7F
            if i == 9 and part > 1:
                raise Refused("bad " + what)
            value |= part << (7 * i)
            if not b & 0x80:
                if i > 0 and part == 0:
                    raise Refused("bad " + what + " (not in its shortest form)")
                if value > limit:
                    raise Refused("bad " + what + " (more than %d)" % limit)
                return value
        raise Refused("bad " + what)


def read_header(data, rules_version=None):
    if not data:
        raise Refused("the file is empty")
    if len(data) > MAX_FILE:
        raise Refused("larger than 16 MiB")
    if data[:8] != MAGIC:
        raise Refused("not a recording")
    r = Reader(data, 8)
    try:
        version = r.u16()
        rules = r.u16()
        n = r.byte()
        if n == 0 or n > 32:
            raise Refused("bad header: a game version of %d bytes" % n)
        text = r.take(n)
        if any(c < 0x20 or c > 0x7E for c in text):
            raise Refused("bad header: the game version is not plain text")
        oldest = 1
        if version == 0:
            raise Refused("format version 0")
        if version >= 2:
            oldest = r.u16()
            extra = r.varint(MAX_BODY, "header")
            r.take(extra)
            if oldest < 2 or oldest > version:
                raise Refused("bad header")
        if oldest > THIS_PLAYER:
            raise Refused("format version %d needs a player of format version %d" % (version, oldest))
    except Cut:
        raise Refused("truncated: the header is cut off")
    if rules_version is not None and rules != rules_version:
        raise Refused("rules version %d" % rules)
    return {"version": version, "rules": rules, "game": text.decode(), "oldest": oldest, "size": r.pos}


def read_record(data, pos, version):
    """(record as a dict, next position)."""
    r = Reader(data, pos)
    t = r.byte()
    if version >= 2 and t >= 8:
        length = r.varint(MAX_BODY, "record length")
        body = Reader(data, r.pos, r.pos + length)
        if len(data) - r.pos < length:
            raise Cut()
        after = r.pos + length
        try:
            if t == 8:
                reason, place = body.byte(), body.byte()
                waits = body.varint(MAX_WAITS, "end mark")
                into = body.varint(MAX_WAIT_LENGTH, "end mark")
                if reason not in END_REASONS or place not in (0, 1) or (place == 0 and into) or \
                        (place == 1 and waits == 0):
                    raise Refused("bad end mark")
                return {"type": "end", "reason": END_REASONS[reason], "in_wait": place == 1, "waits": waits,
                        "into_ms": into}, after
            if t == 9:
                point = body.byte()
                if point not in STATE_POINTS:
                    raise Refused("bad state record")
                match = body.varint(MAX_MATCHES, "state record")
                rnd = body.varint(MAX_POLLS, "state record")
                tick = body.varint(MAX_POLLS, "state record")
                h = struct.unpack("<Q", body.take(8))[0]
                return {"type": "state", "point": STATE_POINTS[point], "match": match, "round": rnd,
                        "tick": tick, "hash": "%016x" % h}, after
            if t == 10:
                code = body.take(length) if length else b""
                if not 1 <= length <= 8 or not all(97 <= c <= 122 for c in code):
                    raise Refused("bad language record")
                return {"type": "language", "code": code.decode()}, after
            if t == 11:
                c = list(body.take(6))
                ranges = [(0, 1), (1, 3), (1, 4), (1, 5), (0, 1), (1, 4)]
                if any(not lo <= v <= hi for v, (lo, hi) in zip(c, ranges)):
                    raise Refused("bad choices record")
                return {"type": "choices", "choices": c}, after
        except Cut:
            raise Refused("bad record: shorter than its fields")
        return {"type": "skipped", "tag": t}, after
    if t == 1:
        n = r.varint(MAX_POLLS, "run of keyboard polls")
        if n == 0:
            raise Refused("bad run of keyboard polls")
        return {"type": "polls", "n": n}, r.pos
    if t == 2:
        return {"type": "poll key"}, r.pos
    if t == 3:
        b = r.byte()
        return {"type": "key", "byte": b, "wait": r.varint(MAX_WAIT_MS, "wait for a key")}, r.pos
    if t == 4:
        return {"type": "clock", "seconds": struct.unpack("<q", r.take(8))[0]}, r.pos
    if t == 5:
        ok, w, h, c = r.byte(), r.u16(), r.u16(), r.byte()
        good = (w == 640 and h in (480, 350) and c in (1, 3, 15)) if ok == 1 else \
            (ok == 0 and w == 0 and h == 0 and c == 0)
        if not good:
            raise Refused("bad display record")
        return {"type": "display", "ok": ok == 1, "width": w, "height": h, "max_colour": c}, r.pos
    if t == 6:
        s = list(r.take(7))
        ranges = [(0, 1), (1, 3), (1, 4), (1, 5), (0, 1), (1, 4), (1, 255)]
        if any(not lo <= v <= hi for v, (lo, hi) in zip(s, ranges)):
            raise Refused("bad match settings")
        return {"type": "match", "settings": s}, r.pos
    if t == 7:
        g, b = r.byte(), r.byte()
        ticks = r.varint(MAX_POLLS, "match outcome")
        if g > 5 or b > 5:
            raise Refused("bad match outcome")
        return {"type": "outcome", "green": g, "blue": b, "ticks": ticks}, r.pos
    if t == 8:
        reason = r.byte()
        if reason not in (1, 2, 3, 4):
            raise Refused("bad end mark")
        return {"type": "end", "reason": END_REASONS[reason]}, r.pos
    raise Refused("unknown record type %d" % t)


def read_file(data, rules_version=None):
    """The header, the records (with their offsets), and where a cut record begins (or None)."""
    head = read_header(data, rules_version)
    version = head["version"]
    pos = head["size"]
    records = []
    polls = matches = 0
    has_display = display_ok = in_match = ended = False
    cut = None
    while pos < len(data):
        if ended:
            raise Refused("more records after the end mark at byte %d" % pos)
        try:
            rec, after = read_record(data, pos, version)
        except Cut:
            if version >= 2:
                cut = pos
                break
            raise Refused("truncated: the record at byte %d is cut off" % pos)
        except Refused as e:
            raise Refused("%s at byte %d" % (e, pos))
        rec["offset"] = pos
        records.append(rec)
        t = rec["type"]
        if t in ("polls", "poll key"):
            polls += rec.get("n", 1)
            if polls > MAX_POLLS:
                raise Refused("more than %d keyboard polls" % MAX_POLLS)
        elif t == "display":
            if has_display or matches:
                raise Refused("a second display record at byte %d" % pos)
            has_display, display_ok = True, rec["ok"]
        elif t == "match":
            if in_match or not display_ok:
                raise Refused("a match that begins out of order at byte %d" % pos)
            matches += 1
            if matches > MAX_MATCHES:
                raise Refused("more than %d matches" % MAX_MATCHES)
            in_match = True
        elif t == "outcome":
            if not in_match:
                raise Refused("a match outcome with no match at byte %d" % pos)
            in_match = False
        elif t == "language":
            if len(records) != 1:
                raise Refused("the language record stands after other records at byte %d" % pos)
        elif t == "choices":
            first = 2 if records[0]["type"] == "language" else 1
            if len(records) != first:
                raise Refused("the choices record stands after other records at byte %d" % pos)
        elif t == "state":
            if rec["match"] > matches:
                raise Refused("a state record of a match not begun at byte %d" % pos)
        elif t == "end":
            ended = True
        pos = after
    return head, records, cut


def summary(data, rules_version=None):
    """The numbers the program's check reports for a file (see check_reader.py)."""
    head, records, cut = read_file(data, rules_version)
    end = [r for r in records if r["type"] == "end"]
    return {
        "version": head["version"],
        "records": len(records),
        "matches": sum(1 for r in records if r["type"] == "match"),
        "polls": sum(r.get("n", 1) for r in records if r["type"] in ("polls", "poll key")),
        "states": sum(1 for r in records if r["type"] == "state"),
        "end": end[0]["reason"] if end else "none",
        "whole_bytes": cut if cut is not None else len(data),
    }


def main(argv):
    summarise = argv[:1] == ["--summary"]
    files = argv[1:] if summarise else argv
    status = 0
    for path in files:
        with open(path, "rb") as f:
            data = f.read(MAX_FILE + 1)
        try:
            if summarise:
                s = summary(data)
                print(path + ": " + " ".join("%s=%s" % (k, s[k]) for k in sorted(s)))
            else:
                head, records, cut = read_file(data)
                print("%s: format %d, rules %d, game %s" % (path, head["version"], head["rules"], head["game"]))
                for r in records:
                    print("  %6d %s" % (r["offset"], " ".join("%s=%s" % (k, v) for k, v in r.items()
                                                            if k != "offset")))
                if cut is not None:
                    print("  cut inside the record at byte %d" % cut)
        except Refused as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            status = 2
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
