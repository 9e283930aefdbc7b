#!/usr/bin/env python3
"""Engraves the recognition test corpus and writes its ground truth.

Each page of PAGES is engraved from a LilyPond source in sources/, rasterised by Ghostscript at the page's
resolution, optionally degraded, and written as a Group 4 TIFF (gray pages: 8-bit deflate TIFF) into
tests/data/corpus/ beside a JSON file with the page's ground truth. The truth is read from the PostScript that
LilyPond writes and Ghostscript rasterises: every staff line is one draw_line in staff-space units, which we scale
to pixels.

Run on demand only (the pages are committed, CI never engraves):  tests/corpus/generate.py [name-filter]
Needs lilypond, ghostscript and imagemagick (scripts/setup scripts/packages-corpus.txt installs them).
"""

import itertools
import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = os.path.join(HERE, "sources")
OUT = os.path.join(HERE, "..", "data", "corpus")

# Staves per system, known from each source; a tuple gives the staves of each system in turn, top to bottom.
FAMILIES = {
    "melody": 1,  # one staff with lyrics, title and tempo text
    "piano": 2,  # grand staff with brace
    "choir": 4,  # SATB with bracket
    "dense": 1,  # twelve one-staff scores of different staff sizes
    "ragged": 1,  # staves that end before the middle of the page: an incipit, a short piece, a short last line
    "repeats": 1,  # repeat signs, double and final barlines
    "orchestra": 6,  # two bracketed groups and a lone staff joined by a line at the left edge
    "rests": 2,  # piano systems with bars of whole rests, cross-staff beams and arpeggios across both staves
    "repeatswide": 1,  # repeat signs whose strokes stand far apart, so the dots stand far from the thin stroke
    "duo": 2,  # narrow piano systems; the "side" variant puts two of them side by side on every row
    "marks": 1,  # quarter notes with stems up and down, each with one articulation above or below it
    "rhythms": 1,  # flags of 1 to 4, beams of 1 to 3 levels, dotted notes, ledger lines up to 5, chords
    "meters": 1,  # time signatures at stave starts after clefs with and without keys, and changes inside systems
    "meterpiano": 2,  # the same on piano systems
    "meterchoir": 4,  # the same on choir systems of four staves
    "clefs": 1,  # lines starting in every clef, clef changes inside bars and just after barlines
    "keystreble": 1,  # the fifteen major keys at line starts and changing inside lines, accidentals before notes
    "keysbass": 1,  # the same in the bass clef
    "keysalto": 1,  # the same in the alto clef
    "keystenor": 1,  # the same in the tenor clef
    "graces": 1,  # grace notes before their main notes: single, slashed, beamed, before chords; plain bars between
    "dynamics": 1,  # one dynamic a bar under single staves: pp, p, mp, mf, f, ff, fp, sf, sfz
    "dynpiano": 2,  # the same between piano staves, the pedal's press mark and release star under every bar
    "restkinds": 1,  # rests from whole to thirty-second in and off the stave, on ledger lines, dotted, in two voices
    "stemless": 1,  # whole notes with up to five ledger lines below and above, whole-note chords, seconds, breves
    "spans": 3,  # three-staff keyboard systems with chords whose one stem joins heads on all three staves
    "octaves": 1,  # 8va and 8vb lines short and across line breaks, with and without hooks; multi-measure rests; segno, coda
    "octpiano": 2,  # octave lines over, under and between the staves of piano systems; multi-measure rests
    "tuplets": 1,  # triplets over and under beams and brackets, curved and one-hooked brackets, 5, 6 and 10
    "longsyms": 1,  # ties, slurs over and under, short and over bars, across line breaks; hairpins under the staff
    "longpiano": 2,  # the same on piano systems, hairpins between the staves, pedal lines with notches
    "arpeggios": 2,  # arpeggios before chords on one staff and across both; bars repeated by the measure-repeat sign
    "voltas": 1,  # first and second endings, closed and open, and an ending for passes 1 and 2 under one bracket
    "voltapiano": 2,  # the same over the top staff of piano systems
    "ossias": 1,  # one- and two-bar ossia staves at two thirds size above a one-staff melody, one a system
    "ossiapiano": 2,  # the same above the upper staff of piano systems
    "fretboard": 1,  # guitar chord diagrams above a one-staff melody: six and four strings, dots, rings, barres
    "fretpiano": 2,  # the same over the lower staff of piano systems, the upper staff above them
    "systems": (2, 3, 4, 6),  # a system each of 2, 3 and 4 staves and of 6 in two groups, braced or bracketed
    "tutti": 11,  # systems of eleven staves in bracketed groups, a piano brace among them
    "crossbeams": 2,  # piano systems with beam groups whose notes change staff, beams in the gap between staves
}

# (page name, family, dpi, variant). Variants: clean, rot<deg>, noise, broken, thick, gray, crop, side.
PAGES = [
    ("melody-150", "melody", 150, "clean"),
    ("melody-192", "melody", 192, "clean"),
    ("melody-193", "melody", 193, "clean"),
    ("melody-200", "melody", 200, "clean"),
    ("melody-300", "melody", 300, "clean"),
    ("melody-400", "melody", 400, "clean"),
    ("melody-600", "melody", 600, "clean"),
    ("piano-200", "piano", 200, "clean"),
    ("piano-300", "piano", 300, "clean"),
    ("piano-600", "piano", 600, "clean"),
    ("choir-300", "choir", 300, "clean"),
    ("choir-400", "choir", 400, "clean"),
    ("dense-300", "dense", 300, "clean"),
    ("melody-300-rot0.3", "melody", 300, "rot0.3"),
    ("melody-300-rot1", "melody", 300, "rot1"),
    ("melody-300-rot2.5", "melody", 300, "rot2.5"),
    ("melody-300-rot4", "melody", 300, "rot4"),
    ("melody-300-rot1.5", "melody", 300, "rot1.5"),
    ("melody-300-rot-0.3", "melody", 300, "rot-0.3"),
    ("melody-300-rot-1", "melody", 300, "rot-1"),
    ("melody-300-rot-1.5", "melody", 300, "rot-1.5"),
    ("melody-300-rot-2.5", "melody", 300, "rot-2.5"),
    ("melody-300-rot-4", "melody", 300, "rot-4"),
    ("ragged-300", "ragged", 300, "clean"),
    ("ragged-200", "ragged", 200, "clean"),
    ("repeats-300", "repeats", 300, "clean"),
    ("repeats-200", "repeats", 200, "clean"),
    ("piano-300-noise", "piano", 300, "noise"),
    ("melody-300-broken", "melody", 300, "broken"),
    ("choir-300-thick", "choir", 300, "thick"),
    ("melody-200-gray", "melody", 200, "gray"),
    ("melody-300-crop", "melody", 300, "crop"),
    ("orchestra-300", "orchestra", 300, "clean"),
    ("orchestra-200", "orchestra", 200, "clean"),
    ("rests-200", "rests", 200, "clean"),
    ("rests-300", "rests", 300, "clean"),
    ("rests-600", "rests", 600, "clean"),
    ("repeatswide-300", "repeatswide", 300, "clean"),
    ("duo-300-side", "duo", 300, "side"),
    ("marks-300", "marks", 300, "clean"),
    ("rhythms-300", "rhythms", 300, "clean"),
    ("meters-200", "meters", 200, "clean"),
    ("meters-300", "meters", 300, "clean"),
    ("meters-600", "meters", 600, "clean"),
    ("meters-300-noise", "meters", 300, "noise"),
    ("meters-300-broken", "meters", 300, "broken"),
    ("meters-300-thick", "meters", 300, "thick"),
    ("meterpiano-300", "meterpiano", 300, "clean"),
    ("meterpiano-200-noise", "meterpiano", 200, "noise"),
    ("meterchoir-300", "meterchoir", 300, "clean"),
    ("meterchoir-300-thick", "meterchoir", 300, "thick"),
    ("clefs-200", "clefs", 200, "clean"),
    ("clefs-300", "clefs", 300, "clean"),
    ("clefs-600", "clefs", 600, "clean"),
    ("clefs-300-noise", "clefs", 300, "noise"),
    ("clefs-300-broken", "clefs", 300, "broken"),
    ("clefs-300-rot1", "clefs", 300, "rot1"),
    ("keystreble-300", "keystreble", 300, "clean"),
    ("keysbass-300", "keysbass", 300, "clean"),
    ("keysalto-300", "keysalto", 300, "clean"),
    ("keystenor-300", "keystenor", 300, "clean"),
    ("keystreble-200", "keystreble", 200, "clean"),
    ("keysalto-600", "keysalto", 600, "clean"),
    ("keystreble-300-noise", "keystreble", 300, "noise"),
    ("keysbass-300-broken", "keysbass", 300, "broken"),
    ("keystenor-200-noise", "keystenor", 200, "noise"),
    ("graces-200", "graces", 200, "clean"),
    ("graces-300", "graces", 300, "clean"),
    ("graces-600", "graces", 600, "clean"),
    ("dynamics-200", "dynamics", 200, "clean"),
    ("dynamics-300", "dynamics", 300, "clean"),
    ("dynamics-600", "dynamics", 600, "clean"),
    ("dynamics-300-noise", "dynamics", 300, "noise"),
    ("dynpiano-200", "dynpiano", 200, "clean"),
    ("dynpiano-300", "dynpiano", 300, "clean"),
    ("dynpiano-600", "dynpiano", 600, "clean"),
    ("dynpiano-300-noise", "dynpiano", 300, "noise"),
    ("restkinds-200", "restkinds", 200, "clean"),
    ("restkinds-300", "restkinds", 300, "clean"),
    ("restkinds-600", "restkinds", 600, "clean"),
    ("restkinds-300-noise", "restkinds", 300, "noise"),
    ("stemless-200", "stemless", 200, "clean"),
    ("stemless-300", "stemless", 300, "clean"),
    ("stemless-600", "stemless", 600, "clean"),
    ("stemless-300-noise", "stemless", 300, "noise"),
    ("spans-200", "spans", 200, "clean"),
    ("spans-300", "spans", 300, "clean"),
    ("spans-600", "spans", 600, "clean"),
    ("octaves-200", "octaves", 200, "clean"),
    ("octaves-300", "octaves", 300, "clean"),
    ("octaves-600", "octaves", 600, "clean"),
    ("octaves-300-noise", "octaves", 300, "noise"),
    ("octpiano-200", "octpiano", 200, "clean"),
    ("octpiano-300", "octpiano", 300, "clean"),
    ("octpiano-600", "octpiano", 600, "clean"),
    ("octpiano-300-noise", "octpiano", 300, "noise"),
    ("longsyms-200", "longsyms", 200, "clean"),
    ("longsyms-300", "longsyms", 300, "clean"),
    ("longsyms-600", "longsyms", 600, "clean"),
    ("longsyms-300-noise", "longsyms", 300, "noise"),
    ("longsyms-300-rot1", "longsyms", 300, "rot1"),
    ("longsyms-300-rot-1", "longsyms", 300, "rot-1"),
    ("tuplets-200", "tuplets", 200, "clean"),
    ("tuplets-300", "tuplets", 300, "clean"),
    ("tuplets-600", "tuplets", 600, "clean"),
    ("tuplets-300-noise", "tuplets", 300, "noise"),
    ("longpiano-200", "longpiano", 200, "clean"),
    ("longpiano-300", "longpiano", 300, "clean"),
    ("longpiano-600", "longpiano", 600, "clean"),
    ("longpiano-300-noise", "longpiano", 300, "noise"),
    ("longpiano-300-rot1", "longpiano", 300, "rot1"),
    ("arpeggios-200", "arpeggios", 200, "clean"),
    ("arpeggios-300", "arpeggios", 300, "clean"),
    ("arpeggios-600", "arpeggios", 600, "clean"),
    ("arpeggios-300-noise", "arpeggios", 300, "noise"),
    ("voltas-200", "voltas", 200, "clean"),
    ("voltas-300", "voltas", 300, "clean"),
    ("voltas-600", "voltas", 600, "clean"),
    ("voltas-300-noise", "voltas", 300, "noise"),
    ("voltapiano-200", "voltapiano", 200, "clean"),
    ("voltapiano-300", "voltapiano", 300, "clean"),
    ("voltapiano-600", "voltapiano", 600, "clean"),
    ("voltapiano-300-noise", "voltapiano", 300, "noise"),
    ("systems-200", "systems", 200, "clean"),
    ("systems-300", "systems", 300, "clean"),
    ("tutti-300", "tutti", 300, "clean"),
    ("crossbeams-300", "crossbeams", 300, "clean"),
    ("crossbeams-200", "crossbeams", 200, "clean"),
    ("crossbeams-600", "crossbeams", 600, "clean"),
    ("crossbeams-300-noise", "crossbeams", 300, "noise"),
]

