#pragma once
// Stand-ins for the symbol families that have no class of their own yet, so the bases they build on can be
// tested through real measures and real files: a tuplet-like spanning marking ("tup-" with anchors "tup[" and
// "tup]" and pieces "tup~") that keeps its members and its ratio, and a chord-like duration chunk ("stem")
// whose heights, stem, grace flag and ties a test sets by hand.

#include <cstdint>
#include <functional>
#include <vector>

#include "model/CKindFactory.h"
#include "model/CLongChunk.h"
#include "model/CLongChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/ITuplet.h"

namespace corv {
class CPart;
class CVerticalEventChunk;
}  // namespace corv

namespace corv::test {

class CTestSpanData;

class CTestSpanPiece : public CLongChunk {
public:
    CTestSpanPiece(CTestSpanData& data, bool starts, bool ends);
    ~CTestSpanPiece() override;

    TObjectId GetId() const override;
    CLongChunkData* GetData() const override;
    bool StartsHere() const override { return m_starts; }
    bool EndsHere() const override { return m_ends; }
    std::int32_t GetHandleY() const override { return 0; }
    const CLongChunkData* GetExtentData() const override { return GetData(); }
    // The data object forgets the piece before deleting it.
    void Forget() { m_data = nullptr; }

private:
    CTestSpanData* m_data;
    bool m_starts;
    bool m_ends;
};

// Record body after the base fields: voice (signed byte), normal count and actual count (16 bits each).
class CTestSpanData : public CLongChunkData, public ITuplet {
public:
    static constexpr std::int32_t kStartExtension = 100;
    static constexpr std::int32_t kEndExtension = 200;

    explicit CTestSpanData(TObjectId id);
    ~CTestSpanData() override;

    void SetRatio(std::int32_t actual, std::int32_t normal) {
        m_actual = actual;
        m_normal = normal;
    }
    const std::vector<CTestSpanPiece*>& GetPieces() const { return m_pieces; }
    const std::vector<CDurationChunk*>& GetMembers() const { return m_members; }
    void ForgetPiece(CTestSpanPiece& piece);

    // ITuplet.
    std::int32_t GetActualCount() const override { return m_actual; }
    std::int32_t GetNormalCount() const override { return m_normal; }
    void AddMember(CDurationChunk& chunk) override;
    void RemoveMember(CDurationChunk& chunk) override;

    void RebuildPieces() override;
    void LayoutPieces() override;
    bool IsComplete() const override { return true; }
    void AttachAnchor(CLongChunkEnd& anchor) override;
    // The double cannot take its marking back through undo: its pieces and anchors refuse to be deleted.
    bool DeleteWithUndo(COperationRecorder*) override { return false; }
    void DetachAnchor(CLongChunkEnd& anchor) override;
    void CollectMembers(std::vector<CScoreObject*>& list) const override;
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice; }
    std::int32_t GetStartExtension(std::int32_t) const override { return kStartExtension; }
    std::int32_t GetEndExtension(std::int32_t) const override { return kEndExtension; }
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    void DeletePieces();

    std::vector<CTestSpanPiece*> m_pieces;  // each owned by its measure
    std::vector<CDurationChunk*> m_members;
    int m_voice = -1;
    std::int32_t m_actual = 3;
    std::int32_t m_normal = 2;
};

class CTestChord : public CDurationChunk {
public:
    CTestChord(TObjectId id, int code, int dots = 0) : CDurationChunk(id, MakeKind("stem"), code, dots) {}

    std::int32_t m_top = 0x88004;
    std::int32_t m_bottom = 0x88004;
    bool m_grace = false;
    bool m_stemDown = false;
    CDurationChunk* m_tied[2] = {nullptr, nullptr};
    CLongChunkData* m_beam = nullptr;
    CLongChunkData* m_tremolo = nullptr;
    bool m_tremoloStart = false;

    bool CanHoldNotes() const override { return true; }
    bool IsGrace() const override { return m_grace; }
    CLongChunkData* GetTremoloData() const override { return m_tremolo; }
    bool IsTremoloStart() const override { return m_tremoloStart; }
    CDurationChunk* GetTiedStem(int side) const override { return side == 0 || side == 1 ? m_tied[side] : nullptr; }
    bool IsStemDown() const override { return m_stemDown; }
    CLongChunkData* GetBeam() const override { return m_beam; }
    std::int32_t GetTopPosition() const override { return m_top; }
    std::int32_t GetBottomPosition() const override { return m_bottom; }
    std::int32_t GetTopY(bool) const override { return m_top * 256; }
    std::int32_t GetBottomY(bool) const override { return m_bottom * 256; }
    bool IsOnStaffAbove() const override { return false; }
    bool IsOnStaffBelow() const override { return false; }
    bool IsOnOwnStaff() const override { return true; }
    std::int32_t GetWidthUnits() const override { return 4; }
    std::int32_t GetAccidentalSpace() const override { return 0; }
    void UnhighlightAll() override { Unhighlight(); }
};

// Every vertical event of the part, staff by staff and measure by measure.
void ForEachVerticalEvent(const CPart& part, const std::function<void(CVerticalEventChunk&)>& visit);

// The score's kinds and the spanning stand-in's.
const CKindFactory& ScoreKindFactoryWithTestSpans();

}  // namespace corv::test
