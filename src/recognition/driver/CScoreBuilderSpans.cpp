// The score builder's spanning markings: beams over the stems handed over on a page, pedal lines with their
// steps, hairpins, slurs, tuplets and ties. Both take their ids from the builder's counter, which the part's own id
// requests share (see CScoreBuilder.h), so the pieces the model makes when it lays them out never repeat a builder id.

#include "recognition/driver/CScoreBuilder.h"

#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace corv {

namespace {

// Staff positions of a marking (the pitch word shifted by 8, with its fraction): the own-staff selector.
constexpr std::int32_t kOwnStaffPosition = 0x8000000;
constexpr std::int32_t kMiddleLinePosition = 0x800400;  // StavePitchEntry of a stave's middle line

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

bool CScoreBuilder::AttachEnds(int cursor, int left, int right, CAnchoredSpanData& marking) {
    std::int32_t startPosition = 0;
    std::int32_t endPosition = 0;
    std::int32_t inner = 0;
    CMeasure* first = MeasureAtPixel(cursor, left, startPosition, inner);
    CMeasure* last = MeasureAtPixel(cursor, right, endPosition, inner);
    if (!first || !last || !first->GetStaff() || last->GetStaff() != first->GetStaff() || right <= left)
        return false;
    AttachEnds(marking, *first, startPosition, *last, endPosition);
    return true;
}

void CScoreBuilder::AttachEnds(CAnchoredSpanData& marking, CMeasure& first, std::int32_t start, CMeasure& last,
                               std::int32_t end) {
    marking.SetStaff(first.GetStaff());
    const struct {
        TKindCode kind;
        CMeasure& measure;
        std::int32_t position;
    } ends[] = {{marking.GetStartKind(), first, start}, {marking.GetEndKind(), last, end}};
    for (const auto& place : ends) {
        auto* anchor = new CLongChunkEnd(place.kind, m_recorder.NewId());
        // Before the bar's start means at 0, first in the list: the later sorts keep it ahead of what stands there.
        anchor->SetPosition(std::max(place.position, 0));
        anchor->AttachToMeasure(place.measure);
        if (place.position < 0)
            place.measure.MoveChunkTo(*anchor, 0);
        marking.AttachAnchor(*anchor);
    }
}

void CScoreBuilder::AddHairpin(int cursor, const TRect32& rect, bool opening) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!stave)
        return;
    auto hairpin = std::make_unique<CHairpinChunkData>(m_recorder.NewId());
    hairpin->SetSubtype(opening ? CDynamicsChunkData::kCrescendo : CDynamicsChunkData::kDiminuendo);
    const int middle = static_cast<int>((std::int64_t{rect.top} + rect.bottom) / 2);
    hairpin->SetBasePitch(stave->StavePitchEntry(middle) | kOwnStaffPosition);
    if (AttachEnds(cursor, rect.left, rect.right, *hairpin))
        hairpin.release()->RebuildPieces();  // its staff owns it now
}

void CScoreBuilder::AddSlur(int cursor, int startX, int startY, int endX, int endY, int middleX, int extremeY,
                            bool below) {
    MakeSlur(cursor, startX, startY, endX, endY, middleX, extremeY, below);
}

bool CScoreBuilder::MakeSlur(int cursor, int startX, int startY, int endX, int endY, int middleX, int extremeY,
                             bool below) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!stave)
        return false;
    const int quarter = (stave->bottom - stave->top) / 4;
    auto slur = std::make_unique<CSlurChunkData>(m_recorder.NewId());
    const std::int32_t start = stave->StavePitchEntry(startY) | kOwnStaffPosition;
    const std::int32_t end = stave->StavePitchEntry(endY) | kOwnStaffPosition;
    const std::int32_t extreme = stave->StavePitchEntry(extremeY);
    const std::int32_t endLength = slur->GetPoints()[3].x;
    slur->SetPoint(0, {slur->GetPoints()[0].x, start});
    // The controls: their distances from the ends, and the arc's reach beyond each end's height.
    slur->SetPoint(1, {ToPageUnits(std::max(0, endX - middleX) / 3), extreme - (start & ~kOwnStaffPosition)});
    slur->SetPoint(2, {ToPageUnits(std::max(0, middleX - startX) / 3), extreme - (end & ~kOwnStaffPosition)});
    slur->SetPoint(3, {endLength, end});
    slur->SetCurveSide(below);
    if (!AttachEnds(cursor, startX - quarter, endX + quarter / 4, *slur))
        return false;
    slur.release()->RebuildPieces();  // its staff owns it now
    return true;
}

