// Bars of a recognised page, copied to the score clipboard and pasted into the same page emptied of its music,
// or after the page's last bar, survive a save and a load: the pasted bars read, object by object and without
// their ids, as the selected ones. The page goes through a whole recognition run and is saved and opened as a
// document before the copy, as a user's would be.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RecognisedCorpusPage.h"
#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/BarDump.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kEditStep = 44164;

std::vector<std::uint8_t> SavedBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

void Open(test::CTestEditDocument& document, std::vector<std::uint8_t> bytes) {
    CDizReadStream in(std::move(bytes));
    ASSERT_EQ(document.m_score.LoadFromStream(&document, in), ScoreLoadStatus::Loaded);
}

CPart& FirstPart(test::CTestEditDocument& document) {
    return dynamic_cast<CPart&>(document.m_score.GetPart(0)->GetPartObject());
}

int CountEvents(const std::string& dump) {
    int events = 0;
    for (std::size_t at = dump.find("   voice "); at != std::string::npos; at = dump.find("   voice ", at + 1))
        ++events;
    return events;
}

struct TRoundTripCase {
    const char* page;
    // The staves selected (one row of bars each) and the bars, by index in the page's part.
    std::vector<int> staves;
    int firstBar;
    int barCount;
    // Where the paste goes in the page opened again (-1: its final barline), whether it inserts new bars there
    // or merges into the bars it finds, and whether the page is emptied of its music first.
    int targetBarline;
    bool insert;
    bool emptied;
};

TEST(RecognisedClipboardRoundTripTest, BarsCopiedFromARecognisedPageReadTheSameAfterPasteSaveAndLoad) {
    const std::vector<TRoundTripCase> cases = {
        {"piano-300.tif", {0, 1}, 1, 2, 0, false, true}, {"piano-300.tif", {0, 1}, 1, 2, -1, true, false},
        {"piano-300.tif", {1}, 0, 3, 2, true, true},     {"melody-300.tif", {0}, 2, 4, -1, true, false},
        {"melody-300.tif", {0}, 2, 4, 3, false, true},
    };
    for (const TRoundTripCase& roundTrip : cases) {
        SCOPED_TRACE(std::string(roundTrip.page) + " from bar " + std::to_string(roundTrip.firstBar));
        const std::vector<std::uint8_t> bytes = test::RecognisedCorpusDocument(roundTrip.page);
        test::CTestEditDocument source;
        Open(source, bytes);
        CPart& sourcePart = FirstPart(source);
        ASSERT_GE(sourcePart.GetSystemManager()->GetSystemCount(), roundTrip.firstBar + roundTrip.barCount);
        for (int staff : roundTrip.staves) {
            for (int bar = roundTrip.firstBar; bar < roundTrip.firstBar + roundTrip.barCount; ++bar)
                sourcePart.GetSystemManager()->GetStaff(staff)->GetMeasure(bar)->SelectMeasure();
        }

        CScoreClipboard clipboard;
        ASSERT_EQ(CScoreClipboard::CountMarkedParts(source.m_score), 1);
        clipboard.CopySelection(sourcePart, true, true);
        ASSERT_TRUE(clipboard.HasContent());
        // The selection as the page holds it: the signatures in force there, which the clipboard's bars do not
        // own when they start after the page's first bar, come from the target's bars before the paste.
        const std::string selected =
            test::DumpBars(sourcePart, roundTrip.firstBar, roundTrip.barCount, roundTrip.staves);
        EXPECT_GT(CountEvents(selected), roundTrip.barCount) << selected;

        // The target: the same page opened again, so its staves, instruments and signatures are those the bars
        // were copied from; emptied, every staff loses its music and markings.
        test::CTestEditDocument target;
        Open(target, bytes);
        CPart& targetPart = FirstPart(target);
        if (roundTrip.emptied) {
            target.m_recorder.Begin(kEditStep);
            for (int staff = 0; staff < targetPart.GetSystemManager()->GetStaffCount(); ++staff)
                ASSERT_TRUE(targetPart.GetSystemManager()->GetStaff(staff)->ClearWithUndo(&target.m_recorder));
            ASSERT_TRUE(target.m_recorder.End());
        }
        const int targetBars = targetPart.GetSystemManager()->GetSystemCount();
        const int barline = roundTrip.targetBarline < 0 ? targetBars : roundTrip.targetBarline;
        clipboard.SetShowPasteDialog(0);
        clipboard.GetOptions().insertNewBars = roundTrip.insert ? 1 : 0;
        ASSERT_TRUE(clipboard.PasteAtBarline(*targetPart.GetSystemManager(), barline, target.m_recorder, 0));
        EXPECT_TRUE(test::CheckScoreGrid(targetPart).empty());
        EXPECT_EQ(test::DumpBars(targetPart, barline, roundTrip.barCount, roundTrip.staves), selected);

        test::CTestEditDocument reopened;
        Open(reopened, SavedBytes(target.m_score));
        const CPart& loaded = FirstPart(reopened);
        EXPECT_TRUE(test::CheckScoreGrid(loaded).empty());
        EXPECT_EQ(loaded.GetSystemManager()->GetSystemCount(),
                  targetBars + (roundTrip.insert ? roundTrip.barCount : 0));
        EXPECT_EQ(test::DumpBars(loaded, barline, roundTrip.barCount, roundTrip.staves), selected);
    }
}

}  // namespace
}  // namespace corv
