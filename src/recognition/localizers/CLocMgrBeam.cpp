// The beam localisation pass and the hand-over of the beams.

#include "recognition/localizers/CLocMgrBeam.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/localizers/ISymbolHandOver.h"
#include "recognition/localizers/StemHandOver.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace corv {

int CLocBeamPage::LineAt(int x) const {
    return y0 + static_cast<int>((x - x0) * slope + 0.5);
}

bool CLocBeamPage::AddStemRef(const TBeamStemRef& ref) {
    if (stemCount >= kStems)
        return false;
    stems[static_cast<std::size_t>(stemCount++)] = ref;
    return true;
}

void CLocBeamPage::RemoveStemRef(int i) {
    if (i < 0 || i >= stemCount)
        throw CLocExc_BadNum(i);
    for (int k = i; k + 1 < stemCount; ++k)
        stems[static_cast<std::size_t>(k)] = stems[static_cast<std::size_t>(k + 1)];
    stems[static_cast<std::size_t>(--stemCount)] = TBeamStemRef{};
}

const CLocBeamPage& CLocMgrBeam::GetBeam(int i) const {
    if (i < 0 || i >= GetCount())
        throw CLocExc_BadNum(i);
    return m_beams[static_cast<std::size_t>(i)];
}

namespace {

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
    return stem.StemRect.right - 1;
}

int StemCentre(const CLocStem& stem) {
    return (stem.StemRect.left + stem.StemRect.right) / 2;
}

// The entry of `beam` naming the same stem as `ref` (stave and index; with `sameEnd` also the same end), or -1.
int FindStemRef(const CLocBeamPage& beam, const TBeamStemRef& ref, bool sameEnd) {
    for (int k = 0; k < beam.stemCount; ++k) {
        const TBeamStemRef& own = beam.stems[static_cast<std::size_t>(k)];
        if (own.stave == ref.stave && own.stem == ref.stem && (!sameEnd || own.end == ref.end))
            return k;
    }
    return -1;
}

// `r` takes the stems of `s` it lacks (up to its capacity) and reaches out to them.
void TakeStems(CLocBeamPage& r, const CLocBeamPage& s, const std::vector<CStemTable*>& tables) {
    for (int k = 0; k < s.stemCount; ++k) {
        const TBeamStemRef& ref = s.stems[static_cast<std::size_t>(k)];
        if (FindStemRef(r, ref, false) < 0 && !r.AddStemRef(ref))
            break;
    }
    r.lines = std::max(r.lines, s.lines);
    CLocMgrBeam::ExtendToStems(r, tables);
}

// `r` absorbs `s`: the slope blended by the two lengths, then the stems `r` lacks.
void Absorb(CLocBeamPage& r, const CLocBeamPage& s, const std::vector<CStemTable*>& tables) {
    const int a = std::abs(r.x1 - r.x0);
    const int b = std::abs(s.x1 - s.x0);
    const double w = a <= 0 ? 0.0 : (b <= 0 ? 1.0 : static_cast<double>(a) / (a + b));
    r.slope = (1 - w) * s.slope + w * r.slope;
    TakeStems(r, s, tables);
}

// A beamed stem end: where the stem ends and how many beams leave it on each side.
struct TBeamedEnd {
    int x = 0;  // the stem's centre
    int y = 0;
    int left = 0;
    int right = 0;
    double slope = 0;
    int stem = 0;
    int end = 0;
    int thickness = 0;
};

std::vector<TBeamedEnd> BeamedEnds(CStemTable& table) {
    std::vector<TBeamedEnd> ends;
    for (int j = 0; j < table.Count(); ++j) {
        const CLocStem& stem = table.GetStem(j);
        if (!stem.Valid)
            continue;
        for (int e = 0; e < 2; ++e) {
            const TStemEnd& end = stem.Ends[static_cast<std::size_t>(e)];
            if (end.Beams() <= 0)
                continue;
            // The thickness of the beam line fitted at the end; a beam too short for a fit has the stave's.
            const TBeamLine& line = stem.BeamLines[static_cast<std::size_t>(e)];
            const int thickness = line.found ? line.thickness : table.Params().beamThickness;
            ends.push_back(
                {StemCentre(stem), end.y, end.leftBeams, end.rightBeams, end.slope, j, e, std::max(1, thickness)});
        }
    }
    std::stable_sort(ends.begin(), ends.end(), [](const TBeamedEnd& a, const TBeamedEnd& b) { return a.x < b.x; });
    return ends;
}

