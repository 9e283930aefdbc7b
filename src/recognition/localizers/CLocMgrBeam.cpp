// The beam localisation pass and the hand-over of the beams.

#include "recognition/localizers/CLocMgrBeam.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CSpanMask.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/ISymbolHandOver.h"
#include "recognition/localizers/StemHandOver.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace corv {

namespace {

// A stave number outside the vector and a null entry fail alike with CLocExc_BadNumStave, so
// callers use the returned reference without a check of their own.
CStemTable& TableOf(const std::vector<CStemTable*>& tables, int stave) {
    if (stave < 0 || static_cast<std::size_t>(stave) >= tables.size() || !tables[static_cast<std::size_t>(stave)])
        throw CLocExc_BadNumStave(stave);
    return *tables[static_cast<std::size_t>(stave)];
}

const CLocStem& StemOf(const std::vector<CStemTable*>& tables, const TBeamStemRef& ref) {
    return TableOf(tables, ref.stave).GetStem(ref.stem);
}

// The first and last pixel column of a stem.
int StemLeft(const CLocStem& stem) {
    return stem.StemRect.left;
}
int StemRight(const CLocStem& stem) {
    // The rectangle's right edge is exclusive: a stem with left 40 and right 43 covers columns 40
    // to 42, and this gives 42.
    return stem.StemRect.right - 1;
}

// The staves the pass walks: from 0 up to the first without a table.
int WalkedStaves(const std::vector<CStemTable*>& tables) {
    // A gap ends the walk even when tables follow it: with tables at 0, 1 and 3 but none at 2 the
    // result is 2. Callers therefore index the vector below this count without testing for null.
    int n = 0;
    while (static_cast<std::size_t>(n) < tables.size() && tables[static_cast<std::size_t>(n)])
        ++n;
    return n;
}

// `r` takes the stems of `s` it lacks (up to its capacity) and reaches out to them.
void TakeStems(CLocBeamPage& r, const CLocBeamPage& s, const std::vector<CStemTable*>& tables) {
    for (int k = 0; k < s.stemCount; ++k) {
        const TBeamStemRef& ref = s.stems[static_cast<std::size_t>(k)];
        // Once `r` is full, the first stem it lacks ends the loop. Whatever follows is either held
        // already or would not fit, so nothing that could be added is lost.
        if (!r.HasStem(ref.stave, ref.stem) && r.stemCount >= CLocBeamPage::kStems)
            break;
        if (!r.HasStem(ref.stave, ref.stem))
            r.AddStemRef(ref.stave, ref.stem, ref.end);
    }
    // The two counts are not summed; the larger one stands for the joined record.
    r.count = std::max(r.count, s.count);
    CLocMgrBeam::ExtendToStems(r, tables);
}

// `r` absorbs `s`: the slope blended by the two lengths, then the stems `r` lacks.
void Absorb(CLocBeamPage& r, const CLocBeamPage& s, const std::vector<CStemTable*>& tables) {
    // The slope has to be blended first, because TakeStems ends by extending `r` along its line to
    // the new stems, and the new end rows should follow the blended slope.
    r.BlendSlope(s);
    TakeStems(r, s, tables);
}

// A side that the seeded end gives one beam keeps the stack of beams the stem's own end search counted there, with
// the row of its outermost beam: the hand-over reads the note's beams from the ends.
void KeepStackedBeams(TStemEnd& seeded, const TStemEnd& counted) {
    // Each side is judged by itself, and only a seeded count of exactly 1 gives way. With 1 seeded
    // and 3 counted on the left, the end gets 3 and the counted row; a side seeded with 0 stays
    // without beams.
    if (seeded.leftBeams == 1 && counted.leftBeams > 1) {
        seeded.leftBeams = counted.leftBeams;
        seeded.yLeft = counted.yLeft;
    }
    if (seeded.rightBeams == 1 && counted.rightBeams > 1) {
        seeded.rightBeams = counted.rightBeams;
        seeded.yRight = counted.yRight;
    }
}

// The beam lines of `stem` where its end search counted beams: a side with beams that the traced line does not
// reach past the stem reaches a third of the stave height past it along the line, and an end without a traced line gets
// one from the end's row and slope, the stave's beam thick. False when the stem has no beam line after all.
bool LinesFromEnds(CLocStem& stem, const CStaveParams& params) {
    const int reach = params.staveHeight / 3;
    // The floor of 1 keeps a made-up line at least one row thick. At the bottom end its top is
    // then the end's own row; with thickness 8 and an end row of 200 the top is 193.
    const int thickness = std::max(1, params.beamThickness);
    const int centre = (stem.StemRect.left + stem.StemRect.right) / 2;
    bool any = false;
    for (std::size_t e = 0; e < 2; ++e) {
        const TStemEnd& end = stem.Ends[e];
        TBeamLine& line = stem.BeamLines[e];
        if (!line.found && end.Beams() > 0) {
            // The end's row is the outer edge: the top of the beams at the top end, their bottom at the bottom end.
            const int top = e == 0 ? end.y : end.y - thickness + 1;
            // The made-up line starts as a single column at the stem's centre. That makes it
            // shorter than 16 columns, so it gets the end's slope below, and both reach tests
            // hold, so it grows on each side where the end has beams and stays at the centre on
            // the other.
            line.found = 1;
            line.x0 = line.x1 = centre;
            line.y0 = line.y1 = top;
            line.thickness = thickness;
            line.count = end.Beams();
            line.slope = end.slope;
        }
        if (!line.found)
            continue;
        any = true;
        // A trace too short for a slope of its own keeps 0; the end search saw one.
        if (std::abs(line.x1 - line.x0) < 16 && end.Beams() > 0)
            line.slope = end.slope;
        // A trace that already passes the stem is left alone. With the stem's first column at 100
        // and a reach of 32, a line starting at 98 stays, while one starting at 100 is drawn out
        // to 68. The row is worked out from the old x0, so y0 must be set before x0 moves.
        if (end.leftBeams > 0 && line.x0 >= StemLeft(stem)) {
            const int x = StemLeft(stem) - reach;
            line.y0 = LineYAtFrom(x, line.x0, line.y0, line.slope);
            line.x0 = x;
        }
        if (end.rightBeams > 0 && line.x1 <= StemRight(stem)) {
            const int x = StemRight(stem) + reach;
            line.y1 = LineYAtFrom(x, line.x1, line.y1, line.slope);
            line.x1 = x;
        }
    }
    return any;
}

}  // namespace

