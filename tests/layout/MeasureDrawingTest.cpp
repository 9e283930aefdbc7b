// A bar of music laid out by the program and drawn through its layout boxes: the boxes and handles of chords,
// notes, rests and signs, their drags, what they draw on the recording device, and where the glyphs land in a
// picture of the page, in process and through the render-pages tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/PageRendering.h"
#include "layout/PainterSheets.h"
#include "layout/SavedScoreRendering.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "model/StaffPosition.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "support/TempFolder.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::kA4;
using test::kB4;
using test::kC5;
using test::kD5;
using test::kE4;
using test::kF4;
using test::kG4;

constexpr double kZoom = 2.5;

// Gives the handles a test made back, as the editor does before the staff rows they name go away.
void ReleaseHandles(CDragHandlePool& pool, const std::vector<int>& handles) {
    for (const int index : handles) {
        pool[index].Release();
        pool.Free(index);
    }
}

// The boxes of a chunk, copied (the pool may move its records).
std::vector<CLayoutBox> BoxesOf(const CChunk& chunk) {
    std::vector<CLayoutBox> boxes;
    for (std::size_t i = 0; const CLayoutBox* box = chunk.GetLayoutBox(i); ++i)
        boxes.push_back(*box);
    return boxes;
}

// The measure sheet: two staves, two bars. The upper staff holds two voices with seconds and accidentals, a
// dotted rest, a clef change inside the first bar and a key change in the second; the lower staff a bass clef,
// chords and rests.
class MeasureSheet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }

    void SetUp() override {
        b.AddPart(2, 2);
        b.Clef(1, 0, CClefChunk::kBass);
        b.Key(0, 0, 2, CKeySignatureChunk::kSharps);
        b.Key(1, 0, 2, CKeySignatureChunk::kSharps);
        b.Key(0, 1, 1, CKeySignatureChunk::kFlats);
        up = &b.Chord(0, 0, 0, CDurationChunk::kQuarter, {kA4, kB4, kD5});
        b.Chord(0, 0, 0, CDurationChunk::kHalf, {kE4, kF4}).SetStemLength(-CStemChunk::kDefaultStemLength);
        up->SetStemLength(CStemChunk::kDefaultStemLength);
        dotted = &b.Chord(0, 0, 0x2000, CDurationChunk::kQuarter, {kG4, kA4}, 1);
        rest = &b.Rest(0, 0, 0x4000, CDurationChunk::kEighth, 1);
        b.Clef(0, 0, CClefChunk::kAlto, 0x5000);
        b.Chord(0, 0, 0x6000, CDurationChunk::kQuarter, {kC5});
        // A little after the key change, where spacing puts a bar's first note: at 0 it would touch the flat.
        b.Chord(0, 1, 0x0400, CDurationChunk::kWhole, {kG4});
        b.Chord(1, 0, 0, CDurationChunk::kHalf, {test::Treble(-4)});
        b.Rest(1, 0, 0x4000, CDurationChunk::kHalf);
        b.Rest(1, 1, 0, CDurationChunk::kWhole);
        for (CNoteChunk* note : up->GetNotes())
            if (note->GetPitch() == kB4)
                note->SetAccidental(0x08);
        b.Finish();
        b.Score().Repaginate();
        ASSERT_GT(b.Score().GetPageCount(), 0);
        page = b.Score().GetPageAt(0);
        page->BuildLayoutBoxes(b.Score().GetLayoutBoxPool());
    }

    test::CScoreBuilder b;
    CStemChunk* up = nullptr;
    CStemChunk* dotted = nullptr;
    CRestChunk* rest = nullptr;
    CScorePage* page = nullptr;
};

