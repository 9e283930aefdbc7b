/*
 * Ties a spanning marking to its staff through two anchors, one piece in each bar it crosses, and
 * a list of the chords it covers. The anchors are the source of truth: RebuildPieces derives the
 * pieces from them and LayoutPieces then measures these, while CoveredEvents walks from one anchor
 * to the other to find the notes. Chords that join or leave are reported to the MIDI twin, if
 * there is one. Edits with an undo history build a marking aside, capture it in an operation,
 * delete it and let the operation make it again, so callers must go on with the returned pointer.
 */
#include "spans/CAnchoredSpanData.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "base/CDizReadStream.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CStaffLayout.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/StaffPosition.h"
#include "spans/COpLongChunkCreate.h"
#include "spans/COpLongChunkDel.h"
#include "spans/COpLongChunkEndCreate.h"
#include "spans/INoteGroupTwin.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// The fourth character tells the parts of a family apart: for "al8" the marking is "al8-", its
// anchors are "al8[" and "al8]", and its pieces are "al8~".
TKindCode FamilyKind(const char (&family)[4], char last) {
    const char code[5] = {family[0], family[1], family[2], last, '\0'};
    return MakeKind(code);
}

// The measure `position` lands in when counted from `measure`: every whole 0x8000 past the bar's end is one
// bar further along the staff. Null when the staff has no such bar.
CMeasure* StepAlong(CMeasure* measure, std::int32_t& position) {
    // A position of exactly 0x8000 stays at the end of its bar, as only larger ones move on:
    // 0x9000 counted from bar 2 becomes 0x1000 in bar 3. Negative positions come back unchanged,
    // and PasteTo refuses them.
    while (measure && position > CMeasureChunk::kMaxPosition) {
        position -= CMeasureChunk::kMaxPosition;
        measure = measure->GetMeasureInNextSystem();
    }
    return measure;
}

// Whether `anchor` stands ahead of the column at its own position (a start placed before its bar's first column
// stands at 0 ahead of that column): it covers that column, so its copy must stand ahead of the column's copy.
// Other chunks at the place (a bar's own start clef written first by a copy) do not decide it.
bool StandsAheadOfColumnAtItsPlace(const CMeasureChunk& anchor) {
    const CMeasure* measure = MeasureOfChunk(&anchor);
    if (!measure)
        return false;
    bool passedAnchor = false;
    // The first saved column at the anchor's position decides: true when the anchor has been
    // passed by then, false when it comes later. Without a column there the answer is false as
    // well.
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        if (chunk == &anchor) {
            passedAnchor = true;
            continue;
        }
        if (chunk->GetPosition() != anchor.GetPosition() || chunk->GetKind() != kVerticalEventKind ||
            !CMeasure::IsSavedChunk(*chunk))
            continue;
        return passedAnchor;
    }
    return false;
}

// How many saved chunks of `position` stand before the first column there.
int SavedChunksBeforeColumnAt(const CMeasure& measure, std::int32_t position) {
    // With a saved clef, then the column, then an anchor at the same position, the rank is 1. If
    // no column stands there, the result is the number of saved chunks at the position.
    int rank = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->GetPosition() != position || !CMeasure::IsSavedChunk(*chunk))
            continue;
        if (chunk->GetKind() == kVerticalEventKind)
            break;
        ++rank;
    }
    return rank;
}

}  // namespace

INoteGroupTwin* NoteGroupTwinOf(const CScoreSyncObject& object) {
    return dynamic_cast<INoteGroupTwin*>(object.GetMidiObject());
}

// Does nothing for a marking without a twin. Heads that have no MIDI note yet are skipped. The
// measure is refreshed once, after the whole list, so that it is rebuilt from the final set of
// notes and not once per head.
void TellNoteGroupTwin(const CScoreSyncObject& marking, std::span<const CStemChunk* const> chords,
                       const CMeasure* measure, bool joined) {
    INoteGroupTwin* twin = NoteGroupTwinOf(marking);
    if (!twin)
        return;
    for (const CStemChunk* chord : chords) {
        for (CNoteChunk* note : chord->GetNotes()) {
            if (!note->GetMidiObject())
                continue;
            if (joined)
                twin->AddNote(note->GetMidiObject());
            else
                twin->RemoveNote(note->GetMidiObject());
        }
    }
    twin->RefreshMeasure(measure ? measure->GetMidiObject() : nullptr);
}

// The byte is read as signed, so 0xFF gives -1, the value for all voices. Numbers outside 0 to 3
// are also turned into -1, which keeps a damaged file from naming a voice slot that does not
// exist.
int CAnchoredSpanData::ReadVoice(CDizReadStream& in) {
    const int voice = static_cast<std::int8_t>(in.ReadBE(1));
    return voice >= 0 && voice <= 3 ? voice : -1;
}

// The track is refreshed even when the marking has no twin of its own.
void CAnchoredSpanData::RefreshTwin() const {
    if (INoteGroupTwin* twin = NoteGroupTwinOf(*this))
        twin->Refresh();
    RefreshMidiTrack();
}

