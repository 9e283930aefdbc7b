// What the pieces of the span families draw, recorded from the painter's device calls and as pixels on an
// offscreen image: every piece draws its share of one continuous shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "layout/PainterSheets.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/COssiaChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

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

    // A pedal line from the middle of bar 1 to 0x6000 of bar 2, with an inner step at `innerStep` of bar 2.
    CLongPedalChunkData* PedalLine(std::int32_t innerStep) {
        CStaff& staff = *m_part->GetSystemManager()->GetStaff(0);
        auto* line = new CLongPedalChunkData(static_cast<TObjectId>(++*m_part->GetIdCounter()));
        line->SetStaff(&staff);
        for (const auto& [slot, position] : {std::pair{0, 0x4000}, std::pair{1, innerStep}, std::pair{1, 0x6000}}) {
            auto* step = new CLongPedalStepChunk(static_cast<TObjectId>(++*m_part->GetIdCounter()));
            step->SetPosition(position);
            step->AttachToMeasure(*staff.GetMeasure(slot));
            line->AddStep(*step);
        }
        line->RebuildPieces();
        return line;
    }

    // A beam over eighths at the middle of each of the three bars (sixteenths with `grace`, in grace events),
    // rising a step from chord to chord.
    CBeamChunkData* Beam(bool grace = false) {
        CStaff& staff = *m_part->GetSystemManager()->GetStaff(0);
        std::vector<CDurationChunk*> stems;
        for (int bar = 0; bar < 3; ++bar) {
            auto* event = new CVerticalEventChunk(static_cast<TObjectId>(++*m_part->GetIdCounter()));
            event->SetPosition(0x4000);
            event->SetGrace(grace);
            event->AttachToMeasure(*staff.GetMeasure(bar));
            auto* chord = new CStemChunk(static_cast<TObjectId>(++*m_part->GetIdCounter()),
                                         grace ? CDurationChunk::kEighth + 1 : CDurationChunk::kEighth, 0);
            chord->AddNewNote(static_cast<TObjectId>(++*m_part->GetIdCounter()), 0x88002 + bar);
            int slot = 0;
            EXPECT_TRUE(event->AddDurationChunk(*chord, slot));
            stems.push_back(chord);
        }
        return CBeamChunkData::Create(staff, stems);
    }

    // The recorded lines of piece i drawn in its bar, at bar origins that put the pieces side by side; with
    // `breakBefore3` the last bar starts at x 0 again, as at the start of the next line.
    std::vector<std::string> DrawPiece(const CAnchoredSpanData& data, std::size_t i, int flags,
                                       bool breakBefore3 = false) {
        return DrawPieceWith(data, i, breakBefore3, [&](const CAnchoredSpanPiece& piece, int left, int right) {
            piece.Draw(m_painter, left, right, flags, kSpace);
        });
    }

    template <typename Drawing>
    std::vector<std::string> DrawPieceWith(const CAnchoredSpanData& data, std::size_t i, bool breakBefore3,
                                           Drawing draw) {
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
        draw(piece, left, right);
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

    // The piece's lines that draw something: no pens, brushes, fonts, clips or alignments.
    static std::vector<std::string> Ink(const std::vector<std::string>& lines) {
        std::vector<std::string> ink;
        for (const char* prefix : {"text ", "line", "polyline", "polygon", "bezier", "ellipse", "rectangle", "fill"}) {
            for (const std::string& line : Starting(lines, prefix))
                ink.push_back(line);
        }
        return ink;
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

TEST_F(SpanDrawingTest, OssiasAreNeverDrawnEvenWhenSelected) {
    auto* ossia = Add<COssiaChunkData>();
    ASSERT_EQ(ossia->GetPieces().size(), 3u);
    for (const bool selected : {false, true}) {
        selected ? ossia->Select() : ossia->Deselect();
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(DrawPiece(*ossia, i, 0x1000).empty()) << i << " selected " << selected;
    }
}

TEST_F(SpanDrawingTest, WordsAndSignsShowInTheFirstPieceAndTheirLinesRunOn) {
    auto* octave = Add<CAll8ChunkData>();
    auto* trill = Add<CTrillChunkData>();
    auto* accelerando = Add<CAccelerandoChunkData>();
    const struct {
        const char* name;
        CAnchoredSpanData* data;
        int flags;
        bool linesInEveryPiece;
    } cases[] = {
        {"octave line", octave, 0, true},
        {"trill", trill, 0, true},
        // A tempo change shows its dashes only in the editing modes.
        {"accelerando on paper", accelerando, 0, false},
        {"accelerando in nudge mode", accelerando, 0x1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The word or sign is the first piece's first text; the later pieces show it nowhere.
        const auto firstTexts = Starting(DrawPiece(*c.data, 0, c.flags), "text ");
        ASSERT_FALSE(firstTexts.empty());
        const std::string word = firstTexts[0];
        for (std::size_t i = 1; i < 3; ++i) {
            const auto ink = Ink(DrawPiece(*c.data, i, c.flags));
            EXPECT_EQ(std::count(ink.begin(), ink.end(), word), 0) << i;
            EXPECT_EQ(!ink.empty(), c.linesInEveryPiece) << i;
        }
    }
}

TEST_F(SpanDrawingTest, TupletBracketsAreFlatBeamedOrRound) {
    auto* tuplet = Add<CTupletChunkData>();
    tuplet->SetPosition(0, Pos(14));
    tuplet->SetPosition(1, Pos(18));
    const auto bracket = [&](int angle) {
        TTupletStyle style;
        style.angle = angle;
        return DrawPieceWith(*tuplet, 0, false, [&](const CAnchoredSpanPiece& piece, int left, int right) {
            dynamic_cast<const CTupletChunk&>(piece).DrawStyled(m_painter, left, right, 0, kSpace, style);
        });
    };
    // The bracket's polygon runs from its start corner (point 1) to its end corner (point 2).
    const auto corners = [](const std::string& polygon) {
        int x[4] = {};
        int y[4] = {};
        std::sscanf(polygon.c_str(), "polygon %d,%d %d,%d %d,%d %d,%d", &x[0], &y[0], &x[1], &y[1], &x[2], &y[2], &x[3],
                    &y[3]);
        return std::pair{y[1], y[2]};
    };
    const auto flat = Starting(bracket(TTupletStyle::kFlat), "polygon");
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(corners(flat[0]).first, corners(flat[0]).second);
    const auto beamed = Starting(bracket(TTupletStyle::kBeamed), "polygon");
    ASSERT_EQ(beamed.size(), 1u);
    EXPECT_GT(corners(beamed[0]).first, corners(beamed[0]).second);  // the end is higher on the page
    const auto round = bracket(TTupletStyle::kRound);
    EXPECT_TRUE(Starting(round, "polygon ").empty() || Starting(round, "polygon ") != flat);
    EXPECT_NE(Ink(round), Ink(bracket(TTupletStyle::kFlat)));
    // No bracket at all: only the label.
    const auto none = Ink(bracket(TTupletStyle::kNone));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].rfind("text ", 0), 0u);
}

TEST_F(SpanDrawingTest, APedalLineIsNotchedAtItsInnerStepsOnly) {
    CLongPedalChunkData* line = PedalLine(0x1000);
    ASSERT_EQ(line->GetPieces().size(), 2u);
    const auto points = [](const std::vector<std::string>& lines) {
        const auto polylines = Starting(lines, "polyline");
        return polylines.size() == 1 ? std::count(polylines[0].begin(), polylines[0].end(), ',') : -1;
    };
    // Two corner points at each end; three for the one notch, in the second bar.
    EXPECT_EQ(points(DrawPiece(*line, 0, 0)), 4);
    EXPECT_EQ(points(DrawPiece(*line, 1, 0)), 7);
    line->SetSubtype(CLongPedalChunkData::kPlain);
    EXPECT_EQ(points(DrawPiece(*line, 1, 0)), 4);
}

TEST_F(SpanDrawingTest, ABeamIsOneBandAcrossItsBarsAndALineBreak) {
    CBeamChunkData* beam = Beam();
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->GetPieces().size(), 3u);
    ASSERT_LT(beam->GetBeginPosition(), beam->GetEndPosition());
    std::set<std::string> bands;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto polygons = Starting(DrawPiece(*beam, i, 0), "polygon");
        ASSERT_FALSE(polygons.empty()) << i;
        bands.insert(polygons.begin(), polygons.end());
    }
    // Side by side, every stroke of every bar is its share of one straight band.
    ASSERT_EQ(bands.size(), 1u);
    // After a line break the band is the same one moved left: the same heights at its corners.
    const auto broken = Starting(DrawPiece(*beam, 2, 0, true), "polygon");
    ASSERT_FALSE(broken.empty());
    EXPECT_NE(broken[0], *bands.begin());
    const auto heights = [](const std::string& polygon) {
        std::vector<int> ys;
        int x = 0;
        int y = 0;
        for (std::size_t at = polygon.find(' '); at != std::string::npos; at = polygon.find(' ', at + 1)) {
            if (std::sscanf(polygon.c_str() + at, " %d,%d", &x, &y) == 2)
                ys.push_back(y);
        }
        return ys;
    };
    EXPECT_EQ(heights(broken[0]), heights(*bands.begin()));
}

