#pragma once
// The drawing context every score object is drawn through: the music-font cache, the mapping from page units
// (1/360 mm) to device pixels through the zoom and a horizontal origin, the registry of laid-out pages and their
// staff entries that turns staff positions into device y, and the colour rules with the pen, brush, text-colour
// and raster-operation stacks that every Draw pushes and pops. The score view and printing own painters; a
// painter draws on a device context only between Begin and End.
//
// Pages and staff entries register themselves under a key (the page or staff-entry object); the painter keeps
// the key only to look it up and never dereferences it.

#include "doctables/tagETextStyle.h"
#include "layout/CMusicFontCache.h"
#include "layout/LayoutFwd.h"
#include "layout/ViewMode.h"
#include "platform/gdi/CDeviceContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace corv {

class IPropertiesOwner;
class CGuitarChordChunkDrawer;
class CTextData;

// Colour flags passed by every Draw (low byte; higher bits belong to the caller).
constexpr int kColorSelected = 0x01;
constexpr int kColorHighlighted = 0x02;
constexpr int kColorHighlightedEvent = 0x04;
constexpr int kColorActiveStaff = 0x08;
constexpr int kColorHidden = 0x10;
constexpr int kColorBackground = 0x20;
constexpr int kColorExplicit = 0x40;
constexpr int kColorBlack = 0x80;

// Flags of a painter staff: where it stands in its system line and where its barlines run.
constexpr std::uint32_t kPainterStaffFirst = 0x1;
constexpr std::uint32_t kPainterStaffLast = 0x2;
constexpr std::uint32_t kPainterStaffBarlineFromAbove = 0x4;
constexpr std::uint32_t kPainterStaffBarlineToBelow = 0x8;

// One staff of one system line on a page, in device pixels unless said otherwise.
struct TPainterStaff {
    int topY = 0;
    int space = 0;
    double exactSpace = 0;
    int xOrigin = 0;  // page units
    int gapAbove = 0;
    int gapBelow = 0;
    int stavesInSystem = 0;
    int topStep = 0x8008;
    int bottomStep = 0x8000;
    bool shownInRanges = false;
    std::vector<std::pair<int, int>> shownRanges;  // page units, both ends included
    std::uint32_t flags = 0;                       // kPainterStaff...
    int staffNumber = 0;
};

struct TPainterPage {
    std::vector<TPainterStaff> staves;
    CRect rect;  // page units, layout coordinates
    int topMargin = 0;
    int leftMargin = 0;
    int bottomMargin = 0;
    int rightMargin = 0;
};

// What a staff entry registers (page units unless said otherwise).
struct TStaffRegistration {
    int staffNumber = 0;
    const void* key = nullptr;
    int indent = 0;
    int gapAbove = 0;
    int space = 180;
    int gapBelow = 0;
    int stavesInSystem = 1;
    bool barlineContinuesAbove = false;
    bool barlineContinuesBelow = false;
    bool firstInSystem = false;
    bool lastInSystem = false;
    bool ossia = false;
    std::vector<std::pair<int, int>> ossiaRanges;
    int topStep = 0x8008;
    int bottomStep = 0x8000;
};

class CScorePainter {
public:
    static constexpr int kPageGapUnit = 457;  // 1/20 inch

    // `textStyles` is the document's style array (index 1 lyrics, 2 title, 3 composer, 4 staff labels);
    // `appProperties` gives the score colours; either may be null (then the colours are the defaults).
    explicit CScorePainter(const std::vector<tagETextStyle>* textStyles,
                           const IPropertiesOwner* appProperties = nullptr);