TEST_F(MeasureSheet, ChordBoxesSpanHeadsAndStemAndNotesAddHeadAndAccidentalBoxes) {
    const std::vector<CLayoutBox> chord = BoxesOf(*up);
    ASSERT_FALSE(chord.empty());
    const CLayoutBox& box = chord.front();
    const std::int32_t stemX = box.GetValue();
    EXPECT_EQ(box.GetY1(), up->GetBottomY(false));
    EXPECT_EQ(box.GetY2(), up->GetTopY(false));
    EXPECT_LE(box.GetX1(), stemX);
    EXPECT_GE(box.GetX2(), stemX);
    const std::int32_t head = up->GetHeadWidth(up->GetMeasure()->GetScaledStaffSpace());
    for (const CNoteChunk* note : up->GetNotes()) {
        const std::vector<CLayoutBox> boxes = BoxesOf(*note);
        ASSERT_EQ(boxes.size(), note->GetAccidental() ? 2U : 1U);
        EXPECT_EQ(boxes[0].GetY1(), note->GetPitch() * 256 - 256);
        EXPECT_EQ(boxes[0].GetX1(), note->GetSide() == 1 ? stemX - head : stemX) << std::hex << note->GetPitch();
        if (note->GetAccidental()) {
            EXPECT_EQ(boxes[1].GetFlags(), CNoteChunk::kBoxAccidental);
            EXPECT_LT(boxes[1].GetX2(), boxes[0].GetX2()) << "the accidental stands left of its head";
            EXPECT_EQ(boxes[1].GetY2() - boxes[1].GetY1(), 6 * 256);
        }
    }
    // The event's column takes in the chords of both voices.
    const std::vector<CLayoutBox> column = BoxesOf(*up->GetVerticalEvent());
    ASSERT_EQ(column.size(), 1U);
    EXPECT_LE(column[0].GetX1(), box.GetX1());
    EXPECT_GE(column[0].GetX2(), box.GetX2());
}

TEST_F(MeasureSheet, RestBoxesAndDotRows) {
    CRestChunk quarter(1, CDurationChunk::kQuarter, 0);
    EXPECT_EQ(quarter.GetBottomY(false), 0x88002 * 256);
    EXPECT_EQ(quarter.GetTopY(false), 0x88007 * 256);
    struct Case {
        int code;
        std::int32_t row;
    };
    for (const Case c : {Case{5, 0x88005}, Case{6, 0x88005}, Case{7, 0x88007}, Case{8, 0x88007}}) {
        CRestChunk dottedRest(2, c.code, 1);
        EXPECT_EQ(dottedRest.GetDotRow(), c.row) << "code " << c.code;
    }
    const std::vector<CLayoutBox> boxes = BoxesOf(*rest);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].GetY1(), rest->GetBottomY(false));
    EXPECT_EQ(boxes[0].GetY2(), rest->GetTopY(false));
    EXPECT_GT(boxes[0].GetX2(), boxes[0].GetX1());
}

TEST_F(MeasureSheet, DotsOfAdjacentLineAndSpaceShareOneRow) {
    struct Case {
        std::vector<std::int32_t> pitches;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {{0x88000, 0x88001}, {0x88001}},
        {{0x88000, 0x88002}, {0x88001, 0x88003}},
        {{0x88001, 0x88003, 0x88004}, {0x88001, 0x88003, 0x88005}},
    };
    for (const Case& c : cases) {
        CStemChunk chord(10, CDurationChunk::kQuarter, 1);
        TObjectId id = 11;
        for (const std::int32_t pitch : c.pitches)
            chord.AddNewNote(id++, pitch);
        EXPECT_EQ(chord.GetDotRows(), c.rows);
    }
}

