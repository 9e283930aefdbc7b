// The sign stage's steps, in running order. Each step reads what the steps above it (and the page stages before
// the stage) left and says what it leaves. A step without a function is work later localizers bring: it is
// counted and tested for a cancel like the others, and does nothing.

#include "recognition/localizers/CSignStage.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/driver/TBarlineTable.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CGlyphDispatcher.h"
#include "recognition/localizers/CMultiRestReader.h"
#include "recognition/localizers/SystemTimeSignatures.h"
#include "recognition/notes/CChordDiagramFinder.h"
#include "recognition/notes/CClefFinder.h"
#include "recognition/notes/KeySignatures.h"
#include "recognition/notes/StaveZones.h"
#include "recognition/notes/StrokeRuns.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace corv {

namespace {

// Where a stave's sign passes begin: slot 0 the clef (or the stave's left edge when it has none), slots 1 to 8
// the key's accidentals, the right of slot 8 also the right edge of a time signature there.
struct TStartRecord {
    std::array<TRleRect, 9> slot{};
    int key = 0;                          // the key read at the stave start (KeySignatures.h), 0 for none
    int clef = 0;                         // the clef kind at the stave start, 0 for none
    std::vector<TFoundClef> clefChanges;  // the clefs changed inside the stave's measures, left to right
};

// The work memory of one page, released when the stage ends.
struct TSignWork {
    TFoundRectList foundUpper;  // symbols accepted in the zones above and on the staves
    TFoundRectList foundLower;  // symbols accepted in the zones below
    TZoneStrokeLists strokes;
    std::vector<TStartRecord> starts;  // per stave
};

// The barline block of stave i: the k-th stave that is not an ossia uses block k, an ossia stave the block of
// the stave that follows it.
int BlockOf(const TSystemTable& table, int i) {
    int k = 0;
    for (int j = 0; j < i; ++j)
        k += table.entries[j].ossia ? 0 : 1;
    return std::min(k, kMaxStaves - 1);
}

// The table's neighbours of stave i, stepping over ossia entries and over the other half of a line of staves
// that holds two systems side by side.
void SetNeighbours(TSystemTable& table, int i) {
    constexpr int kSplitLeftHalf = 1;
    constexpr int kSplitAboveHalves = 4;
    constexpr int kSplitRightHalf = 0x10;
    constexpr int kSplitBelowHalves = 0x20;
    table.cursor = i;
    int up = i - 1;
    while (up >= 0 && table.entries[up].ossia)
        --up;
    if (up >= 0 && (table.entries[up].splitFlags & kSplitAboveHalves))
        while (up >= 0 && (table.entries[up].splitFlags & kSplitLeftHalf))
            --up;
    int down = i + 1;
    while (down < table.count && table.entries[down].ossia)
        ++down;
    if (down < table.count && (table.entries[down].splitFlags & kSplitBelowHalves))
        while (down < table.count && (table.entries[down].splitFlags & kSplitRightHalf))
            ++down;
    table.above = up >= 0 ? up : -1;
    table.below = down < table.count ? down : -1;
}

int StaveHeight(const TStaveEntry& entry) {
    const TStaveSample& s = entry.samples[0];
    return s.lineCount > 0 ? s.y[std::min(s.lineCount, kMaxSampleLines) - 1] - s.y[0] : 0;
}

// The stems of a stave's first segment are looked for right of its start signs only. That segment reaches back
// to the stave's left end, over the clef, key and time signature, and the strokes of a key's sharps and flats
// would give stems with heads on them; the measures step set the right edge of barline 1, the opening barline,
// to where the music begins. Answers false when nothing of the segment is left.
bool StemZonesAfterStartSigns(int segment, const TBarlineBlock& block, int unit, TStaveZones& zones) {
    if (segment != block.FirstBarline() || block.NextFree() <= 1)
        return true;
    const int left = block[1].right + unit;
    if (left <= zones.stave.left)
        return true;
    if (left >= zones.stave.right)
        return false;
    for (TRleRect* zone : {&zones.above, &zones.stave, &zones.below})
        zone->left = static_cast<std::int16_t>(left);
    return true;
}

// The first measure of a stave's block: 1, or 2 when barline 1 stands within a line spacing of the stave's left
// end (the system's opening barline, behind which the first measure begins).
int FirstMeasure(const TBarlineBlock& block, const TStaveEntry& entry) {
    return block[1].left - entry.leftX > entry.spacing ? 1 : 2;
}

// The measure cursor of a stave's block (header word 3) at its first measure.
void SetMeasureCursor(TBarlineBlock& block, const TStaveEntry& entry) {
    block[0].bottom = static_cast<std::int16_t>(FirstMeasure(block, entry));
}

// The ossia walk over every stave of `table`: in the zone above each bar region, from the first measure to the
// stave's right end (starting right of the ossia found last on the stave), FindOssia looks for an ossia and
// inserts it in front of the stave; the walk goes on with the stave, now one entry further. A stave without
// barlines is one measure, its whole length. Returns whether a full table refused an ossia.
bool WalkOssias(const CRleImage& image, const TBarlineTable& barlines, int unit, TSystemTable& table) {
    bool refused = false;
    std::vector<int> profile;
    std::int16_t end = 0;
    int d = 0;
    const auto search = [&](const TRleRect& above) {
        TRleRect region = above;
        region.left = std::max<std::int16_t>(region.left, static_cast<std::int16_t>(end + 1));
        const int found = CPageLocalizer::FindOssia(image, profile, region, d, end, table, true);
        refused = refused || found == CPageLocalizer::kOssiaRefused;
        if (found > 0)
            SetNeighbours(table, ++d);
    };
    for (; d < table.count; ++d) {
        if (table.entries[d].ossia)
            continue;
        SetNeighbours(table, d);
        const TBarlineBlock& block = barlines[BlockOf(table, d)];
        end = 0;
        TStaveZones zones;
        if (block.NextFree() <= 1) {
            ComputeStaveZones(table, unit, image.Height(), zones);
            search(zones.above);
            continue;
        }
        const TBarlineEntry& lead = block[std::clamp(block.FirstBarline(), 0, kBarlineBlockEntries - 1)];
        const int last = std::min(block.NextFree(), kBarlineBlockEntries - 1);
        for (int a = FirstMeasure(block, table.entries[d]); a <= last; ++a) {
            zones = TStaveZones{};
            zones.lead.left = lead.left;
            zones.lead.right = lead.right;
            if (!ComputeSegmentZones(a, table, block, unit, image.Height(), zones))
                break;
            search(zones.above);
        }
    }
    return refused;
}

// The page score's staves follow the table entry for entry once the builder added the ossias; an ossia the
// builder could not place (no bar at one of its ends) leaves the table, so that every later pass's stave index
// still names its page stave.
void DropOssiasNotBuilt(CScoreBuilder& builder, TSystemTable& table) {
    constexpr int kCursor = 3;
    for (int i = 0; i < table.count;) {
        const TPageStave* stave = builder.SelectStave(kCursor, i) ? builder.GetCursorStaveRecord(kCursor) : nullptr;
        if (!table.entries[i].ossia || (stave && stave->ossia)) {
            ++i;
            continue;
        }
        std::copy(table.entries.begin() + i + 1, table.entries.begin() + table.count, table.entries.begin() + i);
        table.entries[--table.count] = TStaveEntry{};
    }
    builder.ResetCursor(kCursor);
}

// The systems of the page as runs of staves joined below: [first, last] each.
std::vector<std::pair<int, int>> SystemRanges(const TSystemTable& table) {
    std::vector<std::pair<int, int>> ranges;
    for (int first = 0; first < table.count;) {
        int last = first;
        while (last + 1 < table.count && (table.entries[last].systemFlags & kSystemJoinedBelow))
            ++last;
        ranges.emplace_back(first, last);
        first = last + 1;
    }
    return ranges;
}

void WarnOnceIfFull(TSignWork& work, TSignStagePage& page, bool& warned) {
    const bool full = work.strokes.above.overflowed || work.strokes.stave.overflowed || work.strokes.below.overflowed ||
                      work.strokes.merged.overflowed || work.foundUpper.overflowed || work.foundLower.overflowed;
    if (full && !warned) {
        page.warnings.push_back("a list of the sign passes is full; further strokes of a stave were not examined");
        warned = true;
    }
}

}  // namespace

