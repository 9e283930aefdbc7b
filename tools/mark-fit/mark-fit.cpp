// mark-fit: fits the reference invariants of the dynamics and pedal verifiers to the music fonts
// (src/recognition/localizers/MarkReferences.generated.cpp). See README.md beside this file.
//
// Every glyph goes through the program's own road: a mark is drawn with FreeType under a five-line stave, the page
// is damaged as a scan is, its run image built, and the symbol matcher grows the mark's box to its glyph and
// computes the features the verifiers compare (CSymbolMatcher::GrowBox and ComputeFeatures). A kind whose own
// references hold fewer than nine in ten of a font's glyphs within the verifier's tolerance gets rows of its own
// for that font. Deterministic: one seeded generator, fixed fonts and sizes.

#include "../glyph-drawing/GlyphDrawing.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CDynamicSymbol.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CPedalSymbol.h"
#include "recognition/localizers/CSymbolMatcher.h"
#include "recognition/localizers/MarkReferences.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace corv::tools {
namespace {

constexpr int kFontCount = 2;
const char* const kFontNames[kFontCount] = {"engraver", "own"};
// A kind keeps its own references for a font when they hold at least this share of its glyphs; otherwise rows
// are fitted until they and the own references hold `kFittedRecall` of them.
constexpr double kEnoughRecall = 0.9;
constexpr double kFittedRecall = 0.97;
// At most this many fitted rows per kind and font.
constexpr int kMostRows = 3;

// A mark as the page shows it: its letters (or its one pedal glyph) side by side on one baseline.
struct TMarkKind {
    const char* name;
    std::vector<Sym> glyphs;
};

// The verifiers whose references are fitted, and the glyphs of their marks.
struct TFittedKind {
    TMarkKind mark;
    int kindCode;
    std::vector<CSymbol::TReferences> own;  // the verifier's own reference sets
    int tolerance;
    bool fitted = true;  // false: its own references stay alone
};

// The kinds measured. sf and sfz are never handed over to the score, and a glyph they take is only erased from
// the page, so they keep their own references and serve the fit only as marks the other kinds must keep out. ff
// keeps its two reference sets: rows fitted to the fonts' ff took accidentals before heads on ledger lines of
// slightly turned pages as ff (the corpus's pages drawn in the program's fonts), which its body test cannot tell
// apart, since no column of a slanted stem is black over the whole glyph.
std::vector<TFittedKind> FittedKinds(CPageLocalizer& localizer) {
    const auto of = [&localizer](const CSymbol& verifier, TMarkKind mark) {
        return TFittedKind{std::move(mark), verifier.KindCode(), {verifier.References()}, verifier.Tolerance(), true};
    };
    std::vector<TFittedKind> kinds = {
        of(CDynamicPP(localizer), {"pp", {Sym::DynP, Sym::DynP}}),
        of(CDynamicP(localizer), {"p", {Sym::DynP}}),
        of(CDynamicMP(localizer), {"mp", {Sym::DynM, Sym::DynP}}),
        of(CDynamicFP(localizer), {"fp", {Sym::DynF, Sym::DynP}}),
        of(CDynamicMF(localizer), {"mf", {Sym::DynM, Sym::DynF}}),
        of(CDynamicF(localizer), {"f", {Sym::DynF}}),
        of(CDynamicFF(localizer), {"ff", {Sym::DynF, Sym::DynF}}),
        of(CDynamicSF(localizer), {"sf", {Sym::DynS, Sym::DynF}}),
        of(CDynamicSFZ(localizer), {"sfz", {Sym::DynS, Sym::DynF, Sym::DynZ}}),
        of(CPedalPed(localizer), {"Ped", {Sym::PedalPress}}),
        of(CPedalStar(localizer), {"*", {Sym::PedalRelease}}),
    };
    kinds[6].own.push_back(CDynamicFF::kSecondReferences);
    for (const std::size_t k : {6, 7, 8})
        kinds[k].fitted = false;
    return kinds;
}

using TFeatures = std::array<int, 6>;

struct TSample {
    int kind = 0;
    int font = 0;
    bool heldOut = false;
    TFeatures features{};
    int takenAs = 0;  // the kind code of the verifier that took it
    // The kind codes of the verifiers whose size window and shape tests pass the glyph (its features set at
    // their references): only their distance would keep it out.
    std::vector<int> shapePasses;
};

// What a scene draws below the stave, on a canvas of its own: pen x and baseline given. False when a glyph is
// missing from the font.
using TDraw = std::function<bool(CCanvas& canvas, double x, double baseline)>;

// The letters or the pedal glyph of `kind`, side by side on the baseline.
TDraw DrawMark(CFont& font, const TMarkKind& kind, int s) {
    return [&font, &kind, s](CCanvas& canvas, double x, double baseline) {
        for (const Sym sym : kind.glyphs) {
            const TGlyph g = font.Render(sym, s);
            if (g.width == 0)
                return false;
            canvas.Glyph(g, x, baseline);
            x += g.advance;
        }
        return true;
    };
}

// A glyph that is no dynamic or pedal mark but is left over where they stand: a flagged note with its stem up,
// at full or grace size, slashed or not, perhaps on a ledger line; a rest; an accidental; an accidental before a
// head on ledger lines whose stem goes up into the stave.
TDraw DrawOther(CFont& font, int s, std::mt19937& random) {
    return [&font, s, &random](CCanvas& canvas, double x, double baseline) {
        const int kind = Pick(random, 0, 4);
        if (kind == 4) {
            const Sym accidentals[] = {Sym::Sharp, Sym::Flat, Sym::Natural};
            const TGlyph accidental = font.Render(accidentals[Pick(random, 0, 2)], s);
            const TGlyph head = font.Render(Sym::Head, s);
            if (accidental.width == 0 || head.width == 0)
                return false;
            canvas.Glyph(accidental, x, baseline);
            const double headX = x + accidental.width + Uniform(random, 0.1, 0.3) * s;
            const double headY = baseline + (Pick(random, 0, 1) ? 0.0 : 0.5 * s);
            const std::array<int, 4> headBox = canvas.Glyph(head, headX, headY);
            const double stemThick = std::max(1.0, 0.1 * s);
            canvas.Box(headBox[2] - stemThick, baseline - 3.3 * s, headBox[2], headY - 0.2 * s);
            for (double y = baseline - 2.0 * s; y <= headY + 0.1 * s; y += s)
                canvas.Box(headBox[0] - 0.3 * s, y - 0.07 * s, headBox[2] + 0.3 * s, y + 0.07 * s);
            return true;
        }
        if (kind >= 2) {
            const Sym others[] = {Sym::RestQuarter, Sym::RestEighth, Sym::RestSixteenth,
                                  Sym::Sharp,       Sym::Flat,       Sym::Natural};
            const TGlyph g = font.Render(others[Pick(random, 0, 5)], s);
            canvas.Glyph(g, x, baseline);
            return g.width > 0;
        }
        const double size = kind == 0 ? s : s * Uniform(random, 0.6, 0.72);
        const TGlyph head = font.Render(Sym::Head, size);
        const TGlyph flag = font.Render(Sym::Flag, size);
        if (head.width == 0 || flag.width == 0)
            return false;
        const std::array<int, 4> headBox = canvas.Glyph(head, x, baseline);
        const double stemThick = std::max(1.0, 0.1 * size);
        const double stemRight = headBox[2];
        const double stemTop = baseline - 3.3 * size;
        canvas.Box(stemRight - stemThick, stemTop, stemRight, baseline - 0.2 * size);
        canvas.Glyph(flag, stemRight - stemThick - flag.left, stemTop + flag.top);
        if (Pick(random, 0, 1) == 1)
            canvas.Stroke(stemRight - 0.8 * size, baseline - 1.2 * size, stemRight + 0.8 * size, baseline - 2.4 * size,
                          stemThick);
        if (Pick(random, 0, 1) == 1) {
            const double ledgerY = Pick(random, 0, 1) ? baseline : baseline + 0.5 * s;
            canvas.Box(headBox[0] - 0.3 * s, ledgerY - 0.07 * s, headBox[2] + 0.3 * s, ledgerY + 0.07 * s);
        }
        return true;
    };
}

// One scene at staff space `s`: what `draw` draws below a stave, perhaps under a note whose stem ends in its top
// rows (`underNote`), damaged and measured as the matcher measures a leftover glyph. False when the matcher does
// not grow its box (the glyph would never reach a verifier).
bool MeasureScene(const TDraw& draw, bool underNote, int s, bool heldOut, std::mt19937& random, TSample& sample) {
    const int w = 16 * s;
    const int h = 14 * s;
    CCanvas canvas(w, h);
    const int top = 3 * s;
    const double lineThick = std::max(1.0, Uniform(random, 0.08, 0.16) * s);
    for (int j = 0; j < 5; ++j)
        canvas.Box(s, top + j * s - lineThick / 2, w - s, top + j * s + lineThick / 2);
    // The glyph below the stave, its baseline about three spaces under the bottom line.
    CCanvas mark(w, h);
    if (!draw(mark, 3 * s, top + 4 * s + Uniform(random, 2.6, 3.4) * s))
        return false;
    for (std::size_t i = 0; i < canvas.cover.size(); ++i)
        canvas.cover[i] = std::max(canvas.cover[i], mark.cover[i]);
    // The box a leftover glyph is offered in: the ink of the clean mark, last column and row included.
    TRect32 box{w, h, -1, -1};
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            if (mark.At(xx, yy) >= 0.5F) {
                box.left = std::min(box.left, xx);
                box.top = std::min(box.top, yy);
                box.right = std::max(box.right, xx);
                box.bottom = std::max(box.bottom, yy);
            }
    if (box.right < 0)
        return false;
    // Three marks in four stand centred under a note whose stem goes down from the head's left side and ends
    // inside the mark's top rows, as the engraver places a dynamic under a note with its stem down; the stem's
    // end is part of what the matcher measures.
    if (underNote && Pick(random, 0, 3) > 0) {
        const double stemX = (box.left + box.right) / 2.0 - Uniform(random, 0.5, 0.8) * s;
        const double stemThick = std::max(1.2, Uniform(random, 0.1, 0.14) * s);
        canvas.Box(stemX - stemThick / 2, top + 2 * s, stemX + stemThick / 2, box.top + Uniform(random, 0.3, 0.8) * s);
    }

    const std::vector<std::uint8_t> ink = canvas.Ink(RandomDegrade(random, heldOut), random);
    const TPage page = ToPage(ink, w, h);
    CRleImage image(50, 4);
    image.Build(page.desc, page.bits);
    TSystemTable staves;
    staves.count = 1;
    staves.entries[0] = StaveEntryAt(s, s, w - s, top);
    CPageLocalizer localizer;
    localizer.SetPageImage(&image);
    CSymbolMatcher matcher(image, staves, localizer, true);
    const TRect32 offered = box;
    if (!matcher.GrowBox(box, 0))
        return false;
    matcher.ComputeFeatures(box.left, box.top, box.right, box.bottom);
    sample.features = matcher.Features().invariants;
    for (const CSymbol* verifier : localizer.Verifiers()) {
        TSymbolFeatures atReferences = matcher.Features();
        atReferences.invariants = verifier->References();
        if (verifier->KindCode() != 0 && verifier->TestCandidate(box, 0, atReferences) >= 0)
            sample.shapePasses.push_back(verifier->KindCode());
    }
    // The whole road of a leftover glyph: which verifier takes it.
    if (matcher.Match(offered, 0))
        for (const CSymbol* verifier : localizer.Verifiers())
            if (verifier->GetCount() > 0)
                sample.takenAs = verifier->KindCode();
    return true;
}

double DistanceTo(const TFeatures& f, const TFeatures& r) {
    TSymbolFeatures features;
    features.invariants = f;
    return CSymbol::Distance(features, r);
}

double Nearest(const TFeatures& f, const std::vector<TFeatures>& sets) {
    double d = 1e9;
    for (const TFeatures& r : sets)
        d = std::min(d, DistanceTo(f, r));
    return d;
}

// The share of `samples` within `tolerance` of one of `sets`.
double Recall(const std::vector<const TSample*>& samples, const std::vector<TFeatures>& sets, int tolerance) {
    if (samples.empty())
        return 0;
    int held = 0;
    for (const TSample* s : samples)
        held += Nearest(s->features, sets) <= tolerance ? 1 : 0;
    return static_cast<double>(held) / static_cast<double>(samples.size());
}

// The component-wise median of `samples`.
TFeatures Median(const std::vector<const TSample*>& samples) {
    TFeatures m{};
    for (std::size_t k = 0; k < m.size(); ++k) {
        std::vector<int> v;
        for (const TSample* s : samples)
            v.push_back(s->features[k]);
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        m[k] = v[v.size() / 2];
    }
    return m;
}

// Rows for the samples that `sets` leave out, when they leave out too many: greedily, the centre (the median of
// the samples left, or one of them) that holds the most of them well inside the tolerance, each glyph of
// `others` it brings within the tolerance counting against it as ten, until the rows hold enough or no row adds
// any.
std::vector<TFeatures> FitRows(const std::vector<const TSample*>& samples, const std::vector<const TSample*>& others,
                               std::vector<TFeatures> sets, int tolerance) {
    std::vector<TFeatures> rows;
    if (Recall(samples, sets, tolerance) >= kEnoughRecall)
        return rows;
    const double inner = 0.8 * tolerance;
    while (static_cast<int>(rows.size()) < kMostRows && Recall(samples, sets, tolerance) < kFittedRecall) {
        std::vector<const TSample*> left;
        for (const TSample* s : samples)
            if (Nearest(s->features, sets) > tolerance)
                left.push_back(s);
        std::vector<TFeatures> candidates = {Median(left)};
        for (const TSample* s : left)
            candidates.push_back(s->features);
        const auto score = [&](const TFeatures& c) {
            int n = 0;
            double sum = 0;
            for (const TSample* s : left) {
                const double d = DistanceTo(s->features, c);
                n += d <= inner ? 1 : 0;
                sum += std::min(d, 2.0 * tolerance);
            }
            for (const TSample* o : others)
                n -= DistanceTo(o->features, c) <= tolerance ? 10 : 0;
            return std::pair{n, -sum};
        };
        TFeatures best = candidates[0];
        std::pair<int, double> bestScore = score(best);
        for (const TFeatures& c : candidates)
            if (const auto sc = score(c); sc > bestScore) {
                best = c;
                bestScore = sc;
            }
        if (bestScore.first <= 0)
            break;
        rows.push_back(best);
        sets.push_back(best);
    }
    return rows;
}

void WriteTable(std::ostream& out, const std::vector<TMarkReferences>& rows, const std::vector<TFittedKind>& kinds) {
    out << "// Generated by tools/mark-fit (see tools/mark-fit/README.md); do not edit by hand.\n"
           "// The reference invariants of the dynamics and pedal verifiers fitted to the music fonts.\n"
           "// clang-format off\n#include \"recognition/localizers/MarkReferences.h\"\n\nnamespace corv {\n\n";
    if (rows.empty()) {
        out << "std::span<const TMarkReferences> FittedMarkReferences() {\n    return {};\n}\n\n";
    } else {
        out << "namespace {\n\nconstexpr TMarkReferences kRows[] = {\n";
        for (const TMarkReferences& r : rows) {
            const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                           [&r](const TFittedKind& k) { return k.kindCode == r.kindCode; });
            out << "    {" << r.kindCode << ", " << r.font << ", {" << r.references[0];
            for (std::size_t k = 1; k < r.references.size(); ++k)
                out << ", " << r.references[k];
            out << "}},  // " << kind->mark.name << ", " << kFontNames[r.font] << " font\n";
        }
        out << "};\n\n}  // namespace\n\n"
               "std::span<const TMarkReferences> FittedMarkReferences() {\n    return kRows;\n}\n\n";
    }
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%uu", MarkReferencesChecksum(rows));
    out << "std::uint32_t FittedMarkReferencesChecksum() {\n    return " << checksum
        << ";\n}\n\n}  // namespace corv\n";
}

}  // namespace
}  // namespace corv::tools