std::vector<CVerticalEventChunk*> CAnchoredSpanData::CoveredEvents() const {
    std::vector<CVerticalEventChunk*> events;
    const CLongChunkEnd* start = GetStartAnchor();
    const CLongChunkEnd* end = GetEndAnchor();
    CMeasure* measure = MeasureOfChunk(start);
    // A marking without a start anchor, or one whose start lies on another staff, covers nothing.
    // Equal anchors can only both be null here or be the same object, and that covers nothing
    // either.
    if (!measure || start == end || measure->GetStaff() != GetStaff())
        return events;
    bool started = false;
    for (; measure; measure = measure->GetMeasureInNextSystem()) {
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            // The end is tested before the start, so an end that stands ahead of the start in the
            // same bar gives an empty list. Without an end anchor this test does not succeed and
            // the walk runs on to the last bar of the staff.
            if (chunk == end)
                return events;
            if (chunk == start) {
                started = true;
                continue;
            }
            if (auto* event = started ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr)
                events.push_back(event);
        }
    }
    return events;
}

// The result is ordered by event and, within an event, by voice slot. With `voice` 1 only the
// occupant of slot 1 is taken from an event, while -1 takes every filled slot.
std::vector<CDurationChunk*> CAnchoredSpanData::CoveredOccupants(int voice) const {
    std::vector<CDurationChunk*> occupants;
    for (const CVerticalEventChunk* event : CoveredEvents()) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* occupant = event->GetVoiceChunk(slot);
            if (occupant && (voice == -1 || voice == slot))
                occupants.push_back(occupant);
        }
    }
    return occupants;
}

void CAnchoredSpanData::ReassociateStems(int voice) {
    // The qualified call runs this class's own release, whatever a derived class has put in its
    // place, because only the stem list is filled again below.
    CAnchoredSpanData::ReleaseMembers();
    for (CDurationChunk* occupant : CoveredOccupants(voice)) {
        // Occupants of other kinds are left out, so the list holds chords alone.
        if (auto* stem = occupant->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(occupant) : nullptr)
            AddAssociated(*stem);
    }
}

// The duplicate test keeps the two sides paired: one entry in this list stands for one covering
// line on the chord and one report to the twin. RemoveAssociated undoes the same three steps.
void CAnchoredSpanData::AddAssociated(CStemChunk& stem) {
    if (std::find(m_stems.begin(), m_stems.end(), &stem) != m_stems.end())
        return;
    m_stems.push_back(&stem);
    stem.AddCoveringLine(*this);
    TellTwinAboutChord(stem, true);
}

void CAnchoredSpanData::RemoveAssociated(CStemChunk& stem) {
    const auto it = std::find(m_stems.begin(), m_stems.end(), &stem);
    if (it == m_stems.end())
        return;
    m_stems.erase(it);
    stem.RemoveCoveringLine(*this);
    TellTwinAboutChord(stem, false);
}

void CAnchoredSpanData::ReleaseMembers() {
    // From the back, so that the list shrinks at its end.
    while (!m_stems.empty())
        RemoveAssociated(*m_stems.back());
}

void CAnchoredSpanData::TellTwinAboutChord(const CStemChunk& chord, bool joined) const {
    const CStemChunk* chords[] = {&chord};
    TellNoteGroupTwin(*this, chords, chord.GetMeasure(), joined);
}

bool CAnchoredSpanData::StartsAtEvent(const CVerticalEventChunk& event) const {
    return !m_stems.empty() && m_stems.front()->GetVerticalEvent() == &event;
}

bool CAnchoredSpanData::EndsAtEvent(const CVerticalEventChunk& event) const {
    return !m_stems.empty() && m_stems.back()->GetVerticalEvent() == &event;
}

// Counts runs of neighbouring stems that share a vertical event: stems at events A, A and B make 2
// groups. It relies on stems of one event standing side by side in the list, which is the order
// CoveredOccupants gives. The test for zero groups lets a first stem without an event count too.
int CAnchoredSpanData::CountStemGroups() const {
    int groups = 0;
    const CVerticalEventChunk* previous = nullptr;
    for (const CStemChunk* stem : m_stems) {
        if (groups == 0 || stem->GetVerticalEvent() != previous)
            ++groups;
        previous = stem->GetVerticalEvent();
    }
    return groups;
}

// A marking without an end anchor reaches to the end of the staff, so a change in whichever bar
// may concern it. Otherwise the bar has to hold one of its ends or pieces; the ends are asked as
// well because a marking with crossed anchors has no pieces but must still notice a change.
void CAnchoredSpanData::CoveredNotesMayHaveChanged(const CMeasure& measure) {
    bool touches = !GetEndAnchor();
    for (const CLongChunkEnd* end : GetEnds())
        touches = touches || MeasureOfChunk(end) == &measure;
    for (const CAnchoredSpanPiece* piece : m_pieces)
        touches = touches || MeasureOfChunk(piece) == &measure;
    if (touches)
        RefreshCoveredNotes();
}