TEST_F(MeasureSheet, StemHandleDragsTheStemEndAboveOrBelowTheChordAndNothingInside) {
    CStemChunk& chord = b.Chord(0, 1, 0x4000, CDurationChunk::kQuarter, {0x88000, 0x88004});
    chord.SetStemLength(CStemChunk::kDefaultStemLength);
    b.Finish();
    page->BuildLayoutBoxes(b.Score().GetLayoutBoxPool());
    CDragHandlePool& handles = b.Score().GetDragHandlePool();
    CLayoutBox box = BoxesOf(chord).front();
    std::vector<int> made;
    chord.CreateDragHandles(handles, made, box);
    ASSERT_EQ(made.size(), 1U);
    EXPECT_EQ(handles[made[0]].GetKind(), CStemChunk::kStemHandleKind);
    EXPECT_EQ(handles[made[0]].GetY(), 0x88004 * 256 + CStemChunk::kDefaultStemLength);
    struct Case {
        std::int32_t y;
        std::int32_t stored;
    };
    for (const Case c : {Case{0x88004 * 256 + 2048, 2048}, Case{0x88002 * 256, 2048}, Case{0x88000 * 256 - 1024, -1024},
                         Case{0x88004 * 256 + 512, 512}}) {
        chord.DragHandle(handles[made[0]], 0, c.y, nullptr);
        EXPECT_EQ(chord.GetStoredStemLength(), c.stored) << std::hex << c.y;
    }
    ReleaseHandles(handles, made);
    // A whole note has no stem to drag.
    CStemChunk& whole = *static_cast<CStemChunk*>(b.Bar(0, 1).FindNearestVerticalEvent(0, 0)->GetVoiceChunk(0));
    CLayoutBox wholeBox = BoxesOf(whole).front();
    made.clear();
    whole.CreateDragHandles(handles, made, wholeBox);
    EXPECT_TRUE(made.empty());
}

TEST_F(MeasureSheet, MidMeasureClefIsSmallAndStaysInsideTheBarWhenDragged) {
    auto* clef = static_cast<CClefChunk*>(b.Bar(0, 0).GetClefChunkAt(0x5000));
    ASSERT_NE(clef, nullptr);
    ASSERT_EQ(clef->GetPosition(), 0x5000);
    const std::vector<CLayoutBox> boxes = BoxesOf(*clef);
    ASSERT_EQ(boxes.size(), 1U);
    const std::int32_t space = b.Bar(0, 0).GetScaledStaffSpace();
    EXPECT_EQ(boxes[0].GetX2() - boxes[0].GetX1(), CClefChunk::GetWidth(space, true));
    // Counted on the clef's own staff, as the editor counts the pointer's steps.
    EXPECT_EQ(boxes[0].GetY1(), (kStepOwnStaff | 0x7FFF) * 256);
    EXPECT_EQ(boxes[0].GetY2(), (kStepOwnStaff | 0x8009) * 256);
    CDragHandlePool& handles = b.Score().GetDragHandlePool();
    CLayoutBox box = boxes[0];
    std::vector<int> made;
    clef->CreateDragHandles(handles, made, box);
    ASSERT_EQ(made.size(), 1U);
    clef->DragHandle(handles[made[0]], 0, 0, nullptr);
    EXPECT_EQ(clef->GetPosition(), 1);
    ReleaseHandles(handles, made);
    // The line-start clef gets a full-size box and no handle.
    auto* start = b.Bar(0, 0).FindStartClefChunk();
    const std::vector<CLayoutBox> startBoxes = BoxesOf(*start);
    ASSERT_EQ(startBoxes.size(), 1U);
    EXPECT_EQ(startBoxes[0].GetX2() - startBoxes[0].GetX1(), CClefChunk::GetWidth(space, false));
    made.clear();
    box = startBoxes[0];
    start->CreateDragHandles(handles, made, box);
    EXPECT_TRUE(made.empty());
}

TEST_F(MeasureSheet, KeyChangesDrawTheNaturalsOfThePreviousKey) {
    struct Case {
        int fromCount;
        std::uint8_t fromKind;
        int toCount;
        std::uint8_t toKind;
        std::vector<std::int32_t> naturals;
    };
    const Case cases[] = {
        {3, CKeySignatureChunk::kSharps, 1, CKeySignatureChunk::kSharps, {0x8005, 0x8009}},
        {2, CKeySignatureChunk::kFlats, 3, CKeySignatureChunk::kSharps, {0x8004, 0x8007}},
        {1, CKeySignatureChunk::kFlats, 3, CKeySignatureChunk::kFlats, {}},
    };
    for (const Case& c : cases) {
        test::CScoreBuilder keys;
        keys.AddPart(1, 2);
        keys.Key(0, 0, c.fromCount, c.fromKind);
        keys.Key(0, 1, c.toCount, c.toKind);
        keys.Finish();
        const CKeySignatureChunk* second = keys.Bar(0, 1).GetKeySignature();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetCancelSteps(CClefChunk::kTreble), c.naturals) << c.fromCount << " to " << c.toCount;
    }
}

