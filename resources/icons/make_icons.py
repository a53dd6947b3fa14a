#!/usr/bin/env python3
"""Writes the program's 16 x 16 icons as <id>.png into this folder.

Every picture is drawn here from simple shapes and small pixel maps, with nothing but
the standard library (zlib and struct for the PNG). The output is the same on every run,
so the checked-in files can be compared with a fresh run:

    python3 resources/icons/make_icons.py            # rewrite the files
    python3 resources/icons/make_icons.py --check    # exit 1 when a file differs
"""

import os
import struct
import sys
import zlib

SIZE = 16
CLEAR = (0, 0, 0, 0)

# The palette of the pixel maps; "." is transparent.
PALETTE = {
    "k": (40, 40, 40, 255),      # outline
    "g": (120, 120, 120, 255),   # grey
    "l": (200, 200, 200, 255),   # light grey
    "w": (255, 255, 255, 255),   # white
    "b": (47, 93, 138, 255),     # blue
    "c": (90, 160, 220, 255),    # light blue
    "r": (200, 40, 40, 255),     # red
    "o": (235, 140, 30, 255),    # orange
    "y": (245, 205, 60, 255),    # yellow
    "G": (50, 150, 60, 255),     # green
    "p": (130, 70, 160, 255),    # purple
    "t": (40, 140, 140, 255),    # teal
    "n": (150, 100, 50, 255),    # brown
    "s": (235, 225, 200, 255),   # paper of files outside the project
}


