#pragma once
// A note head on a tablature staff ("tnot"): instead of a staff position it carries a string (0 the string of
// the bottom line) and a fret, and it sounds the open pitch of its string plus the fret. It keeps the velocity
// and the cached MIDI key of every note head, and the fret-entry state the editor sets while the user types
// fret digits.
//
// Owned by its tablature stem (CTabulatureStemChunk), which keeps its notes in the order they were added.

#include <cstdint>

#include "symbols/CNoteBaseChunk.h"

namespace corv {

class CMeasure;
class CPasteAssociations;
class CScorePainter;
class CStemChunk;
class CTabulatureStemChunk;

class CTabulatureNoteChunk : public CNoteBaseChunk {
public:
    // Parameters beyond the note head's: 5 the fret, 6 the string.
    static constexpr int kParamFret = 5;
    static constexpr int kParamString = 6;
    static constexpr std::int32_t kMaxFret = 99;
    // Files from this version on hold the velocity and MIDI key bytes.
    static constexpr std::uint16_t kVelocityVersion = 579;
    // Fret entry: 0 none; 1 just focused (the next digit replaces the fret); 2 typing (the next digit appends).
    static constexpr std::int32_t kEntryFocused = 1;
    static constexpr std::int32_t kEntryTyping = 2;
    // The handle kind of the drag to a neighbouring string.
    static constexpr std::int32_t kStringHandleKind = 6;

    explicit CTabulatureNoteChunk(TObjectId id);

    CDurationChunk* GetStem() const override;
    CTabulatureStemChunk* GetTabStem() const { return m_stem; }
    // Takes only tablature stems ("tstm"); anything else detaches.
    void StoreStem(CDurationChunk* chord) override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    CMeasure* GetMeasure() const;

    std::int32_t GetString() const { return m_string; }
    std::int32_t GetFret() const { return m_fret; }
    std::int32_t GetEntryState() const { return m_entryState; }
    void SetEntryState(std::int32_t state) { m_entryState = state; }

    // 5 fret, 6 string, others the note head's. Setting string or fret refreshes the cached key and has the
    // vertical event refresh its pitches.
    std::int32_t GetParam(int index) const override;
    void SetParam(int index, std::int32_t value) override;

    // The open pitch of the string plus the fret, from the stem's measure (the default six-string tuning
    // without one).
    std::int32_t GetMidiKey(bool ownOnly) const override;
    // Moves the note to the string (and fret) that sounds `key`: the string stays while 0 <= key - open <= 24,
    // else the nearest string below (above) whose open pitch lies within 24 below the key. Nothing changes
    // when no string fits or the key is outside 0..127; false then.
    bool PlaceKeyOnStringWithUndo(std::int32_t key, COperationRecorder* recorder);
    // Places the key as above, then the vertical event re-fingers all its tablature notes, also when no string
    // took the key. False when the key lies outside 0..127 or the fingering was refused.
    bool SetMidiKeyWithUndo(std::int32_t key, COperationRecorder* recorder) override;
    // Fret entry, each one unnamed undo step: a digit replaces the fret in fresh entry, else it is appended
    // ((fret x 10 + digit) mod 100); RemoveFretDigit drops the last digit.
    bool TypeFretDigit(COperationRecorder* recorder, int digit);
    bool RemoveFretDigit(COperationRecorder* recorder);

    // The drag of the note's handle to a neighbouring string (DragHandle with the handle of kind 6, whose new
    // staff step is `step`): more than one step up moves the note to the string above, two steps or more down
    // to the string below; the fret follows so that the pitch stays. A note of the same stem on the target
    // string swaps with it. Nothing happens when a fret would leave 0..99 or no string is there.
    bool MoveToStringWithUndo(COperationRecorder* recorder, std::int32_t step);
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;

    // Deletes the note in one undo step "Delete notehead"; the last note of its stem takes the stem with it
    // (or the whole vertical event when the stem is its only voice).
    bool Delete(COperationRecorder* recorder) override;
    // Moves the note to voice slot voice mod 2 in one undo step "Change voice": the whole stem when it holds
    // only this note and the slot is free, else into the tablature stem there (made when the slot is empty).
    // False when the slot holds anything else or nothing changes.
    bool SetVoiceWithUndo(COperationRecorder* recorder, int voice) override;

    // Pastes: into a tablature stem a note on the same string with the same fret; into a chord a note at the
    // bottom line of its staff that takes this note's key. Both register the copy under this note's id.
    CTabulatureNoteChunk* PasteInto(CTabulatureStemChunk& stem, COperationRecorder* recorder,
                                    CPasteAssociations& associations);
    CNoteBaseChunk* PasteIntoChord(CStemChunk& chord, COperationRecorder* recorder, CPasteAssociations& associations);

    // Draws the fret number on the string's line at box x (page units), framed while in fret entry. Nothing
    // without a layout box position given (boxX < 0 draws nothing).
    void Draw(CScorePainter& painter, std::int32_t boxX, int flags) const;

    bool IsAnySelected() const override { return false; }
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    void InitReferences() override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    // The stem is saved with the note.
    bool MustFindRow(int row) const override;

private:
    CTabulatureStemChunk* m_stem = nullptr;
    std::int32_t m_string = 0;
    std::int32_t m_fret = 0;
    std::int32_t m_entryState = 0;
};

// A new tablature note on `string` of the stem: its id from the recorder, recorded as an insertion and a string
// change when the recorder keeps a history, else made directly. Null when nothing was made.
CTabulatureNoteChunk* CreateTabulatureNote(COperationRecorder* recorder, CTabulatureStemChunk& stem,
                                           std::int32_t string);
// The same on the string of a pitch word's line: ((step - bottom step) / 2), from the low 16 bits of both.
CTabulatureNoteChunk* CreateTabulatureNoteAtStep(COperationRecorder* recorder, CTabulatureStemChunk& stem,
                                                 std::int32_t pitch);

}  // namespace corv