// Unlike the getters below, which report a bad index with -1, this one throws, since it has no
// record to refer to.
const CLocBeamPage& CLocMgrBeam::GetBeam(int i) const {
    if (i < 0 || i >= GetCount())
        throw CLocExc_BadNum(i);
    return m_beams[static_cast<std::size_t>(i)];
}

int CLocMgrBeam::GetStemCount(int i) const {
    return i < 0 || i >= GetCount() ? -1 : m_beams[static_cast<std::size_t>(i)].stemCount;
}

// Success returns the index itself, not 0 as GetBegin and GetEnd do. On a bad index `stave` and
// `side` keep what the caller put there.
int CLocMgrBeam::GetMajority(int i, int& stave, int& side) const {
    if (i < 0 || i >= GetCount())
        return -1;
    m_beams[static_cast<std::size_t>(i)].GetMajority(stave, side);
    return i;
}

int CLocMgrBeam::GetBegin(int i, int& x, int& y) const {
    if (i < 0 || i >= GetCount())
        return -1;
    x = m_beams[static_cast<std::size_t>(i)].x0;
    y = m_beams[static_cast<std::size_t>(i)].y0;
    return 0;
}

int CLocMgrBeam::GetEnd(int i, int& x, int& y) const {
    if (i < 0 || i >= GetCount())
        return -1;
    x = m_beams[static_cast<std::size_t>(i)].x1;
    y = m_beams[static_cast<std::size_t>(i)].y1;
    return 0;
}

// The stave of the record's first stem reference decides, even when its stems lie on several
// staves. A bad index or a record without stems falls back to stave 0, and a stave without a table
// throws.
const CStaveParams& CLocMgrBeam::GetStaveParams(int i, const std::vector<CStemTable*>& tables) const {
    int stave = 0;
    if (i >= 0 && i < GetCount() && m_beams[static_cast<std::size_t>(i)].stemCount > 0)
        stave = m_beams[static_cast<std::size_t>(i)].stems[0].stave;
    return TableOf(tables, stave).Params();
}

// The index is not checked, so it must name an existing record. Later records move down by one:
// loops that remove record i must look at i again, and references to records from i on no longer
// mean the same record.
void CLocMgrBeam::RemoveBeam(int i) {
    m_beams.erase(m_beams.begin() + i);
}

