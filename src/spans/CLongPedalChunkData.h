#pragma once
// Pedal lines ("ped-"): a bracket under the staff held together by pedal steps ("ped^") instead of two
// anchors. The first step presses the sustain pedal, every inner step releases and presses it again, the last
// releases it; each step sends those controller events on the four voices of its staff. Kind 8 notches the
// bracket at every inner step, kind 7 draws it plain.
//
// Record body after the base fields: kind (u16), base position (i32), height (i32), the steps' ids (id list).

#include <cstdint>
#include <vector>

#include "model/CLongChunkEnd.h"
#include "model/IControlChange.h"
#include "spans/CAnchoredSpanData.h"

namespace corv {

class CLongPedalChunkData;
class CLongPedalStepVisitingChunk;

// A pedal step: a measure chunk of its line, saved with its measure. Draws nothing itself.
class CLongPedalStepChunk : public CLongChunkEnd, public IControlChange {
public:
    static constexpr int kSustainController = 64;

    explicit CLongPedalStepChunk(TObjectId id);
    // Leaves its line (the anchor base cannot: by then the step is no longer a step) and deletes its copies.
    ~CLongPedalStepChunk() override;
    CLongPedalStepChunk(const CLongPedalStepChunk&) = delete;
    CLongPedalStepChunk& operator=(const CLongPedalStepChunk&) = delete;

    CLongPedalChunkData* GetLine() const;
    // Hands the step its line, or none; then its controller events and its copies' are made again in their
    // measures' MIDI twins (ReportControllersChanged).
    void SetData(CLongPedalChunkData* line);
    // The step's place in its line decides its events: when it changed, the step and its copies tell their
    // measures, whose MIDI twins then send the events again.
    void ReportControllersChanged();
    // First step: 8 events (0 then 127 per voice); inner step: 12 (0, 0, 127 per voice); last step: 4 (0 per
    // voice); a step of no line: none. The only step of a line counts as its first.
    int GetEventCount() const override;
    int GetEventVoice(int i) const override;
    std::int32_t GetController(int) const override { return kSustainController; }
    std::int32_t GetEventValue(int i) const override;
    // A step's events all sound at the step; their values follow from its place in the line.
    bool SetValueWithUndo(COperationRecorder*, std::int32_t) override { return false; }
    std::int32_t GetTimeOffset() const override { return CLongChunkEnd::GetTimeOffset(); }
    bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) override {
        return MoveToTimePositionWithUndo(recorder, system, time);
    }

    // Both bring the copies up to date.
    bool AttachToMeasure(IChunkMeasure& measure) override;
    void SetPosition(std::int32_t position) override;
    // The copies on the other staves of the step's grand-staff group: copies outside the group or the step's bar
    // go, the rest take the step's position, and the missing ones are made. Without a measure every copy goes.
    void UpdateCopies();
    const std::vector<CLongPedalStepVisitingChunk*>& GetCopies() const { return m_copies; }
    // A copy on its way out takes itself off the list.
    void ForgetCopy(CLongPedalStepVisitingChunk* copy);

    // Drag handles at the step's x in a bar whose left edge lies at `barX` in the staff entry: a first or last
    // step has one at the line's base position (kind 3: step and base) and one at its top (kind 5: step and
    // height), an inner step one halfway up (kind 1: the step only). The line's piece asks for them.
    static constexpr std::int32_t kHandleMovesStep = 0x1;
    static constexpr std::int32_t kHandleMovesBase = 0x2;
    static constexpr std::int32_t kHandleMovesHeight = 0x4;
    void CreateDragHandlesAt(CDragHandlePool& pool, std::vector<int>& handles, const CLayoutBox& box,
                             std::int32_t barX);
    // Reads the kind as bits: the base follows y, or the height follows y's distance from the base, and the step
    // moves to x (from the staff entry's left edge) less the handle's x offset.
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    bool KeepsXInOwnMeasure() const override { return true; }
    void SetAssociatedHighlight(bool on) override;
    // Unlike an anchor, a step goes alone: it leaves its line first (CLongChunkData::Deassociate), then it is
    // deleted as a plain symbol of its measure.
    bool Delete(COperationRecorder* recorder) override;

private:
    enum class Role { None, First, Inner, Last };
    Role GetRole() const;
    void DeleteCopy(CLongPedalStepVisitingChunk* copy);

