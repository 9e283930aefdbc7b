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

from generate import beam_groups

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "svg-engraver")
OUT = os.path.join(HERE, "..", "data", "corpus")
MUSICXML = os.environ.get("CORV_MUSICXML_SUITE", "/work/shared/data/musicxml-testsuite")

# (source, staves per system): pieces of the MusicXML test suite. `pitches` a single staff of notes on stems up and
# down with ledger lines and accidentals; `repeats` one staff of whole notes with start, end and back-to-back repeat
# signs and first and second endings; `grandstaff` a braced two-staff system whose staves change clef (the small
# clef of a change inside the system) and key, with dynamics between the staves; `crossbeams` a braced two-staff
# system of eighths whose notes change staff inside their beam groups, the beams in the gap between the staves;
# `spans` a braced three-staff system of chords whose one stem joins heads on all three staves, flagged and beamed.
SOURCES = {
    "pitches": ("01a-Pitches-Pitches.xml", 1),
    "repeats": ("45i-Repeats-Nested.xml", 1),
    "grandstaff": ("43e-Multistaff-ClefDynamics.xml", 2),
    "crossbeams": ("43i-MultiStaff-StaffChange-SingleVoice.xml", 2),
    "spans": ("43h-MultiStaff-Chords.xml", 3),
}
FONTS = ("Bravura", "Leipzig", "Petaluma")
# (page name, source, font, dpi, variant). Variants: clean; photocopy (as toner copies it: strokes blurred,
# roughened by noise and thresholded dark, so they come out thicker with ragged edges, with specks on the page and
# a few holes in the black); rot<degrees> (turned about the page centre, positive clockwise).
# Every piece is made in every form but the short `crossbeams` and `spans`, made only at the three resolutions and
# turned by 1.5 degrees either way.
ALL_FORMS = ["300", "200", "600", "300-photocopy"] + ["300-rot%s%s" % (sign, turn)
                                                      for turn in ("0.5", "1", "1.5", "2.5", "4") for sign in ("", "-")]
FORMS = {piece: ["300", "200", "600", "300-rot1.5", "300-rot-1.5"] for piece in ("crossbeams", "spans")}


def form_page(source, font, form):
    """(page name, source, font, dpi, variant) of a piece made in one form: `<dpi>` or `300-<variant>`."""
    dpi, _, variant = form.partition("-")
    return ("%s-%s-%s" % (source, font.lower(), form), source, font, int(dpi), variant or "clean")


PAGES = [form_page(source, font, form) for source in SOURCES for font in FONTS
         for form in FORMS.get(source, ALL_FORMS)]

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
    """The text of every <g class="note"> up to the next note or chord or the end of its layer. A chord draws its
    stem (with its flag) once, before its notes: a note inside a chord has that stem put in front of its text."""
    starts = [m.start() for m in re.finditer(r'<g [^>]*class="note"', svg)]
    chords = [m.start() for m in re.finditer(r'<g [^>]*class="chord"', svg)]

    def depth(text):
        """Groups opened and not closed in the text."""
        return len(re.findall(r'<g[ >]', text)) - len(re.findall(r'<g [^>]*/>', text)) - text.count("</g>")

    result = []
    for k, start in enumerate(starts):
        end = starts[k + 1] if k + 1 < len(starts) else len(svg)
        for mark in ('class="layer"', 'class="chord"'):
            at = svg.find(mark, start)
            if 0 <= at < end:
                end = at
        text = svg[start:end]
        chord = max((c for c in chords if c < start), default=None)
        if chord is not None and depth(svg[chord:start]) > 0:
            text = svg[chord:svg.find('class="note"', chord)] + text
        result.append(text)
    return result


BEAM_RE = re.compile(r'class="beam(?:Span)?"[^>]*>((?:\s*<polygon points="[^"]*" />)+)')
POINTS_RE = re.compile(r'(-?\d+),(-?\d+)')


def beams_of(svg):
    """Every beam polygon as (left, right, y left, y right) of its centre line in page units. A beam group draws its
    polygons first, one per beam level; a beam whose notes stand in the layers of two staves is a `beamSpan` of the
    system."""
    result = []
    for m in BEAM_RE.finditer(svg):
        for polygon in re.finditer(r'points="([^"]*)"', m.group(1)):
            points = [tuple(map(int, p)) for p in POINTS_RE.findall(polygon.group(1))]
            left, right = min(x for x, _ in points), max(x for x, _ in points)
            if right - left < 1:
                continue
            ys_left = [y for x, y in points if x == left]
            ys_right = [y for x, y in points if x == right]
            result.append((left, right, sum(ys_left) / len(ys_left), sum(ys_right) / len(ys_right)))
    return result


