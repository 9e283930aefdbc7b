#pragma once
// The window-free half of the MIDI editor's views: how ticks and row units map to pixels, the scales and margins
// with their limits, zooming, dragging the header and label dividers, the snap grid, and the boxes the track
// overview draws: one per bar of every shown track, holding one box per note, tied notes linked into one chain.
// The widgets (CMidiOverView) draw and scroll what is computed here.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace corv {

class CMidi;
class CMidiMeasure;
class CMidiMeasureRect;
class CMidiNote;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;

// Snap: rounds `position` to the grid of `step` ticks (a remainder of exactly half rounds down) and keeps
// `alternative` when it lies nearer. A step below 1 counts as 1.
std::int32_t SnapToGrid(std::int32_t position, std::int32_t alternative, std::int32_t step);
// The snap step of the model (1 without one), and a snap through it.
std::int32_t MidiSnapTicks(const CMidi* midi);
std::int32_t MidiSnap(const CMidi* midi, std::int32_t position, std::int32_t alternative);

// Scales, margins and scroll position of a MIDI view; x = t * sx + L - scroll x, y = u * sy + T - scroll y.
class CMidiViewScales {
public:
    static constexpr double kMinSx = 0.01;
    static constexpr double kMaxSx = 400;
    static constexpr double kMinSy = 0.1;
    static constexpr double kMaxSy = 100;
    static constexpr int kMinMargin = 5;

    double Sx() const { return m_sx; }
    double Sy() const { return m_sy; }
    int HeaderHeight() const { return m_header; }
    int LabelWidth() const { return m_label; }
    CPoint Scroll() const { return m_scroll; }

    // Each clamps to its range: sx 0.01..400, sy 0.1..100, the margins at least 5 pixels.
    void SetSx(double sx);
    void SetSy(double sy);
    void SetHeaderHeight(int pixels);
    void SetLabelWidth(int pixels);
    void SetScroll(CPoint scroll) { m_scroll = scroll; }

    int TickToX(double tick) const;
    int UnitToY(double unit) const;
    // Back from device pixels, truncated towards zero.
    std::int32_t XToTick(int x) const;
    std::int32_t YToUnit(int y) const;

    // Zooms to the new scales (clamped) keeping the logical point under device point `at` at the centre of the
    // grid area of a client of `client` pixels; the scroll position is not let below 0.
    void ZoomAbout(double sx, double sy, CPoint at, CSize client);
    // A click in Zoom mode: by `factor` (1.5 in, 1/1.5 out) about the point; a click in the header band changes
    // only sx, one in the label column only sy.
    void ZoomClick(double factor, CPoint at, CSize client);
    // A dragged band (device rectangle) fills the grid area.
    void ZoomToBand(const CRect& band, CSize client);

    // A bar's header divider dragged by `dragged` pixels: sx becomes (the bar's right edge in pixels from the
    // start of the piece + dragged) / the end tick of the bar's system.
    void DragBarDivider(std::int32_t barEndTick, std::int32_t systemEndTick, int dragged);
    // The lower edge of row `row` (counted from the first shown row) dragged by `dragged` pixels, rows of
    // `rowHeight` units: sy grows so that that divider follows the pointer.
    void DragRowDivider(int row, int rowHeight, int dragged);

    // A band dragged in Zoom mode zooms only when it is more than 5 pixels wide and high; else it is a click.
    static bool IsZoomBand(const CRect& band) { return band.Width() > 5 && band.Height() > 5; }

    bool InHeader(CPoint p) const { return p.y < m_header; }
    bool InLabels(CPoint p) const { return p.x < m_label; }

private:
    double m_sx = 0.175;
    double m_sy = 0.25;
    int m_header = 20;
    int m_label = 50;
    CPoint m_scroll;
};

// One note of one bar: its box relative to its bar's top-left corner (ticks and row units), linked to the boxes
// of the notes tied before and after it.
class CMidiRect {
public:
    CMidiRect(const CRect& rect, CMidiNote* note, CMidiMeasureRect* bar) : m_rect(rect), m_note(note), m_bar(bar) {}

    const CRect& Rect() const { return m_rect; }
    CMidiNote* GetNote() const { return m_note; }
    CMidiMeasureRect* GetBar() const { return m_bar; }
    CMidiRect* GetPrevious() const { return m_previous; }
    CMidiRect* GetNext() const { return m_next; }
    void SetPrevious(CMidiRect* rect) { m_previous = rect; }
    void SetNext(CMidiRect* rect) { m_next = rect; }
    int GetHighlight() const { return m_highlight; }
    ColorRef GetFillColor() const { return m_fill; }
    void SetFillColor(ColorRef color) { m_fill = color; }
    // The box in absolute ticks and units.
    CRect AbsoluteRect() const;
    // The whole tie chain gains (on) or loses one highlight, never below 0.
    void Highlight(bool on);
    // The absolute area of the whole tie chain.
    CRect ChainArea() const;

private:
    void AddHighlight(int delta) { m_highlight = std::max(0, m_highlight + delta); }