// The beam piece between two stem ends, `left` with beams on its right, `right` with beams on its left.
CLocBeamPage Piece(int stave, const TBeamedEnd& left, const TBeamedEnd& right) {
    CLocBeamPage piece;
    piece.x0 = left.x;
    piece.y0 = left.y;
    piece.x1 = right.x;
    piece.y1 = right.y;
    piece.slope = static_cast<double>(right.y - left.y) / (right.x - left.x);
    piece.thickness = std::max(left.thickness, right.thickness);
    piece.lines = std::max({left.left, left.right, right.left, right.right});
    piece.AddStemRef({stave, left.stem, left.end});
    piece.AddStemRef({stave, right.stem, right.end});
    return piece;
}

// The beam pieces of one stave: from every beamed end, the nearest end it faces whose end lies where the slopes
// seen at both ends lead, looked for to the right and to the left alike.
void TracePieces(int stave, CStemTable& table, std::vector<CLocBeamPage>& pieces) {
    const int height = std::max(4, table.Params().staveHeight);
    const int tolerance = std::max(2, height / 6);
    const int reach = 3 * height;  // the widest gap between two stems of one beam
    const std::vector<TBeamedEnd> ends = BeamedEnds(table);
    auto meets = [&](const TBeamedEnd& left, const TBeamedEnd& right) {
        const int dx = right.x - left.x;
        if (left.right <= 0 || right.left <= 0 || left.stem == right.stem || dx <= 0 || dx > reach)
            return false;
        return std::abs(left.y + 0.5 * (left.slope + right.slope) * dx - right.y) <= tolerance;
    };
    const int n = static_cast<int>(ends.size());
    for (int i = 0; i < n; ++i) {
        const TBeamedEnd& end = ends[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < n && ends[static_cast<std::size_t>(k)].x - end.x <= reach; ++k) {
            if (meets(end, ends[static_cast<std::size_t>(k)])) {
                pieces.push_back(Piece(stave, end, ends[static_cast<std::size_t>(k)]));
                break;
            }
        }
        for (int k = i - 1; k >= 0 && end.x - ends[static_cast<std::size_t>(k)].x <= reach; --k) {
            if (meets(ends[static_cast<std::size_t>(k)], end)) {
                pieces.push_back(Piece(stave, ends[static_cast<std::size_t>(k)], end));
                break;
            }
        }
    }
}

}  // namespace

bool CLocMgrBeam::IsPartOfBeam(const CLocBeamPage& a, const CLocBeamPage& b, const std::vector<CStemTable*>& tables) {
    if (b.x0 < a.x0 || b.x1 > a.x1)
        return false;
    const int t = a.thickness + b.thickness;
    if (std::max(b.y0, b.y1) + t < std::min(a.y0, a.y1) || std::max(a.y0, a.y1) + t < std::min(b.y0, b.y1))
        return false;
    if (std::abs(a.LineAt(b.x0) - b.y0) > t || std::abs(a.LineAt(b.x1) - b.y1) > t)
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

int CLocMgrBeam::MergeBeams(CLocBeamPage& q, CLocBeamPage& p, int& absorbed, const std::vector<CStemTable*>& tables) {
    int shared = 0;
    bool atTop = false;  // a stem beamed at its top end: the heads lie below the beams
    for (int k = 0; k < q.stemCount; ++k) {
        const TBeamStemRef& ref = q.stems[static_cast<std::size_t>(k)];
        shared += FindStemRef(p, ref, true) >= 0 ? 1 : 0;
        atTop = atTop || ref.end == 0;
    }
    for (int k = 0; k < p.stemCount; ++k)
        atTop = atTop || p.stems[static_cast<std::size_t>(k)].end == 0;
    if (shared == 0)
        return 0;
    // The beam farther from the heads goes into the one nearer them.
    const int yp = p.LineAt(q.x0);
    const bool qFar = atTop ? q.y0 < yp : yp < q.y0;
    absorbed = qFar ? 1 : 0;
    if (qFar) {
        if (shared != q.stemCount)
            Absorb(p, q, tables);
    } else if (shared != p.stemCount) {
        Absorb(q, p, tables);
    }
    return 1;
}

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
        beam.y0 = beam.LineAt(a);
        beam.x0 = a;
    }
    if (b > beam.x1) {
        beam.y1 = beam.LineAt(b);
        beam.x1 = b;
    }
}

