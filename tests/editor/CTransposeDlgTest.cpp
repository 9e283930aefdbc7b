// The Transpose sheet without its window: the stored choices, the Type page's key names, scroll bar and type
// switches, the Limits page's ranges, and the command's OK and Cancel on a laid-out score.

#include <gtest/gtest.h>

#include "base/COperationHistory.h"
#include "editor/CTransposeDlg.h"
#include "editor/CTransposeJob.h"
#include "editor/EditorScore.h"
#include "layout/CHitList.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "properties/IPropertiesOwner.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

// The six settings as the program declares them.
class CTransposeSettingsOwner : public IPropertiesOwner {
public:
    // The ids are plain numbers here, so a changed id in TransposeSettings must be changed here
    // too. The default 6 is 2 | 4, which loads as adjustStems and transposeSymbols on and
    // moveRests off.
    CTransposeSettingsOwner() {
        NewSettingsSet(false);
        const std::pair<int, int> defaults[] = {{0x310, 6}, {0x311, 1}, {0x312, 2}, {0x313, 0}, {0x314, 0}, {0x315, 1}};
        for (const auto& [id, value] : defaults)
            AddInt(id, false, value);
    }
};

TEST(CTransposeDlgTest, SettingsLoadAndSave) {
    CTransposeSettingsOwner app;
    TransposeSettings settings;
    settings.Load(&app);
    EXPECT_EQ(settings.type, 1);
    EXPECT_EQ(settings.direction, 2);
    EXPECT_TRUE(settings.adjustStems);
    EXPECT_TRUE(settings.transposeSymbols);
    EXPECT_FALSE(settings.moveRests);

    // A stored strategy above the last choice loads as Link Accidentals to Key, 0 as Keep Line-Space.
    app.SetSettingInt(TransposeSettings::kStrategy, 5);
    settings.Load(&app);
    EXPECT_EQ(settings.strategy, 1);
    app.SetSettingInt(TransposeSettings::kStrategy, 0);
    settings.Load(&app);
    EXPECT_EQ(settings.strategy, 0);

    settings.type = 2;
    settings.direction = -1;
    settings.semitones = -3;
    settings.octaves = 1;
    settings.enharmonic = true;
    settings.adjustStems = false;
    settings.moveRests = true;
    settings.Save(&app);
    // The switches share one integer. Compared with the default 2 | 4, turning adjustStems off
    // drops 2, turning enharmonic and moveRests on adds 1 and 16, and transposeSymbols keeps 4.
    EXPECT_EQ(app.GetSettingInt(TransposeSettings::kFlags), 1 | 4 | 16);
    // Loading into a second object makes the comparison depend on what was stored, not on values
    // still held by the first.
    TransposeSettings back;
    back.Load(&app);
    EXPECT_EQ(back.type, 2);
    EXPECT_EQ(back.direction, -1);
    EXPECT_EQ(back.semitones, -3);
    EXPECT_EQ(back.octaves, 1);
    EXPECT_TRUE(back.enharmonic);
    EXPECT_FALSE(back.adjustStems);
    EXPECT_TRUE(back.moveRests);
}

