// What the pieces of slurs, hairpins and crescendo words draw, recorded from the painter's device calls: every
// piece draws its share of one continuous shape.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/PainterSheets.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

using test::Pos;

// A marking of the first staff of a grid part from the middle of bar 1 to the middle of bar 3, drawn on a
// recording device with its pieces placed as the bars lie: side by side, or bar 3 on the next line.
class SpanDrawingTest : public testing::Test {
protected:
    void SetUp() override {
        m_part = test::MakeGridPart(1, 3);
        m_painter.Begin(&m_device, false, false);
        m_sheet.UseStaff(0);
    }
    void TearDown() override { m_painter.End(); }

    template <typename T>
    T* Add() {
        CStaff& staff = *m_part->GetSystemManager()->GetStaff(0);
        auto* data = new T(static_cast<TObjectId>(++*m_part->GetIdCounter()));
        data->SetStaff(&staff);
        for (const auto& [kind, slot] : {std::pair{data->GetStartKind(), 0}, std::pair{data->GetEndKind(), 2}}) {
            auto* anchor = new CLongChunkEnd(kind, static_cast<TObjectId>(++*m_part->GetIdCounter()));
            anchor->SetPosition(0x4000);
            anchor->AttachToMeasure(*staff.GetMeasure(slot));
            data->AttachAnchor(*anchor);
        }
        data->RebuildPieces();
        return data;
    }

    // The recorded lines of piece i drawn in its bar, at bar origins that put the pieces side by side; with
    // `breakBefore3` the last bar starts at x 0 again, as at the start of the next line.
    std::vector<std::string> DrawPiece(const CAnchoredSpanData& data, std::size_t i, int flags,
                                       bool breakBefore3 = false) {
        m_device.Clear();
        // Pieces before the last fill their bars, so a bar's origin is the sum of the earlier pieces' right x.
        std::int32_t barOrigin = 0;
        for (std::size_t j = 0; j < i; ++j)
            barOrigin += data.GetPieces()[j]->GetRightX();
        if (breakBefore3 && i == 2)
            barOrigin = 0;
        const CAnchoredSpanPiece& piece = *data.GetPieces()[i];
        const std::int32_t left = barOrigin + piece.GetLeftX() - (i == 0 ? data.GetStartExtension(kSpace) : 0);
        const std::int32_t right =
            barOrigin + piece.GetRightX() + (piece.EndsHere() ? data.GetEndExtension(kSpace) : 0);
        piece.Draw(m_painter, left, right, flags, kSpace);
        return m_device.Lines();
    }

    static std::vector<std::string> Starting(const std::vector<std::string>& lines, std::string_view prefix) {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        }
        return found;
    }

    static constexpr std::int32_t kSpace = test::TSheet::kSpaceUnits;
    std::unique_ptr<CPart> m_part;
    test::TSheet m_sheet{800, 400, 1};
    CScorePainter& m_painter = m_sheet.painter;
    CRecordingDeviceContext m_device;
};

TEST_F(SpanDrawingTest, AHairpinIsOneWedgeAcrossItsPiecesAndALineBreak) {
    auto* hairpin = Add<CHairpinChunkData>();
    ASSERT_EQ(hairpin->GetPieces().size(), 3u);
    std::vector<std::string> wedges;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto lines = DrawPiece(*hairpin, i, 0);
        const auto polylines = Starting(lines, "polyline");
        ASSERT_EQ(polylines.size(), 1u) << i;
        wedges.push_back(polylines[0]);
    }
    // Side by side, the three pieces draw the same wedge, each clipped to its own box.
    EXPECT_EQ(wedges[0], wedges[1]);
    EXPECT_EQ(wedges[1], wedges[2]);
    // After a line break the last piece's wedge is the same one moved left by the bars before it.
    const auto broken = Starting(DrawPiece(*hairpin, 2, 0, true), "polyline");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_NE(broken[0], wedges[2]);
}

TEST_F(SpanDrawingTest, TheCrescendoWordShowsOnceAndItsDashesOnlyInTheEditingModes) {
    auto* words = Add<CCrescendoChunkData>();
    const struct {
        int flags;
        bool dashes;
    } modes[] = {{0, false}, {0x1000, true}, {0x2000, true}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.flags);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto lines = DrawPiece(*words, i, mode.flags);
            EXPECT_EQ(Starting(lines, "text ").size(), i == 0 ? 1u : 0u) << i;
            if (i > 0) {
                EXPECT_EQ(!Starting(lines, "line").empty(), mode.dashes) << i;
            }
        }
    }
    words->SetUncommonName("cresc. molto");
    const auto lines = DrawPiece(*words, 0, 0);
    ASSERT_EQ(Starting(lines, "text ").size(), 1u);
    EXPECT_NE(Starting(lines, "text ")[0].find("cresc. molto"), std::string::npos);
}

TEST_F(SpanDrawingTest, SlursBendAboveOrBelowTheirEnds) {
    auto* slur = Add<CSlurChunkData>();
    std::vector<std::string> drawn[2];
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below);
        slur->PlaceAboveOrBelow(below, Pos(4), Pos(4));
        for (std::size_t i = 0; i < 3; ++i) {
            std::vector<std::string> lines = DrawPiece(*slur, i, 0);
            // Each piece differs only in its clip; the curve's outline is the same.
            std::erase_if(lines, [](const std::string& line) { return line.rfind("clip", 0) == 0; });
            ASSERT_FALSE(lines.empty()) << i;
            if (i == 0)
                drawn[below] = lines;
            else
                EXPECT_EQ(lines, drawn[below]) << "piece " << i;
        }
        // The control points lie on the curve's side of its end points: higher on the page is a smaller y.
        const int endY = m_painter.StaffPosToY(slur->GetEndHeight(true));
        const int controlY = m_painter.StaffPosToY(slur->GetEndHeight(true) + slur->GetPoints()[1].y);
        EXPECT_EQ(controlY > endY, below);
    }
    EXPECT_NE(drawn[0], drawn[1]);
}

}  // namespace
}  // namespace corv