    CMusicFontCache& FontCache() { return m_fontCache; }
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    const std::vector<tagETextStyle>* TextStyles() const { return m_textStyles; }
    int LayoutBottom() const { return m_layoutBottom; }
    int LayoutRight() const { return m_layoutRight; }
    int MinLineWidth() const { return m_minLineWidth; }
    int TypicalSpace() const { return m_typicalSpace; }
    bool BlackOutput() const { return m_blackOutput; }
    bool Printing() const { return m_printing; }
    // The "Print note values" preference as Begin found it (on without application properties).
    bool PrintNoteValues() const { return m_printNoteValues; }
    bool VoiceColors() const { return m_voiceColors; }
    void SetVoiceColors(bool on) { m_voiceColors = on; }
    bool AlternateRehearsalGlyphs() const { return m_alternateRehearsal; }
    CDeviceContext* Device() const { return m_device; }
    int OriginX() const { return m_originX; }
    void SetOriginX(int originX) { m_originX = originX; }
    std::uint32_t CurrentPage() const { return m_currentPage; }
    std::uint32_t CurrentStaff() const { return m_currentStaff; }
    const std::vector<TPainterPage>& Pages() const { return m_pages; }

    // Layout pass.
    // A ViewMode; other values place every page at the same point.
    void ResetLayout(std::uint32_t viewMode);
    void AddPage(const void* key, int width, int height, int leftMargin, int topMargin, int rightMargin,
                 int bottomMargin, int titleHeight, int composerHeight, bool endsRow);
    void AddStaff(const TStaffRegistration& registration);
    // Moves the running vertical position of the layout pass down (page units): the room a system line keeps
    // above and below its staves.
    void AddLayoutSpace(int amount) { m_layoutY += amount; }
    void ComputeTypicalSpace();

    // Paint.
    void Begin(CDeviceContext* device, bool blackOutput, bool printing);
    void End();
    void SetDocument(const IPropertiesOwner* document) { m_fontCache.SetDocument(document); }
    const void* SetCurrentObject(const void* key);
    const void* GetCurrentObject() const { return m_currentObject; }
    void UseStaffOrigin();
    void PushOrigin() { m_originStack.push_back(m_originX); }
    void PopOrigin();
    int GetStaffSpace() const;

    // Page units from the current origin to device pixels.
    int DeviceX(int x) const { return static_cast<int>((x + m_originX) * m_zoom / 100); }
    int Scale(int value) const { return static_cast<int>(value * m_zoom / 100); }

    // Coordinates (device pixels).
    int StepToY(int step) const;
    int StaffPosToY(int position) const;
    double StepToYPrecise(int step) const;
    double StaffPosToYPrecise(int position) const;
    int YToStepAt(int y, std::uint32_t page, std::uint32_t staff) const;
    int YToLineStepAt(int y, std::uint32_t page, std::uint32_t staff) const;
    int YToLineStep(int y) const;
    int YToStaffStep(int y, bool allowNeighbours, int preferred) const;
    int YToStaffPos(int y, bool allowNeighbours, int preferred) const;
    int PageAtPoint(CPoint point) const;
    CPoint GetPageOrigin(std::size_t index) const;
    CPoint GetPageDeviceOrigin(std::size_t index) const;
    CRect GetPageRect(std::size_t index) const;
    CRect GetPageRectWithShadow(std::size_t index) const;
    // `span` is (x from, x to) in page units; null span or rectangle: visible.
    bool IsSpanVisible(const std::pair<int, int>* span, const CRect* rect) const;
    CRect GetCurrentStaffBand() const;

    // Colours and device state.
    ColorRef ColorFor(int voice, int flags, ColorRef explicitColor = 0) const;
    ColorRef FaintDefaultColor() const;
    void PushPen(ColorRef color, int width, int style);
    void PushBrush(ColorRef color);
    void PushTextColor(ColorRef color);
    void PushRop(int mode);
    void PushSolidColor(ColorRef color);
    void PushColor(int flags, int voice, ColorRef explicitColor = 0);
    void PopPens(int n = 1);
    void PopBrushes(int n = 1);
    void PopTextColors(int n = 1);
    void PopRops(int n = 1);
    void PopColor(int n = 1);
    void ResetClip();
    void ClipToColumns(std::span<const std::pair<int, int>> columns);
    // Inverts a grey frame band inside rectangle 1 (and, with rectangle 2, the exclusive-or with rectangle 2's
    // band), each band clipped to its clip rectangle; a second identical call restores the screen. Logical
    // coordinates.
    void FillSelectionRegion(const CRect& rect1, int bandX1, int bandY1, const CRect* rect2, int bandX2, int bandY2,
                             const CRect& clip1, const CRect& clip2);