int main(int argc, char** argv) {
    using namespace corv;
    using namespace corv::tools;
    std::string tablePath;
    std::string fontPaths[kFontCount] = {"/usr/share/lilypond/2.24.1/fonts/otf/emmentaler-20.otf",
                                         "data/fonts/bravura/Bravura.otf"};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--table")
            tablePath = argv[i + 1];
        else if (a == "--engraver-font")
            fontPaths[0] = argv[i + 1];
        else if (a == "--music-font")
            fontPaths[1] = argv[i + 1];
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "mark-fit: FreeType does not start\n");
        return 1;
    }
    int status = 0;
    {
        CFont engraver(library, fontPaths[0], false);
        CFont music(library, fontPaths[1], true);
        if (!engraver.Valid() || !music.Valid()) {
            std::fprintf(stderr, "mark-fit: a font cannot be read (%s, %s)\n", fontPaths[0].c_str(),
                         fontPaths[1].c_str());
            FT_Done_FreeType(library);
            return 1;
        }
        CFont* fonts[kFontCount] = {&engraver, &music};
        CPageLocalizer localizer;
        const std::vector<TFittedKind> kinds = FittedKinds(localizer);
        std::mt19937 random(20261216);
        std::vector<TSample> samples;
        std::vector<TSample> others;
        // Fitted at the staff spaces 12..40; the odd ones are held out, measured only, and damaged harder.
        for (int s = 12; s <= 40; ++s)
            for (int f = 0; f < kFontCount; ++f) {
                for (std::size_t k = 0; k < kinds.size(); ++k)
                    for (int draw = 0; draw < 6; ++draw) {
                        TSample sample{static_cast<int>(k), f, s % 2 == 1, {}, 0, {}};
                        if (MeasureScene(DrawMark(*fonts[f], kinds[k].mark, s), true, s,
                                         sample.heldOut && draw % 2 == 1, random, sample))
                            samples.push_back(sample);
                    }
                for (int draw = 0; draw < 12; ++draw) {
                    TSample other{-1, f, false, {}, 0, {}};
                    if (MeasureScene(DrawOther(*fonts[f], s, random), false, s, false, random, other))
                        others.push_back(other);
                }
            }
        std::vector<const TSample*> allOthers;
        for (const TSample& o : others)
            allOthers.push_back(&o);

        std::vector<TMarkReferences> rows;
        std::printf(
            "Share of the glyphs within the tolerance, the verifier's own references / with the fitted rows"
            " (fitted sizes; held-out sizes), and the share the matcher gives that verifier as built;\n"
            "share of %zu other glyphs (notes, grace notes, rests, accidentals) within the tolerance\n",
            others.size());
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const TFittedKind& kind = kinds[k];
            std::printf("%-4s (tolerance %d)", kind.mark.name, kind.tolerance);
            std::vector<TFeatures> all = kind.own;
            // What a fitted row must keep out: the other glyphs and the other kinds' marks that pass this kind's
            // shape tests, so that only the distance tells them apart.
            const auto passes = [&kind](const TSample& o) {
                return std::find(o.shapePasses.begin(), o.shapePasses.end(), kind.kindCode) != o.shapePasses.end();
            };
            std::vector<const TSample*> lookalikes;
            for (const TSample* o : allOthers)
                if (passes(*o))
                    lookalikes.push_back(o);
            for (const TSample& o : samples)
                if (o.kind != static_cast<int>(k) && passes(o))
                    lookalikes.push_back(&o);
            for (int f = 0; f < kFontCount; ++f) {
                std::vector<const TSample*> fit;
                std::vector<const TSample*> held;
                for (const TSample& s : samples)
                    if (s.kind == static_cast<int>(k) && s.font == f)
                        (s.heldOut ? held : fit).push_back(&s);
                const std::vector<TFeatures>& sets = kind.own;
                const std::vector<TFeatures> fitted = fit.empty() || !kind.fitted
                                                          ? std::vector<TFeatures>{}
                                                          : FitRows(fit, lookalikes, sets, kind.tolerance);
                for (const TFeatures& r : fitted)
                    rows.push_back({kind.kindCode, f, r});
                std::vector<TFeatures> with = sets;
                with.insert(with.end(), fitted.begin(), fitted.end());
                all.insert(all.end(), fitted.begin(), fitted.end());
                int taken = 0;
                for (const std::vector<const TSample*>* group : {&fit, &held})
                    for (const TSample* s : *group)
                        taken += s->takenAs == kind.kindCode ? 1 : 0;
                std::printf("\n  %-8s font: %5.1f / %5.1f %%; %5.1f / %5.1f %%; %5.1f %% taken (%zu rows, %zu glyphs)",
                            kFontNames[f], 100 * Recall(fit, sets, kind.tolerance),
                            100 * Recall(fit, with, kind.tolerance), 100 * Recall(held, sets, kind.tolerance),
                            100 * Recall(held, with, kind.tolerance),
                            100.0 * taken / std::max<std::size_t>(1, fit.size() + held.size()), fitted.size(),
                            fit.size() + held.size());
            }
            std::printf(
                "\n  other glyphs within the tolerance: %.1f / %.1f %%; other glyphs and other kinds' marks that"
                " pass the shape tests: %zu, within the tolerance: %.1f / %.1f %%\n",
                100 * Recall(allOthers, kind.own, kind.tolerance), 100 * Recall(allOthers, all, kind.tolerance),
                lookalikes.size(), 100 * Recall(lookalikes, kind.own, kind.tolerance),
                100 * Recall(lookalikes, all, kind.tolerance));
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TMarkReferences& a, const TMarkReferences& b) { return a.kindCode < b.kindCode; });
        if (!tablePath.empty()) {
            std::ofstream out(tablePath);
            WriteTable(out, rows, kinds);
            status = out ? status : 1;
        }
    }
    FT_Done_FreeType(library);
    return status;
}