void CLocMgrBeam::ShareBeamThickness(const std::vector<CStemTable*>& tables) {
    std::size_t count = 0;
    while (count < tables.size() && tables[count])
        ++count;
    if (count == 0)
        return;
    const int a = tables[0]->Params().staveHeight;
    for (std::size_t i = 1; i < count; ++i) {
        const int b = tables[i]->Params().staveHeight;
        if (b <= (5 * a + 3) / 6 || b >= (7 * a + 3) / 6 || a <= (5 * b + 3) / 6 || a >= (7 * b + 3) / 6)
            return;
    }
    int sum = 0;
    int weighed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (tables[i]->Params().weightSum >= 2) {
            sum += tables[i]->Params().beamThickness;
            ++weighed;
        }
    }
    if (weighed == 0)
        return;
    const int mean = (sum + weighed / 2) / weighed;
    for (std::size_t i = 0; i < count; ++i)
        tables[i]->Params().SeedWeighted(mean);
}

void CLocMgrBeam::Sort(const std::vector<CStemTable*>& tables) {
    RemoveAll();
    for (std::size_t stave = 0; stave < tables.size(); ++stave)
        if (tables[stave] && tables[stave]->Count() > 0)
            TracePieces(static_cast<int>(stave), *tables[stave], m_beams);
    for (CLocBeamPage& piece : m_beams)
        ExtendToStems(piece, tables);
    auto byPlace = [](const CLocBeamPage& a, const CLocBeamPage& b) {
        return a.stems[0].stave != b.stems[0].stave ? a.stems[0].stave < b.stems[0].stave : a.x0 < b.x0;
    };
    std::stable_sort(m_beams.begin(), m_beams.end(), byPlace);
    // Every piece was traced from both its stems: one of each pair goes. A piece that lies along a longer one
    // may hold a stem the longer one passed over (a stem whose beams on one side were missed): the longer one
    // takes it, so no stem of a beam is lost with the piece.
    for (std::size_t i = 0; i < m_beams.size(); ++i) {
        for (std::size_t j = 0; j < m_beams.size();) {
            if (j != i && m_beams[j].stems[0].stave == m_beams[i].stems[0].stave &&
                IsPartOfBeam(m_beams[i], m_beams[j], tables)) {
                TakeStems(m_beams[i], m_beams[j], tables);
                m_beams.erase(m_beams.begin() + static_cast<std::ptrdiff_t>(j));
                if (j < i)
                    --i;
            } else {
                ++j;
            }
        }
    }
    // Pieces sharing a stem are one beam. A merge can make a beam share stems with one passed over, so the
    // pass repeats until nothing merges.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < m_beams.size(); ++i) {
            for (std::size_t j = i + 1; j < m_beams.size();) {
                int absorbed = 0;
                if (m_beams[j].x0 <= m_beams[i].x1 && m_beams[i].x0 <= m_beams[j].x1 &&
                    MergeBeams(m_beams[i], m_beams[j], absorbed, tables) == 1) {
                    if (absorbed == 1)
                        std::swap(m_beams[i], m_beams[j]);
                    m_beams.erase(m_beams.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                } else {
                    ++j;
                }
            }
        }
    }
    for (CLocBeamPage& beam : m_beams) {
        // The hand-over links the stems left to right.
        std::sort(beam.stems.begin(), beam.stems.begin() + beam.stemCount,
                  [&](const TBeamStemRef& a, const TBeamStemRef& b) {
                      return StemLeft(StemOf(tables, a)) < StemLeft(StemOf(tables, b));
                  });
        TableOf(tables, beam.stems[0].stave).Params().AddWeighted(beam.thickness, beam.lines);
    }
    std::stable_sort(m_beams.begin(), m_beams.end(), byPlace);
    ShareBeamThickness(tables);
}

void CLocMgrBeam::StavePass(ISymbolHandOver& builder, int cursor, const std::vector<CStemTable*>& tables) {
    for (const CLocBeamPage& beam : m_beams) {
        const int stave = beam.stems[0].stave;
        if (stave < 0 || static_cast<std::size_t>(stave) >= tables.size() || !tables[static_cast<std::size_t>(stave)])
            continue;
        if (!builder.SelectStave(cursor, stave))
            return;  // the builder has no such stave: no later beam can be placed either
        const int handle = builder.AddBeam(cursor, beam.y0, beam.y1);
        if (handle < 0)
            continue;
        CStemTable& table = *tables[static_cast<std::size_t>(stave)];
        for (int k = 0; k < beam.stemCount; ++k) {
            const TBeamStemRef& ref = beam.stems[static_cast<std::size_t>(k)];
            try {
                CLocStem& stem = table.GetStem(ref.stem);
                if (stem.HandedOver || !stem.Valid)
                    continue;
                const int event = HandOverStem(stem, builder, cursor, 0, ref.end);
                if (event >= 0)
                    builder.SetStemBeam(cursor, event, handle);
            } catch (const CLocExc&) {
                // That stem stays unhanded; the plain stem hand-over tries it again.
            }
        }
    }
}

}  // namespace corv