    // Colour table entries, in the order of the colour table.
    enum ColorIndex {
        kVoice1,
        kVoice2,
        kVoice3,
        kVoice4,
        kHiddenSymbol,
        kHiddenVoice1,
        kHiddenVoice2,
        kHiddenVoice3,
        kHiddenVoice4,
        kSelected,
        kHighlighted,
        kHighlightedEvent,
        kBackground,
        kImageBackground,
        kError,
        kSelectedMeasure,
        kMargins,
        kColorCount
    };
    ColorRef TableColor(ColorIndex index) const { return m_colors[index]; }
    ColorRef DefaultColor() const { return m_defaultColor; }

    // Symbols: x in page units from the current origin, a `step` in step form (position >> 8 with its staff
    // selector), a `pos` a full staff position. Value codes 1 breve .. 9 1/128; accidental codes 0x80 sharp,
    // 0xC0 double sharp, 0x20 flat, 0x30 double flat, 0x08 natural, + 0x04 in parentheses.
    void DrawNotehead(int x, int value, int step, bool right, int shape);
    void DrawAccidental(int x, int step, int accidental);
    void DrawNoteGlyph(int x, int step, int accidental);
    void DrawNoteMark(int x, int step, bool right);
    // `length` in staff-position units, negative down, 0 none.
    void DrawStem(int x, int value, int lowestStep, int highestStep, int length, bool grace, int tremoloStrokes,
                  bool beamed);
    void DrawLedgerLines(int x, int leftLowest, int leftHighest, int rightLowest, int rightHighest, int headKind,
                         int bottomLineStep, int topLineStep);
    void DrawDots(int x, int dots, std::span<const int> steps);
    // `marks` is the 16-byte articulation record of a chord or rest, or empty.
    void DrawArticulations(int x, int upperStep, int lowerStep, std::span<const std::int8_t> marks,
                           std::int8_t fermata);
    void DrawStemLine(int x1, int pos1, int x2, int pos2, bool dashed, int voice, int flags);
    void DrawRestGlyph(int x, int value, int step);
    void DrawRest(int x, int value, int dots, bool above);
    void DrawTabStem(int x, int value, int dots, bool above);
    void DrawTabFret(int x, int step, int fret);
    void DrawClefExtra(int x, int step, std::string_view text);
    void DrawTabNoteLine(int x1, int pos1, int x2, int pos2);
    void DrawClef(int kind, int x, int step, bool small);
    void DrawKeySignature(int x, int accidental, std::span<const int> cancelSteps, std::span<const int> steps);
    void DrawTimeSignature(int x, int numerator, int denominator, bool small);
    // Barlines, endings and bar numbers stand at the current origin.
    void DrawBarline(int kind, bool throughAllStaves, bool atLineEnd);
    void DrawBarlineText(int barNumber);
    void DrawEndingBracket(bool noClosingHook, bool noNumbers, unsigned numbersMask, bool closingHook);
    void DrawJump(int x, int pos, int kind);
    void DrawMeasureMarker(int lineCount, int firstLineStep, unsigned hiddenLines, int width, bool measureRepeat,
                           bool selected, bool rhythmError, bool fill);
    void DrawMeasureNumber(int x, int measures);
    void DrawDynamicSymbol(int x, int pos, int kind);
    void DrawDynamicText(int x, int pos, std::string_view text);
    void DrawTempoWord(int x, int pos, int kind);
    void DrawTempoText(int x, int pos, std::string_view text);
    void DrawExpression(int x, int pos, std::string_view text);
    void DrawBreathMark(int x, int pos);
    void DrawPedalMark(int x, int pos, int kind);
    void DrawRehearsalMark(int x, int pos, int number);
    void DrawMetronomeMark(int x, int pos, int value, int dots, int tempo);
    void DrawGuitarChord(int x, int pos, int diagramSize, CGuitarChordChunkDrawer& chord, int flags, int mode);
    void DrawTextChunk(int x, int pos, const CTextData& lines);
    void DrawLyricSyllable(int x, int pos, int line, int raise, std::string_view text);
    void DrawLyricLine(int x1, int x2, int pos, int line, int raise, std::string_view text, bool snap);