TEST_F(SpanDrawingTest, GraceBeamsAreThinnerWithShorterHooks) {
    const auto thickness = [this](bool grace) {
        CBeamChunkData* beam = Beam(grace);
        const auto polygons = Starting(DrawPiece(*beam, 0, 0), "polygon");
        EXPECT_FALSE(polygons.empty());
        int x = 0;
        int top = 0;
        int bottom = 0;
        std::sscanf(polygons[0].c_str(), "polygon %d,%d %*d,%*d %*d,%*d %d,%d", &x, &top, &x, &bottom);
        return bottom - top;
    };
    const int normal = thickness(false);
    const int grace = thickness(true);
    EXPECT_GT(normal, 0);
    EXPECT_LT(grace, normal);
}

// The same pieces on an offscreen image: where the ink lands.
class SpanImageTest : public SpanDrawingTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }

    enum class Edge { Whole, Left, Right };

    // Piece i drawn alone on a fresh image with the drawing flags, or by `draw` when given.
    std::unique_ptr<CImageSurface> ImageOfPiece(
        const CAnchoredSpanData& data, std::size_t i, bool breakBefore3, int flags = 0,
        const std::function<void(const CAnchoredSpanPiece&, int, int)>& draw = nullptr) {
        auto image = std::make_unique<CImageSurface>(kWidth, kHeight);
        m_painter.End();
        m_painter.Begin(&image->DeviceContext(), false, false);
        m_sheet.UseStaff(0);
        DrawPieceWith(data, i, breakBefore3, [&](const CAnchoredSpanPiece& piece, int left, int right) {
            if (draw)
                draw(piece, left, right);
            else
                piece.Draw(m_painter, left, right, flags, kSpace);
        });
        m_painter.End();
        m_painter.Begin(&m_device, false, false);
        m_sheet.UseStaff(0);
        return image;
    }

    // The ink box of the image, or of a strip three pixels wide at its left or right edge; nothing without ink.
    static std::optional<CRect> InkOf(CImageSurface& image, Edge edge = Edge::Whole) {
        const std::optional<CRect> whole = test::InkBox(image, {0, 0, kWidth, kHeight}, IsInk);
        if (!whole || edge == Edge::Whole)
            return whole;
        const int x = edge == Edge::Right ? whole->right - 3 : whole->left;
        return test::InkBox(image, {x, 0, x + 3, kHeight}, IsInk);
    }

    std::optional<CRect> InkOfPiece(const CAnchoredSpanData& data, std::size_t i, bool breakBefore3,
                                    Edge edge = Edge::Whole, int flags = 0) {
        return InkOf(*ImageOfPiece(data, i, breakBefore3, flags), edge);
    }

    // The lengths of the separate runs of ink along a column (top first) or a row (left first) of the image.
    static std::vector<int> RunsDownColumn(CImageSurface& image, int x) {
        return Runs(kHeight, [&](int y) { return IsInk(image.Pixel(x, y)); });
    }
    static std::vector<int> RunsAlongRow(CImageSurface& image, int y) {
        return Runs(kWidth, [&](int x) { return IsInk(image.Pixel(x, y)); });
    }

    // The heights of the separate runs of ink down the middle column of piece i drawn alone, top first.
    std::vector<int> InkRunsDownTheMiddle(const CAnchoredSpanData& data, std::size_t i) {
        auto image = ImageOfPiece(data, i, false);
        const std::optional<CRect> whole = InkOf(*image);
        return whole ? RunsDownColumn(*image, (whole->left + whole->right) / 2) : std::vector<int>{};
    }

    // The row of the image that holds the most ink: where a horizontal line runs.
    static int RowOfMostInk(CImageSurface& image, const CRect& box) {
        int best = box.top;
        int most = -1;
        for (int y = box.top; y <= box.bottom; ++y) {
            int count = 0;
            for (int x = box.left; x <= box.right; ++x)
                count += IsInk(image.Pixel(x, y)) ? 1 : 0;
            if (count > most) {
                most = count;
                best = y;
            }
        }
        return best;
    }

    static constexpr int kWidth = 800;
    static constexpr int kHeight = 400;

