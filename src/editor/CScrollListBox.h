#pragma once
// The list of the set-up dialogs: one row per staff, its text split at tab characters into columns that start at
// the list's tab stops. Every row keeps a colour and an enabled flag, every column an enabled flag and a colour;
// the style word says how they combine, and whether a text too wide for its cell ends with "...". This class
// holds the rows, the selection, the scroll position and the drawing rules; a Qt list view draws from it and
// relays scrolls, clicks and keys to the dialog as the scroll codes below.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace corv {

// Dialog units of a dialog font: x times the font's average character width / 4, y times its height / 8, both
// rounded to the nearest pixel (halves away from zero).
class CDialogUnits {
public:
    CDialogUnits(int averageWidth, int height) : m_averageWidth(averageWidth), m_height(height) {}
    int ToPixelsX(int x) const;
    int ToPixelsY(int y) const;
    int AverageWidth() const { return m_averageWidth; }
    int Height() const { return m_height; }

private:
    int m_averageWidth;
    int m_height;
};

// The colours the list draws with, as the platform gives them.
struct TListColors {
    ColorRef windowText = MakeRgb(0, 0, 0);
    ColorRef grayText = MakeRgb(109, 109, 109);
    ColorRef highlight = MakeRgb(0, 120, 215);
    ColorRef highlightText = MakeRgb(255, 255, 255);
    ColorRef window = MakeRgb(255, 255, 255);      // colour index 5
    ColorRef buttonFace = MakeRgb(240, 240, 240);  // colour index 15
    ColorRef OfIndex(int index) const { return index == 15 ? buttonFace : window; }
};

struct TListRowRecord {
    ColorRef color = 0;
    int enabled = 1;
};

// One cell as DrawItem paints it: the filled rectangle, the text drawn at its top left and its colour.
struct TListCellPaint {
    CRect rect;
    std::string text;
    ColorRef textColor = 0;
};

// What DrawItem paints for a row: the background colour, the cells, and the margin strips filled before them.
struct TListRowPaint {
    bool drawn = false;
    bool highlighted = false;
    ColorRef background = 0;
    std::vector<TListCellPaint> cells;
    std::vector<CRect> marginStrips;
};

class CScrollListBox {
public:
    // Style bits.
    static constexpr std::uint16_t kRowColor = 0x01;
    static constexpr std::uint16_t kRowEnables = 0x02;
    static constexpr std::uint16_t kNoDisabledHighlight = 0x04;
    static constexpr std::uint16_t kKeepCellColors = 0x08;
    static constexpr std::uint16_t kEllipsis = 0x10;
    // Bit of SetListStyle's argument: store the style without repainting.
    static constexpr std::uint32_t kNoRepaint = 0x10000;
    // Scroll codes the list relays to its dialog.
    static constexpr int kLineUp = 0;
    static constexpr int kLineDown = 1;
    static constexpr int kPageUp = 2;
    static constexpr int kPageDown = 3;
    static constexpr int kTop = 6;
    static constexpr int kBottom = 7;
    // Keys, as the platform's virtual key codes.
    static constexpr int kKeyPageUp = 0x21;
    static constexpr int kKeyPageDown = 0x22;
    static constexpr int kKeyEnd = 0x23;
    static constexpr int kKeyHome = 0x24;
    static constexpr int kKeyUp = 0x26;
    static constexpr int kKeyDown = 0x28;
    // What a style change asks to repaint.
    enum class ERepaint { None, SelectedRow, All };

    // The list's font: its height is the row height; `measure` gives a text's width in pixels (null: the
    // average width per character).
    using TMeasure = std::function<int(const std::string&)>;
    explicit CScrollListBox(const CDialogUnits& units, TMeasure measure = {});

    // Tab stops in dialog units of the parent dialog, kept as pixels.
    void SetTabStops(std::span<const int> dialogUnits);
    int GetStopCount() const { return static_cast<int>(m_stops.size()); }
    const std::vector<int>& GetStops() const { return m_stops; }

    ERepaint SetListStyle(std::uint32_t style);
    std::uint16_t GetListStyle() const { return m_style; }
    void SetBackgroundColorIndex(int index) { m_backgroundIndex = index; }
    int GetBackgroundColorIndex() const { return m_backgroundIndex; }
    // Negative margins are refused with -1; else answers the old margin.
    int SetLeftMargin(int pixels);
    int GetLeftMargin() const { return m_leftMargin; }
    void SetColors(const TListColors& colors) { m_colors = colors; }
    const TListColors& GetColors() const { return m_colors; }

    // Rows.
    int AddString(std::string text);
    // Inserts before the row (at the end for -1 or past the end); answers the index.
    int InsertString(int row, std::string text);
    bool DeleteString(int row);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    const std::string& GetText(int row) const;
    // Rows outside the list give -1.
    int ReplaceRowText(int row, std::string text);
    void SetRowEnabled(int row, int enabled);
    // -1 for a row without record.
    int IsRowEnabled(int row) const;
    void SetRowColor(int row, ColorRef color);
    ColorRef GetRowColor(int row) const;
    // Column 0 .. stop count; -1 out of range.
    int SetColumnEnabled(int column, int enabled);
    int IsColumnEnabled(int column) const;
    void SetColumnColor(int column, ColorRef color);

    // Selection, scrolling and the window.
    int GetCurSel() const { return m_selection; }
    void SetCurSel(int row);
    int GetTopIndex() const { return m_top; }
    void SetTopIndex(int row);
    // Rows that fit the list's height; the list scrolls when it holds more.
    void SetVisibleRows(int rows) { m_visibleRows = rows; }
    int GetVisibleRows() const { return m_visibleRows; }
    bool HasVerticalScrollRange() const { return GetCount() > m_visibleRows; }
    void EnableWindow(bool enabled) { m_enabled = enabled; }
    bool IsWindowEnabled() const { return m_enabled; }
    void SetWidth(int pixels) { m_width = pixels; }
    int MeasureItem() const { return m_units.Height(); }
    // The row's rectangle in list client pixels (rows above the top one have negative y).
    CRect GetItemRect(int row) const;
    // The row at the point, -1 below the last row.
    int ItemFromPoint(CPoint point) const;

    // The scroll code the list relays to its dialog after a key.
    static int ScrollCodeForKey(int key);

    // The drawing rules.
    ColorRef GetCellTextColor(const TListRowRecord& row, int column, bool highlighted) const;
    std::string FitCellText(CRect cell, const std::string& text) const;
    TListRowPaint DrawItem(int row) const;

private:
    int TextWidth(const std::string& text) const;

    CDialogUnits m_units;
    TMeasure m_measure;
    std::vector<int> m_stops;
    struct TColumn {
        ColorRef color = 0;
        int enabled = 1;
    };
    std::vector<TColumn> m_columns{TColumn{}};
    std::uint16_t m_style = 0;
    int m_backgroundIndex = 5;
    int m_leftMargin = 0;
    TListColors m_colors;
    struct TRow {
        std::string text;
        TListRowRecord record;
    };
    std::vector<TRow> m_rows;
    int m_selection = -1;
    int m_top = 0;
    int m_visibleRows = 8;
    bool m_enabled = true;
    int m_width = 400;
};

}  // namespace corv
