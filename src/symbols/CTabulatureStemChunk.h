#pragma once
// A tablature stem ("tstm"): the rhythm of one voice of a tablature staff at one vertical event, with the
// tablature notes (CTabulatureNoteChunk) sounding there. A tablature stem spans
// the whole staff; voice 0 has its stem up, voice 1 down. It may be beamed like a chord; its beam lies at a
// fixed height beyond the staff.
//
// Owned by its vertical event; owns its notes through the note list it shares with the chord
// (CNoteListStemChunk) and keeps them in string order (bottom string first, equal strings by id), so that
// undoing a deletion or a move gives every note back its place.

#include <climits>
#include <cstdint>
#include <vector>

#include "symbols/CNoteListStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"

namespace corv {

class CPasteAssociations;
class CScorePainter;
class CTabulatureNoteChunk;

class CTabulatureStemChunk : public CNoteListStemChunk<CTabulatureNoteChunk> {
public:
    // Files from this version on hold the beam part.
    static constexpr std::uint16_t kBeamVersion = 579;
    static constexpr std::int32_t kNoFret = INT_MAX;

    CTabulatureStemChunk(TObjectId id, int code, int dots);
    // A quarter, for the kind factory (whose load reads the code).
    explicit CTabulatureStemChunk(TObjectId id) : CTabulatureStemChunk(id, kQuarter, 0) {}
    // Deletes every note; the beam forgets the stem.
    ~CTabulatureStemChunk() override;

    // Creates a note with the id in the stem; answers it.
    CTabulatureNoteChunk* AddNewNote(TObjectId id) override;
    bool HasNoteOnString(std::int32_t string) const { return FindNoteOnString(string) != nullptr; }
    CTabulatureNoteChunk* FindNoteOnString(std::int32_t string) const;
    // The smallest non-zero fret of the notes, kNoFret when none.
    std::int32_t GetLowestFret() const;
    // Every note of `other` whose string is free here moves to this stem; a shorter value of the other stem
    // becomes this stem's; without a beam of its own this stem joins the other's beam.
    bool MergeNotesFrom(COperationRecorder* recorder, CTabulatureStemChunk& other);
    // The vertical event re-chooses the strings and frets of all its tablature notes (AssignTabFingering).
    bool RefingerWithUndo(COperationRecorder* recorder);
    // Sorts the notes by string, equal strings by id.
    void SortNotes() override;
    // After a note's string or fret changed: the order, the cached keys and the measure's pitches follow.
    void NotesChanged() override;

    // Deletes the stem in one undo step "Delete note": its notes, then itself, with the dots, order key and
    // hidden flag recorded first so that undo gives them back. The only note head of its vertical event takes
    // the whole event with it.
    bool Delete(COperationRecorder* recorder) override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    // The note-value tool of the stem (16400 for a breve ... 16408), its beam tool (16410 first, 16411 middle,
    // 16412 last stem of a beam; 0 unbeamed) and its dot tool (16432 one dot, 16433 two; 0 none).
    int GetToolCommand() const override;
    int GetToolCommand2() const override;
    int GetToolCommand3() const override;
    // Pastes the stem into slot `voice` of an event: a tablature stem there on a tablature staff, a chord
    // elsewhere, with this value, order key and dots, and every note pasted into it. Null when refused.
    CDurationChunk* PasteInto(CVerticalEventChunk& event, int voice, COperationRecorder* recorder,
                              CPasteAssociations& associations);

    // The rhythm stem at `x` (page units), and with children the notes at the same x. The stem shows when
    // printNoteValues is on, or on screen as a hidden symbol when the flags ask for hidden symbols (0x8). A
    // stem of a beam of two or more stems draws as a quarter: the beam draws its flags.
    void Draw(CScorePainter& painter, std::int32_t x, int flags, bool printNoteValues, bool children) const;

    // CDurationChunk.
    CLongChunkData* GetTremoloData() const override { return nullptr; }
    bool IsTremoloStart() const override { return false; }
    CDurationChunk* GetTiedStem(int) const override { return nullptr; }
    bool IsStemDown() const override { return GetVoice() == 1; }
    // The top and bottom lines of the staff, on the own staff.
    std::int32_t GetTopPosition() const override;
    std::int32_t GetBottomPosition() const override;
    std::int32_t GetTopY(bool toStemEnd) const override;
    std::int32_t GetBottomY(bool toStemEnd) const override;
    bool IsOnStaffAbove() const override { return false; }
    bool IsOnStaffBelow() const override { return false; }
    bool IsOnOwnStaff() const override { return true; }
    std::int32_t GetWidthUnits() const override { return 4 + GetHorizontalShift(); }
    std::int32_t GetAccidentalSpace() const override { return 0; }

    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    // Staff geometry of the stem's measure: bottom-line step (low 16 bits) and line count.
    std::int32_t BottomStep() const;
    std::int32_t LineCount() const;
};

// The tablature stem in `slot` of the event: a stem already there (that is no rest) is answered as it is; a rest
// there is deleted; else a new "tstm" of the value code is inserted (recorded with a history, directly without).
// Null when refused.
CDurationChunk* GetOrCreateTabulatureStem(COperationRecorder* recorder, CVerticalEventChunk& event, int slot, int code);

}  // namespace corv
