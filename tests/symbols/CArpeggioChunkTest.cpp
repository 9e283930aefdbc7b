// Arpeggios: their record, the limits that apply along a chain, and chains read from file links, which are kept
// only where both sides name each other and never close a ring.

#include "symbols/CArpeggioChunk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/CDizFixtureWriter.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

std::vector<std::uint8_t> ArpeggioFixture(TObjectId id, TObjectId event, TObjectId upper, TObjectId lower,
                                          std::int32_t highest = 0x7FFFFFFF, std::int32_t lowest = 0) {
    test::CDizFixtureWriter file(585);
    file.BeginRecord("arpg", id).BE(event, 4).BE(upper, 4).BE(lower, 4).BE(1, 1);
    file.BE(static_cast<std::uint32_t>(highest), 4).BE(static_cast<std::uint32_t>(lowest), 4).BE(64, 1);
    return file.EndRecord().Result();
}

// Arpeggios read from records naming (upper, lower) by id 1, 2, 3, ..., each offered every other, then checked.
std::vector<std::unique_ptr<CArpeggioChunk>> LoadChain(const std::vector<std::pair<TObjectId, TObjectId>>& links) {
    std::vector<std::unique_ptr<CArpeggioChunk>> chain;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto id = static_cast<TObjectId>(i + 1);
        auto arpeggio = std::make_unique<CArpeggioChunk>(id);
        EXPECT_TRUE(test::ReadFirstRecord(ArpeggioFixture(id, 0, links[i].first, links[i].second), *arpeggio));
        chain.push_back(std::move(arpeggio));
    }
    for (auto& arpeggio : chain) {
        for (auto& other : chain)
            arpeggio->LinkByKind(other.get());
    }
    for (auto& arpeggio : chain)
        arpeggio->AfterLoad();
    return chain;
}

TEST(CArpeggioChunkTest, RecordsRoundTrip) {
    auto arpeggio = test::ExpectStableRoundTrip<CArpeggioChunk>(ArpeggioFixture(5, 0, 0, 0, 0x8008, 0x7FF8), 5);
    ASSERT_NE(arpeggio, nullptr);
    EXPECT_EQ(arpeggio->GetStyle(), CArpeggioChunk::kArrowStyle);
    EXPECT_EQ(arpeggio->GetHighest(), 0x8008);
    EXPECT_EQ(arpeggio->GetLowest(), 0x7FF8);
    EXPECT_EQ(arpeggio->GetPlayback(), 64);
}

TEST(CArpeggioChunkTest, FileLinksAreKeptOnlyBothWaysAndWithoutRings) {
    const struct {
        const char* name;
        std::vector<std::pair<TObjectId, TObjectId>> links;  // upper, lower of arpeggios 1, 2, 3
        std::vector<std::pair<int, int>> expected;           // index of upper, lower; -1 none
    } cases[] = {
        {"chain of three", {{0, 2}, {1, 3}, {2, 0}}, {{-1, 1}, {0, 2}, {1, -1}}},
        {"link not returned", {{0, 2}, {0, 0}, {0, 0}}, {{-1, -1}, {-1, -1}, {-1, -1}}},
        {"dangling id", {{0, 9}, {0, 0}, {0, 0}}, {{-1, -1}, {-1, -1}, {-1, -1}}},
        {"ring of three", {{3, 2}, {1, 3}, {2, 1}}, {{-1, 1}, {0, 2}, {1, -1}}},
        // Each names the other as both neighbours: the first row takes it, and the other side never returns it.
        {"ring of two", {{2, 2}, {1, 1}, {0, 0}}, {{-1, -1}, {-1, -1}, {-1, -1}}},
        {"self link", {{1, 1}, {0, 0}, {0, 0}}, {{-1, -1}, {-1, -1}, {-1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chain = LoadChain(c.links);
        const auto indexOf = [&](const CArpeggioChunk* arpeggio) {
            for (std::size_t i = 0; i < chain.size(); ++i) {
                if (chain[i].get() == arpeggio)
                    return static_cast<int>(i);
            }
            return -1;
        };
        for (std::size_t i = 0; i < chain.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(indexOf(chain[i]->GetUpper()), c.expected[i].first);
            EXPECT_EQ(indexOf(chain[i]->GetLower()), c.expected[i].second);
        }
        // Every walk ends.
        for (auto& arpeggio : chain) {
            arpeggio->GetTop();
            arpeggio->GetBottom();
            arpeggio->CoversStep(0x8000);
        }
    }
}

TEST(CArpeggioChunkTest, OnlyTheChainsOuterLimitsApply) {
    CArpeggioChunk top(1), middle(2), bottom(3);
    ASSERT_TRUE(top.LinkNext(&middle, true));
    ASSERT_TRUE(middle.LinkNext(&bottom, true));
    top.SetPitchRange(0x8008, 0x8004);
    middle.SetPitchRange(0x8001, 0x8001);
    bottom.SetPitchRange(0x8002, 0x7FFC);
    for (CArpeggioChunk* arpeggio : {&top, &middle, &bottom}) {
        EXPECT_TRUE(arpeggio->CoversStep(0x8008));
        EXPECT_TRUE(arpeggio->CoversStep(0x7FFC));
        EXPECT_FALSE(arpeggio->CoversStep(0x8009));
        EXPECT_FALSE(arpeggio->CoversStep(0x7FFB));
    }
    // An arpeggio loaded with the construction limits covers every note.
    const CArpeggioChunk alone(4);
    EXPECT_TRUE(alone.CoversStep(0));
    EXPECT_TRUE(alone.CoversStep(0x7FFFFFFF));

    // A link that would close a ring is refused; the playback setting runs along the chain.
    EXPECT_FALSE(bottom.LinkNext(&top, true));
    EXPECT_FALSE(top.LinkPrevious(&bottom, true));
    EXPECT_EQ(top.GetUpper(), nullptr);
    middle.SetProperty(96);
    EXPECT_EQ(top.GetPlayback(), 96);
    EXPECT_EQ(bottom.GetPlayback(), 96);
    top.Select();
    EXPECT_TRUE(bottom.IsSelected());
}

TEST(CArpeggioChunkTest, TheEventOwnsItsArpeggioWhenBothRecordsAgree) {
    auto* event = new CVerticalEventChunk(20);
    {
        test::CDizFixtureWriter file(585);
        file.BeginRecord("vert", 20).BE(1, 4).BE(0x100, 4).BE(0, 1).BE(0, 4).BE(0, 4).BE(0, 4).BE(0, 4).BE(7, 4);
        file.BE(0, 1);
        ASSERT_TRUE(test::ReadFirstRecord(file.EndRecord().Result(), *event));
    }
    auto* arpeggio = new CArpeggioChunk(7);
    ASSERT_TRUE(test::ReadFirstRecord(ArpeggioFixture(7, 20, 0, 0), *arpeggio));
    CArpeggioChunk stranger(8);
    ASSERT_TRUE(test::ReadFirstRecord(ArpeggioFixture(8, 20, 0, 0), stranger));
    event->LinkByKind(&stranger);
    event->LinkByKind(arpeggio);
    arpeggio->LinkByKind(event);
    stranger.LinkByKind(event);
    arpeggio->AfterLoad();
    stranger.AfterLoad();
    EXPECT_EQ(event->GetArpeggio(), arpeggio);
    EXPECT_EQ(arpeggio->GetOwner(), event);
    EXPECT_EQ(stranger.GetOwner(), nullptr);
    EXPECT_EQ(stranger.GetVerticalEvent(), nullptr);
    // The event deletes its arpeggio.
    delete event;
}

}  // namespace
}  // namespace corv