TEST_F(MeasureSheet, AnEqualKeyHasNoBoxExceptAtALineStart) {
    test::CScoreBuilder keys;
    keys.AddPart(1, 2);
    keys.Key(0, 0, 2, CKeySignatureChunk::kFlats);
    keys.Key(0, 1, 2, CKeySignatureChunk::kFlats);
    keys.Finish();
    CKeySignatureChunk* second = keys.Bar(0, 1).GetKeySignature();
    CLayoutBoxPool& pool = keys.Score().GetLayoutBoxPool();
    std::vector<int> list;
    second->BuildLayoutBoxes(pool, 0, 600, list, 0, nullptr);
    EXPECT_TRUE(list.empty());
    second->BuildLayoutBoxes(pool, 0, 600, list, CMeasureChunk::kBoxLineStart, nullptr);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(pool[list[0]].GetX2(), 2 * 600 + 300);
}

TEST_F(MeasureSheet, KeysOnPercussionAndTablatureStavesDrawNothing) {
    const CKeySignatureChunk* key = b.Bar(0, 0).GetKeySignature();
    const std::vector<CLayoutBox> boxes = BoxesOf(*key);
    ASSERT_FALSE(boxes.empty());
    test::TSheet sheet(400, 200, 1);
    struct Case {
        std::int32_t clefKind;
        bool draws;
    };
    for (const Case c :
         {Case{CClefChunk::kTreble, true}, Case{CClefChunk::kPercussion, false}, Case{CClefChunk::kTablature, false}}) {
        CClefChunk clef(77);
        clef.SetClefKind(c.clefKind);
        CLayoutBox box = boxes[0];
        box.SetExtra(&clef);
        CRecordingDeviceContext device;
        sheet.painter.Begin(&device, false, false);
        sheet.UseStaff(0);
        key->Draw(sheet.painter, box, 0);
        sheet.painter.End();
        EXPECT_EQ(!device.Lines().empty(), c.draws) << c.clefKind;
    }
}

// The device rectangle of a box of the staff row, with a margin of `slack` pixels.
CRect DeviceRect(CScorePainter& painter, const CStaffLayout& row, const CLayoutBox& box, int slack) {
    painter.SetCurrentObject(&row);
    painter.UseStaffOrigin();
    const int x1 = painter.DeviceX(box.GetX1());
    const int x2 = painter.DeviceX(box.GetX2());
    const int y1 = painter.StaffPosToY(box.GetY2());
    const int y2 = painter.StaffPosToY(box.GetY1());
    return {std::min(x1, x2) - slack, std::min(y1, y2) - slack, std::max(x1, x2) + slack, std::max(y1, y2) + slack};
}

