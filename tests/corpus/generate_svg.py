#!/usr/bin/env python3
"""Engraves corpus pages with a second engraver: MusicXML through the verovio toolkit into SVG, in several SMuFL
music fonts, rasterised by rsvg-convert and written as Group 4 TIFF into tests/data/corpus/ beside the page's
ground truth, read from the SVG the toolkit wrote: every staff line and every barline is one path there.

Run on demand only (the pages are committed):  tests/corpus/generate_svg.py [name-filter]
Needs node with `npm install` done in tests/corpus/svg-engraver, rsvg-convert (librsvg2-bin) and imagemagick.
"""

import json
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "svg-engraver")
OUT = os.path.join(HERE, "..", "data", "corpus")
MUSICXML = os.environ.get("CORV_MUSICXML_SUITE", "/work/shared/data/musicxml-testsuite")

# (source, staves per system): pieces of the MusicXML test suite. `pitches` a single staff of notes on stems up and
# down with ledger lines and accidentals; `repeats` one staff of whole notes with start, end and back-to-back repeat
# signs and first and second endings; `grandstaff` a braced two-staff system whose staves change clef (the small
# clef of a change inside the system) and key, with dynamics between the staves.
SOURCES = {
    "pitches": ("01a-Pitches-Pitches.xml", 1),
    "repeats": ("45i-Repeats-Nested.xml", 1),
    "grandstaff": ("43e-Multistaff-ClefDynamics.xml", 2),
}
FONTS = ("Bravura", "Leipzig", "Petaluma")
# (page name, source, font, dpi, variant). Variants: clean; photocopy (as toner copies it: strokes blurred,
# roughened by noise and thresholded dark, so they come out thicker with ragged edges, with specks on the page and
# a few holes in the black); rot<degrees> (turned about the page centre, positive clockwise).
PAGES = [("%s-%s-%d" % (source, font.lower(), dpi), source, font, dpi, "clean")
         for source in SOURCES for font in FONTS for dpi in (200, 300)]
PAGES += [("%s-%s-600" % (source, font.lower()), source, font, 600, "clean") for source in SOURCES for font in FONTS]
PAGES += [("%s-%s-300-photocopy" % (source, font.lower()), source, font, 300, "photocopy")
          for source in SOURCES for font in FONTS]
PAGES += [("%s-%s-300-rot%s%s" % (source, font.lower(), sign, turn), source, font, 300, "rot%s%s" % (sign, turn))
          for source in SOURCES for font in FONTS for turn in ("0.5", "1", "1.5", "2.5", "4") for sign in ("", "-")]

PAGE_UNITS = (21000, 29700)  # the SVG's view box: tenths of a millimetre times ten, A4
MARGIN = 500  # the page margin's translation in the same units
THIN_MAX = 40  # units: a barline drawn wider is thick

PATH_RE = re.compile(r'<path d="M(-?\d+) (-?\d+) L(-?\d+) (-?\d+)" stroke-width="(\d+)"')


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def groups(svg, kind):
    """The texts of the <g class="kind"> elements, each up to its first closing </g> after its paths."""
    result = []
    for m in re.finditer(r'<g [^>]*class="%s"[^>]*>' % kind, svg):
        end = svg.find("</g>", m.end())
        result.append(svg[m.end():end])
    return result


def staves_of(svg):
    """Every staff as its five lines (x0, x1, y, width), top to bottom, in page units; the staves of one system
    line joined across their measures."""
    pieces = []
    for text in groups(svg, "staff"):
        lines = [tuple(map(int, m.groups())) for m in PATH_RE.finditer(text)]
        lines = [(x0, x1, y0, w) for x0, y0, x1, y1, w in lines if y0 == y1 and x1 - x0 > 0][:5]
        if len(lines) == 5:
            pieces.append(sorted(lines, key=lambda l: l[2]))
    staves = {}
    for lines in pieces:
        key = tuple(l[2] for l in lines)
        if key in staves:
            old = staves[key]
            staves[key] = [(min(a[0], b[0]), max(a[1], b[1]), a[2], a[3]) for a, b in zip(old, lines)]
        else:
            staves[key] = lines
    return [staves[k] for k in sorted(staves)]


def barlines_of(svg, staves):
    """Per staff, its barlines (left, right, kind) in page units: vertical paths from its top to its bottom line."""
    result = [[] for _ in staves]
    for text in groups(svg, "barLine"):
        for m in PATH_RE.finditer(text):
            x0, y0, x1, y1, w = map(int, m.groups())
            if x0 != x1:
                continue
            top, bottom = min(y0, y1), max(y0, y1)
            for i, staff in enumerate(staves):
                if top <= staff[0][2] + 5 and bottom >= staff[-1][2] - 5 and staff[0][0] + 100 < x0:
                    result[i].append((x0 - w / 2, x0 + w / 2, "thick" if w > THIN_MAX else "thin"))
    return [sorted(set(b)) for b in result]