private:
    // Markings of all voices draw in a light colour: every pixel that is not white is ink.
    static bool IsInk(ColorRef color) { return (color & 0xFFFFFF) != 0xFFFFFF; }

    static std::vector<int> Runs(int length, const std::function<bool(int)>& inkAt) {
        std::vector<int> runs;
        int run = 0;
        for (int at = 0; at <= length; ++at) {
            if (at < length && inkAt(at)) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
        return runs;
    }
};

TEST_F(SpanImageTest, AHairpinOpensOnWithoutAJumpAcrossALineBreak) {
    auto* hairpin = Add<CHairpinChunkData>();
    const auto beforeBreak = InkOfPiece(*hairpin, 1, true, Edge::Right);
    const auto afterBreak = InkOfPiece(*hairpin, 2, true, Edge::Left);
    const auto endOfLine = InkOfPiece(*hairpin, 2, true, Edge::Right);
    ASSERT_TRUE(beforeBreak && afterBreak && endOfLine);
    // The wedge's opening where the line breaks is the one it had at the end of the line before.
    EXPECT_NEAR(afterBreak->Height(), beforeBreak->Height(), 2);
    // And it keeps opening towards the end.
    EXPECT_GT(endOfLine->Height(), afterBreak->Height());
}

TEST_F(SpanImageTest, ABeamRisesOnWithoutAJumpAcrossABarlineAndALineBreak) {
    CBeamChunkData* beam = Beam();
    const auto endOfBar1 = InkOfPiece(*beam, 0, true, Edge::Right);
    const auto startOfBar2 = InkOfPiece(*beam, 1, true, Edge::Left);
    const auto endOfLine = InkOfPiece(*beam, 1, true, Edge::Right);
    const auto afterBreak = InkOfPiece(*beam, 2, true, Edge::Left);
    ASSERT_TRUE(endOfBar1 && startOfBar2 && endOfLine && afterBreak);
    EXPECT_NEAR(startOfBar2->top, endOfBar1->top, 2);
    EXPECT_NEAR(afterBreak->top, endOfLine->top, 2);
    // And it keeps rising: higher on the page means a smaller y.
    EXPECT_LT(endOfLine->top, startOfBar2->top);
}

