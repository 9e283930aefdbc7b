/*
 * Draws, edits, places and saves a trill. The value and accidental live in the data object; its
 * pieces hold neither and look them up through GetData whenever they draw or pass on an edit. The
 * two plain setters store a field and then refresh the MIDI twin, while copying, pasting and
 * loading write these fields without that refresh. Load and WriteBody share one field order, so a
 * change to one needs the same change in the other.
 */
#include "spans/CTrillChunkData.h"

#include <cstdlib>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePainter.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "spans/INoteGroupTwin.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

void CTrillChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                       std::int32_t space) const {
    const auto* data = dynamic_cast<const CTrillChunkData*>(GetData());
    if (!data)
        return;
    painter.PushColor(ColorFlags(flags), data->GetVoice());
    painter.DrawTrill(StartsHere(), SpanStart(boxLeft), boxLeft, boxRight, SpanEnd(boxRight, space),
                      data->GetBasePitch(), data->GetAccidental());
    painter.PopColor(1);
}

CTrillChunkData::CTrillChunkData(TObjectId id) : CLineSpanData("tri", id, kDefaultBasePosition) {}

void CTrillChunkData::SetValue(int value) {
    m_value = value;
    RefreshTwin();
}

void CTrillChunkData::SetAccidental(int accidental) {
    // Keeps the low byte, the width WriteBody saves, so memory and file agree: 0x180 is stored as
    // 0x80.
    m_accidental = accidental & 0xFF;
    RefreshTwin();
}

bool CTrillChunk::SetAccidentalWithUndo(COperationRecorder* recorder, int accidental) {
    auto* data = dynamic_cast<CTrillChunkData*>(GetData());
    return data && data->SetAccidentalWithUndo(recorder, accidental);
}

void CTrillChunkData::SnapToEvent() {
    CLongChunkEnd* start = GetStartAnchor();
    CMeasure* measure = MeasureOfChunk(start);
    const CVerticalEventChunk* event = measure ? measure->FindNearestVerticalEvent(start->GetPosition(), 0) : nullptr;
    // The distance is taken in 64 bits, so two far-apart positions cannot overflow the
    // subtraction. A found event also implies a measure, which makes the head width readable here.
    if (!event || std::abs(std::int64_t{event->GetPosition()} - start->GetPosition()) > measure->GetHeadWidthPosition())
        return;
    // Just before the event; before an event at 0 that is 0, ahead of the saved chunks there.
    const bool atBarStart = event->GetPosition() == 0;
    // With the event at 480 the start goes to 479 and the end, if in this bar, to 481.
    start->SetPosition(atBarStart ? 0 : event->GetPosition() - 1);
    if (CLongChunkEnd* end = GetEndAnchor(); end && MeasureOfChunk(end) == measure)
        end->SetPosition(event->GetPosition() + 1);
    // The positions were changed in place, so the measure's order has to be restored before a rank
    // is asked for below.
    measure->SortChunks();
    if (atBarStart)
        measure->MoveChunkToRankAtPosition(*start, 0);
}

void CTrillChunkData::RefillMidiTwin() const {
    INoteGroupTwin* twin = NoteGroupTwinOf(*this);
    if (!twin)
        return;
    // Emptied first, so that notes of chords the trill no longer covers do not stay in the twin
    // and covered ones are not added twice.
    twin->ClearNotes();
    for (const CStemChunk* chord : GetAssociatedStems()) {
        for (CNoteChunk* note : chord->GetNotes()) {
            if (note->GetMidiObject())
                twin->AddNote(note->GetMidiObject());
        }
    }
    twin->Refresh();
}

void CTrillChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    const auto* source = dynamic_cast<const CTrillChunkData*>(&other);
    if (!source)
        return;
    SetBasePitch(source->GetBasePitch());
    SetVoice(source->GetVoice());
    // Takes all stored bits, unlike PastePropertiesFrom, which goes through GetValue: a stored
    // 0x45 is copied as 0x45 but pasted as 5.
    m_value = source->m_value;
    m_accidental = source->m_accidental;
}

void CTrillChunkData::PastePropertiesFrom(const CLongChunkData& source) {
    const auto* trill = dynamic_cast<const CTrillChunkData*>(&source);
    if (!trill)
        return;
    SetVoice(trill->GetVoice());
    m_value = trill->GetValue();
}

void CTrillChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    const std::uint16_t version = in.GetVersion();
    // The version limits differ per field: a version 524 record yields the value and accidental
    // only, 3 bytes after the base fields, and voice and base position keep what they had.
    if (version > kLastVersionWithoutVoice)
        LoadVoice(in);
    m_value = static_cast<int>(in.ReadBE(2));
    if (version >= kFirstVersionWithAccidental)
        m_accidental = static_cast<int>(in.ReadBE(1));
    if (version > kLastVersionWithoutVoice)
        SetBasePitch(static_cast<std::int32_t>(in.ReadBE(4)));
}

void CTrillChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint8_t>(GetVoice()), 1);
    out.WriteBE(static_cast<std::uint16_t>(m_value), 2);
    out.WriteBE(static_cast<std::uint8_t>(m_accidental), 1);
    out.WriteBE(static_cast<std::uint32_t>(GetBasePitch()), 4);
}

CAnchoredSpanPiece* CTrillChunkData::MakePiece(TObjectId id) {
    return new CTrillChunk(GetPieceKind(), id, *this);
}

bool CTrillChunk::MatchesFilter(int filter, int tool, int options) const {
    const bool accidentalTool = tool == 16416 || tool == 16418 || tool == 16420;
    // The accidental tools match here only when kFilterOptionAll is clear and the filter asks for
    // acting or showing tools; other cases fall through to the common rule.
    if ((options & kFilterOptionAll) == 0 && accidentalTool && (filter & (kFilterToolActs | kFilterToolShows)) != 0)
        return true;
    return MatchesCommonFilter(filter, tool, options, true);
}

}  // namespace corv