// Called for a chord that is going away, so the chord's own list of covering lines is not touched,
// in contrast to RemoveAssociated. The twin is told while the chord's notes can still be read.
void CAnchoredSpanData::ForgetMember(CChunk& member) {
    const auto it = std::find(m_stems.begin(), m_stems.end(), &member);
    if (it == m_stems.end())
        return;
    CStemChunk* stem = *it;
    m_stems.erase(it);
    TellTwinAboutChord(*stem, false);
}

void CAnchoredSpanData::CollectMembers(std::vector<CScoreObject*>& list) const {
    list.insert(list.end(), m_stems.begin(), m_stems.end());
}

CChunk* CAnchoredSpanData::GetFirstMember() const {
    return GetFirstStem();
}

CChunk* CAnchoredSpanData::GetLastMember() const {
    return GetLastStem();
}

void CAnchoredSpanData::HighlightMembers(bool on) {
    for (CStemChunk* stem : m_stems) {
        if (on)
            stem->Highlight();
        else
            stem->Unhighlight();
    }
}

// Null for a null chunk, for one not attached to a measure, and for one whose measure object is
// not a CMeasure. Callers rely on this and pass anchors without checking them first.
CMeasure* MeasureOfChunk(const CMeasureChunk* chunk) {
    return chunk && chunk->GetMeasure() ? dynamic_cast<CMeasure*>(&chunk->GetMeasure()->GetMeasureObject()) : nullptr;
}

CAnchoredSpanPiece::CAnchoredSpanPiece(TKindCode kind, TObjectId id, CAnchoredSpanData& data)
    : CLongChunk(kind, id), m_data(&data) {}

CAnchoredSpanPiece::~CAnchoredSpanPiece() {
    if (m_data)
        m_data->ForgetPiece(*this);
}

TObjectId CAnchoredSpanPiece::GetId() const {
    return m_data ? m_data->GetId() : 0;
}

CLongChunkData* CAnchoredSpanPiece::GetData() const {
    return m_data;
}

bool CAnchoredSpanPiece::StartsHere() const {
    return m_data && m_data->GetFirstCovered() == this;
}

bool CAnchoredSpanPiece::EndsHere() const {
    return m_data && m_data->GetLastCovered() == this;
}

std::int32_t CAnchoredSpanPiece::GetHandleY() const {
    return m_data ? m_data->GetBasePitch() : 0;
}

int CAnchoredSpanPiece::GetVoice() const {
    return m_data ? m_data->GetVoice() : -1;
}

// The horizontal start of the whole span as seen from this piece: with 3000 units of earlier
// pieces and a box starting at 500, it is -2500. This lets a piece be drawn as a section of one
// long line. The sum is made in 64 bits and clamped, so extreme lengths cannot wrap round.
int CAnchoredSpanPiece::SpanStart(std::int32_t boxLeft) const {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{boxLeft} - m_before, INT32_MIN, INT32_MAX));
}

// The counterpart on the right: the lengths of the later pieces are added, and in a piece that is
// not the last one also the end extension. For the last piece the box edge can already include the
// extension, as BuildLayoutBoxes shows, so adding it here would count it twice.
int CAnchoredSpanPiece::SpanEnd(std::int32_t boxRight, std::int32_t space) const {
    const std::int64_t extension = EndsHere() || !m_data ? 0 : m_data->GetEndExtension(space);
    return static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{boxRight} + m_after + extension, INT32_MIN, INT32_MAX));
}

void CAnchoredSpanPiece::Draw(CScorePainter&, std::int32_t, std::int32_t, int, std::int32_t) const {}

void CAnchoredSpanPiece::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    Draw(painter, box.GetX1(), box.GetX2(), flags, box.GetStaffSpace());
}

// A staff step is 256 units, so the box runs from one step below the base line to two steps above
// it, which leaves room for text. LineBoxHeights takes one step on either side.
std::pair<std::int32_t, std::int32_t> CAnchoredSpanPiece::BoxHeights(std::int32_t) const {
    const std::int32_t base = GetHandleY();
    return {ClampPosition(std::int64_t{base} - 256), ClampPosition(std::int64_t{base} + 512)};
}

std::pair<std::int32_t, std::int32_t> CAnchoredSpanPiece::LineBoxHeights() const {
    const std::int32_t base = GetHandleY();
    return {ClampPosition(std::int64_t{base} - 256), ClampPosition(std::int64_t{base} + 256)};
}