USE_RE = re.compile(r'<use xlink:href="#(E[0-9A-F]{3})-[^"]*" transform="translate\((-?\d+), (-?\d+)\)')
REPEAT_DOT = "E044"  # the glyph of a repeat dot; its origin is its left edge, at the middle of its space


def repeat_dots_of(svg, staves, bars):
    """Per staff and barline, the sides on which repeat dots stand: two dot glyphs of a barline group in the staff's
    two middle spaces, beside the barline with no other barline between (so of the strokes of a repeat sign only
    the thin one next to the dots carries them)."""
    dots = [(int(m.group(2)), int(m.group(3))) for text in groups(svg, "barLine") for m in USE_RE.finditer(text)
            if m.group(1) == REPEAT_DOT]
    result = []
    for staff, lines in zip(staves, bars):
        space = (staff[-1][2] - staff[0][2]) / 4
        middle = staff[2][2]
        beside = [x for x, y in dots if abs(abs(y - middle) - space / 2) < 0.2 * space]

        def clear(a, b):
            return not any(a < l2 < b or a < r2 < b for l2, r2, _ in lines)

        sides = []
        for left, right, _ in lines:
            side = []
            if sum(1 for x in beside if left - 1.5 * space < x < left and clear(x, left)) >= 2:
                side.append("left")
            if sum(1 for x in beside if right < x < right + 1.2 * space and clear(right, x)) >= 2:
                side.append("right")
            sides.append(side)
        result.append(sides)
    return result
HEADS = {"E0A2": 0, "E0A3": 1, "E0A4": 2}  # whole, half, black note heads
HEAD_WIDTH = 1.18  # staff spaces: a black or half head


def note_groups(svg):
    """The text of every <g class="note"> up to the next note or the end of its layer."""
    starts = [m.start() for m in re.finditer(r'<g [^>]*class="note"', svg)]
    result = []
    for k, start in enumerate(starts):
        end = starts[k + 1] if k + 1 < len(starts) else len(svg)
        layer_end = svg.find('class="layer"', start)
        if 0 <= layer_end < end:
            end = layer_end
        result.append(svg[start:end])
    return result


def notes_of(svg, staves, bars):
    """Per staff, its note heads (centre x, y, staff position, head kind, dots, stem box) in page units, left to
    right. The pieces are chosen without beams, so no beam group is listed; a flag glyph at the stem counts."""
    result = [[] for _ in staves]
    for text in note_groups(svg):
        head = next((m for m in USE_RE.finditer(text) if m.group(1) in HEADS), None)
        if not head:
            continue
        kind, hx, hy = HEADS[head.group(1)], int(head.group(2)), int(head.group(3))
        i = min(range(len(staves)), key=lambda k: abs(hy - (staves[k][0][2] + staves[k][-1][2]) / 2))
        staff = staves[i]
        space = (staff[-1][2] - staff[0][2]) / 4
        stem = None
        stem_text = text[text.find('class="stem"'):] if 'class="stem"' in text else ""
        m = PATH_RE.search(stem_text)
        if m:
            x0, y0, x1, y1, w = map(int, m.groups())
            flags = sum(1 for f in USE_RE.finditer(stem_text) if "E240" <= f.group(1) <= "E24F")
            stem = {"x": x0, "top": min(y0, y1), "bottom": max(y0, y1), "up": min(y0, y1) < hy, "flags": flags,
                    "beams": 0}
        cx = hx + HEAD_WIDTH * space / 2
        boundaries = [left for left, _, _ in bars[i]]
        measure = sum(1 for b in bar_starts(boundaries, space) if b < cx)
        result[i].append({"x": cx, "y": hy, "position": 128 + round((staff[-1][2] - hy) / (space / 2)),
                          "head": kind, "dots": text.count('class="dot"'), "stem": stem, "measure": measure})
    for staff in result:
        staff.sort(key=lambda n: (n["x"], -n["position"]))
    return result


def bar_starts(lefts, space):
    """The x of each measure boundary: barlines closer than a staff space end one measure."""
    starts = []
    previous = None
    for left in lefts:
        if previous is None or left - previous > space:
            starts.append(left)
        previous = left
    return starts


