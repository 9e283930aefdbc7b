/*
 * Paints the MIDI overview: a header with bar numbers, a column of track captions and a grid of
 * rows with their notes. DrawMidiOverview checks its input and hands it to a CPainter that lives
 * for one call. Draw fixes the order of the layers: frame, header and captions, then inside the
 * grid's clip the selection, the lines and the notes, each painted over the one before. Positions
 * in ticks and row units become pixels through the view's scales, and the two ForVisible walks
 * keep the work to what the window shows.
 */
#include "app/shell/MidiOverviewPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "platform/gdi/CDeviceContext.h"

namespace corv {

namespace {

constexpr ColorRef kWhite = MakeRgb(255, 255, 255);
constexpr ColorRef kBlack = MakeRgb(0, 0, 0);

// Keeps references to the paint data and dereferences its scales and rows on construction, so both
// pointers must be set and the data must outlive the painter.
class CPainter {
public:
    CPainter(CDeviceContext& dc, const TMidiOverviewPaint& paint)
        : m_dc(dc), m_paint(paint), m_scales(*paint.scales), m_rows(*paint.rows) {}

    void Draw() {
        DrawFrame();
        // The first row's bars supply the bar positions for the header and for the grid lines of
        // all rows; without a row, both are left out.
        const int first = m_rows.FirstRow();
        const bool hasRows = m_rows.RowCount() > first;
        if (hasRows)
            DrawHeader(m_rows.Row(first));
        DrawLabels();
        const CRect grid{m_scales.LabelWidth(), m_scales.HeaderHeight(), m_paint.client.cx, m_paint.client.cy};
        // Set only after the header and captions, which use clips of their own and reset them. The
        // grid's lines start at 0 and rely on this clip to stay out of both bands.
        m_dc.SetClipRects(std::span<const CRect>(&grid, 1));
        DrawSelection();
        if (hasRows)
            DrawGrid(m_rows.Row(first));
        DrawBars();
        m_dc.ResetClip();
    }

private:
    int X(double tick) const { return m_scales.TickToX(tick); }
    int Y(double unit) const { return m_scales.UnitToY(unit); }
    int Right() const { return m_paint.client.cx; }
    int Bottom() const { return m_paint.client.cy; }
    // Vertical lines end below the last row, or at the window's edge when the rows reach further.
    int ContentBottom() const { return std::min(Bottom(), Y(m_rows.ContentHeight())); }

    void DrawFrame() {
        const int L = m_scales.LabelWidth();
        const int T = m_scales.HeaderHeight();
        m_dc.FillRect({0, 0, Right(), Bottom()}, kWhite);
        // Painted over the white, which therefore remains only in the header band and the label
        // column.
        m_dc.FillRect({L, T, Right(), Bottom()}, m_paint.background);
        m_dc.SelectPen({kBlack, 2, PenStyle::Solid});
        m_dc.Line(0, T, Right(), T);
        m_dc.Line(L, 0, L, Bottom());
    }

    // The rows whose band meets the client area, in order; rows below the window end the walk.
    template <typename TVisit>
    void ForVisibleRows(TVisit visit) const {
        // Stopping at the first row below the window is right only while row tops grow with the
        // index.
        for (int r = m_rows.FirstRow(); r < m_rows.RowCount(); ++r) {
            const int top = Y(m_rows.RowTop(r));
            if (top >= Bottom())
                break;
            if (Y(m_rows.RowTop(r) + CMidiOverviewModel::kRowHeight) < m_scales.HeaderHeight())
                continue;
            visit(r);
        }
    }

    // The bars of a row that meet the grid area; bars right of the window end the walk.
    template <typename TVisit>
    void ForVisibleBars(const std::vector<std::unique_ptr<CMidiMeasureRect>>& row, TVisit visit) const {
        // Bars are in time order: the first visible one is found by bisection.
        const std::int32_t leftTick = m_scales.XToTick(m_scales.LabelWidth());
        // The test is on the right edge, so a bar cut by the label column is still visited: with
        // the edge at tick 1000, bar 0 .. 960 is skipped and bar 960 .. 1920 comes first.
        auto it = std::partition_point(row.begin(), row.end(),
                                       [leftTick](const auto& bar) { return bar->Rect().right < leftTick; });
        for (; it != row.end(); ++it) {
            if (X((*it)->Rect().left) >= Right())
                break;
            visit(**it);
        }
    }