# Ossia pages: small staves above a few bars of the main staff.
PAGES += [("%s-%d%s" % (family, dpi, "-noise" if noise else ""), family, dpi, "noise" if noise else "clean")
          for family in ("ossias", "ossiapiano") for dpi, noise in ((200, False), (300, False), (600, False),
                                                                     (300, True))]

# Chord-diagram pages.
PAGES += [("%s-%d%s" % (family, dpi, "-noise" if noise else ""), family, dpi, "noise" if noise else "clean")
          for family in ("fretboard", "fretpiano") for dpi, noise in ((200, False), (300, False), (600, False),
                                                                       (300, True))]

# Pages turned by up to 4 degrees either way, of other families than the melody: piano systems, choir systems,
# the rhythms page, whose beams and flags change their look when turned, and the beams between piano staves.
TURNS = ("0.5", "1", "1.5", "2.5", "4")
PAGES += [("%s-300-rot%s%s" % (family, sign, turn), family, 300, "rot%s%s" % (sign, turn))
          for family in ("piano", "choir", "rhythms", "crossbeams") for turn in TURNS for sign in ("", "-")]

# Families whose truth lists their notes.
NOTE_FAMILIES = ("melody", "piano", "marks", "rhythms", "keystreble", "keysbass", "keysalto", "keystenor",
                 "graces", "stemless", "meters", "longsyms", "longpiano", "tuplets", "systems", "tutti",
                 "crossbeams", "spans")
# Families whose truth lists their grace notes.
GRACE_FAMILIES = ("graces",)
# Families whose truth lists their key signatures and the accidentals of their notes.
KEY_FAMILIES = ("keystreble", "keysbass", "keysalto", "keystenor")
# Families whose truth lists their time signatures.
TIME_FAMILIES = ("meters", "meterpiano", "meterchoir")
# Families whose notes also list their articulations.
MARK_FAMILIES = ("marks",)
# Families whose truth lists their dynamics and pedal marks.
DYNAMIC_FAMILIES = ("dynamics", "dynpiano")
# Families whose truth lists their rests.
REST_FAMILIES = ("restkinds", "melody", "piano", "choir")
# Families whose truth lists their octave lines, multi-measure rests and segno and coda signs.
SPAN_SIGN_FAMILIES = ("octaves", "octpiano")
# Families whose truth lists their ties, slurs, hairpins and pedal lines.
LONG_SYMBOL_FAMILIES = ("longsyms", "longpiano")
# Families whose truth lists their arpeggios and measure-repeat signs.
ARPEGGIO_FAMILIES = ("arpeggios",)
# Families whose truth lists their tuplets.
TUPLET_FAMILIES = ("tuplets",)
# Families whose truth lists their volta brackets.
VOLTA_FAMILIES = ("voltas", "voltapiano")

# Families whose truth lists their ossia staves (the ossias are not among the page's staves).
OSSIA_FAMILIES = ("ossias", "ossiapiano")

# Families whose truth lists their guitar chord diagrams.
FRET_FAMILIES = ("fretboard", "fretpiano")

BROKEN_GAP = 3  # pixels of white cut into every staff line, every BROKEN_STEP pixels
BROKEN_STEP = 157
NOISE_DENSITY = 0.0008  # fraction of pixels flipped


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def engrave(family, work):
    """LilyPond PostScript of one source, once per run."""
    ps = os.path.join(work, family + ".ps")
    if not os.path.exists(ps):
        run("lilypond", "--ps", "-dbackend=ps", "-o", os.path.join(work, family), os.path.join(SOURCES, family + ".ly"))
    return ps


# "X Y moveto" then "DX DY X1 Y1 THICKNESS draw_line": LilyPond's lines, in staff-space units from the page's top
# left corner with y upwards (so negative), drawn with round caps.
LINE_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) ([\d.]+) draw_line")


def staff_lines(ps_path):
    """Staves as lists of five (left, right, y, thickness) in staff-space units, top to bottom; mm per unit."""
    text = open(ps_path, "rb").read()
    mm_per_unit = float(re.search(rb"/output-scale ([\d.]+) def", text).group(1))
    groups = {}
    # Lines drawn for a marking (a pedal bracket's line) follow the marking's source place; staff lines do not.
    marked = [m.span(4) for m in LINES_RE.finditer(text)]
    # So are the lines of a volta bracket, which follow its numbers.
    marked += [m.span(2) for m in VOLTA_RE.finditer(text)]
    for m in LINE_RE.finditer(text):
        x, y, dx, dy, x1, y1, w = map(float, m.groups())
        if any(a <= m.start() < b for a, b in marked):
            continue
        if dy != 0 or dx < 10:  # ledger lines and short strokes are no staff lines
            continue
        key = (round(x + x1, 4), dx, w)
        groups.setdefault(key, []).append(-(y + y1))
    staves = []
    for (left, dx, w), ys in groups.items():
        ys = sorted(set(ys))
        # Staves of the same width share a key; the lines of one staff are equally spaced, five of them.
        runs = [[ys[0]]]
        for y in ys[1:]:
            run_ = runs[-1]
            if len(run_) < 5 and (len(run_) < 2 or abs((y - run_[-1]) - (run_[1] - run_[0])) < 1e-3):
                run_.append(y)
            else:
                runs.append([y])
        for run_ in runs:
            if len(run_) != 5:
                raise SystemExit("staff with %d lines in %s" % (len(run_), ps_path))
            staves.append([(left - w / 2, left + dx + w / 2, y, w) for y in run_])
    staves.sort(key=lambda s: s[0][2])
    return staves, mm_per_unit


# "X Y moveto" then "W H DX DY BLOT draw_round_box": LilyPond's filled boxes (barlines, stems, beams' parts), a box
# of |W| x |H| whose corner is the current point moved by (DX, DY) and by W and H where they are negative.
BOX_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) draw_round_box")
BARLINE_MIN_WIDTH = 0.15  # staff spaces: thin barlines are 0.19 wide, thick ones 0.6, stems 0.05 to 0.13
THICK_WIDTH = 0.4


def barlines(ps_path, staves):
    """Per staff, its barlines as (left, right, kind) in staff-space units, left to right: the boxes at least
    BARLINE_MIN_WIDTH wide that run from the staff's top line to its bottom line (span bars between staves are
    not on a staff)."""
    text = open(ps_path, "rb").read()
    result = [[] for _ in staves]
    for m in BOX_RE.finditer(text):
        px, py, w, h, dx, dy, _ = map(float, m.groups())
        if abs(w) < BARLINE_MIN_WIDTH or abs(w) > 1:
            continue
        left = px + dx + min(w, 0)
        top = -(py + dy + min(h, 0) + abs(h))  # y downwards
        bottom = top + abs(h)
        for i, staff in enumerate(staves):
            first, last = staff[0][2], staff[-1][2]
            if abs(top - first) < 0.2 and abs(bottom - last) < 0.2 and staff[0][0] - 0.5 <= left <= staff[0][1]:
                result[i].append((left, left + abs(w), "thick" if abs(w) > THICK_WIDTH else "thin"))
    return [sorted(set(b)) for b in result]


# "X Y moveto" then "<font> /dots.dot glyphshow": a dot (augmentation dots and repeat dots alike).
DOT_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /dots\.dot glyphshow")


def repeat_dots(ps_path, staves, bars):
    """Per staff and barline, the side on which repeat dots stand: two dots in the staff's two middle spaces
    within a staff space of the barline."""
    text = open(ps_path, "rb").read()
    dots = [(float(m.group(1)), -float(m.group(2))) for m in DOT_RE.finditer(text)]
    result = []
    for staff, lines in zip(staves, bars):
        middle = staff[2][2]
        beside = [x for x, y in dots if abs(abs(y - middle) - 0.5) < 0.2]
        sides = []
        for left, right, _ in lines:
            # Only the barline nearest the dots carries them: no other barline stands between.
            def clear(a, b):
                return not any(a < l2 < b or a < r2 < b for l2, r2, _ in lines)
            side = []
            if sum(1 for x in beside if left - 1.2 < x < left and clear(x, left)) >= 2:
                side.append("left")
            if sum(1 for x in beside if right < x < right + 1.2 and clear(right, x)) >= 2:
                side.append("right")
            sides.append(side)
        result.append(sides)
    return result


def bar_groups(lines):
    """Barlines closer than one staff space form one measure boundary (double, final, repeat barlines)."""
    groups = 0
    previous = None
    for left, right, _ in lines:
        if previous is None or left - previous > 1.0:
            groups += 1
        previous = right
    return groups


# "X Y moveto" then "<font> /noteheads.sK glyphshow" (K 0 whole, 1 half, 2 filled), the flags "/flags.uN" and
# "/flags.dN" (N - 2 flags), and beams as "true x4 y4 .. x1 y1 3 BLOT draw_polygon" relative to the current point.
# The font tells the staff's music from text: the note of a tempo mark ("4 = 88") is drawn smaller.
GLYPH_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+(\S+) /(noteheads\.s(?:[012]|M1)|flags\.[ud]\d+|dots\.dot) glyphshow")
# "X Y moveto" then "<font> /scripts.NAME glyphshow": an articulation, its glyph centred on X; NAME is the mark,
# fermata and marcato with "u" or "d" before it for their shape above or below the note.
SCRIPT_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /scripts\.([a-z]+) glyphshow")
SCRIPT_KINDS = {"ufermata": "fermata", "dfermata": "fermata", "sforzato": "accent", "umarcato": "marcato",
                "dmarcato": "marcato", "tenuto": "tenuto", "staccato": "staccato", "upbow": "upbow",
                "downbow": "downbow", "mordent": "mordent", "prall": "prall"}
POLY_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+true ((?:-?[\d.]+ ){8})3 ([\d.]+) draw_polygon")
STEM_MAX_WIDTH = 0.15  # staff spaces, blot included: stems are 0.13 wide, thin barlines 0.19
# The rounding of a box's corners is a length on paper, 0.08 staff spaces at the default staff size and a larger
# share of a smaller staff's space (0.12 at size 13, making its stems 0.18 wide): a stem is told by its width with
# the default size's blot.
DEFAULT_BLOT = 0.08
HEAD_WIDTH = 1.18  # staff spaces: a filled or half head of the Emmentaler font (a whole head is wider)


def marks(ps_path, per_staff):
    """Adds to every note its articulations: each mark of the PostScript goes to the head whose centre is nearest
    in x (within a staff space) on the staff with the head nearest in y, as its kind and the side it stands on (above or below the
    head)."""
    text = open(ps_path, "rb").read()
    for staff in per_staff:
        for n in staff:
            n["marks"] = []
    for m in SCRIPT_RE.finditer(text):
        x, y, name = float(m.group(1)), -float(m.group(2)), m.group(3).decode()
        if name not in SCRIPT_KINDS:
            raise SystemExit("unknown articulation %s in %s" % (name, ps_path))
        staff = min((s for s in per_staff if s), key=lambda s: min(abs(n["y"] - y) for n in s))
        candidates = [n for n in staff if abs(n["x"] - x) < 1.0]
        if not candidates:
            raise SystemExit("articulation %s at %.2f %.2f on no note in %s" % (name, x, y, ps_path))
        note = min(candidates, key=lambda n: abs(n["x"] - x))
        note["marks"].append({"kind": SCRIPT_KINDS[name], "above": y < note["y"]})