TEST(CTransposeDlgTest, TypePageKeysClefsAndSwitches) {
    // The type page works on this limits page: switching the type also changes the part and voice
    // choices here. It is declared first so that it outlives the page that refers to it.
    CTransposeRangePage limits;
    CTransposeTypePage page(limits);
    TransposeSettings settings;
    // The initial values are key 0, clef 1 and staff 2. Part choice 0 means All Parts, so staff 2,
    // counted from zero, becomes choice 3 once the type is Clef.
    page.Init(settings, 0, 1, 2);
    EXPECT_EQ(page.GetMajorText(), "C Major");
    EXPECT_EQ(page.GetMinorText(), "A Minor");
    EXPECT_EQ(limits.partChoice, 0) << "Key starts with All Parts";

    // Scroll position -2 is key 2 (sharps lie upward).
    page.SetScrollPosition(-2);
    EXPECT_EQ(page.key, 2);
    EXPECT_EQ(page.GetMajorText(), "D Major");
    EXPECT_EQ(page.GetMinorText(), "B Minor");
    // Position -20 would mean key 20; the key stops at 7 sharps.
    page.SetScrollPosition(-20);
    EXPECT_EQ(page.key, 7);
    EXPECT_EQ(CTransposeTypePage::MajorName(-7), "Cb Major");
    EXPECT_EQ(CTransposeTypePage::MinorName(7), "A# Minor");
    page.SetScrollPosition(-2);

    // Key to Clef and back keeps the key; Clef shows the initial key and takes the current staff.
    page.SetType(CTransposeTypePage::kClef);
    EXPECT_EQ(page.key, 0);
    EXPECT_EQ(limits.partChoice, 3);
    EXPECT_TRUE(page.IsOctavesEnabled());
    EXPECT_FALSE(page.IsMoveNotesEnabled());
    // For a clef the scroll position is the clef number itself, without the change of sign that
    // keys have.
    page.SetScrollPosition(2);
    EXPECT_EQ(page.clef, 2);
    page.SetType(CTransposeTypePage::kKey);
    EXPECT_EQ(page.key, 2);
    // Each type remembers its own choice: Key shows the initial clef 1 again, yet clef 2 returns
    // when the type goes back to Clef.
    EXPECT_EQ(page.clef, 1);
    EXPECT_EQ(limits.partChoice, 0);
    page.SetType(CTransposeTypePage::kClef);
    EXPECT_EQ(page.clef, 2);

    // Page up and down jump to the middle, then to the end.
    page.SetType(CTransposeTypePage::kKey);
    page.SetScrollPosition(6);
    // From 6 the first page up stops at 0 and only the second reaches -7; paging down mirrors
    // this.
    page.PageUp();
    EXPECT_EQ(page.GetScrollPosition(), 0);
    page.PageUp();
    EXPECT_EQ(page.GetScrollPosition(), -7);
    page.PageDown();
    EXPECT_EQ(page.GetScrollPosition(), 0);
    page.PageDown();
    EXPECT_EQ(page.GetScrollPosition(), 7);

    // Change Pitch: no key, semitones; a voice only for one staff.
    page.SetType(CTransposeTypePage::kPitch);
    EXPECT_FALSE(page.IsKeyEnabled());
    EXPECT_TRUE(page.IsSemitonesEnabled());
    EXPECT_FALSE(limits.IsVoiceEnabled(page.type));
    limits.partChoice = 1;
    EXPECT_TRUE(limits.IsVoiceEnabled(page.type));
    // A voice choice has no meaning outside Change Pitch, so switching back to Key must reset it
    // to 0.
    limits.voiceChoice = 2;
    page.SetType(CTransposeTypePage::kKey);
    EXPECT_EQ(limits.voiceChoice, 0);
}