void CAnchoredSpanPiece::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space,
                                          std::vector<int>& list, int) {
    if (!m_data)
        return;
    const std::int64_t start = std::int64_t{x} + GetLeftX();
    std::int64_t left = start - (BoxTakesStartExtension() ? GetStartExtension(space) : 0);
    std::int64_t right = std::int64_t{x} + GetRightX() + (BoxTakesEndExtension() ? GetEndExtension(space) : 0);
    // Anchors that stand close together or are reversed can give a right edge left of the left
    // one. The box then shrinks to zero width at the start instead of being turned inside out.
    if (right < left)
        left = right = start;
    const auto [low, high] = BoxHeights(space);
    const int index = pool.Alloc();
    pool[index].Set(this, ClampPosition(left), low, ClampPosition(right), high, ClampPosition(start));
    list.push_back(index);
}

int CAnchoredSpanPiece::AddHandle(CDragHandlePool& pool, std::vector<int>& handles, const CLayoutBox& box,
                                  std::int32_t x, std::int32_t y, std::int32_t kind, std::int32_t xOffset) {
    const int index = pool.Alloc();
    CDragHandle& handle = pool[index];
    handle.Set(x, y, kSpanHandleMode, this, kind);
    handle.SetXOffset(xOffset);
    handle.SetFlags(kDragHandleEntryRelativeX);
    handle.SetLayoutItem(box.GetLayoutItem());
    handles.push_back(index);
    return index;
}

void CAnchoredSpanPiece::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    const std::int32_t space = box.GetStaffSpace();
    // The x offset is the handle's distance from its anchor: the box reaches the extension before the start
    // anchor and beyond the end anchor.
    if (StartsHere())
        AddHandle(pool, handles, box, box.GetX1(), GetHandleY(), kSpanStartHandle, -GetStartExtension(space));
    if (EndsHere())
        AddHandle(pool, handles, box, box.GetX2(), GetHandleY(), kSpanEndHandle, GetEndExtension(space));
}

// The anchor is looked up in the marking rather than in the handle. Its new bar is searched among
// the measures of the staff line the handle belongs to, so a handle without such a layout item
// moves nothing.
void CAnchoredSpanPiece::MoveAnchorOfHandle(const CDragHandle& handle, bool end, std::int32_t anchorX,
                                            COperationRecorder* recorder) const {
    const auto* entry = dynamic_cast<const CStaffLayout*>(handle.GetLayoutItem());
    CLongChunkEnd* anchor = !m_data ? nullptr : end ? m_data->GetEndAnchor() : m_data->GetStartAnchor();
    if (anchor && entry)
        anchor->MoveToX(anchorX, entry->GetMeasures(), recorder);
}

void CAnchoredSpanPiece::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) {
    // The anchor move rebuilds the pieces and may delete this one: keep the marking and leave it for last.
    CAnchoredSpanData* data = m_data;
    if (!data)
        return;
    if ((handle.GetKind() & kSpanHandleBase) != 0)
        data->SetBasePitchWithUndo(recorder, y);
    // Takes the extension off again, because the handle sits at the end of the extension and not
    // on the anchor. An end handle dragged to 5900 with an offset of 900 puts the anchor at 5000;
    // a start handle has a negative offset, so its anchor lands to the right of it.
    const std::int32_t anchorX = ClampPosition(std::int64_t{x} - handle.GetXOffset());
    if ((handle.GetKind() & (kSpanHandleStartAnchor | kSpanHandleEndAnchor)) != 0)
        MoveAnchorOfHandle(handle, (handle.GetKind() & kSpanHandleEndAnchor) != 0, anchorX, recorder);
    data->HighlightMembers(true);
}

void CAnchoredSpanPiece::SetAssociatedHighlight(bool on) {
    if (m_data)
        m_data->HighlightMembers(on);
}

// The tests go from the broadest to the narrowest and the first that holds decides. A tool of 0
// stands for no particular tool and fits every family. `asksTexts` lets a family without printed
// text stay out of the text filter.
bool CAnchoredSpanPiece::MatchesCommonFilter(int filter, int tool, int options, bool asksTexts) const {
    if ((options & kFilterOptionAll) != 0)
        return true;
    if ((filter & kFilterToolShows) != 0 && (tool == 0 || IsFamilyTool(tool)))
        return true;
    if ((filter & (kFilterMarkings | kFilterEverything)) != 0 || (asksTexts && (filter & kFilterTexts) != 0))
        return true;
    return AsksAnyWithoutTool(filter, tool);
}

bool CAnchoredSpanPiece::MatchesFilter(int filter, int tool, int options) const {
    return MatchesCommonFilter(filter, tool, options, true);
}

int CAnchoredSpanPiece::ColorFlags(int flags) const {
    return flags | (m_data && m_data->IsSelected() ? kSpanSelectedColor : 0);
}

void CAnchoredSpanPiece::SetRawLengths(std::int32_t before, std::int32_t after) {
    m_before = before;
    m_after = after;
    SetLengths(before, after);
}

CAnchoredSpanData::CAnchoredSpanData(const char (&family)[4], TObjectId id)
    : CLongChunkData(FamilyKind(family, '-'), id),
      m_startKind(FamilyKind(family, '[')),
      m_endKind(FamilyKind(family, ']')),
      m_pieceKind(FamilyKind(family, '~')) {}

