#pragma once
// A key signature: the key in force for a run of consecutive measures of one staff. Each governed measure
// refers to it, and the signature keeps the list of those measures sorted by system index. The first measure
// of the list owns it (its record follows that measure's symbols); the signature lives until its last measure
// leaves it.

#include <array>
#include <cstdint>
#include <vector>

#include "model/CChunk.h"

namespace corv {

class CAccidentalState;
class CClefChunk;
class CMeasure;
class COperationRecorder;
class CPasteAssociations;

class CKeySignatureChunk : public CChunk {
public:
    static constexpr std::uint8_t kSharps = 0x80;
    static constexpr std::uint8_t kFlats = 0x20;
    static constexpr std::uint8_t kMaxCount = 7;

    explicit CKeySignatureChunk(TObjectId id);
    ~CKeySignatureChunk() override;

    std::uint8_t GetKeyKind() const { return m_keyKind; }
    std::uint8_t GetCount() const { return m_count; }
    bool HasCourtesy() const { return m_courtesy; }
    // A signature has no voices: the kind does not matter, only whether it is selected.
    bool IsSelectedOfKind(TKindCode) const { return IsSelected(); }
    void SetKey(std::uint8_t count, std::uint8_t kind, bool courtesy);
    // Undoable forms (SignatureUndoableSetters.cpp). DeleteWithUndo removes an owned signature: the measures it
    // governed fall back to the one in force before it.
    bool SetKeyWithUndo(COperationRecorder* recorder, std::uint8_t count, std::uint8_t kind, bool courtesy);
    bool DeleteWithUndo(COperationRecorder* recorder);
    // This key's values on the target: on the signature the target starts already, else on a new one with a
    // fresh id; registered under this signature's id. Null without a recorder or when the insertion failed.
    CKeySignatureChunk* Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations) const;
    // Seeds every octave of the state with this key's sharps or flats.
    void ApplyToAccidentalState(CAccidentalState& state) const;
    // A new signature of the id starting at the measure, with no accidentals until the caller gives it its
    // values; the staff's later measures up to its next own key follow it. None when the measure starts a key
    // already or has no staff.
    static CKeySignatureChunk* InsertAt(CMeasure& measure, TObjectId id);
    // One undo step "Change key signature": the values and the shown state are recorded as they are (so that
    // undoing gives them back to the re-inserted signature), then the signature is removed.
    bool Delete(COperationRecorder* recorder) override;

    // The hidden flag in its own undo step "Change chunk visibility" (UndoableSetters.cpp).
    bool SetHiddenWithUndo(COperationRecorder* recorder, bool hidden);

    // Naturals that cancel the previous key on the staff: none without one; all of its accidentals when it
    // is of the other kind; else what it has more than this key.
    int GetCancelCount() const;
    // Page units: 0 with cancels asked when the previous key is the same; otherwise a unit per accidental
    // (and per cancel when asked) and half a unit.
    std::int32_t GetWidth(std::int32_t unit, bool withCancels) const;
    // The staff steps above the bottom line at which a key's seven accidentals stand under a clef, in the
    // order they are added; all 0 for the percussion and tablature clefs, a kind outside the table as treble.
    static std::array<std::int32_t, kMaxCount> AccidentalSteps(std::int32_t clefKind, bool flats);

    // Drawing and box (SignDrawing.cpp). The box is GetWidth wide (without cancels at a line start, flag 1) and
    // reaches a step beyond a five-line staff; a zero width makes no box. The box's extra value is the clef in
    // force where it is drawn. Draw paints the accidentals under that clef (nothing under the percussion and
    // tablature clefs), after the naturals cancelling the previous key when not at a line start.
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t unit, std::vector<int>& list, int flags,
                          const CClefChunk* clef);
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    // The naturals' steps (above the bottom line) drawn for a key following the previous one under a clef.
    std::vector<std::int32_t> GetCancelSteps(std::int32_t clefKind) const;

    CKeySignatureChunk* GetNext() const { return m_next; }
    CKeySignatureChunk* GetPrevious() const { return m_previous; }
    // Links the two neighbours on the staff both ways (either may be null).
    static void LinkNeighbours(CKeySignatureChunk* previous, CKeySignatureChunk* next);

    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }
    CMeasure* GetFirstMeasure() const { return m_measures.empty() ? nullptr : m_measures.front(); }
    // The measure takes this signature as its key and joins the list, which is re-sorted.
    void AddMeasure(CMeasure* measure);
    // Appends without sorting or telling the measure: the load's linking, sorted in AfterLoad.
    void AppendLoadedMeasure(CMeasure* measure) { m_measures.push_back(measure); }
    // The measure drops the signature and leaves the list; with deleteWhenEmpty the signature appends itself
    // to `deleted` (when given) and deletes itself when no measure is left.
    void RemoveMeasure(CMeasure* measure, bool deleteWhenEmpty, std::vector<CScoreObject*>* deleted);
    void SortMeasures();

    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    void AfterLoad() override { SortMeasures(); }
    CScoreObject* GetOwner() const override;

private:
    // The staff of the first governed measure re-chains its keys and recomputes its pitches.
    static void RelinkStaffOf(CMeasure& measure);

    std::vector<CMeasure*> m_measures;
    std::uint8_t m_keyKind = 0;
    std::uint8_t m_count = 0;
    bool m_courtesy = false;
    CKeySignatureChunk* m_next = nullptr;
    CKeySignatureChunk* m_previous = nullptr;
};

// Gives the measure a key signature of its own under `id` (from the recorder's id counter), governing it and
// the later measures that shared its previous one; answers it, or null when the measure owns one already.
CKeySignatureChunk* InsertKeySignature(COperationRecorder* recorder, TObjectId id, CMeasure& measure);

}  // namespace corv
