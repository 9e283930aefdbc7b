// The point symbols beside the chords, laid out by the program and drawn through their layout boxes: guitar
// chords, texts, arpeggios, lyrics, barlines and jumps. Their boxes, handles and drags, what they draw on the
// recording device, and where their ink lands in a picture of the page, in process and through render-pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "layout/PageRendering.h"
#include "layout/PainterSheets.h"
#include "layout/SavedScoreRendering.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "support/TempFolder.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::kA4;
using test::kC5;
using test::kE4;
using test::kG4;

// Builds a small three-staff score for each test, lays out its first page into boxes from the
// score's pool, then compares those boxes, the handles made from them and the drawn result. Boxes
// keep the values of the last layout, so a test that changes a symbol lays the page out again
// before it reads them. Drawing checks either record one symbol on a recording device, once the
// painter has been given the staff row the box belongs to, or look for dark pixels inside the
// boxes of a rendered page. The shared zoom lets box coordinates be turned into pixels of the
// pictures, including those from render-pages.
constexpr double kZoom = 2.5;

// Copies the boxes a chunk owns, asking for index 0, 1, 2 and so on until a null pointer ends the
// loop. Copies keep their values when the page is laid out again or the boxes go back to the pool.
std::vector<CLayoutBox> BoxesOf(const CChunk& chunk) {
    std::vector<CLayoutBox> boxes;
    for (std::size_t i = 0; const CLayoutBox* box = chunk.GetLayoutBox(i); ++i)
        boxes.push_back(*box);
    return boxes;
}

// The handles a chunk makes for its box, as (kind, x, y); the pool's records are given back.
struct THandle {
    int kind;
    std::int32_t x;
    std::int32_t y;
};
// The chunk appends the pool indices of the handles it made, so an empty result means that the box
// offers nothing to drag. The kind and place are read out before a record is released and freed,
// since the index may not be used after that.
std::vector<THandle> HandlesOf(CChunk& chunk, CLayoutBox box, CDragHandlePool& pool) {
    std::vector<int> indices;
    chunk.CreateDragHandles(pool, indices, box);
    std::vector<THandle> handles;
    for (const int index : indices) {
        handles.push_back({pool[index].GetKind(), pool[index].GetX(), pool[index].GetY()});
        pool[index].Release();
        pool.Free(index);
    }
    return handles;
}

// Three staves, three bars. The top staff sings four quarters with lyrics, a guitar chord and a text stand in
// the second bar, and a chord on every staff at the second bar's start is rolled by one arpeggio chain.
class PointSymbolSheet : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, so the font is registered
    // before a painter needs it. ASSERT_TRUE ends the suite's set-up when that fails.
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }

    // The order matters: the notes come first, then the symbols that hang on them, then Finish and
    // Repaginate, which give the score its pages, and last the layout of page 0.
    void SetUp() override {
        b.AddPart(3, 3);
        const std::int32_t pitches[4] = {kE4, kG4, kA4, kC5};
        // Positions run in steps of 0x2000 a quarter, so the four notes stand at 0, 0x2000, 0x4000
        // and 0x6000 and a full bar is 0x8000.
        for (int i = 0; i < 4; ++i)
            sung.push_back(&b.Chord(0, 0, i * 0x2000, CDurationChunk::kQuarter, {pitches[i]}));
        // The last argument is what follows the syllable: a hyphen to the next one, an extender
        // line or nothing. The fourth event has "_" as its text, so it continues the line of "lu"
        // without a word of its own.
        b.Lyric(*sung[0], 0, "Hal", '-');
        b.Lyric(*sung[1], 0, "le", '-');
        b.Lyric(*sung[2], 0, "lu", '_');
        b.Lyric(*sung[3], 0, "_", ' ');
        for (int staff = 0; staff < 3; ++staff) {
            // The local name hides the fixture's guitar chord until the loop ends. The same three
            // notes on each staff give the arpeggio pieces equal spans, from the bottom line (E4)
            // to five steps above it (C5).
            CStemChunk& chord = b.Chord(staff, 1, 0, CDurationChunk::kHalf, {kE4, kG4, kC5});
            arpeggios.push_back(InsertArpeggio(nullptr, *chord.GetVerticalEvent(), 0));
            b.Chord(staff, 1, 0x4000, CDurationChunk::kHalf, {kA4});
            b.Chord(staff, 2, 0, CDurationChunk::kWhole, {kG4});
        }
        // The links make one chain from top to bottom, 0 to 1 to 2, so arpeggios[0] is its head
        // and arpeggios[2] its tail.
        arpeggios[0]->LinkNext(arpeggios[1], true);
        arpeggios[1]->LinkNext(arpeggios[2], true);
        chord = new CGuitarChordChunk(b.Next());
        CGuitarChordData data;
        data.root = 1;
        chord->SetChord(data, 0);
        // 0x4000 is the middle of the bar, where the half note A4 also starts. The bar is sorted
        // after the attachment so that its chunks are in position order again.
        chord->SetPosition(0x4000);
        chord->AttachToMeasure(b.Bar(0, 1));
        b.Bar(0, 1).SortChunks();
        b.Text(0, 2, 0x2000, {"dolce"}, 0);
        // Parameter 0 holds the kind of barline. This one ends the first bar and is the repeat
        // that the barline test later puts at a page break.
        b.EndBarline(0).SetParam(0, CBarlineChunk::kDoubleRepeat);
        auto* coda = new CJumpChunk(b.Next());
        coda->SetJumpType(CJumpChunk::kCoda);
        // Setting the barline makes the coda reachable as jump 0 of the second bar's end barline,
        // which is how the jump test finds it.
        coda->SetBarline(&b.EndBarline(1));
        b.Finish();
        b.Score().Repaginate();
        // Stops the set-up before GetPageAt(0) is asked for a page that pagination did not make.
        ASSERT_GT(b.Score().GetPageCount(), 0);
        page = b.Score().GetPageAt(0);
        Layout();
    }

    // Rebuilds the boxes of the page held in the fixture. After a new pagination that covers page
    // 0 at most, so a test that spreads the score over more pages has to build the others itself.
    void Layout() { page->BuildLayoutBoxes(b.Score().GetLayoutBoxPool()); }
    CDragHandlePool& Handles() { return b.Score().GetDragHandlePool(); }
    // Finds the text by its type among the chunks of the bar it was put in. It throws when there
    // is none, because a reference cannot stand for a missing object.
    CTextChunk& Text() {
        for (CMeasureChunk* chunk : b.Bar(0, 2).GetChunks())
            if (auto* text = dynamic_cast<CTextChunk*>(chunk))
                return *text;
        throw std::logic_error("no text");
    }

    test::CScoreBuilder b;
    // The pointers here refer to objects of the score that b holds, and the fixture does not
    // delete them. The page pointer belongs to the pagination done in SetUp.
    std::vector<CStemChunk*> sung;
    std::vector<CArpeggioChunk*> arpeggios;
    CGuitarChordChunk* chord = nullptr;
    CScorePage* page = nullptr;
};