    void DrawHeader(const std::vector<std::unique_ptr<CMidiMeasureRect>>& row) {
        const int T = m_scales.HeaderHeight();
        CFontSpec font;
        // A negative height asks for the character height without internal leading: a band of 24
        // pixels gives -16.
        font.height = -std::max(1, 2 * T / 3);
        m_dc.SelectFont(font);
        m_dc.SetTextColor(kBlack);
        m_dc.SetBackgroundTransparent(true);
        m_dc.SetTextAlign({HAlign::Left, VAlign::Baseline});
        m_dc.SelectPen({kBlack, 1, PenStyle::Solid});
        const CRect header{m_scales.LabelWidth(), 0, Right(), T};
        m_dc.SetClipRects(std::span<const CRect>(&header, 1));
        auto cell = [&](double left, double right, int number) {
            const int x0 = X(left);
            const int x1 = X(right);
            m_dc.Line(x1, 0, x1, T - 1);
            // Cells less than 4 pixels wide get their line but no number.
            if (x1 - x0 - 2 > 1) {
                const std::string text = std::to_string(number);
                const CSize extent = m_dc.GetTextExtent(text);
                // The baseline a fifth of the band above its lower edge: digits have no descenders.
                m_dc.TextOut((x0 + x1 - extent.cx) / 2, T - std::max(1, T / 5), text);
            }
        };
        // The walk covers hidden bars too, because the number has to count from the row's first
        // bar, and end and width must finish on the last one.
        int number = 1;
        double end = 0;
        double width = 0;
        for (const auto& bar : row) {
            if (X(bar->Rect().right) >= m_scales.LabelWidth() && X(bar->Rect().left) < Right())
                cell(bar->Rect().left, bar->Rect().right, number);
            ++number;
            end = bar->Rect().right;
            width = bar->Rect().Width();
        }
        // Past the last bar, cells of its width numbered on up to the window's edge.
        if (width * m_scales.Sx() >= 1) {
            // The width test above also guarantees that this loop ends, since a width of 0 would
            // never move end. If bar 8 ends at tick 15360 and is 1920 wide, the next cell is 15360
            // .. 17280 with number 9.
            while (X(end) < Right()) {
                if (X(end + width) >= m_scales.LabelWidth())
                    cell(end, end + width, number);
                end += width;
                ++number;
            }
        }
        m_dc.ResetClip();
    }

    void DrawLabels() {
        if (!m_paint.part)
            return;
        const int L = m_scales.LabelWidth();
        const CRect labels{0, m_scales.HeaderHeight(), L, Bottom()};
        m_dc.SetClipRects(std::span<const CRect>(&labels, 1));
        CFontSpec font;
        font.height = -std::max(1, std::min(static_cast<int>(CMidiOverviewModel::kRowLabelHeight * m_scales.Sy()) - 2,
                                            133));  // 100 points at 96 pixels an inch
        m_dc.SelectFont(font);
        m_dc.SetTextAlign({HAlign::Left, VAlign::Top});
        m_dc.SelectPen({kBlack, 1, PenStyle::Solid});
        ForVisibleRows([&](int r) {
            const int top = Y(m_rows.RowTop(r));
            const int bottom = Y(m_rows.RowTop(r) + CMidiOverviewModel::kRowHeight);
            m_dc.Line(0, bottom, L, bottom);
            const CMidiTrack* track = m_paint.part->GetTrack(r);
            // Leaves only this row's visit; its separating line is already drawn and the walk goes
            // on.
            if (!track)
                return;
            std::string text = MidiRowCaption(r, track->GetName());
            // Three pixels stay free on either side of the caption.
            const int room = L - 6;
            // An ellipsis when the caption is too wide.
            if (m_dc.GetTextExtent(text).cx > room) {
                std::size_t n = text.size();
                // Shortens from the end until the text fits together with the dots; in a very
                // narrow column n reaches 0 and the dots stand alone.
                while (n > 0 && m_dc.GetTextExtent(text.substr(0, n) + "...").cx > room)
                    --n;
                text = text.substr(0, n) + "...";
            }
            const int height = m_dc.GetTextExtent(text).cy;
            m_dc.TextOut(3, (top + bottom - height) / 2, text);
        });
        m_dc.ResetClip();
    }

    void DrawSelection() {
        ForVisibleRows([&](int r) {
            ForVisibleBars(m_rows.Row(r), [&](const CMidiMeasureRect& bar) {
                const CMidiMeasure* measure = bar.GetMeasure();
                if (!measure || !measure->IsSelected())
                    return;
                const std::int32_t start = measure->GetStartTick();
                // The selected range counts from the measure's start, and a negative end means
                // open on that side. For a bar 1920 .. 3840, the range 480 .. 960 fills 2400 ..
                // 2880, and 480 .. -1 fills 2400 .. 3840.
                const std::int32_t from = measure->GetRangeStart() < 0
                                              ? bar.Rect().left
                                              : std::max(bar.Rect().left, start + measure->GetRangeStart());
                const std::int32_t to = measure->GetRangeEnd() < 0
                                            ? bar.Rect().right
                                            : std::min(bar.Rect().right, start + measure->GetRangeEnd());
                // A range that lies wholly outside the bar leaves nothing to fill.
                if (to <= from)
                    return;
                m_dc.FillRect({X(from), Y(bar.Rect().top), X(to), Y(bar.Rect().bottom)}, kMidiSelectionColor);
            });
        });
    }