void CScoreBuilder::AddOctaveLine(int cursor, const TRect32& rect) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!stave)
        return;
    const int middle = static_cast<int>((std::int64_t{rect.top} + rect.bottom) / 2);
    const std::int32_t pitch = stave->StavePitchEntry(middle);
    auto line = std::make_unique<CAll8ChunkData>(m_recorder.NewId());
    line->SetSubtype(pitch > kMiddleLinePosition ? CAll8ChunkData::kOttavaAlta : CAll8ChunkData::kOttavaBassa);
    line->SetBasePitch(pitch | kOwnStaffPosition);
    if (AttachEnds(cursor, rect.left, rect.right, *line))
        line.release()->RebuildPieces();  // its staff owns it now
}

void CScoreBuilder::AddTuplet(int cursor, const TRect32& rect, int number) {
    constexpr std::int32_t kLastPosition = 0x7FFF;
    constexpr std::int32_t kMiddleLineBracket = 0x8800000;
    if (m_limitToTriplets && number != 3)
        return;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, rect.left, start, inner);
    CMeasure* right = MeasureAtPixel(cursor, rect.right, end, inner);
    if (!measure || !right || !measure->GetStaff() || right->GetStaff() != measure->GetStaff())
        return;
    if (right != measure) {
        // Kept in the bar that holds more of it: the left one up to its end, or the right one from its start.
        if (end < kLastPosition + 1 - start) {
            end = kLastPosition;
        } else {
            measure = right;
            start = 1;
        }
    }
    const CMeasureChunk* firstEvent = nullptr;
    const CMeasureChunk* lastEvent = nullptr;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        if (chunk->GetKind() != kVerticalEventKind)
            continue;
        if (!firstEvent && chunk->GetPosition() >= start)
            firstEvent = chunk;
        if (chunk->GetPosition() <= end)
            lastEvent = chunk;
    }
    if (!firstEvent || !lastEvent || lastEvent->GetPosition() < firstEvent->GetPosition())
        return;
    auto tuplet = std::make_unique<CTupletChunkData>(m_recorder.NewId());
    if (!tuplet->SetDataForCount(number))
        return;
    if (rect.bottom < rect.top) {
        tuplet->SetPosition(0, kMiddleLineBracket);
        tuplet->SetPosition(1, kMiddleLineBracket);
    }
    AttachEnds(*tuplet, *measure, firstEvent->GetPosition() - 1, *measure, lastEvent->GetPosition() + 1);
    CTupletChunkData* made = tuplet.release();  // its staff owns it now
    made->Reassociate();
    made->RebuildPieces();
}

CNoteChunk* CScoreBuilder::TieNoteAt(int cursor, int x, int y, int reach, bool rightwards) const {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    std::int32_t position = 0;
    std::int32_t limit = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, x, position, inner);
    if (!stave || !measure)
        return nullptr;
    // The reach stops at the bar's edge.
    if (MeasureAtPixel(cursor, rightwards ? x - reach : x + reach, limit, inner) != measure)
        limit = rightwards ? 0 : 0x8000;
    // The chord a tie leaves is the nearest one at or before its start within the reach, and the chord it comes
    // to the nearest at or after its end: a farther chord in the reach belongs to a neighbouring note. Only when
    // the reach holds none does the search look on past the point (right of a start, left of an end).
    const CStemChunk* chord = nullptr;
    std::int32_t chordPosition = 0;
    bool chordNear = false;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        const std::int32_t at = chunk->GetPosition();
        const bool near = rightwards ? at >= limit && at <= position : at <= limit && at >= position;
        const bool past = rightwards ? at > position : at < position;
        if (!near && !past)
            continue;
        if (chord && chordNear && !near)
            continue;
        if (chord && chordNear == near) {
            // Of two chords of one kind the one nearer the point.
            const bool nearer = near == rightwards ? at > chordPosition : at < chordPosition;
            if (!nearer)
                continue;
        }
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
                stem && !stem->GetNotes().empty()) {
                chord = stem;
                chordPosition = at;
                chordNear = near;
                break;
            }
    }
    if (!chord)
        return nullptr;
    const std::int32_t step = stave->StavePitchEntry(y) >> 8;
    CNoteChunk* nearest = nullptr;
    for (CNoteChunk* note : chord->GetNotes()) {
        if (pitchword::StaffFlagOf(note->GetPitch()) != pitchword::kOwnStaff)
            continue;
        if (!nearest || std::abs(pitchword::StepOf(note->GetPitch()) - step) <
                            std::abs(pitchword::StepOf(nearest->GetPitch()) - step))
            nearest = note;
    }
    return nearest;
}

