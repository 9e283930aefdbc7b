// tri-train: trains the tables of the two three-class glyph classifiers (src/ocr/TriClassifierTables.generated.cpp)
// and writes their golden crops (tests/data/tri/golden.txt). See README.md beside this file.
//
// Every sample goes through the program's own road. For the stem side a small page is drawn with FreeType from a
// music font (a stave, a main note and, before it, a grace note or something else that stands there), its run
// image is built, and the main note's stem looks for a grace note (CLocStem::FindGraceNote) with a reader that
// keeps the glyph it is shown: the same window, the same cut and the same features as on a page. For the jump
// sign a glyph (coda, segno, or a letter, dynamic, clef or rest fragment, noise) is drawn, cut to its ink and
// read. Each class is fitted linearly against the other two (weighted least squares, the two sides weighing
// alike) with the classifier's own bias held fixed. Deterministic: one seeded generator, fixed fonts and sizes.

#include "../glyph-drawing/GlyphDrawing.h"
#include "ocr/CImage.h"
#include "ocr/CTriClassifier.h"
#include "ocr/TriClassifierTables.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/GraceNotes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace corv::tools {
namespace {

std::unique_ptr<CImage> ToImage(const std::vector<std::uint8_t>& ink, int w, int h) {
    int l = w, t = h, r = -1, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[static_cast<std::size_t>(y) * w + x]) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    if (r < 0)
        return nullptr;
    auto image = std::make_unique<CImage>(r - l + 1, b - t + 1);
    image->Fill(0);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            if (ink[static_cast<std::size_t>(y) * w + x])
                image->SetPixel(x - l, y - t, 1);
    return image;
}

// ---------------------------------------------------------------------------------------------------------------
// Samples

struct TSample {
    int cls = 0;
    std::array<double, kFeatureCount> features{};
    std::unique_ptr<CImage> glyph;  // kept for the golden set
};

std::array<double, kFeatureCount> FeaturesOf(const CImage& glyph, bool stemSide) {
    CTriClassifier classifier;
    if (stemSide)
        classifier.InitStemSide();
    else
        classifier.InitJumpSign();
    classifier.Recognize(glyph);
    std::array<double, kFeatureCount> f{};
    for (int i = 0; i < kFeatureCount; ++i)
        f[static_cast<std::size_t>(i)] = classifier.Features().GetAt(i);
    return f;
}

// Keeps the window the stem shows it and answers as a grace note, so that the stem reports the window.
class CKeepingReader : public IStemSideReader {
public:
    char ReadStemSide(const CRleImage& page, const TRect32& window) override {
        glyph = CStemSideClassifier::CutWindow(page, window);
        return glyph ? '1' : '0';
    }
    std::unique_ptr<CImage> glyph;
};

// A small page of a stem-side scene at staff space `s`, `widthInSpaces` wide: a five-line stave and a main note
// (a filled head with its stem up below the middle line and down from it, ledger lines where it needs them) whose
// head's left edge stands at column `mainX`.
struct TStemScene {
    TStemScene(int space, int widthInSpaces)
        : s(space), w(widthInSpaces * space), h(18 * space), top(7 * space), canvas(w, h) {}
    double YOf(int position) const { return top + 4 * s - (position - 128) * s / 2.0; }
    void Ledgers(int position, double x0, double x1) {
        for (int p = 126; p >= position; p -= 2)
            canvas.Box(x0, YOf(p) - lineThick / 2, x1, YOf(p) + lineThick / 2);
        for (int p = 138; p <= position; p += 2)
            canvas.Box(x0, YOf(p) - lineThick / 2, x1, YOf(p) + lineThick / 2);
    }
    int s;
    int w;
    int h;
    int top;
    CCanvas canvas;
    double lineThick = 1;
    double stemThick = 1;
    TGlyph head;
    TGlyph open;
    int mainPos = 132;
    bool mainUp = false;
    TRect32 stemRect;
    TRect32 bounds;
};

bool DrawStaveAndMainNote(CFont& font, double mainX, std::mt19937& random, TStemScene& scene) {
    const int s = scene.s;
    CCanvas& canvas = scene.canvas;
    scene.lineThick = std::max(1.0, Uniform(random, 0.08, 0.16) * s);
    scene.stemThick = std::max(1.2, Uniform(random, 0.1, 0.16) * s);
    const double lineThick = scene.lineThick;
    const double stemThick = scene.stemThick;
    for (int j = 0; j < 5; ++j)
        canvas.Box(s, scene.top + j * s - lineThick / 2, scene.w - s, scene.top + j * s + lineThick / 2);
    scene.head = font.Render(Sym::Head, s);
    scene.open = font.Render(Sym::OpenHead, s);
    if (scene.head.width == 0 || scene.open.width == 0)
        return false;
    const int mainPos = Pick(random, 124, 140);
    scene.mainPos = mainPos;
    const double y = scene.YOf(mainPos);
    const std::array<int, 4> mainBox = canvas.Glyph(scene.head, mainX - scene.head.left, y);
    scene.Ledgers(mainPos, mainX - 0.3 * s, mainX + scene.head.width + 0.3 * s);
    scene.mainUp = mainPos < 132;
    if (scene.mainUp) {
        const double x = mainBox[2] - stemThick;
        canvas.Box(x, y - 3.5 * s, x + stemThick, y);
        scene.stemRect = {static_cast<int>(x), static_cast<int>(y - 3.5 * s), static_cast<int>(x + stemThick) + 1,
                          static_cast<int>(y)};
    } else {
        const double x = mainBox[0];
        canvas.Box(x, y, x + stemThick, y + 3.5 * s);
        scene.stemRect = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + stemThick) + 1,
                          static_cast<int>(y + 3.5 * s)};
    }
    const TRect32& stem = scene.stemRect;
    scene.bounds = {std::min(stem.left, mainBox[0]), std::min(stem.top, mainBox[1]), std::max(stem.right, mainBox[2]),
                    std::max(stem.bottom, mainBox[3])};
    return true;
}

