// What a staff chains along its measures is not saved: an opened score makes the pedal marks' copies on the other
// staves of a grand staff, the key signature in force in every measure and the dynamics in force at every measure
// and event again, a system at a time. It must end with the chains the editor's own walks give the saved score.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ReopenedScore.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr int kQuarter = 4;
constexpr std::uint8_t kSharp = 0x80;
constexpr std::uint8_t kFlat = 0x20;

// Every measure's chunks (kind and place, with each event's dynamic), its key signature and dynamics in force, and
// what each key signature, dynamic mark and pedal mark lists back, named by the bar that holds them.
std::string ChainsOf(const CPart& part) {
    const CSystemManager& manager = *part.GetSystemManager();
    std::map<const void*, std::string> names;
    const auto name = [&names](const void* object) {
        const auto found = names.find(object);
        return !object ? std::string("none") : found == names.end() ? std::string("unknown") : found->second;
    };
    for (int s = 0; s < manager.GetSystemCount(); ++s) {
        const std::vector<CMeasure*>& measures = manager.GetSystem(s)->GetMeasures();
        for (std::size_t t = 0; t < measures.size(); ++t) {
            const std::string bar = std::to_string(s) + "." + std::to_string(t);
            names[measures[t]] = "bar " + bar;
            for (const CMeasureChunk* chunk : measures[t]->GetChunks())
                names[chunk] =
                    std::to_string(chunk->GetKind()) + "@" + bar + ":" + std::to_string(chunk->GetPosition());
            if (measures[t]->OwnsKeySignature())
                names[measures[t]->GetKeySignature()] = "key of " + bar;
        }
    }
    std::string text;
    for (int s = 0; s < manager.GetSystemCount(); ++s) {
        for (const CMeasure* measure : manager.GetSystem(s)->GetMeasures()) {
            text += name(measure) + ": key " + name(measure->GetKeySignature()) + ", dynamics " +
                    name(measure->GetStartDynamic()) + " to " + name(measure->GetEndDynamic()) + "\n";
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                text += "  " + name(chunk);
                if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                    text += " under " + name(event->GetDynamic());
                if (const auto* dynamic = dynamic_cast<const CDynaSymbolChunk*>(chunk)) {
                    text += " starts";
                    for (const CMeasure* listed : dynamic->GetMeasures(false))
                        text += " " + name(listed);
                    text += ", ends";
                    for (const CMeasure* listed : dynamic->GetMeasures(true))
                        text += " " + name(listed);
                    // Which events a mark governs, not the order it lists them in: that order only says which
                    // event took the mark first (a pedal copy arriving in a bar sets the bar's events again) and
                    // nothing reads it.
                    std::vector<std::string> governed;
                    for (const CVerticalEventChunk* listed : dynamic->GetEvents())
                        governed.push_back(name(listed));
                    std::sort(governed.begin(), governed.end());
                    text += ", governs";
                    for (const std::string& listed : governed)
                        text += " " + listed;
                }
                if (const auto* pedal = dynamic_cast<const CPedalChunk*>(chunk)) {
                    text += " copied to";
                    for (const CVisitingPedalChunk* copy : pedal->GetVisitingPedals())
                        text += " " + name(copy);
                }
                text += "\n";
            }
            if (measure->OwnsKeySignature()) {
                const CKeySignatureChunk& key = *measure->GetKeySignature();
                text += "  key after " + name(key.GetPrevious()) + ", before " + name(key.GetNext()) + ", governs";
                for (const CMeasure* listed : key.GetMeasures())
                    text += " " + name(listed);
                text += "\n";
            }
        }
    }
    return text;
}

