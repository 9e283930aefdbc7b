// Tuplet numbers and brackets on drawn pages. The text recogniser is replaced by a reader that knows what each
// drawn blob says, so the tests look at which boxes are fitted and read and what is made of the answers: the
// number reading's limits (ink too tall, a ten read from either digit, letters that are or are not digits, a box
// over the top line moved once), the bracket rules (stems across the line, hook lengths, halves paired by the
// number between them) and what is handed over.

#include "CRecordingHandOver.h"
#include "TestPages.h"
#include "TextBlobs.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/ISymbolHandOver.h"
#include "recognition/localizers/TupletNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kTop = 300;  // the stave's top line; spacing 20, so d = 20 and the bottom line at 380

using test::TBlob;

struct CTupletPage {
    CTupletPage() : bitmap(kWidth, kHeight) {
        staves.count = 1;
        test::DrawStave(bitmap, 100, 1500, kTop);
        staves.entries[0] = test::StaveEntry(100, 1500, kTop);
    }
    void Fill(const TRect32& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                bitmap.Set(x, y, true);
    }
    // A digit drawn as a filled block the reader reads as `text`.
    void Blob(const TRect32& r, const std::string& text) {
        Fill(r);
        blobs.push_back({r, text});
    }
    TStaveFigures Figures() const {
        TStaveFigures f;
        f.valid = true;
        f.T = 24;
        f.W = 22;
        f.B = 8;
        f.H = 80;
        f.s = f.d = 20;
        f.leftX = 100;
        f.rightX = 1500;
        f.y0 = kTop;
        f.entry = &staves.entries[0];
        return f;
    }
    // Reads the blobs whose centre lies in the box, left to right, and keeps every box it was given.
    TTextLineReader Reader() {
        return [this](const CRleImage&, const TRect32& box) {
            read.push_back(box);
            return test::ReadBlobsIn(blobs, box);
        };
    }
    const CRleImage& Image() {
        image.emplace(test::BuildImage(bitmap));
        return *image;
    }

    test::CTestBitmap bitmap;
    TSystemTable staves;
    std::vector<TBlob> blobs;
    std::vector<TRect32> read;
    std::optional<CRleImage> image;
};

int Read(CTupletPage& page, const TRect32& box, TRect32* digit = nullptr) {
    const TStaveFigures f = page.Figures();
    TRect32 rect{};
    const int n = ReadTupletNumber(page.Image(), f, page.Reader(), rect, box);
    if (digit)
        *digit = rect;
    return n;
}

TEST(TupletNumberTest, NumbersAreReadOnlyFromTwoToTen) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"3", 3}, {"2", 2}, {"9", 9}, {"1", -1}, {"0", -1}, {"B", -1}, {"l", -1}, {"*", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CTupletPage page;
        page.Blob({500, 240, 514, 266}, c.text);
        EXPECT_EQ(Read(page, {490, 230, 524, 276}), c.expected);
    }
}