// Restores the ascending order by left end after one record has changed, provided the others are
// in order. It moves left first and right only if it did not move left, and equal left ends stop
// it. With left ends 10, 30, 50, 20 and i = 3 it swaps twice and returns 1. Records trade places,
// so a reference taken before may then show another record.
int CLocMgrBeam::Reposition(int i) {
    auto at = [&](int k) -> CLocBeamPage& { return m_beams[static_cast<std::size_t>(k)]; };
    const int start = i;
    while (i > 0 && at(i).x0 < at(i - 1).x0) {
        std::swap(at(i), at(i - 1));
        --i;
    }
    if (i == start)
        while (i + 1 < GetCount() && at(i + 1).x0 < at(i).x0) {
            std::swap(at(i), at(i + 1));
            ++i;
        }
    return i;
}

// Opens a record from one line with one stem and returns its index after sorting it in by left
// end. Without a localizer the two stave links keep their initial values.
int CLocMgrBeam::AddBeamPage(const TBeamLine& line, int stave, int stem, int end) {
    CLocBeamPage page;
    page.CopyLine(line);
    if (m_localizer) {
        const std::pair<int, int> links = m_localizer->GetStavePair(stave);
        page.crossStave = links.first;
        page.secondLink = links.second;
    }
    page.AddStemRef(stave, stem, end);
    m_beams.push_back(page);
    return Reposition(GetCount() - 1);
}

// Rebuilds the records from the stems of all walked staves instead of reordering existing ones.
// The order of the steps matters: AttachStems stores the stem counts that RemoveWeak reads,
// clipping comes before the length test in RemoveWeak, and UnifyThickness adjusts the stave
// parameters before the stem ends are recounted and checked. With no beam found, the stave
// parameters and stem ends stay untouched.
void CLocMgrBeam::Sort(const std::vector<CStemTable*>& tables, const CRleImage& image) {
    RemoveAll();
    const int staves = WalkedStaves(tables);
    for (int s = 0; s < staves; ++s) {
        CStemTable& table = *tables[static_cast<std::size_t>(s)];
        for (int j = 0; j < table.Count(); ++j) {
            const CLocStem& stem = table.GetStem(j);
            // The edge trace finds no line, or too short a one, in a close stack of short beams or between
            // stems close together; the beams the stem's end search counted stand in for it.
            CLocStem counted = stem;
            // The lines are filled in on a copy, so the stem in the table keeps its traced lines
            // as they were.
            if (LinesFromEnds(counted, table.Params()))
                CollectStemBeams(counted, table.Params(), s, j, image);
        }
    }
    if (m_beams.empty())
        return;
    AttachStems(tables, image);
    MergeJoined(tables, image);
    ClipToStems(tables);
    RemoveWeak(tables);
    UnifyThickness(tables);
    RecountBeamLines(tables);
    CheckStemEnds(tables);
}

// Offers the line at each end of one stem to the existing records from left to right. The first
// that can join the line and take the stem gets it; if none does, the line opens a record of its
// own.
void CLocMgrBeam::CollectStemBeams(const CLocStem& stem, const CStaveParams& params, int stave, int index,
                                   const CRleImage& image) {
    const int h = params.staveHeight;
    try {
        for (int e = 0; e < 2; ++e) {
            if (!stem.BeamLines[static_cast<std::size_t>(e)].found)
                continue;
            const TBeamLine& line = stem.GetBeamLine(e);
            // The search goes a sixth of the stave height past the farther of the stem and the
            // line, but not past the image. With height 96, a last stem column of 502 and a line
            // ending at 530 the limit is 546.
            const int reach = std::min(image.Width() - 1, h / 6 + std::max(StemRight(stem), line.x1));
            bool taken = false;
            for (int i = 0; i < GetCount(); ++i) {
                CLocBeamPage& record = m_beams[static_cast<std::size_t>(i)];
                // Records are sorted by left end, so none after the first one beyond the limit can
                // be near enough. A record already holding this stem, for instance from its other
                // end, also stops the search, and the line then gets a new record.
                if (record.x0 > reach || record.HasStem(stave, index))
                    break;
                if (record.Join(line, h / 6, params, image) && record.AddStemRef(stave, index, e)) {
                    // Joining can move the record's left end, and the early stop above relies on
                    // the order. The loop must end here, because `record` may refer to a different
                    // beam after the move.
                    Reposition(i);
                    taken = true;
                    break;
                }
            }
            if (!taken)
                AddBeamPage(line, stave, index, e);
        }
    } catch (const CLocExc&) {
        // The rest of this stem's ends stay out; the records keep what they took.
    }
}

