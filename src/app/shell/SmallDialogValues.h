#pragma once
// The values and rules of the small score-wide dialogs (Add empty pages, Repeats, Header, Go To, Format Score and
// Unify Score), kept apart from their widgets so that what each dialog decides is tested without windows. The
// widgets (app/main/SmallEditingDialogs.h) bind these members to their controls and call the rules from their
// handlers; the commands that open them apply the values to the score.

#include <array>
#include <cstdint>
#include <string>

#include "doctables/tagETextStyle.h"
#include "layout/CPageTemplate.h"

namespace corv {

// Add empty pages: lines of music per page and bars per line.
struct TAddEmptyPagesValues {
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 100;
    static constexpr int kMinBars = 1;
    static constexpr int kMaxBars = 10;
    int linesPerPage = 3;
    int barsPerLine = 3;
    // Numbers typed past the spins are held to their ranges before they are used.
    void HoldToRanges();
};

// Repeats: the endings a repeat's alternate ending belongs to, bit i for ending i + 1 (1 to 8).
constexpr int kEndingCount = 8;
bool IsEndingSet(std::uint32_t mask, int ending);
std::uint32_t SetEnding(std::uint32_t mask, int ending, bool set);

// Header: the score's title and composer, the current part's name, and which of them show.
struct CFirstPageValues {
    enum EField { kTitle = 0, kComposer = 1, kPartName = 2 };

    std::array<std::string, 3> texts;      // by EField
    std::array<int, 3> shown = {0, 0, 1};  // the boxes "&Title", "&Composer", "&Part name"
    // The fonts and colours of the title and the composer: the score's text styles 2 and 3 as the opener hands
    // them in; "Set Font..." changes them.
    tagETextStyle titleStyle;
    tagETextStyle composerStyle;

    // One of the three edits changed to `text`: the first character typed (the text one character long) ticks
    // the field's box. Other changes leave the boxes alone.
    void OnTextChanged(EField field, const std::string& text);
};

// Go To: a part, a page or a bar, each kind with its own range and number.
class CGotoValues {
public:
    static constexpr int kPart = 0;
    static constexpr int kPage = 1;
    static constexpr int kMeasure = 2;
    struct TRange {
        int minimum = 1;
        int maximum = 1;
        int value = 1;
    };

    // Takes the program's pending request, when one is set, as the remembered kind and clears it.
    CGotoValues();

    // The kind chosen last, for the program's run (a page at first).
    static int RememberedKind();
    // Asks the next Go To dialog to open on `kind` (the status bar's panes do this).
    static void RequestKind(int kind);

    TRange& Range(int kind) { return m_ranges[static_cast<std::size_t>(Clamped(kind))]; }
    const TRange& Range(int kind) const { return m_ranges[static_cast<std::size_t>(Clamped(kind))]; }
    // Whether "Open target in new view" may be ticked, and on exit whether it was.
    bool newViewOffered = true;
    bool newView = false;

    // The kind the dialog opens on: the remembered one, a part becoming a page (the part radio is hidden).
    int InitialKind() const;
    // "%d ... %d" of the kind's range.
    std::string RangeText(int kind) const;
    // The number typed while `oldKind` was chosen is clamped into its range and kept as its value; answers the
    // new kind's value to show.
    int SwitchKind(int oldKind, int typed, int newKind);
    // OK: the kind and its clamped number are kept, and whether a new view was asked for.
    void Ok(int kind, int typed, bool newViewTicked);
    // The kind chosen and its number after OK.
    int Kind() const { return RememberedKind(); }
    int Number() const { return Range(Kind()).value; }

private:
    static int Clamped(int kind) { return kind < kPart ? kPart : kind > kMeasure ? kMeasure : kind; }

    std::array<TRange, 3> m_ranges;
};

// Format Score: the part-wide layout edits to run and their values. Lengths are in the unit shown (centimetres
// or inches).
struct CFormatScoreValues {
    static constexpr int kMinBars = 1;
    static constexpr int kMaxBars = 10;
    static constexpr int kMinScale = 10;
    static constexpr int kMaxScale = 300;

    int setMeasures = 0;
    int barsPerLine = 3;
    int applyPunctuation = 0;
    int setupIndents = 0;
    double firstIndent = 0;
    int setupSpacing = 0;
    double overStaff = 0;
    double belowStaff = 0;
    double betweenLines = 0;
    int scaleScore = 0;
    int scale = 100;
    int optimalScale = 100;
    std::string unit = "mm";

    // Which groups of controls are enabled: each follows its box.
    struct TEnables {
        bool measures = false;
        bool indent = false;
        bool spacing = false;
        bool scale = false;
    };
    TEnables Enables() const;
    // "Find Optimal": the proposed scale.
    void FindOptimal() { scale = optimalScale; }
    // Numbers typed past the spins are held to their ranges before they are used.
    void HoldToRanges();
};

// Page units (1/360 mm) as a length in centimetres (divisor 3600) or inches (9144), to three decimals, and back.
double PageUnitsToLength(std::int32_t units, bool centimetres);
std::int32_t LengthToPageUnits(double length, bool centimetres);
// The scale that fits the largest page of the score to the paper: min(6840000 / width, 9144000 / height).
int ProposedScale(std::int32_t largestPageWidth, std::int32_t largestPageHeight);

// Unify Score: what the Unify Signatures command makes uniform across the part.
struct CUnifyScoreValues {
    int keySignatures = 1;
    int timeSignatures = 0;
    int clefSigns = 0;
    int spacing = 0;
    int doNotLaunchAfterRecognition = 0;
    int keyBasis = 1;      // 0 the topmost staff line, 1 the first measure
    int spacingBasis = 0;  // 0 the active system, 1 the first system
    int parseForChanges = 0;

    // The sub-options each follow their option; their values stay when disabled.
    struct TEnables {
        bool keyBasis = false;
        bool parseForChanges = false;
        bool spacingBasis = false;
    };
    TEnables UpdateEnables() const;
};

}  // namespace corv