struct TSignStageAccess {
    struct TRun {
        CSignStage& stage;
        TSignStagePage& page;
        std::unique_ptr<TSignWork> work;
        bool warnedFull = false;
    };

    // Reads the barline tables. Leaves every barline and space barline of every stave in the barline manager.
    static bool Begin(TRun& run) {
        const TSystemTable& table = run.page.systems;
        for (int i = 0; i < table.count; ++i) {
            for (const TBarlineTable* barlines : {&run.page.barlines, &run.page.spaceBarlines}) {
                const TBarlineBlock& block = (*barlines)[BlockOf(table, i)];
                for (int k = 1; k < std::min(block.NextFree(), kBarlineBlockEntries); ++k)
                    run.stage.m_localizer.AddBarline(i, {block[k].left, block[k].top, block[k].right, block[k].bottom});
            }
        }
        return true;
    }

    // Leaves the work memory: the found-symbol and stroke-run lists and a start record per stave, whose slot 0
    // is the stave's left edge until a clef is found there.
    static bool WorkMemory(TRun& run) {
        run.work = std::make_unique<TSignWork>();
        const TSystemTable& table = run.page.systems;
        run.work->starts.resize(static_cast<std::size_t>(table.count));
        for (int i = 0; i < table.count; ++i) {
            const TStaveSample& s = table.entries[i].samples[0];
            SetRect16(run.work->starts[i].slot[0], s.x, s.y[0], s.x,
                      s.y[std::clamp(s.lineCount, 1, kMaxSampleLines) - 1]);
        }
        run.work->strokes.foundUpper = &run.work->foundUpper;
        run.work->strokes.foundLower = &run.work->foundLower;
        return true;
    }

