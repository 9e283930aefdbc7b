// A new part built from the new-document settings: its systems, staves, spacings, common time, clefs and keys,
// templates and brackets, page templates and bars per line; undo takes the whole set-up back, and without an
// undo history the page templates stay as they were.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CTestEditDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestPart.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

// A test document with one initialised and paginated part, the starting state that the tests set
// up anew and that undo must bring back.
struct TNewPartDocument {
    test::CTestEditDocument document;
    // Not owned here: the score inside the document takes the part over in the constructor, so the
    // pointer must not outlive the document.
    CPart* part = nullptr;

    TNewPartDocument() {
        auto owned = std::make_unique<CPart>(document.Next());
        // Taken before the move below, which leaves the unique_ptr empty.
        part = owned.get();
        part->Init(&document.m_score, document.Next(), document.Next(), document.Next(), document.Next(),
                   document.Next());
        // Wide enough for three bars of 3000 on a line.
        part->GetPageTemplates().SetLayoutKind(kLayoutLooseLeaf);
        part->GetPageTemplates().SetTemplate(kRolePlain, test::TestPart::Page(9000, 100000));
        document.m_score.AddPart(std::move(owned));
        part->Paginate(false);
    }
    CSystemManager& Manager() { return *part->GetSystemManager(); }
};

// Two lines of three bars make 2 x 3 = 6 systems. The two staves differ in clef and key, so a
// mixed-up row shows in the results.
TNewPartSettings TwoStaffSettings() {
    TNewPartSettings settings;
    settings.partName = "Duet";
    settings.useComposer = false;
    settings.stavesPerSystem = 2;
    settings.lines = 2;
    settings.barsPerLine = 3;
    settings.staffSpacing = 200;
    // An odd value on purpose of the sums below: 601 - 200 = 401 leaves a half when scaled by 127
    // / 2, so the rounding can be seen.
    settings.systemSpacing = 601;
    settings.lineSpacing = 75;
    settings.clefs[0] = CClefChunk::kTreble;
    settings.clefs[1] = CClefChunk::kBass;
    // The sign picks the kind and the size gives the count: -3 comes out as three flats, 2 as two
    // sharps.
    settings.keys[0] = -3;
    settings.keys[1] = 2;
    return settings;
}

const std::vector<TNewStaffEntry> kStaffTable = {{0, 0x300}, {1, 0x500}};

// The width of 9500 differs from the fixture's 9000, so the width alone tells whether a set-up
// replaced the page templates.
CPageTemplateList OtherTemplates() {
    CPageTemplateList templates;
    templates.SetLayoutKind(kLayoutLooseLeaf);
    templates.SetTemplate(kRolePlain, test::TestPart::Page(9500, 100000));
    return templates;
}

TEST(CPartSetUpTest, SettingsGiveSystemsStavesSpacingsSignaturesAndBarsPerLine) {
    TNewPartDocument fixture;
    COperationRecorder& recorder = fixture.document.m_recorder;
    // All that the set-up records between Begin() and End() forms one step, which is why a single
    // Undo() further down takes everything back.
    recorder.Begin(44164);
    EXPECT_TRUE(fixture.part->SetUpFromNewScoreSettings(&recorder, TwoStaffSettings(), kStaffTable, OtherTemplates()));
    ASSERT_TRUE(recorder.End());
    CSystemManager& manager = fixture.Manager();
    // The check returns a list of problems, and comparing it with an empty list prints them when
    // the test fails.
    EXPECT_EQ(test::CheckScoreGrid(*fixture.part), std::vector<std::string>{});

    EXPECT_EQ(fixture.part->GetName(), "Duet");
    EXPECT_EQ(fixture.part->GetParam(0), 1);
    EXPECT_EQ(fixture.part->GetParam(1), 0);
    ASSERT_EQ(manager.GetSystemCount(), 6);
    ASSERT_EQ(manager.GetStaffCount(), 2);
    for (int i = 0; i < 6; ++i) {
        const CSystem& system = *manager.GetSystem(i);
        EXPECT_EQ(system.GetSpacingParam(1), i == 0 ? 6705 : 0) << i;
        EXPECT_EQ(system.GetSpacingParam(3), -4572) << i;
        // The product comes before the division: 401 * 127 = 50927, and half of that is 25463.5.
        // Dividing 127 by 2 first would give 401 * 63 = 25263.
        EXPECT_EQ(system.GetSpacingParam(0), (601 - 200) * 127 / 2) << i;  // 25463, cut toward zero
        for (const CMeasure* measure : system.GetMeasures()) {
            EXPECT_TRUE(measure->IsShown());
            // The staff spacing is split evenly over parameters 0 and 1: 20 points at 127 units
            // are 2540, half of it for each.
            EXPECT_EQ(measure->GetParam(0), 1270);  // 200 tenths of a point x 0.5
            EXPECT_EQ(measure->GetParam(1), 1270);
            EXPECT_EQ(measure->GetParam(2), 952);  // 7.5 points, cut toward zero
        }
    }
    // Asked of the last system and then checked to begin at system 0, so one signature object has
    // to run through the whole part.
    const CTimeSignatureChunk* time = manager.GetSystem(5)->GetTimeSignature();
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->IsFirstSystem(manager.GetSystem(0)));
    EXPECT_EQ(time->GetNumerator(), 4);
    // Common time gives 0 here and not 4, so the denominator cannot be used as a note value
    // without a check.
    EXPECT_EQ(time->GetDenominator(), 0);

    const struct {
        int staff;
        int clef;
        int count;
        std::uint8_t kind;
        std::int32_t instrument;
    } staves[] = {{0, CClefChunk::kTreble, 3, CKeySignatureChunk::kFlats, 0},
                  {1, CClefChunk::kBass, 2, CKeySignatureChunk::kSharps, 1}};
    for (const auto& s : staves) {
        CStaff& staff = *manager.GetStaff(s.staff);
        // Read in the last measure, so the clef and the key must hold to the end of the staff and
        // not just in its first bar.
        const CClefChunk* clef = staff.GetMeasure(5)->GetClefAt(0);
        ASSERT_NE(clef, nullptr);
        EXPECT_EQ(clef->GetClefKind(), s.clef);
        const CKeySignatureChunk* key = staff.GetMeasure(5)->GetKeySignature();
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetCount(), s.count);
        EXPECT_EQ(key->GetKeyKind(), s.kind);
        EXPECT_EQ(staff.GetTemplate(), s.instrument);
    }
    EXPECT_EQ(fixture.part->GetPageTemplates().GetTemplate(kRolePlain).GetWidth(), 9500);

    // Three bars to a line: two lines that start at systems 0 and 3 and share the line width.
    ASSERT_NE(fixture.part->FindLineBySystemIndex(3), nullptr);
    EXPECT_EQ(fixture.part->FindLineBySystemIndex(3)->GetFirstSystem(), manager.GetSystem(3));
    // The line width is shared in whole numbers: 9500 / 3 = 3166.
    EXPECT_EQ(manager.GetSystem(4)->GetNominalWidth(), 9500 / 3);

    // One undo step takes the whole set-up back.
    ASSERT_TRUE(fixture.document.m_history.Undo());
    // One system, one staff, an empty name and a width of 9000 are what the fixture's constructor
    // left, so the template change is undone with the rest.
    EXPECT_EQ(manager.GetSystemCount(), 1);
    EXPECT_EQ(manager.GetStaffCount(), 1);
    EXPECT_EQ(fixture.part->GetName(), "");
    EXPECT_EQ(fixture.part->GetPageTemplates().GetTemplate(kRolePlain).GetWidth(), 9000);
}