def notes(ps_path, staves, bars):
    """Per staff, its note heads left to right: x and y of the head's centre in staff-space units (y downwards),
    the staff position (128 the bottom line, one more per line or space upwards), the head kind (0 whole, 1 half,
    2 filled), augmentation dots, and the stem the head hangs on (its box, direction, flags and the beams at its
    free end), from the glyphs, boxes and polygons of the PostScript. Also answers, per staff, its beam polygons
    with the beam groups they form (beam_groups)."""
    text = open(ps_path, "rb").read()
    heads, flags, dots = [], [], []
    glyphs = list(GLYPH_RE.finditer(text))
    fonts = [m.group(3) for m in glyphs if m.group(4).startswith(b"noteheads")]
    music_font = max(set(fonts), key=fonts.count) if fonts else None
    for m in glyphs:
        x, y, name = float(m.group(1)), -float(m.group(2)), m.group(4).decode()
        if m.group(3) != music_font:
            continue  # a glyph of a text mark, not of the music
        if name.startswith("noteheads"):
            # A breve (noteheads.sM1) is a head without a stem like a whole note: kind -1.
            heads.append((x, y, -1 if name.endswith("sM1") else int(name[-1])))
        elif name.startswith("flags"):
            flags.append((x, y, name[6], int(name[7:]) - 2))
        else:
            dots.append((x, y))
    stems = []
    for m in BOX_RE.finditer(text):
        px, py, w, h, dx, dy, blot = map(float, m.groups())
        if abs(w) + min(blot, DEFAULT_BLOT) > STEM_MAX_WIDTH or abs(h) < 1.0:
            continue
        left = px + dx + min(w, 0) - blot / 2
        top = -(py + dy + min(h, 0) + abs(h)) - blot / 2
        stems.append((left, left + abs(w) + blot, top, top + abs(h) + blot))
    beams = []
    for m in POLY_RE.finditer(text):
        px, py = float(m.group(1)), float(m.group(2))
        v = list(map(float, m.group(3).split()))
        xs, ys = v[0::2], v[1::2]
        if max(xs) - min(xs) < 0.5:
            continue
        # Left edge from points 3 and 4 (x1, x2), right edge from 1 and 2: y at a given x is interpolated.
        beams.append((px + min(xs), px + max(xs), -(py + (ys[2] + ys[3]) / 2), -(py + (ys[0] + ys[1]) / 2)))

    def beam_y(beam, x):
        x0, x1, y0, y1 = beam
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0)

    def beam_meets(beam, left, right, end, up, hy):
        """Whether the beam polygon leaves the stem at its free end `end` (the stem's head at hy)."""
        y = beam_y(beam, (left + right) / 2)
        # Within the stem: a beam of the staff beyond its free end (a close staff of a large system) is not its.
        inside = end - 0.5 <= y <= hy if up else hy <= y <= end + 0.5
        return beam[0] - 0.2 <= left <= beam[1] + 0.2 and abs(y - end) < 3.0 and inside

    def dot_owner(dx_, dy_, space):
        """The head a dot belongs to: of the heads just left of it within 0.6 spaces in y, the nearest in y; a
        dot halfway between two heads of a chord belongs to the lower one (a line note's dot moves up)."""
        near = [(abs(dy_ - hy) - hy * 1e-6, hx, hy) for hx, hy, _ in heads
                if hx + HEAD_WIDTH < dx_ < hx + HEAD_WIDTH + 2.0 and abs(dy_ - hy) < space * 0.6]
        return min(near)[1:] if near else None

    def stem_of(hx, hy, kind):
        """The stem box a head hangs on (beside it, the head within its rows), or None."""
        for box in stems:
            left, right, top, bottom = box
            # The box's edges take in half the blot, more of a space on a small staff: a half head's stem up
            # ends 0.2 right of the filled head's width at the default size, 0.21 at size 13.
            beside = abs(right - (hx + HEAD_WIDTH)) < 0.25 or abs(left - hx) < 0.25
            if kind > 0 and beside and top - 0.3 <= hy <= bottom + 0.3:
                return box
        return None

    # A stem points up when its lowest head is nearer its bottom than its highest head is to its top: the heads
    # sit at the fixed end. Decided per stem, not per head: the top head of a chord spanning more than half the
    # stem (an octave and more) lies nearer the free end than the fixed one.
    on_stem = {}
    for hx, hy, kind in heads:
        box = stem_of(hx, hy, kind)
        if box:
            on_stem.setdefault(box, []).append(hy)
    stem_up = {box: abs(box[3] - max(ys)) < abs(box[2] - min(ys)) for box, ys in on_stem.items()}

    result = [[] for _ in staves]
    for hx, hy, kind in heads:
        i = min(range(len(staves)), key=lambda k: abs(hy - (staves[k][0][2] + staves[k][-1][2]) / 2))
        staff = staves[i]
        space = (staff[-1][2] - staff[0][2]) / 4
        position = 128 + round((staff[-1][2] - hy) / (space / 2))
        cx = hx + HEAD_WIDTH / 2
        stem = None
        box = stem_of(hx, hy, kind)
        if box:
            left, right, top, bottom = box
            up = stem_up[box]
            end = top if up else bottom
            # A flag hangs at the stem's free end: its x alone also matches stems of other staves.
            count = sum(n for fx, fy, d, n in flags if abs(fx - left) < 0.3 and top - 0.5 <= fy <= bottom + 0.5)
            levels = sum(1 for b in beams if beam_meets(b, left, right, end, up, hy))
            stem = {"x0": left, "x1": right, "top": top, "bottom": bottom, "up": up, "flags": count,
                    "beams": levels}
        dot_count = sum(1 for dx_, dy_ in dots if dot_owner(dx_, dy_, space) == (hx, hy))
        measure = sum(1 for b in bar_starts(bars[i]) if b < cx)
        result[i].append({"x": cx, "y": hy, "position": position, "head": kind, "dots": dot_count, "stem": stem,
                          "measure": measure})
    for staff in result:
        staff.sort(key=lambda n: (n["x"], -n["position"]))
    return result, [beam_groups(staff, beams, beam_meets) for staff in result]


GRACE_SCALE = 0.7  # a grace note's glyphs are drawn at font size -3
# The slash of a slashed grace note is a glyph of its own at the stem's free end.
SLASH_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /flags\.[ud]grace glyphshow")


def grace_notes(ps_path, staves, bars, per_staff):
    """Per staff, its grace notes left to right: the centre of each small note head in staff-space units (y
    downwards), its staff position, whether a slash crosses its stem, and the centre x of its main note (the first
    head of the staff's notes right of it)."""
    text = open(ps_path, "rb").read()
    glyphs = [m for m in GLYPH_RE.finditer(text) if m.group(4).startswith(b"noteheads")]
    fonts = [m.group(3) for m in glyphs]
    music_font = max(set(fonts), key=fonts.count) if fonts else None
    slashes = [(float(m.group(1)), -float(m.group(2))) for m in SLASH_RE.finditer(text)]
    result = [[] for _ in staves]
    for m in glyphs:
        if m.group(3) == music_font:
            continue
        hx, hy = float(m.group(1)), -float(m.group(2))
        i = min(range(len(staves)), key=lambda k: abs(hy - (staves[k][0][2] + staves[k][-1][2]) / 2))
        staff = staves[i]
        space = (staff[-1][2] - staff[0][2]) / 4
        cx = hx + HEAD_WIDTH * GRACE_SCALE / 2
        mains = [n["x"] for n in per_staff[i] if n["x"] > cx]
        slashed = any(abs(sx - cx) < 1.5 and -3.5 < sy - hy < 0.5 for sx, sy in slashes)
        result[i].append({"x": cx, "y": hy, "position": 128 + round((staff[-1][2] - hy) / (space / 2)),
                          "slashed": slashed, "main": min(mains) if mains else None,
                          "measure": sum(1 for b in bar_starts(bars[i]) if b < cx)})
    for staff in result:
        staff.sort(key=lambda n: n["x"])
    return result


def truth_graces(per_staff, scale, transform):
    """Pixel truth of the grace notes, moved as the page was."""
    result = []
    for staff in per_staff:
        entries = []
        for n in staff:
            x, y = transform(n["x"] * scale, n["y"] * scale)
            e = {"x": round(x, 2), "y": round(y - 0.5, 2), "position": n["position"], "slashed": n["slashed"],
                 "measure": n["measure"]}
            if n["main"] is not None:
                e["main"] = round(transform(n["main"] * scale, n["y"] * scale)[0], 2)
            entries.append(e)
        result.append(entries)
    return result


def beam_groups(staff, beams, beam_meets):
    """The beam groups of one staff: stems joined by beam polygons, directly or through other stems of the group.
    Gives each stemmed note its `group` (numbered left to right by the group's first stem, -1 for a stem without
    a beam) and answers the staff's beam polygons, each as (left, right, y left, y right, group), left to right
    within each group."""
    stems = {}  # stem box -> the polygons leaving it
    for n in staff:
        s = n["stem"]
        if not s:
            continue
        end = s["top"] if s["up"] else s["bottom"]
        touching = {k for k, b in enumerate(beams) if beam_meets(b, s["x0"], s["x1"], end, s["up"], n["y"])}
        stems.setdefault((s["x0"], s["top"], s["bottom"]), set()).update(touching)
    parent = {key: key for key in stems}

    def root(key):
        while parent[key] != key:
            key = parent[key]
        return key

    owner = {}  # polygon -> a stem it leaves
    for key in sorted(stems):
        for k in stems[key]:
            if k in owner:
                parent[root(key)] = root(owner[k])
            else:
                owner[k] = key
    roots = sorted({root(key) for key in stems if stems[key]}, key=lambda r: min(k for k in stems if root(k) == r))
    index = {r: i for i, r in enumerate(roots)}
    for n in staff:
        s = n["stem"]
        if s:
            key = (s["x0"], s["top"], s["bottom"])
            n["group"] = index[root(key)] if stems[key] else -1
    return sorted((beams[k] + (index[root(key)],) for k, key in owner.items()), key=lambda b: (b[4], b[0], b[2]))


# "X Y moveto" then "<font> /clefs.NAME glyphshow": a clef, its origin on the glyph's left edge at the height of
# the staff line it names (G the second line, F the fourth, C the line of middle C); "_change" is the smaller glyph
# of a change inside a line.
CLEF_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /clefs\.(G|F|C|percussion)(_change)? glyphshow")
CLEF_GLYPHS = ["clefs.G", "clefs.G_change", "clefs.F", "clefs.F_change", "clefs.C", "clefs.C_change",
               "clefs.percussion", "clefs.percussion_change"]
# The clef kinds of the recognition: G 1, F 2, C low (mezzo-soprano) 3, centred (alto) 4, high (tenor) 5,
# percussion 10. A C clef's kind is the staff line its origin stands on: 1 the line below the top line.
C_CLEF_KINDS = {1: 5, 2: 4, 3: 3}


