#include "symbols/CNoteChunk.h"
#include "base/ScoreKinds.h"

#include <array>
#include <unordered_set>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DrumKeyMaps.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CMidiSyncObject.h"
#include "model/CStaff.h"
#include "model/IMidiNoteTwin.h"
#include "model/INoteAuditioner.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

constexpr int kChordRow = 0;
constexpr int kLinkRow = 1;
constexpr int kLinkCount = 4;
constexpr int kMaxMidiKey = 127;
enum TLinkIndex { kTieIn = 0, kTieOut = 1, kGlissIn = 2, kGlissOut = 3 };

struct TMetricsRow {
    std::uint8_t accidental;
    CNoteChunk::TAccidentalMetrics metrics;
};

constexpr std::array<TMetricsRow, 10> kMetrics = {{
    {0x08, {3, 3, 3}},
    {0x0C, {3, 3, 6}},
    {0x20, {4, 2, 3}},
    {0x24, {4, 3, 6}},
    {0x30, {4, 2, 6}},
    {0x34, {4, 3, 8}},
    {0x80, {3, 3, 4}},
    {0x84, {3, 3, 6}},
    {0xC0, {1, 1, 4}},
    {0xC4, {1, 1, 6}},
}};

CNoteChunk* OtherNote(const CLongChunkData* span, bool last, const CNoteChunk* self) {
    if (!span)
        return nullptr;
    auto* note = dynamic_cast<CNoteChunk*>(last ? span->GetLastMember() : span->GetFirstMember());
    return note != self ? note : nullptr;
}

// The first note of the note's tie chain; the walk remembers where it has been, so a tie cycle from a damaged
// file ends where it began.
const CNoteChunk* FirstTiedNote(const CNoteChunk& note) {
    const CNoteChunk* first = &note;
    std::unordered_set<const CNoteChunk*> seen{first};
    while (auto* previous = static_cast<const CNoteChunk*>(first->GetPrevTiedNote())) {
        if (!seen.insert(previous).second)
            break;
        first = previous;
    }
    return first;
}

}  // namespace

CNoteChunk::CNoteChunk(TObjectId id, std::int32_t pitch, std::uint8_t accidental)
    : CNoteBaseChunk(kNoteKind, id), m_pitch(pitch), m_accidental(accidental) {}

CNoteChunk::~CNoteChunk() {
    for (CLongChunkData* span : {m_glissIn, m_glissOut, m_tieIn, m_tieOut}) {
        if (span)
            span->ForgetMember(*this);
    }
}

CDurationChunk* CNoteChunk::GetStem() const {
    return m_stem;
}

void CNoteChunk::StoreStem(CDurationChunk* chord) {
    m_stem = chord && chord->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(chord) : nullptr;
}

CVerticalEventChunk* CNoteChunk::GetVerticalEvent() const {
    return m_stem ? m_stem->GetVerticalEvent() : nullptr;
}

CMeasure* CNoteChunk::GetMeasure() const {
    return m_stem ? m_stem->GetMeasure() : nullptr;
}

void CNoteChunk::Audition() const {
    INoteAuditioner* auditioner = GetNoteAuditioner();
    const auto* twin = dynamic_cast<const IMidiNoteTwin*>(GetMidiObject());
    if (!auditioner || !twin)
        return;
    auditioner->AuditionNote(twin->GetSoundKey(), twin->GetSoundDuration() / 2, twin->GetSoundInstrument(), false);
}

CStaff* CNoteChunk::GetStaff() const {
    const CMeasure* measure = GetMeasure();
    return measure ? measure->GetStaff() : nullptr;
}