TEST(CPartSetUpTest, CustomSystemsTakeClefRowOneAndNoKeysAndNoHistoryKeepsThePageTemplates) {
    TNewPartDocument fixture;
    // This recorder gets null for its first two arguments and only the document's counter, so the
    // set-up runs without an undo history.
    COperationRecorder direct(nullptr, nullptr, &fixture.document.m_counter);
    TNewPartSettings settings = TwoStaffSettings();
    settings.systemType = TNewPartSettings::kCustomSystemType;
    // The settings name clefs for staves 0 and 1 only. With the custom type all three staves must
    // show clefs[1], the bass clef, and the staff table passed is empty.
    settings.stavesPerSystem = 3;
    direct.Begin(44164);
    EXPECT_TRUE(fixture.part->SetUpFromNewScoreSettings(&direct, settings, {}, OtherTemplates()));
    direct.End();
    CSystemManager& manager = fixture.Manager();
    ASSERT_EQ(manager.GetStaffCount(), 3);
    for (int s = 0; s < 3; ++s) {
        const CMeasure& measure = *manager.GetStaff(s)->GetMeasure(0);
        ASSERT_NE(measure.FindStartClefChunk(), nullptr) << s;
        EXPECT_EQ(measure.FindStartClefChunk()->GetClefKind(), CClefChunk::kBass) << s;
        // The settings still carry keys of -3 and 2, and the custom type leaves them out.
        EXPECT_EQ(measure.GetKeySignature(), nullptr) << s;
    }
    // Templates 9500 wide were passed in, yet the fixture's 9000 stays because there is no
    // history.
    EXPECT_EQ(fixture.part->GetPageTemplates().GetTemplate(kRolePlain).GetWidth(), 9000);
    EXPECT_EQ(test::CheckScoreGrid(*fixture.part), std::vector<std::string>{});

    // Without clefs asked for, no clef and no key signature.
    TNewPartDocument plain;
    COperationRecorder plainRecorder(nullptr, nullptr, &plain.document.m_counter);
    // Starts again from the plain settings, so the custom type is gone and only insertClefs can
    // account for the missing clef and key.
    settings = TwoStaffSettings();
    settings.insertClefs = false;
    plainRecorder.Begin(44164);
    EXPECT_TRUE(plain.part->SetUpFromNewScoreSettings(&plainRecorder, settings, kStaffTable, OtherTemplates()));
    plainRecorder.End();
    EXPECT_EQ(plain.Manager().GetStaff(1)->GetMeasure(0)->FindStartClefChunk(), nullptr);
    // Staff 1 asks for two sharps, but turning the clefs off drops the key signature as well.
    EXPECT_EQ(plain.Manager().GetStaff(1)->GetMeasure(0)->GetKeySignature(), nullptr);
}

}  // namespace
}  // namespace corv
