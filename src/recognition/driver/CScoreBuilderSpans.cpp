// The score builder's spanning markings: beams over the stems handed over on a page, pedal lines with their
// steps, and hairpins. Both take their ids from the builder's counter, which the part's own id requests share (see
// CScoreBuilder.h), so the pieces the model makes when it lays them out never repeat a builder id.

#include "recognition/driver/CScoreBuilder.h"

#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corv {

namespace {

// Staff positions of a marking (the pitch word shifted by 8, with its fraction): the own-staff selector.
constexpr std::int32_t kOwnStaffPosition = 0x8000000;

CMeasure* MeasureOfStem(const CStemChunk& stem) {
    return stem.GetVerticalEvent() ? MeasureOfChunk(stem.GetVerticalEvent()) : nullptr;
}

}  // namespace

int CScoreBuilder::AddBeam(int cursor, int y0, int y1) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!stave)
        return -1;
    TPageBeam beam;
    beam.begin = stave->StavePitchEntry(y0) | kOwnStaffPosition;
    beam.end = stave->StavePitchEntry(y1) | kOwnStaffPosition;
    m_pageBeams.push_back(beam);
    return static_cast<int>(m_pageBeams.size()) - 1;
}

void CScoreBuilder::SetStemBeam(int, int stem, int beam) {
    CStemChunk* chord = PageStem(stem);
    if (!chord || beam < 0 || static_cast<std::size_t>(beam) >= m_pageBeams.size())
        return;
    TPageBeam& record = m_pageBeams[static_cast<std::size_t>(beam)];
    CMeasure* measure = MeasureOfStem(*chord);
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!staff || (record.staff && record.staff != staff) || chord == record.first)
        return;
    // A stem already on another beam of the page leaves it; a beam left with one stem is no beam.
    if (auto* previous = dynamic_cast<CBeamChunkData*>(chord->GetBeam()); previous && previous != record.beam) {
        previous->RemoveStem(*chord);
        if (previous->GetStems().size() < 2) {
            for (TPageBeam& other : m_pageBeams)
                if (other.beam == previous)
                    other.beam = nullptr;
            previous->Delete();
        }
    }
    record.staff = staff;
    if (!record.beam) {
        if (!record.first) {
            record.first = chord;
            return;
        }
        record.beam = CBeamChunkData::CreateBeamData(*staff);
        if (!record.beam)
            return;
        record.beam->AddStem(*record.first);
    }
    record.beam->AddStem(*chord);
    // The beam's edge as the page shows it, at its first and its last stem.
    record.beam->SetBeginPosition(record.begin);
    record.beam->SetEndPosition(record.end);
    record.beam->LayoutPieces();
}

void CScoreBuilder::AddLongPedal(int cursor, const TRect32& rect, const std::vector<int>& steps) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* first = MeasureAtPixel(cursor, rect.left, position, inner);
    if (!stave || !first || !first->GetStaff() || rect.right <= rect.left)
        return;
    std::vector<int> xs{rect.left, rect.right};
    xs.insert(xs.end(), steps.begin(), steps.end());
    // Every step needs its bar on the same staff: a step x with none (off the line) is left out.
    struct TStepPlace {
        CMeasure* measure;
        std::int32_t position;
    };
    std::vector<TStepPlace> places;
    for (int x : xs) {
        CMeasure* measure = MeasureAtPixel(cursor, x, position, inner);
        if (measure && measure->GetStaff() == first->GetStaff())
            places.push_back({measure, position});
    }
    if (places.size() < 2)
        return;
    auto* line = new CLongPedalChunkData(m_recorder.NewId());
    line->SetStaff(first->GetStaff());
    line->SetSubtype(CLongPedalChunkData::kNotched);
    const std::int32_t bottom = stave->StavePitchEntry(rect.bottom);
    line->SetBasePitch(bottom | kOwnStaffPosition);
    line->SetProperty0(std::max(0, stave->StavePitchEntry(rect.top) - bottom));
    for (const TStepPlace& place : places) {
        auto* step = new CLongPedalStepChunk(m_recorder.NewId());
        step->SetPosition(place.position);
        step->AttachToMeasure(*place.measure);
        line->AddStep(*step);
    }
    line->RebuildPieces();
}

void CScoreBuilder::AddHairpin(int cursor, const TRect32& rect, bool opening) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    std::int32_t startPosition = 0;
    std::int32_t endPosition = 0;
    std::int32_t inner = 0;
    CMeasure* first = MeasureAtPixel(cursor, rect.left, startPosition, inner);
    CMeasure* last = MeasureAtPixel(cursor, rect.right, endPosition, inner);
    if (!stave || !first || !last || !first->GetStaff() || last->GetStaff() != first->GetStaff() ||
        rect.right <= rect.left)
        return;
    auto* hairpin = new CHairpinChunkData(m_recorder.NewId());
    hairpin->SetStaff(first->GetStaff());
    hairpin->SetSubtype(opening ? CDynamicsChunkData::kCrescendo : CDynamicsChunkData::kDiminuendo);
    const int middle = static_cast<int>((std::int64_t{rect.top} + rect.bottom) / 2);
    hairpin->SetBasePitch(stave->StavePitchEntry(middle) | kOwnStaffPosition);
    const struct {
        TKindCode kind;
        CMeasure* measure;
        std::int32_t position;
    } ends[] = {{hairpin->GetStartKind(), first, startPosition}, {hairpin->GetEndKind(), last, endPosition}};
    for (const auto& end : ends) {
        auto* anchor = new CLongChunkEnd(end.kind, m_recorder.NewId());
        anchor->SetPosition(end.position);
        anchor->AttachToMeasure(*end.measure);
        hairpin->AttachAnchor(*anchor);
    }
    hairpin->RebuildPieces();
}

}  // namespace corv
