/*
 * Checks how a chunk turns its position, 0 to 0x8000 across the measure's content, into a page x,
 * a time offset and an order key, and how it joins, leaves and finds its measure again after a
 * load. A small in-memory measure stands in for the score's own: its geometry, length and event
 * times are plain fields that the tests set, and the chunk reads them back through IChunkMeasure.
 * Membership has two sides, the chunk's pointer to its measure and the measure's list, and adding
 * or removing has to bring both into step. Loading restores only an id, and the pointer follows
 * when references are resolved.
 */
#include "model/CMeasureChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/IChunkMeasure.h"

namespace corv {
namespace {

using testing::ElementsAre;

constexpr TKindCode kVert = MakeKind("vert");
constexpr TKindCode kText = MakeKind("text");

// A measure that keeps its chunks sorted by position the way the score's measures do.
class CTestMeasure : public CScoreObject, public IChunkMeasure {
public:
    explicit CTestMeasure(TObjectId id = 50) : CScoreObject(MakeKind("meas"), id) {}
    // The measure owns the chunks in its list, so a test may delete a chunk itself only after it
    // has left that list.
    ~CTestMeasure() override {
        for (CMeasureChunk* chunk : m_chunks)
            delete chunk;
    }

    CScoreObject& GetMeasureObject() override { return *this; }
    int GetContentLeft() const override { return m_contentLeft; }
    int GetContentWidth() const override { return m_contentWidth; }
    int GetSystemIndex() const override { return m_systemIndex; }
    std::int32_t GetMeasureLength() const override { return m_length; }
    std::span<CMeasureChunk* const> GetChunks() const override { return m_chunks; }
    // Throws std::out_of_range for a chunk with no entry in the map, so a test fails if the time
    // of anything but a registered vertical event is asked for.
    std::int32_t GetVerticalEventTime(const CMeasureChunk& event) const override { return m_eventTimes.at(&event); }

    void AddChunk(CMeasureChunk& chunk) override {
        // False means the chunk already refers to this measure, and only then is it listed here.
        // On true the push is skipped, because a second entry would make the destructor delete the
        // chunk twice.
        if (!chunk.AttachToMeasure(*this))
            m_chunks.push_back(&chunk);
        // The sort must be stable: chunks at one position keep the order in which they were added,
        // and the time offset tests rely on that to place a chunk after or between events.
        std::stable_sort(m_chunks.begin(), m_chunks.end(), [](const CMeasureChunk* a, const CMeasureChunk* b) {
            return a->GetPosition() < b->GetPosition();
        });
    }
    void RemoveChunk(CMeasureChunk& chunk, bool deleteChunk, std::vector<CScoreObject*>* deleted) override {
        // After true the chunk may already be deleted, so nothing below may touch it.
        if (chunk.DetachFromMeasure(*this, deleteChunk, deleted))
            return;
        m_chunks.erase(std::remove(m_chunks.begin(), m_chunks.end(), &chunk), m_chunks.end());
        if (deleted)
            deleted->push_back(&chunk);
        // The delete comes last, after the list has dropped the pointer. An address reported in
        // the deleted list then only tells which chunk went.
        if (deleteChunk)
            delete &chunk;
    }

    // Adds a new chunk of the kind at the position; vertical events get their time.
    CMeasureChunk& Add(TKindCode kind, std::int32_t position, std::int32_t time = 0) {
        // Ids count up from 100 with the size of the list, so the first chunk of a fresh measure
        // has id 100, which the record test expects in its bytes.
        auto* chunk = new CMeasureChunk(kind, static_cast<TObjectId>(100 + m_chunks.size()));
        chunk->SetPosition(position);
        if (kind == kVert)
            m_eventTimes[chunk] = time;
        AddChunk(*chunk);
        return *chunk;
    }

    int m_contentLeft = 1000;
    int m_contentWidth = 3000;
    int m_systemIndex = 0;
    std::int32_t m_length = 0x2A000;
    std::vector<CMeasureChunk*> m_chunks;
    std::map<const CMeasureChunk*, std::int32_t> m_eventTimes;
};

// Accepts nothing beyond 0x6000 and proposes 0x6000 instead, as a symbol bound to a column might.
class CBoundedChunk : public CMeasureChunk {
public:
    CBoundedChunk() : CMeasureChunk(kText, 9) {}
    bool CanMoveTo(std::int32_t position, std::int32_t& alternative) const override {
        // The alternative is written even when the position is accepted, so a caller must look at
        // the result before using it.
        alternative = 0x6000;
        return position <= 0x6000;
    }
};

TEST(CMeasureChunkTest, PageXFollowsThePositionAcrossTheContent) {
    const struct {
        std::int32_t position;
        // x is the left edge plus width * position / 0x8000: 0x4000 gives 1000 + 3000 / 2 = 2500.
        int x;
    } cases[] = {{0, 1000}, {0x4000, 2500}, {0x8000, 4000}, {0x1555, 1499}};  // 499.97 is cut, not rounded
    CTestMeasure measure;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(measure.Add(kText, c.position).GetX(), c.x);
    }
    // With no measure there is no content to scale by, and x is 0.
    EXPECT_EQ(CMeasureChunk(kText, 1).GetX(), 0);
}

TEST(CMeasureChunkTest, DragPositionIsClampedToTheContent) {
    const struct {
        const char* name;
        int x;
        std::int32_t position;
    } cases[] = {
        {"left of the content", 500, 0}, {"at the left edge", 1000, 0},          {"middle", 2500, 0x4000},
        {"right edge", 4000, 0x8000},    {"right of the content", 9000, 0x8000},
    };
    CTestMeasure measure;
    CMeasureChunk& chunk = measure.Add(kText, 0x100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chunk.PositionForDrag(c.x), c.position);
    }
}