TEST_F(SpanImageTest, AGraceBeamDrawsItsTwoLinesThinnerThanAnEighthsOneLine) {
    const std::vector<int> eighths = InkRunsDownTheMiddle(*Beam(false), 0);
    const std::vector<int> grace = InkRunsDownTheMiddle(*Beam(true), 0);
    ASSERT_EQ(eighths.size(), 1u);
    // Sixteenths: two lines, each thinner than the eighths' line (93 against 187 units).
    ASSERT_EQ(grace.size(), 2u);
    EXPECT_LT(grace[0], eighths[0]);
    EXPECT_LT(grace[1], eighths[0]);
}

TEST_F(SpanImageTest, AnOssiaLeavesNoInk) {
    auto* ossia = Add<COssiaChunkData>();
    ossia->Select();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(InkOfPiece(*ossia, i, false)) << i;
}

TEST_F(SpanImageTest, WordsAndSignsLeaveInkOnlyInTheFirstPieceAboveTheirLines) {
    auto* octave = Add<CAll8ChunkData>();
    auto* trill = Add<CTrillChunkData>();
    auto* words = Add<CCrescendoChunkData>();
    auto* accelerando = Add<CAccelerandoChunkData>();
    const struct {
        const char* name;
        CAnchoredSpanData* data;
        int flags;
    } cases[] = {
        {"octave line", octave, 0},
        {"trill", trill, 0},
        {"crescendo words in nudge mode", words, 0x1000},
        {"accelerando in hidden-symbols mode", accelerando, 0x2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = InkOfPiece(*c.data, 0, false, Edge::Whole, c.flags);
        const auto middle = InkOfPiece(*c.data, 1, false, Edge::Whole, c.flags);
        ASSERT_TRUE(first && middle);
        // The middle piece shows only the line; the word or sign stands taller than it at the start.
        EXPECT_GT(first->Height(), middle->Height() + 4);
    }
}

TEST_F(SpanImageTest, TempoAndCrescendoWordsDrawTheirDashedTailsOnlyInTheEditingModes) {
    CAnchoredSpanData* words = Add<CCrescendoChunkData>();
    CAnchoredSpanData* accelerando = Add<CAccelerandoChunkData>();
    for (CAnchoredSpanData* data : {words, accelerando}) {
        for (const int flags : {0, 0x1000, 0x2000}) {
            SCOPED_TRACE(testing::Message() << data->GetKind() << " flags " << flags);
            for (std::size_t i = 1; i < 3; ++i) {
                auto image = ImageOfPiece(*data, i, false, flags);
                const auto ink = InkOf(*image);
                ASSERT_EQ(ink.has_value(), flags != 0) << i;
                if (!ink)
                    continue;
                // Dashes: the line's row is broken into several runs of ink.
                EXPECT_GT(RunsAlongRow(*image, RowOfMostInk(*image, *ink)).size(), 2u) << i;
            }
        }
    }
}

TEST_F(SpanImageTest, ASlurArchesAboveOrBelowItsEnds) {
    auto* slur = Add<CSlurChunkData>();
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below);
        slur->PlaceAboveOrBelow(below, Pos(4), Pos(4));
        const auto start = InkOfPiece(*slur, 0, false, Edge::Left);
        const auto middle = InkOfPiece(*slur, 1, false);
        const auto end = InkOfPiece(*slur, 2, false, Edge::Right);
        ASSERT_TRUE(start && middle && end);
        // Both ends at one height; the middle of the arch a space or more beyond them (higher is a smaller y).
        EXPECT_NEAR(start->top, end->top, 2);
        if (below)
            EXPECT_GT(middle->bottom, start->bottom + 8);
        else
            EXPECT_LT(middle->top, start->top - 8);
    }
}