TEST_F(PointSymbolSheet, GuitarChordBoxFollowsTheDisplayModeAndGrowsWithTheNameShownAlone) {
    // Half a staff space is one staff step, and a step is 256 in the vertical units of the boxes.
    // The expected heights below are therefore counted in steps and multiplied by 256 at the end.
    const std::int32_t half = b.Bar(0, 1).GetScaledStaffSpace() / 2;
    struct Case {
        std::uint8_t storedMode;
        const char* kind;
        std::int32_t left;   // from the diagram's centre
        std::int32_t right;  // from the diagram's centre
        std::int32_t stepsAbove;
    };
    // Six strings and five frets at 100 %, 28.35 units a point: the grid is 2551 units wide, the diagram part
    // reaches 3061 right of its left string. A name shown alone takes 538.58 units a character; "C" has one,
    // "Cm7b5" five.
    const auto frets = static_cast<std::int32_t>(72 / 2.54 * 100 / half);
    // A name alone is centred: 5 * 538.58 / 2 = 1346 on either side for "Cm7b5", then 20 more on
    // the left and 255 on the right. A diagram starts 1275 left of the centre, half of 2551, with
    // 510 more on its left, and reaches -1275 + 3061 = 1786 on the right.
    for (const Case c :
         {Case{3, "", -269 - 20, 269 + 255, 2 + 27 / half}, Case{3, "m7b5", -1346 - 20, 1346 + 255, 2 + 27 / half},
          Case{1, "", -1275 - 510, -1275 + 3061, 2 + 37 / half + frets + 1},
          Case{2, "m7b5", -1275 - 510, -1275 + 3061, 2 + frets + 1}}) {
        CGuitarChordData data = chord->GetChord();
        // The suffix is stored in two parts, so "m7b5" becomes the kind "m7" and the second part
        // "b5". The length test keeps substr(2) from being called on the empty suffix, where it
        // would throw.
        data.SetKind(std::string(c.kind).substr(0, 2));
        data.SetSecond(std::string(c.kind).size() > 2 ? std::string(c.kind).substr(2) : "");
        chord->SetChord(data, c.storedMode);
        Layout();
        const std::vector<CLayoutBox> boxes = BoxesOf(*chord);
        ASSERT_EQ(boxes.size(), 1U);
        // The value of the box is the chord's anchor in the row, the bar's x plus the chord's x
        // inside the bar. The left and right edges are compared relative to it, so the test does
        // not depend on where the bar landed.
        const std::int32_t centre = boxes[0].GetValue();
        EXPECT_EQ(centre, b.Bar(0, 1).GetLayoutX() + chord->GetX());
        EXPECT_EQ(boxes[0].GetX1() - centre, c.left) << int{c.storedMode} << c.kind;
        EXPECT_EQ(boxes[0].GetX2() - centre, c.right) << int{c.storedMode} << c.kind;
        EXPECT_EQ(boxes[0].GetY1(), static_cast<std::int32_t>(chord->GetPitch()));
        // The box stands on the chord's own staff position and grows upwards, so Y1 is the lower
        // edge and Y2 the upper one.
        EXPECT_EQ(boxes[0].GetY2(), static_cast<std::int32_t>(chord->GetPitch()) + c.stepsAbove * 256);
    }
}

TEST_F(PointSymbolSheet, GuitarChordHandleMovesItAlongTheBarAndUpTheStaff) {
    const CLayoutBox box = BoxesOf(*chord).front();
    const std::vector<THandle> handles = HandlesOf(*chord, box, Handles());
    ASSERT_EQ(handles.size(), 1U);
    EXPECT_EQ(handles[0].kind, CGuitarChordChunk::kHandleKind);
    EXPECT_EQ(handles[0].x, box.GetValue());
    CDragHandle handle;
    handle.Set(handles[0].x, handles[0].y, 0, nullptr, CGuitarChordChunk::kHandleKind);
    const std::uint32_t before = chord->GetPitch();
    const CMeasure& bar = b.Bar(0, 1);
    // Despite its name this is the point three quarters of the way through the bar's content. Of
    // the 0x8000 positions in a bar that is 0x6000, the value expected below.
    const std::int32_t quarter = bar.GetSystem()->GetLeftInset() + bar.GetSystem()->GetContentWidth() * 3 / 4;
    // Moves the handle sideways to that point and up by 2 * 256, two staff steps, in a single
    // drag.
    chord->DragHandle(handle, quarter, handles[0].y + 2 * 256, nullptr);
    EXPECT_EQ(chord->GetPitch(), before + 2 * 256);
    // The pitch also carries staff flag bits. A vertical drag must change the step and leave those
    // bits as they were.
    EXPECT_EQ(chord->GetPitch() & CMeasureSimplePosChunk::kStaffFlagMask,
              before & CMeasureSimplePosChunk::kStaffFlagMask);
    // The way from a position to whole page units and back loses a little, so 0x20 of 0x8000,
    // about a thousandth of the bar, is allowed.
    EXPECT_NEAR(chord->GetPosition(), 0x6000, 0x20);
}