    // The stave starts: each stave's clef first, then the system's time signature right of it.
    static bool StaveStartSigns(TRun& run) { return StaveStarts(run) && StartTimeSignatures(run); }

    // Clefs and keys. Reads the staves. Leaves every stave's start clef in the clef manager and as slot 0 of its
    // start record, and the key right of it in the key-signature manager, its accidentals as slots 1 to 7.
    static bool StaveStarts(TRun& run) {
        TSystemTable& table = run.page.systems;
        CClefFinder finder(run.page.image, table, run.page.unit);
        std::vector<int> profile;
        for (int i = 0; i < table.count; ++i) {
            TRleRect clef;
            const int kind = finder.RecognizeStaveStartClef(clef, i);
            if (kind == kClefNone)
                continue;
            TStartRecord& start = run.work->starts[i];
            start.slot[0] = clef;
            start.clef = kind;
            TRect32 rect;
            TRleRectToRect(rect, clef);
            run.stage.m_localizer.Clefs().AddData(i, rect, kind);
            StaveStartKey(run, i, kind, profile);
        }
        table.cursor = 0;
        return true;
    }

    static void StaveStartKey(TRun& run, int i, int clefKind, std::vector<int>& profile) {
        TStartRecord& start = run.work->starts[i];
        TKeyBoxes boxes{};
        boxes[0] = start.slot[0];
        const TKeyReader reader{run.page.image, run.page.unit, run.page.systems.entries[i], profile};
        const int key = CPageRecognizer::ReadKeySignature(reader, true, clefKind, boxes);
        const int count = key & 0xFF;
        if (count == 0)
            return;
        start.key = key;
        for (int k = 0; k < count; ++k)
            start.slot[static_cast<std::size_t>(k + 1)] = boxes[static_cast<std::size_t>(k)];
        run.stage.m_localizer.KeySigns().AddKeySignature(i, (key & kKeyResultFlats) != 0, count,
                                                         std::span<const TRleRect>(boxes.data(), count));
    }

    // Clef changes inside the measures of a five-line stave, from the music start to the stave's end: each goes
    // to the clef manager with kClefInMeasure, into the found-symbol list and into the stave's start record, whose
    // key changes are read in the clef in force.
    static void MeasureClefs(TRun& run, int i, const TBarlineBlock& block) {
        TSystemTable& table = run.page.systems;
        const TStaveEntry& entry = table.entries[i];
        if (entry.samples[0].lineCount != 5)
            return;
        const int h = StaveHeight(entry);
        const TStartRecord& start = run.work->starts[i];
        const int musicStart = std::max<int>({start.slot[0].right, start.slot[7].right, start.slot[8].right});
        CClefFinder finder(run.page.image, table, run.page.unit);
        std::vector<TFoundClef> found;
        const int next = std::min(block.NextFree(), kBarlineBlockEntries - 1);
        for (int k = 1; k <= next; ++k) {
            const int from = std::max(musicStart, k > 1 ? static_cast<int>(block[k - 1].right) : entry.leftX);
            const int to = k < next ? block[k].left : entry.rightX;
            if (to - from <= (h >> 2) + (h >> 1))
                continue;
            const TRleRect region{static_cast<std::int16_t>(from), static_cast<std::int16_t>(entry.samples[0].y[0]),
                                  static_cast<std::int16_t>(to), static_cast<std::int16_t>(entry.samples[0].y[4])};
            finder.RecognizeInnerClefs(region, &run.work->foundUpper, i, found);
        }
        for (const TFoundClef& clef : found) {
            TRect32 rect;
            TRleRectToRect(rect, clef.rect);
            run.stage.m_localizer.Clefs().AddData(i, rect, clef.value);
        }
        run.work->starts[i].clefChanges = std::move(found);
        table.cursor = i;
    }

