/*
 * Checks the tie between a chunk and the pooled records of its layout: naming a chunk as owner of
 * a box or handle lists that record with the chunk, and the chunk's death hands the listed records
 * back to their pools. The pools are declared before the chunks that use them, so that they
 * outlive them. Free counts taken before and after show whether a record was released once, twice
 * or not at all. The last tests cover the bytes of a saved chunk and the defaults of a plain one.
 */
#include "model/CChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"

namespace corv {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A chord-like chunk that owns one dependant record.
class CChunkWithDependant : public CChunk {
public:
    // Kind, id and the body byte below turn up in the byte list of the save test, so they have to
    // change together.
    CChunkWithDependant() : CChunk(MakeKind("tchd"), 7) {}
    void WriteBody(CDizWriteStream& out, bool) override { out.WriteBE(0xAB, 1); }
    // The dependant has no body, so its record ends after the id. It lives on the stack, as it is
    // needed only while this call writes it.
    void SaveDependants(CDizWriteStream& out, bool selectionOnly) override {
        CChunk dependant(MakeKind("tnot"), 8);
        dependant.Save(out, selectionOnly);
    }
};

TEST(CChunkTest, DyingChunkGivesEveryRecordBackToItsPool) {
    CLayoutBoxPool boxes;
    CDragHandlePool handles;
    const int freeBoxes = boxes.FreeCount();
    const int freeHandles = handles.FreeCount();
    int box = -1;
    int handle = -1;
    {
        CChunk chunk(MakeKind("tchk"), 1);
        box = boxes.Alloc();
        boxes[box].SetOwner(&chunk);
        // The second box's index is not kept; the free count after the block shows that it came
        // back as well.
        boxes[boxes.Alloc()].SetOwner(&chunk);
        handle = handles.Alloc();
        handles[handle].Set(0, 0, 0, &chunk, 1);
        EXPECT_EQ(chunk.GetLayoutBoxes().size(), 2u);
        EXPECT_THAT(chunk.GetDragHandles(), ElementsAre(handle));
    }
    EXPECT_EQ(boxes.FreeCount(), freeBoxes);
    EXPECT_EQ(handles.FreeCount(), freeHandles);
    EXPECT_TRUE(boxes[box].IsFree());
    EXPECT_EQ(boxes[box].GetOwner(), nullptr);
}

TEST(CChunkTest, RemovingABoxReleasesItOnlyWhenAsked) {
    CLayoutBoxPool boxes;
    CDragHandlePool handles;
    CChunk chunk(MakeKind("tchk"), 1);
    const int kept = boxes.Alloc();
    const int released = boxes.Alloc();
    boxes[kept].SetOwner(&chunk);
    boxes[released].SetOwner(&chunk);
    const int handle = handles.Alloc();
    handles[handle].Set(0, 0, 0, &chunk, 1);
    const int freeBoxes = boxes.FreeCount();

    // The kept box loses its owner but stays allocated, so the free count below rises by one and
    // not by two.
    chunk.RemoveLayoutBox(kept, false);
    chunk.RemoveLayoutBox(released, true);
    chunk.RemoveLayoutBox(released, true);  // no longer the chunk's: nothing happens twice
    chunk.RemoveDragHandle(handle, true);

    EXPECT_EQ(boxes[kept].GetOwner(), nullptr);
    EXPECT_FALSE(boxes[kept].IsFree());
    EXPECT_TRUE(boxes[released].IsFree());
    EXPECT_EQ(boxes.FreeCount(), freeBoxes + 1);
    EXPECT_THAT(chunk.GetLayoutBoxes(), IsEmpty());
    EXPECT_THAT(chunk.GetDragHandles(), IsEmpty());
}

TEST(CChunkTest, ClearedBoxesAreNotReleasedAgain) {
    CLayoutBoxPool boxes;
    const int box = boxes.Alloc();
    {
        CChunk chunk(MakeKind("tchk"), 1);
        boxes[box].SetOwner(&chunk);
        chunk.ClearLayoutBoxes();
        // The box's own pointer is reset by hand, so that it does not name a chunk that is gone
        // after the block.
        boxes[box].SetOwnerField(nullptr);
    }
    EXPECT_FALSE(boxes[box].IsFree());
}

TEST(CChunkTest, ChunkNeverLaidOutHasNoRecordsAndIgnoresRemovals) {
    CLayoutBoxPool boxes;
    const int other = boxes.Alloc();
    CChunk chunk(MakeKind("tchk"), 1);
    chunk.RemoveLayoutBox(other, true);
    chunk.RemoveDragHandle(0, true);
    chunk.ClearLayoutBoxes();
    EXPECT_THAT(chunk.GetLayoutBoxes(), IsEmpty());
    EXPECT_THAT(chunk.GetDragHandles(), IsEmpty());
    EXPECT_EQ(chunk.GetLayoutBox(0), nullptr);
    EXPECT_FALSE(boxes[other].IsFree());

    // Its first box makes the records; the box is found through them and given back when the chunk dies.
    const int freeBoxes = boxes.FreeCount();
    {
        CChunk laidOut(MakeKind("tchk"), 2);
        const int box = boxes.Alloc();
        boxes[box].SetOwner(&laidOut);
        EXPECT_EQ(laidOut.GetLayoutBox(0), &boxes[box]);
        EXPECT_EQ(laidOut.GetLayoutBox(1), nullptr);
    }
    EXPECT_EQ(boxes.FreeCount(), freeBoxes);
}

TEST(CChunkTest, SaveWritesTheRecordThenWhatTheChunkOwns) {
    CDizWriteStream out;
    CChunkWithDependant chunk;
    chunk.Save(out, false);
    // The length counts the whole record: 4 bytes of kind, 2 of length, 4 of id and 1 of body make
    // 11, and the dependant without a body makes 10. Numbers are stored high byte first.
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