CAnchoredSpanData::~CAnchoredSpanData() {
    // The chords let go without the twin: it goes with the marking.
    const std::vector<CStemChunk*> stems = std::move(m_stems);
    m_stems.clear();
    for (CStemChunk* stem : stems)
        stem->RemoveCoveringLine(*this);
    // Moved out first, so that the member list is already empty while the pieces are being
    // destroyed. The anchors are not deleted here; DeleteWithEnds does that before it destroys the
    // marking.
    std::vector<CAnchoredSpanPiece*> pieces = std::move(m_pieces);
    m_pieces.clear();
    DeletePieces(pieces);
}

void CAnchoredSpanData::ForgetPiece(CAnchoredSpanPiece& piece) {
    m_pieces.erase(std::remove(m_pieces.begin(), m_pieces.end(), &piece), m_pieces.end());
}

// Null entries are allowed because RebuildPieces blanks the pieces it keeps. Each piece forgets
// the marking before it goes, so that its destructor does not reach back into the list. A piece in
// a bar is removed through that bar, and one that was not attached is deleted directly.
void CAnchoredSpanData::DeletePieces(std::vector<CAnchoredSpanPiece*>& pieces) {
    for (CAnchoredSpanPiece* piece : pieces) {
        if (!piece)
            continue;
        piece->Forget();
        if (IChunkMeasure* measure = piece->GetMeasure())
            piece->DetachFromMeasure(*measure, true, nullptr);
        else
            delete piece;
    }
    pieces.clear();
}

// Pieces are matched to bars and reused where possible, so their ids stay the same. When a marking
// moves from bars 2 to 4 to bars 3 to 5, the pieces of bars 3 and 4 are kept, a new one is made
// for bar 5, and the one in bar 2 is deleted at the end.
void CAnchoredSpanData::RebuildPieces() {
    std::vector<CAnchoredSpanPiece*> old = std::move(m_pieces);
    m_pieces.clear();
    CMeasure* first = MeasureOfChunk(FirstEnd());
    const CMeasure* last = MeasureOfChunk(LastEnd());
    CStaff* staff = first ? first->GetStaff() : nullptr;
    CPart* part = staff ? staff->GetPart() : nullptr;
    std::int32_t* counter = part ? part->GetIdCounter() : nullptr;
    // Anchors on another staff than the marking's (a damaged file can link one in another part), anchors on
    // two staves, or an end before the start, cover no bar.
    const bool covers = staff && staff == GetStaff() && last && last->GetStaff() == staff &&
                        staff->IndexOfMeasure(last) >= staff->IndexOfMeasure(first) && counter;
    // When the anchors cover no bar, the loop starts with null and is skipped. The old pieces are
    // then all deleted and LayoutPieces sees an empty list.
    for (CMeasure* measure = covers ? first : nullptr; measure; measure = measure->GetMeasureInNextSystem()) {
        const auto kept = std::find_if(old.begin(), old.end(), [measure](const CAnchoredSpanPiece* piece) {
            return piece && MeasureOfChunk(piece) == measure;
        });
        if (kept != old.end()) {
            m_pieces.push_back(*kept);
            *kept = nullptr;
        } else {
            auto* piece = MakePiece(static_cast<TObjectId>(++*counter));
            piece->SetPosition(CLongChunk::kPiecePosition);
            m_pieces.push_back(piece);
            piece->AttachToMeasure(*measure);
        }
        if (measure == last)
            break;
    }
    DeletePieces(old);
    LayoutPieces();
}

// Puts back pieces under ids chosen by the caller instead of drawing new ones from the part's
// counter. The old pieces are deleted first, since an id still found in its bar makes the entry be
// skipped. Entries without a bar or with id 0 are skipped as well.
void CAnchoredSpanData::RestorePieces(const std::vector<std::pair<CMeasure*, TObjectId>>& pieces) {
    std::vector<CAnchoredSpanPiece*> old = std::move(m_pieces);
    m_pieces.clear();
    DeletePieces(old);
    for (const auto& [measure, id] : pieces) {
        if (!measure || id == 0 || measure->FindChunkById(id))
            continue;
        auto* piece = MakePiece(id);
        piece->SetPosition(CLongChunk::kPiecePosition);
        m_pieces.push_back(piece);
        piece->AttachToMeasure(*measure);
    }
    LayoutPieces();
}

