#!/usr/bin/env python3
"""Walks a NIFF file (RIFX container, big-endian) and checks its structure, independently of the program's writer.

Checks: every chunk size against its parent, zero pad bytes, chunks at even offsets; the layout RIFX "NIFF" with
LIST "setp" then LIST "data", the data section as pages, systems and staves; the chunk length table's 41 rows;
each chunk's fixed part taken from the file's own length table and its tags filling the rest of the body exactly;
string offsets landing on the start of a NUL-terminated text inside the string table; and nodes that share an ID
other than -1 being chunks of one type. Prints each finding and exits 1 when there is any; with --dump it prints
the tree, one line a chunk, for tests to compare.

Usage: niff-walk.py [--dump] FILE...
"""

import struct
import sys

LENGTH_ROWS = [
    ("acdl", 1, 1), ("altg", 3, 5), ("arpg", 1, 1), ("artc", 2, 2), ("augd", 0, 0), ("barl", 4, 4),
    ("beam", 2, 2), ("chrd", 2, 4), ("clef", 3, 3), ("clt ", -1, -1), ("dynm", 1, 1), ("fing", 1, 1),
    ("fntd", 9, 11), ("glis", 0, 0), ("gtgr", 4, 6), ("hrpn", 1, 1), ("keys", 1, 1), ("lyrc", 3, 5),
    ("nnfo", 14, 14), ("note", 6, 6), ("octv", 5, 7), ("ornm", 2, 2), ("part", 10, 14), ("pghd", 0, 0),
    ("pren", 1, 1), ("pdlp", 1, 1), ("rept", 3, 3), ("rest", 6, 6), ("slur", 0, 0), ("stbl", -1, -1),
    ("stem", 0, 0), ("sthd", 0, 0), ("stfg", 5, 5), ("syhd", 0, 0), ("text", 2, 4), ("tie ", 0, 0),
    ("time", 2, 2), ("tmlo", 2, 2), ("tmpo", 8, 10), ("tmsl", 5, 5), ("tupl", 0, 0),
]

# Offsets of string references inside fixed parts, per chunk id; a reference is 4 bytes wide in 6b files and
# 2 in 6a files, which shifts the fields after it.
def string_fields(cid, width):
    if cid == "part":
        return [2, 2 + width]
    if cid == "fntd":
        return [0]
    if cid == "octv":
        return [3]
    if cid in ("lyrc", "tmpo", "text"):
        return [0]
    return []

TAG_SIZES = {1: 4, 2: 1, 3: 4, 5: 4, 6: 4, 13: 2, 14: 4, 17: 2, 18: 2, 19: 0, 22: 3, 23: 3, 25: 0, 26: 0,
             27: 1, 28: 2, 29: 1, 32: 2, 37: 0, 38: 0, 41: 0, 44: 1, 45: 10, 47: 2, 48: 2}
ID_TAG = 18


class Chunk:
    def __init__(self, cid, offset, size, list_type=None):
        self.cid = cid
        self.offset = offset
        self.size = size
        self.list_type = list_type
        self.children = []
        self.fixed = b""
        self.tags = []
        self.body = b""

    def name(self):
        return self.cid + ("/" + self.list_type if self.list_type else "")