// The scene damaged as a scan is, and the windows its main note's stem shows a reader as the page road does: the
// window before the stem and, while a window is shown, the one before it (the road goes on leftwards from each
// grace note found), at most `count`; each with its glyph cut as the road cuts it.
struct TWindow {
    TRect32 rect;
    std::unique_ptr<CImage> glyph;
};

std::vector<TWindow> ReadWindows(const TStemScene& scene, bool heldOut, int count, std::mt19937& random) {
    const std::vector<std::uint8_t> ink = scene.canvas.Ink(RandomDegrade(random, heldOut), random);
    const TPage page = ToPage(ink, scene.w, scene.h);
    CRleImage image(50, 4);
    image.Build(page.desc, page.bits);
    TStaveEntry entry = StaveEntryAt(scene.s, scene.s, scene.w - scene.s, scene.top);
    CStaveParams params;
    params.Setup(&entry, &page.desc, scene.head.width, scene.open.width, false);
    CLocStem stem;
    stem.Valid = 1;
    stem.StemRect = scene.stemRect;
    stem.BoundsRect = scene.bounds;
    std::vector<TWindow> windows;
    CKeepingReader reader;
    TRect32 rect;
    int position = 0;
    while (static_cast<int>(windows.size()) < count && stem.FindGraceNote(params, image, &reader, rect, position) &&
           reader.glyph) {
        windows.push_back({rect, std::move(reader.glyph)});
        stem.BoundsRect = rect;
    }
    return windows;
}

bool HoldsColumn(const TRect32& window, double x) {
    return x >= window.left - 1 && x <= window.right + 1;
}