    // Time signatures at the system starts. Reads the start records (slot 0 the clef or the stave's left edge,
    // slots 1 to 8 the key's accidentals). Leaves each system's signature in the time-signature manager and in
    // slot 8 of its staves' records: the signature's box, or a zero-width box where the music may begin.
    static bool StartTimeSignatures(TRun& run) {
        const TSystemTable& table = run.page.systems;
        for (const auto& [first, last] : SystemRanges(table)) {
            std::vector<TStaveSignBoxes> staves(static_cast<std::size_t>(last - first + 1));
            for (int i = first; i <= last; ++i) {
                staves[static_cast<std::size_t>(i - first)].box = run.work->starts[i].slot;
                staves[static_cast<std::size_t>(i - first)].key = run.work->starts[i].key;
            }
            CPageRecognizer::RecognizeSystemTimeSignatures(run.page.image, run.page.unit, table, first, staves,
                                                           run.stage.m_localizer.TimeSigns());
            for (int i = first; i <= last; ++i)
                run.work->starts[i].slot[8] = staves[static_cast<std::size_t>(i - first)].box[8];
        }
        return true;
    }

    // A key change on stave i right of the barline at x, in the clef in force there, with the cancelling naturals
    // before it. Leaves a change in the key-signature manager (a change to no key as a key without accidentals),
    // its naturals in the trash, the key in force updated, and the stave's boxes filled for the time signature
    // read after the key.
    static void KeyChange(TRun& run, int i, int x, int& keyInForce, TStaveSignBoxes& stave, std::vector<int>& profile) {
        const TStaveEntry& entry = run.page.systems.entries[i];
        const TStartRecord& start = run.work->starts[i];
        const int clef = ClefKindAt(start.clef, start.clefChanges, x);
        if (entry.samples[0].lineCount != 5 || KeySequenceOf(clef) == nullptr)
            return;
        const TKeyReader reader{run.page.image, run.page.unit, entry, profile};
        TSignatureBoxes boxes{};
        const TSignatureChange change = CPageRecognizer::RecognizeSignatureChange(reader, clef, keyInForce, x, boxes);
        stave.box = boxes;
        if (!change.changed)
            return;
        keyInForce = change.key;
        const int count = change.key > 0 ? change.key & 0xFF : 0;
        stave.key = change.key > 0 ? change.key : 0;
        CPageLocalizer& localizer = run.stage.m_localizer;
        if (count > 0)
            localizer.KeySigns().AddKeySignature(i, (change.key & kKeyResultFlats) != 0, count,
                                                 std::span<const TRleRect>(boxes.data() + 1, count));
        else
            localizer.KeySigns().AddKeySignature(i, false, 0, std::span<const TRleRect>(&change.naturalsBox, 1));
        if (change.naturals > 0) {
            TRect32 rect;
            TRleRectToRect(rect, change.naturalsBox);
            localizer.Trash().AddRect(i, rect);
        }
    }