    std::vector<CLongPedalStepVisitingChunk*> m_copies;
};

// "lpv~": the unsaved copy of a pedal step on another staff of its grand-staff group. It sends the step's
// controller events on its own staff and is never saved nor edited by itself.
class CLongPedalStepVisitingChunk : public CMeasureChunk, public IControlChange {
public:
    explicit CLongPedalStepVisitingChunk(CLongPedalStepChunk* step);
    // Takes itself off its step's list.
    ~CLongPedalStepVisitingChunk() override;
    CLongPedalStepVisitingChunk(const CLongPedalStepVisitingChunk&) = delete;
    CLongPedalStepVisitingChunk& operator=(const CLongPedalStepVisitingChunk&) = delete;

    CLongPedalStepChunk* GetStep() const { return m_step; }
    void ClearStep() { m_step = nullptr; }

    // The step's events; none once the step is gone.
    int GetEventCount() const override { return m_step ? m_step->GetEventCount() : 0; }
    int GetEventVoice(int i) const override { return m_step ? m_step->GetEventVoice(i) : 0; }
    std::int32_t GetController(int i) const override { return m_step ? m_step->GetController(i) : 0; }
    std::int32_t GetEventValue(int i) const override { return m_step ? m_step->GetEventValue(i) : 0; }
    bool SetValueWithUndo(COperationRecorder* recorder, std::int32_t value) override {
        return m_step && m_step->SetValueWithUndo(recorder, value);
    }
    std::int32_t GetTimeOffset() const override { return m_step ? m_step->GetTimeOffset() : 0; }
    bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) override {
        return m_step && m_step->MoveToTimeWithUndo(recorder, system, time);
    }

    // A copy goes only with its step.
    bool Delete(COperationRecorder*) override { return false; }
    // Never written: the step stands for it in the file.
    void Save(CDizWriteStream&, bool) override {}

private:
    CLongPedalStepChunk* m_step;
};

// The piece of a bar: it knows the steps that lie in its bar, to draw their notches.
class CLongPedalChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    int GetVoice() const override { return -1; }
    const std::vector<CLongPedalStepChunk*>& GetSteps() const { return m_steps; }
    void ClearSteps() { m_steps.clear(); }
    void AddStep(CLongPedalStepChunk& step) { m_steps.push_back(&step); }
    void ForgetStep(const CLongPedalStepChunk& step) { std::erase(m_steps, &step); }
    // Kind 7: a plain bracket; other kinds a notch at each inner step of the bar.
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // From the base position up the line's height, from the first step to past the last.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t space) const override;
    bool BoxTakesStartExtension() const override { return false; }
    // The handles of the steps in the piece's bar.
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    bool IsFamilyTool(int tool) const override { return tool == kPedalTool || tool == kPedalNotchTool; }
    // The common rule, but the notched-pedal tool acts only on a notched line and the filter for texts does not
    // ask pedal lines.
    bool MatchesFilter(int filter, int tool, int options) const override;

    static constexpr int kPedalNotchTool = 16534;
    static constexpr int kPedalTool = 16535;

private:
    std::vector<CLongPedalStepChunk*> m_steps;  // owned by their measures
};

class CLongPedalChunkData : public CAnchoredSpanData {
public:
    static constexpr int kPlain = 7;
    static constexpr int kNotched = 8;
    static constexpr std::int32_t kDefaultBasePosition = 0x87FF000;  // 16 steps below the bottom line
    static constexpr std::int32_t kDefaultHeight = 2304;             // nine steps

    explicit CLongPedalChunkData(TObjectId id);
    // The steps forget the line.
    ~CLongPedalChunkData() override;