    // Lines and spanning words; clip left and right are page units from the current origin.
    void DrawArc(const CPoint (&points)[4], int clipLeft, int clipRight);
    static void DrawThickBezier(CDeviceContext& device, const CPoint (&points)[4], double width, bool fill);
    void DrawBeamSegment(int length, int rise, int x, int clipLeft, int clipRight, int pos, bool small, bool inner);
    void DrawBeam(int count, int length, int rise, int x, int clipLeft, int clipRight, int pos, bool below, bool small);
    void DrawTremoloBeams(int count, int length, int rise, int x, int clipLeft, int clipRight, int pos, bool upward);
    void DrawHairpin(int x0, int clipLeft, int clipRight, int x1, bool opening, int pos1, int pos2);
    void DrawOttava(bool showWord, int x, int clipLeft, int clipRight, int xEnd, bool above, int pos);
    void DrawTrill(bool showSign, int x, int clipLeft, int clipRight, int xEnd, int pos, int accidental);
    void DrawTuplet(int x0, int pos0, int clipLeft, int clipRight, int x1, int pos1, std::string_view label,
                    int bracketType, bool halfHooks, bool labelInside);
    void DrawGlissando(int x0, int pos0, int x1, int pos1, int clipLeft, int clipRight);
    void DrawPedalLine(int x0, int clipLeft, int clipRight, int x1, int posLine, int posEnd);
    void DrawPedalSteps(int x0, int clipLeft, int clipRight, int x1, int posLine, int posEnd,
                        std::span<const int> changeOffsets);
    void DrawCrescendoText(int x, int pos, bool crescendo, int flags, bool showContinuation, int xStart, int clipLeft,
                           int clipRight, int xEnd);
    void DrawCrescendoCustomText(int x, int pos, std::string_view text, int flags, bool showContinuation, int xStart,
                                 int clipLeft, int clipRight, int xEnd);
    void DrawTempoChangeText(int x, int pos, int kind, int flags, bool showContinuation, int xStart, int clipLeft,
                             int clipRight, int xEnd);
    void DrawTempoChangeCustomText(int x, int pos, std::string_view text, int flags, bool showContinuation, int xStart,
                                   int clipLeft, int clipRight, int xEnd);
    void DrawDashedTail(int xStart, int clipLeft, int clipRight, int xEnd, int pos, int posEnd, int gap);
    void DrawDashedLine(int x0, int y0, int x1, int y1, int dash);
    void DrawArpeggio(int x, const void* firstStaff, int pos1, const void* secondStaff, int pos2, bool arrow);

    // Pages, staves and editing marks; a page or staff is named by the key it registered with.
    void DrawPageBackground(const void* page, bool imagePage);
    void DrawMarginFrame(const void* page, int top, int bottom, int left, int right);
    void DrawPageNumber(const void* page, bool atTop, int distance, int leftDistance, int rightDistance, int alignment,
                        int number);
    void DrawPageImage(const void* page, const CBitmapView& bitmap, const CRect& visible);
    void DrawTitle(int yDistance, std::string_view text);
    void DrawComposer(int yDistance, std::string_view text);
    void DrawStaffLabel(const void* staff, std::string_view text, int x, bool small);
    void DrawGrandStaffBrace(const void* firstStaff, const void* lastStaff, bool shifted);
    void DrawBraceGlyph(int x, int top, int bottom);
    void DrawGroupBar(const void* firstStaff, const void* lastStaff);
    void DrawGroupBarShape(int x, int top, int bottom);
    void DrawStaffBandHighlight(const void* firstStaff, const void* lastStaff);
    void DrawStaffBandLimits(const void* firstStaff, const void* lastStaff);
    CPoint GetStaffBandOrigin(const void* staff);
    int GetStaffHeight(const void* staff);
    void SetStaffShownRanges(std::vector<std::pair<int, int>> ranges);
    void DrawHandle(CDragHandle& handle);
    void DrawHandleLink(const CDragHandle& handle);
    CRect DrawMarginArrow(int x, int offset);
    void DrawInsertGuide(int x, int pos);
    void DrawHorizontalGuide(int x0, int x1, int pos);
    void DrawVerticalGuide(int x, int pos0, int pos1);