    // Key and time signatures inside the systems. Reads the barlines: right of every barline after a system's
    // first, on each of its staves. Leaves a key change of a stave in the key-signature manager (its cancelling
    // naturals in the trash), each system's time signature in the time-signature manager, and the barline's right
    // edge moved to the right edge of the key or the signature.
    static bool InnerTimeSignatures(TRun& run) {
        const TSystemTable& table = run.page.systems;
        std::vector<int> keys(static_cast<std::size_t>(table.count));
        for (int i = 0; i < table.count; ++i)
            keys[static_cast<std::size_t>(i)] = run.work->starts[i].key;
        std::vector<int> profile;
        for (const auto& [first, last] : SystemRanges(table)) {
            int columns = 0;
            for (int i = first; i <= last; ++i)
                columns = std::max(columns, run.page.barlines[BlockOf(table, i)].NextFree());
            for (int k = 2; k < std::min(columns, kBarlineBlockEntries); ++k) {
                std::vector<TStaveSignBoxes> staves(static_cast<std::size_t>(last - first + 1));
                for (int i = first; i <= last; ++i) {
                    const TBarlineBlock& block = run.page.barlines[BlockOf(table, i)];
                    const int at = std::max(1, block.FirstBarline()) + k - 1;
                    const TStaveSample& s = table.entries[i].samples[0];
                    const int x = at < block.NextFree() ? block[at].right : table.entries[i].rightX;
                    TRleRect start;
                    SetRect16(start, x, s.y[0], x, s.y[std::clamp(s.lineCount, 1, kMaxSampleLines) - 1]);
                    TStaveSignBoxes& stave = staves[static_cast<std::size_t>(i - first)];
                    stave.box.fill(start);
                    if (at < block.NextFree())
                        KeyChange(run, i, x, keys[static_cast<std::size_t>(i)], stave, profile);
                }
                const bool time =
                    CPageRecognizer::RecognizeSystemTimeSignatures(run.page.image, run.page.unit, table, first, staves,
                                                                   run.stage.m_localizer.TimeSigns()) != 0;
                for (int i = first; i <= last; ++i) {
                    const TStaveSignBoxes& stave = staves[static_cast<std::size_t>(i - first)];
                    if (!time && stave.key == 0)
                        continue;
                    TBarlineBlock& block = run.page.barlines[BlockOf(table, i)];
                    const int at = std::max(1, block.FirstBarline()) + k - 1;
                    const int right =
                        time ? stave.box[8].right : stave.box[static_cast<std::size_t>(stave.key & 7)].right;
                    if (at < block.NextFree() && block[at].right < right)
                        block[at].right = static_cast<std::int16_t>(right);
                }
            }
        }
        return true;
    }

    // Reads the start records and the barlines. Leaves the opening barline of every system ending where its
    // music begins, every stave's measure cursor, and the stroke runs at the start of every measure.
    static bool Measures(TRun& run) {
        TSystemTable& table = run.page.systems;
        TSignWork& work = *run.work;
        const int unit = run.page.unit;
        // Music start per system: the opening barline ends at the right of the furthest clef, key or time
        // signature of the system's staves.
        for (int first = 0; first < table.count;) {
            int last = first;
            while (last + 1 < table.count && (table.entries[last].systemFlags & kSystemJoinedBelow))
                ++last;
            int start = 0;
            for (int i = first; i <= last; ++i) {
                const TStartRecord& r = work.starts[i];
                start = std::max<int>(start, r.slot[8].right > 0 ? r.slot[8].right : r.slot[0].right);
            }
            for (int i = first; i <= last; ++i) {
                TBarlineBlock& block = run.page.barlines[BlockOf(table, i)];
                if (block.NextFree() > 1)
                    block[1].right = static_cast<std::int16_t>(start);
                block[0].bottom = static_cast<std::int16_t>(block.FirstBarline() + 1);
            }
            first = last + 1;
        }
        for (int i = 0; i < table.count; ++i) {
            SetNeighbours(table, i);
            const TStaveEntry& entry = table.entries[i];
            TBarlineBlock& block = run.page.barlines[BlockOf(table, i)];
            const int h = StaveHeight(entry);
            work.foundUpper.Clear();
            work.foundLower.Clear();
            for (TStrokeRunList* list :
                 {&work.strokes.above, &work.strokes.stave, &work.strokes.below, &work.strokes.merged})
                list->Clear();
            const TStartRecord& start = work.starts[i];
            const int cursor = block[0].bottom;
            if (cursor > 0 && cursor < kBarlineBlockEntries && block[cursor].right - entry.leftX < (h >> 3))
                block[cursor].right = static_cast<std::int16_t>(
                    std::max({start.slot[0].right, start.slot[7].right, start.slot[8].right}));
            for (int k = cursor; k <= block.NextFree(); ++k) {
                TStaveZones zones;
                zones.lead = start.slot[8];
                if (!ComputeSegmentZones(k, table, block, unit, run.page.image.Height(), zones))
                    break;
                for (TRleRect* zone : {&zones.above, &zones.stave, &zones.below})
                    zone->right = static_cast<std::int16_t>(std::min<int>(zone->right, zone->left + 2 * h));
                CollectZoneStrokeRuns(run.page.image, entry, zones, work.strokes);
                WarnOnceIfFull(work, run.page, run.warnedFull);
            }
            SetMeasureCursor(block, entry);
            MeasureClefs(run, i, block);
        }
        return true;
    }