TEST(CTransposeDlgTest, LimitsWithoutSelectionAndMeasureRange) {
    // The score has two staves and six bars. With nothing selected, Prepare has to fall back to
    // the entire score and fill in the first and last bar.
    CEditorScore s(1, 2, 6, 1);
    CTransposeSettingsOwner app;
    CTransposeCommand command(s.Editor(), &app);
    command.Prepare();
    CTransposeRangePage& limits = command.LimitsPage();
    EXPECT_FALSE(limits.IsSelectedAreaEnabled());
    EXPECT_EQ(limits.range, CTransposeRangePage::kEntireScore);
    EXPECT_EQ(limits.from, limits.firstBar);
    EXPECT_EQ(limits.through, limits.lastBar);
    EXPECT_EQ(limits.lastBar - limits.firstBar, 5);
    ASSERT_EQ(limits.partNames.size(), 3u);
    EXPECT_EQ(limits.partNames[0], "All Parts");
    EXPECT_FALSE(limits.IsFromThroughEnabled());

    limits.range = CTransposeRangePage::kMeasure;
    EXPECT_TRUE(limits.IsFromThroughEnabled());
    // A reversed range is refused first, then one that ends past the last bar. The valid range at
    // the end covers the bars with indexes 2 and 3.
    limits.from = limits.firstBar + 2;
    limits.through = limits.firstBar + 1;
    EXPECT_FALSE(limits.Validate());
    limits.through = limits.lastBar + 1;
    EXPECT_FALSE(limits.Validate());
    limits.through = limits.firstBar + 3;
    EXPECT_TRUE(limits.Validate());

    // Bars 3 and 4 only, one semitone up: the other bars keep their keys.
    CTransposeTypePage& type = command.TypePage();
    type.SetType(CTransposeTypePage::kPitch);
    type.semitones = 1;
    // One key is collected for each bar, from the lowest note of the first voice. An empty voice
    // slot gives a null pointer, which dynamic_cast passes on as null, so it is skipped.
    std::vector<int> keysBefore;
    for (const CMeasure* measure : s.builder.Staff(0).GetMeasures())
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(0)))
                    keysBefore.push_back(chord->GetLowestNote()->GetMidiKey(false));
    // Apply does the transposing and Finish closes the command; calling Finish without Apply is
    // how Cancel is played further down.
    ASSERT_TRUE(command.Apply());
    command.Finish();
    std::vector<int> keysAfter;
    for (const CMeasure* measure : s.builder.Staff(0).GetMeasures())
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(0)))
                    keysAfter.push_back(chord->GetLowestNote()->GetMidiKey(false));
    ASSERT_EQ(keysAfter.size(), 6u);
    for (std::size_t bar = 0; bar < keysAfter.size(); ++bar)
        EXPECT_EQ(keysAfter[bar], keysBefore[bar] + (bar == 2 || bar == 3 ? 1 : 0)) << bar;
    EXPECT_EQ(app.GetSettingInt(TransposeSettings::kType), 2);
    EXPECT_EQ(app.GetSettingInt(TransposeSettings::kSemitones), 1);
}

TEST(CTransposeDlgTest, OkClampsTypedValuesAndCancelStoresNothing) {
    CEditorScore s(1, 1, 2, 1);
    CTransposeSettingsOwner app;
    {
        CTransposeCommand command(s.Editor(), &app);
        command.Prepare();
        command.TypePage().SetType(CTransposeTypePage::kClef);
        // The value is put straight into the field, as typed text would be, so the limit has to be
        // enforced by Apply. The clamped 2 must reach both the page and the stored setting.
        command.TypePage().octaves = 5;
        command.TypePage().SetScrollPosition(1);
        ASSERT_TRUE(command.Apply());
        command.Finish();
        EXPECT_EQ(command.TypePage().octaves, 2);
        EXPECT_EQ(app.GetSettingInt(TransposeSettings::kOctaves), 2);
    }
    // Cancel: the selection goes, the settings stay, the score stays.
    s.Editor().SelectForTranspose(-1, -1, -1);
    ASSERT_NE(s.Editor().GetSelection(), nullptr);
    // The count is taken after the first command's OK, so it isolates what the cancelled command
    // might add.
    const int undoBefore = s.Document().m_history.GetUndoCount();
    CTransposeCommand command(s.Editor(), &app);
    command.Prepare();
    EXPECT_TRUE(command.LimitsPage().IsSelectedAreaEnabled());
    EXPECT_EQ(command.LimitsPage().range, CTransposeRangePage::kSelectedArea);
    command.TypePage().SetType(CTransposeTypePage::kPitch);
    command.TypePage().semitones = 4;
    command.Finish();
    EXPECT_EQ(s.Editor().GetSelection(), nullptr);
    // The stored type is the 0 that the first command saved for Clef, not the declared default of
    // 1 and not the Pitch type chosen before cancelling. Likewise the 4 semitones are dropped.
    EXPECT_EQ(app.GetSettingInt(TransposeSettings::kType), 0);
    EXPECT_EQ(app.GetSettingInt(TransposeSettings::kSemitones), 0);
    EXPECT_EQ(s.Document().m_history.GetUndoCount(), undoBefore);
}

}  // namespace
}  // namespace corv::test