TEST(TupletNumberTest, LettersOTakeTheirPlaceAsZeroAndOthersAreNoDigits) {
    const struct {
        std::vector<std::string> texts;
        int expected;
    } cases[] = {
        {{"O"}, 0}, {{"o"}, 0}, {{"B"}, -1}, {{"l"}, -1}, {{"", "B", "7"}, 7}, {{"x", "o"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<TTextResult> results;
        for (std::size_t k = 0; k < c.texts.size(); ++k) {
            TTextResult r;
            r.left = static_cast<int>(10 * k);
            r.right = r.left + 8;
            r.bottom = 12;
            r.text = c.texts[k];
            results.push_back(r);
        }
        TRect32 rect{};
        EXPECT_EQ(FirstDigit(results, rect), c.expected) << c.texts.back();
    }
}

TEST(TupletNumberTest, TwoDigitsMakeATenOnlyWhenTheZeroIsReadFirst) {
    // 1 and 0 side by side; the box's middle column falls on the one or on the zero.
    const struct {
        const char* name;
        TRect32 box;
        int expected;
    } cases[] = {
        {"the zero first: the one beside it makes 10", {508, 230, 540, 276}, 10},
        {"the one first: a zero beside it is no second digit", {484, 230, 516, 276}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTupletPage page;
        page.Blob({494, 240, 506, 266}, "1");
        page.Blob({516, 240, 530, 266}, "0");
        TRect32 digit{};
        EXPECT_EQ(Read(page, c.box, &digit), c.expected);
        if (c.expected == 10) {
            EXPECT_EQ(digit.left, 494);
            EXPECT_EQ(digit.right, 530);
        }
    }
}

TEST(TupletNumberTest, InkTallerThanThreeStaffSpacesIsNeverRead) {
    CTupletPage page;
    page.Blob({500, 200, 514, 270}, "3");  // 3.5 staff spaces tall
    EXPECT_EQ(Read(page, {490, 190, 524, 280}), -1);
    for (const TRect32& r : page.read)
        EXPECT_LE(r.bottom - r.top, 60);
}

TEST(TupletNumberTest, ABoxOverTheTopLineIsMovedAboveItOnce) {
    CTupletPage page;
    page.Blob({500, 266, 514, 292}, "3");  // standing just above the top line
    // The box reaches over the top line and holds only staff lines at its middle row.
    EXPECT_EQ(Read(page, {490, 290, 524, 330}), 3);
    const TStaveFigures f = page.Figures();
    TDigitReading reading{page.Image(), f, page.Reader(), {}, nullptr};
    TRect32 moved{};
    ASSERT_TRUE(EscapeStaffLine(reading, {490, 290, 524, 330}, moved));
    EXPECT_LE(moved.bottom, kTop);
    EXPECT_EQ(moved.bottom - moved.top, 40);
    // A moved box read before ends the reading.
    reading.tried.push_back(moved);
    TRect32 digit{};
    EXPECT_EQ(ReadDigitInBox(reading, digit, {490, 290, 524, 330}, false), -1);
}

TEST(TupletNumberTest, AnEmptyBoxOrOneOffThePageReadsNothing) {
    CTupletPage page;
    page.Blob({500, 240, 514, 266}, "3");
    EXPECT_EQ(Read(page, {}), -1);
    EXPECT_EQ(Read(page, {kWidth + 10, 240, kWidth + 40, 266}), -1);
    EXPECT_EQ(Read(page, {-40, -60, -10, -20}), -1);
}

// A bracket line above the stave from x0 to x1 at row y, 3 rows thick, with hooks of `left` and `right` rows
// pointing down (negative: up) at its ends, a `gap` of white in its middle for the number.
struct TBracket {
    int x0, x1, y, left, right, gap;
};

void DrawBracket(CTupletPage& page, const TBracket& b) {
    const int middle = (b.x0 + b.x1) / 2;
    page.Fill({b.x0, b.y, middle - b.gap / 2, b.y + 3});
    page.Fill({middle + (b.gap + 1) / 2, b.y, b.x1, b.y + 3});
    const auto hook = [&](int x, int length) {
        if (length > 0)
            page.Fill({x, b.y, x + 3, b.y + length});
        else if (length < 0)
            page.Fill({x, b.y + 3 + length, x + 3, b.y + 3});
    };
    hook(b.x0, b.left);
    hook(b.x1 - 3, b.right);
}

struct CBracketSearch {
    explicit CBracketSearch(CTupletPage& page) : page(page) {}
    // Every row of the bracket's first run tried as a seed, as the top-down scan tries them.
    const std::vector<CTuplet>& Try(const TBracket& b) {
        CLongSymbolLocalizer& search = localizer.LongSymbols();
        search.RemoveAll();
        search.SetUpPage(page.Image(), {page.Figures()});
        search.SelectStave(0);
        search.SetWordReader(page.Reader());
        for (int row = b.y; row < b.y + 3; ++row) {
            for (int x = 100; x < 1500;) {
                int start = 0;
                int end = 0;
                const int kind = page.image->GetRowRun(x, row, start, end);
                if (end <= x)
                    break;
                if (kind == kRunBlack && end - start > page.Figures().T)
                    search.TryTupletBracket({start, row, end, row});
                x = end;
            }
        }
        return search.Tuplets();
    }
    CTupletPage& page;
    CPageLocalizer localizer;
};

TEST(TupletBracketTest, BracketsNeedHooksOfTheirLengthAndNoStrokeAcross) {
    const struct {
        const char* name;
        TBracket bracket;
        bool stem;  // a stroke 14 rows tall across the line (0.7 staff spaces)
        bool complete;
    } cases[] = {
        {"halves broken around their number pair when it reads", {400, 700, 230, 14, 14, 40}, false, true},
        {"hooks of 8 rows are too short", {400, 700, 230, 8, 8, 40}, false, false},
        {"hooks longer than one and a half staff spaces are no hooks", {400, 700, 220, 34, 34, 40}, false, false},
        {"a stroke across the line is a stem, not a bracket", {400, 700, 230, 14, 14, 40}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTupletPage page;
        DrawBracket(page, c.bracket);
        page.Blob({543, 224, 557, 250}, "3");
        if (c.stem) {
            page.Fill({460, 224, 462, 238});
            page.Fill({630, 224, 632, 238});
        }
        CBracketSearch search(page);
        const std::vector<CTuplet>& found = search.Try(c.bracket);
        int complete = 0;
        for (const CTuplet& t : found)
            if (t.IsComplete()) {
                ++complete;
                EXPECT_EQ(t.number, 3);
                EXPECT_EQ(t.direction, -1);
                EXPECT_LE(t.box.left, 400);
                EXPECT_GE(t.box.right, 699);
            }
        EXPECT_EQ(complete, c.complete ? 1 : 0);
    }
}

TEST(TupletBracketTest, HalvesFarApartOrWithoutANumberStayHalves) {
    const struct {
        const char* name;
        int gap;
        const char* text;
    } cases[] = {
        {"three head widths apart", 72, "3"},
        {"near, but the number reads 1", 40, "1"},
        {"near, but nothing readable between them", 40, "*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTupletPage page;
        const TBracket b{400, 700, 230, 14, 14, c.gap};
        DrawBracket(page, b);
        page.Blob({543, 224, 557, 250}, c.text);
        CBracketSearch search(page);
        const std::vector<CTuplet>& found = search.Try(b);
        for (const CTuplet& t : found)
            EXPECT_FALSE(t.IsComplete());
        // An unpaired half masks no arc and reaches no score.
        EXPECT_FALSE(search.localizer.LongSymbols().IsInTupletBox({420, 232, 460, 236}));
    }
}

// A bracket with a hook at one end only: the half with the hook is found from a seed run, its other half (no hook)
// after the stave loop by the number read between them; the whole bracket is a tuplet and reaches the score.
TEST(TupletBracketTest, ABracketWithOneHookIsCompletedAndHandedOver) {
    const struct {
        const char* name;
        int left, right;
    } cases[] = {
        {"a hook at the left end", 14, 0},
        {"a hook at the right end", 0, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTupletPage page;
        const TBracket b{400, 700, 230, c.left, c.right, 40};
        DrawBracket(page, b);
        page.Blob({543, 224, 557, 250}, "3");
        CBracketSearch search(page);
        ASSERT_EQ(search.Try(b).size(), 1u);
        CLongSymbolLocalizer& localizer = search.localizer.LongSymbols();
        EXPECT_FALSE(localizer.Tuplets()[0].IsComplete());
        localizer.CompleteHalfTuplets();
        const CTuplet& t = localizer.Tuplets()[0];
        ASSERT_TRUE(t.IsComplete());
        EXPECT_EQ(t.number, 3);
        EXPECT_LE(t.box.left, 400);
        EXPECT_GE(t.box.right, 699);
        EXPECT_TRUE(localizer.IsInTupletBox({420, 232, 460, 236}));
        test::CRecordingHandOver builder;
        localizer.MakeScoreObjects(builder, 0);
        EXPECT_EQ(std::count(builder.lines.begin(), builder.lines.end(), "tuplet " + std::to_string(t.box.left) + " 3"),
                  1);
    }
}

// A half completed by a number that another bracket already carries (a piece of a sloping bracket taken for a
// half with its hook on the wrong side) masks arcs as the other does, and is not handed over a second time.
TEST(TupletBracketTest, AHalfCompletedByAnotherBracketsNumberIsNotHandedOver) {
    CTupletPage page;
    const TBracket b{400, 700, 230, 14, 0, 40};
    DrawBracket(page, b);
    page.Blob({543, 224, 557, 250}, "3");
    CBracketSearch search(page);
    ASSERT_EQ(search.Try(b).size(), 1u);
    CLongSymbolLocalizer& localizer = search.localizer.LongSymbols();
    CTuplet other;
    other.direction = 1;
    other.SetLeftPart({400, 250, 530, 262});
    other.SetRightPart({570, 250, 700, 262});
    other.numberBox = {543, 224, 557, 250};
    other.origin = CTuplet::kFromSeedRun;
    localizer.AddTupletCandidate(other);
    localizer.CompleteHalfTuplets();
    ASSERT_TRUE(localizer.Tuplets()[0].IsComplete());
    EXPECT_EQ(localizer.Tuplets()[0].origin, CTuplet::kHalf);
    test::CRecordingHandOver builder;
    localizer.MakeScoreObjects(builder, 0);
    EXPECT_EQ(std::count_if(builder.lines.begin(), builder.lines.end(),
                            [](const std::string& line) { return line.rfind("tuplet ", 0) == 0; }),
              1);
}

class CTupletHandOver : public test::CRecordingHandOver {
public:
    void AddTuplet(int, const TRect32& rect, int number) override { handed.push_back({rect.left, number}); }
    std::vector<std::pair<int, int>> handed;  // left edge and number, in the order handed over
};

CTuplet Complete(int left, int right, int number, int origin, int direction = -1) {
    CTuplet t;
    t.direction = direction;
    t.SetLeftPart({left, 230, left + 40, 244});
    t.SetRightPart({right - 40, 230, right, 244});
    t.number = number;
    t.numberBox = {(left + right) / 2 - 7, 224, (left + right) / 2 + 7, 250};
    t.origin = origin;
    return t;
}

TEST(TupletHandOverTest, BracketsGoFirstThenBeamNumbersThenCurvesAndDuplicatesStayBehind) {
    CTupletPage page;
    CPageLocalizer localizer;
    CLongSymbolLocalizer& search = localizer.LongSymbols();
    search.SetUpPage(page.Image(), {page.Figures()});
    search.AddTupletCandidate(Complete(900, 1100, 5, CTuplet::kFromCurve));
    search.AddTupletCandidate(Complete(600, 800, 3, CTuplet::kFromBeam));
    search.AddTupletCandidate(Complete(300, 500, 6, CTuplet::kFromSeedRun));
    // A beam number over the bracket's number, and a curve over the beam number: both found twice.
    search.AddTupletCandidate(Complete(310, 490, 3, CTuplet::kFromBeam));
    search.AddTupletCandidate(Complete(610, 790, 3, CTuplet::kFromCurve));
    // A half (origin 3, with one part or two) is never handed over, and a curve under a stored half stays too.
    CTuplet half;
    half.direction = -1;
    half.SetLeftPart({1200, 230, 1260, 244});
    search.AddTupletCandidate(half);
    CTuplet completed = Complete(1300, 1450, 3, CTuplet::kHalf);
    search.AddTupletCandidate(completed);
    search.AddTupletCandidate(Complete(1300, 1450, 3, CTuplet::kFromCurve));
    // Below the notes, the same place: another direction, so no duplicate.
    search.AddTupletCandidate(Complete(300, 500, 3, CTuplet::kFromBeam, 1));
    CTupletHandOver builder;
    search.MakeScoreObjects(builder, 0);
    const std::vector<std::pair<int, int>> expected = {{300, 6}, {600, 3}, {300, 3}, {900, 5}};
    EXPECT_EQ(builder.handed, expected);
}

// An arc over the notes whose apex carries a number is a curved bracket: it is kept as a tuplet (and dropped from the
// arcs), handed over after the brackets; an arc inside a stored bracket that spans it is dropped without a reading;
// an arc without a number stays an arc.
TEST(TupletHandOverTest, AnArcCarryingANumberIsACurvedBracketHandedOverLast) {
    const struct {
        const char* name;
        const char* text;
        bool spanned;  // a stored bracket spans the arc
        bool dropped;
        bool read;
    } cases[] = {
        {"a readable number", "3", false, true, true},
        {"no number", "*", false, false, true},
        {"inside a bracket that spans it", "3", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTupletPage page;
        page.Blob({543, 206, 557, 232}, c.text);
        CPageLocalizer localizer;
        CLongSymbolLocalizer& search = localizer.LongSymbols();
        search.SetUpPage(page.Image(), {page.Figures()});
        search.SetWordReader(page.Reader());
        if (c.spanned)
            search.AddTupletCandidate(Complete(380, 720, 3, CTuplet::kFromSeedRun));
        search.AddTupletCandidate(Complete(1000, 1200, 5, CTuplet::kFromSeedRun));
        CArcheInfo arc;
        arc.seed = {500, 200, 600, 203};
        arc.leftEnd = {400, 240};
        arc.rightEnd = {700, 240};
        arc.RecomputeBounds();
        EXPECT_EQ(search.ArcAsTupletBracket(arc), c.dropped);
        EXPECT_EQ(!page.read.empty(), c.read);
        CTupletHandOver builder;
        search.MakeScoreObjects(builder, 0);
        std::vector<std::pair<int, int>> expected = {{1000, 5}};
        if (c.spanned)
            expected.insert(expected.begin(), {380, 3});
        else if (c.dropped)
            expected.push_back({400 - page.Figures().T, 3});
        EXPECT_EQ(builder.handed, expected);
    }
}

TEST(TupletHandOverTest, WithTheTupletsOptionOffNoBracketIsSearchedOrRead) {
    CTupletPage page;
    CPageLocalizer localizer;
    CLongSymbolLocalizer& search = localizer.LongSymbols();
    search.SetTupletsOption(false);
    // Off, the seed-run search makes no bracket of a drawn one and reads no number.
    DrawBracket(page, {400, 700, 230, 14, 14, 40});
    page.Blob({543, 224, 557, 250}, "3");
    search.RemoveAll();
    search.SetUpPage(page.Image(), {page.Figures()});
    search.SetWordReader(page.Reader());
    search.ScanStaveRegion(search.StaveRegion(0));
    EXPECT_TRUE(search.Tuplets().empty());
    EXPECT_TRUE(page.read.empty());
}

}  // namespace
}  // namespace corv
