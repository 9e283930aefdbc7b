// Tuplet numbers and brackets on drawn pages. The text recogniser is replaced by a reader that knows what each
// drawn blob says, so the tests look at which boxes are fitted and read and what is made of the answers: the
// number reading's limits (ink too tall, a ten read from either digit, letters that are or are not digits, a box
// over the top line moved once), the bracket rules (stems across the line, hook lengths, halves paired by the
// number between them) and what is handed over.

#include "CRecordingHandOver.h"
#include "DrawnStaveFigures.h"
#include "TestPages.h"
#include "TextBlobs.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/COctaveLineLocalizer.h"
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

// A page of one stave; its digits are blobs the reader reads.
struct CTupletPage : test::CBlobPage {
    CTupletPage() : CBlobPage(kWidth, kHeight) {
        staves.count = 1;
        test::DrawStave(bitmap, 100, 1500, kTop);
        staves.entries[0] = test::StaveEntry(100, 1500, kTop);
    }
    TStaveFigures Figures() const { return test::DrawnStaveFigures(staves)[0]; }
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

    TSystemTable staves;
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
// A bracket 3 rows thick from x0 to x1, broken by `gap` columns around its middle, with hooks of `left` and `right`
// rows (down when positive, up when negative); a sloping one falls by `drop` rows from x0 to x1 (rises when
// negative).
struct TBracket {
    int x0, x1, y, left, right, gap;
    int drop = 0;
    int RowAt(int x) const { return y + drop * (x - x0) / (x1 - x0); }
};

void DrawBracket(CTupletPage& page, const TBracket& b) {
    const int middle = (b.x0 + b.x1) / 2;
    for (int x = b.x0; x < b.x1; ++x)
        if (x < middle - b.gap / 2 || x >= middle + (b.gap + 1) / 2)
            page.Fill({x, b.RowAt(x), x + 1, b.RowAt(x) + 3});
    const auto hook = [&](int x, int length) {
        const int y = b.RowAt(x);
        if (length > 0)
            page.Fill({x, y, x + 3, y + length});
        else if (length < 0)
            page.Fill({x, y + 3 + length, x + 3, y + 3});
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
        for (int row = std::min(b.y, b.y + b.drop); row < std::max(b.y, b.y + b.drop) + 3; ++row) {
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
    // A sloping bracket's other half lies on rows beyond the hooked half's: the search follows the line.
    const struct {
        const char* name;
        int left, right, drop;
    } cases[] = {
        {"a hook at the left end", 14, 0, 0},
        {"a hook at the right end", 0, 14, 0},
        {"a hook at the left end, rising to the right", 14, 0, -16},
        {"a hook at the right end, rising to the left", 0, 14, 16},
        {"a hook up at the left end, falling to the right", -14, 0, 16},
        {"a hook up at the right end, falling to the left", 0, -14, -16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTupletPage page;
        const TBracket b{400, 700, 230, c.left, c.right, 40, c.drop};
        DrawBracket(page, b);
        page.Blob({543, b.RowAt(550) - 6, 557, b.RowAt(550) + 20}, "3");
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
        // Arcs along the hooked half are masked.
        const int hooked = c.left != 0 ? 440 : 660;
        EXPECT_TRUE(localizer.IsInTupletBox({hooked - 20, b.RowAt(hooked), hooked + 20, b.RowAt(hooked) + 3}));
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

// A beamed group of stems down (heads at their tops, rows 200 .. 260) at the columns `lefts`, its beam at their
// bottom ends (row 258): the beam side is below, the stem side above.
struct CBeamedGroup {
    CBeamedGroup(CTupletPage& page, const std::vector<int>& lefts) : page(page) {
        CStemTable& table = localizer.GetStemTable(0);
        for (std::size_t k = 0; k < lefts.size(); ++k) {
            CLocStem stem;
            stem.AppendNote(134, {lefts[k] - 10, 195, lefts[k] + 2, 205});
            stem.StemRect = {lefts[k], 200, lefts[k] + 3, 260};
            stem.Direction = 1;
            table.InsertAt(static_cast<int>(k), stem);
        }
        TBeamLine line;
        line.found = 1;
        line.x0 = lefts.front();
        line.y0 = 258;
        line.x1 = lefts.back() + 3;
        line.y1 = 258;
        const int beam = localizer.Beams().AddBeamPage(line, 0, 0, 1);
        // The beam manager's passes join a group's stems to one record; here they are joined by hand.
        auto& record = const_cast<CLocBeamPage&>(localizer.Beams().GetBeam(beam));
        for (std::size_t k = 1; k < lefts.size(); ++k)
            record.AddStemRef(0, static_cast<int>(k), 1);
    }
    const std::vector<CTuplet>& Run() {
        CLongSymbolLocalizer& search = localizer.LongSymbols();
        search.SetUpPage(page.Image(), {page.Figures()});
        search.SetWordReader(page.Reader());
        search.BeamTupletPass();
        return search.Tuplets();
    }
    CTupletPage& page;
    CPageLocalizer localizer;
};

// The number of a beamed group is looked for beyond its beam, then (when that box overlaps the stave) half a staff
// space beyond the stave, then beyond the far ends of its stems, where it stands on the other side of the notes.
TEST(TupletBeamTest, TheNumberIsLookedForBeyondTheBeamTheStaveAndTheStems) {
    const struct {
        const char* name;
        std::vector<int> stems;
        TRect32 blob;                // the printed number
        int direction;               // 0: no tuplet and nothing read
        std::optional<TRect32> box;  // the box it is read in, when that matters
    } cases[] = {
        {"a beam with one stem is never read", {440}, {455, 268, 467, 290}, 0, std::nullopt},
        {"on the beam side, in the first box", {400, 460, 520}, {455, 268, 467, 290}, 1, std::nullopt},
        // The first box (rows 262 .. 302) reaches into the stave (bottom line 380): the second lies 10 rows below it.
        {"below the stave, in the moved box", {400, 460, 520}, {455, 396, 467, 418}, 1, TRect32{430, 390, 493, 430}},
        {"on the stem side, with the side turned", {400, 460, 520}, {455, 166, 467, 190}, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTupletPage page;
        page.Blob(c.blob, "5");
        CBeamedGroup group(page, c.stems);
        const std::vector<CTuplet>& found = group.Run();
        if (c.direction == 0) {
            EXPECT_TRUE(found.empty());
            EXPECT_TRUE(page.read.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].number, 5);
        EXPECT_EQ(found[0].direction, c.direction);
        EXPECT_EQ(found[0].origin, CTuplet::kFromBeam);
        EXPECT_TRUE(found[0].IsComplete());
        if (c.box) {
            const bool moved = std::any_of(page.read.begin(), page.read.end(), [&](const TRect32& r) {
                return r.top >= c.box->top && r.bottom <= c.box->bottom && r.left >= c.box->left &&
                       r.right <= c.box->right;
            });
            EXPECT_TRUE(moved);
        }
    }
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

// An 8 read where the octave-line search found the text of an octave line is that line's 8, not a tuplet's.
TEST(TupletHandOverTest, AnEightOfAnOctaveLineIsNoTuplet) {
    CTupletPage page;
    page.bitmap.dpi = 300;
    for (int k = 0; k < 6; ++k)
        page.Fill({400 + 42 * k, 240, 412 + 42 * k, 242});
    CPageLocalizer localizer;
    // The octave-line search reads an 8 in front of the dashes.
    localizer.OctaveLines() = COctaveLineLocalizer([](const CRleImage&, const TRect32& r) {
        TTextResult eight;
        eight.text = "8";
        eight.left = r.left + 90;
        eight.right = eight.left + 14;
        eight.top = r.top + 50;
        eight.bottom = eight.top + 18;
        eight.line = 1;
        eight.state = kTextAccepted;
        return std::vector<TTextResult>{eight};
    });
    localizer.OctaveLines().Run(page.Image(), page.staves);
    ASSERT_EQ(localizer.OctaveLines().Lines().size(), 1u);
    CLongSymbolLocalizer& search = localizer.LongSymbols();
    search.SetUpPage(page.Image(), {page.Figures()});
    // Numbers at columns 373 .. 387, on the octave line's text, and at 1093 .. 1107, away from it.
    search.AddTupletCandidate(Complete(300, 460, 8, CTuplet::kFromSeedRun));
    search.AddTupletCandidate(Complete(1000, 1200, 8, CTuplet::kFromSeedRun));
    search.AddTupletCandidate(Complete(300, 460, 3, CTuplet::kFromBeam, 1));
    CTupletHandOver builder;
    search.MakeScoreObjects(builder, 0);
    const std::vector<std::pair<int, int>> expected = {{1000, 8}, {300, 3}};
    EXPECT_EQ(builder.handed, expected);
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