void CLocMgrBeam::AttachStems(const std::vector<CStemTable*>& tables, const CRleImage& image) {
    // Keeps the number of stems whose own lines built the record, before stems that merely lie
    // near it are added. RemoveWeak demands more length of a record with fewer than two of them.
    for (CLocBeamPage& record : m_beams)
        record.previousStemCount = record.stemCount;
    const int staves = WalkedStaves(tables);
    for (int s = 0; s < staves; ++s) {
        const CStemTable& table = *tables[static_cast<std::size_t>(s)];
        const CStaveParams& params = table.Params();
        const int tolerance = params.staveHeight / 4;
        for (int k = 0; k < table.Count(); ++k) {
            const CLocStem& stem = table.GetStem(k);
            // The walk stops at the first record that begins more than a quarter of the stave
            // height right of the stem, which again needs the order by left end. It does not stop
            // at a match, so one stem can belong to several records, such as stacked beams.
            for (int i = 0; i < GetCount() && StemRight(stem) >= m_beams[static_cast<std::size_t>(i)].x0 - tolerance;
                 ++i) {
                CLocBeamPage& record = m_beams[static_cast<std::size_t>(i)];
                int end = 0;
                if (!record.HasStem(s, k) && record.MatchStem(stem.StemRect, tolerance, end, params, image))
                    record.AddStemRef(s, k, end);
            }
        }
    }
}

void CLocMgrBeam::MergeJoined(const std::vector<CStemTable*>& tables, const CRleImage& image) {
    for (int i = 0; i < GetCount(); ++i) {
        // Each merge can lengthen record i and bring further records within range, so the scan
        // starts again behind it. This ends because every merge removes one record.
        bool merged = true;
        while (merged) {
            merged = false;
            CLocBeamPage& a = m_beams[static_cast<std::size_t>(i)];
            const CStaveParams& params = GetStaveParams(i, tables);
            // One and a half times the thickness, with halves rounded up: 9 gives 14.
            const int tolerance = (3 * std::abs(a.thickness) + 1) / 2;
            for (int j = i + 1; j < GetCount() && m_beams[static_cast<std::size_t>(j)].x0 < a.x1 + tolerance; ++j) {
                const CLocBeamPage& b = m_beams[static_cast<std::size_t>(j)];
                bool neighbours = false;
                try {
                    neighbours = AreNeighbours(a, b, tables);
                } catch (const CLocExc_BadNum&) {
                    // A stem reference out of its table joins nothing.
                }
                // The neighbour test has already run on the unchanged `a`, since Join may alter
                // it. Join is tried even when the two are neighbours. If it refuses, `a` keeps its
                // line and only takes over the stems, which suffices because a neighbour lies
                // within the columns of `a`.
                if (a.Join(b, tolerance, params, image) || neighbours) {
                    a.MergeStems(b);
                    RemoveBeam(j);
                    merged = true;
                    break;
                }
            }
        }
    }
}

void CLocMgrBeam::ClipToStems(const std::vector<CStemTable*>& tables) {
    for (CLocBeamPage& record : m_beams) {
        if (record.stemCount <= 0)
            continue;
        try {
            // Starting from the opposite ends lets the minimum and maximum settle on the outermost
            // stems.
            int a = record.x1;
            int b = record.x0;
            for (int k = 0; k < record.stemCount; ++k) {
                const CLocStem& stem = record.GetStem(k, tables);
                a = std::min(a, StemLeft(stem));
                b = std::max(b, StemRight(stem));
            }
            // The record is only ever shortened here. Ends 100 and 300 with stems from 120 to 280
            // become 120 and 280, while a stem at column 90 leaves the left end at 100. The ends
            // are set after all stems have been read, so a bad reference changes nothing.
            a = std::max(a, record.x0);
            b = std::min(b, record.x1);
            if (a != record.x0 || b != record.x1)
                record.SetEnds(a, b);
        } catch (const CLocExc_BadNum&) {
            // That record keeps its ends.
        }
    }
}

void CLocMgrBeam::RemoveWeak(const std::vector<CStemTable*>& tables) {
    for (int i = 0; i < GetCount();) {
        const CLocBeamPage& record = m_beams[static_cast<std::size_t>(i)];
        const int h = GetStaveParams(i, tables).staveHeight;
        // With a stave height of 96 a record must be longer than 48 columns if fewer than two
        // stems brought their own line to it, and longer than 32 otherwise.
        const int shortest = record.previousStemCount < 2 ? (h + 1) / 2 : (h + 2) / 3;
        if (record.stemCount < 2 || record.x1 - record.x0 <= shortest)
            RemoveBeam(i);
        else
            ++i;
    }
    // The second pass settles pairs of records that share a stem end, so that one record is left
    // for them. MergeSharing moves what is worth keeping and says which of the two goes; the
    // removal happens here.
    for (int a = 0; a < GetCount();) {
        bool removedA = false;
        for (int i = a + 1; i < GetCount();) {
            CLocBeamPage& first = m_beams[static_cast<std::size_t>(a)];
            CLocBeamPage& other = m_beams[static_cast<std::size_t>(i)];
            // By the order of left ends, no later record is expected to reach back to this one, so
            // the inner scan can stop.
            if (other.x0 - 2 * std::abs(other.thickness) >= first.x1)
                break;
            int flag = 0;
            int shared = 0;
            try {
                shared = MergeSharing(first, other, flag, tables);
            } catch (const CLocExc_BadNum&) {
                shared = 0;
            }
            if (shared && flag == 1) {
                // Removing record a shifts the list under both references, so the inner loop ends
                // at once. Index a then names the next record and is not advanced.
                RemoveBeam(a);
                removedA = true;
                break;
            }
            if (shared)
                RemoveBeam(i);
            else
                ++i;
        }
        if (!removedA)
            ++a;
    }
}

