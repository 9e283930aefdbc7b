/*
 * A fretted note takes its staff geometry and tuning from the measure of its stem, so pitch and
 * drawing go through m_stem and use default values while there is none. SetParam is the editing
 * path: it stores the number, refreshes the cached key, then has the stem re-sort its notes and
 * pass the change on. Loading takes two steps: Load keeps the stem only as an id in a reference
 * row, and LinkByKind later hands the note to the stem object carrying that id.
 */
#include "symbols/CTabulatureNoteChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "layout/CScorePainter.h"
#include "model/CMeasure.h"
#include "symbols/CClefChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

constexpr int kStemRow = 0;
// The frame of a note in fret entry reaches this far above and below its string line (staff-position units).
constexpr int kEntryFrameHalfHeight = 256;

}  // namespace

CTabulatureNoteChunk::CTabulatureNoteChunk(TObjectId id) : CNoteBaseChunk(kTabulatureNoteKind, id) {}

CDurationChunk* CTabulatureNoteChunk::GetStem() const {
    return m_stem;
}

void CTabulatureNoteChunk::StoreStem(CDurationChunk* chord) {
    m_stem = chord && chord->GetKind() == kTabulatureStemKind ? dynamic_cast<CTabulatureStemChunk*>(chord) : nullptr;
}

CMeasure* CTabulatureNoteChunk::GetMeasure() const {
    return m_stem ? m_stem->GetMeasure() : nullptr;
}

std::int32_t CTabulatureNoteChunk::GetParam(int index) const {
    switch (index) {
        case kParamFret:
            return m_fret;
        case kParamString:
            return m_string;
        default:
            return CNoteBaseChunk::GetParam(index);
    }
}

void CTabulatureNoteChunk::SetParam(int index, std::int32_t value) {
    switch (index) {
        // Both are saved in one byte; the fret never leaves the fingerboard.
        case kParamFret:
            // A fret of 120 is stored as 99 and one of -3 as 0; the caller is not told.
            m_fret = std::clamp(value, 0, kMaxFret);
            break;
        case kParamString:
            m_string = std::clamp(value, 0, 0xFF);
            break;
        default:
            CNoteBaseChunk::SetParam(index, value);
            return;
    }
    // Without a stem this is the one refresh the note gets. With one, NotesChanged also re-sorts
    // the note list, so a loop over that list must not call SetParam.
    RefreshMidiKey();
    if (m_stem)
        m_stem->NotesChanged();
}

std::int32_t CTabulatureNoteChunk::GetMidiKey(bool) const {
    if (const CMeasure* measure = GetMeasure())
        return measure->GetTabStringPitch(m_string, m_fret);
    return CClefChunk::DefaultStringPitch(6, m_string) + m_fret;
}

void CTabulatureNoteChunk::Draw(CScorePainter& painter, std::int32_t boxX, int flags) const {
    if (boxX < 0)
        return;
    const CMeasure* measure = GetMeasure();
    const std::int32_t bottom = measure ? measure->GetParam(5) : CMeasure::kDefaultBottomStep;
    // Strings lie two staff steps apart, counted up from the bottom line: string 3 is six steps
    // above it.
    const std::int32_t line = pitchword::Make(pitchword::StepOf(bottom) + 2 * m_string, pitchword::kOwnStaff);
    const int styled = flags | (IsSelected() ? kColorSelected : 0) | (IsHidden() ? kColorHidden : 0);
    painter.PushColor(styled, GetVoice());
    if (m_entryState != 0) {
        // Frame heights count 256 to a staff step, hence the shift of the line by 8. The half
        // width multiplies before it divides to keep precision: a staff space of 32 gives 18.
        const std::int32_t half = (measure ? measure->GetParam(2) : CMeasure::kDefaultStaffSpace) * 9 / 16;
        painter.DrawTabNoteLine(boxX - half, (line << 8) + kEntryFrameHalfHeight, boxX + half,
                                (line << 8) - kEntryFrameHalfHeight);
    }
    painter.DrawTabFret(boxX, line, m_fret);
    painter.PopColor(1);
}

void CTabulatureNoteChunk::InitReferences() {
    CNoteBaseChunk::InitReferences();
    // Load calls this again, so the slot is added only while the row is empty; SetReference then
    // has an entry 0 to fill.
    if (GetReferenceCount(kStemRow) < 1)
        AddReference(kStemRow, 0);
}

bool CTabulatureNoteChunk::MustFindRow(int row) const {
    return row == kStemRow;
}

void CTabulatureNoteChunk::Load(CDizReadStream& in) {
    InitReferences();
    SetReference(kStemRow, 0, in.ReadBE(4));
    m_string = static_cast<std::int32_t>(in.ReadBE(1));
    m_fret = static_cast<std::int32_t>(in.ReadBE(1));
    // Older files end the note after the fret byte, and reading further would consume bytes of
    // whatever follows.
    if (in.GetVersion() >= kVelocityVersion) {
        SetVelocity(static_cast<std::int32_t>(in.ReadBE(1)));
        SetCachedMidiKey(static_cast<std::int32_t>(in.ReadBE(1)));
    }
    // A fret past the fingerboard is no value the editor ever writes.
    if (m_fret > kMaxFret) {
        // Loading goes on with the fret capped. The string needs no such test, since SetParam
        // accepts the whole byte range for it.
        in.MarkDamaged();
        m_fret = kMaxFret;
    }
}

void CTabulatureNoteChunk::LinkByKind(CScoreObject* object) {
    if (object->GetKind() != kTabulatureStemKind || !HasReference(kStemRow, object->GetId()))
        return;
    if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(object))
        stem->TakeLoadedNote(*this);
}

void CTabulatureNoteChunk::WriteBody(CDizWriteStream& out, bool) {
    // The key byte is written from the cache, so the cache has to match string and fret first. The
    // fields below keep the order in which Load reads them, with 0 as the id of a missing stem.
    RefreshMidiKey();
    out.WriteBE(m_stem ? m_stem->CScoreObject::GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_string) & 0xFF, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_fret) & 0xFF, 1);
    out.WriteBE(static_cast<std::uint32_t>(GetStoredVelocity()) & 0xFF, 1);
    out.WriteBE(static_cast<std::uint32_t>(GetCachedMidiKey()) & 0xFF, 1);
}

}  // namespace corv