// One stem-side scene at staff space `s`: class 1 an unslashed grace note before the main note, 2 a slashed one,
// 0 something else that stands before a note. The sample's features when the stem shows a window.
bool StemSideScene(CFont& font, int s, int cls, bool heldOut, std::mt19937& random, TSample& sample) {
    TStemScene scene(s, 16);
    if (!DrawStaveAndMainNote(font, 9.0 * s, random, scene))
        return false;
    CCanvas& canvas = scene.canvas;
    const auto yOf = [&](int position) { return scene.YOf(position); };
    const auto ledgers = [&](int position, double x0, double x1) { scene.Ledgers(position, x0, x1); };
    const double stemThick = scene.stemThick;
    const TGlyph& head = scene.head;
    const TGlyph& open = scene.open;
    const int mainPos = scene.mainPos;
    const bool mainUp = scene.mainUp;
    const TRect32& stemRect = scene.stemRect;
    const TRect32& bounds = scene.bounds;

    // What stands before it, its right edge `gap` left of the main note.
    const double gap = Uniform(random, 0.2, 0.8) * s;
    const double right = bounds.left - gap;
    double graceStemX = -1;
    if (cls != 0) {
        const double g = Uniform(random, 0.6, 0.72);
        const TGlyph small = font.Render(Sym::Head, s * g);
        const TGlyph flag = font.Render(Sym::Flag, s * g);
        if (small.width == 0)
            return false;
        const int pos = Pick(random, 124, 141);
        const bool beamed = cls == 1 && Pick(random, 0, 2) == 0;
        const double stemLen = 3.5 * s * g * Uniform(random, 0.92, 1.12);
        const double thick = std::max(1.0, stemThick * Uniform(random, 0.8, 1.0));
        const double flagW = beamed || flag.width == 0 ? 0 : flag.width;
        const double headLeft = right - small.width - flagW * 0.8;
        const std::array<int, 4> box = canvas.Glyph(small, headLeft - small.left, yOf(pos));
        ledgers(pos, box[0] - 0.2 * s, box[2] + 0.2 * s);
        const double sx = box[2] - thick;
        const double stemTop = yOf(pos) - stemLen;
        canvas.Box(sx, stemTop, sx + thick, yOf(pos));
        graceStemX = sx;
        if (beamed) {
            // The last of a beamed pair: the beam runs left to the first grace note's stem.
            const double dx = Uniform(random, 1.0, 1.4) * s;
            const int pos0 = std::clamp(pos + Pick(random, -2, 2), 124, 141);
            const std::array<int, 4> box0 = canvas.Glyph(small, headLeft - dx - small.left, yOf(pos0));
            const double beamThick = 0.5 * s * g;
            const double top0 = std::min(stemTop, yOf(pos0) - 2.0 * s * g);
            canvas.Box(box0[2] - thick, top0, box0[2], yOf(pos0));
            canvas.Stroke(box0[2] - thick / 2, top0 + beamThick / 2, sx + thick / 2, stemTop + beamThick / 2,
                          beamThick);
            if (Pick(random, 0, 1))
                canvas.Stroke(box0[2] - thick / 2, top0 + beamThick * 1.7, sx + thick / 2, stemTop + beamThick * 1.7,
                              beamThick);
        } else if (flag.width > 0) {
            canvas.Glyph(flag, sx - flag.left, stemTop);
        }
        if (cls == 2) {
            const double slashThick = std::max(1.0, 0.1 * s);
            canvas.Stroke(sx - 0.55 * s, stemTop + 1.2 * s * g + 0.6 * s, sx + 0.75 * s, stemTop + 0.5 * s * g,
                          slashThick);
        }
    } else {
        int kind = Pick(random, 0, 11);
        kind = kind >= 10 ? 4 : kind;  // beamed neighbours stand before many stems of a page
        const double y = yOf(mainPos);
        switch (kind) {
            case 0:
            case 1:
            case 2: {  // an accidental before the head
                const Sym acc = kind == 0 ? Sym::Sharp : kind == 1 ? Sym::Flat : Sym::Natural;
                const TGlyph a = font.Render(acc, s);
                canvas.Glyph(a, right - a.width - a.left, y);
                break;
            }
            case 3:
            case 4: {  // a note before, its stem beamed to the main stem or free, with a flag or not
                const int pos = Pick(random, 124, 140);
                const bool up = pos < 132;
                const double x0 = right - head.width - Uniform(random, 0.2, 1.0) * s;
                const std::array<int, 4> box = canvas.Glyph(head, x0 - head.left, yOf(pos));
                ledgers(pos, box[0] - 0.3 * s, box[2] + 0.3 * s);
                const double sx = up ? box[2] - stemThick : box[0];
                // Stems of beamed groups end at their beam's line: often shorter than a free stem.
                const double len = (kind == 4 ? Uniform(random, 2.4, 3.5) : 3.5) * s;
                const double end = up ? yOf(pos) - len : yOf(pos) + len;
                canvas.Box(sx, std::min(end, yOf(pos)), sx + stemThick, std::max(end, yOf(pos)));
                if (kind == 4 && up == mainUp) {
                    const double mainEnd = up ? stemRect.top : stemRect.bottom;
                    // The beam meets the main stem's end; the note's own stem is drawn up to it.
                    canvas.Box(sx, std::min(end, mainEnd), sx + stemThick, std::max(end, mainEnd));
                    const double bt = 0.5 * s;
                    const double dir = up ? 1 : -1;
                    canvas.Stroke(sx, end + dir * bt / 2, stemRect.left + stemThick, mainEnd + dir * bt / 2, bt);
                    if (Pick(random, 0, 1))
                        canvas.Stroke(sx, end + dir * bt * 1.75, stemRect.left + stemThick, mainEnd + dir * bt * 1.75,
                                      bt);
                } else if (up && kind == 4) {
                    const TGlyph flag = font.Render(Sym::Flag, s);
                    if (flag.width)
                        canvas.Glyph(flag, sx - flag.left, end);
                }
                break;
            }
            case 5: {  // a rest
                const Sym rest = Pick(random, 0, 2) == 0 ? Sym::RestQuarter
                                 : Pick(random, 0, 1)    ? Sym::RestEighth
                                                         : Sym::RestSixteenth;
                const TGlyph r = font.Render(rest, s);
                canvas.Glyph(r, right - r.width - r.left, yOf(132));
                break;
            }
            case 6: {  // a dotted note before: its dot stands in the window
                const double d = 0.45 * s;
                canvas.Box(right - d, y - s / 2.0 - d / 2, right, y - s / 2.0 + d / 2);
                const double x0 = right - d - 0.3 * s - head.width;
                const std::array<int, 4> box = canvas.Glyph(head, x0 - head.left, y);
                canvas.Box(box[2] - stemThick, y - 3.5 * s, box[2], y);
                break;
            }
            case 7: {  // a time-signature digit pair or common time
                if (Pick(random, 0, 1)) {
                    const TGlyph c = font.Render(Sym::Common, s);
                    canvas.Glyph(c, right - c.width - c.left, yOf(132));
                } else {
                    const TGlyph a = font.Render(Sym::Digit0, s, Pick(random, 2, 9));
                    const TGlyph b = font.Render(Sym::Digit0, s, Pick(random, 2, 8));
                    if (a.width)
                        canvas.Glyph(a, right - a.width - a.left, yOf(134));
                    if (b.width)
                        canvas.Glyph(b, right - b.width - b.left, yOf(130));
                }
                break;
            }
            case 8: {  // the end of a clef
                const Sym clef = Pick(random, 0, 2) == 0 ? Sym::ClefF : Pick(random, 0, 1) ? Sym::ClefC : Sym::ClefG;
                const TGlyph c = font.Render(clef, s);
                const int at = clef == Sym::ClefG ? 130 : clef == Sym::ClefF ? 134 : 132;
                canvas.Glyph(c, right - c.width - c.left, yOf(at));
                break;
            }
            default: {  // a half note of a chord's other side, or a second's head
                const int pos = mainPos + (Pick(random, 0, 1) ? 1 : -1);
                canvas.Glyph(Pick(random, 0, 1) ? open : head, right - head.width - head.left, yOf(pos));
                canvas.Box(right - stemThick, yOf(pos) - 3.0 * s, right, yOf(pos));
                break;
            }
        }
    }

    std::vector<TWindow> windows = ReadWindows(scene, heldOut, 1, random);
    if (windows.empty())
        return false;
    // The window must hold the grace note's stem for a grace-note sample.
    if (cls != 0 && !HoldsColumn(windows[0].rect, graceStemX))
        return false;
    sample.cls = cls;
    sample.features = FeaturesOf(*windows[0].glyph, true);
    sample.glyph = std::move(windows[0].glyph);
    return true;
}