    // Reads the staves. Leaves every chord diagram read above a stave in the chord-diagram manager with its record,
    // and the rectangle of every diagram in the guitar manager, so that the stem search, the arcs and the voltas
    // leave its pixels alone. Ossia entries are no staves a diagram stands over: the walk steps over them.
    static bool ChordDiagrams(TRun& run) {
        TSystemTable& table = run.page.systems;
        CPageLocalizer& localizer = run.stage.m_localizer;
        CChordDiagramFinder finder(run.page.image, run.page.unit, run.stage.m_fretboardStrings);
        std::vector<TChordDiagram> found;
        for (int i = 0; i < table.count; ++i) {
            if (table.entries[i].ossia)
                continue;
            SetNeighbours(table, i);
            TStaveZones zones;
            ComputeStaveZones(table, run.page.unit, run.page.image.Height(), zones);
            found.clear();
            finder.FindChordDiagrams(table, zones, found);
            for (const TChordDiagram& diagram : found) {
                TRect32 rect;
                TRleRectToRect(rect, diagram.rect);
                localizer.GuitarChords().AddChordSymbol(i, rect, diagram.chord);
            }
            const TFoundRectList& diagrams = finder.Diagrams();
            for (int k = diagrams.NextFree() - 4; k >= kListFirstEntry; k -= 4) {
                TRect32 rect;
                TRleRectToRect(rect, FoundRect(diagrams, k));
                localizer.AddGuitarRect(-1, rect);
            }
        }
        table.cursor = 0;
        return true;
    }

    // Reads the staves and the page's ink. Leaves the dynamics and pedal marks of the spaces above, between and
    // below the staves in their verifiers.
    static bool GlyphDispatcher(TRun& run) {
        run.stage.RunGlyphDispatcher(run.page.image, run.page.systems, run.page.cancelled);
        return true;
    }

    // Reads the barlines and the staves' first samples. Leaves every stave's measure count, and its stem table
    // made with the stave parameters set up from the two stave sizes.
    static bool StaveHandOver(TRun& run) {
        TSystemTable& table = run.page.systems;
        const int unit = run.page.unit;
        for (int i = 0; i < table.count; ++i) {
            SetNeighbours(table, i);
            const TStaveEntry& entry = table.entries[i];
            const TStaveSample& sample = entry.samples[0];
            int size1 = 0;
            int size2 = 0;
            if (sample.lineCount >= 3) {
                const int d = StaveHeight(entry);
                size1 = ((d + 16) >> 5) + ((d + 2) >> 2);
                size2 = ((d + 8) >> 4) + ((d + 2) >> 2);
            } else {
                const int s = entry.spacing;
                size1 = s + (s + 1) / 2;
                size2 = s + (s + 2) / 4;
            }
            TBarlineBlock& block = run.page.barlines[BlockOf(table, i)];
            block[0].kind = static_cast<std::uint16_t>(block.NextFree());
            if (block.NextFree() <= 1) {
                // A stave without barlines is one measure ending at its right end.
                block[2] = block[1];
                block[2].left = static_cast<std::int16_t>(entry.rightX - 2 * unit);
                block[2].right = static_cast<std::int16_t>(entry.rightX);
                block[0].kind = static_cast<std::uint16_t>(block.NextFree() + 1);
            }
            SetMeasureCursor(block, entry);
            CPageLocalizer& localizer = run.stage.m_localizer;
            const TStaveEntry* above = table.above >= 0 ? &table.entries[table.above] : nullptr;
            const TStaveEntry* below = table.below >= 0 ? &table.entries[table.below] : nullptr;
            // The stem search runs over every bar region of the stave: its zone above, on and below the stave.
            for (int k = std::max(1, block.FirstBarline()); k <= block.NextFree() && k < kBarlineBlockEntries; ++k) {
                TStaveZones zones;
                if (!ComputeSegmentZones(k, table, block, unit, run.page.image.Height(), zones) ||
                    !StemZonesAfterStartSigns(k, block, unit, zones))
                    continue;
                localizer.BeginStemSearch(run.page.image, i, above, entry, below,
                                          {zones.above, zones.stave, zones.below});
            }
            BarRegionSigns(run, i, block);
            try {
                localizer.SetStaveGeometry(i, entry, run.page.desc, size1, size2);
                localizer.AddStaveStems(run.page.image, i);
            } catch (const CLocExc&) {
                // A stave whose parameters cannot be set up gets no stems; the others go on.
            }
        }
        return true;
    }

