#pragma once
// The drawing context every score object is drawn through: the music-font cache, the mapping from page units
// (1/360 mm) to device pixels through the zoom and a horizontal origin, the registry of laid-out pages and their
// staff entries that turns staff positions into device y, and the colour rules with the pen, brush, text-colour
// and raster-operation stacks that every Draw pushes and pops. The score view and printing own painters; a
// painter draws on a device context only between Begin and End.
//
// Pages and staff entries register themselves under a key (the page or staff-entry object); the painter keeps
// the key only to look it up and never dereferences it.

#include "layout/CMusicFontCache.h"
#include "layout/ViewMode.h"
#include "platform/gdi/CDeviceContext.h"
#include "setup/tables/tagETextStyle.h"

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace corv {

class IPropertiesOwner;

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

private:
    const TPainterStaff* StaffAt(std::uint32_t page, std::uint32_t staff) const;
    // The staff a selector picks (own, below, above) and the correction for a neighbour missing on the page.
    std::pair<const TPainterStaff*, int> ResolveStaff(bool below, bool above) const;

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