// Scenes of the engraved pages that the scenes above leave out, at staff space `s`:
//  kind 0, a single grace note with a flag, slashed (class 2) or not (class 1), its stem 0.8 to 1.45 open-head
//     widths before the main note as the engraver sets it, so that its stem stands in the first columns of the
//     window and its head partly left of it; half of them with the slur from below its head to the main note's;
//  kind 1, a beamed group of two to four grace notes (class 1) with one or two beams: the window before the main
//     note and, leftwards, the one before each grace stem, so that the first note shows its beam on the right, a
//     middle one on both sides;
//  kind 2, a beamed group of two to four notes whose last is the main note (class 0): the window before the main
//     stem holds the note before it, beamed on both sides when the group has three or more.
// Every window that holds the stem it should gives a sample (class 0 any window shown).
int GraceScene(CFont& font, int s, int kind, std::mt19937& random, std::vector<TSample>& samples) {
    TStemScene scene(s, 22);
    if (!DrawStaveAndMainNote(font, 15.0 * s, random, scene))
        return 0;
    CCanvas& canvas = scene.canvas;
    const TRect32& mainStem = scene.stemRect;
    const double openWidth = scene.open.width;
    std::vector<double> stems;  // the stems the windows should hold, right to left
    int cls = 0;
    if (kind == 0 || kind == 1) {
        const double g = Uniform(random, 0.6, 0.72);
        const TGlyph small = font.Render(Sym::Head, s * g);
        const TGlyph flag = font.Render(Sym::Flag, s * g);
        if (small.width == 0 || flag.width == 0)
            return 0;
        const double thick = std::max(1.0, scene.stemThick * Uniform(random, 0.8, 1.0));
        const int count = kind == 0 ? 1 : Pick(random, 2, 4);
        const double spacing = Uniform(random, 2.1, 2.6) * s;
        const double last = scene.bounds.left - Uniform(random, 0.8, 1.45) * openWidth;
        std::vector<int> positions(static_cast<std::size_t>(count));
        positions[0] = Pick(random, 124, 141);
        for (std::size_t k = 1; k < positions.size(); ++k)
            positions[k] = std::clamp(positions[k - 1] + Pick(random, -3, 2), 124, 141);
        // The stems' tops: a single note's at its own length; a group's on its beam's line, drawn so that the
        // shortest stem is about as long as a single one.
        const double length = 3.5 * s * g * Uniform(random, 0.92, 1.12);
        const auto xOf = [&](std::size_t k) { return last - static_cast<double>(k) * spacing; };
        double slope = 0;
        double beamAtLast = scene.YOf(positions[0]) - length;
        if (count > 1) {
            const double span = xOf(positions.size() - 1) - last;
            const double natural = (scene.YOf(positions.back()) - scene.YOf(positions[0])) / span;
            slope = std::clamp(natural, -0.25, 0.25) * Uniform(random, 0.3, 0.8);
            for (std::size_t k = 0; k < positions.size(); ++k)
                beamAtLast = std::min(beamAtLast, scene.YOf(positions[k]) - length - slope * (xOf(k) - last));
        }
        const auto topAt = [&](double x) { return beamAtLast + slope * (x - last); };
        double headMiddle = 0;
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const double sx = xOf(k);
            const double y = scene.YOf(positions[k]);
            const std::array<int, 4> box = canvas.Glyph(small, sx + thick - small.width - small.left, y);
            scene.Ledgers(positions[k], box[0] - 0.2 * s, box[2] + 0.2 * s);
            canvas.Box(sx, topAt(sx), sx + thick, y);
            stems.push_back(sx);
            headMiddle = k == 0 ? (box[0] + box[2]) / 2.0 : headMiddle;
        }
        if (count > 1) {
            const double beamThick = 0.5 * s * g * Uniform(random, 0.85, 1.15);
            const double apart = beamThick * Uniform(random, 1.3, 1.6);
            const double x0 = xOf(positions.size() - 1);
            const double x1 = last + thick;
            for (int b = 0, beams = Pick(random, 1, 2); b < beams; ++b)
                canvas.Stroke(x0 + beamThick / 2, topAt(x0) + beamThick / 2 + b * apart, x1 - beamThick / 2,
                              topAt(x1) + beamThick / 2 + b * apart, beamThick);
            cls = 1;
        } else {
            const double stemTop = topAt(last);
            canvas.Glyph(flag, last - flag.left, stemTop);
            cls = Pick(random, 1, 2);
            if (cls == 2) {
                const double slashThick = std::max(1.0, Uniform(random, 0.1, 0.16) * s);
                canvas.Stroke(last - Uniform(random, 0.4, 0.6) * s, stemTop + Uniform(random, 1.3, 1.6) * s * g / 0.66,
                              last + Uniform(random, 0.65, 0.8) * s, stemTop + Uniform(random, 0.35, 0.8) * s,
                              slashThick);
            }
            if (Pick(random, 0, 1)) {
                // The slur from below the grace note's head to below the main note's, thin at its ends.
                const double x0 = headMiddle;
                const double y0 = scene.YOf(positions[0]) + 0.6 * s;
                const double x1 = scene.bounds.left + 0.3 * s;
                const double y1 = scene.YOf(scene.mainPos) + 0.6 * s;
                const double sag = Uniform(random, 0.3, 0.5) * s;
                const double middle = Uniform(random, 0.1, 0.16) * s;
                constexpr int kPieces = 16;
                for (int i = 0; i < kPieces; ++i) {
                    const double t0 = static_cast<double>(i) / kPieces;
                    const double t1 = static_cast<double>(i + 1) / kPieces;
                    const auto at = [&](double t) {
                        return std::pair{x0 + (x1 - x0) * t, y0 + (y1 - y0) * t + 4 * sag * t * (1 - t)};
                    };
                    const auto [ax, ay] = at(t0);
                    const auto [bx, by] = at(t1);
                    const double taper = 1 - std::abs(t0 + t1 - 1);
                    canvas.Stroke(ax, ay, bx, by, std::max(1.0, middle * (0.4 + 0.6 * taper)));
                }
            }
        }
    } else {
        // Notes before the main note on the same side, their stems ending at the beam through the main stem's end.
        const bool up = scene.mainUp;
        const double mainX = mainStem.left;
        const double mainEnd = up ? mainStem.top : mainStem.bottom;
        const double slope = Uniform(random, -0.15, 0.15);
        const double spacing = Uniform(random, 1.6, 2.8) * s;
        const int count = Pick(random, 2, 4);
        const double stemThick = scene.stemThick;
        double first = mainX;
        for (int k = 1; k < count; ++k) {
            const double sx = mainX - k * spacing;
            const double end = mainEnd + slope * (sx - mainX);
            const double length = Uniform(random, 2.0, 4.2) * s;
            const double wanted = up ? end + length : end - length;
            const int position =
                std::clamp(static_cast<int>(std::lround(128 + 2 * (scene.top + 4 * s - wanted) / s)), 120, 144);
            const double y = scene.YOf(position);
            if (up ? y - end < 1.5 * s : end - y < 1.5 * s)
                return 0;
            const double headLeft = up ? sx + stemThick - scene.head.width : sx;
            const std::array<int, 4> box = canvas.Glyph(scene.head, headLeft - scene.head.left, y);
            scene.Ledgers(position, box[0] - 0.3 * s, box[2] + 0.3 * s);
            canvas.Box(sx, std::min(end, y), sx + stemThick, std::max(end, y));
            first = sx;
        }
        const double beamThick = 0.5 * s * Uniform(random, 0.85, 1.1);
        const double apart = beamThick * Uniform(random, 1.4, 1.7);
        const double dir = up ? 1 : -1;
        const double last = mainX + stemThick;
        for (int b = 0, beams = Pick(random, 1, 2); b < beams; ++b) {
            const double offset = dir * (beamThick / 2 + b * apart);
            canvas.Stroke(first + beamThick / 2, mainEnd + slope * (first - mainX) + offset, last - beamThick / 2,
                          mainEnd + slope * (last - mainX) + offset, beamThick);
        }
    }
    std::vector<TWindow> windows = ReadWindows(scene, false, cls == 0 ? 1 : static_cast<int>(stems.size()), random);
    int added = 0;
    for (std::size_t k = 0; k < windows.size(); ++k) {
        if (cls != 0 && !HoldsColumn(windows[k].rect, stems[k]))
            break;
        TSample sample;
        sample.cls = cls;
        sample.features = FeaturesOf(*windows[k].glyph, true);
        sample.glyph = std::move(windows[k].glyph);
        samples.push_back(std::move(sample));
        ++added;
    }
    return added;
}