    // The multi-measure rests and the jump signs of stave i's bar regions, from the system's first segment on;
    // the walk ends at the first segment whose zones cannot be computed. A rest read in a stave zone goes to the
    // multi-measure-rest manager with its bar and count; segno and coda signs around each region's left edge go to
    // the jump manager.
    static void BarRegionSigns(TRun& run, int i, const TBarlineBlock& block) {
        const TSystemTable& table = run.page.systems;
        const TStaveEntry& entry = table.entries[i];
        CPageLocalizer& localizer = run.stage.m_localizer;
        CMultiRestReader reader(run.page.image, entry);
        int cursor = 0;
        for (int k = std::max(1, block.FirstBarline()); k <= block.NextFree() && k < kBarlineBlockEntries; ++k) {
            TStaveZones zones;
            zones.lead = run.work->starts[i].slot[8];
            if (!ComputeSegmentZones(k, table, block, run.page.unit, run.page.image.Height(), zones))
                break;
            TRect32 stave;
            TRleRectToRect(stave, zones.stave);
            if (reader.TryRead(stave))
                localizer.MultiMeasureRests().AddData(i, reader.BarRect(), reader.Count());
            localizer.FindJumpSigns(run.page.image, entry, zones.above, cursor, i);
        }
    }

    // Reads the page's runs and staves. Leaves the octave lines of the page in the octave-line localizer.
    static bool OctaveLines(TRun& run) {
        run.stage.m_localizer.RunOctaveLines(run.page.image, run.page.systems, run.page.cancelled);
        return true;
    }

    // Reads the stem tables. Leaves the stems reaching towards a neighbouring stave copied into its table, and
    // on every stem the beams leaving its ends on either side.
    static bool StemSides(TRun& run) {
        run.stage.m_localizer.ShareStems();
        run.stage.m_localizer.AnalyseStemSides(run.page.image);
        return true;
    }

    // Reads the stem tables. Leaves on every stem its heads, dots, flags and marks, the stems that are none or
    // duplicates gone, the page's beams joined, and the grace notes before the stems in their manager.
    static bool Notes(TRun& run) {
        CPageLocalizer& localizer = run.stage.m_localizer;
        localizer.AnalyseStemNotes(run.page.image);
        localizer.CleanUpStems(run.page.image);
        localizer.FindGraceNotes(run.page.image);
        return true;
    }

    // Reads the stem tables and the managers. Leaves the page's runs without the symbols located so far, for the
    // passes after it; the page's own runs come back when the stage ends, on every path.
    static bool Erasure(TRun& run) {
        run.stage.m_localizer.ErasePage(run.page.image, run.page.systems);
        return true;
    }

    // Reads the erased page and the stem tables. Leaves the rests of the staves and spaces in the rest manager,
    // and every stem mark with one stem.
    static bool FinalPasses(TRun& run) {
        run.stage.m_localizer.RunFinalPasses(run.page.image, run.page.systems, run.page.cancelled);
        return true;
    }

    // Reads the unerased page, the staves and their stem tables. Leaves the page's slurs, ties and hairpins in the
    // long-symbol localizer.
    static bool LongSymbols(TRun& run) {
        CPageLocalizer& localizer = run.stage.m_localizer;
        const TSystemTable& staves = run.page.systems;
        localizer.RunLongSymbols([&](const CRleImage& image) { localizer.LongSymbols().Localize(image, staves); });
        return true;
    }

    // Reads every manager. Leaves their symbols in the page score, kind by kind: through the hand-over the
    // stage was given, else through the page's own score builder.
    static bool HandOver(TRun& run) {
        ISymbolHandOver* handOver = run.stage.m_handOver ? run.stage.m_handOver : run.page.builder;
        if (handOver)
            run.stage.m_localizer.MakeScoreObjects(*handOver, 0);
        return true;
    }
};

