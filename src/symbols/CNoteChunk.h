#pragma once
// A note head on a staff ("note"): its vertical place (the pitch word), its accidental, head shape, the
// spelling it had where it was written (diatonic step and key alteration, so a paste can re-spell it), the
// MIDI key it sounds, and its ties and glissandi. The sounding key follows from the pitch through the clef in
// force, the key signature and the accidentals written earlier in the measure.
//
// Owned by its chord (CStemChunk), which keeps its heads sorted by pitch word. Ties and glissandi are spanning
// markings owned by the staff; the note only points at them, and they clear the link before they go.

#include "symbols/CNoteBaseChunk.h"

#include <algorithm>
#include <cstdint>

namespace corv {

class CAccidentalState;
class CClefChunk;
class CLongChunkData;
class CMeasure;
class CPasteAssociations;
class CStaff;
class CPasteAssociations;
class CStemChunk;
class CTabulatureNoteChunk;
class CTabulatureStemChunk;
class CVerticalEventChunk;

class CNoteChunk : public CNoteBaseChunk {
public:
    // Parameters: 0 accidental, 1 pitch moving tied notes along, 2 pitch alone, 3 velocity, 4 head kind.
    static constexpr int kParamAccidental = 0;
    static constexpr int kParamPitch = 1;
    static constexpr int kParamPitchAlone = 2;
    static constexpr int kParamHeadKind = 4;
    static constexpr std::int32_t kHeadKindCount = 6;
    // Files from this version on hold the MIDI key byte.
    static constexpr std::uint16_t kMidiKeyVersion = 579;

    CNoteChunk(TObjectId id, std::int32_t pitch, std::uint8_t accidental);
    // For the kind factory, whose load reads the fields.
    explicit CNoteChunk(TObjectId id) : CNoteChunk(id, 0, 0) {}
    // Ties and glissandi forget the note.
    ~CNoteChunk() override;

    CDurationChunk* GetStem() const override;
    CStemChunk* GetChord() const { return m_stem; }
    // Takes only chords ("stem"); anything else detaches.
    void StoreStem(CDurationChunk* chord) override;
    // The measure of the chord's vertical event, and its staff.
    CMeasure* GetMeasure() const;
    CStaff* GetStaff() const;

    std::int32_t GetPitch() const { return m_pitch; }
    // Stores the pitch and has the chord re-sort its notes. Unless alone, the notes tied to this one on both
    // sides take the same pitch.
    void SetPitch(std::int32_t pitch, bool alone);
    bool SetPitchWithUndo(COperationRecorder* recorder, std::int32_t pitch, bool alone);
    std::uint8_t GetAccidental() const { return m_accidental; }
    void SetAccidental(std::uint8_t accidental);
    // One undo step "Insert accidental".
    bool SetAccidentalWithUndo(COperationRecorder* recorder, std::uint8_t accidental);
    // Pitch from a sounding key (NoteUndoableSetters.cpp). SetPitchFromKeyWithUndo spells the key in the key
    // signature of the note's measure and writes it through the clef in force, with the accidental the
    // alterations in force at that step need; on a percussion staff the drum map gives the step. False,
    // changing nothing, for a key outside 0..127, without a clef, or for a key the drum map does not hold.
    // The note alone: SetMidiKeyWithUndo sets the notes tied to it.
    bool SetPitchFromKeyWithUndo(std::int32_t key, COperationRecorder* recorder);
    // Whether a note of the measure's own staff under `clef` (the clef in force there) can be spelt to sound
    // the key: a clef is needed, a tablature clef takes no keys and a percussion staff only those its drum
    // map holds. What SetPitchFromKeyWithUndo checks, for callers that must refuse before they record.
    static bool CanPlaceKey(const CMeasure& measure, const CClefChunk* clef, std::int32_t key);
    // A copy of this note head in `chord` (EventPasting.cpp) with its pitch, stored velocity, head kind and
    // accidental, registered under this note's id; a pitch on a neighbouring staff the target lacks comes onto
    // the chord's own staff.
    CNoteChunk* PasteInto(CStemChunk& chord, COperationRecorder* recorder, CPasteAssociations& associations) const;
    // The note and every note its ties reach take the key: each one that does not sound it already is
    // spelt anew.
    bool SetMidiKeyWithUndo(std::int32_t key, COperationRecorder* recorder) override;
    // Gives the note back the key its stored spelling sounds (the diatonic step, altered by its own written
    // accidental or else by the stored key alteration), so that a pasted note keeps its sound under another
    // clef or key. Without a clef the note sounds its step itself
    // and nothing changes.
    bool RespellWithUndo(COperationRecorder* recorder);
    // Pastes the note into a tablature stem (TabulatureUndoableSetters.cpp): a new tablature note registered
    // under this note's id, with this velocity, on the string and fret that sound this note's key. Null when
    // refused.
    CTabulatureNoteChunk* PasteIntoTablature(CTabulatureStemChunk& stem, COperationRecorder* recorder,
                                             CPasteAssociations& associations);