// Every note head lies where its box says, within two pixels: on a row a quarter space off the head's centre
// (never on a staff line), ink reaches the box's outer edge (away from the stem line), and the same place mirrored
// across the stem line is empty unless the chord has a second there.
void ExpectHeadsInTheirBoxes(const CScorePage& page, CScorePainter& painter,
                             const std::function<ColorRef(int, int)>& pixel) {
    const CSystemLayout& line = *page.GetLine(0);
    const auto ink = [&](int x1, int x2, int y) {
        for (int x = x1; x <= x2; ++x) {
            if ((pixel(x, y) & 0xFF) < 128)
                return true;
        }
        return false;
    };
    int heads = 0;
    for (int s = 0; s < line.GetStaffCount(); ++s) {
        const CStaffLayout& row = *line.GetStaff(s);
        for (const CMeasure* measure : row.GetMeasures()) {
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                for (int v = 0; event && v < CVerticalEventChunk::kVoiceSlots; ++v) {
                    const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v));
                    for (const CNoteChunk* note : chord ? chord->GetNotes() : std::vector<CNoteChunk*>{}) {
                        const CLayoutBox head = BoxesOf(*note).front();
                        const CRect rect = DeviceRect(painter, row, head, 0);
                        const int stem = painter.DeviceX(head.GetValue());
                        const bool left = note->GetSide() == 1;
                        // The head is a tilted oval: its left end reaches furthest below the centre, its right end
                        // above it.
                        const int quarter = (rect.bottom - rect.top) / 4;
                        const int y = (rect.top + rect.bottom) / 2 + (left ? quarter : -quarter);
                        const int outer = left ? rect.left : rect.right;
                        const int mirrored = 2 * stem - outer;
                        ++heads;
                        EXPECT_TRUE(ink(outer - 2, outer + 2, y)) << "head " << std::hex << note->GetPitch();
                        if (!chord->GetSecondFlag() && event->CountVoices(false) == 1) {
                            EXPECT_FALSE(ink(mirrored - 2, mirrored + 2, y)) << "head " << std::hex << note->GetPitch();
                        }
                    }
                }
            }
        }
    }
    EXPECT_GE(heads, 9);
}

TEST_F(MeasureSheet, DrawnPageHasEveryHeadWhereItsBoxSays) {
    test::CPageRenderer renderer(b.Score(), kZoom);
    CImageSurface image(renderer.PixelWidth(*page), renderer.PixelHeight(*page));
    renderer.Draw(*page, image.DeviceContext());
    image.SavePng(std::filesystem::path(CORV_TEST_OUTPUT_DIR) / "measure-sheet-page.png");
    ExpectHeadsInTheirBoxes(*page, renderer.Painter(), [&](int x, int y) { return image.Pixel(x, y); });
}

TEST_F(MeasureSheet, RenderPagesToolDrawsTheSymbolsOfASavedDocument) {
    test::CTempFolder folder;
    const test::TSavedScore saved = test::RenderSavedScore(b.Score(), folder.Path(), kZoom);
    ASSERT_TRUE(saved.score);
    // The document as the tool read it, laid out the same way, says where the heads must be.
    test::CPageRenderer renderer(*saved.score, kZoom);
    ASSERT_EQ(saved.firstPage.width(), renderer.PixelWidth(*saved.score->GetPageAt(0)));
    ExpectHeadsInTheirBoxes(*saved.score->GetPageAt(0), renderer.Painter(),
                            [&](int x, int y) { return test::GrayAt(saved.firstPage, x, y); });
}

// The longest run of ink down the column x between the rows y1 and y2 (inclusive, either order).
int InkRunDown(const QImage& picture, int x, int y1, int y2) {
    int best = 0;
    int run = 0;
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
        run = test::GrayAt(picture, x, y) < 128 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// The chords of a row's bars in reading order, voice by voice.
std::vector<const CStemChunk*> ChordsOf(const CStaffLayout& row) {
    std::vector<const CStemChunk*> chords;
    for (const CMeasure* measure : row.GetMeasures()) {
        for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v) {
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                if (const auto* chord = event ? dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v)) : nullptr)
                    chords.push_back(chord);
            }
        }
    }
    return chords;
}