TEST_F(PointSymbolSheet, TextBoxTakesTheMeasuredSizeAndAStyleTheDocumentLacksDrawsInStyleZero) {
    CTextChunk& text = Text();
    // A width of -1 marks a text that has not been measured yet. Its box is then laid out with no
    // width at all, so the left and right edges coincide.
    EXPECT_EQ(text.GetMeasuredWidth(), -1);
    EXPECT_EQ(BoxesOf(text).front().GetX1(), BoxesOf(text).front().GetX2());
    CRecordingDeviceContext measuring;
    text.Measure(measuring, b.Score().GetTextStyles().Styles());
    ASSERT_GT(text.GetMeasuredWidth(), 0);
    ASSERT_GT(text.GetMeasuredHeight(), 0);
    // The box made in SetUp still has no width, so the layout has to run again after Measure for
    // the new size to show.
    Layout();
    const CLayoutBox box = BoxesOf(text).front();
    const std::int32_t space = b.Bar(0, 2).GetScaledStaffSpace();
    EXPECT_EQ(box.GetX2() - box.GetX1(), text.GetMeasuredWidth());
    EXPECT_EQ(box.GetY2(), static_cast<std::int32_t>(text.GetPitch()));
    // The text hangs down from its staff position. Its height in page units becomes staff position
    // units at 512 a staff space, two steps of 256: a text 320 high on a staff with a space of 640
    // takes 320 * 512 / 640 = 256, one step.
    EXPECT_EQ(box.GetY2() - box.GetY1(), text.GetMeasuredHeight() * 512 / space);

    // Drawn in its own style, in a style index the document has not, and while being edited.
    test::CPageRenderer renderer(b.Score(), kZoom);
    // Draws the text with the given style and edit state on a fresh device and returns the
    // recorded text lines. The same box is used for each call, so a difference in the result can
    // come only from the text's own state.
    const auto draw = [&](int style, bool edited) {
        text.SetTextData(CTextData({"dolce"}, style));
        text.SetBeingEdited(edited);
        CRecordingDeviceContext device;
        renderer.Painter().Begin(&device, false, false);
        renderer.Painter().SetCurrentObject(page->GetLine(0)->GetStaff(0));
        // Coordinates in a box are relative to its staff row, so the row is made current and its
        // origin taken before the symbol draws.
        renderer.Painter().UseStaffOrigin();
        EXPECT_NO_THROW(text.Draw(renderer.Painter(), box, 0));
        renderer.Painter().End();
        return test::LinesStartingWith(device, "text ");
    };
    const std::vector<std::string> own = draw(0, false);
    ASSERT_EQ(own.size(), 1U);
    EXPECT_NE(own[0].find("dolce"), std::string::npos);
    // Both an index past the styles and a negative one must give exactly the lines of style 0, and
    // without an exception.
    EXPECT_EQ(draw(250, false), own);
    EXPECT_EQ(draw(-3, false), own);
    // A text that is being edited leaves out its words when the page is drawn.
    EXPECT_TRUE(draw(0, true).empty());
}

TEST_F(PointSymbolSheet, ArpeggioChainHasABoxPerStaffIsDrawnOnceAndHasHandlesAtItsEnds) {
    CRecordingDeviceContext device;
    test::CPageRenderer renderer(b.Score(), kZoom);
    renderer.Painter().Begin(&device, false, false);
    // Holds how many lines the device recorded for the piece on each staff, so that the test can
    // tell which of the three pieces did the drawing.
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < arpeggios.size(); ++i) {
        const std::vector<CLayoutBox> boxes = BoxesOf(*arpeggios[i]);
        ASSERT_EQ(boxes.size(), 1U) << i;
        const CVerticalEventChunk& event = *arpeggios[i]->GetVerticalEvent();
        const std::int32_t space = b.Bar(static_cast<int>(i), 1).GetScaledStaffSpace();
        const std::int32_t head = space * 9 / 8;
        // The gap between the line and the notes is half a head, plus a quarter head for each unit
        // of accidental space. With a staff space of 640 a head is 720, so a chord without
        // accidental space gets 720 * 2 / 4 = 360, and its box runs from 1080 to 360 left of the
        // chord.
        const std::int32_t offset = head * (event.GetAccidentalSpace() + 2) / 4;
        const std::int32_t x = b.Bar(static_cast<int>(i), 1).GetLayoutX() + event.GetX();
        EXPECT_EQ(boxes[0].GetX2(), x - offset) << i;
        EXPECT_EQ(boxes[0].GetX1(), x - offset - head) << i;
        // Unlimited, the line spans the chord's heads and a step more.
        EXPECT_EQ(boxes[0].GetY2(), (test::Treble(5 + 1)) * 256) << i;
        EXPECT_EQ(boxes[0].GetY1(), (test::Treble(0 - 1)) * 256) << i;
        // All three pieces record on one device, so the count before the call is taken away from
        // the count after it.
        const std::size_t before = device.Lines().size();
        renderer.Painter().SetCurrentObject(page->GetLine(0)->GetStaff(static_cast<int>(i)));
        renderer.Painter().UseStaffOrigin();
        arpeggios[i]->Draw(renderer.Painter(), boxes[0], 0);
        drawn.push_back(device.Lines().size() - before);
        std::vector<int> kinds;
        for (const THandle& handle : HandlesOf(*arpeggios[i], boxes[0], Handles()))
            kinds.push_back(handle.kind);
        // The chain is dragged as one line: its head has the top handle, its tail has the bottom
        // one and the middle piece has none.
        const std::vector<int> expected = i == 0   ? std::vector<int>{CArpeggioChunk::kTopHandleKind}
                                          : i == 2 ? std::vector<int>{CArpeggioChunk::kBottomHandleKind}
                                                   : std::vector<int>{};
        EXPECT_EQ(kinds, expected) << i;
    }
    renderer.Painter().End();
    // The pieces on the upper staves record nothing and the last one draws the line, so the chain
    // is not drawn three times over.
    EXPECT_EQ(drawn[0], 0U);
    EXPECT_EQ(drawn[1], 0U);
    EXPECT_GT(drawn[2], 0U);
}