// A jump-sign candidate at staff space `s`: class 0 a coda, 1 a segno, 2 anything else.
bool JumpScene(CFont& music, CFont* text, int s, int cls, bool heldOut, std::mt19937& random, TSample& sample) {
    const int w = 10 * s;
    const int h = 10 * s;
    CCanvas canvas(w, h);
    const double size = s * Uniform(random, 0.85, 1.2);
    if (cls == 0 || cls == 1) {
        const TGlyph g = music.Render(cls == 0 ? Sym::Coda : Sym::Segno, size);
        if (g.width == 0)
            return false;
        canvas.Glyph(g, 2 * s - g.left, 6 * s);
    } else {
        const int kind = Pick(random, 0, 6);
        if (kind <= 1 && text) {  // one to three letters or digits
            static const std::u32string letters = U"DCSalFineOoQ0689GBgsdcS%&$@";
            double x = 2 * s;
            for (int i = 0, n = Pick(random, 1, 2); i < n; ++i) {
                const char32_t c =
                    letters[static_cast<std::size_t>(Pick(random, 0, static_cast<int>(letters.size()) - 1))];
                const TGlyph t = text->RenderChar(c, 2.5 * size);
                if (t.width == 0)
                    continue;
                canvas.Glyph(t, x - t.left, 6 * s);
                x += t.width + 0.05 * s;
            }
        } else if (kind == 2) {  // a dynamic
            const Sym d[] = {Sym::DynF, Sym::DynP, Sym::DynM, Sym::DynS, Sym::DynZ};
            double x = 2 * s;
            for (int i = 0, n = Pick(random, 1, 3); i < n; ++i) {
                const TGlyph g = music.Render(d[Pick(random, 0, 4)], size);
                if (g.width == 0)
                    continue;
                canvas.Glyph(g, x - g.left, 6 * s);
                x += g.width;
            }
        } else if (kind == 3) {  // a clef or a part of one
            const Sym c[] = {Sym::ClefG, Sym::ClefF, Sym::ClefC};
            const TGlyph g = music.Render(c[Pick(random, 0, 2)], s);
            canvas.Glyph(g, 2 * s - g.left, 7 * s);
            if (Pick(random, 0, 2) == 1)  // its upper part only, or its lower
                std::fill(canvas.cover.begin(),
                          canvas.cover.begin() + static_cast<std::ptrdiff_t>(Pick(random, 4, 6) * s * w), 0.0F);
        } else if (kind == 4) {  // a rest, fermata or accidental
            const Sym r[] = {Sym::RestQuarter, Sym::RestEighth, Sym::RestSixteenth, Sym::Fermata,
                             Sym::Sharp,       Sym::Flat,       Sym::Natural};
            const TGlyph g = music.Render(r[Pick(random, 0, 6)], size);
            canvas.Glyph(g, 2 * s - g.left, 6 * s);
        } else {  // noise: blobs and strokes
            for (int i = 0, n = Pick(random, 1, 4); i < n; ++i)
                canvas.Stroke(Uniform(random, 2, 6) * s, Uniform(random, 2, 6) * s, Uniform(random, 2, 6) * s,
                              Uniform(random, 2, 6) * s, Uniform(random, 0.1, 0.5) * s);
        }
    }
    const std::vector<std::uint8_t> ink = canvas.Ink(RandomDegrade(random, heldOut), random);
    auto glyph = ToImage(ink, w, h);
    if (!glyph || glyph->Width() < 3 || glyph->Height() < 3)
        return false;
    sample.cls = cls;
    sample.features = FeaturesOf(*glyph, false);
    sample.glyph = std::move(glyph);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Fitting

// Solves a x = b (n x n, row-major) by elimination with partial pivoting.
std::vector<double> Solve(std::vector<double> a, std::vector<double> b, int n) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::abs(a[static_cast<std::size_t>(r * n + c)]) > std::abs(a[static_cast<std::size_t>(pivot * n + c)]))
                pivot = r;
        for (int k = 0; k < n; ++k)
            std::swap(a[static_cast<std::size_t>(c * n + k)], a[static_cast<std::size_t>(pivot * n + k)]);
        std::swap(b[static_cast<std::size_t>(c)], b[static_cast<std::size_t>(pivot)]);
        const double d = a[static_cast<std::size_t>(c * n + c)];
        if (std::abs(d) < 1e-300)
            continue;
        for (int r = c + 1; r < n; ++r) {
            const double f = a[static_cast<std::size_t>(r * n + c)] / d;
            if (f == 0)
                continue;
            for (int k = c; k < n; ++k)
                a[static_cast<std::size_t>(r * n + k)] -= f * a[static_cast<std::size_t>(c * n + k)];
            b[static_cast<std::size_t>(r)] -= f * b[static_cast<std::size_t>(c)];
        }
    }
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    for (int r = n - 1; r >= 0; --r) {
        double v = b[static_cast<std::size_t>(r)];
        for (int k = r + 1; k < n; ++k)
            v -= a[static_cast<std::size_t>(r * n + k)] * x[static_cast<std::size_t>(k)];
        const double d = a[static_cast<std::size_t>(r * n + r)];
        x[static_cast<std::size_t>(r)] = std::abs(d) < 1e-300 ? 0 : v / d;
    }
    return x;
}