void CNoteChunk::SetPitch(std::int32_t pitch, bool alone) {
    m_pitch = pitch;
    if (m_stem)
        m_stem->NotesChanged();
    if (!alone) {
        // Along the ties both ways, stopping at a note that has the pitch already; so a tie cycle from a damaged
        // file ends where it began.
        for (const bool forward : {true, false}) {
            auto* next = static_cast<CNoteChunk*>(forward ? GetNextTiedNote() : GetPrevTiedNote());
            while (next && next->m_pitch != pitch) {
                next->m_pitch = pitch;
                if (next->m_stem)
                    next->m_stem->NotesChanged();
                next = static_cast<CNoteChunk*>(forward ? next->GetNextTiedNote() : next->GetPrevTiedNote());
            }
        }
    }
    ReportTiedOnwardChanged();
}

void CNoteChunk::ReportTiedOnwardChanged() const {
    // Every note of a chain sounds its first note's key, and the MIDI twin ties two notes only where their keys
    // agree. So the chain's bars play anew whatever order its notes were given their pitches in (an undo restores
    // them last to first): from the last note back, so that each bar finds the bar after it already in step.
    const CNoteChunk* first = FirstTiedNote(*this);
    std::vector<const CNoteChunk*> chain{first};
    std::unordered_set<const CNoteChunk*> seen{first};
    for (auto* next = static_cast<const CNoteChunk*>(first->GetNextTiedNote()); next && seen.insert(next).second;
         next = static_cast<const CNoteChunk*>(next->GetNextTiedNote()))
        chain.push_back(next);
    if (chain.size() < 2)
        return;
    for (auto note = chain.rbegin(); note != chain.rend(); ++note) {
        if ((*note)->m_stem)
            (*note)->m_stem->RefreshMidiMeasure();
    }
}

void CNoteChunk::SetAccidental(std::uint8_t accidental) {
    m_accidental = accidental;
    if (m_stem)
        m_stem->NotesChanged();
}

std::int32_t CNoteChunk::GetParam(int index) const {
    switch (index) {
        case kParamAccidental:
            return m_accidental;
        case kParamPitch:
        case kParamPitchAlone:
            return m_pitch;
        case kParamHeadKind:
            return m_headKind;
        default:
            return CNoteBaseChunk::GetParam(index);
    }
}

void CNoteChunk::SetParam(int index, std::int32_t value) {
    switch (index) {
        case kParamAccidental:
            SetAccidental(static_cast<std::uint8_t>(value));
            break;
        case kParamPitch:
        case kParamPitchAlone:
            SetPitch(value, index == kParamPitchAlone);
            break;
        case kParamHeadKind:
            SetHeadKind(value);
            break;
        default:
            CNoteBaseChunk::SetParam(index, value);
    }
}

const CClefChunk* CNoteChunk::GetClef() const {
    const CVerticalEventChunk* event = GetVerticalEvent();
    return event ? event->GetClefForStaff(pitchword::StaffFlagOf(m_pitch)) : nullptr;
}

void CNoteChunk::RefreshSpelling(const CClefChunk* clef, const CAccidentalState& state) {
    if (!clef)
        return;
    m_step = clef->StaffStepToDiatonic(pitchword::StepOf(m_pitch));
    m_keyAlteration = static_cast<std::int8_t>(state.Get(m_step));
}

void CNoteChunk::RefreshStep() {
    if (const CClefChunk* clef = GetClef())
        m_step = clef->StaffStepToDiatonic(pitchword::StepOf(m_pitch));
}

void CNoteChunk::RefreshKeyAlteration() {
    const CVerticalEventChunk* event = GetVerticalEvent();
    if (event && GetClef())
        m_keyAlteration =
            static_cast<std::int8_t>(event->GetAccidentalTables(pitchword::StaffFlagOf(m_pitch)).Get(m_step));
}

std::int32_t CNoteChunk::GetMidiKey(bool ownOnly) const {
    if (ownOnly || !m_tieIn)
        return ComputeMidiKey(m_pitch, m_accidental);
    // The chain's first note sounds for all of it.
    const CNoteChunk* first = FirstTiedNote(*this);
    return first->ComputeMidiKey(first->m_pitch, first->m_accidental);
}