TEST_F(PointSymbolSheet, ArpeggioTopHandleDraggedBelowTheLowestMovesBothLimits) {
    // Cuts the chain after its head. The piece is then both head and tail, which is why it offers
    // two handles further down.
    arpeggios[0]->LinkNext(nullptr, true);
    CArpeggioChunk& alone = *arpeggios[0];
    // The limits are the highest and the lowest step, counted from 0x8000 for the bottom line. The
    // box goes one step beyond both, so limits 6 and 2 give the edges 7 and 1.
    alone.SetPitchRange(0x8006, 0x8002);
    Layout();
    const CLayoutBox box = BoxesOf(alone).front();
    EXPECT_EQ(box.GetY2(), test::Treble(7) * 256);
    EXPECT_EQ(box.GetY1(), test::Treble(1) * 256);
    const std::vector<THandle> handles = HandlesOf(alone, box, Handles());
    ASSERT_EQ(handles.size(), 2U);
    struct Case {
        int kind;
        std::int32_t step;
        std::int32_t highest;
        std::int32_t lowest;
    };
    // The cases build on one another, starting from 0x8006 and 0x8002. Top to 0x7FFF passes the
    // lowest limit and takes it along; bottom to 0x8003 passes the highest and does the same.
    // After that, bottom to 0x7FFE and top to 0x8009 do not cross the other limit, so each moves
    // just its own.
    for (const Case c : {Case{CArpeggioChunk::kTopHandleKind, 0x7FFF, 0x7FFF, 0x7FFF},
                         Case{CArpeggioChunk::kBottomHandleKind, 0x8003, 0x8003, 0x8003},
                         Case{CArpeggioChunk::kBottomHandleKind, 0x7FFE, 0x8003, 0x7FFE},
                         Case{CArpeggioChunk::kTopHandleKind, 0x8009, 0x8009, 0x7FFE}}) {
        CDragHandle handle;
        handle.Set(0, 0, 0, nullptr, c.kind);
        // The limit becomes the very step the handle is dropped on; the extra step of the box is
        // not taken off. The x of the drag is 0 because the limits are vertical only.
        alone.DragHandle(handle, 0, test::Treble(c.step - 0x8000) * 256, nullptr);
        EXPECT_EQ(alone.GetHighest(), c.highest) << c.kind << " " << c.step;
        EXPECT_EQ(alone.GetLowest(), c.lowest) << c.kind << " " << c.step;
    }
}

TEST_F(PointSymbolSheet, LyricHyphensAndExtendersWithAndWithoutNeighbours) {
    test::CPageRenderer renderer(b.Score(), kZoom);
    CRecordingDeviceContext measuring;
    for (CStemChunk* chord : sung)
        chord->GetVerticalEvent()->MeasureLyrics(measuring, b.Score().GetTextStyles().Styles());
    // The row lists one lyric box per singing event, in order, each keeping its event's x in the row.
    const CStaffLayout& row = *page->GetLine(0)->GetStaff(0);
    // The columns are pointers into the pool, so the page must not be laid out again while they
    // are in use.
    CLayoutBoxPool& pool = b.Score().GetLayoutBoxPool();
    std::vector<const CLayoutBox*> columns;
    for (const int index : row.GetLyricBoxIndices())
        columns.push_back(&pool[index]);
    ASSERT_EQ(columns.size(), 4U);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        CVerticalEventChunk* event = sung[i]->GetVerticalEvent();
        EXPECT_EQ(&columns[i]->GetOwner()->GetLayoutObject(), event) << i;
        EXPECT_EQ(columns[i]->GetValue(), b.Bar(0, 0).GetLayoutX() + event->GetX()) << i;
        // Masking with the flag and comparing with the whole flag requires all of its bits to be
        // set, not just some of them.
        EXPECT_EQ(columns[i]->GetFlags() & kLayoutBoxLyricList, kLayoutBoxLyricList) << i;
    }
    // Widths exist because the loop above measured the lyrics. The "_" event has no word to
    // measure and keeps a width of 0.
    EXPECT_GT(sung[0]->GetVerticalEvent()->GetLyricWidth(0), 0);
    EXPECT_EQ(sung[3]->GetVerticalEvent()->GetLyricWidth(0), 0);  // "_"
    struct Case {
        int column;
        bool previous;
        bool next;
        const char* nextText;  // replaces the next column's syllable when set
        int syllables;
        int hyphens;
        int extenders;
    };
    // A column is drawn with its two neighbours handed in, and null stands for the end of a row.
    // This way the cases can try a row end at a column that has a neighbour in the laid-out page.
    for (const Case c : {
             Case{0, false, true, nullptr, 1, 1, 0},   // "Hal-" before "le": a hyphen between
             Case{0, false, false, nullptr, 1, 1, 0},  // at the row's end the hyphen stays
             Case{0, false, true, "-", 1, 0, 0},       // the next syllable is a lone hyphen
             Case{2, true, true, nullptr, 1, 0, 0},    // "lu_" before "_": the next column draws the line
             Case{2, true, false, nullptr, 1, 0, 1},   // "lu_" at the row's end draws its extender
             Case{3, true, false, nullptr, 0, 0, 1},   // "_": an extender from the previous syllable, no text
         }) {
        // The last column has no event after it, so the pointer can be null. A case that sets
        // nextText must therefore name one of the first three columns.
        CVerticalEventChunk* nextEvent = c.column + 1 < 4 ? sung[c.column + 1]->GetVerticalEvent() : nullptr;
        // Keeps a copy of the next syllable, which is put back after the drawing so that later
        // cases meet the lyrics of SetUp again.
        const CLyricItem kept = nextEvent ? nextEvent->GetLyric(0) : CLyricItem();
        if (c.nextText) {
            CLyricItem item;
            item.InitFromText(c.nextText, ' ', 0);
            nextEvent->SetLyric(0, item);
        }
        CRecordingDeviceContext device;
        renderer.Painter().Begin(&device, false, false);
        renderer.Painter().SetCurrentObject(page->GetLine(0)->GetStaff(0));
        renderer.Painter().UseStaffOrigin();
        columns[c.column]->DrawColumnJoin(renderer.Painter(), c.previous ? columns[c.column - 1] : nullptr,
                                          c.next ? columns[c.column + 1] : nullptr);
        renderer.Painter().End();
        if (c.nextText)
            nextEvent->SetLyric(0, kept);
        int syllables = 0;
        int hyphens = 0;
        int extenders = 0;
        for (const std::string& line : test::LinesStartingWith(device, "text ")) {
            // The quotes decide the sort: a text that is exactly "-" is a joining hyphen, one that
            // begins with an underscore is an extender, and what remains is a syllable.
            if (line.find("\"-\"") != std::string::npos)
                ++hyphens;
            else if (line.find("\"_") != std::string::npos)
                ++extenders;
            else
                ++syllables;
        }
        EXPECT_EQ(syllables, c.syllables) << "column " << c.column;
        EXPECT_EQ(hyphens, c.hyphens) << "column " << c.column;
        EXPECT_EQ(extenders, c.extenders) << "column " << c.column;
    }
}