// Trains `tables` (its biases and first three ranges given) on `samples`: the other features' ranges observed,
// then per class a ridge fit of the score to +1 on its own glyphs and -1 on the others', bias held fixed; the
// others of a class whose `meaning` is its own take no part in its fit.
void Train(TTriTables& tables, const std::vector<TSample>& samples, const std::array<double, 3>& negativeWeight,
           const std::array<int, 3>& meaning) {
    constexpr int n = kFeatureCount;
    for (int i = 3; i < n; ++i) {
        double lo = 1e300;
        double hi = -1e300;
        for (const TSample& smp : samples) {
            lo = std::min(lo, smp.features[static_cast<std::size_t>(i)]);
            hi = std::max(hi, smp.features[static_cast<std::size_t>(i)]);
        }
        CTriClassifier::MapRange(lo, hi, tables.scale[static_cast<std::size_t>(i)],
                                 tables.offset[static_cast<std::size_t>(i)]);
    }
    std::vector<std::array<double, n>> mapped;
    for (const TSample& smp : samples) {
        std::array<double, n> m{};
        for (int i = 0; i < n; ++i)
            m[static_cast<std::size_t>(i)] =
                smp.features[static_cast<std::size_t>(i)] * tables.scale[static_cast<std::size_t>(i)] +
                tables.offset[static_cast<std::size_t>(i)];
        mapped.push_back(m);
    }
    for (int j = 0; j < 3; ++j) {
        double positives = 0;
        for (const TSample& smp : samples)
            positives += smp.cls == j ? 1 : 0;
        // Another class meaning what this one means is left out of its fit: pushed down there, it would pull the
        // score of this class down on the glyphs the two share.
        const auto kin = [&](int cls) {
            return cls != j && meaning[static_cast<std::size_t>(cls)] == meaning[static_cast<std::size_t>(j)];
        };
        double kinCount = 0;
        for (const TSample& smp : samples)
            kinCount += kin(smp.cls) ? 1 : 0;
        const double negatives = static_cast<double>(samples.size()) - positives - kinCount;
        std::vector<double> a(static_cast<std::size_t>(n * n), 0.0);
        std::vector<double> b(static_cast<std::size_t>(n), 0.0);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const bool own = samples[k].cls == j;
            if (kin(samples[k].cls))
                continue;
            const double c = own ? 1.0 / positives : negativeWeight[static_cast<std::size_t>(j)] / negatives;
            const double target = (own ? 1.0 : -1.0) + tables.bias[static_cast<std::size_t>(j)];
            const auto& m = mapped[k];
            for (int r = 0; r < n; ++r) {
                const double cr = c * m[static_cast<std::size_t>(r)];
                if (cr == 0)
                    continue;
                for (int q = r; q < n; ++q)
                    a[static_cast<std::size_t>(r * n + q)] += cr * m[static_cast<std::size_t>(q)];
                b[static_cast<std::size_t>(r)] += cr * target;
            }
        }
        for (int r = 0; r < n; ++r) {
            for (int q = 0; q < r; ++q)
                a[static_cast<std::size_t>(r * n + q)] = a[static_cast<std::size_t>(q * n + r)];
            a[static_cast<std::size_t>(r * n + r)] += 1e-3;
        }
        const std::vector<double> w = Solve(a, b, n);
        for (int i = 0; i < n; ++i)
            tables.weights[static_cast<std::size_t>(3 * i + j)] = w[static_cast<std::size_t>(i)];
    }
}