TEST(OpenedStaffChainsTest, AnOpenedScoreChainsPedalsKeysAndDynamicsAsTheEditor) {
    // A grand staff (staves 0 and 1) over a staff of its own, five systems. Pedal marks on both staves of the
    // grand staff are copied to the other one; keys change on every staff at different bars; dynamic marks hold
    // across systems and govern the events after them, on the staff they stand on only.
    CScoreBuilder b;
    b.AddPart(3, 5);
    b.Brace(0, 1);
    for (int staff = 0; staff < 3; ++staff) {
        for (int bar = 0; bar < 5; ++bar) {
            b.Chord(staff, bar, 0x1000, kQuarter, {kE4});
            b.Chord(staff, bar, 0x3000, kQuarter, {kG4});
        }
    }
    b.Pedal(0, 0, 0x0800, true);
    b.Pedal(0, 1, 0x2000, false);
    b.Pedal(1, 1, 0x3800, true);
    b.Pedal(1, 3, 0x1800, false);
    b.Pedal(2, 2, 0x1000, true);
    b.Key(0, 1, 2, kSharp);
    b.Key(0, 3, 1, kFlat);
    b.Key(1, 2, 3, kFlat);
    b.Key(2, 0, 1, kSharp);
    b.Key(2, 4, 0, kSharp);
    b.Dynamic(0, 0, 0x2000, 4, 0x8800000);
    b.Dynamic(0, 2, 0x0800, 7, 0x8800000);
    b.Dynamic(1, 1, 0x3800, 2, 0x8800000);
    b.Dynamic(2, 3, 0x0000, 9, 0x8800000);
    b.Finish();
    CSystemManager& built = *b.Part().GetSystemManager();
    built.RefreshPedalsAll();
    for (CStaff* staff : built.GetStaves()) {
        staff->RelinkKeySignatures();
        staff->RelinkDynamics();
    }
    const std::string saved = ChainsOf(b.Part());
    // The chains are there to compare: a copy on the partner staff, a key carried on, an event under a mark.
    ASSERT_NE(saved.find("copied to " + std::to_string(kVisitingPedalKind) + "@0.1:2048"), std::string::npos) << saved;
    ASSERT_NE(saved.find("bar 2.0: key key of 1.0"), std::string::npos) << saved;
    ASSERT_NE(saved.find(std::to_string(kVerticalEventKind) + "@2.1:4096 under " + std::to_string(kDynamicKind) +
                         "@1.1:14336"),
              std::string::npos)
        << saved;

    test::CReopenedScore opened(b.Score());
    ASSERT_EQ(opened.Status(), ScoreLoadStatus::Loaded);
    EXPECT_EQ(ChainsOf(dynamic_cast<const CPart&>(opened.Score().GetPart(0)->GetPartObject())), saved);
}

// Each line's start leaves room for the clef its first bar carries in. An opened score is laid out with the clefs
// its pitches just found: the lines must measure what a pagination of its own, made afterwards, measures.
TEST(OpenedStaffChainsTest, AnOpenedScoresLinesLeaveRoomForTheClefTheirFirstBarsCarryIn) {
    CScoreBuilder b;
    b.AddPart(1, 24);
    // No clef until the middle of bar 5; the lines starting after it carry that clef in.
    for (CMeasureChunk* chunk :
         std::vector<CMeasureChunk*>(b.Bar(0, 0).GetChunks().begin(), b.Bar(0, 0).GetChunks().end())) {
        if (chunk->GetKind() == kClefKind)
            chunk->DetachFromMeasure(b.Bar(0, 0), true, nullptr);
    }
    b.Clef(0, 5, 2, 0x2000);
    // Wide bars: three to a line, so that a line starts before the clef and several after it.
    for (int bar = 0; bar < 24; ++bar)
        b.Part().GetSystemManager()->GetSystem(bar)->SetWidth(2 * CSystem::kDefaultWidth);
    for (int bar = 0; bar < 24; ++bar) {
        b.Chord(0, bar, 0x1000, kQuarter, {kE4});
        b.Chord(0, bar, 0x3000, kQuarter, {kG4});
    }
    b.Finish();

    test::CReopenedScore reopened(b.Score());
    ASSERT_EQ(reopened.Status(), ScoreLoadStatus::Loaded);
    CScore& opened = reopened.Score();
    const CSystemManager& manager = *dynamic_cast<const CPart&>(opened.GetPart(0)->GetPartObject()).GetSystemManager();
    const auto insets = [&manager] {
        std::vector<std::int32_t> list;
        for (int s = 0; s < manager.GetSystemCount(); ++s)
            list.push_back(manager.GetSystem(s)->GetLeftInset());
        return list;
    };
    const std::vector<std::int32_t> loaded = insets();
    // After the first line, whose bar shows the time signature, the lines that carry the clef in make room for it
    // and the others do not.
    std::vector<std::int32_t> before;
    std::vector<std::int32_t> after;
    for (int p = 0; p < opened.GetPageCount(); ++p) {
        const CScorePage& page = *opened.GetPageAt(p);
        for (int l = 0; l < page.GetLineCount(); ++l) {
            const CSystem& first = *page.GetLine(l)->GetFirstSystem();
            if (first.GetIndex() > 0)
                (first.GetIndex() > 5 ? after : before).push_back(first.GetLeftInset());
        }
    }
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(std::count(after.begin(), after.end(), after.front()), static_cast<std::ptrdiff_t>(after.size()));
    for (const std::int32_t inset : before)
        EXPECT_LT(inset, after.front());
    opened.Repaginate();
    EXPECT_EQ(insets(), loaded);
}

}  // namespace
}  // namespace corv::test
