#pragma once
// A time signature: the metre of a run of consecutive systems of one part. Each governed system refers to it as
// the signature in force, and the signature keeps the list of those systems sorted by system index. The first
// system of the list owns it: the signature's record follows that system's measures, and the signature lives
// until its last system leaves it.

#include <cstdint>
#include <utility>
#include <vector>

#include "model/CChunk.h"

namespace corv {

class COperationRecorder;
class CMeasure;
class CPasteAssociations;
class CSystem;

class CTimeSignatureChunk : public CChunk {
public:
    static constexpr std::int32_t kWholeNote = 0x2A000;  // ticks
    // Bounds a stored signature must keep; anything else in a file is damage. No metre in use comes near
    // them, and a bar of 255 whole notes still fits a 32-bit tick count.
    static constexpr std::int32_t kMaxNumerator = 255;
    static constexpr std::int32_t kMaxDenominator = 255;

    explicit CTimeSignatureChunk(TObjectId id);
    ~CTimeSignatureChunk() override;

    std::int32_t GetNumerator() const { return m_numerator; }
    // 0 stands for a symbol: 4/0 is common time, 2/0 cut time.
    std::int32_t GetDenominator() const { return m_denominator; }
    bool HasCourtesy() const { return m_courtesy; }
    void SetSignature(std::int32_t numerator, std::int32_t denominator, bool courtesy);
    // Undoable forms (SignatureUndoableSetters.cpp). DeleteWithUndo removes an owned signature: the systems it
    // governed fall back to the one in force before it.
    bool SetSignatureWithUndo(COperationRecorder* recorder, std::int32_t numerator, std::int32_t denominator,
                              bool courtesy);
    bool DeleteWithUndo(COperationRecorder* recorder);
    // This signature's values on the target system: on the signature it starts already, else on a new one with
    // a fresh id; registered under this signature's id. Null without a recorder or when the insertion failed.
    CTimeSignatureChunk* Paste(CSystem& target, COperationRecorder* recorder, CPasteAssociations& associations) const;
    // The hidden flag in its own undo step "Change chunk visibility" (UndoableSetters.cpp).
    bool SetHiddenWithUndo(COperationRecorder* recorder, bool hidden);
    // Drawing and box (SignDrawing.cpp): a box two units wide a step beyond a five-line staff; its value is 1 on
    // a tablature staff, where the signature is drawn small and only as the "Print note values" preference says.
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t unit, std::vector<int>& list,
                          bool tablature);
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    // Whether a file may hold the pair.
    static bool IsValidSignature(std::int32_t numerator, std::int32_t denominator);

    // Ticks of one bar: numerator x 0x2A000 / denominator, a whole note for a symbol. Computed in 64 bits.
    std::int32_t GetMeasureLength() const;
    std::int32_t GetBeatLength() const;
    // The denominator, or the numerator for a symbol (common time reads as 4/4, cut time as 2/2).
    std::int32_t GetEffectiveDenominator() const;
    std::pair<std::int32_t, std::int32_t> GetFraction() const { return {m_numerator, GetEffectiveDenominator()}; }

    // Governed systems, sorted by index.
    const std::vector<CSystem*>& GetSystems() const { return m_systems; }
    bool IsFirstSystem(const CSystem* system) const { return !m_systems.empty() && m_systems.front() == system; }
    // Whether the signature starts at the measure's system (false for a measure outside a system).
    bool IsFirstMeasure(const CMeasure& measure) const;
    // The system takes this signature as the one in force and joins the list.
    void AddSystem(CSystem* system, bool sort);
    // The measure's bar takes this signature: AddSystem of the measure's system, kept sorted.
    void AddMeasure(CMeasure& measure);
    // The system drops the signature and leaves the list; with deleteWhenEmpty the signature deletes itself
    // when no system is left (the caller must not touch it afterwards).
    void RemoveSystem(CSystem* system, bool deleteWhenEmpty);
    void SortSystems();

    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    void AfterLoad() override { SortSystems(); }
    // The first governed system that still refers to it.
    CScoreObject* GetOwner() const override;
    // Only when the stored numerator and denominator can be a time signature; a refused signature stays
    // unlinked and the load deletes it.
    bool IsLoadedValid() const { return m_loadedValid; }

private:
    std::vector<CSystem*> m_systems;
    bool m_courtesy = true;
    std::int32_t m_numerator = 4;
    std::int32_t m_denominator = 0;
    bool m_loadedValid = true;
};

// Gives the system a time signature of its own under `id` (from the recorder's id counter), governing it and
// the later systems that shared its previous one; answers it, or null when the system owns one already.
CTimeSignatureChunk* InsertTimeSignature(COperationRecorder* recorder, TObjectId id, CSystem& system);

}  // namespace corv