TEST_F(PointSymbolSheet, BarlineDraggedBetween300And200UnitSystemsKeepsEachAtLeastOneUnitWide) {
    CBarlineChunk& barline = b.EndBarline(1);
    std::vector<CLayoutBox> boxes = BoxesOf(barline);
    ASSERT_EQ(boxes.size(), 3U);  // one per staff row
    const std::vector<THandle> handles = HandlesOf(barline, boxes[0], Handles());
    ASSERT_EQ(handles.size(), 1U);
    EXPECT_EQ(handles[0].kind, CBarlineChunk::kNeighbourHandleKind);
    EXPECT_EQ(handles[0].x, boxes[0].GetValue());
    // This is step 0x8008, the top line of a five-line staff, shifted left by 8 bits into staff
    // position units.
    EXPECT_EQ(handles[0].y, 0x800800);
    struct Case {
        std::int32_t drag;
        std::int32_t left;
        std::int32_t right;
    };
    // The two systems share 500 units, and the drag moves the border between them. Adding 500 to
    // the left 300 would give 800, so it stops at 499 and leaves 1; going back by 500 stops at 1;
    // 50 fits and gives 350 and 150.
    for (const Case c : {Case{500, 499, 1}, Case{-500, 1, 499}, Case{50, 350, 150}}) {
        // The widths are set again for each case because the drag before has changed them.
        barline.GetLeftSystem()->SetWidth(300);
        barline.GetRightSystem()->SetWidth(200);
        CDragHandle handle;
        handle.Set(handles[0].x, handles[0].y, 0, nullptr, handles[0].kind);
        // The handle built by hand lacks the row it belongs to, so the row of the box is passed on
        // before the drag.
        handle.SetLayoutItem(boxes[0].GetLayoutItem());
        barline.DragHandle(handle, boxes[0].GetValue() + c.drag, handles[0].y, nullptr);
        EXPECT_EQ(barline.GetLeftSystem()->GetScaledWidth(), c.left) << c.drag;
        EXPECT_EQ(barline.GetRightSystem()->GetScaledWidth(), c.right) << c.drag;
    }
}

// The lines and music-font glyphs of a drawing (its colours and words left out), for comparing barlines.
std::vector<std::string> Shapes(const CRecordingDeviceContext& device) {
    std::vector<std::string> shapes;
    // Searching backwards from position 0 can match only at the front, so the first test finds
    // lines that begin with "rectangle". Music glyphs are recorded with their code point, which
    // the second test looks for.
    for (const std::string& line : device.Lines())
        if (line.rfind("rectangle", 0) == 0 || line.find("<U+") != std::string::npos)
            shapes.push_back(line);
    return shapes;
}

