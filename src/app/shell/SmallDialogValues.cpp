/*
 * Computes what several small dialogs decide: masks of repeat endings, boxes ticked by typing,
 * typed numbers held to ranges, and conversions between page units and lengths. Most of it works
 * on its arguments or its object's own fields. The Go To kind instead lives in file-level
 * variables and outlasts each dialog: a request waits there until the next CGotoValues is
 * constructed, and SwitchKind and Ok then update the remembered kind.
 */
#include "app/shell/SmallDialogValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corv {

namespace {

// The Go To dialog's kind for the program's run, and the pending request (kind + 1, 0 for none).
int g_gotoKind = CGotoValues::kPage;
int g_gotoRequest = 0;

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
std::size_t CharacterCount(const std::string& text) {
    // The two bytes 0xC3 0xA9 count as one character: 0xA9 & 0xC0 is 0x80, so the second is
    // skipped.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

bool IsEndingSet(std::uint32_t mask, int ending) {
    // The range tests come first because a shift by a negative or too large count is undefined.
    return ending >= 1 && ending <= kEndingCount && (mask & (1u << (ending - 1))) != 0;
}

std::uint32_t SetEnding(std::uint32_t mask, int ending, bool set) {
    if (ending < 1 || ending > kEndingCount)
        return mask;
    const std::uint32_t bit = 1u << (ending - 1);
    return set ? mask | bit : mask & ~bit;
}

void CFirstPageValues::OnTextChanged(EField field, const std::string& text) {
    texts[field] = text;
    if (CharacterCount(text) == 1)
        shown[field] = 1;
}

CGotoValues::CGotoValues() {
    if (g_gotoRequest != 0) {
        // Requests are stored one higher so that kPart, which is 0, can be told from no request.
        g_gotoKind = Clamped(g_gotoRequest - 1);
        g_gotoRequest = 0;
    }
}

int CGotoValues::RememberedKind() {
    return g_gotoKind;
}

void CGotoValues::RequestKind(int kind) {
    g_gotoRequest = Clamped(kind) + 1;
}

int CGotoValues::InitialKind() const {
    return g_gotoKind == kPart ? kPage : g_gotoKind;
}

std::string CGotoValues::RangeText(int kind) const {
    char text[48];
    std::snprintf(text, sizeof text, "%d ... %d", Range(kind).minimum, Range(kind).maximum);
    return text;
}

int CGotoValues::SwitchKind(int oldKind, int typed, int newKind) {
    TRange& old = Range(oldKind);
    // std::clamp needs an upper bound no lower than the lower one; with a range of 1 to 0,
    // std::max makes both 1 and the value becomes 1.
    old.value = std::clamp(typed, old.minimum, std::max(old.minimum, old.maximum));
    // The remembered kind changes at the switch itself, without waiting for Ok.
    g_gotoKind = Clamped(newKind);
    return Range(newKind).value;
}

void CGotoValues::Ok(int kind, int typed, bool newViewTicked) {
    g_gotoKind = Clamped(kind);
    TRange& range = Range(kind);
    range.value = std::clamp(typed, range.minimum, std::max(range.minimum, range.maximum));
    newView = newViewOffered && newViewTicked;
}

CFormatScoreValues::TEnables CFormatScoreValues::Enables() const {
    return TEnables{setMeasures != 0, setupIndents != 0, setupSpacing != 0, scaleScore != 0};
}

double PageUnitsToLength(std::int32_t units, bool centimetres) {
    // 9144 units give 1.0 inch, or 9144 / 3600 = 2.54 centimetres.
    const double length = static_cast<double>(units) / (centimetres ? 10 * kPageUnitsPerMm : kPageUnitsPerInch);
    return std::round(length * 1000.0) / 1000.0;
}

std::int32_t LengthToPageUnits(double length, bool centimetres) {
    const double units = length * (centimetres ? 10 * kPageUnitsPerMm : kPageUnitsPerInch);
    // Clamping before rounding keeps the result inside the 32-bit range.
    return static_cast<std::int32_t>(std::lround(std::clamp(units, -2.0e9, 2.0e9)));
}

int ProposedScale(std::int32_t largestPageWidth, std::int32_t largestPageHeight) {
    if (largestPageWidth <= 0 || largestPageHeight <= 0)
        return 100;
    // Both divisions round down: a page 72000 wide and 100000 high gives min(95, 91), so 91.
    return static_cast<int>(std::min(6840000 / static_cast<std::int64_t>(largestPageWidth),
                                     9144000 / static_cast<std::int64_t>(largestPageHeight)));
}

CUnifyScoreValues::TEnables CUnifyScoreValues::UpdateEnables() const {
    return TEnables{keySignatures != 0, clefSigns != 0, spacing != 0};
}

void TAddEmptyPagesValues::HoldToRanges() {
    linesPerPage = std::clamp(linesPerPage, kMinLines, kMaxLines);
    barsPerLine = std::clamp(barsPerLine, kMinBars, kMaxBars);
}

void CFormatScoreValues::HoldToRanges() {
    barsPerLine = std::clamp(barsPerLine, kMinBars, kMaxBars);
    scale = std::clamp(scale, kMinScale, kMaxScale);
}

}  // namespace corv