def clef_extents(work):
    """Each clef glyph's box in staff spaces about its origin, (left, right, bottom, top) with y upwards, as the
    engraver measures the glyph of its music font at staff size 20."""
    ly = os.path.join(work, "clef-extents.ly")
    with open(ly, "w") as f:
        f.write('\\version "2.24.0"\n'
                '#(define-markup-command (extent layout props name) (string?)\n'
                '  (let ((st (interpret-markup layout props (markup #:musicglyph name))))\n'
                '    (format #t "GLYPH ~a ~a ~a ~a ~a~%%" name (car (ly:stencil-extent st X))\n'
                '            (cdr (ly:stencil-extent st X)) (car (ly:stencil-extent st Y)) (cdr (ly:stencil-extent st Y)))\n'
                '    st))\n'
                '\\markup { %s }\n' % " ".join('\\extent "%s"' % g for g in CLEF_GLYPHS))
    out = subprocess.run(["lilypond", "-o", os.path.join(work, "clef-extents"), ly], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode()
    extents = {}
    for m in re.finditer(r"GLYPH (\S+) (\S+) (\S+) (\S+) (\S+)", out):
        extents[m.group(1)] = tuple(float(v) for v in m.groups()[1:])
    if len(extents) != len(CLEF_GLYPHS):
        raise SystemExit("clef extents not measured: %s" % out)
    return extents


def clefs(ps_path, staves, bars, extents):
    """Per staff, its clefs left to right: kind, box (left, top, right, bottom, staff-space units, y downwards),
    whether it starts the staff (a full-size clef; changes inside a line are the smaller glyph) and its measure."""
    text = open(ps_path, "rb").read()
    result = [[] for _ in staves]
    for m in CLEF_RE.finditer(text):
        x, y, name, change = float(m.group(1)), -float(m.group(2)), m.group(3).decode(), bool(m.group(4))
        i = min(range(len(staves)), key=lambda k: abs(y - (staves[k][0][2] + staves[k][-1][2]) / 2))
        staff = staves[i]
        space = (staff[-1][2] - staff[0][2]) / 4
        if name == "C":
            line = round((y - staff[0][2]) / space)
            if line not in C_CLEF_KINDS:
                raise SystemExit("C clef on line %d in %s" % (line, ps_path))
            kind = C_CLEF_KINDS[line]
        else:
            kind = {"G": 1, "F": 2, "percussion": 10}[name]
        left, right, bottom, top = extents["clefs.%s%s" % (name, "_change" if change else "")]
        box = (x + left * space, y - top * space, x + right * space, y - bottom * space)
        centre = (box[0] + box[2]) / 2
        measure = sum(1 for b in bar_starts(bars[i]) if b < centre)
        result[i].append({"kind": kind, "box": box, "start": not change, "measure": measure})
    for staff in result:
        staff.sort(key=lambda c: c["box"][0])
    return result


def truth_clefs(per_staff, scale, transform):
    """Pixel truth of the clefs: the glyph's box moved as the page was (the box around its moved corners) and
    its centre."""
    result = []
    for staff in per_staff:
        entries = []
        for c in staff:
            left, top, right, bottom = (v * scale for v in c["box"])
            corners = [transform(x, y) for x in (left, right) for y in (top, bottom)]
            cx, cy = transform((left + right) / 2, (top + bottom) / 2)
            entries.append({"kind": c["kind"], "start": c["start"], "measure": c["measure"],
                            "x": round(cx, 2), "y": round(cy - 0.5, 2),
                            "x0": round(min(p[0] for p in corners), 2), "y0": round(min(p[1] for p in corners), 2),
                            "x1": round(max(p[0] for p in corners), 2), "y1": round(max(p[1] for p in corners), 2)})
        result.append(entries)
    return result


def bar_starts(lines):
    """x where each measure boundary starts (the left of its first barline), left to right."""
    starts = []
    previous = None
    for left, right, _ in lines:
        if previous is None or left - previous > 1.0:
            starts.append(left)
        previous = right
    return starts


def truth_notes(per_staff, scale, transform):
    """Pixel truth of the notes: head centres and stem boxes moved as the page was."""
    result = []
    for staff in per_staff:
        entries = []
        for n in staff:
            x, y = transform(n["x"] * scale, n["y"] * scale)
            e = {"x": round(x, 2), "y": round(y - 0.5, 2), "position": n["position"], "head": n["head"],
                 "dots": n["dots"], "measure": n["measure"]}
            if "marks" in n:
                e["marks"] = n["marks"]
            if "accidental" in n:
                e["accidental"] = n["accidental"]
            s = n["stem"]
            if s:
                cx, top = transform((s["x0"] + s["x1"]) / 2 * scale, s["top"] * scale)
                _, bottom = transform((s["x0"] + s["x1"]) / 2 * scale, s["bottom"] * scale)
                e["stem"] = {"x": round(cx - 0.5, 2), "top": round(top, 2), "bottom": round(bottom, 2),
                             "up": s["up"], "flags": s["flags"], "beams": s["beams"]}
                e["group"] = n["group"]
            entries.append(e)
        result.append(entries)
    return result


def truth_beams(per_staff, scale, transform):
    """Pixel truth of the beam polygons: the centre of each end (y in pixel-index coordinates), moved as the page
    was, the slope dy/dx between them and the beam group of the staff's notes it belongs to."""
    result = []
    for staff in per_staff:
        entries = []
        for left, right, y_left, y_right, group in staff:
            (ax, ay), (bx, by) = transform(left * scale, y_left * scale), transform(right * scale, y_right * scale)
            entries.append({"x0": round(ax, 2), "y0": round(ay - 0.5, 2), "x1": round(bx, 2),
                            "y1": round(by - 0.5, 2), "slope": round((by - ay) / (bx - ax), 4), "group": group})
        result.append(entries)
    return result


# Time signatures: the digits as "X Y moveto", the music font selected and its glyphs listed last first, then
# "N print_glyphs" (the numerator stands on the middle line, the denominator on the bottom line); common and cut
# time as the glyphs timesig.C44 and timesig.C22. Each signature's box is the mark_URI box written just before it.
DIGIT_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+/Emmentaler-\d+ [\d.]+ output-scale div selectfont\s+"
                      rb"((?:[\d.]+ -?[\d.]+ -?[\d.]+ /[a-z]+\s+)+)\d+ print_glyphs")
SYMBOL_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /timesig\.C(44|22) glyphshow")
MARK_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) \(textedit:[^)]*\) mark_URI")
PREFIX_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /(clefs\.[A-Za-z]+|accidentals\.[a-z]+) glyphshow")
DIGITS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7, "eight": 8, "nine": 9,
          "zero": 0}
# Glyph widths in staff spaces of the signs that may stand before a time signature at a stave start.
PREFIX_WIDTH = {"clefs.G": 2.68, "clefs.F": 2.64, "clefs.C": 2.64, "clefs.G_change": 2.1, "clefs.F_change": 2.1,
                "clefs.C_change": 2.1, "accidentals.sharp": 1.1, "accidentals.flat": 0.92,
                "accidentals.natural": 0.67}


def mark_boxes(text):
    """The box (staff-space units, y downwards) of the last mark_URI written before a place of the PostScript: the
    engraver's own box of the sign drawn there."""
    marks_ = [(m.start(), tuple(float(v) for v in m.groups())) for m in MARK_RE.finditer(text)]

    def box_before(at):
        x0, y0, x1, y1 = max((mk for mk in marks_ if mk[0] < at), key=lambda mk: mk[0])[1]
        return x0, -y1, x1, -y0
    return box_before


def pixel_box(box, scale, transform):
    """A box in staff-space units as pixel corners, moved as the page was."""
    (ax, ay), (bx, by) = transform(box[0] * scale, box[1] * scale), transform(box[2] * scale, box[3] * scale)
    return {"x0": round(ax, 2), "y0": round(ay, 2), "x1": round(bx, 2), "y1": round(by, 2)}


def time_signatures(ps_path, staves, bars):
    """Per staff, its time signatures left to right: the box (staff-space units, y downwards), the code (numerator
    * 256 + denominator for digits, 2 cut time, 4 common time), the measure it starts, and where a reader starts
    looking for it: right of the clef or key before it, else right of the barline before it."""
    text = open(ps_path, "rb").read()
    box_before = mark_boxes(text)

    def staff_of(y):
        return min(range(len(staves)), key=lambda k: abs(y - (staves[k][0][2] + staves[k][-1][2]) / 2))

    found = []  # (staff, box, code)
    numbers = []
    for m in DIGIT_RE.finditer(text):
        names = [n.decode() for n in re.findall(rb"/([a-z]+)", m.group(3))][::-1]
        value = int("".join(str(DIGITS[n]) for n in names))
        numbers.append((float(m.group(1)), -float(m.group(2)), value, m.start()))
    for x, y, value, at in numbers:
        i = staff_of(y)
        if abs(y - staves[i][2][2]) > 0.3:
            continue  # a denominator: it goes with the numerator above it
        below = [d for d in numbers if abs(d[1] - staves[i][4][2]) < 0.3 and abs(d[0] - x) < 1.5 and
                 staff_of(d[1]) == i]
        if not below:
            raise SystemExit("numerator %d without denominator in %s" % (value, ps_path))
        found.append((i, box_before(at), value * 256 + below[0][2]))
    for m in SYMBOL_RE.finditer(text):
        found.append((staff_of(-float(m.group(2))), box_before(m.start()), 4 if m.group(3) == b"44" else 2))
    prefixes = [(float(m.group(1)), -float(m.group(2)), m.group(3).decode()) for m in PREFIX_RE.finditer(text)]
    result = [[] for _ in staves]
    for i, box, code in found:
        x0 = box[0]
        top, bottom = staves[i][0][2], staves[i][-1][2]
        before = [px + PREFIX_WIDTH[name] for px, py, name in prefixes
                  if name in PREFIX_WIDTH and top - 3 < py < bottom + 3 and x0 - 6 < px < x0]
        lines = [right for left, right, _ in bars[i] if right <= x0]
        start = max(before) if before else max(lines) if lines else x0 - 1.0
        measure = sum(1 for b in bar_starts(bars[i]) if b < x0)
        result[i].append({"box": box, "code": code, "measure": measure, "start": min(start, x0)})
    for staff in result:
        staff.sort(key=lambda t: t["box"][0])
    return result


def sign_starts(ps_path, staves):
    """Per staff, the x right of the clef and key signature at its start (where a time signature would begin),
    and the left x of the key's first accidental (None without a key)."""
    text = open(ps_path, "rb").read()
    prefixes = [(float(m.group(1)), -float(m.group(2)), m.group(3).decode()) for m in PREFIX_RE.finditer(text)]
    result = []
    for staff in staves:
        left, top, bottom = staff[0][0], staff[0][2], staff[-1][2]
        ends = [px + PREFIX_WIDTH[name] for px, py, name in prefixes
                if name in PREFIX_WIDTH and not name.endswith("_change") and top - 3 < py < bottom + 3 and
                left <= px < left + 8]
        clef = [px for px, py, name in prefixes if name.startswith("clefs") and top - 3 < py < bottom + 3 and
                left <= px < left + 5]
        # The key's accidentals follow the clef without a gap wider than a staff space.
        ends = sorted(ends)
        start = min(clef) + PREFIX_WIDTH["clefs.G"] if clef else left
        clef_end = start
        for end in ends:
            if end - start < 2.2:
                start = max(start, end)
        keys = [px for px, py, name in prefixes if name.startswith("accidentals") and top - 3 < py < bottom + 3 and
                clef_end - 0.2 < px < start]
        result.append((start, min(keys) if keys else None))
    return result


ACCIDENTAL_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /accidentals\.([a-z]+) glyphshow")
COLOUR_RE = re.compile(rb"gsave ([\d.]+) ([\d.]+) ([\d.]+) setrgbcolor|grestore")
# The accidental codes of the recognition's hand-over, and each glyph's extent in staff spaces: left, right and
# the top and bottom relative to the glyph's origin (y downwards).
ACCIDENTAL_CODE = {"natural": 8, "flat": 32, "flatflat": 48, "sharp": 128, "doublesharp": 192}
ACCIDENTAL_EXTENT = {"natural": (0.67, -1.35, 1.35), "flat": (0.92, -1.95, 0.6), "flatflat": (1.7, -1.95, 0.6),
                     "sharp": (1.1, -1.4, 1.4), "doublesharp": (1.0, -0.5, 0.5)}
KEY_COLOUR = "key"  # the key signatures (blue 0.01 in the sources), cancelling naturals red 0.01
CANCEL_COLOUR = "cancel"


def accidental_glyphs(ps_path):
    """Every accidental glyph of the PostScript: (x, y downwards, name, colour, block), the colour telling a key
    signature's accidentals and cancelling naturals from those of the notes, the block numbering each coloured
    group of glyphs (one key signature or one row of naturals)."""
    text = open(ps_path, "rb").read()
    marks_ = []
    block = 0
    for m in COLOUR_RE.finditer(text):
        if m.group(0).startswith(b"gsave"):
            block += 1
            r, b = float(m.group(1)), float(m.group(3))
            marks_.append((m.start(), KEY_COLOUR if b > 0 else CANCEL_COLOUR if r > 0 else None, block))
        else:
            marks_.append((m.start(), None, 0))
    result = []
    for m in ACCIDENTAL_RE.finditer(text):
        before = [mk for mk in marks_ if mk[0] < m.start()]
        colour, at = (before[-1][1], before[-1][2]) if before else (None, 0)
        result.append((float(m.group(1)), -float(m.group(2)), m.group(3).decode(), colour, at))
    return result


def staff_of_y(staves, y):
    return min(range(len(staves)), key=lambda k: abs(y - (staves[k][0][2] + staves[k][-1][2]) / 2))


def note_accidentals(ps_path, staves, per_staff):
    """Gives every note its accidental code (0 none): a black accidental glyph belongs to the nearest head right
    of it at its height on its staff."""
    for staff in per_staff:
        for n in staff:
            n["accidental"] = 0
    for x, y, name, colour, _ in accidental_glyphs(ps_path):
        if colour is not None or name not in ACCIDENTAL_CODE:
            continue
        staff = per_staff[staff_of_y(staves, y)]
        owners = [n for n in staff if abs(n["y"] - y) < 0.1 and n["x"] > x]
        if owners:
            min(owners, key=lambda n: n["x"])["accidental"] = ACCIDENTAL_CODE[name]