    // Whether the arpeggio of the chord's vertical event reaches the note's staff step (CArpeggioChunk::CoversStep);
    // false without an arpeggio.
    bool IsCoveredByArpeggio() const;

    // 1 when the head lies left of the stem line; set by the chord layout.
    std::uint8_t GetSide() const { return m_side; }
    void SetSide(std::uint8_t side) { m_side = side; }
    // The head's place right of the chord's own x in quarter head widths: the chord's shift, and one head
    // width more for a head right of the stem line when the chord has heads left of it.
    std::int32_t GetHeadShift() const;
    // Whether this head and the other chord's head can be drawn as one: the document allows overlapping notes,
    // both chords are shorter than a whole note, not just one of them is a half note, and the pitch words are
    // equal.
    bool SharesHeadWith(const CNoteChunk& other) const;
    // The collision layout's form, for two heads it already knows to lie on one row: the same rules on the
    // values, with equal dots instead of equal pitches.
    bool CanShareHead(const CNoteChunk& other) const;
    // Quarters of a head width, set by the accidental placement.
    std::int32_t GetAccidentalColumn() const { return m_accidentalColumn; }
    void SetAccidentalColumn(std::int32_t column) { m_accidentalColumn = column; }
    // 0..5; other values are kept but draw as 0.
    std::int32_t GetHeadKind() const { return m_headKind; }
    void SetHeadKind(std::int32_t kind) { m_headKind = kind; }
    bool SetParam4WithUndo(COperationRecorder* recorder, std::int32_t kind) {
        return SetParamWithUndo(recorder, kParamHeadKind, kind);
    }

    std::int32_t GetParam(int index) const override;
    void SetParam(int index, std::int32_t value) override;

    // Spelling: the diatonic step (7 per octave, middle C 35) the clef in force gives the pitch, and the
    // alteration (-2..+2) the key and the earlier accidentals give that step. Refreshing without a clef keeps
    // what is stored.
    std::int32_t GetStep() const { return m_step; }
    std::int32_t GetKeyAlteration() const { return m_keyAlteration; }
    void RefreshStep();
    // The spelling a pasted note brings from where it was written, kept until the next pitch pass.
    void SetStoredSpelling(std::int32_t step, std::int32_t keyAlteration) {
        m_step = step;
        m_keyAlteration = static_cast<std::int8_t>(std::clamp<std::int32_t>(keyAlteration, INT8_MIN, INT8_MAX));
    }
    void RefreshKeyAlteration();
    // Both from a clef and the alteration table in force at the note.
    void RefreshSpelling(const CClefChunk* clef, const CAccidentalState& state);

    std::int32_t GetMidiKey(bool ownOnly) const override;
    // The key the pitch and accidental byte sound at the note's place (clef, key, earlier accidentals).
    std::int32_t ComputeMidiKey(std::int32_t pitch, std::uint8_t accidental) const;
    // The clef in force for the staff the pitch word names, at the chord's vertical event.
    const CClefChunk* GetClef() const;

    // Ties and glissandi: side 0 the one that ends here, 1 the one that starts here.
    CLongChunkData* GetTie(int side) const override;
    CLongChunkData* GetGliss(int side) const;
    // end set stores the tie (glissando) that ends at this note, else the one that starts here.
    void SetTieLink(CLongChunkData* tie, bool end);
    void SetGlissLink(CLongChunkData* gliss, bool end);
    // The note at the other end of the tie out (in); none without one.
    CNoteBaseChunk* GetNextTiedNote() const override;
    CNoteBaseChunk* GetPrevTiedNote() const override;

