#include "symbols/CTabulatureStemChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "layout/CScorePainter.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"
#include "symbols/SmallStableSort.h"

namespace corv {
namespace {

constexpr int kBeamRow = 1;

}  // namespace

CTabulatureStemChunk::CTabulatureStemChunk(TObjectId id, int code, int dots)
    : CNoteListStemChunk(id, kTabulatureStemKind, code, dots) {}

CTabulatureStemChunk::~CTabulatureStemChunk() {
    if (CLongChunkData* beam = GetBeam())
        beam->ForgetMember(*this);
}

CTabulatureNoteChunk* CTabulatureStemChunk::AddNewNote(TObjectId id) {
    auto* note = new CTabulatureNoteChunk(id);
    note->SetStem(this);
    return note;
}

CTabulatureNoteChunk* CTabulatureStemChunk::FindNoteOnString(std::int32_t string) const {
    const auto it = std::find_if(GetNotes().begin(), GetNotes().end(),
                                 [string](const CTabulatureNoteChunk* note) { return note->GetString() == string; });
    return it != GetNotes().end() ? *it : nullptr;
}

std::int32_t CTabulatureStemChunk::GetLowestFret() const {
    std::int32_t lowest = kNoFret;
    for (const CTabulatureNoteChunk* note : GetNotes()) {
        if (note->GetFret() > 0)
            lowest = std::min(lowest, note->GetFret());
    }
    return lowest;
}

void CTabulatureStemChunk::SortNotes() {
    // From the notes alone (string, then id), so that a note an undo puts back takes its old place.
    std::vector<CTabulatureNoteChunk*>& notes = MutableNotes();
    SmallStableSort(notes, [](const CTabulatureNoteChunk* a, const CTabulatureNoteChunk* b) {
        if (a->GetString() != b->GetString())
            return a->GetString() < b->GetString();
        return a->CScoreObject::GetId() < b->CScoreObject::GetId();
    });
}

void CTabulatureStemChunk::NotesChanged() {
    SortNotes();
    for (CTabulatureNoteChunk* note : GetNotes())
        note->RefreshMidiKey();
    if (CMeasure* measure = GetMeasure())
        measure->RecalcPitches();
    // The MIDI twin follows the notes: new ones sound, gone ones fall silent, moved ones change key.
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->ReportChanged();
}

std::int32_t CTabulatureStemChunk::BottomStep() const {
    const CMeasure* measure = GetMeasure();
    return (measure ? measure->GetParam(5) : CMeasure::kDefaultBottomStep) & pitchword::kStepBits;
}

std::int32_t CTabulatureStemChunk::LineCount() const {
    const CMeasure* measure = GetMeasure();
    return std::max(measure ? measure->GetParam(4) : CMeasure::kDefaultLineCount, 1);
}

std::int32_t CTabulatureStemChunk::GetTopPosition() const {
    return pitchword::kOwnStaff | ((BottomStep() + 2 * (LineCount() - 1)) & pitchword::kStepBits);
}

std::int32_t CTabulatureStemChunk::GetBottomPosition() const {
    return pitchword::kOwnStaff | BottomStep();
}

std::int32_t CTabulatureStemChunk::GetTopY(bool) const {
    return GetTopPosition() << 8;
}

std::int32_t CTabulatureStemChunk::GetBottomY(bool) const {
    return GetBottomPosition() << 8;
}

void CTabulatureStemChunk::Load(CDizReadStream& in) {
    CDurationChunk::Load(in);
    ReadNoteIds(in);
    if (in.GetVersion() < kBeamVersion)
        return;
    // A stem is in one beam at most.
    if (ReadReferenceRow(in, kBeamRow) > 1)
        in.MarkDamaged();
}

void CTabulatureStemChunk::LinkByKind(CScoreObject* object) {
    if (LinkLoadedNote(object))
        return;
    // The beam links both sides from its own record, so that a stem never keeps a link to a beam that does
    // not list it (and that a damaged file's load may drop).
    if (object->GetKind() == kBeamDataKind)
        return;
    CDurationChunk::LinkByKind(object);
}

void CTabulatureStemChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CDurationChunk::WriteBody(out, selectionOnly);
    WriteNoteIds(out);
    std::vector<std::uint32_t> ids;
    if (const CLongChunkData* beam = GetBeam())
        ids.push_back(beam->GetId());
    out.WriteIdList(ids);
}

void CTabulatureStemChunk::Draw(CScorePainter& painter, std::int32_t x, int flags, bool printNoteValues,
                                bool children) const {
    if (children) {
        for (const CTabulatureNoteChunk* note : GetNotes())
            note->Draw(painter, x, flags);
    }
    int styled = flags | (IsSelected() ? kColorSelected : 0) | (IsHidden() ? kColorHidden : 0);
    if (!printNoteValues) {
        // On screen only, as a hidden symbol, and only where hidden symbols are asked for.
        if (painter.Printing() || (flags & kColorActiveStaff) == 0)
            return;
        styled |= kColorHidden;
    }
    const CLongChunkData* beam = GetBeam();
    const bool beamed = beam && beam->GetFirstMember() != beam->GetLastMember();
    painter.PushColor(styled, GetVoice());
    painter.DrawTabStem(x, beamed ? kQuarter : GetDurationCode(), GetDots(), GetVoice() == 0);
    painter.PopColor(1);
}

}  // namespace corv