TEST_F(PointSymbolSheet, DoubleRepeatDrawsAsRightRepeatAtALineEndAndAsLeftRepeatAfterTheNextLineStart) {
    CBarlineChunk& repeat = b.EndBarline(0);
    test::CPageRenderer renderer(b.Score(), kZoom);
    CScorePainter& painter = renderer.Painter();
    // Runs a drawing on a fresh device with the given row as origin and returns its shapes. Both
    // the symbol's own drawing and the reference go through here, so equal results mean the same
    // shapes at the same places.
    const auto draw = [&](const CStaffLayout* row, const std::function<void()>& what) {
        CRecordingDeviceContext device;
        painter.Begin(&device, false, false);
        painter.SetCurrentObject(row);
        painter.UseStaffOrigin();
        what();
        painter.End();
        return Shapes(device);
    };
    // The reference: the painter's own barline of a given kind, with the origin moved to x. The
    // origin is pushed first and popped afterwards so that the shift does not outlast the call.
    const auto painted = [&](const CStaffLayout* row, int kind, bool atEnd, std::int32_t x) {
        return draw(row, [&] {
            painter.PushOrigin();
            painter.SetOriginX(painter.OriginX() + x);
            painter.DrawBarline(kind, false, atEnd);
            painter.PopOrigin();
        });
    };
    // The box of the barline in a row, with all of `flags`.
    const auto boxIn = [&](const CStaffLayout* row, int flags) {
        for (const CLayoutBox& box : BoxesOf(repeat))
            if (box.GetLayoutItem() == row && (box.GetFlags() & flags) == flags)
                return box;
        return CLayoutBox();
    };
    // Inside a line: drawn whole, once per line from its last row; a left repeat after a final barline is a left
    // repeat there.
    const CSystemLayout& line = *page->GetLine(0);
    const CLayoutBox inside = boxIn(line.GetFirstStaff(), 0);
    ASSERT_NE(inside.GetLayoutItem(), nullptr);
    const CStaffLayout* last = line.GetFirstStaff();  // the row that draws it
    // Within a line the double repeat is kind 6. The box in the first row gives the whole barline
    // and the one in the last row gives no shapes.
    EXPECT_EQ(draw(last, [&] { repeat.Draw(painter, inside, 0); }), painted(last, 6, false, inside.GetValue()));
    EXPECT_TRUE(draw(line.GetLastStaff(), [&] { repeat.Draw(painter, boxIn(line.GetLastStaff(), 0), 0); }).empty());
    repeat.SetParam(0, CBarlineChunk::kLeftRepeatAfterFinal);
    EXPECT_EQ(draw(last, [&] { repeat.Draw(painter, inside, 0); }), painted(last, 4, false, inside.GetValue()));
    // Puts the double repeat back, because the page break part needs a barline that repeats to
    // both sides.
    repeat.SetParam(0, CBarlineChunk::kDoubleRepeat);

    // A page break at the repeat: it ends the first line and opens the next.
    repeat.SetParam(2, CBarlineChunk::kLayoutBreakPage);
    b.Score().Repaginate();
    ASSERT_GE(b.Score().GetPageCount(), 2);
    test::CPageRenderer broken(b.Score(), kZoom);
    // The repeat now touches two pages, so the boxes of each page are built before they are
    // counted.
    for (int i = 0; i < b.Score().GetPageCount(); ++i)
        b.Score().GetPageAt(i)->BuildLayoutBoxes(b.Score().GetLayoutBoxPool());
    int lineEnds = 0;
    int lineStarts = 0;
    int repeatBoxes = 0;
    // One barline now has three sorts of boxes: the end of the first line, the start of the next
    // line and the repeat that follows that start. Each occurs once in each of the three rows.
    for (const CLayoutBox& box : BoxesOf(repeat)) {
        lineEnds += (box.GetFlags() & CBarlineChunk::kBoxLineEnd) != 0;
        lineStarts += (box.GetFlags() & CBarlineChunk::kBoxLineStart) != 0;
        repeatBoxes += (box.GetFlags() & CBarlineChunk::kBoxLineStartRepeat) != 0;
    }
    EXPECT_EQ(lineEnds, 3);
    EXPECT_EQ(lineStarts, 3);
    EXPECT_EQ(repeatBoxes, 3);
    CScorePainter& other = broken.Painter();
    // Does the same as the helper above, but with the painter of the renderer made after the
    // repagination, which it hands to the drawing.
    const auto drawOn = [&](const CStaffLayout* row, const std::function<void(CScorePainter&)>& what) {
        CRecordingDeviceContext device;
        other.Begin(&device, false, false);
        other.SetCurrentObject(row);
        other.UseStaffOrigin();
        what(other);
        other.End();
        return Shapes(device);
    };
    const auto kindAt = [&](const CStaffLayout* row, int kind, bool atEnd, std::int32_t x) {
        return drawOn(row, [&](CScorePainter& p) {
            p.PushOrigin();
            p.SetOriginX(p.OriginX() + x);
            p.DrawBarline(kind, false, atEnd);
            p.PopOrigin();
        });
    };
    const CStaffLayout* endRow = b.Score().GetPageAt(0)->GetLine(0)->GetFirstStaff();
    const CLayoutBox atEnd = boxIn(endRow, CBarlineChunk::kBoxLineEnd);
    ASSERT_NE(atEnd.GetLayoutItem(), nullptr);
    // At the end of a line the double repeat shows just its closing half, kind 5, drawn with the
    // line-end setting.
    EXPECT_EQ(drawOn(endRow, [&](CScorePainter& p) { repeat.Draw(p, atEnd, 0); }),
              kindAt(endRow, 5, true, atEnd.GetValue()));
    const CStaffLayout* startRow = b.Score().GetPageAt(1)->GetLine(0)->GetFirstStaff();
    const CLayoutBox atStart = boxIn(startRow, CBarlineChunk::kBoxLineStart);
    const CLayoutBox repeatBox = boxIn(startRow, CBarlineChunk::kBoxLineStartRepeat);
    ASSERT_NE(atStart.GetLayoutItem(), nullptr);
    ASSERT_NE(repeatBox.GetLayoutItem(), nullptr);
    EXPECT_GT(repeatBox.GetValue(), 0);
    // The box at the line start must not record barline rectangles for the repeat. Shapes of
    // another sort are allowed there, and so are none.
    for (const std::string& shape : drawOn(startRow, [&](CScorePainter& p) { repeat.Draw(p, atStart, 0); }))
        EXPECT_NE(shape.rfind("rectangle", 0), 0U) << shape;
    // The opening half is drawn from a box of its own, further right in the row, as a left repeat
    // of kind 4.
    EXPECT_EQ(drawOn(startRow, [&](CScorePainter& p) { repeat.Draw(p, repeatBox, 0); }),
              kindAt(startRow, 4, false, repeatBox.GetValue()));
    // Neither the line start nor its repeat box is dragged; the line end drags the whole line.
    EXPECT_TRUE(HandlesOf(repeat, atStart, Handles()).empty());
    EXPECT_TRUE(HandlesOf(repeat, repeatBox, Handles()).empty());
    const std::vector<THandle> handles = HandlesOf(repeat, atEnd, Handles());
    ASSERT_EQ(handles.size(), 1U);
    EXPECT_EQ(handles[0].kind, CBarlineChunk::kLineHandleKind);
}

