/*
 * Checks the values behind the shell's small dialogs without opening a window. Each test fills a
 * value object the way a user would fill the dialog, calls the method that reacts, and reads the
 * fields or the returned enables. The objects are independent of one another except for the go-to
 * kind, which is reached through static functions and outlives the object that set it. The test
 * that changes it therefore requests the page kind at its start and again at its end.
 */
#include "app/shell/SmallDialogValues.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(SmallDialogValuesTest, RepeatBoxesOneToEightAreBitsZeroToSeven) {
    for (int ending = 1; ending <= kEndingCount; ++ending) {
        // Ending n is bit n - 1, so ending 3 alone gives 1 << 2 = 4.
        const std::uint32_t mask = SetEnding(0, ending, true);
        EXPECT_EQ(mask, 1u << (ending - 1)) << ending;
        for (int other = 1; other <= kEndingCount; ++other)
            EXPECT_EQ(IsEndingSet(mask, other), other == ending) << ending << " " << other;
        // Starting from all eight bits shows that clearing touches one bit only: ending 3 turns
        // 0xFF into 0xFB.
        EXPECT_EQ(SetEnding(0xFF, ending, false), 0xFFu & ~(1u << (ending - 1)));
    }
    // Numbers outside 1 to 8 must leave the mask as it was. For 0 the shift would be by -1, which
    // C++ leaves undefined, so the range has to be tested before shifting.
    EXPECT_EQ(SetEnding(0x5, 9, true), 0x5u) << "no ninth box";
    EXPECT_EQ(SetEnding(0x5, 0, true), 0x5u);
}

TEST(SmallDialogValuesTest, TheFirstCharacterTypedTicksItsBoxAgainAfterClearing) {
    CFirstPageValues header;
    EXPECT_EQ(header.shown, (std::array<int, 3>{0, 0, 1})) << "only the part name shows at first";
    header.OnTextChanged(CFirstPageValues::kTitle, "S");
    EXPECT_EQ(header.shown[CFirstPageValues::kTitle], 1);
    header.shown[CFirstPageValues::kTitle] = 0;  // the user clears the box and types on
    header.OnTextChanged(CFirstPageValues::kTitle, "So");
    // The box was cleared by hand just before, so a second tick on "So" would show here as 1.
    EXPECT_EQ(header.shown[CFirstPageValues::kTitle], 0) << "only the first character ticks";
    header.OnTextChanged(CFirstPageValues::kTitle, "");
    header.OnTextChanged(CFirstPageValues::kTitle, "\xC3\x89");  // "É": one character of two bytes
    EXPECT_EQ(header.shown[CFirstPageValues::kTitle], 1) << "retyped after clearing";
    header.OnTextChanged(CFirstPageValues::kComposer, "B");
    EXPECT_EQ(header.shown[CFirstPageValues::kComposer], 1);
    // The part name starts ticked, so it is cleared first; otherwise an unwanted tick from the
    // pasted text would go unnoticed.
    header.shown[CFirstPageValues::kPartName] = 0;
    header.OnTextChanged(CFirstPageValues::kPartName, "Violin");  // pasted whole: no tick
    EXPECT_EQ(header.shown[CFirstPageValues::kPartName], 0);
}

TEST(SmallDialogValuesTest, GoToClampsTheTypedNumberAndKeepsEachKindsNumber) {
    // The kind is shared by the whole process, so it is set before the object is built and the
    // result does not depend on tests that ran earlier.
    CGotoValues::RequestKind(CGotoValues::kPage);
    CGotoValues values;
    // The three numbers are the lowest, the highest and the current one, so the page kind starts
    // at 3 within 1 to 12.
    values.Range(CGotoValues::kPage) = {1, 12, 3};
    values.Range(CGotoValues::kMeasure) = {1, 40, 17};
    EXPECT_EQ(values.InitialKind(), CGotoValues::kPage);
    EXPECT_EQ(values.RangeText(CGotoValues::kPage), "1 ... 12");

    // Page 5 typed, then the measure kind chosen: the page keeps 5, the measure shows its own 17.
    EXPECT_EQ(values.SwitchKind(CGotoValues::kPage, 5, CGotoValues::kMeasure), 17);
    // The way back stores 33 for the measure and returns the 5 stored by the first switch, not the
    // 3 the page range began with.
    EXPECT_EQ(values.SwitchKind(CGotoValues::kMeasure, 33, CGotoValues::kPage), 5);
    EXPECT_EQ(values.Range(CGotoValues::kMeasure).value, 33);

    // Out-of-range numbers are clamped at OK, with no message.
    const struct {
        int typed;
        int expected;
    } cases[] = {{0, 1}, {-4, 1}, {12, 12}, {13, 12}, {7, 7}};
    // Each number goes through the page range 1 to 12: -4 rises to 1, 13 falls to 12 and 7 stays.
    for (const auto& c : cases) {
        values.Ok(CGotoValues::kPage, c.typed, false);
        EXPECT_EQ(values.Kind(), CGotoValues::kPage);
        EXPECT_EQ(values.Number(), c.expected) << c.typed;
    }
    // The measure has its own limit, so 99 becomes 40 and not 12. This call also leaves the
    // measure as the remembered kind, which the next object relies on.
    values.Ok(CGotoValues::kMeasure, 99, true);
    EXPECT_EQ(values.Number(), 40);
    EXPECT_TRUE(values.newView);

    // The kind lasts for the program's run; a part request opens on a page, the part radio being hidden.
    CGotoValues next;
    EXPECT_EQ(next.InitialKind(), CGotoValues::kMeasure);
    CGotoValues::RequestKind(CGotoValues::kPart);
    CGotoValues requested;
    // The remembered kind stays the part although the dialog opens on a page: only the initial
    // choice is replaced, not the stored value.
    EXPECT_EQ(CGotoValues::RememberedKind(), CGotoValues::kPart);
    EXPECT_EQ(requested.InitialKind(), CGotoValues::kPage);
    // Puts the shared kind back to the page and builds one more object, so that later tests do not
    // start from the part kind.
    CGotoValues::RequestKind(CGotoValues::kPage);
    CGotoValues reset;
}

