#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/ScoreUndoFixture.h"
#include "support/CTestScoreDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/TestPart.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/ITuplet.h"

namespace corv {
namespace {

using test::TestPart;

// The first system index of every line, in order.
std::string LineStarts(const CPart& part) {
    std::string text;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        for (int l = 0; l < part.GetPage(p)->GetLineCount(); ++l)
            text += std::to_string(part.GetPage(p)->GetLine(l)->GetFirstSystem()->GetIndex()) + " ";
    }
    return text;
}

TEST(PartLayoutCommandsTest, MeasuresPerLineClampsCountAndRange) {
    TestPart part(1, 4, 3000);
    part.UsePage(TestPart::Page(9000, 100000));
    part.Part().Paginate(false);
    EXPECT_EQ(LineStarts(part.Part()), "0 3 ");
    // n = 0 means one bar per line; a negative first starts at system 0, a last past the end stops at the last.
    part.Part().SetMeasuresPerLine(nullptr, -5, INT_MAX, 0);
    EXPECT_EQ(LineStarts(part.Part()), "0 1 2 3 ");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(part.System(i).GetNominalWidth(), 9000);
}

TEST(PartLayoutCommandsTest, MeasuresPerLineSharesTheLineWidthEqually) {
    TestPart part(1, 6, 1000);
    part.UsePage(TestPart::Page(10000, 100000));
    part.Part().Paginate(false);
    part.Part().SetMeasuresPerLine(nullptr, 0, INT_MAX, 3);
    EXPECT_EQ(LineStarts(part.Part()), "0 3 ");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(part.System(i).GetNominalWidth(), 3333) << i;
}

TEST(PartLayoutCommandsTest, MeasuresPerLineStopsWithoutPages) {
    TestPart part(1, 4, 3000);
    part.Part().SetMeasuresPerLine(nullptr, 0, INT_MAX, 2);
    EXPECT_EQ(part.System(0).GetNominalWidth(), 3000);
}

// Bars per line the plain way: the part paginated again after every line, each line's width taken from the
// page and indents of the line that then holds its first bar.
void SetMeasuresPerLineRepaginatingEachLine(CPart& part, int n) {
    part.Paginate(false);
    const int count = part.GetSystemManager()->GetSystemCount();
    for (int first = 0; first < count; first += n) {
        const CSystemLayout* line = part.FindLineBySystemIndex(first);
        if (!line)
            break;
        const std::int64_t usable = line->GetPage()->GetContentWidth() - line->GetLeftIndent() - line->GetRightIndent();
        CSystem* system = line->GetFirstSystem();
        for (int i = 0; i < n && system; ++i, system = system->GetNext())
            system->SetWidth(static_cast<std::int32_t>(std::max<std::int64_t>(usable / n, 1)));
        part.Paginate(false);
    }
}

// Every system's width and every measure's shown flag, in order.
std::string WidthsAndShownFlags(TestPart& part) {
    std::string text;
    for (CSystem* system : part.Manager().GetSystems()) {
        text += std::to_string(system->GetNominalWidth());
        for (const CMeasure* measure : system->GetMeasures())
            text += measure->IsShown() ? "+" : "-";
        text += " ";
    }
    return text;
}

TEST(PartLayoutCommandsTest, MeasuresPerLineFindsTheLinesOfARepaginationAfterEveryLine) {
    // Facing pages of different widths, three lines high: a line that lands on the wrong page gets the wrong
    // width, and every later line moves with it.
    constexpr std::int32_t kLine = 7008;
    struct Case {
        const char* name;
        int staves;
        int systems;
        int n;
        std::vector<std::pair<int, std::int32_t>> hints;  // system, page-layout hint of its start barline
        std::int32_t firstIndent;
        std::vector<int> hiddenInSecondStaff;  // systems where the second staff is hidden
    };
    const std::vector<Case> cases = {
        {"plain", 1, 40, 3, {}, 0, {}},
        {"one bar a line", 1, 25, 1, {}, 0, {}},
        {"more bars than fit", 1, 30, 7, {}, 0, {}},
        {"first line indented", 1, 30, 4, {}, 4000, {}},
        {"bars kept together across the groups",
         1,
         40,
         3,
         {{4, CBarlineChunk::kLayoutKeepTogether},
          {5, CBarlineChunk::kLayoutKeepTogether},
          {13, CBarlineChunk::kLayoutKeepTogether},
          {21, CBarlineChunk::kLayoutKeepTogether}},
         0,
         {}},
        {"page breaks", 1, 40, 4, {{6, CBarlineChunk::kLayoutBreakPage}, {19, CBarlineChunk::kLayoutBreakPage}}, 0, {}},
        {"two staves", 2, 30, 3, {}, 0, {}},
        {"a staff hidden in some bars", 2, 30, 3, {}, 0, {5, 6, 7, 8, 9, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::unique_ptr<TestPart>, 2> parts;
        for (auto& part : parts) {
            part = std::make_unique<TestPart>(c.staves, c.systems, 1000);
            for (int i = 0; i < c.systems; ++i)
                part->System(i).SetWidth(1500 + (i * 7919) % 5000);
            for (const auto& [system, hint] : c.hints)
                part->SetHint(system, hint);
            part->System(0).SetSpacingParam(1, c.firstIndent);
            for (int system : c.hiddenInSecondStaff)
                part->System(system).GetMeasure(1)->SetShown(false);
            CPageTemplateList& templates = part->Part().GetPageTemplates();
            templates.SetLayoutKind(kLayoutFacing);
            templates.SetTemplate(kRoleLeft, TestPart::Page(14000, 3 * kLine * c.staves, 500));
            templates.SetTemplate(kRoleRight, TestPart::Page(11000, 3 * kLine * c.staves, 700));
            part->Part().Paginate(false);
        }
        parts[0]->Part().SetMeasuresPerLine(nullptr, 0, INT_MAX, c.n);
        SetMeasuresPerLineRepaginatingEachLine(parts[1]->Part(), c.n);
        EXPECT_EQ(WidthsAndShownFlags(*parts[0]), WidthsAndShownFlags(*parts[1]));
        EXPECT_EQ(test::LineBreaks(parts[0]->Part()), test::LineBreaks(parts[1]->Part()));
        EXPECT_GT(parts[0]->Part().GetPageCount(), 2);
    }
}

TEST(PartLayoutCommandsTest, EmptyLinesAppendBarsThatShareALine) {
    TestPart none(1, 1, 9000);
    none.UsePage(TestPart::Page(9000, 100000));
    none.Part().AddEmptyLines(nullptr, 0, 4);
    EXPECT_EQ(none.Manager().GetSystemCount(), 1);
    EXPECT_EQ(none.Part().GetPageCount(), 1);  // re-paginated all the same

    TestPart part(2, 1, 9000);
    part.System(0).SetSpacingParam(0, 777);
    part.System(0).GetMeasure(1)->SetParam(0, 1234);
    part.UsePage(TestPart::Page(9000, 100000));
    part.Part().AddEmptyLines(nullptr, 1, 3);
    ASSERT_EQ(part.Manager().GetSystemCount(), 4);
    EXPECT_EQ(LineStarts(part.Part()), "0 1 ");
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(part.System(i).GetNominalWidth(), 3000) << i;
        EXPECT_EQ(part.System(i).GetSpacingParam(0), 777) << i;
        EXPECT_EQ(part.System(i).GetMeasure(1)->GetParam(0), 1234) << i;
    }

    TestPart single(1, 1, 9000);
    single.UsePage(TestPart::Page(9000, 100000));
    single.Part().AddEmptyLines(nullptr, 2, 0);  // one bar per line
    EXPECT_EQ(LineStarts(single.Part()), "0 1 2 ");
}

TEST(PartLayoutCommandsTest, FirstLineIndentAndStaffGeometry) {
    TestPart part(2, 3, 3000);
    part.System(1).SetSpacingParam(1, 500);
    part.System(2).SetSpacingParam(2, 400);
    part.Part().SetFirstLineIndent(nullptr, 6705);
    EXPECT_EQ(part.System(0).GetSpacingParam(1), 6705);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(part.System(i).GetSpacingParam(1), 0);
        EXPECT_EQ(part.System(i).GetSpacingParam(2), 0);
    }

    part.Part().SetStaffGeometryAll(nullptr, 100, 1000, 2000);
    part.Part().SetStaffSpaceAll(nullptr, 500);
    part.UsePage(TestPart::Page(100000, 100000));
    part.Part().Paginate(false);
    const CSystemLayout& line = *part.Part().GetPage(0)->GetLine(0);
    // Two rows of 1000 + 4 x 500 + 2000, plus twice the line gap.
    EXPECT_EQ(line.GetHeight(), 2 * 5000 + 200);
}

// A tuplet that only gives its ratio; it must outlive the chords that belong to it.
class RatioOnly : public ITuplet {
public:
    explicit RatioOnly(std::int32_t actual) : m_actual(actual) {}
    std::int32_t GetActualCount() const override { return m_actual; }
    std::int32_t GetNormalCount() const override { return 2; }
    void AddMember(CDurationChunk&) override {}
    void RemoveMember(CDurationChunk&) override {}

private:
    std::int32_t m_actual;
};

constexpr int kQuarterCode = 4;
constexpr int kSixteenthCode = 6;

// A chord of the code in the measure's first voice, in the tuplet when one is given.
void AddChord(CMeasure& measure, TObjectId& nextId, int code, ITuplet* tuplet = nullptr) {
    auto* event = new CVerticalEventChunk(nextId++);
    event->SetPosition(1000);
    event->AttachToMeasure(measure);
    auto chord = std::make_unique<test::CTestChord>(nextId++, code);
    if (tuplet)
        chord->AddTuplet(*tuplet);
    int slot = 0;
    ASSERT_TRUE(event->AddDurationChunk(*chord, slot));
    chord.release();
}

TEST(PartLayoutCommandsTest, DivisionsAreTheLeastCommonMultipleHeldAt32Bits) {
    RatioOnly triplet(3);
    RatioOnly prime1(65521), prime2(65519), prime3(65497);
    TestPart part(2, 3, 3000);
    EXPECT_EQ(part.Part().GetDivisionsLcm(), 1);  // no notes or rests

    TObjectId nextId = 700000;
    AddChord(*part.System(0).GetMeasure(0), nextId, kQuarterCode, &triplet);  // 3
    AddChord(*part.System(1).GetMeasure(1), nextId, kSixteenthCode);          // 4
    EXPECT_EQ(part.Part().GetDivisionsLcm(), 12);

    // Three large primes in different bars: their product does not fit 32 bits.
    AddChord(*part.System(2).GetMeasure(0), nextId, kQuarterCode, &prime1);
    AddChord(*part.System(2).GetMeasure(1), nextId, kQuarterCode, &prime2);
    AddChord(*part.System(0).GetMeasure(1), nextId, kQuarterCode, &prime3);
    EXPECT_EQ(part.Part().GetDivisionsLcm(), std::numeric_limits<std::int32_t>::max());
}

// The pan controller events at the start of a staff's first measure, as (voice, value) in chunk order.
std::vector<std::pair<int, std::int32_t>> PanEvents(const CStaff& staff) {
    std::vector<std::pair<int, std::int32_t>> events;
    for (const CMeasureChunk* chunk : staff.GetMeasure(0)->GetChunks()) {
        const auto* event = dynamic_cast<const CControlEvChunk*>(chunk);
        if (event && event->GetController(0) == CStaff::kPanController && event->GetTimeOffset() == 0)
            events.emplace_back(event->GetEventVoice(0), event->GetEventValue(0));
    }
    return events;
}

std::vector<std::pair<int, std::int32_t>> PanOfEveryVoice(std::int32_t pan) {
    return {{0, pan << 7}, {1, pan << 7}, {2, pan << 7}, {3, pan << 7}};
}

TEST(PartLayoutCommandsTest, RecognisedStavesGetTemplatesOrPartNames) {
    TestPart six(6, 1, 3000);
    six.Manager().GetStaff(3)->SetTemplate(44);
    six.Part().NameRecognisedStaves(nullptr);
    for (int i = 0; i < 6; ++i) {
        const CStaff& staff = *six.Manager().GetStaff(i);
        EXPECT_EQ(staff.GetName(), "Part " + std::to_string(i + 1));
        EXPECT_EQ(staff.GetAbbreviation(), "Prt" + std::to_string(i + 1));
    }
    EXPECT_EQ(six.Manager().GetStaff(3)->GetTemplate(), 44);  // names only, templates stay

    // An ossia staff is neither counted nor named: two main staves take the piano pair's templates.
    TestPart two(2, 1, 3000);
    two.Manager().CreateStaff(two.Manager().NewId(), CStaff::kOssiaAbove, 1);
    two.Manager().CreateMeasuresForStaff(1);
    two.Manager().GetStaff(1)->SetTemplate(30);
    two.Part().NameRecognisedStaves(nullptr);
    EXPECT_EQ(two.Manager().GetStaff(0)->GetTemplate(), 0);
    EXPECT_EQ(two.Manager().GetStaff(1)->GetTemplate(), 30);
    EXPECT_EQ(two.Manager().GetStaff(2)->GetTemplate(), 1);
    // They are a piano: pans 114 and 14, and one grand staff (the ossia above the lower staff inside it).
    EXPECT_EQ(PanEvents(*two.Manager().GetStaff(0)), PanOfEveryVoice(114));
    EXPECT_EQ(PanEvents(*two.Manager().GetStaff(2)), PanOfEveryVoice(14));
    EXPECT_EQ(two.Manager().GetStaff(0)->GetGrouping() & 0x700, 0x300U);
    EXPECT_EQ(two.Manager().GetStaff(1)->GetGrouping() & 0x700, 0x100U);
    EXPECT_EQ(two.Manager().GetStaff(2)->GetGrouping() & 0x700, 0x500U);
    EXPECT_TRUE(two.Manager().GetStaff(0)->IsInSameGroup(two.Manager().GetStaff(2)));

    TestPart four(4, 1, 3000);
    four.Part().NameRecognisedStaves(nullptr, {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four.Manager().GetStaff(i)->GetTemplate(), 13 + i);
}

TEST(PartLayoutCommandsTest, FinishingRecognitionCleansUpFirstThenNamesTheStaves) {
    TestPart six(6, 1, 3000);
    std::vector<std::string> namesSeen;
    bool history = true;
    const bool done = six.Part().FinishRecognition([&](CSystemManager& manager, COperationRecorder& recorder) {
        history = recorder.HasHistory() || !recorder.IsRecording();
        namesSeen.push_back(manager.GetStaff(0)->GetName());
        return true;
    });
    EXPECT_TRUE(done);
    EXPECT_FALSE(history);  // a transaction without undo history
    ASSERT_EQ(namesSeen.size(), 1u);
    EXPECT_NE(namesSeen[0], "Part 1");  // the clean-up ran before the naming
    EXPECT_EQ(six.Manager().GetStaff(5)->GetName(), "Part 6");

    // A clean-up that fails is reported; the staves are named all the same.
    TestPart two(2, 1, 3000);
    EXPECT_FALSE(two.Part().FinishRecognition([](CSystemManager&, COperationRecorder&) { return false; }));
    EXPECT_EQ(two.Manager().GetStaff(1)->GetTemplate(), 1);
    EXPECT_TRUE(two.Part().FinishRecognition(nullptr));
}

TEST(PartLayoutCommandsTest, TheScoresPageListNumbersThePagesOfEveryPartInOrder) {
    test::CTestScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    std::vector<CPart*> parts;
    for (int systems : {7, 2}) {
        auto part = std::make_unique<CPart>(document.Next());
        part->Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
        for (int i = 1; i < systems; ++i)
            part->GetSystemManager()->CreateSystemAt(i, 9000);
        part->GetSystemManager()->GetSystem(0)->SetWidth(9000);
        for (CSystem* system : part->GetSystemManager()->GetSystems())
            system->GetMeasure(0)->SetShown(true);
        part->GetPageTemplates().SetLayoutKind(kLayoutLooseLeaf);
        // One line per page.
        part->GetPageTemplates().SetTemplate(kRolePlain, TestPart::Page(9000, 9000));
        parts.push_back(part.get());
        score.AddPart(std::move(part));
    }
    const std::int32_t counter = score.GetChangeCounter();
    score.Repaginate();
    EXPECT_NE(score.GetChangeCounter(), counter);
    ASSERT_EQ(parts[0]->GetPageCount(), 7);
    ASSERT_EQ(parts[1]->GetPageCount(), 2);
    ASSERT_EQ(score.GetPageCount(), 9);
    for (int i = 0; i < 9; ++i) {
        const CScorePage* expected = i < 7 ? parts[0]->GetPage(i) : parts[1]->GetPage(i - 7);
        EXPECT_EQ(score.GetPageAt(i), expected);
        EXPECT_EQ(score.GetPageAt(i)->GetPageNumber(), i);
    }
    EXPECT_EQ(score.GetPageAt(9), nullptr);

    // Re-paginating one part renumbers those after it; removing a part drops its pages from the list.
    parts[0]->GetSystemManager()->CreateSystemAt(7, 9000);
    score.Repaginate(parts[0]);
    EXPECT_EQ(score.GetPageCount(), 10);
    EXPECT_EQ(parts[1]->GetPage(0)->GetPageNumber(), 8);
    score.RemovePartAt(0);
    ASSERT_EQ(score.GetPageCount(), 2);
    EXPECT_EQ(score.GetPageAt(0), parts[1]->GetPage(0));
    EXPECT_EQ(score.GetPageAt(1)->GetPageNumber(), 1);
}

std::vector<std::uint8_t> Saved(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    EXPECT_FALSE(out.Failed());
    return {out.Bytes().begin(), out.Bytes().end()};
}

ScoreLoadStatus Load(CScore& score, std::vector<std::uint8_t> bytes, test::CTestScoreDocument& document) {
    CDizReadStream in(std::move(bytes), &document);
    return score.LoadFromStream(&document, in);
}

// A loaded score is laid out at once. Its first save may differ from the file (a line shows a staff in all its
// bars or in none), but after that load and save reach a fixed point and keep everything else.
TEST(PartLayoutCommandsTest, ALoadedScoreIsPaginatedAndResavesToAFixedPoint) {
    test::CTestScoreDocument document;
    std::vector<std::uint8_t> original;
    {
        CScore score;
        score.SetDocument(&document);
        auto owned = std::make_unique<CPart>(document.Next());
        CPart& part = *owned;
        part.Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
        score.AddPart(std::move(owned));
        CSystemManager& manager = *part.GetSystemManager();
        manager.CreateStaff(document.Next(), CStaff::kNormal, 1);
        manager.CreateMeasuresForStaff(1);
        for (int i = 1; i < 6; ++i)
            manager.CreateSystemAt(i, 1000);
        manager.GetSystem(0)->SetWidth(1000);
        manager.RenumberMeasures();
        part.SetName("Duet");
        manager.GetStaff(1)->SetName("Second");
        manager.GetStaff(1)->SetAbbreviation("2nd");
        // Line 1 is systems 0-1, line 2 starts at the page break before system 2. The lower staff is hidden in
        // system 0 only, and in the whole of line 2.
        manager.GetSystem(2)->GetStartBarline()->SetParam(2, 1);
        for (CSystem* system : manager.GetSystems()) {
            system->GetMeasure(0)->SetShown(true);
            system->GetMeasure(1)->SetShown(system->GetIndex() == 1);
        }
        original = Saved(score);
    }

    // Each load into a document of its own, as opening a file does: ids come from the document's counter.
    test::CTestScoreDocument firstDocument;
    CScore first;
    ASSERT_EQ(Load(first, original, firstDocument), ScoreLoadStatus::Loaded);
    const auto& part = dynamic_cast<const CPart&>(first.GetPart(0)->GetPartObject());
    ASSERT_GE(part.GetPageCount(), 2);  // laid out by the load
    const CSystemManager& manager = *part.GetSystemManager();
    EXPECT_TRUE(manager.GetSystem(0)->GetMeasure(1)->IsShown());  // shown with the rest of its line
    for (int i = 2; i < 6; ++i)
        EXPECT_FALSE(manager.GetSystem(i)->GetMeasure(1)->IsShown()) << i;
    const std::vector<std::uint8_t> second = Saved(first);
    EXPECT_NE(second, original);

    test::CTestScoreDocument againDocument;
    CScore again;
    ASSERT_EQ(Load(again, second, againDocument), ScoreLoadStatus::Loaded);
    EXPECT_EQ(Saved(again), second);

    const auto& reloaded = dynamic_cast<const CPart&>(again.GetPart(0)->GetPartObject());
    EXPECT_EQ(reloaded.GetName(), "Duet");
    EXPECT_EQ(reloaded.GetSystemManager()->GetSystemCount(), 6);
    EXPECT_EQ(reloaded.GetSystemManager()->GetStaff(1)->GetAbbreviation(), "2nd");
    EXPECT_EQ(reloaded.GetSystemManager()->GetSystem(2)->GetStartBarline()->GetParam(2), 1);
}

TEST(PartLayoutCommandsTest, UnifiedTimeSignaturesLeaveOneForTheWholePart) {
    TestPart part(2, 5, 3000);
    auto* common = new CTimeSignatureChunk(800001);
    common->SetSignature(4, 4, false);
    common->AddSystem(&part.System(0), true);
    common->AddSystem(&part.System(1), true);
    auto* waltz = new CTimeSignatureChunk(800002);
    waltz->SetSignature(3, 4, false);
    for (int i = 2; i < 5; ++i)
        waltz->AddSystem(&part.System(i), true);
    ASSERT_TRUE(part.Part().UnifyTimeSignatures(nullptr));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(part.System(i).GetTimeSignature(), common) << i;  // the 3/4 is gone (the leak check sees it)
    EXPECT_EQ(common->GetSystems().size(), 5U);

    // A part without any signature gets common time in its first bar, for every bar.
    TestPart bare(1, 3, 3000);
    ASSERT_TRUE(bare.Part().UnifyTimeSignatures(nullptr));
    const CTimeSignatureChunk* added = bare.System(0).GetTimeSignature();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetFraction(), std::make_pair(4, 4));
    EXPECT_EQ(added->GetDenominator(), 0);  // drawn as the common-time sign
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bare.System(i).GetTimeSignature(), added) << i;
}