TEST_F(PointSymbolSheet, JumpBoxesHandlesAndTheTypeThatDrawsNothing) {
    CBarlineChunk& barline = b.EndBarline(1);
    CJumpChunk& jump = *barline.GetJump(0);
    // A plain unit of 100 makes the expected edges easy to read: type 1, for example, reaches nine
    // units left of its anchor and one unit right of it.
    const std::int32_t unit = 100;
    struct Case {
        std::int32_t type;
        std::int32_t left;
        std::int32_t right;
        bool word;
    };
    for (const Case c :
         {Case{1, 900, 100, true}, Case{4, 900, 100, true}, Case{5, 200, 200, true}, Case{6, 100, 100, false},
          Case{7, 900, 100, true}, Case{8, 100, 100, false}, Case{9, 700, 300, true}, Case{10, 100, 100, false},
          Case{11, 200, 200, true}, Case{12, 200, 200, true}}) {
        jump.SetJumpType(c.type);
        jump.SetPosition(CJumpChunk::kDefaultStaffPosition, 40);
        CLayoutBoxPool& pool = b.Score().GetLayoutBoxPool();
        std::vector<int> list;
        // Lays out the jump directly with the barline at x = 1000. With the offset of 40 the
        // anchor is 1040, so type 9 runs from 1040 - 700 = 340 to 1040 + 300 = 1340.
        jump.Layout(pool, 1000, list, unit, false, false);
        ASSERT_EQ(list.size(), 1U) << c.type;
        const CLayoutBox box = pool[list[0]];
        EXPECT_EQ(box.GetValue(), 1040) << c.type;
        EXPECT_EQ(box.GetX1(), 1040 - c.left) << c.type;
        EXPECT_EQ(box.GetX2(), 1040 + c.right) << c.type;
        // The box reaches one step below the jump's staff position and four steps above it, for
        // each type in the table.
        EXPECT_EQ(box.GetY1(), static_cast<std::int32_t>(CJumpChunk::kDefaultStaffPosition) - 256);
        EXPECT_EQ(box.GetY2(), static_cast<std::int32_t>(CJumpChunk::kDefaultStaffPosition) + 1024);
        jump.Layout(pool, 1000, list, unit, true, false);
        jump.Layout(pool, 1000, list, unit, false, true);
        const bool glyph = c.type == 6 || c.type == 8;
        // The list still has the box from the first call. The two further calls together add one
        // box for the words and for types 6 and 8, and two for type 10, the one type left.
        EXPECT_EQ(list.size(), c.word || glyph ? 2U : 3U) << c.type;

        CRecordingDeviceContext device;
        test::CPageRenderer renderer(b.Score(), kZoom);
        renderer.Painter().Begin(&device, false, false);
        renderer.Painter().SetCurrentObject(page->GetLine(0)->GetFirstStaff());
        renderer.Painter().UseStaffOrigin();
        jump.Draw(renderer.Painter(), box, 0);
        renderer.Painter().End();
        // Words and glyphs are both recorded as text lines, so a jump without such a line has
        // drawn no sign.
        EXPECT_EQ(test::LinesStartingWith(device, "text ").empty(), c.type == CJumpChunk::kRepeatLastMeasure) << c.type;
        // These boxes were laid out by hand into a local list, so the test gives them back to the
        // pool itself. The box used above is a copy and does not depend on them.
        for (const int index : list) {
            pool[index].Release();
            pool.Free(index);
        }
    }
    jump.SetJumpType(CJumpChunk::kCoda);
    // An offset of 0 makes the drag below easy to check: moving by 300 must leave exactly 300. The
    // layout that follows gives the jump its boxes on the page again.
    jump.SetPosition(CJumpChunk::kDefaultStaffPosition, 0);
    Layout();
    const std::vector<CLayoutBox> boxes = BoxesOf(jump);
    ASSERT_EQ(boxes.size(), 1U);  // in the line's first row only
    EXPECT_EQ(boxes[0].GetLayoutItem(), page->GetLine(0)->GetFirstStaff());
    const std::vector<THandle> handles = HandlesOf(jump, boxes[0], Handles());
    ASSERT_EQ(handles.size(), 1U);
    CDragHandle handle;
    handle.Set(handles[0].x, handles[0].y, 0, nullptr, handles[0].kind);
    // 512 is two staff steps up, which must be added to the default staff position.
    jump.DragHandle(handle, handles[0].x + 300, handles[0].y + 512, nullptr);
    EXPECT_EQ(jump.GetXOffset(), 300);
    EXPECT_EQ(jump.GetStaffPosition(), CJumpChunk::kDefaultStaffPosition + 512);
}

// Ink of the picture inside a box of a staff row, with `slack` pixels around it.
bool InkInBox(CScorePainter& painter, const CStaffLayout& row, const CLayoutBox& box, int slack,
              const std::function<ColorRef(int, int)>& pixel) {
    // The painter converts coordinates relative to its current row, so the row of the box is set
    // before the corners are turned into pixels.
    painter.SetCurrentObject(&row);
    painter.UseStaffOrigin();
    const int x1 = painter.DeviceX(box.GetX1()) - slack;
    const int x2 = painter.DeviceX(box.GetX2()) + slack;
    // Staff positions grow upwards and pixel rows downwards, so the upper edge Y2 gives the first
    // row and Y1 the last. The loops take the smaller value first, whichever way round the corners
    // come.
    const int y1 = painter.StaffPosToY(box.GetY2()) - slack;
    const int y2 = painter.StaffPosToY(box.GetY1()) + slack;
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            if ((pixel(x, y) & 0xFF) < 128)
                return true;
    return false;
}

