#include "model/CChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/IChunkRecordPool.h"

namespace corv {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Records what the chunk gives back.
class CRecordingPool : public IChunkRecordPool {
public:
    void ReleaseRecord(int index) override { m_released.push_back(index); }
    void ClearRecordOwner(int index) override { m_ownerCleared.push_back(index); }
    std::vector<int> m_released;
    std::vector<int> m_ownerCleared;
};

// A chord-like chunk that owns one dependant record.
class CChunkWithDependant : public CChunk {
public:
    CChunkWithDependant() : CChunk(MakeKind("tchd"), 7) {}
    void WriteBody(CDizWriteStream& out, bool) override { out.WriteBE(0xAB, 1); }
    void SaveDependants(CDizWriteStream& out, bool selectionOnly) override {
        CChunk dependant(MakeKind("tnot"), 8);
        dependant.Save(out, selectionOnly);
    }
};

TEST(CChunkTest, DyingChunkGivesEveryRecordBackToItsPool) {
    CRecordingPool boxes;
    CRecordingPool handles;
    {
        CChunk chunk(MakeKind("tchk"), 1);
        chunk.AddLayoutBox(boxes, 999);
        chunk.AddLayoutBox(boxes, 998);
        chunk.AddDragHandle(handles, 5);
    }
    EXPECT_THAT(boxes.m_released, ElementsAre(999, 998));
    EXPECT_THAT(handles.m_released, ElementsAre(5));
}

TEST(CChunkTest, RemovingARecordReleasesItOnlyWhenAsked) {
    CRecordingPool boxes;
    CRecordingPool handles;
    CChunk chunk(MakeKind("tchk"), 1);
    chunk.AddLayoutBox(boxes, 10);
    chunk.AddLayoutBox(boxes, 11);
    chunk.AddDragHandle(handles, 20);
    chunk.AddDragHandle(handles, 21);

    chunk.RemoveLayoutBox(10, false);
    chunk.RemoveLayoutBox(11, true);
    chunk.RemoveLayoutBox(12, true);  // not the chunk's: the pool is not touched
    chunk.RemoveDragHandle(20, false);
    chunk.RemoveDragHandle(21, true);

    EXPECT_THAT(boxes.m_ownerCleared, ElementsAre(10));
    EXPECT_THAT(boxes.m_released, ElementsAre(11));
    EXPECT_THAT(handles.m_released, ElementsAre(21));
    EXPECT_THAT(chunk.GetLayoutBoxes(), IsEmpty());
    EXPECT_THAT(chunk.GetDragHandles(), IsEmpty());
}

TEST(CChunkTest, ClearedBoxesAreNotReleasedAgain) {
    CRecordingPool boxes;
    {
        CChunk chunk(MakeKind("tchk"), 1);
        chunk.AddLayoutBox(boxes, 3);
        chunk.ClearLayoutBoxes();
    }
    EXPECT_THAT(boxes.m_released, IsEmpty());
}

TEST(CChunkTest, SaveWritesTheRecordThenWhatTheChunkOwns) {
    CDizWriteStream out;
    CChunkWithDependant chunk;
    chunk.Save(out, false);
    EXPECT_THAT(std::vector<std::uint8_t>(out.Bytes().begin(), out.Bytes().end()),
                ElementsAre('t', 'c', 'h', 'd', 0, 11, 0, 0, 0, 7, 0xAB,  //
                            't', 'n', 'o', 't', 0, 10, 0, 0, 0, 8));
}

TEST(CChunkTest, PlainChunkDefaults) {
    CChunk chunk(MakeKind("tchk"), 42);
    EXPECT_EQ(chunk.GetVoice(), -1);
    EXPECT_TRUE(chunk.HasContent());
    EXPECT_FALSE(chunk.IsMeasureChunk());
    EXPECT_EQ(chunk.GetId(), 42u);
    EXPECT_EQ(chunk.FindChildById(42), nullptr);
    chunk.SetHidden(true);
    EXPECT_TRUE(chunk.IsHidden());
}

}  // namespace
}  // namespace corv