class Walker:
    def __init__(self, data):
        self.data = data
        self.findings = []
        self.lengths = {}
        self.strings = None
        self.width = 4
        self.ids = {}

    def find(self, text):
        self.findings.append(text)

    def fourcc(self, at):
        return self.data[at:at + 4].decode("latin-1")

    def read_chunk(self, at, end):
        """The chunk at `at`, which must end by `end`; None when it does not fit."""
        if at % 2:
            self.find("chunk at odd offset %d" % at)
        if at + 8 > end:
            self.find("chunk header at %d runs past its parent (ends %d)" % (at, end))
            return None, end
        cid = self.fourcc(at)
        (size,) = struct.unpack_from(">I", self.data, at + 4)
        stop = at + 8 + size
        if stop > end:
            self.find("chunk %r at %d: size %d runs past its parent (ends %d)" % (cid, at, size, end))
            return None, end
        if size & 1:
            if stop + 1 > end:
                self.find("chunk %r at %d: its pad byte runs past its parent" % (cid, at))
                return None, end
            if self.data[stop] != 0:
                self.find("chunk %r at %d: pad byte %d" % (cid, at, self.data[stop]))
            stop += 1
        c = Chunk(cid, at, size)
        c.body = self.data[at + 8:at + 8 + size]
        if cid in ("LIST", "RIFX"):
            if size < 4:
                self.find("list at %d shorter than its type" % at)
                return c, stop
            c.list_type = self.fourcc(at + 8)
            pos = at + 12
            body_end = at + 8 + size
            while pos < body_end:
                child, pos = self.read_chunk(pos, body_end)
                if child is None:
                    break
                c.children.append(child)
        return c, stop

    def check_length_table(self, table):
        if table.size != 8 * len(LENGTH_ROWS):
            self.find("length table of %d bytes, not %d rows" % (table.size, len(LENGTH_ROWS)))
        rows = [(table.body[i:i + 4].decode("latin-1"), struct.unpack_from(">i", table.body, i + 4)[0])
                for i in range(0, len(table.body) - 7, 8)]
        for cid, length in rows:
            self.lengths[cid] = length
        part = self.lengths.get("part")
        column = 2 if part == 14 else 1
        self.width = 4 if part == 14 else 2
        if part not in (10, 14):
            self.find("length table: part row %r gives no string width" % part)
        expected = [(cid, row[column]) for row in LENGTH_ROWS for cid in [row[0]]]
        for k, (want, got) in enumerate(zip(expected, rows)):
            if want != got:
                self.find("length table row %d: %r, expected %r" % (k + 1, got, want))

    def split_body(self, c):
        length = self.lengths.get(c.cid)
        if length is None or length < 0:
            return
        if length > c.size:
            self.find("chunk %r at %d: body %d shorter than its fixed part %d" % (c.cid, c.offset, c.size, length))
            return
        c.fixed = c.body[:length]
        pos = length
        while pos < c.size:
            if pos + 2 > c.size:
                self.find("chunk %r at %d: tag header past the body" % (c.cid, c.offset))
                return
            tid, n = c.body[pos], c.body[pos + 1]
            stop = pos + 2 + n + (n & 1)
            if stop > c.size:
                self.find("chunk %r at %d: tag %d of %d bytes overruns the body" % (c.cid, c.offset, tid, n))
                return
            if n & 1 and c.body[pos + 2 + n] != 0:
                self.find("chunk %r at %d: tag %d pad byte not 0" % (c.cid, c.offset, tid))
            if tid in TAG_SIZES and TAG_SIZES[tid] != n:
                self.find("chunk %r at %d: tag %d of size %d, expected %d" % (c.cid, c.offset, tid, n,
                                                                            TAG_SIZES[tid]))
            c.tags.append((tid, c.body[pos + 2:pos + 2 + n]))
            pos = stop

    def text_at(self, c, field):
        raw = c.fixed[field:field + self.width]
        if len(raw) < self.width:
            self.find("chunk %r at %d: string reference past its fixed part" % (c.cid, c.offset))
            return None
        value = struct.unpack(">i" if self.width == 4 else ">h", raw)[0]
        if value == -1:
            return None
        table = self.strings if self.strings is not None else b""
        if value < 0 or value >= len(table):
            self.find("chunk %r at %d: string offset %d outside the string table (%d bytes)" %
                      (c.cid, c.offset, value, len(table)))
            return None
        if value > 0 and table[value - 1] != 0:
            self.find("chunk %r at %d: string offset %d inside a text" % (c.cid, c.offset, value))
        end = table.find(b"\0", value)
        if end < 0:
            self.find("chunk %r at %d: text at %d has no NUL" % (c.cid, c.offset, value))
            return None
        return table[value:end].decode("latin-1")

    def check_fields(self, c, path):
        self.split_body(c)
        for field in string_fields(c.cid, self.width):
            self.text_at(c, field)
        for tid, data in c.tags:
            if tid == ID_TAG and len(data) == 2 and c.cid != "sthd":  # a staff header's ID numbers its staff
                value = struct.unpack(">h", data)[0]
                if value != -1:
                    seen = self.ids.setdefault(value, c.cid)
                    if seen != c.cid:
                        self.find("ID %d on a %r and a %r (%s)" % (value, seen, c.cid, path))

    def walk(self):
        data = self.data
        if len(data) < 12 or data[:4] != b"RIFX":
            self.find("not a RIFX file")
            return None
        (size,) = struct.unpack_from(">I", data, 4)
        if 8 + size + (size & 1) != len(data):
            self.find("RIFX size %d does not match the file length %d" % (size, len(data)))
        root, _ = self.read_chunk(0, len(data))
        if root is None:
            return None
        if root.list_type != "NIFF":
            self.find("form type %r" % root.list_type)
        kinds = [ch.name() for ch in root.children]
        if kinds != ["LIST/setp", "LIST/data"]:
            self.find("RIFX holds %r, not LIST setp then LIST data" % kinds)
            return root
        setup, section = root.children
        for ch in setup.children:
            if ch.cid == "clt ":
                self.check_length_table(ch)
            elif ch.cid == "stbl":
                self.strings = ch.body
        if not self.lengths:
            self.find("no chunk length table")
        for ch in setup.children:
            self.check_tree(ch, "setp")
        for page in section.children:
            if page.name() != "LIST/page":
                self.find("data section holds %r" % page.name())
                continue
            self.expect_first(page, "pghd")
            for system in page.children[1:]:
                if system.name() != "LIST/syst":
                    self.find("page holds %r" % system.name())
                    continue
                self.expect_first(system, "syhd")
                for staff in system.children[1:]:
                    if staff.name() == "LIST/grup":
                        continue
                    if staff.name() != "LIST/staf":
                        self.find("system holds %r" % staff.name())
                        continue
                    self.expect_first(staff, "sthd")
            self.check_tree(page, "data")
        return root

    def expect_first(self, c, cid):
        if not c.children or c.children[0].cid != cid:
            self.find("%s does not start with %r" % (c.name(), cid))

    def check_tree(self, c, path):
        if c.list_type:
            for ch in c.children:
                self.check_tree(ch, path + "/" + c.list_type)
        elif c.cid not in ("clt ", "stbl") and not c.cid.startswith("I"):
            if c.cid not in self.lengths:
                self.find("chunk %r not in the length table" % c.cid)
            else:
                self.check_fields(c, path)

    def dump(self, c, depth, out):
        pad = "  " * depth
        if c.list_type:
            out.append("%s%s %s" % (pad, c.cid, c.list_type))
            for ch in c.children:
                self.dump(ch, depth + 1, out)
            return
        if c.cid == "clt ":
            out.append("%sclt  rows=%d" % (pad, c.size // 8))
            return
        if c.cid == "stbl":
            texts = c.body.split(b"\0")[:-1]
            out.append("%sstbl %s" % (pad, " ".join(repr(t.decode("latin-1")) for t in texts)))
            return
        if c.cid.startswith("I"):
            out.append("%s%s %r" % (pad, c.cid, c.body.split(b"\0")[0].decode("latin-1")))
            return
        line = "%s%s" % (pad, c.cid)
        if c.fixed:
            line += " [" + c.fixed.hex() + "]"
        texts = [self.text_at(c, f) for f in string_fields(c.cid, self.width)]
        if texts:
            line += " " + " ".join("-" if t is None else repr(t) for t in texts)
        for tid, data in c.tags:
            line += " %d:%s" % (tid, data.hex())
        out.append(line)


def main(argv):
    dump = "--dump" in argv
    files = [a for a in argv if a != "--dump"]
    if not files:
        print(__doc__)
        return 2
    failed = False
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        walker = Walker(data)
        root = walker.walk()
        for finding in walker.findings:
            print("%s: finding: %s" % (path, finding))
        failed = failed or bool(walker.findings)
        if dump and root is not None:
            out = []
            walker.dump(root, 0, out)
            print("\n".join(out))
        elif not walker.findings:
            print("%s: ok" % path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