TEST(SmallDialogValuesTest, GoToWithoutTheNewViewOfferNeverAsksForOne) {
    CGotoValues values;
    values.newViewOffered = false;
    // The caller asks for a new view with true, but the withdrawn offer outweighs it.
    values.Ok(CGotoValues::kPage, 1, true);
    EXPECT_FALSE(values.newView);
}

TEST(SmallDialogValuesTest, AddEmptyPagesRanges) {
    const TAddEmptyPagesValues values;
    EXPECT_EQ(values.linesPerPage, 3);
    EXPECT_EQ(values.barsPerLine, 3);
    EXPECT_EQ(TAddEmptyPagesValues::kMinLines, 1);
    EXPECT_EQ(TAddEmptyPagesValues::kMaxLines, 100);
    EXPECT_EQ(TAddEmptyPagesValues::kMinBars, 1);
    EXPECT_EQ(TAddEmptyPagesValues::kMaxBars, 10);
}

TEST(SmallDialogValuesTest, NumbersTypedPastTheSpinsAreHeldToTheirRanges) {
    struct TCase {
        int typed;
        int lines;
        int bars;
        int scale;
    };
    for (const TCase& c : {TCase{1000000, 100, 10, 300}, TCase{0, 1, 1, 10}, TCase{-5, 1, 1, 10}, TCase{7, 7, 7, 10}}) {
        TAddEmptyPagesValues pages;
        pages.linesPerPage = c.typed;
        pages.barsPerLine = c.typed;
        pages.HoldToRanges();
        EXPECT_EQ(pages.linesPerPage, c.lines) << c.typed;
        EXPECT_EQ(pages.barsPerLine, c.bars) << c.typed;
        CFormatScoreValues format;
        format.barsPerLine = c.typed;
        format.scale = c.typed;
        format.HoldToRanges();
        EXPECT_EQ(format.barsPerLine, c.bars) << c.typed;
        EXPECT_EQ(format.scale, c.scale) << c.typed;
    }
}

TEST(SmallDialogValuesTest, FormatScoreEnablesFollowTheirBoxesAndLengthsConvert) {
    CFormatScoreValues values;
    const CFormatScoreValues::TEnables none = values.Enables();
    EXPECT_FALSE(none.measures || none.indent || none.spacing || none.scale);
    values.setupSpacing = 1;
    values.scaleScore = 1;
    // The enables are a snapshot, so they are asked for again after the boxes change; the earlier
    // copy does not follow.
    const CFormatScoreValues::TEnables some = values.Enables();
    EXPECT_TRUE(some.spacing && some.scale);
    EXPECT_FALSE(some.measures || some.indent);
    values.optimalScale = 87;
    values.FindOptimal();
    EXPECT_EQ(values.scale, 87);

    // A centimetre is 3600 units and an inch 9144, and lengths are rounded to three decimals: 1234
    // / 3600 = 0.3428 becomes 0.343.
    const struct {
        std::int32_t units;
        bool cm;
        double length;
    } lengths[] = {{3600, true, 1.0}, {9144, false, 1.0}, {1234, true, 0.343}, {1000, false, 0.109}, {0, true, 0}};
    for (const auto& c : lengths) {
        EXPECT_DOUBLE_EQ(PageUnitsToLength(c.units, c.cm), c.length) << c.units;
        // Rounding can lose half a thousandth, which is 1.8 units in centimetres and about 4.6 in
        // inches, hence the tolerances 2 and 5. For example, 0.109 inch comes back as about 997
        // units, not 1000.
        EXPECT_NEAR(LengthToPageUnits(c.length, c.cm), c.units, c.cm ? 2 : 5) << c.units;
    }
    EXPECT_EQ(ProposedScale(68400, 91440), 100);
    // The height is the same as above and only the width grows; 68400 / 76000 = 0.9 gives the 90.
    EXPECT_EQ(ProposedScale(76000, 91440), 90) << "the wider page decides";
    // A page without a size gets the full scale, so the sizes must not be divided by unchecked.
    EXPECT_EQ(ProposedScale(0, 0), 100);
}

TEST(SmallDialogValuesTest, UnifyScoreOpensWithKeysOnlyAndKeepsSubOptionValuesWhenDisabled) {
    CUnifyScoreValues values;
    EXPECT_EQ(values.keySignatures, 1);
    EXPECT_EQ(values.timeSignatures + values.clefSigns + values.spacing, 0);
    EXPECT_EQ(values.keyBasis, 1) << "Based on First Measure";
    CUnifyScoreValues::TEnables enables = values.UpdateEnables();
    EXPECT_TRUE(enables.keyBasis);
    EXPECT_FALSE(enables.parseForChanges);
    EXPECT_FALSE(enables.spacingBasis);

    values.keySignatures = 0;
    enables = values.UpdateEnables();
    EXPECT_FALSE(enables.keyBasis);
    // Disabling a sub-option must not reset it, so the earlier choice is still there when its box
    // is ticked again.
    EXPECT_EQ(values.keyBasis, 1);
    values.clefSigns = 1;
    values.spacing = 1;
    enables = values.UpdateEnables();
    EXPECT_TRUE(enables.parseForChanges && enables.spacingBasis);
}

}  // namespace
}  // namespace corv