    CRect m_rect;
    CMidiNote* m_note;
    CMidiMeasureRect* m_bar;
    CMidiRect* m_previous = nullptr;
    CMidiRect* m_next = nullptr;
    int m_highlight = 0;
    ColorRef m_fill = 0x0000FF;  // red until the note's colour is known
};

// One bar of one row: its rectangle in absolute ticks and units, the measure it shows (null when the track has
// none there) and the boxes of its notes.
class CMidiMeasureRect {
public:
    CMidiMeasureRect(const CRect& rect, CMidiMeasure* measure) : m_rect(rect), m_measure(measure) {}
    ~CMidiMeasureRect();
    CMidiMeasureRect(const CMidiMeasureRect&) = delete;
    CMidiMeasureRect& operator=(const CMidiMeasureRect&) = delete;

    const CRect& Rect() const { return m_rect; }
    CMidiMeasure* GetMeasure() const { return m_measure; }
    const std::vector<std::unique_ptr<CMidiRect>>& Notes() const { return m_notes; }
    CMidiRect* AddNote(std::unique_ptr<CMidiRect> rect);
    // The note box containing the absolute point (inclusive edges), null for none.
    CMidiRect* NoteAt(CPoint logical) const;

private:
    CRect m_rect;
    CMidiMeasure* m_measure;
    std::vector<std::unique_ptr<CMidiRect>> m_notes;
};

// The pitch frame of a track in the overview: keys kmin..kmax give low = 12 * floor(kmin / 12) - 2, high = 12 *
// floor(kmax / 12) + 14, span = high - low (12 when below 1).
struct TMidiPitchFrame {
    int low = 0;
    int high = 0;
    int span = 12;
};
TMidiPitchFrame MidiPitchFrame(int lowestKey, int highestKey);
// The vertical extent (top, bottom) in the 256-unit row of a note box for `key`; a box thinner than 6 units is
// widened by 3 on each side and kept inside the row.
std::pair<int, int> MidiNoteBoxUnits(int key, const TMidiPitchFrame& frame);

// The rows of the overview: one per shown track, each a list of bars in time order.
class CMidiOverviewModel {
public:
    static constexpr int kRowHeight = 256;
    static constexpr int kRowLabelHeight = 128;

    // Rebuilds every box for the part (null: nothing) in display mode `mode` (1 notated, 0 performed); the
    // conductor track 0 is shown only when `showConductor` is set.
    void Rebuild(CMidiPart* part, int mode, bool showConductor);
    void Clear();

    int FirstRow() const { return m_firstRow; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Rows are indexed by track index; rows before FirstRow are empty.
    const std::vector<std::unique_ptr<CMidiMeasureRect>>& Row(int track) const {
        return m_rows[static_cast<std::size_t>(track)];
    }
    std::int32_t Length() const { return m_length; }
    // The top unit of a track's row.
    int RowTop(int track) const { return (track - m_firstRow) * kRowHeight; }
    int ContentHeight() const { return (RowCount() - m_firstRow) * kRowHeight; }
    // The box of the note, null when it is not shown.
    CMidiRect* FindRect(const CMidiNote* note) const;
    // The note box under an absolute point, null for none.
    CMidiRect* HitTest(CPoint logical) const;
    // The track row under an absolute unit, -1 outside.
    int RowAtUnit(int unit) const;
    int NoteRectCount() const;

private:
    void BuildBar(CMidiMeasureRect& bar, CMidiSystem& system, CMidiTrack& track, int mode);
    void LinkTies(CMidiRect& rect, int mode);

    int m_firstRow = 1;
    std::int32_t m_length = 0;
    std::vector<std::vector<std::unique_ptr<CMidiMeasureRect>>> m_rows;
    std::unordered_map<const CMidiNote*, CMidiRect*> m_index;
};

// A fixed colour per MIDI channel for the note boxes and the channel lists.
ColorRef MidiChannelColor(int channel);

// Paging through the parts: the index shown after Next (Previous) Page from `current` (-1 none) of `count`.
int MidiNextPartIndex(int current, int count);
int MidiPreviousPartIndex(int current, int count);

// The track that Delete Track would remove: the only track of the shown rows that carries a selection, or -1.
int MidiSingleSelectedTrack(const CMidiPart& part, int firstRow);
// Whether the part lets that track go: not the conductor track of a plain MIDI part, and for a part linked to a
// score not its automatic drum track, and only while the score part has more than one staff.
bool MidiCanDeleteTrack(const CMidiPart& part, int track);

}  // namespace corv
