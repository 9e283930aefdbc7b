#pragma once
// The values and rules of the Page Setup dialog that edits one page layout of the page-layout library: its name,
// paper, orientation, size and margins, shown in inches or centimetres, and the margins dragged in the page
// preview. Window-free; the widget (app/main/CPageTemplateSettingsDlg.h) shows the texts and spin positions it
// answers and hands it the user's typing, spin clicks and mouse moves.

#include <array>
#include <cstdint>
#include <string>

#include "layout/CPageTemplate.h"

namespace corv {

class CPageTemplateSettings {
public:
    enum EField { kWidth = 0, kHeight, kTop, kBottom, kLeft, kRight, kFieldCount };
    // The margin lines under the pointer.
    static constexpr unsigned kDragTop = 0x10;
    static constexpr unsigned kDragBottom = 0x01;
    static constexpr unsigned kDragLeft = 0x20;
    static constexpr unsigned kDragRight = 0x02;
    enum class ECursor { Arrow, NorthSouth, WestEast, NorthWestSouthEast, NorthEastSouthWest };

    struct TRange {
        int minimum;
        int maximum;
    };
    // Where the page lies in the preview: its scale (pixels per page unit) and rectangle.
    struct TPreviewPage {
        double scale = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };

    // `metricUnits`: centimetres, else inches.
    explicit CPageTemplateSettings(bool metricUnits);

    // The layout being edited; the caller sets paper, orientation, size and name before the start and reads
    // it after OK.
    CPageTemplate& Layout() { return m_layout; }
    const CPageTemplate& Layout() const { return m_layout; }
    std::string& NameText() { return m_name; }

    // The start: the name text is the layout's name without leading and trailing blanks.
    void InitDialog();

    std::string UnitName() const { return m_metric ? "cm" : "inches"; }
    std::int32_t Value(EField field) const;
    // The value in the unit with one decimal.
    std::string FieldText(EField field) const;
    // Tenths of the unit, rounded.
    int SpinPosition(EField field) const;
    TRange SpinRange(EField field) const;
    // Width and height are typed only for custom paper.
    bool SizeEditable() const { return m_layout.GetPaperKind() == kPaperCustom; }

    // Paper chosen: the standard size of Letter, A4 or Legal, turned to the orientation.
    void OnPaperChanged(std::int32_t paper);
    void OnOrientationChanged(std::int32_t orientation);
    // A value typed in the unit; text that is no number counts as 0.
    void OnFieldTyped(EField field, const std::string& text);
    // A spin arrow: false, changing nothing, when the new position would leave the spin's range.
    bool OnSpin(EField field, int step);
    // OK: the layout takes the name text.
    void OnOk();

    // The page as drawn in a preview of this client size: 0.95 of the largest scale that fits, centred.
    TPreviewPage PreviewPage(int clientWidth, int clientHeight) const;
    // The margin lines near a point of the preview (pixels), as kDrag bits.
    unsigned HitTest(int x, int y, int clientWidth, int clientHeight) const;
    static ECursor CursorFor(unsigned dragState);
    // The pointer dragged to (x, y) with these lines held: the margins follow it.
    void DragTo(unsigned dragState, int x, int y, int clientWidth, int clientHeight);

private:
    double UnitsPerStep() const { return m_metric ? 3600.0 : 9144.0; }
    void SetValue(EField field, std::int32_t value);
    void OrientSize();

    bool m_metric;
    CPageTemplate m_layout;
    std::string m_name;
};

}  // namespace corv
