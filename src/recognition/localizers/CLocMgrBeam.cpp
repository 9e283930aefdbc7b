// The beam localisation pass and the hand-over of the beams.

#include "recognition/localizers/CLocMgrBeam.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/localizers/ISymbolHandOver.h"
#include "recognition/localizers/StemHandOver.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <cmath>

namespace corv {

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

// A beamed stem end: where the stem ends and how many beams leave it on each side.
struct TBeamedEnd {
    int x = 0;  // the stem's centre
    int y = 0;
    int left = 0;
    int right = 0;
    double slope = 0;
    int stem = 0;
    int end = 0;
};

std::vector<TBeamedEnd> BeamedEnds(CStemTable& table) {
    std::vector<TBeamedEnd> ends;
    for (int j = 0; j < table.Count(); ++j) {
        const CLocStem& stem = table.GetStem(j);
        if (!stem.Valid)
            continue;
        for (int e = 0; e < 2; ++e) {
            const TStemEnd& end = stem.Ends[static_cast<std::size_t>(e)];
            if (!stem.BeamLines[static_cast<std::size_t>(e)].found || end.Beams() <= 0)
                continue;
            ends.push_back({(stem.StemRect.left + stem.StemRect.right) / 2, end.y, end.leftBeams, end.rightBeams,
                            end.slope, j, e});
        }
    }
    std::stable_sort(ends.begin(), ends.end(), [](const TBeamedEnd& a, const TBeamedEnd& b) { return a.x < b.x; });
    return ends;
}

}  // namespace

void CLocMgrBeam::Sort(const std::vector<CStemTable*>& tables) {
    RemoveAll();
    for (std::size_t stave = 0; stave < tables.size(); ++stave) {
        CStemTable* table = tables[stave];
        if (!table || table->Count() == 0)
            continue;
        const int height = std::max(4, table->Params().staveHeight);
        const int tolerance = std::max(2, height / 6);
        const int reach = 3 * height;  // the widest gap between two stems of one beam
        struct TOpenBeam {
            CLocBeamPage beam;
            TBeamedEnd last;
        };
        std::vector<TOpenBeam> open;
        for (const TBeamedEnd& end : BeamedEnds(*table)) {
            const TBeamStemRef ref{static_cast<int>(stave), end.stem, end.end};
            // The beam whose rightmost stem has beams on its right and whose line, run on with the slopes seen
            // at both ends, meets this end most closely.
            TOpenBeam* best = nullptr;
            double bestMiss = tolerance + 1.0;
            for (TOpenBeam& candidate : open) {
                const TBeamedEnd& last = candidate.last;
                const int dx = end.x - last.x;
                if (end.left <= 0 || last.right <= 0 || last.stem == end.stem || dx <= 0 || dx > reach)
                    continue;
                const double miss = std::abs(last.y + 0.5 * (last.slope + end.slope) * dx - end.y);
                if (miss <= tolerance && miss < bestMiss) {
                    best = &candidate;
                    bestMiss = miss;
                }
            }
            if (best && best->beam.AddStemRef(ref)) {
                best->last = end;
                best->beam.x1 = end.x;
                best->beam.y1 = end.y;
                best->beam.lines = std::max({best->beam.lines, end.left, end.right});
                continue;
            }
            TOpenBeam fresh;
            fresh.beam.x0 = fresh.beam.x1 = end.x;
            fresh.beam.y0 = fresh.beam.y1 = end.y;
            fresh.beam.lines = std::max(end.left, end.right);
            fresh.beam.AddStemRef(ref);
            fresh.last = end;
            open.push_back(fresh);
        }
        // A beam piece that reached no second stem is no beam: its stem keeps its own beam counts.
        for (const TOpenBeam& b : open)
            if (b.beam.stemCount >= 2)
                m_beams.push_back(b.beam);
    }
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