    // The note-entry caret's head (the insertion cursor draws it in exclusive-or).
    void DrawCaretHead(int x, int step);

private:
    const TPainterStaff* StaffAt(std::uint32_t page, std::uint32_t staff) const;
    // The staff a selector picks (own, below, above) and the correction for a neighbour missing on the page.
    std::pair<const TPainterStaff*, int> ResolveStaff(bool below, bool above) const;
    const TPainterStaff* CurrentStaffRecord() const { return StaffAt(m_currentPage, m_currentStaff); }
    // Music fonts for the current device at `size` pixels per staff space.
    void UseFontSize(int size);
    // Device y of the staff's bottom line: top y + ((top step - bottom step) / 2) x space, halving first.
    int BottomLineY(const TPainterStaff& staff) const;
    // A vertical bar of the barline drawing through the staves of the current system line.
    void DrawSystemBar(int x, int width, bool through);
    // The staves of the current system line from the current staff on, and whether one is shown at the origin.
    std::span<const TPainterStaff> SystemStaves() const;
    bool ShownAtOrigin(const TPainterStaff& staff) const;
    // A word or mark at (x, pos) in the music fonts of `fontSize`: `draw` gets device x and y.
    void DrawStaffMark(int x, int pos, int fontSize, const std::function<void(int, int)>& draw);
    void DrawPageText(int yDistance, std::string_view text, int style, bool centred);
    // `draw` gets device x, y and a halo width: once with the halo in the background colour, once without.
    void DrawOverHalo(int x, int step, const std::function<void(int, int, int)>& draw);
    void DrawRepeatDots(int x);
    void ClipDevice(int left, int top, int right, int bottom);
    void DrawContinuationWord(int x, int pos, int flags, bool showContinuation, int xStart, int clipLeft, int clipRight,
                              int xEnd, int gap, const std::function<void(int, int)>& word);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> FindStaff(const void* key) const;
    const TPainterStaff* SelectStaff(const void* key);
    int CurrentLyricBaseline(int pos, int line, int raise);

    CMusicFontCache m_fontCache;
    double m_zoom = 100.0;
    int m_layoutBottom = 0;
    int m_layoutRight = 0;
    CDeviceContext* m_device = nullptr;
    bool m_blackOutput = false;
    bool m_printing = false;
    int m_minLineWidth = 1;
    int m_typicalSpace = 0;
    bool m_alternateRehearsal = false;
    bool m_voiceColors = true;
    std::vector<CPenSpec> m_penStack;
    std::vector<CBrushSpec> m_brushStack;
    std::vector<ColorRef> m_textColorStack;
    std::vector<int> m_ropStack;
    // What the pushes and pops last selected (the device's own until the first push of a paint: black).
    CPenSpec m_currentPen;
    ColorRef m_currentTextColor = 0;
    ColorRef m_defaultColor = 0;
    ColorRef m_colors[kColorCount] = {};
    std::uint32_t m_currentPage = 0;
    std::uint32_t m_currentStaff = 0;
    const void* m_currentObject = nullptr;
    std::map<const void*, std::pair<std::uint32_t, std::uint32_t>> m_staffMap;
    std::map<const void*, std::uint32_t> m_pageMap;
    std::vector<TPainterPage> m_pages;
    const std::vector<tagETextStyle>* m_textStyles = nullptr;
    const IPropertiesOwner* m_appProperties = nullptr;
    bool m_printNoteValues = true;
    std::vector<int> m_originStack;
    int m_originX = 0;
    int m_layoutY = 0;
    int m_nextPageX = 0;
    int m_nextPageY = 0;
    int m_rowHeight = 0;
    int m_pagesInRow = 0;
    std::uint32_t m_viewMode = 0;
};

}  // namespace corv