    int GetSubtype() const override { return m_kind; }
    void SetSubtype(int kind) { m_kind = kind; }
    void InitSubtype(int subtype) override { SetSubtype(subtype); }
    std::int32_t GetBasePitch() const override { return m_basePosition; }
    void SetBasePitch(std::int32_t position) override { m_basePosition = position; }
    // The height of the hooks above the base position.
    std::int32_t GetProperty0() const override { return m_height; }
    void SetProperty0(std::int32_t height) override { m_height = height; }
    // Tool 16535 for a plain line, else 16534.
    int GetToolCommand() const { return m_kind == kPlain ? 16535 : 16534; }

    // The steps in bar order, and by position within a bar.
    const std::vector<CLongPedalStepChunk*>& GetSteps() const { return m_steps; }
    // Adds the step in its place and hands it the line. Every step's events follow its new place.
    void AddStep(CLongPedalStepChunk& step);
    // The step forgets the line and leaves the list. Every step's events follow its new place.
    void RemoveStep(CLongPedalStepChunk& step);
    // The same for a step that is being deleted, without a word to the MIDI twin: its measure may be going
    // too, and a step taken out by an edit has left its measure first.
    void ForgetDeletedStep(CLongPedalStepChunk& step);
    // A step of no other line joins (AddStep), a step of this line leaves (RemoveStep); the pieces are rebuilt.
    // The step stays in its measure either way.
    bool AssociateChunk(CChunk& chunk, int place) override;
    bool DeassociateChunk(CChunk& chunk) override;
    // The same in the caller's edit (COpLongChunkAssociate, COpLongChunkDeassociate); without a history the
    // change is made at once.
    bool AssociateWithUndo(COperationRecorder* recorder, CLongPedalStepChunk& step) {
        return Associate(recorder, step);
    }
    bool DeassociateWithUndo(COperationRecorder* recorder, CLongPedalStepChunk& step) {
        return Deassociate(recorder, step);
    }
    // A new step at the position of the measure, under a new id from the recorder, that joins the line; null,
    // associating nothing, when the step could not be made.
    CLongPedalStepChunk* CreateStepWithUndo(COperationRecorder& recorder, CMeasure& measure, std::int32_t position);
    // A new line of the kind on the start measure's staff (COpLongChunkCreate) with a step at each place; null
    // when the staff refused it.
    static CLongPedalChunkData* CreateLongPedalWithUndo(COperationRecorder& recorder, int kind, CMeasure& startMeasure,
                                                        std::int32_t startPosition, CMeasure& endMeasure,
                                                        std::int32_t endPosition);

    bool IsComplete() const override { return m_steps.size() >= 2; }
    std::vector<CLongChunkEnd*> GetEnds() const override { return {m_steps.begin(), m_steps.end()}; }
    void TakeEnd(CLongChunkEnd& end) override;
    // "Delete pedal".
    int GetDeleteUndoName() const override { return 44132; }
    // Steps join through AddStep, never as anchors.
    void AttachAnchor(CLongChunkEnd&) override {}
    void DetachAnchor(CLongChunkEnd& anchor) override;
    void LinkByKind(CScoreObject* object) override;
    // One piece per bar from the first step's bar to the last's, the steps sorted first: a load links them
    // before their measures know their staff.
    void RebuildPieces() override;
    // Pieces and lengths as every marking's, from the first step to the last; then every piece lists the steps
    // of its bar.
    void LayoutPieces() override;
    void CollectMembers(std::vector<CScoreObject*>& list) const override;
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;
    const CMeasureChunk* FirstEnd() const override { return m_steps.empty() ? nullptr : m_steps.front(); }
    const CMeasureChunk* LastEnd() const override { return m_steps.empty() ? nullptr : m_steps.back(); }

private:
    void SortSteps();
    // Every step but the one given tells its measure that its events may have changed.
    void ReportStepsOtherThan(const CLongPedalStepChunk* step) const;

    int m_kind = kNotched;
    std::int32_t m_basePosition = kDefaultBasePosition;
    std::int32_t m_height = kDefaultHeight;
    std::vector<CLongPedalStepChunk*> m_steps;  // owned by their measures
};

}  // namespace corv