void CAnchoredSpanData::LayoutPieces() {
    if (m_pieces.empty()) {
        // Nothing of the marking is shown (its anchors are crossed, say): the length is that of no pieces, not
        // whatever an earlier layout left, so that an undo which takes the pieces away gives the saved value back.
        m_totalLength = 1;
        return;
    }
    // Three bars 4000 wide, with the start at 1000 and the end at 500, give lengths 3000, 4000 and
    // 500. The first pass sets the lengths before to 0, 3000 and 7000, the second sets the lengths
    // after to 4500, 500 and 0, and the total is 7500. A middle piece takes the full width of its
    // bar, and a single piece is cut at both sides.
    std::vector<std::int32_t> lengths;
    lengths.reserve(m_pieces.size());
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        CAnchoredSpanPiece* piece = m_pieces[i];
        const CMeasure* measure = MeasureOfChunk(piece);
        std::int32_t left = 0;
        std::int32_t right = measure ? measure->GetSystemWidth() : 0;
        if (i == 0)
            left = FirstPieceStartX(left);
        if (i + 1 == m_pieces.size())
            right = LastPieceEndX(right);
        piece->SetExtent(left, right);
        lengths.push_back(right - left);
    }
    std::int32_t before = 0;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        m_pieces[i]->SetRawLengths(before, 0);
        before += lengths[i];
    }
    std::int32_t after = 0;
    for (std::size_t i = m_pieces.size(); i-- > 0;) {
        m_pieces[i]->SetRawLengths(m_pieces[i]->GetRawLengthBefore(), after);
        after += lengths[i];
    }
    // At least 1, so that the total stays positive even when both ends share one x or the last
    // lies left of the first.
    m_totalLength = std::max<std::int32_t>(1, before);
}

const CMeasureChunk* CAnchoredSpanData::FirstEnd() const {
    return GetStartAnchor();
}

const CMeasureChunk* CAnchoredSpanData::LastEnd() const {
    return GetEndAnchor();
}

std::int32_t CAnchoredSpanData::FirstPieceStartX(std::int32_t barLeft) const {
    return FirstEnd() ? FirstEnd()->GetX() : barLeft;
}

std::int32_t CAnchoredSpanData::LastPieceEndX(std::int32_t barWidth) const {
    return LastEnd() ? LastEnd()->GetX() : barWidth;
}

std::vector<CLongChunkEnd*> CAnchoredSpanData::GetEnds() const {
    std::vector<CLongChunkEnd*> ends;
    for (CLongChunkEnd* anchor : {GetStartAnchor(), GetEndAnchor()}) {
        if (anchor)
            ends.push_back(anchor);
    }
    return ends;
}

// Broken means misplaced, not missing: a marking that lacks an anchor answers false as long as the
// other one is on the right staff. Two ends at the same position of one bar are accepted, and only
// an end that lies before the start counts as reversed.
bool CAnchoredSpanData::HasBrokenEnds() const {
    for (const CLongChunkEnd* end : GetEnds()) {
        const CMeasure* measure = MeasureOfChunk(end);
        if (!measure || !measure->GetStaff() || measure->GetStaff() != GetStaff())
            return true;
    }
    const CMeasureChunk* first = FirstEnd();
    const CMeasureChunk* last = LastEnd();
    if (!first || !last)
        return false;
    const CMeasure* firstMeasure = MeasureOfChunk(first);
    const CMeasure* lastMeasure = MeasureOfChunk(last);
    const int firstIndex = GetStaff()->IndexOfMeasure(firstMeasure);
    const int lastIndex = GetStaff()->IndexOfMeasure(lastMeasure);
    return firstIndex < 0 || lastIndex < 0 || lastIndex < firstIndex ||
           (firstMeasure == lastMeasure && last->GetPosition() < first->GetPosition());
}

// The members leave first, while the marking is still whole and can tell its twin. Each anchor is
// unlinked before it is destroyed, so that it holds no pointer to the marking. The `deleted` list
// receives addresses of objects that are gone afterwards: they serve to recognise an object and
// must not be followed. The marking destroys itself in the last step, so nothing may use it after
// this call.
void CAnchoredSpanData::DeleteWithEnds(std::vector<CScoreObject*>* deleted) {
    ReleaseMembers();
    for (CLongChunkEnd* end : GetEnds()) {
        DetachAnchor(*end);
        end->SetData(nullptr);
        if (IChunkMeasure* measure = end->GetMeasure()) {
            end->DetachFromMeasure(*measure, true, deleted);
        } else {
            if (deleted)
                deleted->push_back(end);
            delete end;
        }
    }
    if (deleted)
        deleted->push_back(this);
    DetachAndDelete(nullptr);
}

bool CAnchoredSpanData::DeleteWithUndo(COperationRecorder* recorder) {
    if (!recorder || !recorder->HasHistory()) {
        DeleteWithEnds(nullptr);
        return true;
    }
    recorder->Begin(GetDeleteUndoName());
    const bool deletedIt = recorder->Do(std::make_unique<COpLongChunkDel>(this));
    // End is called before the result is looked at, so the edit opened by Begin is closed even
    // when the deletion was refused.
    return recorder->End() && deletedIt;
}