def key_signatures(ps_path, staves, bars):
    """Per staff, its key signatures and key changes left to right: the box of the accidentals (staff spaces, y
    downwards), `kind` (128 sharps, 32 flats, 0 a change to no key), `count`, the cancelling `naturals` before it
    and their box, the `measure` it starts and `start` (at the line's start, before its first barline)."""
    groups = {}
    for x, y, name, colour, block in accidental_glyphs(ps_path):
        if colour is not None:
            groups.setdefault(block, []).append((x, y, name, colour))
    result = [[] for _ in staves]
    cancels = [[] for _ in staves]
    for glyphs in groups.values():
        i = staff_of_y(staves, sum(g[1] for g in glyphs) / len(glyphs))
        x0 = min(g[0] for g in glyphs)
        x1 = max(g[0] + ACCIDENTAL_EXTENT[g[2]][0] for g in glyphs)
        y0 = min(g[1] + ACCIDENTAL_EXTENT[g[2]][1] for g in glyphs)
        y1 = max(g[1] + ACCIDENTAL_EXTENT[g[2]][2] for g in glyphs)
        if glyphs[0][3] == CANCEL_COLOUR:
            cancels[i].append({"box": (x0, y0, x1, y1), "count": len(glyphs)})
            continue
        kind = ACCIDENTAL_CODE[glyphs[0][2]]
        result[i].append({"box": (x0, y0, x1, y1), "kind": kind, "count": len(glyphs), "naturals": 0})
    for i, staff in enumerate(result):
        for c in cancels[i]:
            after = [k for k in staff if c["box"][2] - 0.1 <= k["box"][0] < c["box"][2] + 2.0]
            if after:
                after[0]["naturals"] = c["count"]
                after[0]["naturalBox"] = c["box"]
            else:
                staff.append({"box": c["box"], "kind": 0, "count": 0, "naturals": c["count"],
                              "naturalBox": c["box"]})
        first_bar = min((left for left, _, _ in bars[i]), default=None)
        for k in staff:
            x = k.get("naturalBox", k["box"])[0]
            k["measure"] = sum(1 for b in bar_starts(bars[i]) if b < x)
            k["start"] = first_bar is None or x < first_bar
        staff.sort(key=lambda k: k["box"][0])
    return result


def truth_keys(per_staff, scale, transform):
    """Pixel truth of the key signatures, moved as the page was."""
    def box(b):
        return pixel_box(b, scale, transform)
    result = []
    for staff in per_staff:
        entries = []
        for k in staff:
            e = box(k["box"])
            e.update({"kind": k["kind"], "count": k["count"], "naturals": k["naturals"], "measure": k["measure"],
                      "start": k["start"]})
            if "naturalBox" in k:
                e["naturalBox"] = box(k["naturalBox"])
            entries.append(e)
        result.append(entries)
    return result


def truth_times(per_staff, scale, transform):
    """Pixel truth of the time signatures: box, code, measure and search start moved as the page was."""
    result = []
    for staff in per_staff:
        entries = []
        for t in staff:
            sx, _ = transform(t["start"] * scale, t["box"][1] * scale)
            e = pixel_box(t["box"], scale, transform)
            e.update({"code": t["code"], "measure": t["measure"], "start": round(sx, 2)})
            entries.append(e)
        result.append(entries)
    return result


# Dynamics: "X Y moveto", the music font selected and the letters' glyphs listed last first, then "N print_glyphs";
# the pedal marks as the glyphs pedal.Ped (with its full stop pedal..) and pedal.*. Each mark's box is the mark_URI
# box written just before it.
LETTERS_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+/Emmentaler-\d+ [\d.]+ output-scale div selectfont\s+"
                        rb"((?:[\d.]+ -?[\d.]+ -?[\d.]+ /[a-z]+\s+)+)\d+ print_glyphs")
PEDAL_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /pedal\.(Ped|\*) glyphshow")
DYNAMIC_LETTERS = set("pmfsz")


def dynamics(ps_path, staves, bars):
    """Per staff, its dynamics and pedal marks left to right: the box (staff-space units, y downwards), the kind
    (the dynamic's letters, or "Ped" and "*") and the measure it stands in. A mark belongs to the staff whose
    nearest line is nearest its box's centre; between the staves of a piano system that is the upper one for the
    dynamics and the lower one for the pedal marks."""
    text = open(ps_path, "rb").read()
    box_before = mark_boxes(text)

    def staff_of(y):
        return min(range(len(staves)), key=lambda k: min(abs(y - staves[k][0][2]), abs(y - staves[k][-1][2])))

    found = []
    for m in LETTERS_RE.finditer(text):
        names = [n.decode() for n in re.findall(rb"/([a-z]+)", m.group(3))][::-1]
        if not all(n in DYNAMIC_LETTERS for n in names):
            continue
        found.append(("".join(names), box_before(m.start())))
    for m in PEDAL_RE.finditer(text):
        found.append((m.group(3).decode(), box_before(m.start())))
    result = [[] for _ in staves]
    for kind, box in found:
        i = staff_of((box[1] + box[3]) / 2)
        measure = sum(1 for b in bar_starts(bars[i]) if b < (box[0] + box[2]) / 2)
        result[i].append({"box": box, "kind": kind, "measure": measure})
    for staff in result:
        staff.sort(key=lambda d: d["box"][0])
    return result


def truth_boxes(per_staff, scale, transform, fields):
    """Pixel truth of marks known by their box: box, centre and the named fields moved as the page was."""
    result = []
    for staff in per_staff:
        entries = []
        for d in staff:
            e = pixel_box(d["box"], scale, transform)
            e.update({"x": round((e["x0"] + e["x1"]) / 2, 2), "y": round((e["y0"] + e["y1"]) / 2, 2)})
            e.update({k: d[k] for k in fields})
            entries.append(e)
        result.append(entries)
    return result


def truth_dynamics(per_staff, scale, transform):
    """Pixel truth of the dynamics and pedal marks: box, centre, kind and measure moved as the page was."""
    return truth_boxes(per_staff, scale, transform, ("kind", "measure"))


# Rests: the engraver's box written just before the glyph, then "X Y moveto" and the glyph rests.N (N 0 whole .. 5
# thirty-second; rests.0o and rests.1o are the whole and half rest drawn off the stave with their ledger line). Dots
# are the glyph dots.dot, written without a box.
REST_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) \([^)]*\) mark_URI\s+(-?[\d.]+) (-?[\d.]+) moveto\s+"
                     rb"\S+ /rests\.([0-5])(o?) glyphshow")
DOT_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /dots\.dot glyphshow")


def rests(ps_path, staves, bars):
    """Per staff, its rests left to right: the box (staff-space units, y downwards), the kind (the note-value code, 2
    whole .. 7 thirty-second), its dots and the measure it stands in. A rest belongs to the staff whose lines are
    nearest its box's centre; a dot to the rest it follows on its row within a staff space and a half."""
    text = open(ps_path, "rb").read()

    def staff_of(y):
        return min(range(len(staves)), key=lambda k: min(abs(y - line[2]) for line in staves[k]))

    found = []
    for m in REST_RE.finditer(text):
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        found.append({"box": (x0, -y1, x1, -y0), "kind": int(m.group(7)) + 2, "dots": 0})
    dots = [(float(m.group(1)), -float(m.group(2))) for m in DOT_RE.finditer(text)]
    for dx, dy in sorted(dots):
        owners = [r for r in found if 0 <= dx - r["box"][2] - 0.45 * r["dots"] < 1.5 and
                  r["box"][1] - 1.0 <= dy <= r["box"][3] + 0.5]
        if owners:
            min(owners, key=lambda r: dx - r["box"][2])["dots"] += 1
    result = [[] for _ in staves]
    for r in found:
        i = staff_of((r["box"][1] + r["box"][3]) / 2)
        r["measure"] = sum(1 for b in bar_starts(bars[i]) if b < (r["box"][0] + r["box"][2]) / 2)
        result[i].append(r)
    for staff in result:
        staff.sort(key=lambda r: r["box"][0])
    return result


def truth_rests(per_staff, scale, transform):
    """Pixel truth of the rests: box, centre, kind, dots and measure moved as the page was."""
    return truth_boxes(per_staff, scale, transform, ("kind", "dots", "measure"))


# The octave line's "8" (LilyPond writes its bracket's box just before it), a segno or coda glyph, a note head.
OTTAVA_RE = re.compile(rb"selectfont\s+[\d.]+ [\d.]+ [\d.]+ /eight\s+1 print_glyphs\s+(-?[\d.]+) (-?[\d.]+) moveto\s+"
                       rb"(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) ([\d.]+) draw_line")
JUMP_RE = re.compile(rb"/scripts\.(segno|coda) glyphshow")
HEAD_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /noteheads\.s\d glyphshow")
SOURCE_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) \(textedit:([^:)]*):(\d+):(\d+):\d+\) mark_URI")


PER_SOURCE_SYSTEM = [1]  # staves per system of the family being engraved, set by make_page


def span_signs(ps_path, staves, bars):
    """Per staff, its octave lines (box, kind "8va" above the staff or "8vb" below, whether it ends in a hook, the x
    of the first and last note head under it), its multi-measure rests (box and the count the source gives) and its
    segno and coda signs (box, kind and the index of the barline under them), each left to right."""
    text = open(ps_path, "rb").read()
    box_before = mark_boxes(text)
    lines_of = {}

    def staff_of(y):
        return min(range(len(staves)), key=lambda k: min(abs(y - staves[k][0][2]), abs(y - staves[k][-1][2])))

    # A head belongs to the staff of its voice: the music variables of a source are its systems' staves, top down
    # (a head under an 8vb line may stand nearer the staff below), and among that voice's staves the nearest.
    def voice_of(at):
        marks_ = [mk for mk in SOURCE_RE.finditer(text, 0, at)]
        if not marks_:
            return None
        path, line = marks_[-1].group(5).decode(), int(marks_[-1].group(6))
        path = path[2:] if path.startswith("//") else path
        if path not in lines_of:
            lines_of[path] = open(path, encoding="utf-8").read().split("\n")
        starts = [k + 1 for k, src in enumerate(lines_of[path]) if re.match(r"[a-z]+ = ", src)]
        return max(0, sum(1 for k in starts if k <= line) - 1) if starts else 0

    heads = [[] for _ in staves]
    for m in HEAD_RE.finditer(text):
        x, y = float(m.group(1)), -float(m.group(2))
        voice = voice_of(m.start())
        group = [k for k in range(len(staves)) if voice is None or k % PER_SOURCE_SYSTEM[0] == voice]
        near = min(group or range(len(staves)),
                   key=lambda k: min(abs(y - staves[k][0][2]), abs(y - staves[k][-1][2])))
        heads[near].append(x)
    result = [{"octaves": [], "multirests": [], "jumps": []} for _ in staves]
    for m in OTTAVA_RE.finditer(text):
        box = box_before(m.start())
        i = staff_of((box[1] + box[3]) / 2)
        hook = abs(float(m.group(4))) > 0.01
        under = sorted(x for x in heads[i] if box[0] - 0.3 <= x <= box[2])
        kind = "8va" if (box[1] + box[3]) / 2 < staves[i][0][2] else "8vb"
        result[i]["octaves"].append({"box": box, "kind": kind, "hook": hook,
                                     "first": under[0] if under else None, "last": under[-1] if under else None})
    for m in SOURCE_RE.finditer(text):
        path, line, col = m.group(5).decode(), int(m.group(6)), int(m.group(7))
        path = path[2:] if path.startswith("//") else path
        if path not in lines_of:
            lines_of[path] = open(path, encoding="utf-8").read().split("\n")
        source = lines_of[path][line - 1][col:]
        rest = re.match(r"R1\*(\d+)", source)
        if not rest:
            continue
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        box = (x0, -y1, x1, -y0)
        result[staff_of((box[1] + box[3]) / 2)]["multirests"].append({"box": box, "count": int(rest.group(1))})
    for m in JUMP_RE.finditer(text):
        box = box_before(m.start())
        i = staff_of((box[1] + box[3]) / 2)
        centre = (box[0] + box[2]) / 2
        barline = min(range(len(bars[i])), key=lambda k: abs((bars[i][k][0] + bars[i][k][1]) / 2 - centre))
        result[i]["jumps"].append({"box": box, "kind": m.group(1).decode(), "barline": barline})
    for staff in result:
        for entries in staff.values():
            entries.sort(key=lambda d: d["box"][0])
    return result


# One piece of an arpeggio's wavy line: the glyph scripts.arpeggio, one staff space long, drawn upwards from its
# origin; an arpeggio is a column of them one staff space apart.
ARPEGGIO_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+\S+ /scripts\.arpeggio glyphshow")
ARPEGGIO_WIDTH = 0.6  # staff spaces: the glyph's width in the engraver's font, about