std::int32_t CNoteChunk::ComputeMidiKey(std::int32_t pitch, std::uint8_t accidental) const {
    const CVerticalEventChunk* event = GetVerticalEvent();
    const std::int32_t flag = pitchword::StaffFlagOf(pitch);
    const CClefChunk* clef = event ? event->GetClefForStaff(flag) : nullptr;
    if (clef && clef->GetClefKind() == CClefChunk::kPercussion) {
        const CMeasure* measure = event->GetMeasureForStaff(flag);
        const CStaff* staff = measure ? measure->GetStaff() : nullptr;
        if (!staff)
            return 0;
        // A map byte past the MIDI range (a damaged file) sounds nothing.
        const int key = DrumKeyAtStep(staff->GetDrumKeyMaps(), measure->GetVisibleLineCount(),
                                      pitchword::Make(pitch, pitchword::kOwnStaff));
        return key <= kMaxMidiKey ? key : 0;
    }
    const CAccidentalState state = event ? event->GetAccidentalTables(flag) : CAccidentalState{};
    return corv::ComputeMidiKey(clef, pitchword::StepOf(pitch), accidental, state,
                                m_stem ? m_stem->GetOctaveShift() : 0);
}

CLongChunkData* CNoteChunk::GetTie(int side) const {
    return side == 0 ? m_tieIn : (side == 1 ? m_tieOut : nullptr);
}

CLongChunkData* CNoteChunk::GetGliss(int side) const {
    return side == 0 ? m_glissIn : (side == 1 ? m_glissOut : nullptr);
}

void CNoteChunk::SetTieLink(CLongChunkData* tie, bool end) {
    (end ? m_tieIn : m_tieOut) = tie;
    // A tie joins or parts the MIDI notes of the two heads.
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->ReportChanged();
}

void CNoteChunk::SetGlissLink(CLongChunkData* gliss, bool end) {
    (end ? m_glissIn : m_glissOut) = gliss;
}

CNoteBaseChunk* CNoteChunk::GetNextTiedNote() const {
    return OtherNote(m_tieOut, true, this);
}

CNoteBaseChunk* CNoteChunk::GetPrevTiedNote() const {
    return OtherNote(m_tieIn, false, this);
}

namespace {

// The document's "Overlap notes" choice; on without a document, as a new document has it.
bool OverlapAllowed(const CNoteChunk& note) {
    const CMeasure* measure = note.GetMeasure();
    const IPropertiesOwner* properties = measure ? measure->GetDocumentProperties() : nullptr;
    return !properties || properties->GetPrefBool(kPropOverlapNotes);
}

// The value rules of a shared head: both shorter than a whole note and not just one of them a half note.
bool ValuesMayShare(const CStemChunk& a, const CStemChunk& b) {
    const int codeA = a.GetDurationCode();
    const int codeB = b.GetDurationCode();
    if (codeA <= CDurationChunk::kWhole || codeB <= CDurationChunk::kWhole)
        return false;
    return (codeA == CDurationChunk::kHalf) == (codeB == CDurationChunk::kHalf);
}

}  // namespace

std::int32_t CNoteChunk::GetHeadShift() const {
    if (!m_stem)
        return 0;
    const bool right = m_side == 0;
    return m_stem->GetHorizontalShift() + (right && m_stem->HasHeadsLeft() ? 4 : 0);
}

bool CNoteChunk::SharesHeadWith(const CNoteChunk& other) const {
    if (!m_stem || !other.m_stem || !OverlapAllowed(*this))
        return false;
    return ValuesMayShare(*m_stem, *other.m_stem) && m_pitch == other.m_pitch;
}

bool CNoteChunk::CanShareHead(const CNoteChunk& other) const {
    if (!m_stem || !other.m_stem || !OverlapAllowed(*this))
        return false;
    return ValuesMayShare(*m_stem, *other.m_stem) && m_stem->GetDots() == other.m_stem->GetDots();
}

CNoteChunk::TAccidentalMetrics CNoteChunk::GetAccidentalMetrics(std::uint8_t accidental) {
    for (const TMetricsRow& row : kMetrics) {
        if (row.accidental == accidental)
            return row.metrics;
    }
    return {};
}