    void DrawGrid(const std::vector<std::unique_ptr<CMidiMeasureRect>>& first) {
        m_dc.SelectPen({kBlack, 2, PenStyle::Solid});
        ForVisibleRows([&](int r) {
            const int bottom = Y(m_rows.RowTop(r) + CMidiOverviewModel::kRowHeight);
            m_dc.Line(0, bottom, Right(), bottom);
        });
        const int bottom = ContentBottom();
        auto bar = [&](double left, double right, std::int32_t beat) {
            m_dc.SelectPen({kMidiBeatLineColor, 1, PenStyle::Solid});
            // Beat lines are dropped when they would stand less than 2 pixels apart. The test for
            // a beat above 0 also keeps the loop from running forever. A bar 0 .. 1920 with a beat
            // of 480 gets lines at 480, 960 and 1440, and the bar line follows at 1920.
            if (beat > 0 && beat * m_scales.Sx() >= 2)
                for (double t = left + beat; t < right; t += beat)
                    m_dc.Line(X(t), 0, X(t), bottom);
            m_dc.SelectPen({kMidiBarLineColor, 1, PenStyle::Solid});
            m_dc.Line(X(right), 0, X(right), bottom);
        };
        double end = 0;
        double width = 0;
        std::int32_t beat = 0;
        ForVisibleBars(first, [&](const CMidiMeasureRect& b) {
            const CMidiMeasure* measure = b.GetMeasure();
            beat = measure ? measure->GetTicksPerBeat() : 0;
            bar(b.Rect().left, b.Rect().right, beat);
        });
        // The last bar sets the pattern for the space after it, even when it is scrolled out of
        // view and the walk above did not reach it.
        if (!first.empty()) {
            end = first.back()->Rect().right;
            width = first.back()->Rect().Width();
            if (const CMidiMeasure* measure = first.back()->GetMeasure())
                beat = measure->GetTicksPerBeat();
        }
        if (width * m_scales.Sx() >= 1) {
            // Jumps over whole bars hidden on the left instead of stepping through them: with end
            // 1000, width 400 and the edge at tick 2100, floor(2.75) = 2 moves end to 1800, and
            // the first bar drawn spans the edge.
            if (X(end) < m_scales.LabelWidth())
                end += width * std::floor((m_scales.XToTick(m_scales.LabelWidth()) - end) / width);
            for (; X(end) < Right(); end += width)
                bar(end, end + width, beat);
        }
        // A negative marker means that there is none; it comes last so that it lies over the bar
        // and beat lines.
        if (m_paint.marker >= 0) {
            m_dc.SelectPen({kMidiMarkerColor, 1, PenStyle::Solid});
            m_dc.Line(X(m_paint.marker), 0, X(m_paint.marker), bottom);
        }
    }

    void DrawBars() {
        ForVisibleRows([&](int r) {
            ForVisibleBars(m_rows.Row(r), [&](const CMidiMeasureRect& bar) {
                for (const auto& rect : bar.Notes())
                    DrawNote(*rect);
            });
        });
    }

    void DrawNote(const CMidiRect& rect) {
        const CRect a = rect.AbsoluteRect();
        const CMidiNote* note = rect.GetNote();
        // Either a highlight on this rectangle or the selection of its note gives the highlight
        // colour.
        const bool lit = rect.GetHighlight() > 0 || (note && note->IsSelected());
        CRect box{X(a.left), Y(a.top), X(a.right), Y(a.bottom)};
        // Only the last rectangle of a linked chain gives up a pixel, which separates it from a
        // note that follows directly; the earlier ones run up to their successor without a gap.
        if (!rect.GetNext())
            box.right -= 1;
        // Comes after the pixel was taken off, so even a note that shrinks to nothing stays
        // visible: 100 .. 100 becomes 100 .. 99 and then 100 .. 101.
        if (box.right <= box.left)
            box.right = box.left + 1;
        if (box.bottom <= box.top)
            box.bottom = box.top + 1;
        m_dc.FillRect(box, lit ? kMidiHighlightColor : rect.GetFillColor());
        if (note && note->IsMarked()) {
            m_dc.SelectPen({kMidiOutlineColor, 2, PenStyle::Solid});
            m_dc.Line(box.left, box.top, box.right, box.top);
            m_dc.Line(box.left, box.bottom, box.right, box.bottom);
            // The upright sides are drawn only at the two ends of a chain, so that linked
            // rectangles share one outline.
            if (!rect.GetNext())
                m_dc.Line(box.right, box.top, box.right, box.bottom);
            if (!rect.GetPrevious())
                m_dc.Line(box.left, box.top, box.left, box.bottom);
        }
    }

    CDeviceContext& m_dc;
    const TMidiOverviewPaint& m_paint;
    const CMidiViewScales& m_scales;
    const CMidiOverviewModel& m_rows;
};

}  // namespace

// Index 3 with the name "Piano" gives "3: Piano"; without a name it is just "3".
std::string MidiRowCaption(int index, const std::string& name) {
    return name.empty() ? std::to_string(index) : std::to_string(index) + ": " + name;
}

void DrawMidiOverview(CDeviceContext& dc, const TMidiOverviewPaint& paint) {
    // CPainter dereferences both pointers at once, so this test has to come first. The part may be
    // null: then only the captions and their lines are missing.
    if (!paint.scales || !paint.rows)
        return;
    CPainter(dc, paint).Draw();
}

}  // namespace corv