bool CScoreBuilder::IsPageSystem(const CSystem* system) const {
    return system && std::find(m_lineSystems.begin(), m_lineSystems.end(), system) != m_lineSystems.end();
}

bool CScoreBuilder::MayTieAlone(const CNoteChunk& note, bool start) const {
    const CVerticalEventChunk* event = note.GetStem() ? note.GetStem()->GetVerticalEvent() : nullptr;
    CMeasure* measure = event ? MeasureOfChunk(event) : nullptr;
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system)
        return false;
    // The other half lies across a line break: after the last event of a line, or before the first.
    for (const CMeasureChunk* chunk : measure->GetChunks())
        if (chunk != event && chunk->GetKind() == kVerticalEventKind &&
            (start ? chunk->GetPosition() > event->GetPosition() : chunk->GetPosition() < event->GetPosition()))
            return false;
    if (start)
        return !system->GetNext() || IsPageSystem(system->GetNext());
    return IsPageSystem(system);
}

bool CScoreBuilder::AddTie(int cursor, int startX, int startY, int endX, int endY, bool below, int arcTop,
                           int arcBottom) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!stave)
        return false;
    const int quarter = (stave->bottom - stave->top) / 4;
    if (std::abs(startY - endY) > 3 * quarter || arcBottom - arcTop > 5 * quarter)
        return false;
    std::int32_t position = 0;
    std::int32_t inner = 0;
    if (!MeasureAtPixel(cursor, startX, position, inner) || !MeasureAtPixel(cursor, endX, position, inner))
        return false;
    // A tie leaves its head's right edge: the reach from its start back to the chord's place takes in a whole
    // note's head, whose chord stands at the head's left.
    CNoteChunk* start = TieNoteAt(cursor, startX, startY, 3 * quarter, true);
    CNoteChunk* end = TieNoteAt(cursor, endX, endY, 3 * quarter, false);
    if (start && start->GetTie(1))
        start = nullptr;
    if (end && end->GetTie(0))
        end = nullptr;
    if (start && start == end) {
        // One head found from both ends: the arc leads into it when the arc's middle lies left of it.
        const CVerticalEventChunk* event = start->GetStem() ? start->GetStem()->GetVerticalEvent() : nullptr;
        CMeasure* noteMeasure = event ? MeasureOfChunk(event) : nullptr;
        std::int32_t middle = 0;
        CMeasure* middleMeasure =
            MeasureAtPixel(cursor, static_cast<int>((std::int64_t{startX} + endX) / 2), middle, inner);
        const CSystemManager& manager = *m_part->GetSystemManager();
        const bool leftOfNote = middleMeasure && noteMeasure &&
                                (middleMeasure == noteMeasure ? middle < event->GetPosition()
                                                              : manager.IndexOfSystem(middleMeasure->GetSystem()) <
                                                                    manager.IndexOfSystem(noteMeasure->GetSystem()));
        if (leftOfNote)
            start = nullptr;
        else
            end = nullptr;
    }
    if (!start && !end)
        return false;
    if (start && end && start->GetPitch() != end->GetPitch())
        return false;
    if (!end && !MayTieAlone(*start, true))
        return false;
    if (!start && !MayTieAlone(*end, false))
        return false;
    CNoteChunk* held = start ? start : end;
    CMeasure* measure = held->GetStem() ? MeasureOfChunk(held->GetStem()->GetVerticalEvent()) : nullptr;
    if (!measure || !measure->GetStaff())
        return false;
    auto* tie = new CTieChunkData(m_recorder.NewId());
    tie->SetStaff(measure->GetStaff());  // the staff owns it now
    if (start)
        tie->SetNote(0, start);
    if (end)
        tie->SetNote(1, end);
    tie->SetBelow(below);
    tie->RebuildPieces();
    return true;
}

bool CScoreBuilder::AddArc(int cursor, int startX, int startY, int endX, int endY, int middleX, bool below, int arcTop,
                           int arcBottom, bool slursAllowed, int& kind) {
    if (AddTie(cursor, startX, startY, endX, endY, below, arcTop, arcBottom)) {
        kind = kArcKindTie;
        return true;
    }
    if (!slursAllowed || !MakeSlur(cursor, startX, startY, endX, endY, middleX, below ? arcBottom : arcTop, below))
        return false;
    kind = kArcKindSlur;
    return true;
}

}  // namespace corv