void CNoteChunk::SetOwnerReference(TObjectId chordId) {
    InitReferences();
    SetReference(kChordRow, 0, chordId);
}

void CNoteChunk::SetTieReference(TObjectId tieId, bool end) {
    InitReferences();
    SetReference(kLinkRow, end ? kTieIn : kTieOut, tieId);
}

void CNoteChunk::InitReferences() {
    CNoteBaseChunk::InitReferences();
    if (GetReferenceCount(kChordRow) < 1)
        AddReference(kChordRow, 0);
    while (GetReferenceCount(kLinkRow) < kLinkCount)
        AddReference(kLinkRow, 0);
}

bool CNoteChunk::MustFindRow(int row) const {
    return row == kChordRow;
}

void CNoteChunk::Load(CDizReadStream& in) {
    InitReferences();
    SetReference(kChordRow, 0, in.ReadBE(4));
    m_pitch = static_cast<std::int32_t>(in.ReadBE(4));
    m_accidental = static_cast<std::uint8_t>(in.ReadBE(1));
    m_step = static_cast<std::int8_t>(in.ReadBE(1));
    m_keyAlteration = static_cast<std::int8_t>(in.ReadBE(1));
    if (in.GetVersion() >= kMidiKeyVersion)
        SetCachedMidiKey(static_cast<std::int32_t>(in.ReadBE(1)));
    // Links beyond the note's own are read past.
    const int links = in.ReadIdCount();
    for (int i = 0; i < links; ++i) {
        const TObjectId id = in.ReadBE(4);
        if (i < kLinkCount)
            SetReference(kLinkRow, i, id);
    }
    SetVelocity(static_cast<std::int32_t>(in.ReadBE(1)));
    m_headKind = static_cast<std::int32_t>(in.ReadBE(1));
    SourceRect().Read(in);
}

// Ties and glissandi link both sides from their own records, so that a note never keeps a link to a marking
// that does not name it (and that a damaged file's load may drop).
void CNoteChunk::LinkByKind(CScoreObject* object) {
    if (object->GetKind() != kStemKind || !HasReference(kChordRow, object->GetId()))
        return;
    if (auto* chord = dynamic_cast<CStemChunk*>(object))
        chord->TakeLoadedNote(*this);
}

void CNoteChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    // A copy of a selection carries the spelling at the note's place, so that a paste can re-spell it. Copying
    // changes nothing in the score: the note keeps the spelling it stores.
    std::int32_t step = m_step;
    std::int32_t keyAlteration = m_keyAlteration;
    const CClefChunk* clef = selectionOnly ? GetClef() : nullptr;
    if (clef) {
        step = clef->StaffStepToDiatonic(pitchword::StepOf(m_pitch));
        if (const CVerticalEventChunk* event = GetVerticalEvent())
            keyAlteration = event->GetAccidentalTables(pitchword::StaffFlagOf(m_pitch)).Get(step);
    }
    RefreshMidiKey();
    out.WriteBE(m_stem ? m_stem->CScoreObject::GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_pitch), 4);
    out.WriteBE(m_accidental, 1);
    out.WriteBE(static_cast<std::uint32_t>(step) & 0xFF, 1);
    out.WriteBE(static_cast<std::uint32_t>(static_cast<std::int8_t>(keyAlteration)) & 0xFF, 1);
    out.WriteBE(static_cast<std::uint32_t>(GetCachedMidiKey()) & 0xFF, 1);
    const auto idOf = [](const CLongChunkData* span) { return span ? span->GetId() : 0; };
    const std::array<std::uint32_t, kLinkCount> links = {idOf(m_tieIn), idOf(m_tieOut), idOf(m_glissIn),
                                                         idOf(m_glissOut)};
    out.WriteIdList(links);
    out.WriteBE(static_cast<std::uint32_t>(GetStoredVelocity()) & 0xFF, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_headKind) & 0xFF, 1);
    GetSourceImageRect().Write(out);
}

}  // namespace corv