// Ids come from the counter of the target's part, so a target outside a part, like a source
// without a staff, gives null. Without an undo history the copy made by PasteTo is the final one
// and only needs its pieces; with one, it is a model that RemakeWithUndo replaces.
CAnchoredSpanData* CAnchoredSpanData::PasteWithUndo(CStaff& target, std::int32_t offset, COperationRecorder* recorder) {
    CStaff* staff = GetStaff();
    CPart* part = target.GetPart();
    std::int32_t* counter = part ? part->GetIdCounter() : nullptr;
    if (!staff || !counter)
        return nullptr;
    CAnchoredSpanData* copy = PasteTo(target, offset, *counter);
    if (!copy || !recorder || !recorder->HasHistory()) {
        if (copy)
            copy->RebuildPieces();
        return copy;
    }
    // The copy was made aside to find its places.
    return RemakeWithUndo(*copy, *recorder);
}

CAnchoredSpanData* CAnchoredSpanData::PasteWithUndo(CStaff& target, const CPasteAssociations& pasted,
                                                    COperationRecorder* recorder) {
    // Done before the copy is linked, so that freeing the pasted chords is recorded ahead of the
    // creation and undo takes the two back in reverse order.
    if (recorder && recorder->HasHistory())
        FreePastedMembers(pasted, *recorder);
    CAnchoredSpanData* copy = PasteLinkedTo(target, pasted);
    if (!copy || !recorder || !recorder->HasHistory())
        return copy;
    return RemakeWithUndo(*copy, *recorder);
}

// Three operations at most: the marking, then its start anchor, then its end anchor, each under a
// fresh id. The anchors come second because their operations refer to the marking they belong to.
// The marking is searched by id at the end rather than returned from `data`, which may no longer
// exist once an anchor has been refused.
CAnchoredSpanData* CAnchoredSpanData::CreateWithUndo(COperationRecorder& recorder, TKindCode kind, int subtype,
                                                     CMeasure& startMeasure, std::int32_t startPosition,
                                                     CMeasure& endMeasure, std::int32_t endPosition) {
    CStaff* staff = startMeasure.GetStaff();
    const auto id = static_cast<TObjectId>(recorder.NewObjectId());
    if (!staff || !recorder.Do(std::make_unique<COpLongChunkCreate>(staff, kind, id, subtype)))
        return nullptr;
    auto* data = dynamic_cast<CAnchoredSpanData*>(staff->FindSpanningDataById(id));
    // Pedal lines and the families that link their members have no anchor kinds: they stay without ends.
    if (!data || !ScoreKindFactory().Knows(data->GetStartKind()) || !ScoreKindFactory().Knows(data->GetEndKind()))
        return data;
    for (const auto& [anchorKind, measure, position] : {std::tuple{data->GetStartKind(), &startMeasure, startPosition},
                                                        {data->GetEndKind(), &endMeasure, endPosition}}) {
        const auto anchorId = static_cast<TObjectId>(recorder.NewObjectId());
        recorder.Do(std::make_unique<COpLongChunkEndCreate>(*data, *measure, anchorKind, anchorId, position));
    }
    // A refused anchor takes the whole edit back, the marking with it.
    return dynamic_cast<CAnchoredSpanData*>(staff->FindSpanningDataById(id));
}

// Consumes `aside` on every path; the caller's pointer is dead afterwards. The marking has to be
// captured and its id noted before it is deleted, and deleted before the operation runs, as the
// operation makes a marking under that same id. The result is a different object, which is why it
// is looked up on the staff.
CAnchoredSpanData* CAnchoredSpanData::RemakeWithUndo(CAnchoredSpanData& aside, COperationRecorder& recorder) {
    CStaff* staff = aside.GetStaff();
    if (!staff) {
        aside.DeleteWithEnds(nullptr);
        return nullptr;
    }
    // Laid out at its new place before it is kept: the restore gives a marking back with the curve it was kept
    // with, so a copy kept with its source's lengths would come back with those on every redo.
    aside.RebuildPieces();
    std::unique_ptr<COpLongChunkRestore> create = COpLongChunkRestore::Capture(aside);
    const TObjectId id = aside.GetId();
    aside.DeleteWithEnds(nullptr);
    if (!recorder.Do(std::move(create)))
        return nullptr;
    return dynamic_cast<CAnchoredSpanData*>(staff->FindSpanningDataById(id));
}

// Despite its form as a question, it deletes the marking when it answers true, so the caller must
// not touch the object then. The part is told first, because the way to it leads through this
// marking. A marking that merely lacks an end is kept here, while DropIfIncomplete removes it as
// well.
bool CAnchoredSpanData::IsOrphan(std::vector<CScoreObject*>* deleted) {
    if (!GetStaff() || !HasBrokenEnds())
        return false;
    if (CPart* part = GetStaff()->GetPart())
        part->NoteMendedAfterLoad();
    DeleteWithEnds(deleted);
    return true;
}

bool CAnchoredSpanData::DropIfIncomplete(std::vector<CScoreObject*>* deleted) {
    if (!GetStaff() || (IsComplete() && !HasBrokenEnds()))
        return false;
    if (CPart* part = GetStaff()->GetPart())
        part->NoteMendedAfterLoad();
    DeleteWithEnds(deleted);
    return true;
}