def rasterise(svg_path, dpi, variant, work, name):
    """The page as an image file of A4 at `dpi` (an 8-bit PNG, or a bitmap at 600 dpi) and the ImageMagick
    arguments that turn it into the page's black and white. At 600 dpi rsvg-convert's own bitmap takes minutes, so
    the SVG goes through PDF and Ghostscript."""
    if dpi >= 600:
        pdf, pbm = os.path.join(work, name + ".pdf"), os.path.join(work, name + ".pbm")
        run("rsvg-convert", "-f", "pdf", "--page-width", "210mm", "--page-height", "297mm", "-w", "210mm", "-h",
            "297mm", "-o", pdf, svg_path)
        run("gs", "-q", "-sDEVICE=pbmraw", "-r%d" % dpi, "-o", pbm, pdf)
        return pbm, []
    w, h = round(8.2677 * dpi), round(11.6929 * dpi)
    png = os.path.join(work, name + ".png")
    run("rsvg-convert", "-w", str(w), "-h", str(h), "-b", "white", "-o", png, svg_path)
    args = ["-flatten", "-colorspace", "Gray"]
    if variant == "photocopy":
        args += ["-blur", "0x%g" % (dpi / 300), "-seed", "17", "-attenuate", "0.4", "+noise", "Gaussian",
                 "-threshold", "60%", "-attenuate", "0.03", "+noise", "Impulse"]
    args += ["-threshold", "50%"]
    if variant.startswith("rot"):
        args += ["-virtual-pixel", "white", "-distort", "SRT", variant[3:], "-threshold", "50%"]
    return png, args


def make_page(name, source, font, dpi, variant, work):
    xml, per_system = SOURCES[source]
    svg_path = os.path.join(work, name + ".svg")
    run("node", os.path.join(TOOL, "render.mjs"), os.path.join(MUSICXML, xml), font, svg_path)
    svg = open(svg_path).read()
    image, args = rasterise(svg_path, dpi, variant, work, name)
    tif = os.path.join(OUT, name + ".tif")
    run("convert", image, *args, "-monochrome", "-units", "PixelsPerInch", "-density", str(dpi), "-compress",
        "Group4", tif)
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", tif]).split())
    sx, sy = w / PAGE_UNITS[0], h / PAGE_UNITS[1]
    transform = lambda x, y: (x, y)
    extra = {}
    if variant.startswith("rot"):
        angle = float(variant[3:])
        # The turn's centre and angle are bound now: a name reused later in this function (a note's centre)
        # must not move the turn.
        transform = (lambda x, y, c=math.cos(math.radians(angle)), s=math.sin(math.radians(angle)), cx=w / 2,
                     cy=h / 2: (cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c))
        extra["rotation_degrees"] = angle

    def px(x, y):
        """Page units to continuous pixel coordinates of the page as it stands (turned with it)."""
        return transform((x + MARGIN) * sx, (y + MARGIN) * sy)

    staves = staves_of(svg)
    bars = barlines_of(svg, staves)
    notes = notes_of(svg, staves, bars)
    dots = repeat_dots_of(svg, staves, bars)
    truth_staves = []
    for staff, lines, heads, sides in zip(staves, bars, notes, dots):
        space = (staff[-1][2] - staff[0][2]) / 4 * sy
        entries = []
        for x0, x1, y, width in staff:
            (ax, ay), (bx, by) = px(x0, y), px(x1, y)
            entries.append({"x0": round(ax, 2), "y0": round(ay - 0.5, 2), "x1": round(bx - 1, 2),
                            "y1": round(by - 0.5, 2), "thickness": round(width * sy, 2)})
        middle = staff[2][2]
        barlines = [{"x0": round(px(left, middle)[0], 2), "x1": round(px(right, middle)[0], 2), "kind": kind,
                     "dots": side} for (left, right, kind), side in zip(lines, sides)]
        boundaries = 0
        previous = None
        for left, right, _ in lines:
            if previous is None or left - previous > (staff[-1][2] - staff[0][2]) / 4:
                boundaries += 1
            previous = right
        listed = []
        for note in heads:
            hx, hy = px(note["x"], note["y"])
            entry = {"x": round(hx, 2), "y": round(hy - 0.5, 2),
                     "position": note["position"], "head": note["head"], "dots": note["dots"],
                     "measure": note["measure"]}
            if note["stem"]:
                stem = note["stem"]
                (sx0, top), (_, bottom) = px(stem["x"], stem["top"]), px(stem["x"], stem["bottom"])
                entry["stem"] = {"x": round(sx0, 2), "top": round(top, 2), "bottom": round(bottom, 2), "up": stem["up"],
                                 "flags": stem["flags"], "beams": 0}
            listed.append(entry)
        truth_staves.append({"space": round(space, 2), "lines": entries, "barlines": barlines,
                             "bars": boundaries, "notes": listed})
    truth = {
        "page": name + ".tif", "family": source, "engraver": "verovio", "font": font, "dpi": dpi,
        "variant": variant, "width": w, "height": h, "staves_per_system": per_system,
        "systems": [list(range(i, min(i + per_system, len(truth_staves))))
                    for i in range(0, len(truth_staves), per_system)],
        "staves": truth_staves,
    }
    truth.update(extra)
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(truth, f, indent=1)
    print("%-24s %dx%d %3d staves %8d bytes" % (name, w, h, len(truth_staves), os.path.getsize(tif)))


def main():
    pattern = sys.argv[1] if len(sys.argv) > 1 else ""
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, source, font, dpi, variant in PAGES:
            if pattern in name:
                make_page(name, source, font, dpi, variant, work)


if __name__ == "__main__":
    main()