    // Ties and glissandi to the notes that follow (TieEditing.cpp).
    // FindNextSamePitch: the note of the same pitch word in the next chord along the staff, looked for in the
    // note's own voice and then in voices 0 to 3; of several, the one whose event comes first. None when the
    // chord's event is the staff's last, when that note already has a tie in, or when it lies in the bar after
    // next beyond this note's place in its bar, or later.
    CNoteChunk* FindNextSamePitch() const;
    // FindPrevSamePitch: the note of the same pitch word in a chord of the event just before this chord's, in
    // the first voice 0 to 3 that has one there; none when that note already has a tie out.
    CNoteChunk* FindPrevSamePitch() const;
    // No tie out yet, and a note to tie to.
    bool CanTieToNext() const;
    // One undo step "Insert tie": a new tie on the chord's staff from this note to the target, shown or hidden,
    // its curve below or above. None, changing nothing, when the target is no staff note or this note itself,
    // when this note already has a tie out or the target a tie in, or when either note is in no measure.
    CLongChunkData* CreateTieWithUndo(COperationRecorder* recorder, CNoteBaseChunk* target, bool hidden,
                                      bool below) override;
    // The curve goes below for a note on the middle line or lower.
    CLongChunkData* TieWithUndo(COperationRecorder* recorder, CNoteBaseChunk* target, bool hidden) override;
    // A tie to the note FindNextSamePitch finds; none when there is none.
    CLongChunkData* TieToNextWithUndo(COperationRecorder* recorder, bool hidden, bool below);
    CLongChunkData* TieToNextAutoWithUndo(COperationRecorder* recorder, bool hidden);
    // Deletes the tie out through its undoable delete; false when there is none.
    bool DeleteTieToNext(COperationRecorder* recorder);
    // The note at the same place, counted from the lowest, in the next chord of the same voice along the staff;
    // none when the next chunk of the voice is no chord or has fewer notes.
    CNoteChunk* FindGlissTarget() const;
    // No glissando out yet, and a target without a glissando in.
    bool CanGlissToNext() const;
    // One undo step "Insert glissando" from this note to FindGlissTarget's note; none when CanGlissToNext is
    // false.
    CLongChunkData* InsertGlissWithUndo(COperationRecorder* recorder);
    // Deletes the glissando out through its undoable delete; false when there is none.
    bool DeleteGlissToNext(COperationRecorder* recorder);

    // Plays the note once through the program's note auditioner: the MIDI twin's key for half the twin's
    // duration on its instrument. Nothing without a twin or an auditioner.
    void Audition() const;

    // Extent above and below the staff position and width of an accidental byte, in staff steps and quarter
    // head widths; zeros for a byte that is no accidental.
    struct TAccidentalMetrics {
        std::int32_t above = 0;
        std::int32_t below = 0;
        std::int32_t width = 0;
    };
    static TAccidentalMetrics GetAccidentalMetrics(std::uint8_t accidental);

    // Reference setters for the readers of older files: the chord's id, a tie's id (end set: the tie in).
    void SetOwnerReference(TObjectId chordId);
    void SetTieReference(TObjectId tieId, bool end);

    bool IsAnySelected() const override { return false; }
    // Drawing and boxes (ChordDrawing.cpp). The head box is a head width left (side 1) or right (side 0) of the
    // stem line `stemX` and a step up and down; an accidental adds a box left of its column, flagged
    // kBoxAccidental. Draw paints head and accidental for the head box. The handle (kind kHeadHandleKind) at the
    // head's middle moves the note to the dragged step.
    static constexpr int kBoxAccidental = 0x100;
    static constexpr std::int32_t kHeadHandleKind = 6;
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t space, std::int32_t stemX, std::int32_t offset,
                          std::vector<int>& list);
    // The accidental's x (page units, the entry's frame) for the measure's left edge `offset`.
    std::int32_t GetAccidentalX(std::int32_t space, std::int32_t offset) const;
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    // GetToolCommand5: the head kind's palette command (16568 + kind, none for a kind outside 0..5); the other
    // queries answer as the chord.
    int GetToolCommand() const override;
    int GetToolCommand2() const override;
    int GetToolCommand3() const override;
    int GetToolCommand4() const override;
    int GetToolCommand5() const override;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    void InitReferences() override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    // The chord is saved with the note.
    bool MustFindRow(int row) const override;

private:
    // The bars of this note's tie chain play anew, last first: its notes sound the chain's first key.
    void ReportTiedOnwardChanged() const;
    // The chord's vertical event, or none.
    CVerticalEventChunk* GetVerticalEvent() const;

    // The 4-byte fields first, where the base's last padding takes the first of them, then the bytes, then
    // the pointers: no padding between them (a score holds many notes). The key alteration is saved as a
    // signed byte, and the accidental state keeps it as one.
    std::int32_t m_pitch;
    std::int32_t m_accidentalColumn = 0;
    std::int32_t m_step = 0;
    std::int32_t m_headKind = 0;
    std::int8_t m_keyAlteration = 0;
    std::uint8_t m_side = 1;
    std::uint8_t m_accidental;
    CStemChunk* m_stem = nullptr;
    CLongChunkData* m_tieIn = nullptr;
    CLongChunkData* m_tieOut = nullptr;
    CLongChunkData* m_glissIn = nullptr;
    CLongChunkData* m_glissOut = nullptr;
};

// A new note head in the chord at the pitch word: its id from the recorder, recorded as an insertion and a pitch
// change when the recorder keeps a history, else made directly. Null when nothing was made (no recorder to give
// an id, a chord that is gone).
CNoteChunk* CreateNote(COperationRecorder* recorder, CStemChunk& chord, std::int32_t pitch);

}  // namespace corv