def beam_meeting(space):
    """Whether a beam polygon leaves a stem (left to right edge, free end `end`, head at hy) at its free end: the
    beam's centre line crosses the stem's x between its head and its end (half a space past it, where the stem
    ends on the beam's far edge) and within three spaces of the end, as the levels of a beam stack from the end
    towards the head."""
    def meets(beam, left, right, end, up, hy):
        x0, x1, y0, y1 = beam
        x = (left + right) / 2
        y = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
        inside = end - 0.5 * space <= y <= hy if up else hy <= y <= end + 0.5 * space
        return x0 - 0.2 * space <= x <= x1 + 0.2 * space and abs(y - end) < 3 * space and inside
    return meets


def notes_of(svg, staves, bars):
    """Per staff, its note heads (centre x, y, staff position, head kind, dots, stem box with its flags and beam
    levels, beam group) in page units, left to right, and per staff its beam polygons with the group each belongs
    to (as `beam_groups` of the first engraver numbers them). A flag glyph at the stem counts; a note whose head
    stands on the other staff of its beam group is a note of the staff it stands on."""
    beams = beams_of(svg)
    result = [[] for _ in staves]
    on_stem = {}  # stem -> the y of its heads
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
            stem = {"x": x0, "x0": x0 - w / 2, "x1": x0 + w / 2, "top": min(y0, y1), "bottom": max(y0, y1),
                    "flags": flags}
            on_stem.setdefault((x0, stem["top"], stem["bottom"]), []).append(hy)
        cx = hx + HEAD_WIDTH * space / 2
        boundaries = [left for left, _, _ in bars[i]]
        measure = sum(1 for b in bar_starts(boundaries, space) if b < cx)
        result[i].append({"x": cx, "y": hy, "position": 128 + round((staff[-1][2] - hy) / (space / 2)),
                          "head": kind, "dots": text.count('class="dot"'), "stem": stem, "measure": measure})
    # A stem points up when its lowest head is nearer its bottom than its highest head is to its top: decided per
    # stem, as a stem through three staves has heads far from either end. The beams are counted at its free end.
    for staff, lines in zip(result, staves):
        meets = beam_meeting((lines[-1][2] - lines[0][2]) / 4)
        for note in staff:
            stem = note["stem"]
            if not stem:
                continue
            ys = on_stem[(stem["x"], stem["top"], stem["bottom"])]
            stem["up"] = abs(stem["bottom"] - max(ys)) < abs(stem["top"] - min(ys))
            end = stem["top"] if stem["up"] else stem["bottom"]
            stem["beams"] = sum(1 for b in beams if meets(b, stem["x0"], stem["x1"], end, stem["up"], note["y"]))
    for staff in result:
        staff.sort(key=lambda n: (n["x"], -n["position"]))
    polygons = [beam_groups(staff, beams, beam_meeting((lines[-1][2] - lines[0][2]) / 4))
                for staff, lines in zip(result, staves)]
    return result, polygons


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
    notes, beams = notes_of(svg, staves, bars)
    dots = repeat_dots_of(svg, staves, bars)
    truth_staves = []
    for staff, lines, heads, sides, polygons in zip(staves, bars, notes, dots, beams):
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
                                 "flags": stem["flags"], "beams": stem["beams"]}
                entry["group"] = note["group"]
            listed.append(entry)
        # Each beam polygon by the centre of its ends, moved as the page was, its slope dy/dx and its group.
        beam_entries = []
        for left, right, y_left, y_right, group in polygons:
            (ax, ay), (bx, by) = px(left, y_left), px(right, y_right)
            beam_entries.append({"x0": round(ax, 2), "y0": round(ay - 0.5, 2), "x1": round(bx, 2),
                                 "y1": round(by - 0.5, 2), "slope": round((by - ay) / (bx - ax), 4), "group": group})
        truth_staves.append({"space": round(space, 2), "lines": entries, "barlines": barlines,
                             "bars": boundaries, "notes": listed, "beams": beam_entries})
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