// The anchor's kind alone decides which end it becomes. An anchor of another kind is left as it
// was and does not get this marking as its data.
void CAnchoredSpanData::AttachAnchor(CLongChunkEnd& anchor) {
    if (anchor.GetKind() == m_startKind)
        SetStartAnchor(&anchor);
    else if (anchor.GetKind() == m_endKind)
        SetEndAnchor(&anchor);
    else
        return;
    anchor.SetData(this);
}

void CAnchoredSpanData::DetachAnchor(CLongChunkEnd& anchor) {
    if (GetStartAnchor() == &anchor)
        SetStartAnchor(nullptr);
    if (GetEndAnchor() == &anchor)
        SetEndAnchor(nullptr);
    // Cleared only when it points here, so an anchor that already belongs to another marking keeps
    // that link.
    if (anchor.GetData() == this)
        anchor.SetData(nullptr);
}

// Fills ends that are still empty and takes only anchors no marking has claimed, so the first
// match wins and a later anchor of the same kind cannot replace it. The anchor must also agree
// with the recorded one, index 0 for the start and 1 for the end.
void CAnchoredSpanData::LinkByKind(CScoreObject* object) {
    CLongChunkData::LinkByKind(object);
    auto* anchor = dynamic_cast<CLongChunkEnd*>(object);
    if (!anchor || anchor->GetData())
        return;
    if ((anchor->GetKind() == m_startKind && !GetStartAnchor() && IsRecordedAnchor(*anchor, 0)) ||
        (anchor->GetKind() == m_endKind && !GetEndAnchor() && IsRecordedAnchor(*anchor, 1)))
        AttachAnchor(*anchor);
}

// Copies the marking to the bars with the same index on the target, shifted by `offset`. A start
// at 0x6000 in bar 2 with an offset of 0x4000 comes to 0xA000, which is 0x2000 in bar 3. The
// places are checked before anything is created, so a refusal there leaves the staff and the id
// counter as they were. The copy has no pieces yet: the caller has to rebuild them.
CAnchoredSpanData* CAnchoredSpanData::PasteTo(CStaff& target, std::int32_t offset, std::int32_t& idCounter,
                                              const CKindFactory& factory) const {
    const CMeasure* sourceStart = MeasureOfChunk(GetStartAnchor());
    const CMeasure* sourceEnd = MeasureOfChunk(GetEndAnchor());
    if (!sourceStart || !sourceEnd || !sourceStart->GetStaff() || !sourceEnd->GetStaff() || !CanPasteOnto(target))
        return nullptr;
    std::int32_t startPosition = offset + GetStartAnchor()->GetPosition();
    std::int32_t endPosition = offset + GetEndAnchor()->GetPosition();
    CMeasure* startMeasure =
        StepAlong(target.GetMeasure(sourceStart->GetStaff()->IndexOfMeasure(sourceStart)), startPosition);
    CMeasure* endMeasure = StepAlong(target.GetMeasure(sourceEnd->GetStaff()->IndexOfMeasure(sourceEnd)), endPosition);
    if (!startMeasure || !endMeasure || startPosition < 0 || endPosition < 0 ||
        target.IndexOfMeasure(endMeasure) < target.IndexOfMeasure(startMeasure))
        return nullptr;
    // An end that would fall before the start in a shared bar is put at the bar's end, so that the
    // copy is not broken from the outset.
    if (startMeasure == endMeasure && endPosition < startPosition)
        endPosition = CMeasureChunk::kMaxPosition;

    auto created = factory.Create(GetKind(), static_cast<TObjectId>(++idCounter));
    auto* data = dynamic_cast<CAnchoredSpanData*>(created.get());
    if (!data)
        return nullptr;
    // Released only after the cast has succeeded; until then the smart pointer deletes an object
    // of the wrong class on the early return.
    created.release();
    data->SetStaff(&target);
    // An end that stood ahead of the column at its place in the source stands ahead of the column at its new
    // place, the copy of the one it stood ahead of; the others follow what is already there.
    const auto place = [&](TKindCode kind, CMeasure& measure, std::int32_t position, bool ahead) {
        auto* anchor = new CLongChunkEnd(kind, static_cast<TObjectId>(++idCounter));
        anchor->SetPosition(position);
        anchor->AttachToMeasure(measure);
        if (ahead) {
            // The bar is sorted before the rank is counted, since the count depends on the chunks
            // already standing in their final order.
            measure.SortChunks();
            measure.MoveChunkToRankAtPosition(*anchor, SavedChunksBeforeColumnAt(measure, position));
        }
        data->AttachAnchor(*anchor);
    };
    place(m_startKind, *startMeasure, startPosition, StandsAheadOfColumnAtItsPlace(*GetStartAnchor()));
    place(m_endKind, *endMeasure, endPosition, StandsAheadOfColumnAtItsPlace(*GetEndAnchor()));
    data->PastePropertiesFrom(*this);
    return data;
}

}  // namespace corv