namespace {

struct TSignStep {
    const char* name;
    const char* leaves;
    bool (*run)(TSignStageAccess::TRun&);
};

// The fifteen steps, each ended by a progress step and a cancel test.
const TSignStep kSignSteps[CSignStage::kSteps] = {
    {"begin", "barlines and space barlines in the barline manager", &TSignStageAccess::Begin},
    {"work memory", "found-symbol and stroke-run lists, start records", &TSignStageAccess::WorkMemory},
    {"stave starts", "clefs, key signatures and system time signatures", &TSignStageAccess::StaveStartSigns},
    {"measures", "music start, measure cursors, stroke runs at measure starts", &TSignStageAccess::Measures},
    {"inner time signatures", "key changes and time signatures inside the systems",
     &TSignStageAccess::InnerTimeSignatures},
    {"chord diagrams", "fretboard diagrams above the staves, their rectangles kept from later passes",
     &TSignStageAccess::ChordDiagrams},
    {"glyph dispatcher", "pedal and dynamics marks between the staves", &TSignStageAccess::GlyphDispatcher},
    {"stave hand-over", "measure counts, stem tables with stave parameters and the stems found",
     &TSignStageAccess::StaveHandOver},
    {"stem sides and beams", "stems shared, the beams at both sides of every stem end", &TSignStageAccess::StemSides},
    {"notes", "note heads, dots and flags on every stem", &TSignStageAccess::Notes},
    {"octave lines", "octave lines", &TSignStageAccess::OctaveLines},
    {"erasure", "located symbols erased from the page image", &TSignStageAccess::Erasure},
    {"final passes", "rests, mark arbitration", &TSignStageAccess::FinalPasses},
    {"long symbols", "slurs, ties, hairpins, tuplets, voltas", &TSignStageAccess::LongSymbols},
    {"hand-over", "every manager's symbols in the page score", &TSignStageAccess::HandOver},
};

}  // namespace

bool CSignStage::StepHasWork(int step) {
    return step >= 1 && step <= kSteps && kSignSteps[step - 1].run != nullptr;
}

const char* CSignStage::StepName(int step) {
    return step >= 1 && step <= kSteps ? kSignSteps[step - 1].name : "";
}

void CSignStage::FindOssias(TSignStagePage& page) {
    if (!m_ossias || page.systems.count <= 0)
        return;
    // The walk works on a copy of the table, so that a page whose memory runs out goes on without any ossia.
    std::unique_ptr<TSystemTable> table;
    bool refused = false;
    try {
        table = std::make_unique<TSystemTable>(page.systems);
        refused = WalkOssias(page.image, page.barlines, page.unit, *table);
    } catch (const std::bad_alloc&) {
        page.warnings.emplace_back("Ossias: Not enough memory.");
        return;
    }
    if (refused)
        page.warnings.emplace_back("An ossia was left out: the page holds the most staves it can.");
    page.systems = *table;
    if (page.builder) {
        page.builder->AddOssiaStaves(page.systems);
        DropOssiasNotBuilt(*page.builder, page.systems);
    }
}

void CSignStage::RunGlyphDispatcher(const CRleImage& image, const TSystemTable& staves,
                                    const std::function<bool()>& cancelled) {
    m_localizer.SetPageImage(&image);
    CGlyphDispatcher dispatcher(image, staves, m_localizer, m_pedals);
    dispatcher.SetFlags(CGlyphDispatcher::kDriverRun);
    dispatcher.Run(cancelled);
}

bool CSignStage::RecognizeSigns(TSignStagePage& page, std::string& why) {
    m_stepsDone = 0;
    if (page.systems.count <= 0) {
        why = "the page has no stave";
        return false;
    }
    CPageLocalizer::TPageGuard guard(m_localizer);
    m_localizer.SetPageImage(&page.image);
    TSignStageAccess::TRun run{*this, page, nullptr};
    for (int step = 1; step <= kSteps; ++step) {
        const TSignStep& s = kSignSteps[step - 1];
        if (m_stepHook)
            m_stepHook(step);
        if (s.run) {
            try {
                if (!s.run(run)) {
                    why = s.name;
                    return false;
                }
            } catch (const std::bad_alloc&) {
                why = "RecognizeSigns: Not enough memory.";
                return false;
            }
        }
        m_stepsDone = step;
        if (m_stepReport)
            m_stepReport(step, kSteps);
        if (page.cancelled && page.cancelled()) {
            why = "cancelled";
            return false;
        }
    }
    return true;
}

}  // namespace corv