class Icon:
    def __init__(self):
        self.px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def set(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y0, colour)
            self.set(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.set(x0, y, colour)
            self.set(x1, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def sprite(self, x0, y0, rows):
        """Lays a pixel map over the icon; "." leaves the pixel as it is."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != ".":
                    self.set(x0 + dx, y0 + dy, PALETTE[ch])

    def png(self):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


# ---- Shapes ----

def page(icon, paper="w", edge="k", text="g", dashed=False):
    """A sheet with a folded top-right corner and lines of text."""
    p, e = PALETTE[paper], PALETTE[edge]
    for y in range(2, 14):
        for x in range(3, 13):
            if x - 10 < y - 1:  # below the fold's diagonal
                icon.set(x, y, p)
    edges = [(x, 1) for x in range(2, 11)] + [(10 + i, 1 + i) for i in range(4)]
    edges += [(2, y) for y in range(1, 15)] + [(13, y) for y in range(4, 15)] + [(x, 14) for x in range(2, 14)]
    for x, y in edges:
        if not dashed or (x + y) % 2 == 0:
            icon.set(x, y, e)
    for x, y in [(10, 2), (10, 3), (10, 4), (11, 4), (12, 4)]:  # the folded-over flap
        icon.set(x, y, e)
    icon.set(11, 3, PALETTE["l"])
    if text:
        t = PALETTE[text]
        for y in (6, 8, 10, 12):
            icon.line(4, y, 11 if y != 12 else 8, y, t)


def band(icon, colour):
    """A coloured heading across the top of a page."""
    icon.fill(3, 2, 9, 4, PALETTE[colour])


BADGES = {
    # 7 x 7 marks laid over the bottom-right corner of a page.
    "pencil": ["....kk.", "...kyyk", "..kyyk.", ".kyyk..", "kwyk...", "kkk....", "......."],
    "disk": ["kkkkkkk", "kbwwwbk", "kbwwwbk", "kbbbbbk", "kbkkkbk", "kbkwkbk", "kkkkkkk"],
    "cross": ["r.....r", ".r...r.", "..r.r..", "...r...", "..r.r..", ".r...r.", "r.....r"],
    "tag": [".......", "..p.p..", ".p...p.", "p.....p", ".p...p.", "..p.p..", "......."],
    "funnel": ["ooooooo", ".ooooo.", "..ooo..", "...o...", "...o...", "...o...", "......."],
    "dot": ["..kkk..", ".kxxxk.", "kxxxxxk", "kxxxxxk", "kxxxxxk", ".kxxxk.", "..kkk.."],
    "arrow": ["..kkkkk", "...xxxk", "..xxxxk", ".xxx.xk", "xxx..xk", "xx....k", "......."],
    "plus": ["..kkk..", "..kGk..", "kkkGkkk", "kGGGGGk", "kkkGkkk", "..kGk..", "..kkk.."],
    "star": ["...y...", "...y...", "yyyyyyy", ".yyyyy.", "..yyy..", ".yy.yy.", "y.....y"],
    "import": ["..GGG..", "..GGG..", "..GGG..", "GGGGGGG", ".GGGGG.", "..GGG..", "...G..."],
    "up": ["...G...", "..GGG..", ".GGGGG.", "GGGGGGG", "..GGG..", "..GGG..", "..GGG.."],
    "check": ["......G", ".....GG", "G...GG.", "GG.GG..", ".GGG...", "..G....", "......."],
    "hash": [".b..b..", "bbbbbbb", ".b..b..", ".b..b..", "bbbbbbb", ".b..b..", "......."],
    "link": ["..kk...", ".k..k..", ".k..kk.", "..kk..k", "...k..k", "....kk.", "......."],
}


def badge(icon, name, colour=None, x=9, y=9):
    rows = BADGES[name]
    if colour:
        rows = [r.replace("x", colour) for r in rows]
    icon.sprite(x, y, rows)


def folder(icon, body="y", edge="n"):
    b, e = PALETTE[body], PALETTE[edge]
    icon.fill(1, 4, 14, 13, b)
    icon.frame(1, 4, 14, 13, e)
    icon.fill(2, 2, 6, 3, b)
    icon.line(1, 3, 2, 2, e)
    icon.line(2, 2, 6, 2, e)
    icon.line(6, 2, 7, 3, e)
    icon.line(7, 4, 14, 4, e)
    icon.line(2, 5, 13, 5, PALETTE["w"])


def binder(icon, cover):
    c = PALETTE[cover]
    icon.fill(3, 1, 13, 14, c)
    icon.frame(3, 1, 13, 14, PALETTE["k"])
    icon.fill(4, 2, 5, 13, PALETTE["k"])  # the spine
    for y in (3, 7, 11):
        icon.set(4, y, PALETTE["l"])
    icon.fill(7, 4, 11, 6, PALETTE["w"])  # the label
    icon.frame(7, 4, 11, 6, PALETTE["k"])


def book(icon, open_):
    if open_:
        icon.sprite(0, 3, [
            "..kkkk....kkkk..",
            ".kwwwwk..kwwwwk.",
            "kwggwwwkkwwggwwk",
            "kwwwwwwkkwwwwwwk",
            "kwggwwwkkwwggwwk",
            "kwwwwwwkkwwwwwwk",
            "kwggwwwkkwwggwwk",
            "kwwwwwwkkwwwwwwk",
            "kkkkkkkbbkkkkkkk",
            ".......bb.......",
        ])
    else:
        icon.fill(3, 2, 12, 13, PALETTE["b"])
        icon.frame(3, 2, 12, 13, PALETTE["k"])
        icon.fill(4, 12, 12, 13, PALETTE["w"])
        icon.line(3, 12, 12, 12, PALETTE["k"])
        icon.fill(6, 4, 10, 5, PALETTE["c"])


def circle(icon, colour, glyph):
    ring = [
        ".....kkkkkk.....",
        "...kkxxxxxxkk...",
        "..kxxxxxxxxxxk..",
        ".kxxxxxxxxxxxxk.",
        ".kxxxxxxxxxxxxk.",
        "kxxxxxxxxxxxxxxk",
        "kxxxxxxxxxxxxxxk",
        "kxxxxxxxxxxxxxxk",
        "kxxxxxxxxxxxxxxk",
        "kxxxxxxxxxxxxxxk",
        "kxxxxxxxxxxxxxxk",
        ".kxxxxxxxxxxxxk.",
        ".kxxxxxxxxxxxxk.",
        "..kxxxxxxxxxxk..",
        "...kkxxxxxxkk...",
        ".....kkkkkk.....",
    ]
    icon.sprite(0, 0, [r.replace("x", colour) for r in ring])
    icon.sprite(5, 3, glyph)


QUESTION = [".www..", "w...w.", "....w.", "...w..", "..w...", "..w...", "......", "..w...", "..w..."]


def gear(icon):
    icon.sprite(0, 0, [
        "......kkkk......",
        "......kggk......",
        "..kk..kggk..kk..",
        "..kgkkkggkkkgk..",
        "...kggggggggk...",
        "...kggkkkkggk...",
        "kkkkggk..kggkkkk",
        "kggggk....kggggk",
        "kggggk....kggggk",
        "kkkkggk..kggkkkk",
        "...kggkkkkggk...",
        "...kggggggggk...",
        "..kgkkkggkkkgk..",
        "..kk..kggk..kk..",
        "......kggk......",
        "......kkkk......",
    ])


def numbered_list(icon):
    icon.fill(1, 1, 14, 14, PALETTE["w"])
    icon.frame(1, 1, 14, 14, PALETTE["k"])
    for y in (3, 6, 9, 12):
        icon.fill(3, y, 4, y + 1, PALETTE["b"])
        icon.line(6, y, 12, y, PALETTE["g"])
        icon.line(6, y + 1, 10, y + 1, PALETTE["l"])


def program_icon(icon):
    icon.fill(0, 0, 15, 15, PALETTE["b"])
    for x, y in ((0, 0), (15, 0), (0, 15), (15, 15)):
        icon.set(x, y, CLEAR)
    icon.fill(3, 2, 12, 13, PALETTE["w"])
    for y in (4, 6, 8):
        icon.line(5, y, 10, y, PALETTE["g"])
    # A set square over the sheet's lower corner.
    for i in range(7):
        icon.line(2, 14 - i, 2 + i, 14 - i, PALETTE["o"])
    icon.line(2, 8, 8, 14, PALETTE["k"])
    icon.line(2, 8, 2, 14, PALETTE["k"])
    icon.line(2, 14, 8, 14, PALETTE["k"])


def overlay(icon, where, rows):
    """An overlay image: a small mark in one corner, the rest transparent."""
    x, y = {"bl": (0, 16 - len(rows)), "tl": (0, 0), "br": (16 - len(rows[0]), 16 - len(rows))}[where]
    icon.sprite(x, y, rows)


# ---- The icons, by id ----

def section(paper="w", text="g", **kw):
    def draw(icon):
        page(icon, paper=paper, text=text, **kw)
    return draw


def with_badge(base, name, colour=None):
    def draw(icon):
        base(icon)
        badge(icon, name, colour)
    return draw


def with_band(base, colour):
    def draw(icon):
        base(icon)
        band(icon, colour)
    return draw


plain = section()
external = section(paper="s")

ICONS = {
    148: program_icon,                                   # the program
    167: section(text="l"),                              # an empty sheet
    158: section(text="b"),                              # a section
    159: with_badge(section(text="b"), "pencil"),        # open in an editing run
    162: with_badge(section(text="b"), "disk"),          # saved over
    168: with_badge(section(text="l"), "cross"),         # not valid
    166: section(edge="g", text="l"),                    # a spare sheet
    160: with_band(plain, "b"),                          # a master section
    161: with_badge(with_band(plain, "p"), "tag"),       # a structured master section
    171: with_badge(plain, "funnel"),                    # filtered
    186: with_badge(plain, "dot", "r"),                  # marked: first mark
    204: with_badge(plain, "dot", "y"),                  # second mark
    205: with_badge(plain, "dot", "G"),                  # third mark
    263: with_badge(external, "arrow", "b"),             # an external section
    331: with_badge(external, "arrow", "o"),
    264: with_badge(external, "arrow", "G"),
    265: with_badge(section(paper="s", dashed=True), "arrow", "g"),  # external, not at hand
    328: folder,                                         # a division
    336: lambda i: binder(i, "b"),                       # a project
    337: lambda i: binder(i, "t"),
    # Overlays: one corner each, so that they can lie over any of the pictures above.
    269: lambda i: overlay(i, "bl", [".kkk.", "k...k", "kkkkk", "kyyyk", "kykyk", "kyyyk", "kkkkk"]),
    309: lambda i: overlay(i, "tl", ["..y..", "..y..", "yyyyy", ".yyy.", "y...y"]),
    308: lambda i: overlay(i, "bl", ["....G", "...GG", "G.GG.", "GGG..", ".G..."]),
    310: lambda i: overlay(i, "bl", ["kkkkk", "krrrk", "kkkkk"]),
    312: lambda i: overlay(i, "bl", ["krk", "krk", "krk", "krk", "kkk", "krk", "kkk"]),
    314: lambda i: overlay(i, "tl", ["bbbb", "bbb.", "bb..", "b..."]),
    # The division tree's root and group pictures.
    173: lambda i: book(i, False),
    172: lambda i: book(i, True),
    # The toolbar.
    401: with_badge(section(text="l"), "star"),
    402: lambda i: (folder(i), badge(i, "up", x=9, y=6)),
    403: with_badge(section(text="b"), "up"),
    404: with_badge(with_band(plain, "b"), "plus"),
    405: with_badge(section(paper="s"), "import"),
    406: with_badge(section(text="b"), "check"),
    407: numbered_list,
    408: gear,
    409: lambda i: circle(i, "b", QUESTION),
    410: with_badge(external, "plus"),                  # add external sections
    411: lambda i: (binder(i, "t"), badge(i, "link")),  # link another project
    412: with_badge(section(text="b"), "hash"),         # convert the numbers of a text file
    413: with_band(section(text="l"), "o"),             # the section header window
}


def main():
    folder_path = os.path.dirname(os.path.abspath(__file__))
    check = "--check" in sys.argv[1:]
    differ = []
    for icon_id, draw in sorted(ICONS.items()):
        icon = Icon()
        draw(icon)
        data = icon.png()
        path = os.path.join(folder_path, "%d.png" % icon_id)
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                differ.append(path)
        else:
            with open(path, "wb") as f:
                f.write(data)
    for path in differ:
        print("differs from a fresh run: " + path)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