TEST(PartLayoutCommandsTest, PianoPairsGetTheirPansAndATwoStaffPianoOneGrandStaff) {
    const struct {
        const char* name;
        std::vector<std::int32_t> templates;  // -1: an ossia staff
        std::vector<std::int32_t> pans;       // 0: no pan events
        std::vector<std::uint32_t> grandStaffBits;
    } cases[] = {
        {"piano", {0, 1}, {114, 14}, {0x300, 0x500}},
        {"piano with an ossia between", {0, -1, 1}, {114, 0, 14}, {0x300, 0x100, 0x500}},
        {"two other instruments", {21, 0}, {0, 0}, {0, 0}},
        {"lower before upper", {1, 0}, {0, 0}, {0, 0}},
        {"piano under a voice: no grand staff", {21, 0, 1}, {0, 114, 14}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int staves = static_cast<int>(c.templates.size());
        TestPart part(1, 2, 3000);
        CSystemManager& manager = part.Manager();
        for (int i = 1; i < staves; ++i) {
            manager.CreateStaff(manager.NewId(), c.templates[i] < 0 ? CStaff::kOssiaBelow : CStaff::kNormal, i);
            manager.CreateMeasuresForStaff(i);
        }
        for (int i = 0; i < staves; ++i) {
            manager.GetStaff(i)->SetTemplate(std::max(c.templates[i], 0));
            manager.GetStaff(i)->SetGrouping(0x7);
        }
        ASSERT_TRUE(part.Part().PairPianoStaves(nullptr));
        for (int i = 0; i < staves; ++i) {
            SCOPED_TRACE(i);
            const CStaff& staff = *manager.GetStaff(i);
            EXPECT_EQ(PanEvents(staff), c.pans[i] ? PanOfEveryVoice(c.pans[i]) : decltype(PanEvents(staff)){});
            EXPECT_EQ(staff.GetGrouping(), 0x7 | c.grandStaffBits[i]);  // the barline group is kept
        }
    }
}

TEST(PartLayoutCommandsTest, ReappliedGroupsAreCompleteAndCarryThePedals) {
    test::TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    for (int i = 0; i < 3; ++i)
        manager.GetStaff(i)->SetGrouping(0);
    auto* pedal = new CPedalChunk(f.document.Next());
    pedal->AttachToMeasure(*manager.GetSystem(1)->GetMeasure(0));
    // A brace and a grand staff over staves 0 and 1 that lack their edges; staff 2 in a barline group of one.
    manager.GetStaff(0)->SetGrouping(0x110);
    manager.GetStaff(1)->SetGrouping(0x110);
    manager.GetStaff(2)->SetGrouping(0x001);
    ASSERT_EQ(pedal->FindVisitingPedal(manager.GetStaff(1)), nullptr);
    const std::vector<std::uint8_t> before = test::SnapshotScore(f.Score());

    ASSERT_TRUE(f.part->ReapplyStaffGrouping(&f.Recorder()));
    EXPECT_EQ(manager.GetStaff(0)->GetGrouping(), 0x330U);
    EXPECT_EQ(manager.GetStaff(1)->GetGrouping(), 0x550U);
    EXPECT_EQ(manager.GetStaff(2)->GetGrouping(), 0x007U);
    EXPECT_NE(pedal->FindVisitingPedal(manager.GetStaff(1)), nullptr);
    EXPECT_EQ(pedal->FindVisitingPedal(manager.GetStaff(2)), nullptr);
    ASSERT_EQ(f.History().GetUndoCount(), 1);
    EXPECT_EQ(f.History().GetCurrent()->GetUndoNameId(), 44106);

    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(test::SnapshotScore(f.Score()), before);
    // Groups that are whole already change nothing and leave no undo step.
    ASSERT_TRUE(f.History().Redo());
    ASSERT_TRUE(f.part->ReapplyStaffGrouping(&f.Recorder()));
    EXPECT_EQ(f.History().GetUndoCount(), 1);
}

TEST(PartLayoutCommandsTest, ScalingTheLayoutScalesSystemsMeasuresAndWithHistoryThePages) {
    test::TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CSystem& system = *manager.GetSystem(1);
    system.SetSpacingParam(0, 700);
    system.SetSpacingParam(3, -4572);
    CMeasure& measure = *system.GetMeasure(2);
    for (int p = 0; p < 4; ++p)
        measure.SetParam(p, 1000 + p);
    f.part->GetPageTemplates().SetTemplate(kRolePlain, TestPart::Page(20000, 30000, 1000));
    // A width near the top of the range is held there, not wrapped.
    manager.GetSystem(3)->SetWidth(0x7FFFFFF0);
    const std::vector<std::uint8_t> before = test::SnapshotScore(f.Score());

    f.Recorder().Begin(44166);
    EXPECT_FALSE(f.part->ScaleAll(&f.Recorder(), 0));
    ASSERT_TRUE(f.part->ScaleAll(&f.Recorder(), 150));
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(system.GetSpacingParam(0), 1050);
    EXPECT_EQ(system.GetSpacingParam(3), -6858);
    EXPECT_EQ(system.GetNominalWidth(), 2100 * 3 / 2);
    EXPECT_EQ(measure.GetParam(0), 1500);
    EXPECT_EQ(measure.GetParam(1), 1501);
    EXPECT_EQ(measure.GetParam(2), 1503);
    EXPECT_EQ(measure.GetParam(3), 1003);  // the low position is a place
    EXPECT_EQ(manager.GetSystem(3)->GetNominalWidth(), 0x7FFFFFFF);
    EXPECT_EQ(f.part->GetPageTemplates().GetTemplate(kRolePlain).GetWidth(), 30000);
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(test::SnapshotScore(f.Score()), before);
    EXPECT_EQ(f.part->GetPageTemplates().GetTemplate(kRolePlain).GetWidth(), 20000);

    // Without a history the page templates stay.
    TestPart bare(1, 1, 3000);
    bare.UsePage(TestPart::Page(20000, 30000));
    ASSERT_TRUE(bare.Part().ScaleAll(nullptr, 50));
    EXPECT_EQ(bare.System(0).GetNominalWidth(), 1500);
    EXPECT_EQ(bare.Part().GetPageTemplates().GetTemplate(kRolePlain).GetWidth(), 20000);
}

// Which measures of the staff start a key signature, as (slot, count) pairs.
std::vector<std::pair<int, int>> OwnKeys(const CStaff& staff) {
    std::vector<std::pair<int, int>> keys;
    for (int slot = 0; slot < static_cast<int>(staff.GetMeasures().size()); ++slot) {
        const CMeasure* measure = staff.GetMeasure(slot);
        if (measure->OwnsKeySignature())
            keys.emplace_back(slot, measure->GetKeySignature()->GetCount());
    }
    return keys;
}

TEST(PartLayoutCommandsTest, KeySignaturesAreUnifiedByStaffOrBySystem) {
    using TKeys = std::vector<std::pair<int, int>>;
    // Two sharps from staff 0's first bar, three from staff 1's third bar.
    for (const bool byStaff : {true, false}) {
        SCOPED_TRACE(byStaff ? "by staff" : "by system");
        test::TScoreUndoFixture f(true);
        CSystemManager& manager = *f.part->GetSystemManager();
        const std::vector<std::uint8_t> before = test::SnapshotScore(f.Score());
        f.Recorder().Begin(44157);
        ASSERT_TRUE(byStaff ? f.part->UnifyKeySignaturesByStaff(&f.Recorder())
                            : f.part->UnifyKeySignaturesBySystem(&f.Recorder()));
        ASSERT_TRUE(f.Recorder().End());
        // By staff each staff keeps the key of its first bar (none: no accidentals); by system every bar takes
        // the signature its system's first staff starts, and the third system's first bar starts none.
        const TKeys expected[] = {
            {{0, 2}}, byStaff ? TKeys{{0, 0}} : TKeys{{0, 2}}, byStaff ? TKeys{{0, 0}} : TKeys{{0, 2}}};
        for (int staff = 0; staff < 3; ++staff)
            EXPECT_EQ(OwnKeys(*manager.GetStaff(staff)), expected[staff]) << staff;
        EXPECT_EQ(manager.GetStaff(1)->GetMeasure(3)->GetKeySignature()->GetCount(), byStaff ? 0 : 2);
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(test::SnapshotScore(f.Score()), before);
    }
}

TEST(PartLayoutCommandsTest, VoicesTheTableClearsAreDeletedWithTheColumnsTheyEmpty) {
    // Every bar holds one time column: rests in voices 0 and 1 in the even systems, voice 0 alone in the odd.
    test::TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CSystemManager::TVoiceUsage usage;
    manager.GetVoiceUsage(usage);
    for (int staff = 0; staff < 3; ++staff)
        EXPECT_EQ(usage[staff], (std::array<std::int32_t, 4>{1, 1, 0, 0})) << staff;
    EXPECT_EQ(usage[3], (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    const std::vector<std::uint8_t> before = test::SnapshotScore(f.Score());

    usage[1][1] = 0;
    usage[2][0] = 0;
    f.Recorder().Begin(44151);
    ASSERT_TRUE(f.part->ApplyVoiceUsage(&f.Recorder(), usage));
    ASSERT_TRUE(f.Recorder().End());
    CSystemManager::TVoiceUsage after;
    manager.GetVoiceUsage(after);
    EXPECT_EQ(after[0], (std::array<std::int32_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(after[1], (std::array<std::int32_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(after[2], (std::array<std::int32_t, 4>{0, 1, 0, 0}));
    // Staff 2's columns in the odd systems held voice 0 only: they are gone; the even ones keep voice 1.
    for (int system = 0; system < 4; ++system) {
        int columns = 0;
        for (const CMeasureChunk* chunk : manager.GetStaff(2)->GetMeasure(system)->GetChunks())
            columns += dynamic_cast<const CVerticalEventChunk*>(chunk) ? 1 : 0;
        EXPECT_EQ(columns, system % 2 == 0 ? 1 : 0) << system;
    }
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(test::SnapshotScore(f.Score()), before);
}

TEST(PartLayoutCommandsTest, UnifyingTimeSignaturesIsOneUndoStep) {
    // 3/8 from the first system, 6/8 from the third.
    test::TScoreUndoFixture f(true);
    CSystemManager& manager = *f.part->GetSystemManager();
    CTimeSignatureChunk* first = manager.GetSystem(0)->GetTimeSignature();
    ASSERT_TRUE(manager.GetSystem(2)->OwnsTimeSignature());
    const std::vector<std::uint8_t> before = test::SnapshotScore(f.Score());

    f.Recorder().Begin(44157);
    ASSERT_TRUE(f.part->UnifyTimeSignatures(&f.Recorder()));
    ASSERT_TRUE(f.Recorder().End());
    for (int i = 0; i < manager.GetSystemCount(); ++i)
        EXPECT_EQ(manager.GetSystem(i)->GetTimeSignature(), first) << i;
    const std::vector<std::uint8_t> after = test::SnapshotScore(f.Score());

    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(test::SnapshotScore(f.Score()), before);
    ASSERT_TRUE(manager.GetSystem(2)->OwnsTimeSignature());
    EXPECT_EQ(manager.GetSystem(3)->GetTimeSignature()->GetNumerator(), 6);
    ASSERT_TRUE(f.History().Redo());
    EXPECT_EQ(test::SnapshotScore(f.Score()), after);

    // A part without signatures gets common time in its first bar, also as one step that undo takes back.
    test::TScoreUndoFixture bare;
    const std::vector<std::uint8_t> empty = test::SnapshotScore(bare.Score());
    bare.Recorder().Begin(44157);
    ASSERT_TRUE(bare.part->UnifyTimeSignatures(&bare.Recorder()));
    ASSERT_TRUE(bare.Recorder().End());
    const CTimeSignatureChunk* common = bare.part->GetSystemManager()->GetSystem(0)->GetTimeSignature();
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetFraction(), std::make_pair(4, 4));
    EXPECT_EQ(common->GetDenominator(), 0);
    EXPECT_EQ(bare.part->GetSystemManager()->GetSystem(3)->GetTimeSignature(), common);
    ASSERT_TRUE(bare.History().Undo());
    EXPECT_EQ(test::SnapshotScore(bare.Score()), empty);
}

TEST(PartLayoutCommandsTest, SystemLayoutIsCopiedFromTheModelWhereItsLinesShow) {
    TestPart part(3, 3, 3000);
    CSystem& model = part.System(1);
    model.SetSpacingParam(0, 700);
    for (int slot = 0; slot < 3; ++slot) {
        for (int p = 0; p < 4; ++p)
            model.GetMeasure(slot)->SetParam(p, 1000 * (slot + 1) + p);
    }
    model.GetMeasure(2)->SetLineVisible(false);
    part.Part().CopySystemLayoutToAll(nullptr, &model);
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(part.System(i).GetSpacingParam(0), 700);
        for (int slot = 0; slot < 2; ++slot) {
            for (int p = 0; p < 4; ++p)
                EXPECT_EQ(part.System(i).GetMeasure(slot)->GetParam(p), 1000 * (slot + 1) + p);
        }
        EXPECT_EQ(part.System(i).GetMeasure(2)->GetParam(0), CMeasure::kDefaultSpace);  // its lines are hidden
    }
}

}  // namespace
}  // namespace corv