def arpeggios_and_repeats(ps_path, staves, bars):
    """Per staff, its arpeggios and its measure-repeat signs, left to right. An arpeggio is listed on every staff
    whose chord it stands before: the box of its wavy line (staff-space units, y downwards), the x of the chord's
    first head on that staff (the heads within three staff spaces right of the line and within its height), the
    staves of all its chords and the measure. A measure-repeat sign (the engraver's box of its slash, whose source
    is a "\\repeat percent") lists its box and the measure it fills."""
    text = open(ps_path, "rb").read()

    def staff_of(y):
        return min(range(len(staves)), key=lambda k: min(abs(y - line[2]) for line in staves[k]))

    heads = [(float(m.group(1)), -float(m.group(2))) for m in HEAD_RE.finditer(text)]
    pieces = sorted((float(m.group(1)), -float(m.group(2))) for m in ARPEGGIO_RE.finditer(text))
    lines = []
    for x, y in pieces:
        line = next((ln for ln in lines if abs(ln["x"] - x) < 1e-3 and abs(ln["bottom"] - (y - 1)) < 1e-3), None)
        if line:
            line["bottom"] = y
        else:
            lines.append({"x": x, "top": y - 1, "bottom": y})
    result = [{"arpeggios": [], "measureRepeats": []} for _ in staves]
    for line in lines:
        box = (line["x"], line["top"], line["x"] + ARPEGGIO_WIDTH, line["bottom"])
        chord = [(hx, hy) for hx, hy in heads
                 if line["x"] < hx <= line["x"] + 3 and line["top"] - 0.5 <= hy <= line["bottom"] + 0.5]
        per = {}
        for hx, hy in chord:
            per.setdefault(staff_of(hy), []).append(hx)
        for i, xs in per.items():
            first = min(xs)
            near = [hx for hx in xs if hx - first < 0.5]
            result[i]["arpeggios"].append({
                "box": box, "chord": min(near), "staves": sorted(per),
                "measure": sum(1 for b in bar_starts(bars[i]) if b < min(near))})
    lines_of = {}
    for m in SOURCE_RE.finditer(text):
        path, line_no, col = m.group(5).decode(), int(m.group(6)), int(m.group(7))
        path = path[2:] if path.startswith("//") else path
        if path not in lines_of:
            lines_of[path] = open(path, encoding="utf-8").read().split("\n")
        if not lines_of[path][line_no - 1][col:].startswith("\\repeat percent"):
            continue
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        box = (x0, -y1, x1, -y0)
        i = staff_of((box[1] + box[3]) / 2)
        result[i]["measureRepeats"].append(
            {"box": box, "measure": sum(1 for b in bar_starts(bars[i]) if b < (box[0] + box[2]) / 2)})
    for staff in result:
        for entries in staff.values():
            entries.sort(key=lambda d: d["box"][0])
    return result


def truth_arpeggios(per_staff, scale, transform):
    """Pixel truth of the arpeggios and measure-repeat signs, moved as the page was."""
    result = []
    for staff in per_staff:
        entries = {"arpeggios": truth_boxes([staff["arpeggios"]], scale, transform, ("staves", "measure"))[0],
                   "measureRepeats": truth_boxes([staff["measureRepeats"]], scale, transform, ("measure",))[0]}
        for e, d in zip(entries["arpeggios"], staff["arpeggios"]):
            e["chord"] = round(transform(d["chord"] * scale, (d["box"][1] + d["box"][3]) / 2 * scale)[0], 2)
        result.append(entries)
    return result


def truth_span_signs(per_staff, scale, transform):
    """Pixel truth of the octave lines, multi-measure rests and jump signs, moved as the page was."""
    result = []
    for staff in per_staff:
        entries = {}
        for key, fields in (("octaves", ("kind", "hook")), ("multirests", ("count",)), ("jumps", ("kind", "barline"))):
            entries[key] = truth_boxes([staff[key]], scale, transform, fields)[0]
        for e, d in zip(entries["octaves"], staff["octaves"]):
            y = (d["box"][1] + d["box"][3]) / 2
            for end in ("first", "last"):
                e[end] = None if d[end] is None else round(transform(d[end] * scale, y * scale)[0], 2)
        result.append(entries)
    return result


# A slur or tie: its source place (the "(" or "~" that starts it), then "X Y moveto" and the curve's outline drawn
# from there, its first curve running from one end to the other through two control points.
ARC_RE = re.compile(rb"\(textedit:([^:)]*):(\d+):(\d+):\d+\) mark_URI\s+(-?[\d.]+) (-?[\d.]+) moveto\s+"
                    rb"gsave currentpoint translate\s+[^\n]*setlinewidth\s+(-?[\d.]+) (-?[\d.]+) moveto "
                    rb"((?:-?[\d.]+ ){6})curveto")
# A hairpin or a piece of a pedal bracket: its source place ("\\<", "\\>" or "\\sustainOn"/"\\sustainOff"), then its
# lines, each "X Y moveto" and "DX DY X1 Y1 THICKNESS draw_line" (from the point moved by X1, Y1 on by DX, DY).
LINES_RE = re.compile(rb"\(textedit:([^:)]*):(\d+):(\d+):\d+\) mark_URI((?:\s+-?[\d.]+ -?[\d.]+ moveto\s+"
                      rb"-?[\d.]+ -?[\d.]+ -?[\d.]+ -?[\d.]+ [\d.]+ draw_line)+)")
LINE_PARTS_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) moveto\s+(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) [\d.]+ draw_line")


def long_symbols(ps_path, staves, per_staff):
    """Per staff, its ties and slurs (the curve's two ends, whether it bows above them, and the centre x of the note
    head at each end: the head nearest the end in x within two staff spaces, none for the free end of a
    piece broken by a line end), its hairpins (box, crescendo or diminuendo, the head nearest each end) and its
    pedal lines (box and the x of every notch between two pedal presses), each left to right, in staff-space units.
    A curve or hairpin belongs to the staff whose nearest line is nearest it; a pedal line to the staff above it."""
    text = open(ps_path, "rb").read()
    lines_of = {}

    def source(m):
        path, line, col = m.group(1).decode(), int(m.group(2)), int(m.group(3))
        path = path[2:] if path.startswith("//") else path
        if path not in lines_of:
            lines_of[path] = open(path, encoding="utf-8").read().split("\n")
        return lines_of[path][line - 1][col:]

    def staff_of(y):
        return min(range(len(staves)), key=lambda k: min(abs(y - staves[k][0][2]), abs(y - staves[k][-1][2])))

    def head_at(i, x, y):
        near = [n for n in per_staff[i] if abs(n["x"] - x) < 2.0]
        if not near:
            return None
        best = min(abs(n["x"] - x) for n in near)
        # Of a chord's heads (one x), the nearest in y.
        return min((n for n in near if abs(n["x"] - x) < best + 0.3), key=lambda n: abs(n["y"] - y))

    result = [{"ties": [], "slurs": [], "hairpins": [], "pedals": []} for _ in staves]
    for m in ARC_RE.finditer(text):
        kind = {"~": "ties", "(": "slurs"}.get(source(m)[:1])
        if kind is None:
            raise SystemExit("curve from %r in %s" % (source(m)[:10], ps_path))
        ox, oy = float(m.group(4)), float(m.group(5))
        ax, ay = ox + float(m.group(6)), -(oy + float(m.group(7)))
        v = [float(t) for t in m.group(8).split()]
        bx, by = ox + v[4], -(oy + v[5])
        control = -(oy + (v[1] + v[3]) / 2)
        i = staff_of((ay + by) / 2)
        first, last = head_at(i, ax, ay), head_at(i, bx, by)
        result[i][kind].append({"from": (ax, ay), "to": (bx, by), "above": control < (ay + by) / 2,
                                "first": first, "last": last})
    pieces = []
    for m in LINES_RE.finditer(text):
        what = source(m)
        segments = []
        for p in LINE_PARTS_RE.finditer(m.group(4)):
            x, y, dx, dy, x1, y1 = map(float, p.groups())
            segments.append(((x + x1, -(y + y1)), (x + x1 + dx, -(y + y1 + dy))))
        if what.startswith("\\<") or what.startswith("\\>"):
            if len(segments) != 2:
                raise SystemExit("hairpin of %d lines in %s" % (len(segments), ps_path))
            left = [min(s, key=lambda q: q[0]) for s in segments]
            right = [max(s, key=lambda q: q[0]) for s in segments]
            x0, x1 = min(q[0] for q in left), max(q[0] for q in right)
            ys = [q[1] for s in segments for q in s]
            opening = abs(right[0][1] - right[1][1]) > abs(left[0][1] - left[1][1])
            i = staff_of(sum(ys) / len(ys))
            y = sum(ys) / len(ys)
            result[i]["hairpins"].append({"box": (x0, min(ys), x1, max(ys)),
                                          "kind": "crescendo" if opening else "diminuendo",
                                          "first": head_at(i, x0, y), "last": head_at(i, x1, y)})
        elif what.startswith("\\sustain"):
            flat = [s for s in segments if abs(s[0][1] - s[1][1]) < 1e-3]
            if len(flat) != 1:
                raise SystemExit("pedal bracket without its line in %s" % ps_path)
            y = flat[0][0][1]
            x0, x1 = sorted((flat[0][0][0], flat[0][1][0]))
            # A slanted stroke at an end is half a notch: the line goes on with the next piece.
            left_notch = any(abs(s[0][0] - s[1][0]) > 0.1 and min(s[0][0], s[1][0]) < x0 + 0.6 for s in segments)
            right_notch = any(abs(s[0][0] - s[1][0]) > 0.1 and max(s[0][0], s[1][0]) > x1 - 0.6 for s in segments)
            top = min(min(s[0][1], s[1][1]) for s in segments)
            pieces.append({"x0": min(min(s[0][0], s[1][0]) for s in segments),
                           "x1": max(max(s[0][0], s[1][0]) for s in segments), "y": y, "top": top,
                           "left_notch": left_notch, "right_notch": right_notch})
    pieces.sort(key=lambda p: (round(p["y"], 1), p["x0"]))
    for piece in pieces:
        above = [k for k in range(len(staves)) if staves[k][-1][2] < piece["y"]]
        i = max(above, key=lambda k: staves[k][-1][2]) if above else 0
        pedals = result[i]["pedals"]
        if pedals and piece["left_notch"] and pedals[-1]["open"] and abs(pedals[-1]["box"][2] - piece["x0"]) < 1.0:
            last = pedals[-1]
            last["steps"].append((last["box"][2] + piece["x0"]) / 2)
            last["box"] = (last["box"][0], min(last["box"][1], piece["top"]), piece["x1"],
                           max(last["box"][3], piece["y"]))
            last["open"] = piece["right_notch"]
        else:
            pedals.append({"box": (piece["x0"], piece["top"], piece["x1"], piece["y"]), "steps": [],
                           "open": piece["right_notch"]})
    for staff in result:
        for key in ("ties", "slurs"):
            staff[key].sort(key=lambda a: a["from"][0])
        staff["hairpins"].sort(key=lambda h: h["box"][0])
    return result


def truth_long_symbols(per_staff, scale, transform):
    """Pixel truth of the ties, slurs, hairpins and pedal lines, moved as the page was: an end's note is the centre
    (x, y) of its head, null where the curve ends at a line break."""
    def point(p):
        x, y = transform(p[0] * scale, p[1] * scale)
        return round(x, 2), round(y - 0.5, 2)

    def head(n):
        if n is None:
            return None
        x, y = point((n["x"], n["y"]))
        return {"x": x, "y": y, "position": n["position"]}

    result = []
    for staff in per_staff:
        entries = {}
        for key in ("ties", "slurs"):
            entries[key] = []
            for a in staff[key]:
                (x0, y0), (x1, y1) = point(a["from"]), point(a["to"])
                entries[key].append({"x0": x0, "y0": y0, "x1": x1, "y1": y1, "above": a["above"],
                                     "first": head(a["first"]), "last": head(a["last"])})
        entries["hairpins"] = truth_boxes([staff["hairpins"]], scale, transform, ("kind",))[0]
        for e, h in zip(entries["hairpins"], staff["hairpins"]):
            e["first"], e["last"] = head(h["first"]), head(h["last"])
        entries["pedals"] = []
        for p in staff["pedals"]:
            e = pixel_box(p["box"], scale, transform)
            e["steps"] = [round(transform(x * scale, p["box"][3] * scale)[0], 2) for x in p["steps"]]
            entries["pedals"].append(e)
        result.append(entries)
    return result


# A sign's source link: its box, then the place in the source that made it.
LINK_RE = re.compile(rb"(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) \(textedit:([^:)]*):(\d+):(\d+):\d+\) mark_URI")
DIGIT_GLYPHS = {b"zero": 0, b"one": 1, b"two": 2, b"three": 3, b"four": 4, b"five": 5, b"six": 6, b"seven": 7,
                b"eight": 8, b"nine": 9}


