#pragma once
// A clef ("clef"): the mapping from staff steps to pitches for everything after it on its staff until the next
// clef. A clef at position 0 starts its measure; elsewhere it changes the clef inside the measure. The
// tablature clef keeps the MIDI key of each string; the percussion and tablature clefs map no pitches.
//
// Owned by its measure.

#include <cstdint>
#include <utility>
#include <vector>

#include "model/CMeasureChunk.h"

namespace corv {

class CMeasure;
class COperationRecorder;
class CVeBaseChunk;

struct TClefState;

class CClefChunk : public CMeasureChunk {
public:
    static constexpr std::int32_t kTreble = 1;
    static constexpr std::int32_t kBass = 2;
    static constexpr std::int32_t kMezzoSoprano = 3;
    static constexpr std::int32_t kAlto = 4;
    static constexpr std::int32_t kTenor = 5;
    static constexpr std::int32_t kTrebleOctaveUp = 6;
    static constexpr std::int32_t kTrebleOctaveDown = 7;
    static constexpr std::int32_t kBassOctaveUp = 8;
    static constexpr std::int32_t kBassOctaveDown = 9;
    static constexpr std::int32_t kPercussion = 10;
    static constexpr std::int32_t kTablature = 11;
    // The diatonic index of middle C (step 0 of octave 5, the octave of MIDI key 60).
    static constexpr std::int32_t kMiddleC = 35;
    // Files from this version on store the string pitches.
    static constexpr std::uint16_t kStringPitchVersion = 585;

    explicit CClefChunk(TObjectId id);
    // The measures and columns this clef governs let go of it.
    ~CClefChunk() override;
    CClefChunk(const CClefChunk&) = delete;
    CClefChunk& operator=(const CClefChunk&) = delete;

    // What the clef governs, kept by the measures' pitch pass (CMeasure::PropagateClef): the measures it is in
    // force at the start of (`endList` false) or at the end of (true), each list sorted by the index of the
    // measures' systems, and the time columns inside measures that it governs after a clef change, in the order
    // they joined. Only CMeasure::SetStartClef / SetEndClef and CVeBaseChunk::SetClef call the add and remove
    // functions, so that every measure and column is listed by the one clef it points at.
    void AddMeasure(CMeasure* measure, bool endList);
    void RemoveMeasure(CMeasure* measure, bool endList);
    const std::vector<CMeasure*>& GetMeasures(bool endList) const { return endList ? m_endMeasures : m_startMeasures; }
    void AddEvent(CVeBaseChunk& event);
    void RemoveEvent(CVeBaseChunk& event);
    const std::vector<CVeBaseChunk*>& GetEvents() const { return m_events; }
    // Joining another measure empties the three lists (the measure's pitch pass fills them again).
    bool AttachToMeasure(IChunkMeasure& measure) override;

    // A kind outside 1..11 is taken as treble.
    std::int32_t GetClefKind() const { return m_clefKind; }
    void SetClefKind(std::int32_t kind);
    static bool IsValidKind(std::int32_t kind) { return kind >= kTreble && kind <= kTablature; }
    // The staff step (0x8000 the bottom line) at which middle C sits; 0 for the percussion and tablature clefs.
    static std::int32_t ReferenceStep(std::int32_t kind);

    // Staff steps to diatonic indexes (step in octave + 7 x octave) and back.
    std::int32_t StaffStepToDiatonic(std::int32_t step) const;
    std::int32_t DiatonicToStaffStep(std::int32_t stepInOctave, std::int32_t octave) const;

    // Tablature strings, 0 the string of the bottom line. A string past the stored array answers the default
    // tuning for the measure's line count; setting a string grows the array with zeros.
    std::int32_t GetStringPitch(int string) const;
    void SetStringPitch(int string, std::int32_t key) { SetStringPitchIn(m_stringPitches, string, key); }
    const std::vector<std::int32_t>& GetStringPitches() const { return m_stringPitches; }
    void SetStringPitches(std::vector<std::int32_t> keys) { m_stringPitches = std::move(keys); }
    // Sets entry `string` of the array, growing it with zeros; a string the record cannot count (outside
    // 0..255) changes nothing.
    static void SetStringPitchIn(std::vector<std::int32_t>& keys, int string, std::int32_t key);

    // Undoable forms (ClefUndoableSetters.cpp): with a recorder that keeps a history each records its operation,
    // otherwise the change is made directly. SetClefWithUndo answers false when it made the change directly.
    bool SetClefWithUndo(COperationRecorder* recorder, std::int32_t kind);
    bool SetStringPitchWithUndo(COperationRecorder* recorder, int string, std::int32_t key);
    // Deletes the clef in one undo step "Delete clef" (COpClefDel), or directly without a history.
    bool Delete(COperationRecorder* recorder) override;
    // A clef of this kind, hidden flag and string pitches at the position plus the offset, kept within the
    // target bar, inserted so that the staff is spelled afresh (MeasureChunkInsertion.cpp).
    CMeasureChunk* Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                         std::int32_t offset) const;
    // 52, 57, 62, 67, 71, 76 for a six-line staff, an octave lower for any other; 0 past string 5.
    static std::int32_t DefaultStringPitch(std::int32_t lineCount, int string);

    // Page units: 7/4 staff space for a small clef, 7/2 otherwise.
    static std::int32_t GetWidth(std::int32_t staffSpace, bool small) { return staffSpace * 7 / (small ? 4 : 2); }

    // Drawing and box (SignDrawing.cpp). A clef at the start of a line (flag kBoxLineStart) is laid out there by
    // its measure at full size; a clef at position 0 of a measure that starts its line (kBoxMeasureAtLineStart)
    // gets no box of its own; any other clef is small, at its position. The box reaches a step beyond a
    // five-line staff. The handle (kind kClefHandleKind, not at a line start) moves the clef; a mid-measure clef
    // stays after position 0.
    static constexpr std::int32_t kClefHandleKind = 1;
    // The staff step of the kind's glyph (a kind outside 1..11 as treble).
    static std::int32_t GlyphStep(std::int32_t kind);
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                          int flags) override;
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;

    bool UpdateMarked() override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    // Tells every measure and column that points at this clef to point at none.
    void LetGoOfGoverned();

    std::int32_t m_clefKind = kTreble;       // first: it takes the four bytes after the base's last field
    std::vector<CMeasure*> m_startMeasures;  // not owned
    std::vector<CMeasure*> m_endMeasures;    // not owned
    std::vector<CVeBaseChunk*> m_events;     // not owned
    std::vector<std::int32_t> m_stringPitches;
};

// Records the insertion of a clef at the position of the measure under the id (COpClefIns), or makes it directly
// without a history: of kind 1, or with the kind, hidden flag and string pitches of `state`. Answers the new clef,
// null when the measure refused it.
CClefChunk* InsertClef(COperationRecorder* recorder, CMeasure& measure, std::int32_t position, TObjectId id,
                       const TClefState* state = nullptr);

}  // namespace corv