// A recognised corpus page goes the user's road: the recognize tool writes it as a document, render-pages draws
// the document, and the document laid out again says where every head, stem and beam of the first line must be
// in the tool's picture. The picture and the same page with its layout boxes go to the gallery.
TEST(RecognisedPageDrawing, HeadsStemsAndBeamsOfAPianoPageLieWhereTheirBoxesSay) {
    test::CTempFolder folder;
    const std::filesystem::path page = folder.Path() / "piano-300.tif";
    std::filesystem::copy_file(std::filesystem::path(CORV_TEST_DATA_DIR) / "corpus" / "piano-300.tif", page);
    const std::string recognise = std::string("\"") + CORV_RECOGNIZE + "\" \"" + page.string() + "\" >/dev/null";
    ASSERT_EQ(std::system(recognise.c_str()), 0);
    const test::TSavedScore saved = test::RenderDocument(folder.Path() / "piano-300.diz", folder.Path(), kZoom);
    ASSERT_TRUE(saved.score);
    saved.firstPage.save(
        QString::fromStdString((std::filesystem::path(CORV_TEST_OUTPUT_DIR) / "piano-300-rendered.png").string()));

    test::CPageRenderer renderer(*saved.score, kZoom);
    const CScorePage& first = *saved.score->GetPageAt(0);
    ASSERT_EQ(saved.firstPage.width(), renderer.PixelWidth(first));
    {
        CImageSurface boxes(renderer.PixelWidth(first), renderer.PixelHeight(first));
        renderer.Draw(first, boxes.DeviceContext());
        renderer.DrawBoxOutlines(first, boxes.DeviceContext());
        boxes.SavePng(std::filesystem::path(CORV_TEST_OUTPUT_DIR) / "piano-300-boxes.png");
    }
    CScorePainter& painter = renderer.Painter();
    ExpectHeadsInTheirBoxes(first, painter, [&](int x, int y) { return test::GrayAt(saved.firstPage, x, y); });

    ASSERT_EQ(first.GetLine(0)->GetStaffCount(), 2) << "the piano's two staves";
    int stems = 0;
    int beams = 0;
    std::vector<const CStaffLayout*> rows;
    for (int l = 0; l < first.GetLineCount(); ++l) {
        for (int s = 0; s < first.GetLine(l)->GetStaffCount(); ++s)
            rows.push_back(first.GetLine(l)->GetStaff(s));
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const CStaffLayout& row = *rows[r];
        const std::vector<const CStemChunk*> chords = ChordsOf(row);
        // The stem, from the head nearest its end to the end: a line of ink down the column of the box's stem
        // line over its middle half.
        painter.SetCurrentObject(&row);
        painter.UseStaffOrigin();
        const auto stemX = [&](const CStemChunk& chord) { return painter.DeviceX(BoxesOf(chord).front().GetValue()); };
        const auto stemEndY = [&](const CStemChunk& chord) {
            return painter.StaffPosToY(chord.IsStemDown() ? chord.GetBottomY(true) : chord.GetTopY(true));
        };
        for (const CStemChunk* chord : chords) {
            if (chord->GetStemLength() == 0 || BoxesOf(*chord).empty())
                continue;
            const int x = stemX(*chord);
            const int head =
                painter.StaffPosToY(chord->IsStemDown() ? chord->GetBottomY(false) : chord->GetTopY(false));
            const int end = stemEndY(*chord);
            const int quarter = (end - head) / 4;
            int run = 0;
            for (int dx = -2; dx <= 2; ++dx)
                run = std::max(run, InkRunDown(saved.firstPage, x + dx, head + quarter, end - quarter));
            EXPECT_GE(run, std::abs(end - head) / 2 - 1)
                << "stem of the chord at " << std::hex << chord->GetPosition() << " on row " << r;
            ++stems;
        }
        // A beam between two neighbouring chords of one beam: a band of ink at least a third of a staff space
        // deep where the line between their stem ends passes halfway.
        const int space = painter.Scale(row.GetStaffSpace());
        for (std::size_t i = 1; i < chords.size(); ++i) {
            const CStemChunk& a = *chords[i - 1];
            const CStemChunk& b = *chords[i];
            if (!a.IsInBeam() || a.GetBeam() != b.GetBeam() || a.GetVoice() != b.GetVoice() || BoxesOf(a).empty() ||
                BoxesOf(b).empty())
                continue;
            const int x = (stemX(a) + stemX(b)) / 2;
            const int y = (stemEndY(a) + stemEndY(b)) / 2;
            EXPECT_GE(InkRunDown(saved.firstPage, x, y - space / 2, y + space / 2), space / 3)
                << "beam after the chord at " << std::hex << a.GetPosition() << " on row " << r;
            ++beams;
        }
    }
    std::printf("piano-300 page 1: %d stems and %d beam stretches probed\n", stems, beams);
    EXPECT_GE(stems, 40);
    EXPECT_GE(beams, 4);
}

}  // namespace
}  // namespace corv