// Per class: glyphs read as their own class, and how many.
std::array<std::pair<int, int>, 3> Measure(const TTriTables& tables, const std::vector<TSample>& samples) {
    CTriClassifier classifier;
    classifier.InitTables(tables);
    std::array<std::pair<int, int>, 3> r{};
    for (const TSample& smp : samples) {
        CVector v(kFeatureCount);
        for (int i = 0; i < kFeatureCount; ++i)
            v.SetAt(i, smp.features[static_cast<std::size_t>(i)]);
        const int got = classifier.Classify(v);
        auto& cell = r[static_cast<std::size_t>(smp.cls)];
        cell.second += 1;
        cell.first += got == smp.cls ? 1 : 0;
    }
    return r;
}

void Report(const char* what, const TTriTables& tables, const std::vector<TSample>& samples) {
    const auto r = Measure(tables, samples);
    std::printf("%s:", what);
    for (int j = 0; j < 3; ++j)
        std::printf("  '%c' %d/%d (%.1f %%)", tables.classes[static_cast<std::size_t>(j)],
                    r[static_cast<std::size_t>(j)].first, r[static_cast<std::size_t>(j)].second,
                    r[static_cast<std::size_t>(j)].second
                        ? 100.0 * r[static_cast<std::size_t>(j)].first / r[static_cast<std::size_t>(j)].second
                        : 0.0);
    std::printf("\n");
}

void WriteArray(std::ostream& out, const double* values, std::size_t count) {
    out << "{";
    for (std::size_t i = 0; i < count; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", values[i]);
        out << (i ? (i % 6 == 0 ? ",\n     " : ", ") : "") << text;
    }
    out << "}";
}

void WriteTables(std::ostream& out, const char* name, TTriTables t) {
    // A negative zero would be written "-0", which compiles to a positive zero: the checksum counts the bytes.
    for (double& v : t.scale)
        v += 0.0;
    for (double& v : t.offset)
        v += 0.0;
    for (double& v : t.weights)
        v += 0.0;
    TTriTrained trained{};
    trained.scale = t.scale;
    trained.offset = t.offset;
    trained.weights = t.weights;
    out << "const TTriTrained " << name << " = {\n    ";
    WriteArray(out, t.scale.data(), t.scale.size());
    out << ",\n    ";
    WriteArray(out, t.offset.data(), t.offset.size());
    out << ",\n    ";
    WriteArray(out, t.weights.data(), t.weights.size());
    out << ",\n    " << TriTablesChecksum(trained) << "u};\n\n";
}

// One golden crop a line: the table (s stem side, j jump sign), the class character, width, height, then each
// row as hexadecimal bytes, eight pixels a byte from the left, the first pixel the high bit.
void WriteGolden(std::ostream& out, char table, char cls, const CImage& glyph) {
    out << table << ' ' << cls << ' ' << glyph.Width() << ' ' << glyph.Height();
    for (int y = 0; y < glyph.Height(); ++y) {
        out << ' ';
        for (int x = 0; x < glyph.Width(); x += 8) {
            int byte = 0;
            for (int b = 0; b < 8; ++b)
                if (x + b < glyph.Width() && glyph.GetPixel(x + b, y))
                    byte |= 0x80 >> b;
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            out << hex;
        }
    }
    out << '\n';
}

}  // namespace
}  // namespace corv::tools