// Runs after UnifyThickness, so the counts are normalised with the parameters as they stand after
// that step. A stem end held by several records is handled once for each.
void CLocMgrBeam::RecountBeamLines(const std::vector<CStemTable*>& tables) {
    for (const CLocBeamPage& record : m_beams)
        for (int k = 0; k < record.stemCount; ++k) {
            const TBeamStemRef& ref = record.stems[static_cast<std::size_t>(k)];
            try {
                StemOfStave(tables, ref.stave, ref.stem)
                    .NormaliseBeamCount(TableOf(tables, ref.stave).Params(), ref.end);
            } catch (const CLocExc_BadNum&) {
                // That reference is skipped.
            }
        }
}

void CLocMgrBeam::CheckStemEnds(const std::vector<CStemTable*>& tables) {
    for (int i = 0; i < GetCount();) {
        CLocBeamPage& record = m_beams[static_cast<std::size_t>(i)];
        // The references are put in order and the slope renewed first, since the row and slope
        // given to each stem end below come from the record.
        record.SortStemRefs();
        record.UpdateSlope();
        for (int j = 0; j < record.stemCount;) {
            const TBeamStemRef ref = record.stems[static_cast<std::size_t>(j)];
            bool keep = true;
            try {
                CLocStem& stem = StemOfStave(tables, ref.stave, ref.stem);
                const int b = TableOf(tables, ref.stave).Params().beamThickness;
                const int y = record.LineYAt((stem.StemRect.left + stem.StemRect.right) / 2);
                // The thickness used is a rounded mean in which the stave's value counts twice and
                // the record's once: a record of 10 on a stave of 7 gives 25 / 3 = 8.
                const int d = (std::abs(record.thickness) + 2 * b + 1) / 3;
                // Copied before SeedStemEnd works on the end, because KeepStackedBeams needs the
                // earlier beam counts and rows for comparison.
                const TStemEnd counted = stem.Ends[ref.end == 0 ? 0U : 1U];
                keep = stem.SeedStemEnd(y, record.x0, record.x1, d, record.slope, ref.end) != 0;
                if (keep)
                    KeepStackedBeams(stem.Ends[ref.end == 0 ? 0U : 1U], counted);
            } catch (const CLocExc_BadNum&) {
                keep = false;
            }
            if (keep)
                ++j;
            else
                record.RemoveStemRef(j);
        }
        // A record left with one stem stays for now; StavePass dissolves it and clears that stem's
        // end.
        if (record.stemCount == 0)
            RemoveBeam(i);
        else
            ++i;
    }
}

// Looks again at the stems that meet the beam with the other end than the side GetMajority
// reports. If that side is the top, a stem held by its bottom end is extended and the rest are
// passed over. An exception ends the work on that record, and stems done before it keep their
// result.
void CLocMgrBeam::CountStemEndBeams(const std::vector<CStemTable*>& tables, const CRleImage& image) {
    for (const CLocBeamPage& record : m_beams) {
        try {
            int stave = 0;
            int side = 0;
            record.GetMajority(stave, side);
            for (int k = 0; k < record.stemCount; ++k) {
                const TBeamStemRef& ref = record.stems[static_cast<std::size_t>(k)];
                if (ref.end != side)
                    StemOfStave(tables, ref.stave, ref.stem)
                        .ExtendEndBeams(ref.end, image, TableOf(tables, ref.stave).Params());
            }
        } catch (const CLocExc&) {
            // That record is skipped.
        } catch (const CLocExc_BadNum&) {
        }
    }
}

