#pragma once
// Sustain-pedal marks: the pedal-down sign (pedal kind 1) and the pedal-up asterisk (any other kind), written
// below a staff. Each produces controller-64 events for the four voices of its staff.
//
// A staff of a grand-staff group shares its pedal marks with the other staves of the group: a pedal mark
// ("pedl", CPedalChunk) keeps a visiting copy ("pdv~", CVisitingPedalChunk) at the same position in the same
// system's measure of every other staff of the group, so that the pedal reaches their MIDI tracks too. Copies
// are derived: made by RefreshVisitingPedals, never saved, deleted with their pedal mark.
//
// A pedal mark is owned by its measure; a copy by the measure it visits, and listed by its pedal mark.

#include <cstdint>
#include <vector>

#include "model/IControlChange.h"
#include "symbols/CSimpleMeasureChunk.h"

namespace corv {

class CMeasure;
class CStaff;
class CVisitingPedalChunk;

class CPedalBaseChunk : public CSimpleMeasureChunk, public IControlChange {
public:
    static constexpr std::int32_t kPedalUp = 0;
    static constexpr std::int32_t kPedalDown = 1;
    // Own staff, seven steps below the bottom line.
    static constexpr std::uint32_t kPedalStaffPosition = 0x87FF900;
    static constexpr std::int32_t kSustainController = 64;

    CPedalBaseChunk(TKindCode kind, TObjectId id);

    bool IsPedalDown() const { return GetSymbolNumber() == kPedalDown; }
    void SetPedalKind(std::int32_t pedalKind) { SetNumber(pedalKind); }

    // Pedal down: a release and a press for each voice; pedal up: a release for each voice.
    int GetEventCount() const override { return IsPedalDown() ? 8 : 4; }
    int GetEventVoice(int index) const override { return (IsPedalDown() ? index / 2 : index) % 4; }
    std::int32_t GetController(int) const override { return kSustainController; }
    std::int32_t GetEventValue(int index) const override { return IsPedalDown() && index % 2 == 1 ? 127 : 0; }
    bool SetValueWithUndo(COperationRecorder*, std::int32_t) override { return false; }
    std::int32_t GetTimeOffset() const override { return CMeasureChunk::GetTimeOffset(); }
    // A pedal mark moves itself; a visiting copy moves the pedal mark it stands for.
    bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) override;

    void RecalcWidth() override { SetWidth(IsPedalDown() ? 3 : 2); }
};

class CPedalChunk : public CPedalBaseChunk {
public:
    static constexpr int kPedalDownCommand = 16532;
    static constexpr int kPedalUpCommand = 16533;

    explicit CPedalChunk(TObjectId id);
    // Detaches and deletes every visiting copy.
    ~CPedalChunk() override;

    int GetToolCommand() const override { return IsPedalDown() ? kPedalDownCommand : kPedalUpCommand; }
    bool MatchesFilter(int filter, int tool, int options) const override;

    // Both refresh the copies.
    bool AttachToMeasure(IChunkMeasure& measure) override;
    void SetPosition(std::int32_t position) override;

    // Drops copies outside the pedal's grand-staff group or system, moves the rest to the pedal's position and
    // makes the missing ones. Without a measure every copy goes.
    void RefreshVisitingPedals();
    // The copy visiting `staff`, or null.
    CVisitingPedalChunk* FindVisitingPedal(const CStaff* staff) const;
    const std::vector<CVisitingPedalChunk*>& GetVisitingPedals() const { return m_visitors; }
    // A copy on its way out takes itself off the list.
    void ForgetVisitingPedal(CVisitingPedalChunk* copy);

private:
    // A new copy in the measure (another staff's measure of the pedal's system).
    void CreateVisitingPedal(CMeasure& target);
    void DeleteVisitingPedal(CVisitingPedalChunk* copy);

    std::vector<CVisitingPedalChunk*> m_visitors;
};

class CVisitingPedalChunk : public CPedalBaseChunk {
public:
    CVisitingPedalChunk(TObjectId id, CPedalChunk* owner);
    // Takes itself off its owner's list.
    ~CVisitingPedalChunk() override;

    CPedalChunk* GetOwnerPedal() const { return m_owner; }
    void ClearOwner() { m_owner = nullptr; }

    int GetToolCommand() const override { return 0; }
    void RecalcWidth() override {}
    // The pedal mark it copies lays out; the copy adds no box.
    void BuildLayoutBoxes(CLayoutBoxPool&, std::int32_t, std::int32_t, std::vector<int>&, int) override {}
    // A copy goes only with its pedal mark.
    bool Delete(COperationRecorder*) override { return false; }
    // Never written: the pedal mark stands for it in the file.
    void Save(CDizWriteStream&, bool) override {}

private:
    CPedalChunk* m_owner;
};

}  // namespace corv