def tuplets(ps_path, staves, per_staff):
    """Per staff, its tuplets left to right: the number the source gives (checked against the digits printed), the
    box of the printed number, the bracket's box when one is drawn, its kind ("bracket" for a straight bracket,
    "curved" for a slur-like one, "beam" for a number alone over or under a beamed group), whether it stands above
    the notes, and its first and last note (the heads under the bracket; for a number alone, the heads of the beam
    group whose stem is nearest the number). A tuplet belongs to the staff whose nearest line is nearest its
    number."""
    text = open(ps_path, "rb").read()
    lines_of = {}
    found = {}
    for m in LINK_RE.finditer(text):
        path, line, col = m.group(5).decode(), int(m.group(6)), int(m.group(7))
        path = path[2:] if path.startswith("//") else path
        if path not in lines_of:
            lines_of[path] = open(path, encoding="utf-8").read().split("\n")
        source = re.match(r"\\tuplet (\d+)/", lines_of[path][line - 1][col:])
        if not source:
            continue
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        box = (x0, -y1, x1, -y0)
        entry = found.setdefault((path, line, col), {"number": int(source.group(1)), "box": None, "bracket": None,
                                                     "kind": "beam"})
        after = text[m.end():m.end() + 400]
        glyphs = re.match(rb"\s+-?[\d.]+ -?[\d.]+ moveto\s+(?:-?[\d.]+ -?[\d.]+ moveto\s+)?/\S+ [\d.]+ output-scale "
                          rb"div selectfont\s+((?:[\d.]+ [\d.]+ [\d.]+ /\w+\s+)+)\d+ print_glyphs", after)
        if glyphs:
            # print_glyphs takes its glyphs from the stack, the last listed first.
            digits = [DIGIT_GLYPHS[g] for g in reversed(re.findall(rb"/(\w+)", glyphs.group(1)))]
            printed = int("".join(str(d) for d in digits))
            if printed != entry["number"]:
                raise SystemExit("tuplet number %d printed as %d in %s" % (entry["number"], printed, ps_path))
            entry["box"] = box
        else:
            entry["bracket"] = box
            entry["kind"] = "bracket" if re.match(rb"\s+-?[\d.]+ -?[\d.]+ moveto\s+[^\n]*draw_line", after) \
                else "curved"

    def staff_of(y):
        return min(range(len(staves)), key=lambda k: min(abs(y - staves[k][0][2]), abs(y - staves[k][-1][2])))

    result = [[] for _ in staves]
    for entry in found.values():
        if entry["box"] is None:
            raise SystemExit("tuplet without its number in %s" % ps_path)
        nx, ny = (entry["box"][0] + entry["box"][2]) / 2, (entry["box"][1] + entry["box"][3]) / 2
        i = staff_of(ny)
        heads = per_staff[i]
        if entry["bracket"] is not None:
            b = entry["bracket"]
            under = [n for n in heads if b[0] - 0.3 <= n["x"] <= b[2] + 0.3]
        else:
            stemmed = [n for n in heads if n["stem"] and n["group"] >= 0]
            nearest = min(stemmed, key=lambda n: abs((n["stem"]["x0"] + n["stem"]["x1"]) / 2 - nx))
            under = [n for n in heads if n["stem"] and n["group"] == nearest["group"]]
        under.sort(key=lambda n: n["x"])
        result[i].append({"number": entry["number"], "box": entry["box"], "bracket": entry["bracket"],
                          "kind": entry["kind"], "above": ny < (staves[i][0][2] + staves[i][-1][2]) / 2,
                          "first": under[0], "last": under[-1]})
    for staff in result:
        staff.sort(key=lambda t: t["box"][0])
    return result


def truth_tuplets(per_staff, scale, transform):
    """Pixel truth of the tuplets, moved as the page was: the number's box, the bracket's box (null when none) and
    the centre of the first and last head."""
    def head(n):
        x, y = transform(n["x"] * scale, n["y"] * scale)
        return {"x": round(x, 2), "y": round(y - 0.5, 2), "position": n["position"]}

    result = []
    for staff in per_staff:
        entries = []
        for t in staff:
            e = {"number": t["number"], "kind": t["kind"], "above": t["above"]}
            e.update(pixel_box(t["box"], scale, transform))
            e["bracket"] = None if t["bracket"] is None else pixel_box(t["bracket"], scale, transform)
            e["first"], e["last"] = head(t["first"]), head(t["last"])
            entries.append(e)
        result.append(entries)
    return result


# A volta's numbers ("1.", "1.2.": fattened digits and periods of the music font), then the three lines of its
# bracket, each drawn from the same point: the right hook, the left hook and the line along the top. A hook left
# open is drawn with no length.
VOLTA_RE = re.compile(rb"/Emmentaler-\d+ [\d.]+ output-scale div selectfont\s+((?:[\d.]+ [\d.]+ [\d.]+ /[\w.]+\s+)+)"
                      rb"\d+ print_glyphs((?:\s+-?[\d.]+ -?[\d.]+ moveto\s+-?[\d.]+ -?[\d.]+ -?[\d.]+ -?[\d.]+ [\d.]+ "
                      rb"draw_line){3})")
FATTENED_DIGITS = {b"fattened." + name: value for name, value in DIGIT_GLYPHS.items()}


def voltas(ps_path, staves, bars):
    """Per staff, its volta brackets left to right: the numbers printed, the bracket's box (its top line and the
    hooks that hang from it), whether a hook hangs from its left and from its right end, and the staff's barlines
    it starts and ends on (the index of the barline nearest each end; the end null without a right hook). A volta
    belongs to the staff below it."""
    text = open(ps_path, "rb").read()
    result = [[] for _ in staves]
    for m in VOLTA_RE.finditer(text):
        glyphs = list(reversed(re.findall(rb"/([\w.]+)", m.group(1))))
        if not any(g in FATTENED_DIGITS for g in glyphs):
            continue
        numbers = [FATTENED_DIGITS[g] for g in glyphs if g in FATTENED_DIGITS]
        segments = []
        for part in LINE_PARTS_RE.finditer(m.group(2)):
            x, y, dx, dy, x1, y1 = map(float, part.groups())
            ax, ay = x + x1, -(y + y1)  # y downwards
            segments.append((ax, ay, ax + dx, ay - dy))
        widths = [float(w) for w in re.findall(rb"([\d.]+) draw_line", m.group(2))]
        width = max(widths)
        top = [s_ for s_ in segments if s_[1] == s_[3] and s_[0] != s_[2]]
        if len(top) != 1:
            raise SystemExit("volta without its line in %s" % ps_path)
        left, y, right, _ = top[0]
        left, right = min(left, right), max(left, right)
        hooks = [s_ for s_ in segments if s_[0] == s_[2] and s_[1] != s_[3]]
        has_left = any(abs(h[0] - left) < 0.5 for h in hooks)
        has_right = any(abs(h[0] - right) < 0.5 for h in hooks)
        bottom = max([y] + [max(h[1], h[3]) for h in hooks])
        below = [k for k in range(len(staves)) if staves[k][0][2] > y]
        if not below:
            raise SystemExit("volta below the last staff in %s" % ps_path)
        i = min(below, key=lambda k: staves[k][0][2])

        def nearest(x):
            k = min(range(len(bars[i])), key=lambda j: abs((bars[i][j][0] + bars[i][j][1]) / 2 - x))
            if abs((bars[i][k][0] + bars[i][k][1]) / 2 - x) > 1.5:
                raise SystemExit("volta end at %.2f on no barline in %s" % (x, ps_path))
            return k

        result[i].append({"numbers": numbers, "box": (left - width / 2, y - width / 2, right + width / 2,
                                                      bottom + width / 2),
                          "left": has_left, "right": has_right, "start": nearest(left),
                          "end": nearest(right) if has_right else None})
    for staff in result:
        staff.sort(key=lambda v: v["box"][0])
    return result


def truth_voltas(per_staff, scale, transform):
    """Pixel truth of the volta brackets, moved as the page was."""
    result = []
    for staff in per_staff:
        entries = []
        for v in staff:
            e = {"numbers": v["numbers"], "left": v["left"], "right": v["right"], "start": v["start"],
                 "end": v["end"]}
            e.update(pixel_box(v["box"], scale, transform))
            entries.append(e)
        result.append(entries)
    return result


def rasterise(pdf, dpi, gray, out):
    if gray:
        run("gs", "-q", "-sDEVICE=pnggray", "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-r%d" % dpi,
            "-dFirstPage=1", "-dLastPage=1", "-o", out, pdf)
    else:
        run("gs", "-q", "-sDEVICE=pbmraw", "-r%d" % dpi, "-dFirstPage=1", "-dLastPage=1", "-o", out, pdf)


def read_pbm(path):
    data = open(path, "rb").read()
    m = re.match(rb"P4\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, bytearray(data[m.end():])


def write_pbm(path, w, h, bits):
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (w, h))
        f.write(bits)


def set_pixel(bits, stride, x, y, black):
    i = y * stride + (x >> 3)
    mask = 0x80 >> (x & 7)
    if black:
        bits[i] |= mask
    else:
        bits[i] &= ~mask & 0xFF


def truth_barlines(staves, bars, dots, scale, transform):
    """Pixel truth per staff: every barline's left and right x at the staff's middle line (continuous
    coordinates), its kind, the sides its repeat dots stand on, and the staff's measure boundaries (a staff's
    last boundary ends its last bar)."""
    result = []
    for staff, lines, sides in zip(staves, bars, dots):
        middle = staff[2][2]
        entries = []
        for (left, right, kind), side in zip(lines, sides):
            (ax, _), (bx, _) = transform(left * scale, middle * scale), transform(right * scale, middle * scale)
            entries.append({"x0": round(ax, 2), "x1": round(bx, 2), "kind": kind, "dots": side})
        result.append({"barlines": entries, "bars": bar_groups(lines)})
    return result


def truth_lines(staves, scale, w, h, transform):
    """Pixel truth per staff line: ends (x, y) with y at the line's centre in pixel-index coordinates."""
    result = []
    for staff in staves:
        lines = []
        for left, right, y, width in staff:
            # Continuous page coordinates; a pixel index i covers [i, i + 1).
            (ax, ay), (bx, by) = transform(left * scale, y * scale), transform(right * scale, y * scale)
            lines.append({"x0": round(ax, 2), "y0": round(ay - 0.5, 2), "x1": round(bx - 1, 2),
                          "y1": round(by - 0.5, 2), "thickness": round(width * scale, 2)})
        space = (staff[-1][2] - staff[0][2]) / 4 * scale
        result.append({"space": round(space, 2), "lines": lines})
    return result


# ---- Ossia staves ----

OSSIA_SPACE_RATIO = 0.85  # an ossia's staff space is two thirds of the main staves'; theirs are all equal


def split_ossias(staves):
    """The main staves and the ossia staves, each top to bottom: an ossia has a clearly smaller staff space."""
    spaces = [(s[-1][2] - s[0][2]) / 4 for s in staves]
    largest = max(spaces)
    main = [s for s, space in zip(staves, spaces) if space > OSSIA_SPACE_RATIO * largest]
    small = [s for s, space in zip(staves, spaces) if space <= OSSIA_SPACE_RATIO * largest]
    return main, small


def ossia_bars(staff, lines, x0, x1):
    """Indexes of the staff's measures whose middle lies between x0 and x1 (measures at least a staff space
    wide: the sliver after a final barline is none)."""
    groups = []
    for left, right, _ in lines:
        if groups and left - groups[-1][1] <= 1.0:
            groups[-1][1] = right
        else:
            groups.append([left, right])
    starts = [staff[0][0]] + [g[1] for g in groups]
    ends = [g[0] for g in groups] + [staff[0][1]]
    return [k for k, (a, b) in enumerate(zip(starts, ends)) if b - a > 1.0 and x0 <= (a + b) / 2 <= x1]


def truth_ossias(staves, ossias, bars, scale, transform):
    """Per main staff the ossias above it, left to right: `x0, x1` the ossia's line ends, `y0, y1` its top and
    bottom line's centre, its staff `space` (pixels) and the `bars` of the main staff it stands over. An ossia
    belongs to the first main staff below it."""
    result = [[] for _ in staves]
    for ossia in ossias:
        below = [i for i, staff in enumerate(staves) if staff[0][2] > ossia[-1][2]]
        if not below:
            continue
        i = below[0]
        left, right, top, bottom = ossia[0][0], ossia[0][1], ossia[0][2], ossia[-1][2]
        (ax, ay), (bx, by) = transform(left * scale, top * scale), transform(right * scale, bottom * scale)
        result[i].append({"x0": round(ax, 2), "x1": round(bx - 1, 2), "y0": round(ay - 0.5, 2),
                          "y1": round(by - 0.5, 2), "space": round((bottom - top) / 4 * scale, 2),
                          "bars": ossia_bars(staves[i], bars[i], left, right)})
    for entries in result:
        entries.sort(key=lambda e: e["x0"])
    return result