// Keeps the references in step with a stem table from which a stem was taken. If stem 4 of a stave
// goes, references to 4 are dropped, 5 becomes 4 and 3 stays. Without this call the later
// references would name the wrong stems.
void CLocMgrBeam::OnStemRemoved(int stave, int stem) {
    for (int i = 0; i < GetCount();) {
        CLocBeamPage& record = m_beams[static_cast<std::size_t>(i)];
        for (int k = 0; k < record.stemCount;) {
            TBeamStemRef& ref = record.stems[static_cast<std::size_t>(k)];
            if (ref.stave == stave && ref.stem == stem) {
                record.RemoveStemRef(k);
                continue;
            }
            if (ref.stave == stave && ref.stem > stem)
                --ref.stem;
            ++k;
        }
        if (record.stemCount == 0)
            RemoveBeam(i);
        else
            ++i;
    }
}

// The counterpart for a new stem. Without `flag`, every reference to this index or a higher one on
// the stave moves up. With it, the index is treated as split: for stem 4, references to its top
// end stay at 4, those to its bottom end become 5, and 5 becomes 6.
void CLocMgrBeam::OnStemInserted(int stave, int stem, int flag) {
    for (CLocBeamPage& record : m_beams)
        for (int k = 0; k < record.stemCount; ++k) {
            TBeamStemRef& ref = record.stems[static_cast<std::size_t>(k)];
            if (ref.stave != stave)
                continue;
            if (ref.stem > stem || (ref.stem == stem && !(flag && ref.end == 0)))
                ++ref.stem;
        }
}

// Tells whether `b` runs along `a` closely enough to be part of it. The test is not symmetric: `b`
// must lie within the columns of `a`, and a stem of `a` must stand near `b`.
bool CLocMgrBeam::AreNeighbours(const CLocBeamPage& a, const CLocBeamPage& b, const std::vector<CStemTable*>& tables) {
    if (b.x0 < a.x0 || b.x1 > a.x1)
        return false;
    const int t = std::abs(a.thickness) + std::abs(b.thickness);
    if (std::max(b.y0, b.y1) + t < std::min(a.y0, a.y1) || std::max(a.y0, a.y1) + t < std::min(b.y0, b.y1))
        return false;
    // Both ends of `b` must lie near the line of `a`, so a beam crossing it at a steep angle is
    // refused. With two thicknesses of 8, a distance of 17 rows at either end is too much.
    if (std::abs(a.LineYAt(b.x0) - b.y0) > t || std::abs(a.LineYAt(b.x1) - b.y1) > t)
        return false;
    if (b.stemCount <= 0)
        return false;
    const int r = (TableOf(tables, b.stems[0].stave).Params().staveHeight + 2) / 4;
    for (int k = 0; k < a.stemCount; ++k) {
        const CLocStem& stem = StemOf(tables, a.stems[static_cast<std::size_t>(k)]);
        if (StemLeft(stem) < b.x1 + r && StemRight(stem) > b.x0 - r)
            return true;
    }
    return false;
}

// Returns 1 when the records share at least one stem end, and `flag` then names the one to remove:
// 1 for `a`, 0 for `b`. On 0 `flag` is left as it was. The caller does the removing.
int CLocMgrBeam::MergeSharing(CLocBeamPage& a, CLocBeamPage& b, int& flag, const std::vector<CStemTable*>& tables) {
    int shared = 0;
    bool atTop = false;  // a stem beamed at its top end: the heads lie below the beams
    for (int k = 0; k < a.stemCount; ++k) {
        const TBeamStemRef& ref = a.stems[static_cast<std::size_t>(k)];
        shared += b.HasStemEnd(ref.stave, ref.stem, ref.end);
        atTop = atTop || ref.end == 0;
    }
    for (int k = 0; k < b.stemCount; ++k)
        atTop = atTop || b.stems[static_cast<std::size_t>(k)].end == 0;
    if (shared == 0)
        return 0;
    // The beam farther from the heads goes into the one nearer them.
    const int yb = b.LineYAt(a.x0);
    // Rows grow downwards. With stems beamed at the top, `a` at row 100 and `b` at row 120 in the
    // same column, `a` is farther from the heads and goes. On equal rows `b` goes.
    const bool aFar = atTop ? a.y0 < yb : yb < a.y0;
    flag = aFar ? 1 : 0;
    if (aFar) {
        // When all stems of the farther beam are shared, the nearer one has nothing to gain, and
        // its slope and ends stay as they are.
        if (shared != a.stemCount)
            Absorb(b, a, tables);
    } else if (shared != b.stemCount) {
        Absorb(a, b, tables);
    }
    return 1;
}