TEST_F(SpanImageTest, TupletBracketsRunFlatRiseWithTheBeamOrBendRound) {
    auto* tuplet = Add<CTupletChunkData>();
    tuplet->SetPosition(0, Pos(14));
    tuplet->SetPosition(1, Pos(18));
    const auto bracketEdges = [&](int angle) {
        TTupletStyle style;
        style.angle = angle;
        auto image = ImageOfPiece(*tuplet, 0, false, 0, [&](const CAnchoredSpanPiece& piece, int left, int right) {
            dynamic_cast<const CTupletChunk&>(piece).DrawStyled(m_painter, left, right, 0, kSpace, style);
        });
        const auto left = InkOf(*image, Edge::Left);
        const auto right = InkOf(*image, Edge::Right);
        EXPECT_TRUE(left && right) << angle;
        return std::pair{left.value_or(CRect{}), right.value_or(CRect{})};
    };
    const auto [flatStart, flatEnd] = bracketEdges(TTupletStyle::kFlat);
    EXPECT_NEAR(flatEnd.top, flatStart.top, 1) << "level";
    // The hook at the start hangs a step or more below the bracket.
    EXPECT_GE(flatStart.Height(), 8);
    const auto [beamedStart, beamedEnd] = bracketEdges(TTupletStyle::kBeamed);
    EXPECT_LT(beamedEnd.top, beamedStart.top - 2) << "rising with the heights";
    EXPECT_GE(beamedStart.Height(), 8);
    const auto [roundStart, roundEnd] = bracketEdges(TTupletStyle::kRound);
    // A curve: no hook at its start, and it bends up away from it.
    EXPECT_LT(roundStart.Height(), flatStart.Height() / 2);
    EXPECT_LT(roundEnd.top, roundStart.top);
}

TEST_F(SpanImageTest, APedalLineDipsAtItsInnerStepOnly) {
    CLongPedalChunkData* line = PedalLine(0x3000);
    ASSERT_EQ(line->GetPieces().size(), 2u);
    // Crossings of a row a third of the way from the line towards its end corners.
    const auto crossings = [&](std::size_t i) {
        auto image = ImageOfPiece(*line, i, false);
        const auto ink = InkOf(*image);
        if (!ink)
            return std::size_t{0};
        const int lineRow = RowOfMostInk(*image, *ink);
        const int far = lineRow - ink->top > ink->bottom - lineRow ? ink->top : ink->bottom;
        return RunsAlongRow(*image, lineRow + (far - lineRow) / 3).size();
    };
    EXPECT_EQ(crossings(0), 1u) << "the start corner only";
    EXPECT_EQ(crossings(1), 3u) << "both sides of the notch and the end corner";
    line->SetSubtype(CLongPedalChunkData::kPlain);
    EXPECT_EQ(crossings(1), 1u) << "a plain line has no notch";
}

}  // namespace
}  // namespace corv
