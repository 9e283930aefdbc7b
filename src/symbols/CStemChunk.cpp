/*
 * Keeps a chord's heads sorted by pitch and derives from them its outer pitches, stem ends, staff
 * membership and ties. Changes to the heads go through NotesChanged, which sorts first and then
 * brings the measure, the beam and the vertical event up to date. Articulations are kept as a
 * block of bytes that is edited by palette kind, read by parameter index and stored byte by byte.
 * The chord refers to its beam, tremolo and covering lines without owning them, so its destructor
 * tells each of them to forget it.
 */
#include "symbols/CStemChunk.h"
#include "base/ScoreKinds.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "spans/CAll8ChunkData.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"
#include "symbols/SmallStableSort.h"

namespace corv {
namespace {

// The reference row for the beam and tremolo ids, which follow the note ids in the record.
constexpr int kLinkRow = 1;
// The sign of these bytes gives the side: negative above the chord, positive below, 0 absent.
// Bowing and sforzato are handled apart, as they count only as above.
constexpr std::array<int, 7> kSignedItems = {
    CStemArticulations::kStaccato,        CStemArticulations::kAccent,
    CStemArticulations::kSoftAccent,      CStemArticulations::kTurn,
    CStemArticulations::kTenuto,          CStemArticulations::kMordent,
    CStemArticulations::kInvertedMordent,
};

// Codes below a half note have no stem, so their default length is 0.
std::int32_t DefaultStemLength(int code) {
    return code >= CDurationChunk::kHalf ? CStemChunk::kDefaultStemLength : 0;
}

// One edge of the heads' source images: `pick` chooses between two heads' edges; `none` without imaged heads.
template <class TPick>
std::int32_t HeadImageEdge(const std::vector<CNoteChunk*>& notes, std::int32_t SourceImageRect::*edge,
                           std::int32_t none, TPick pick) {
    // The empty optional tells a chord without imaged heads from one whose edge really is 0.
    std::optional<std::int32_t> found;
    for (const CNoteChunk* note : notes) {
        const SourceImageRect& rect = note->GetSourceImageRect();
        if (rect.HasImage())
            found = found ? pick(*found, rect.*edge) : rect.*edge;
    }
    return found.value_or(none);
}

std::int32_t Smaller(std::int32_t a, std::int32_t b) {
    return std::min(a, b);
}

std::int32_t Larger(std::int32_t a, std::int32_t b) {
    return std::max(a, b);
}

}  // namespace

CStemArticulations::CStemArticulations() {
    bytes[kStaccatoLength] = kDefaultStaccatoLength;
    bytes[kTenutoExtension] = kDefaultTenutoExtension;
    bytes[kAccentStrength] = kDefaultAccentStrength;
}

// Any nonzero sforzato counts as above, since its value chooses a form and not a side.
bool CStemArticulations::HasAbove() const {
    return std::any_of(kSignedItems.begin(), kSignedItems.end(), [this](int b) { return Signed(b) < 0; }) ||
           Signed(kBowing) < 0 || bytes[kSforzato] != 0;
}

bool CStemArticulations::HasBelow() const {
    return std::any_of(kSignedItems.begin(), kSignedItems.end(), [this](int b) { return Signed(b) > 0; });
}

// Signed items on the lower side stay, while bowing and sforzato are cleared whatever their value.
void CStemArticulations::ClearAbove() {
    for (const int b : kSignedItems) {
        if (Signed(b) < 0)
            bytes[static_cast<std::size_t>(b)] = 0;
    }
    bytes[kBowing] = 0;
    bytes[kSforzato] = 0;
}

void CStemArticulations::ClearBelow() {
    for (const int b : kSignedItems) {
        if (Signed(b) > 0)
            bytes[static_cast<std::size_t>(b)] = 0;
    }
}

// Sets the bytes for one palette entry. The side matters only for the signed items; bowing,
// sforzato and tremolo strokes ignore it. An unknown kind changes nothing and returns false.
bool CStemArticulations::ApplyPaletteKind(int kind, bool above) {
    // The value -1 is stored as byte 255 and read back as negative through Signed.
    const auto sign = static_cast<std::uint8_t>(above ? -1 : 1);
    const auto clearOrnaments = [this](int keep) {
        // Turn, mordent and inverted mordent exclude each other, and choosing one also resets the
        // lower and upper ornament bytes left by the previous one.
        for (const int b : {kTurn, kMordent, kInvertedMordent, kOrnamentLower, kOrnamentUpper}) {
            if (b != keep)
                bytes[static_cast<std::size_t>(b)] = 0;
        }
    };
    switch (kind) {
        case 1:
            bytes[kStaccato] = sign;
            return true;
        case 2:
            bytes[kTenuto] = sign;
            return true;
        case 3:
            bytes[kAccent] = sign;
            return true;
        case 4:
            bytes[kSoftAccent] = sign;
            return true;
        case 5:
        case 6:
        case 7:
        case 8:
            // Kinds 5 to 8 give 1 to 4 strokes.
            bytes[kTremoloStrokes] = static_cast<std::uint8_t>(kind - 4);
            return true;
        case 9:
            bytes[kBowing] = static_cast<std::uint8_t>(-1);
            return true;
        case 10:
            bytes[kBowing] = static_cast<std::uint8_t>(-2);
            return true;
        case 11:
            bytes[kSforzato] = 2;
            return true;
        case 12:
            bytes[kSforzato] = 1;
            return true;
        case 13:
        case 14:
        case 15: {
            const int ornament = kind == 13 ? kTurn : (kind == 14 ? kMordent : kInvertedMordent);
            clearOrnaments(ornament);
            bytes[static_cast<std::size_t>(ornament)] = sign;
            return true;
        }
        default:
            return false;
    }
}

CStemChunk::CStemChunk(TObjectId id, int code, int dots)
    : CNoteListStemChunk(id, kStemKind, code, dots), m_stemLength(DefaultStemLength(code)) {}

// Beam, tremolo and lines hold pointers to this chord, so each must drop its link before the
// chord's memory goes.
CStemChunk::~CStemChunk() {
    if (m_tremolo)
        m_tremolo->ForgetMember(*this);
    if (CLongChunkData* beam = GetBeam())
        beam->ForgetMember(*this);
    // The lines are taken out into a local list first, so a change to m_lines while they forget
    // the chord cannot disturb the loop.
    const std::vector<CLongChunkData*> lines = m_lines.Take();
    for (CLongChunkData* line : lines)
        line->ForgetMember(*this);
}

// Walks the heads upward: null starts at the lowest, and both the highest note and a note that is
// not in this chord end the walk with null.
CNoteChunk* CStemChunk::GetNextNote(const CNoteChunk* note) const {
    if (!note)
        return GetLowestNote();
    const std::vector<CNoteChunk*>& notes = GetNotes();
    const auto it = std::find(notes.begin(), notes.end(), note);
    return it != notes.end() && it + 1 != notes.end() ? *(it + 1) : nullptr;
}

CNoteChunk* CStemChunk::AddNewNote(TObjectId id, std::int32_t pitch, std::uint8_t accidental) {
    auto* note = new CNoteChunk(id, pitch, accidental);
    // The note is tied to the chord only through this call; nothing else here adds it to the list.
    note->SetStem(this);
    return note;
}

void CStemChunk::SortNotes() {
    // Heads of equal pitch keep their order by id, so the order follows from the notes alone and an undone
    // change gives back the order it found.
    std::vector<CNoteChunk*>& notes = MutableNotes();
    SmallStableSort(notes, [](const CNoteChunk* a, const CNoteChunk* b) {
        if (a->GetPitch() != b->GetPitch())
            return a->GetPitch() < b->GetPitch();
        // The qualified call reads the id from CScoreObject itself, whatever a derived class may
        // declare under that name.
        return a->CScoreObject::GetId() < b->CScoreObject::GetId();
    });
    // The outer pitches come from the ends of the sorted list. A chord without notes keeps its
    // previous ones.
    if (!notes.empty()) {
        m_bottom = notes.front()->GetPitch();
        m_top = notes.back()->GetPitch();
    }
    LayOut();
}

// To be called after heads are added, removed or moved. Sorting must come first, because the later
// steps should see the new order and the new outer pitches.
void CStemChunk::NotesChanged() {
    SortNotes();
    if (CMeasure* measure = GetMeasure())
        measure->RecalcPitches();
    // A beam's slope follows the heads of its chords.
    RelayoutBeam();
    // The MIDI twin follows the heads: new ones sound, gone ones fall silent, moved ones change key.
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->ReportChanged();
}

// The whole pitch word is compared, staff flag included, so the same step on another staff does
// not match. Among heads of equal pitch the sort puts the lowest id first, and that one is found.
CNoteChunk* CStemChunk::FindNoteByPitch(std::int32_t pitch) const {
    const auto it = std::find_if(GetNotes().begin(), GetNotes().end(),
                                 [pitch](const CNoteChunk* note) { return note->GetPitch() == pitch; });
    return it != GetNotes().end() ? *it : nullptr;
}

CNoteChunk* CStemChunk::FindNoteByKey(std::int32_t key) const {
    const auto it = std::find_if(GetNotes().begin(), GetNotes().end(),
                                 [key](const CNoteChunk* note) { return note->GetMidiKey(false) == key; });
    return it != GetNotes().end() ? *it : nullptr;
}

// Side 1 is the tie to the next note, so a tie that only arrives from the previous note does not
// count.
bool CStemChunk::HasTiedNote() const {
    return std::any_of(GetNotes().begin(), GetNotes().end(), [](const CNoteChunk* note) { return note->GetTie(1); });
}

void CStemChunk::AddCoveringLine(CLongChunkData& line) {
    m_lines.AddOnce(&line);
}

void CStemChunk::RemoveCoveringLine(CLongChunkData& line) {
    m_lines.Erase(&line);
}

// Only octave lines contribute. Several over the same chord add up, and other covering lines are
// passed over.
std::int32_t CStemChunk::GetOctaveShift() const {
    std::int32_t shift = 0;
    for (const CLongChunkData* data : m_lines) {
        if (const auto* line = dynamic_cast<const CAll8ChunkData*>(data))
            shift += line->OctaveShift();
    }
    return shift;
}

std::int32_t CStemChunk::GetMiddlePosition() const {
    // The sum is 64-bit so that two large positions cannot overflow. Rows 0x88004 and 0x88009 give
    // 0x88006, as the half step is cut off.
    return static_cast<std::int32_t>((std::int64_t{GetTopPosition()} + GetBottomPosition()) / 2);
}

// Carries the chord's accidentals into the running state for one staff. Notes on other staves and
// cautionary accidentals leave the state alone, and without a clef, or under a percussion or
// tablature clef, nothing is applied.
void CStemChunk::ApplyAccidentals(CAccidentalState& table, std::int32_t staffFlag, const CClefChunk* clef) const {
    if (!clef || clef->GetClefKind() == CClefChunk::kPercussion || clef->GetClefKind() == CClefChunk::kTablature)
        return;
    for (const CNoteChunk* note : GetNotes()) {
        const std::uint8_t accidental = note->GetAccidental();
        if (pitchword::StaffFlagOf(note->GetPitch()) != staffFlag || accidental == 0 ||
            (accidental & CAccidentalState::kCautionary))
            continue;
        table.ApplyAccidental(clef->StaffStepToDiatonic(pitchword::StepOf(note->GetPitch())), accidental);
    }
}

// Each note is spelled against the same state from before the chord, so accidentals inside the
// chord do not influence one another.
void CStemChunk::RefreshSpelling(std::int32_t staffFlag, const CClefChunk* clef, const CAccidentalState& before) {
    for (CNoteChunk* note : GetNotes()) {
        if (pitchword::StaffFlagOf(note->GetPitch()) != staffFlag)
            continue;
        note->RefreshSpelling(clef, before);
    }
}

void CStemChunk::CollectNoteKeyPairs(std::vector<std::pair<CNoteChunk*, std::int32_t>>& list) const {
    // The cached keys are paired as they stand and are not computed again here.
    for (CNoteChunk* note : GetNotes())
        list.emplace_back(note, note->GetCachedMidiKey());
}

// Inside a beam the length set by the beam wins once it is known; until then the chord's own
// length serves. The sign gives the direction, positive up and negative down.
std::int32_t CStemChunk::GetStemLength() const {
    if (GetDurationCode() <= kWhole)
        return 0;
    if (IsInBeam() && m_beamStemEnd != kNoBeamStemEnd)
        return m_beamStemEnd;
    return m_stemLength;
}

// Ignores the beam, so a beamed chord still reports the length it would have on its own.
std::int32_t CStemChunk::GetStoredStemLength() const {
    return GetDurationCode() < kHalf ? 0 : m_stemLength;
}

void CStemChunk::SetStemLength(std::int32_t length) {
    m_stemLength = length;
    LayOut();
}

std::int32_t CStemChunk::GetParam(int index) const {
    switch (index) {
        case kParamHalfBeam:
            return static_cast<std::int32_t>(GetHalfBeamDirection());
        case kParamStaccatoLength:
            return m_articulations.bytes[CStemArticulations::kStaccatoLength];
        case kParamTenutoExtension:
            return m_articulations.bytes[CStemArticulations::kTenutoExtension];
        case kParamAccentStrength:
            return m_articulations.bytes[CStemArticulations::kAccentStrength];
        default:
            return CDurationChunk::GetParam(index);
    }
}

void CStemChunk::SetArticulations(const CStemArticulations& articulations) {
    m_articulations = articulations;
    // These bytes affect how the chord sounds, so a change has to reach the MIDI measure too.
    RefreshMidiMeasure();
}

void CStemChunk::SetParam(int index, std::int32_t value) {
    // The three articulation values keep only the low byte: 300 is stored as 44. The half-beam
    // direction receives the full value.
    const auto byte = static_cast<std::uint8_t>(value);
    switch (index) {
        case kParamHalfBeam:
            SetHalfBeamDirection(static_cast<std::uint32_t>(value));
            break;
        case kParamStaccatoLength:
            m_articulations.bytes[CStemArticulations::kStaccatoLength] = byte;
            RefreshMidiMeasure();
            break;
        case kParamTenutoExtension:
            m_articulations.bytes[CStemArticulations::kTenutoExtension] = byte;
            RefreshMidiMeasure();
            break;
        case kParamAccentStrength:
            m_articulations.bytes[CStemArticulations::kAccentStrength] = byte;
            RefreshMidiMeasure();
            break;
        default:
            CDurationChunk::SetParam(index, value);
    }
}

// The first member alone answers true, so a tremolo over several chords has one start.
bool CStemChunk::IsTremoloStart() const {
    return m_tremolo && m_tremolo->GetFirstMember() == this;
}

// Finds the one chord that the ties on a side lead to, 0 for previous and 1 for next. Heads
// without a tie are ignored. The answer is null when no head is tied, when a tied head has no
// partner chord, or when the ties lead to different chords.
CDurationChunk* CStemChunk::GetTiedStem(int side) const {
    if (side != 0 && side != 1)
        return nullptr;
    CDurationChunk* found = nullptr;
    for (const CNoteChunk* note : GetNotes()) {
        if (!note->GetTie(side))
            continue;
        CNoteBaseChunk* other = side == 0 ? note->GetPrevTiedNote() : note->GetNextTiedNote();
        CDurationChunk* chord = other ? other->GetStem() : nullptr;
        if (!chord || (found && found != chord))
            return nullptr;
        found = chord;
    }
    return found;
}

std::int32_t CStemChunk::GetTopY(bool toStemEnd) const {
    // Only an upward stem raises the top: row 0x88004 with length 1792 gives 0x8800400 plus 0x700,
    // so 0x8800B00. The sum is 64-bit and then clamped, so extreme values stop at the limit and do
    // not wrap.
    const std::int64_t y = std::int64_t{m_top} * 256 + (toStemEnd && GetStemLength() > 0 ? GetStemLength() : 0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
}

std::int32_t CStemChunk::GetBottomY(bool toStemEnd) const {
    // A downward stem has a negative length, so adding it lowers the bottom; an upward one leaves
    // the lowest head as the edge.
    const std::int64_t y = std::int64_t{m_bottom} * 256 + (toStemEnd && GetStemLength() < 0 ? GetStemLength() : 0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
}

// One head is enough, so a chord spread over two staves answers true for both.
bool CStemChunk::IsOnStaffAbove() const {
    return std::any_of(GetNotes().begin(), GetNotes().end(), [](const CNoteChunk* note) {
        return pitchword::StaffFlagOf(note->GetPitch()) == pitchword::kStaffAbove;
    });
}

bool CStemChunk::IsOnStaffBelow() const {
    return std::any_of(GetNotes().begin(), GetNotes().end(), [](const CNoteChunk* note) {
        return pitchword::StaffFlagOf(note->GetPitch()) == pitchword::kStaffBelow;
    });
}

bool CStemChunk::IsOnOwnStaff() const {
    return std::any_of(GetNotes().begin(), GetNotes().end(), [](const CNoteChunk* note) {
        return pitchword::StaffFlagOf(note->GetPitch()) == pitchword::kOwnStaff;
    });
}

std::int32_t CStemChunk::GetImageLeft() const {
    // Without imaged heads the left and top edges give INT_MAX and the right and bottom edges 0,
    // so a caller can tell the rectangle is empty because left exceeds right.
    return HeadImageEdge(GetNotes(), &SourceImageRect::left, INT_MAX, Smaller);
}

std::int32_t CStemChunk::GetImageRight() const {
    return HeadImageEdge(GetNotes(), &SourceImageRect::right, 0, Larger);
}

std::int32_t CStemChunk::GetImageTop() const {
    return HeadImageEdge(GetNotes(), &SourceImageRect::top, INT_MAX, Smaller);
}

std::int32_t CStemChunk::GetImageBottom() const {
    return HeadImageEdge(GetNotes(), &SourceImageRect::bottom, 0, Larger);
}

void CStemChunk::AddNoteReference(TObjectId id) {
    InitReferences();
    AddReference(kNotesRow, id);
}

void CStemChunk::AddLinkReference(TObjectId id) {
    InitReferences();
    AddReference(kLinkRow, id);
}

void CStemChunk::InitReferences() {
    CDurationChunk::InitReferences();
}

// Reads the fields in the order WriteBody stores them, with version tests for those that older
// files do not have. Moving or skipping one read would shift everything after it.
void CStemChunk::Load(CDizReadStream& in) {
    // The note ids stand behind the chord's own fields, so the load starts from CDurationChunk and
    // reads them later with ReadNoteIds.
    CDurationChunk::Load(in);
    auto& bytes = m_articulations.bytes;
    for (int b = CStemArticulations::kStaccato; b <= CStemArticulations::kBowing; ++b)
        bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(in.ReadBE(1));
    // It is read apart from the loop above because older files lack this byte, and it then becomes
    // 0.
    bytes[CStemArticulations::kSforzato] =
        in.GetVersion() >= kSforzatoVersion ? static_cast<std::uint8_t>(in.ReadBE(1)) : 0;
    bytes[CStemArticulations::kAccentStrength] = static_cast<std::uint8_t>(in.ReadBE(1));
    bytes[CStemArticulations::kStaccatoLength] = static_cast<std::uint8_t>(in.ReadBE(1));
    bytes[CStemArticulations::kTenutoExtension] = static_cast<std::uint8_t>(in.ReadBE(1));
    // When the two bytes are absent nothing is read and they keep the values they had.
    if (in.GetVersion() >= kOrnamentAccidentalVersion) {
        bytes[CStemArticulations::kOrnamentLower] = static_cast<std::uint8_t>(in.ReadBE(1));
        bytes[CStemArticulations::kOrnamentUpper] = static_cast<std::uint8_t>(in.ReadBE(1));
    }
    // The stored length replaces the default that the constructor chose from the note value.
    m_stemLength = static_cast<std::int32_t>(in.ReadBE(4));
    if (in.GetVersion() >= kHalfBeamVersion)
        SetHalfBeamDirection(in.ReadBE(1));
    ReadNoteIds(in);
    ReadReferenceRow(in, kLinkRow);
}

void CStemChunk::LinkByKind(CScoreObject* object) {
    // Notes are tried first; an object that was taken as a note needs no further linking.
    if (LinkLoadedNote(object))
        return;
    // The beam and the tremolo link both sides from their own records, so that a chord never keeps a link to a
    // marking that does not list it (and that a damaged file's load may drop).
    if (object->GetKind() == kBeamDataKind || object->GetKind() == kLongTremoloDataKind)
        return;
    CDurationChunk::LinkByKind(object);
}

// Writes the newest layout without version tests, so each field that Load reads conditionally is
// present.
void CStemChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CDurationChunk::WriteBody(out, selectionOnly);
    const auto& bytes = m_articulations.bytes;
    // One loop suffices here because the sforzato byte directly follows bowing and is always
    // written.
    for (int b = CStemArticulations::kStaccato; b <= CStemArticulations::kSforzato; ++b)
        out.WriteBE(bytes[static_cast<std::size_t>(b)], 1);
    out.WriteBE(bytes[CStemArticulations::kAccentStrength], 1);
    out.WriteBE(bytes[CStemArticulations::kStaccatoLength], 1);
    out.WriteBE(bytes[CStemArticulations::kTenutoExtension], 1);
    out.WriteBE(bytes[CStemArticulations::kOrnamentLower], 1);
    out.WriteBE(bytes[CStemArticulations::kOrnamentUpper], 1);
    // The chord's own length is stored, not the one its beam imposes, which GetStemLength may
    // return.
    out.WriteBE(static_cast<std::uint32_t>(m_stemLength), 4);
    out.WriteBE(GetHalfBeamDirection() & 0xFF, 1);
    WriteNoteIds(out);
    std::vector<std::uint32_t> ids;
    if (const CLongChunkData* beam = GetBeam())
        ids.push_back(beam->GetId());
    if (m_tremolo)
        ids.push_back(m_tremolo->GetId());
    // The list is written even when empty, since Load always reads this row. LinkByKind later
    // passes over the beam and tremolo, whose own records restore those links.
    out.WriteIdList(ids);
}

}  // namespace corv