// Lengthens the beam to its outermost stems and never shortens it, the reverse of ClipToStems. All
// stems are read before anything changes, so a bad reference throws with the beam intact.
void CLocMgrBeam::ExtendToStems(CLocBeamPage& beam, const std::vector<CStemTable*>& tables) {
    if (beam.stemCount < 2)
        return;
    int a = 0;
    int b = 0;
    for (int k = 0; k < beam.stemCount; ++k) {
        const CLocStem& stem = StemOf(tables, beam.stems[static_cast<std::size_t>(k)]);
        a = k == 0 ? StemLeft(stem) : std::min(a, StemLeft(stem));
        b = k == 0 ? StemRight(stem) : std::max(b, StemRight(stem));
    }
    if (a < beam.x0) {
        // The row is taken from the line as it stands, so it has to be computed before the end's
        // column moves.
        beam.y0 = beam.LineYAt(a);
        beam.x0 = a;
    }
    if (b > beam.x1) {
        beam.y1 = beam.LineYAt(b);
        beam.x1 = b;
    }
}

void CLocMgrBeam::UnifyThickness(const std::vector<CStemTable*>& tables) {
    const std::size_t count = static_cast<std::size_t>(WalkedStaves(tables));
    if (count == 0)
        return;
    // Every stave is compared with stave 0 in both directions, and one that differs by about a
    // sixth leaves all staves with their own thickness. With a height of 96 on stave 0 the others
    // must lie between 83 and 111.
    const int a = tables[0]->Params().staveHeight;
    for (std::size_t i = 1; i < count; ++i) {
        const int b = tables[i]->Params().staveHeight;
        if (b <= (5 * a + 3) / 6 || b >= (7 * a + 3) / 6 || a <= (5 * b + 3) / 6 || a >= (7 * b + 3) / 6)
            return;
    }
    int sum = 0;
    int weighed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Staves with too little weight behind their thickness do not enter the mean, but still
        // receive it below.
        if (tables[i]->Params().weightSum >= 2) {
            sum += tables[i]->Params().beamThickness;
            ++weighed;
        }
    }
    if (weighed == 0)
        return;
    // Rounded to the nearest whole: 7, 8 and 8 give (23 + 1) / 3 = 8.
    const int mean = (sum + weighed / 2) / weighed;
    for (std::size_t i = 0; i < count; ++i)
        tables[i]->Params().SeedWeighted(mean);
}

namespace {

// The stave a beam's stems are handed over on: `majority` (the stave most of them belong to) unless a head of one
// of them would then lie two staves from it, where no chord of that stave can hold it (a beam between the outer
// staves of chords that join three); then the first stave of the beam's stems from which every head lies on it or
// on a stave beside it. `majority` when there is none.
int StaveHoldingEveryHead(const CLocBeamPage& beam, int majority, const std::vector<CStemTable*>& tables) {
    const auto holdsAll = [&](int candidate) {
        for (int k = 0; k < beam.stemCount; ++k) {
            const TBeamStemRef& ref = beam.stems[static_cast<std::size_t>(k)];
            try {
                const CLocStem& stem = StemOfStave(tables, ref.stave, ref.stem);
                // The sum is the head's stave counted from the candidate. A stem on stave 2 with a
                // hint of 1 gives 2 for candidate 1, which is refused, and 1 for candidate 2,
                // which is accepted.
                for (int h = 0; h < stem.NoteCount; ++h)
                    if (std::abs(ref.stave - candidate + stem.GetNote(h).builderHint) > 1)
                        return false;
            } catch (const CLocExc&) {
                // A reference without its stem holds no head.
            } catch (const CLocExc_BadNum&) {
            }
        }
        return true;
    };
    if (holdsAll(majority))
        return majority;
    for (int k = 0; k < beam.stemCount; ++k) {
        const int candidate = beam.stems[static_cast<std::size_t>(k)].stave;
        if (holdsAll(candidate))
            return candidate;
    }
    return majority;
}

}  // namespace

