// A beamed group of tablature stems on an offscreen image: the beam lies flat and small five steps above the
// tablature staff whatever its stems' places, the beamed stems leave their flags to it, and without printed note
// values the rhythm shows only on screen.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "layout/PainterSheets.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "spans/CBeamChunkData.h"
#include "symbols/TablatureTestScore.h"

namespace corv {
namespace {

class TablatureBeamDrawingTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }

    // Three eighths of voice 0 in the first bar of the tablature staff, on strings 1, 3 and 5, and a beam over
    // them.
    CBeamChunkData* Beam() {
        CMeasure& measure = *m_score.tab->GetMeasure(0);
        for (const std::int32_t position : {0x1000, 0x2000, 0x3000}) {
            const std::int32_t string = position / 0x1000 * 2 - 1;
            m_stems.push_back(
                m_score.AddStem(*m_score.AddEvent(measure, position), 0, CDurationChunk::kEighth, {{string, 2}}));
        }
        std::vector<CDurationChunk*> stems(m_stems.begin(), m_stems.end());
        return CBeamChunkData::Create(*m_score.tab, stems);
    }

    // The ink box of the beam drawn alone on a fresh image, or of a strip three pixels wide at its left or right
    // end.
    std::optional<CRect> BeamInk(const CBeamChunkData& beam, int edge) {
        CImageSurface image(800, 400);
        m_sheet.painter.Begin(&image.DeviceContext(), false, false);
        m_sheet.UseStaff(0);
        const CAnchoredSpanPiece& piece = *beam.GetPieces()[0];
        piece.Draw(m_sheet.painter, piece.GetLeftX(), piece.GetRightX(), 0, test::TSheet::kSpaceUnits);
        m_sheet.painter.End();
        const std::optional<CRect> whole = test::InkBox(image, {0, 0, 800, 400}, IsInk);
        if (!whole || edge == 0)
            return whole;
        const int x = edge > 0 ? whole->right - 3 : whole->left;
        return test::InkBox(image, {x, 0, x + 3, 400}, IsInk);
    }

    // What the stem draws on a recording device.
    std::vector<std::string> StemDrawing(const CTabulatureStemChunk& stem, bool printing, int flags,
                                         bool printNoteValues) {
        CRecordingDeviceContext device;
        m_sheet.painter.Begin(&device, false, printing);
        m_sheet.UseStaff(0);
        stem.Draw(m_sheet.painter, 4000, flags, printNoteValues, false);
        m_sheet.painter.End();
        return device.Lines();
    }

    static bool IsInk(ColorRef color) { return (color & 0xFFFFFF) != 0xFFFFFF; }

    test::TTablatureScore m_score;
    std::vector<CTabulatureStemChunk*> m_stems;
    test::TSheet m_sheet{800, 400, 1};
};

TEST_F(TablatureBeamDrawingTest, ATablatureBeamLiesFlatAndSmallFiveStepsAboveTheStaff) {
    CBeamChunkData* beam = Beam();
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->GetPieces().size(), 1u);
    const auto whole = BeamInk(*beam, 0);
    const auto left = BeamInk(*beam, -1);
    const auto right = BeamInk(*beam, 1);
    ASSERT_TRUE(whole && left && right);
    // Flat although the notes climb from string 1 to string 5.
    EXPECT_EQ(left->top, right->top);
    EXPECT_EQ(left->bottom, right->bottom);
    // Its outer edge five steps above the top line of the six-line staff (bottom line + 10 steps).
    m_sheet.painter.Begin(nullptr, false, false);
    m_sheet.UseStaff(0);
    const int expected = m_sheet.painter.StepToY(0x80000 | (test::TTablatureScore::kBottomStep + 15));
    m_sheet.painter.End();
    EXPECT_NEAR(whole->top, expected, 1);
    // A small beam: 93 units thick, about two pixels at 40 units a pixel, where an eighths' beam is 187.
    EXPECT_LE(whole->Height(), 187 / test::TSheet::kUnitsPerPixel);
    EXPECT_GE(whole->Height(), 1);
}

TEST_F(TablatureBeamDrawingTest, BeamedStemsDrawAsQuartersAndHideWithoutPrintedNoteValues) {
    CBeamChunkData* beam = Beam();
    ASSERT_NE(beam, nullptr);
    const std::vector<std::string> beamed = StemDrawing(*m_stems[1], false, 0, true);
    ASSERT_FALSE(beamed.empty());
    CTabulatureStemChunk* lone =
        m_score.AddStem(*m_score.AddEvent(*m_score.tab->GetMeasure(1), 0x1000), 0, CDurationChunk::kQuarter, {});
    EXPECT_EQ(StemDrawing(*lone, false, 0, true), beamed);
    lone->SetDurationCode(CDurationChunk::kEighth);
    EXPECT_NE(StemDrawing(*lone, false, 0, true), beamed);
    // Without printed note values: never on paper, on screen only where hidden symbols are asked for.
    EXPECT_NE(StemDrawing(*lone, true, 0, true), std::vector<std::string>{});
    EXPECT_EQ(StemDrawing(*lone, true, kColorActiveStaff, false), std::vector<std::string>{});
    EXPECT_EQ(StemDrawing(*lone, false, 0, false), std::vector<std::string>{});
    EXPECT_NE(StemDrawing(*lone, false, kColorActiveStaff, false), std::vector<std::string>{});
}

TEST_F(TablatureBeamDrawingTest, TheGroupDrawsItsFretsStemsAndBeamOnOneImage) {
    CBeamChunkData* beam = Beam();
    ASSERT_NE(beam, nullptr);
    CImageSurface image(800, 400);
    m_sheet.painter.Begin(&image.DeviceContext(), false, false);
    m_sheet.DrawStaffLines(0);
    m_sheet.UseStaff(0);
    int x = beam->GetPieces()[0]->GetLeftX();
    for (const CTabulatureStemChunk* stem : m_stems) {
        stem->Draw(m_sheet.painter, x, 0, true, true);
        x += 2000;
    }
    const CAnchoredSpanPiece& piece = *beam->GetPieces()[0];
    piece.Draw(m_sheet.painter, piece.GetLeftX(), piece.GetRightX(), 0, test::TSheet::kSpaceUnits);
    m_sheet.painter.End();
    // Ink above the staff (stems and beam) and on it (the fret numbers).
    const int top = m_sheet.Staff(0).topY;
    EXPECT_TRUE(test::InkBox(image, {0, 0, 800, top - 2}, IsInk));
    EXPECT_TRUE(test::InkBox(image, {0, top, 800, top + 5 * m_sheet.Staff(0).space}, IsInk));
}

}  // namespace
}  // namespace corv