// The guitar chord's name, the text, the arpeggio line on every staff and the lyrics leave ink where their
// boxes say; lyrics the document hides leave none.
void ExpectSymbolsInTheirBoxes(CScore& score, CScorePainter& painter, const std::function<ColorRef(int, int)>& pixel,
                               bool lyricsShown = true) {
    const CSystemLayout& line = *score.GetPageAt(0)->GetLine(0);
    int symbols = 0;
    int syllables = 0;
    for (int s = 0; s < line.GetStaffCount(); ++s) {
        const CStaffLayout& row = *line.GetStaff(s);
        // Goes through the boxes the row lists rather than through the score, so a symbol that was
        // not laid out shows up as a count that is too low at the end.
        for (const int index : row.GetLayoutBoxIndices()) {
            const CLayoutBox& box = score.GetLayoutBoxPool()[index];
            CScoreObject& owner = box.GetOwner()->GetLayoutObject();
            // A text that has not been measured has a box without width and is passed over. The
            // count then stays below five, so a page laid out before its texts were measured does
            // not pass unnoticed.
            const bool checked = dynamic_cast<CGuitarChordChunk*>(&owner) || dynamic_cast<CArpeggioChunk*>(&owner) ||
                                 (dynamic_cast<CTextChunk*>(&owner) && box.GetX2() > box.GetX1());
            if (!checked)
                continue;
            ++symbols;
            EXPECT_TRUE(InkInBox(painter, row, box, 2, pixel)) << owner.GetKind() << " " << owner.GetId();
        }
        for (const int index : row.GetLyricBoxIndices()) {
            const CLayoutBox& box = score.GetLayoutBoxPool()[index];
            // The cast to a reference throws when a lyric box belongs to something other than a
            // vertical event.
            const auto& event = dynamic_cast<const CVerticalEventChunk&>(box.GetOwner()->GetLayoutObject());
            if (event.GetLyric(0).GetText() == "_")
                continue;  // an extender line runs along the baseline, under the syllables' room
            ++syllables;
            // No slack is given here, since a box that is expected to be empty must not pick up
            // ink from its surroundings.
            EXPECT_EQ(InkInBox(painter, row, box, 0, pixel), lyricsShown) << event.GetLyric(0).GetText();
        }
    }
    // The counts keep the loops from passing on an empty page. Syllables are counted even when
    // they are hidden, so their boxes must exist in that case too.
    EXPECT_EQ(symbols, 5);    // a chord, a text and three arpeggio pieces
    EXPECT_EQ(syllables, 3);  // "Hal-", "le-", "lu_"
}

TEST_F(PointSymbolSheet, DrawnPageHasTheSymbolsWhereTheirBoxesSay) {
    test::CPageRenderer renderer(b.Score(), kZoom);
    {
        // A first drawing measures the texts; the boxes then take their sizes.
        CImageSurface first(renderer.PixelWidth(*page), renderer.PixelHeight(*page));
        renderer.Draw(*page, first.DeviceContext());
    }
    Layout();
    CImageSurface image(renderer.PixelWidth(*page), renderer.PixelHeight(*page));
    renderer.Draw(*page, image.DeviceContext());
    // The picture is written before the checks, so it is there to look at when one of them does
    // not hold.
    image.SavePng(std::filesystem::path(CORV_TEST_OUTPUT_DIR) / "point-symbol-page.png");
    ExpectSymbolsInTheirBoxes(b.Score(), renderer.Painter(), [&](int x, int y) { return image.Pixel(x, y); });
}

TEST_F(PointSymbolSheet, RenderPagesToolDrawsTheSymbolsOfASavedDocument) {
    test::CTempFolder folder;
    const test::TSavedScore saved = test::RenderSavedScore(b.Score(), folder.Path(), kZoom);
    // The score is used by reference from here on, so the test stops when none came back.
    ASSERT_TRUE(saved.score);
    CScore& score = *saved.score;
    test::CPageRenderer renderer(score, kZoom);
    {
        // The tool measured the text as it drew it; the boxes built now take its size.
        CImageSurface first(renderer.PixelWidth(*score.GetPageAt(0)), renderer.PixelHeight(*score.GetPageAt(0)));
        // This picture is thrown away; it is drawn because drawing measures the texts of this
        // score object, which the layout below needs.
        renderer.Draw(*score.GetPageAt(0), first.DeviceContext());
    }
    score.GetPageAt(0)->BuildLayoutBoxes(score.GetLayoutBoxPool());
    // Boxes are turned into pixels by this renderer but looked up in the tool's picture, so both
    // must have the same scale. Equal page widths at the same zoom show that.
    ASSERT_EQ(saved.firstPage.width(), renderer.PixelWidth(*score.GetPageAt(0)));
    ExpectSymbolsInTheirBoxes(score, renderer.Painter(),
                              [&](int x, int y) { return test::GrayAt(saved.firstPage, x, y); });
}

TEST_F(PointSymbolSheet, RenderPagesToolLeavesOutTheLyricsADocumentHides) {
    // Set before the score is saved, so that the setting reaches the tool through the document.
    b.Score().GetDocumentProperties()->SetPrefInt(kPropLyricAppearance, 1);  // "Don't show or print"
    test::CTempFolder folder;
    const test::TSavedScore saved = test::RenderSavedScore(b.Score(), folder.Path(), kZoom);
    ASSERT_TRUE(saved.score);
    CScore& score = *saved.score;
    // Confirms that the setting is present in the score that came back, so that missing lyric ink
    // can be put down to it.
    ASSERT_EQ(score.GetDocumentProperties()->GetPrefInt(kPropLyricAppearance), 1);
    test::CPageRenderer renderer(score, kZoom);
    {
        CImageSurface first(renderer.PixelWidth(*score.GetPageAt(0)), renderer.PixelHeight(*score.GetPageAt(0)));
        renderer.Draw(*score.GetPageAt(0), first.DeviceContext());
    }
    score.GetPageAt(0)->BuildLayoutBoxes(score.GetLayoutBoxPool());
    // With false as the last argument the three syllable boxes must be empty, while the guitar
    // chord, the text and the three arpeggio pieces still have to leave ink.
    ExpectSymbolsInTheirBoxes(
        score, renderer.Painter(), [&](int x, int y) { return test::GrayAt(saved.firstPage, x, y); }, false);
}

}  // namespace
}  // namespace corv