TEST(CMeasureChunkTest, DragToAPlaceTheChunkRefusesTakesItsProposal) {
    CTestMeasure measure;
    auto* chunk = new CBoundedChunk;
    measure.AddChunk(*chunk);
    EXPECT_EQ(chunk->PositionForDrag(2500), 0x4000);
    // x 4000 maps to 0x8000, beyond the limit, so the proposed 0x6000 is taken; 2500 maps to
    // 0x4000, which is accepted and leaves the proposal unused.
    EXPECT_EQ(chunk->PositionForDrag(4000), 0x6000);
}

TEST(CMeasureChunkTest, DragInAMeasureWithoutWidthKeepsThePosition) {
    CTestMeasure measure;
    // A drag divides by the content width, so zero width needs its own way out: the old position
    // stays.
    measure.m_contentWidth = 0;
    EXPECT_EQ(measure.Add(kText, 0x1234).PositionForDrag(2500), 0x1234);
}

TEST(CMeasureChunkTest, TimeOffsetInterpolatesBetweenVerticalEvents) {
    struct TEvent {
        std::int32_t position, time;
    };
    const struct {
        const char* name;
        std::vector<TEvent> events;
        std::int32_t position;
        // The measure's start and end serve as neighbours where an event is missing. After the
        // last event, 0x6000 lies halfway between 0x4000 and 0x8000, so the offset is halfway from
        // 0x15000 to 0x2A000, which is 0x1F800.
        std::int32_t offset;
    } cases[] = {
        {"4/4 without events", {}, 0x2000, 0xA800},
        {"between two events", {{0x1000, 0}, {0x3000, 0x15000}}, 0x2000, 0xA800},
        {"at the end without events", {}, 0x8000, 0x2A000},
        {"after the last event", {{0x4000, 0x15000}}, 0x6000, 0x1F800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestMeasure measure;
        for (const TEvent& event : c.events)
            measure.Add(kVert, event.position, event.time);
        // Added last at its position, so it sorts after events at the same place.
        EXPECT_EQ(measure.Add(kText, c.position).GetTimeOffset(), c.offset);
    }
    EXPECT_EQ(CMeasureChunk(kText, 1).GetTimeOffset(), 0);
}

TEST(CMeasureChunkTest, TimeOffsetBetweenEventsAtOnePlaceIsZero) {
    CTestMeasure measure;
    measure.Add(kVert, 0x2000, 0x100);
    CMeasureChunk& chunk = measure.Add(kText, 0x2000);
    // Added after the text chunk, this event sorts behind it, so the chunk sits between two events
    // with no distance to interpolate over. The result is 0, not the time of either event.
    measure.Add(kVert, 0x2000, 0x300);
    EXPECT_EQ(chunk.GetTimeOffset(), 0);
}

TEST(CMeasureChunkTest, AttachingToItsOwnMeasureChangesNothing) {
    CTestMeasure measure;
    CMeasureChunk& chunk = measure.Add(kText, 0x10);
    EXPECT_FALSE(chunk.AttachToMeasure(measure));
    EXPECT_THAT(measure.m_chunks, ElementsAre(&chunk));
    EXPECT_EQ(chunk.GetOwner(), &measure);
}

TEST(CMeasureChunkTest, DetachingTakesTheChunkOutOnlyOfItsOwnMeasure) {
    CTestMeasure measure;
    CTestMeasure other(51);
    CMeasureChunk& kept = measure.Add(kText, 0x10);
    CMeasureChunk& deleted = measure.Add(kText, 0x20);
    CMeasureChunk& listed = measure.Add(kText, 0x30);

    // Although deletion is asked for, a measure that is not the chunk's own gets false and the
    // chunk lives on.
    EXPECT_FALSE(kept.DetachFromMeasure(other, true, nullptr));
    EXPECT_TRUE(deleted.DetachFromMeasure(measure, true, nullptr));  // ASan sees a double free or a leak
    std::vector<CScoreObject*> removed;
    EXPECT_TRUE(listed.DetachFromMeasure(measure, false, &removed));

    EXPECT_THAT(measure.m_chunks, ElementsAre(&kept));
    ASSERT_THAT(removed, ElementsAre(&listed));
    EXPECT_EQ(listed.GetMeasure(), nullptr);
    // Detached without deletion, the chunk belongs to the caller, and the measure's destructor no
    // longer reaches it.
    delete &listed;
}

TEST(CMeasureChunkTest, RecordBodyIsMeasureIdThenPositionAndLinksBack) {
    CTestMeasure measure(0x01020304);
    CDizWriteStream out;
    measure.Add(kText, 0x4000).Save(out, false);
    const std::vector<std::uint8_t> bytes(out.Bytes().begin(), out.Bytes().end());
    // Four bytes of kind, two of length and four of id come before the body. The length, 18,
    // counts the whole record: 10 bytes of header and 8 of body, all big-endian.
    EXPECT_THAT(bytes, ElementsAre('t', 'e', 'x', 't', 0, 18, 0, 0, 0, 100, 1, 2, 3, 4, 0, 0, 0x40, 0));

    CDizReadStream in(out);
    TDizRecord record;
    ASSERT_TRUE(in.BeginRecord(record));
    CMeasureChunk loaded(record.kind, record.id);
    loaded.Load(in);
    EXPECT_EQ(loaded.GetPosition(), 0x4000);
    EXPECT_EQ(loaded.GetMeasureIdReference(), 0x01020304u);
    EXPECT_EQ(loaded.GetMeasure(), nullptr);

    CTestMeasure stranger(7);
    // The measure is picked by the stored id, not by its place in the map.
    loaded.ResolveReferences({{7, &stranger}, {0x01020304, &measure}});
    EXPECT_EQ(loaded.GetMeasure(), &measure);
}

// A damaged file can name a measure whose chunk list lacks the chunk; the load must then see the chunk as unowned
// and delete it, or it leaks (found by fuzz_score).
TEST(CMeasureChunkTest, AChunkItsMeasureDoesNotListHasNoOwner) {
    CTestMeasure measure(9);
    auto chunk = std::make_unique<CMeasureChunk>(kVert, 1);
    CDizWriteStream out;
    out.BeginChunk(kVert, 1);
    out.WriteBE(9, 4);
    out.WriteBE(0x100, 4);
    out.EndChunk();
    CDizReadStream in(out);
    TDizRecord record;
    ASSERT_TRUE(in.BeginRecord(record));
    chunk->Load(in);
    chunk->ResolveReferences({{9, &measure}});
    ASSERT_EQ(chunk->GetMeasure(), &measure);
    EXPECT_EQ(chunk->GetOwner(), nullptr);
    // Until now the unique_ptr owned the chunk. Adding it puts it in the list, which makes the
    // measure its owner and passes on the duty to delete it.
    measure.AddChunk(*chunk.release());
    EXPECT_EQ(measure.GetChunks().front()->GetOwner(), &measure);
}

// Two measures of a damaged file may share an id: the chunk stays with the first that takes it (found by
// fuzz_score, where the other measure's list kept a chunk the load had deleted).
TEST(CMeasureChunkTest, TheFirstMeasureToTakeALoadedChunkKeepsIt) {
    CTestMeasure lister(9);
    CTestMeasure twin(9);
    CMeasureChunk chunk(kVert, 1);
    // A bare body without a record header: measure id 9, then position 0x100.
    chunk.Load(*std::make_unique<CDizReadStream>(std::vector<std::uint8_t>{0, 0, 0, 9, 0, 0, 1, 0}));
    EXPECT_TRUE(chunk.TakeLoadedMeasure(lister));
    // Resolving finds the twin under the same id but must not replace the measure already taken.
    chunk.ResolveReferences({{9, &twin}});
    EXPECT_EQ(chunk.GetMeasure(), &lister);
    EXPECT_FALSE(chunk.TakeLoadedMeasure(twin));
    EXPECT_TRUE(chunk.TakeLoadedMeasure(lister));
}

TEST(CMeasureChunkTest, SpanPieceKinds) {
    const struct {
        const char* kind;
        bool piece;
    } cases[] = {{"slu~", true},  {"cre~", true},  {"oss~", true}, {"tri~", true},
                 {"tie~", false}, {"bea~", false}, {"slur", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TKindCode kind = 0;
        // Packs the four characters with the first in the highest byte. The cases show that a
        // trailing tilde alone does not make a span piece.
        for (int i = 0; i < 4; ++i)
            kind = (kind << 8) | static_cast<unsigned char>(c.kind[i]);
        EXPECT_EQ(CMeasureChunk::IsSpanPieceKind(kind), c.piece);
    }
}

TEST(CMeasureChunkTest, OrderKeyPutsTheSystemAboveThePosition) {
    CTestMeasure measure;
    measure.m_systemIndex = 3;
    // The system index fills the bits from 32 up, which a position of at most 0x8000 cannot reach,
    // so a chunk in a later system sorts after one in an earlier system wherever they stand.
    EXPECT_EQ(measure.Add(kText, 0x8000).GetOrderKey(), (std::int64_t{3} << 32) | 0x8000);
}

}  // namespace
}  // namespace corv