# A diagram of the sources: a note's ^\markup \bold \fret-diagram #"..." markup, at the place a mark_URI of the
# PostScript names.
FRET_MARKUP_RE = re.compile(r'\^\\markup\s+(?:\\bold\s+)?\\fret-diagram\s+#"([^"]*)"')


def diagram_record(spec):
    """The chord record a diagram's string gives: the size byte (strings in the high half, fret lines in the low)
    and one word per string, the lowest string first. LilyPond draws fret-count + 1 fret lines and runs the strings
    one fret further, where a reader puts the last fret line: fret-count + 2 lines. A dot on fret f is 0x10 | f, an
    open string 0x10, a string without a mark 0; a barre over the nut (fret 0) from string a to string b puts
    0x80 | (index of b) << 12 on string a's word. Muted strings do not appear in the sources."""
    strings, frets, marks, barre = 6, 4, {}, None
    for item in filter(None, spec.split(";")):
        key, _, value = item.partition(":")
        if key == "w":
            strings = int(value)
        elif key == "h":
            frets = int(value)
        elif key == "c":
            first, last, fret = map(int, value.split("-"))
            if fret != 0:
                raise SystemExit("barre on fret %d: only barres over the nut are read" % fret)
            barre = (first, last)
        else:
            string, fret = item.split("-")[:2]
            if fret == "x":
                raise SystemExit("muted strings are not read: %s" % spec)
            marks[int(string)] = 0x10 if fret == "o" else 0x10 | int(fret)
    words = [marks.get(strings - k, 0) for k in range(strings)]
    if barre:
        words[strings - barre[0]] |= 0x80 | ((strings - barre[1]) << 12)
    return {"size": 16 * strings + frets + 2, "strings": words}


def chord_diagrams(ps_path, family, staves):
    """Per staff, its chord diagrams left to right: the box of the markup (staff-space units, y downwards) and the
    record its source string gives. A diagram belongs to the staff below it."""
    text = open(ps_path, "rb").read()
    source = open(os.path.join(SOURCES, family + ".ly")).read().splitlines()
    result = [[] for _ in staves]
    seen = set()
    for m in SOURCE_RE.finditer(text):
        x0, y0, x1, y1 = map(float, m.group(1, 2, 3, 4))
        line, column = int(m.group(6)), int(m.group(7))
        found = FRET_MARKUP_RE.match(source[line - 1][column:])
        if not found or (line, column) in seen:
            continue
        seen.add((line, column))
        top, bottom = -y1, -y0
        below = [k for k in range(len(staves)) if staves[k][0][2] > bottom]
        if not below:
            raise SystemExit("diagram below the last staff in %s" % ps_path)
        i = min(below, key=lambda k: staves[k][0][2])
        entry = {"box": (x0, top, x1, bottom)}
        entry.update(diagram_record(found.group(1)))
        result[i].append(entry)
    for entries in result:
        entries.sort(key=lambda e: e["box"][0])
    return result


def truth_diagrams(per_staff, scale, transform):
    result = []
    for entries in per_staff:
        out = []
        for e in entries:
            item = pixel_box(e["box"], scale, transform)
            item.update({"size": e["size"], "strings": e["strings"]})
            out.append(item)
        result.append(out)
    return result


def make_page(name, family, dpi, variant, work, extents):
    pdf = engrave(family, work)
    staves, mm_per_unit = staff_lines(pdf)
    ossias = []
    if family in OSSIA_FAMILIES:
        staves, ossias = split_ossias(staves)
    scale = dpi * mm_per_unit / 25.4  # pixels per staff-space unit
    tif = os.path.join(OUT, name + ".tif")
    identity = lambda x, y: (x, y)
    transform = identity
    extra = {}
    if variant == "gray":
        png = os.path.join(work, name + ".png")
        rasterise(pdf, dpi, True, png)
        run("convert", png, "-depth", "8", "-units", "PixelsPerInch", "-density", str(dpi), "-compress", "Zip",
            tif)
        w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", tif]).split())
    else:
        pbm = os.path.join(work, name + ".pbm")
        rasterise(pdf, dpi, False, pbm)
        w, h, bits = read_pbm(pbm)
        stride = (w + 7) // 8
        convert_args = []
        rng = random.Random(name)
        if variant.startswith("rot"):
            angle = float(variant[3:])
            convert_args = ["-virtual-pixel", "white", "-distort", "SRT", str(angle), "-threshold", "50%"]
            c, s, cx, cy = math.cos(math.radians(angle)), math.sin(math.radians(angle)), w / 2, h / 2
            transform = lambda x, y: (cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c)
            extra["rotation_degrees"] = angle
        elif variant == "thick":
            convert_args = ["-morphology", "Erode", "Rectangle:1x3"]
            extra["thickened_pixels"] = 2
        elif variant == "noise":
            for _ in range(int(w * h * NOISE_DENSITY)):
                x, y = rng.randrange(w), rng.randrange(h)
                set_pixel(bits, stride, x, y, not (bits[y * stride + (x >> 3)] & (0x80 >> (x & 7))))
            extra["noise_density"] = NOISE_DENSITY
        elif variant == "broken":
            for staff in staves:
                for left, right, y, width in staff:
                    yc, half = y * scale, width * scale / 2 + 1
                    for x in range(int(left * scale) + BROKEN_STEP // 2, int(right * scale) - 8, BROKEN_STEP):
                        for yy in range(int(yc - half), int(math.ceil(yc + half)) + 1):
                            for xx in range(x, x + BROKEN_GAP):
                                set_pixel(bits, stride, xx, yy, False)
            extra["gap_pixels"] = BROKEN_GAP
        elif variant == "crop":
            # One staff space above the top line and below the bottom line: no room for another line.
            first = staves[0]
            space = (first[-1][2] - first[0][2]) / 4 * scale
            top = int(first[0][2] * scale - space)
            bottom = int(math.ceil(first[-1][2] * scale + space))
            bits = bits[top * stride:(bottom + 1) * stride]
            h = bottom + 1 - top
            staves = [first]
            transform = lambda x, y: (x, y - top)
            extra["crop_top"] = top
        elif variant == "side":
            # The left half of the page (where the narrow systems stand) copied into the right half.
            half = w // 16 * 8
            for y in range(h):
                row = y * stride
                bits[row + half // 8:row + 2 * (half // 8)] = bits[row:row + half // 8]
            extra["side_offset"] = half
        write_pbm(pbm, w, h, bits)
        run("convert", pbm, *convert_args, "-units", "PixelsPerInch", "-density", str(dpi), "-compress", "Group4",
            tif)
    per_system = FAMILIES[family]
    staves_truth = truth_lines(staves, scale, w, h, transform)
    bars = barlines(pdf, staves)
    for staff, truth in zip(staves_truth, truth_barlines(staves, bars, repeat_dots(pdf, staves, bars), scale,
                                                         transform)):
        staff.update(truth)
    if family in NOTE_FAMILIES and variant != "crop" and variant != "side":
        per_staff, beam_polygons = notes(pdf, staves, bars)
        if family in MARK_FAMILIES:
            marks(pdf, per_staff)
        if family in KEY_FAMILIES:
            note_accidentals(pdf, staves, per_staff)
        for staff, entries in zip(staves_truth, truth_notes(per_staff, scale, transform)):
            staff["notes"] = entries
        for staff, entries in zip(staves_truth, truth_beams(beam_polygons, scale, transform)):
            staff["beams"] = entries
        if family in GRACE_FAMILIES:
            graces = grace_notes(pdf, staves, bars, per_staff)
            for staff, entries in zip(staves_truth, truth_graces(graces, scale, transform)):
                staff["graces"] = entries
    if family in TIME_FAMILIES:
        for staff, entries in zip(staves_truth, truth_times(time_signatures(pdf, staves, bars), scale, transform)):
            staff["times"] = entries
        for staff, (start, key), lines in zip(staves_truth, sign_starts(pdf, staves), staves):
            staff["signStart"] = round(transform(start * scale, lines[2][2] * scale)[0], 2)
            if key is not None:
                staff["keyStart"] = round(transform(key * scale, lines[2][2] * scale)[0], 2)
    if family in KEY_FAMILIES:
        for staff, entries in zip(staves_truth, truth_keys(key_signatures(pdf, staves, bars), scale, transform)):
            staff["keys"] = entries
    if family in DYNAMIC_FAMILIES:
        for staff, entries in zip(staves_truth, truth_dynamics(dynamics(pdf, staves, bars), scale, transform)):
            staff["dynamics"] = entries
    if family in REST_FAMILIES and variant not in ("crop", "side"):
        for staff, entries in zip(staves_truth, truth_rests(rests(pdf, staves, bars), scale, transform)):
            staff["rests"] = entries
    if family in SPAN_SIGN_FAMILIES:
        PER_SOURCE_SYSTEM[0] = FAMILIES[family]
        for staff, entries in zip(staves_truth, truth_span_signs(span_signs(pdf, staves, bars), scale, transform)):
            staff.update(entries)
    if family in LONG_SYMBOL_FAMILIES:
        per_staff, _ = notes(pdf, staves, bars)
        for staff, entries in zip(staves_truth, truth_long_symbols(long_symbols(pdf, staves, per_staff), scale,
                                                                   transform)):
            staff.update(entries)
    if family in ARPEGGIO_FAMILIES:
        for staff, entries in zip(staves_truth, truth_arpeggios(arpeggios_and_repeats(pdf, staves, bars), scale,
                                                                transform)):
            staff.update(entries)
    if family in TUPLET_FAMILIES:
        per_staff, _ = notes(pdf, staves, bars)
        for staff, entries in zip(staves_truth, truth_tuplets(tuplets(pdf, staves, per_staff), scale, transform)):
            staff["tuplets"] = entries
    if family in VOLTA_FAMILIES:
        for staff, entries in zip(staves_truth, truth_voltas(voltas(pdf, staves, bars), scale, transform)):
            staff["voltas"] = entries
    if family in OSSIA_FAMILIES:
        for staff, entries in zip(staves_truth, truth_ossias(staves, ossias, bars, scale, transform)):
            staff["ossias"] = entries
    if family in FRET_FAMILIES:
        for staff, entries in zip(staves_truth, truth_diagrams(chord_diagrams(pdf, family, staves), scale, transform)):
            staff["diagrams"] = entries
    if variant not in ("crop", "side"):
        for staff, entries in zip(staves_truth, truth_clefs(clefs(pdf, staves, bars, extents), scale, transform)):
            staff["clefs"] = entries
    if variant == "side":
        # Every system stands twice on its row: the left copy's staves, then the right copy's.
        copies = []
        for staff in staves_truth:
            twin = json.loads(json.dumps(staff))
            for item in twin["lines"] + twin["barlines"]:
                item["x0"] = round(item["x0"] + extra["side_offset"], 2)
                item["x1"] = round(item["x1"] + extra["side_offset"], 2)
            copies.append(twin)
        staves_truth = [staff for i in range(0, len(copies), per_system)
                        for staff in staves_truth[i:i + per_system] + copies[i:i + per_system]]
    if variant == "thick":
        for staff in staves_truth:
            for line in staff["lines"]:
                line["thickness"] = round(line["thickness"] + extra["thickened_pixels"], 2)
    truth = {"page": name + ".tif", "family": family, "dpi": dpi, "variant": variant, "width": w, "height": h}
    if isinstance(per_system, int):
        truth["staves_per_system"] = per_system
    truth["systems"] = systems_of(per_system, len(staves_truth))
    truth["staves"] = staves_truth
    truth.update(extra)
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(truth, f, indent=1)
        f.write("\n")
    print("%-22s %5dx%-5d %2d staves %7d bytes" % (name, w, h, len(staves_truth), os.path.getsize(tif)))


def systems_of(per_system, count):
    """The staff indexes of each system, top to bottom: runs of `per_system` staves, or of each size of the
    tuple in turn."""
    sizes = itertools.cycle(per_system if isinstance(per_system, tuple) else (per_system,))
    systems, first = [], 0
    while first < count:
        size = next(sizes)
        systems.append(list(range(first, min(first + size, count))))
        first += size
    return systems


def main():
    pattern = sys.argv[1] if len(sys.argv) > 1 else ""
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        extents = clef_extents(work)
        for name, family, dpi, variant in PAGES:
            if pattern in name:
                make_page(name, family, dpi, variant, work, extents)


if __name__ == "__main__":
    main()