int main(int argc, char** argv) {
    using namespace corv;
    using namespace corv::tools;
    std::string tablesPath;
    std::string goldenPath;
    std::string musicFonts[2] = {"/usr/share/lilypond/2.24.1/fonts/otf/emmentaler-20.otf",
                                 "data/fonts/bravura/Bravura.otf"};
    std::string textFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--tables")
            tablesPath = argv[i + 1];
        else if (a == "--golden")
            goldenPath = argv[i + 1];
        else if (a == "--engraver-font")
            musicFonts[0] = argv[i + 1];
        else if (a == "--music-font")
            musicFonts[1] = argv[i + 1];
        else if (a == "--text-font")
            textFont = argv[i + 1];
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "tri-train: FreeType does not start\n");
        return 1;
    }
    int status = 0;
    {
        CFont engraver(library, musicFonts[0], false);
        CFont music(library, musicFonts[1], true);
        CFont text(library, textFont, false);
        if (!engraver.Valid() || !music.Valid() || !text.Valid()) {
            std::fprintf(stderr, "tri-train: a font cannot be read (%s, %s, %s)\n", musicFonts[0].c_str(),
                         musicFonts[1].c_str(), textFont.c_str());
            FT_Done_FreeType(library);
            return 1;
        }
        CFont* fonts[2] = {&engraver, &music};
        std::mt19937 random(20261215);
        std::vector<TSample> sideTrain, sideGold, jumpTrain, jumpGold;
        // Training at the even staff spaces 12..40, the golden set at odd ones in between with heavier damage.
        for (int s = 12; s <= 40; s += 2)
            for (CFont* font : fonts)
                for (int k = 0; k < 40; ++k)
                    for (int cls = 0; cls < 3; ++cls) {
                        TSample a;
                        if (StemSideScene(*font, s, cls, false, random, a))
                            sideTrain.push_back(std::move(a));
                        TSample b;
                        if (k < 14 && JumpScene(*font, &text, s, cls == 2 ? 2 : cls, false, random, b))
                            jumpTrain.push_back(std::move(b));
                        TSample c;
                        if (k < 14 && cls == 2 && JumpScene(*font, &text, s, 2, false, random, c))
                            jumpTrain.push_back(std::move(c));
                    }
        // The scenes of the engraved pages the first ones leave out, from a generator of their own so that the
        // draws above, and the golden crops below, stay as they were.
        std::mt19937 pageScenes(20261217);
        for (int s = 12; s <= 40; s += 2)
            for (CFont* font : fonts)
                for (int k = 0; k < 8; ++k)
                    for (int kind = 0; kind < 3; ++kind)
                        if (kind != 1 || k < 6)
                            GraceScene(*font, s, kind, pageScenes, sideTrain);
        const int goldSizes[] = {13, 19, 25, 31, 37};
        for (const int s : goldSizes)
            for (CFont* font : fonts)
                for (int k = 0; k < 8; ++k)
                    for (int cls = 0; cls < 3; ++cls) {
                        TSample a;
                        if (k < 8 && StemSideScene(*font, s, cls, true, random, a))
                            sideGold.push_back(std::move(a));
                        TSample b;
                        if (k < 3 && JumpScene(*font, &text, s, cls, true, random, b))
                            jumpGold.push_back(std::move(b));
                    }
        TTriTables side = CTriClassifier::StemSideTables();
        TTriTables jump = CTriClassifier::JumpSignTables();
        // A grace note where there is none puts a note into the score: the other classes' glyphs weigh more
        // against the two grace classes than the grace glyphs against class 0.
        // Classes '1' and '2' both mean a grace note: neither is fitted against the other.
        Train(side, sideTrain, {1.0, 6.0, 6.0}, {0, 1, 1});
        Train(jump, jumpTrain, {2.0, 2.0, 1.0}, {0, 1, 2});
        std::printf("stem side: %zu training glyphs, %zu golden\n", sideTrain.size(), sideGold.size());
        Report("  trained", side, sideTrain);
        Report("  golden ", side, sideGold);
        std::printf("jump sign: %zu training glyphs, %zu golden\n", jumpTrain.size(), jumpGold.size());
        Report("  trained", jump, jumpTrain);
        Report("  golden ", jump, jumpGold);
        if (!tablesPath.empty()) {
            std::ofstream out(tablesPath);
            out << "// Generated by tools/tri-train (see tools/tri-train/README.md); do not edit by hand.\n"
                   "// The trained scales, offsets and weights of the two three-class glyph classifiers.\n"
                   "// clang-format off\n#include \"ocr/TriClassifierTables.h\"\n\nnamespace corv {\n\n";
            WriteTables(out, "kStemSideTrained", side);
            WriteTables(out, "kJumpSignTrained", jump);
            out << "}  // namespace corv\n";
            status = out ? status : 1;
        }
        if (!goldenPath.empty()) {
            std::ofstream out(goldenPath);
            for (const TSample& smp : sideGold)
                WriteGolden(out, 's', side.classes[static_cast<std::size_t>(smp.cls)], *smp.glyph);
            for (const TSample& smp : jumpGold)
                WriteGolden(out, 'j', jump.classes[static_cast<std::size_t>(smp.cls)], *smp.glyph);
            status = out ? status : 1;
        }
    }
    FT_Done_FreeType(library);
    return status;
}