// Hands the beams to the builder together with their stems. It also drops unbeamed stems and
// dissolves records with fewer than two left, so the records themselves change during the pass.
void CLocMgrBeam::StavePass(ISymbolHandOver& builder, int cursor, const std::vector<CStemTable*>& tables) {
    for (int i = 0; i < GetCount();) {
        CLocBeamPage& beam = m_beams[static_cast<std::size_t>(i)];
        int stave = 0;
        int side = 0;
        beam.GetMajority(stave, side);
        stave = StaveHoldingEveryHead(beam, stave, tables);
        if (!builder.SelectStave(cursor, stave))
            return;  // the builder has no such stave: no later beam can be placed either
        // Stems that lost every beam at both ends leave the beam.
        for (int k = 0; k < beam.stemCount;) {
            // Beams at either end keep the stem, not just those at the end this record refers to.
            bool beamed = false;
            try {
                const CLocStem& stem = beam.GetStem(k, tables);
                for (const TStemEnd& end : stem.Ends)
                    beamed = beamed || end.leftBeams > 0 || end.rightBeams > 0;
            } catch (const CLocExc_BadNum&) {
                beamed = false;
            }
            if (beamed)
                ++k;
            else
                beam.RemoveStemRef(k);
        }
        if (beam.stemCount < 2) {
            // One stem alone makes no beam, so its end is cleared before the record goes;
            // otherwise the stem would keep beams that no record stands for.
            for (int k = 0; k < beam.stemCount; ++k) {
                try {
                    beam.GetStem(k, tables).ClearStemEnd(beam.stems[static_cast<std::size_t>(k)].end);
                } catch (const CLocExc_BadNum&) {
                    // Nothing to clear.
                }
            }
            RemoveBeam(i);
            continue;
        }
        // The record stays from here on, so the index moves before the exits below.
        ++i;
        const int handle = builder.AddBeam(cursor, beam.y0, beam.y1);
        if (handle < 0)
            continue;
        // The hand-over links the stems left to right.
        std::vector<TBeamStemRef> order(beam.stems.begin(), beam.stems.begin() + beam.stemCount);
        std::stable_sort(order.begin(), order.end(), [&](const TBeamStemRef& a, const TBeamStemRef& b) {
            try {
                return StemLeft(StemOf(tables, a)) < StemLeft(StemOf(tables, b));
            } catch (const CLocExc_BadNum&) {
                return false;
            }
        });
        for (const TBeamStemRef& ref : order) {
            try {
                CLocStem& stem = StemOfStave(tables, ref.stave, ref.stem);
                // A stem held by two records is linked to the first that hands it over; the later
                // one passes it by.
                if (stem.HandedOver || !stem.Valid)
                    continue;
                // The stave is given relative to the selected one: with stave 1 selected, a stem
                // on stave 2 passes 1.
                const int event = HandOverStem(stem, builder, cursor, ref.stave - stave, ref.end);
                if (event >= 0)
                    builder.SetStemBeam(cursor, event, handle);
            } catch (const CLocExc&) {
                // That stem stays unhanded; the plain stem hand-over tries it again.
            } catch (const CLocExc_BadNum&) {
            }
        }
    }
}

// Covers each beam with one four-sided area per gap between adjacent stems, so that it follows the
// beam's course from stem to stem. The sorting is done on a copy, and the record keeps its own
// order.
void CLocMgrBeam::CollectRects(CSpanMask& mask, const std::vector<CStemTable*>& tables) const {
    for (const CLocBeamPage& beam : m_beams) {
        if (beam.stemCount <= 0)
            continue;
        try {
            std::vector<TBeamStemRef> order(beam.stems.begin(), beam.stems.begin() + beam.stemCount);
            // Selection by left edge; the stave of the last reference fetched gives the margin.
            int lastStave = order[0].stave;
            for (std::size_t p = 0; p + 1 < order.size(); ++p) {
                std::size_t best = p;
                for (std::size_t q = p + 1; q < order.size(); ++q) {
                    lastStave = order[q].stave;
                    if (StemLeft(StemOf(tables, order[q])) < StemLeft(StemOf(tables, order[best])))
                        best = q;
                }
                std::swap(order[p], order[best]);
            }
            // The areas grow by a third of the beam thickness above and below; a thickness of 8
            // adds 2 rows on each side.
            const int g = TableOf(tables, lastStave).Params().beamThickness / 3;
            for (std::size_t k = 0; k + 1 < order.size(); ++k) {
                const CLocStem& a = StemOf(tables, order[k]);
                const CLocStem& b = StemOf(tables, order[k + 1]);
                int xa = 0;
                int ta = 0;
                int ba = 0;
                int xb = 0;
                int tb = 0;
                int bb = 0;
                // The left stem is asked for its right side and the right stem for its left, the
                // two sides facing the gap. If either has no beam span there, that gap stays out
                // of the mask while the others are still added.
                if (a.GetEndBeamSpan(order[k].end, 1, xa, ta, ba) && b.GetEndBeamSpan(order[k + 1].end, 0, xb, tb, bb))
                    mask.AddQuad(xa, ta - g, ba + g, xb, tb - g, bb + g);
            }
        } catch (const CLocExc_BadNum&) {
            // That record is skipped.
        }
    }
}

}  // namespace corv
