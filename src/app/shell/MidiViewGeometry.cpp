/*
 * Converts between MIDI positions and device pixels, and builds the boxes of the track overview.
 * The scales turn ticks and row units into pixels and back, and the zoom and divider methods
 * change scale and scroll through the clamping setters. Rebuild empties the model, then goes
 * through systems, bars and tracks in time order; BuildBar turns a bar's notes into boxes and
 * LinkTies joins each to an earlier box found in the note index. Bars own their boxes, while index
 * and tie links are plain pointers into them, so the order of teardown matters.
 */
#include "app/shell/MidiViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"

namespace corv {

std::int32_t SnapToGrid(std::int32_t position, std::int32_t alternative, std::int32_t step) {
    step = std::max<std::int32_t>(1, step);
    const std::int32_t remainder = position % step;
    std::int32_t grid = position - remainder;
    // With step 120, position 180 leaves 60 and stays at 120, while 181 leaves 61 and moves up to
    // 240.
    if (remainder > step / 2)
        grid += step;
    // Widened to 64 bits before subtracting, since two far-apart 32-bit positions could overflow.
    // On equal distances the grid wins.
    const std::int64_t toAlternative = std::llabs(static_cast<std::int64_t>(position) - alternative);
    const std::int64_t toGrid = std::llabs(static_cast<std::int64_t>(position) - grid);
    return toAlternative < toGrid ? alternative : grid;
}

std::int32_t MidiSnapTicks(const CMidi* midi) {
    return midi ? std::max<std::int32_t>(1, midi->GetSnapGrid()) : 1;
}

std::int32_t MidiSnap(const CMidi* midi, std::int32_t position, std::int32_t alternative) {
    return midi ? SnapToGrid(position, alternative, MidiSnapTicks(midi)) : position;
}

// Scales.

void CMidiViewScales::SetSx(double sx) {
    m_sx = std::clamp(sx, kMinSx, kMaxSx);
}

void CMidiViewScales::SetSy(double sy) {
    m_sy = std::clamp(sy, kMinSy, kMaxSy);
}

void CMidiViewScales::SetHeaderHeight(int pixels) {
    m_header = std::max(kMinMargin, pixels);
}

void CMidiViewScales::SetLabelWidth(int pixels) {
    m_label = std::max(kMinMargin, pixels);
}

// Rounds to the nearest pixel while XToTick truncates, so a round trip may shift: at sx 0.5, label
// 50 and no scroll, tick 101 gives x 101, which reads back as tick 102.
int CMidiViewScales::TickToX(double tick) const {
    return static_cast<int>(std::lround(tick * m_sx)) + m_label - m_scroll.x;
}

int CMidiViewScales::UnitToY(double unit) const {
    return static_cast<int>(std::lround(unit * m_sy)) + m_header - m_scroll.y;
}

std::int32_t CMidiViewScales::XToTick(int x) const {
    return static_cast<std::int32_t>((x + m_scroll.x - m_label) / m_sx);
}

std::int32_t CMidiViewScales::YToUnit(int y) const {
    return static_cast<std::int32_t>((y + m_scroll.y - m_header) / m_sy);
}

void CMidiViewScales::ZoomAbout(double sx, double sy, CPoint at, CSize client) {
    // The logical point must be taken with the old scales and scroll, before the setters change
    // them.
    const double tick = (at.x + m_scroll.x - m_label) / m_sx;
    const double unit = (at.y + m_scroll.y - m_header) / m_sy;
    SetSx(sx);
    SetSy(sy);
    const int gridWidth = std::max(0, client.cx - m_label);
    const int gridHeight = std::max(0, client.cy - m_header);
    // Uses the clamped scale, not the requested one. With label 50, client width 450 and no
    // scroll, x 150 at sx 0.5 is tick 200; at sx 2 the scroll becomes 400 - 200 = 200, which puts
    // that tick at x 250, the middle of the grid. Near the start of the piece the limit of 0
    // leaves the point left of the middle.
    m_scroll.x = std::max(0, static_cast<int>(std::lround(tick * m_sx)) - gridWidth / 2);
    m_scroll.y = std::max(0, static_cast<int>(std::lround(unit * m_sy)) - gridHeight / 2);
}

// In the corner where header and label column meet neither scale changes, and the click just
// recentres the view.
void CMidiViewScales::ZoomClick(double factor, CPoint at, CSize client) {
    const double sx = InLabels(at) ? m_sx : m_sx * factor;
    const double sy = InHeader(at) ? m_sy : m_sy * factor;
    ZoomAbout(sx, sy, at, client);
}

void CMidiViewScales::ZoomToBand(const CRect& band, CSize client) {
    // The band's size is converted to ticks and units at the current scales; the minimum of 1
    // keeps an empty band from dividing by zero. A band 100 pixels wide at sx 0.5 is 200 ticks, so
    // a 400-pixel grid gets sx 2.
    const double ticks = std::max(1.0, band.Width() / m_sx);
    const double units = std::max(1.0, band.Height() / m_sy);
    const double gridWidth = std::max(1, client.cx - m_label);
    const double gridHeight = std::max(1, client.cy - m_header);
    ZoomAbout(gridWidth / ticks, gridHeight / units, {(band.left + band.right) / 2, (band.top + band.bottom) / 2},
              client);
}

void CMidiViewScales::DragBarDivider(std::int32_t barEndTick, std::int32_t systemEndTick, int dragged) {
    if (systemEndTick <= 0)
        return;
    SetSx((barEndTick * m_sx + dragged) / systemEndTick);
}

void CMidiViewScales::DragRowDivider(int row, int rowHeight, int dragged) {
    if (rowHeight <= 0)
        return;
    // The divider lies below row + 1 rows, so each takes an equal share of the drag. At sy 0.25
    // with 256-unit rows, dragging row 1 by 32 pixels is 128 units, 64 per row: sy becomes 0.25 *
    // 320 / 256 = 0.3125 and the divider moves from 128 to 160 pixels.
    const double delta = dragged / m_sy;
    SetSy(m_sy * (rowHeight + delta / (row + 1)) / rowHeight);
}

// Note and bar boxes.

CRect CMidiRect::AbsoluteRect() const {
    const CRect& bar = m_bar->Rect();
    return {m_rect.left + bar.left, m_rect.top + bar.top, m_rect.right + bar.left, m_rect.bottom + bar.top};
}

// Highlights are counted, so overlapping ones need as many calls to switch off as to switch on.
// Walking both ways from this box reaches the whole chain whichever of its boxes is given.
void CMidiRect::Highlight(bool on) {
    const int delta = on ? 1 : -1;
    AddHighlight(delta);
    for (CMidiRect* r = m_previous; r; r = r->m_previous)
        r->AddHighlight(delta);
    for (CMidiRect* r = m_next; r; r = r->m_next)
        r->AddHighlight(delta);
}

// Tied boxes may sit in different bars, so they are compared in absolute coordinates.
CRect CMidiRect::ChainArea() const {
    CRect area = AbsoluteRect();
    auto unite = [&area](const CMidiRect* r) {
        const CRect a = r->AbsoluteRect();
        area = {std::min(area.left, a.left), std::min(area.top, a.top), std::max(area.right, a.right),
                std::max(area.bottom, a.bottom)};
    };
    for (const CMidiRect* r = m_previous; r; r = r->m_previous)
        unite(r);
    for (const CMidiRect* r = m_next; r; r = r->m_next)
        unite(r);
    return area;
}

CMidiMeasureRect::~CMidiMeasureRect() {
    // Neighbours in other bars must not keep pointing at boxes that go.
    for (auto& rect : m_notes) {
        // A neighbour's link is cut only if it still points at this box, as a later box may have
        // taken its place. The neighbour is dereferenced here, so it must still be alive.
        if (CMidiRect* previous = rect->GetPrevious(); previous && previous->GetNext() == rect.get())
            previous->SetNext(nullptr);
        if (CMidiRect* next = rect->GetNext(); next && next->GetPrevious() == rect.get())
            next->SetPrevious(nullptr);
    }
}

// The returned pointer stays valid while the vector grows, because the box itself lives on the
// heap; tie links and the note index depend on that.
CMidiRect* CMidiMeasureRect::AddNote(std::unique_ptr<CMidiRect> rect) {
    m_notes.push_back(std::move(rect));
    return m_notes.back().get();
}

// Where boxes overlap or share an edge, the one added first wins.
CMidiRect* CMidiMeasureRect::NoteAt(CPoint logical) const {
    for (const auto& rect : m_notes) {
        const CRect a = rect->AbsoluteRect();
        if (logical.x >= a.left && logical.x <= a.right && logical.y >= a.top && logical.y <= a.bottom)
            return rect.get();
    }
    return nullptr;
}

// Keys 60 to 72 give low 58, high 86 and span 28. Negative keys count as 0. A highest key two or
// more octaves below the lowest would give a negative span; the fallback of 12 protects the
// division in MidiNoteBoxUnits.
TMidiPitchFrame MidiPitchFrame(int lowestKey, int highestKey) {
    TMidiPitchFrame frame;
    frame.low = 12 * (std::max(0, lowestKey) / 12) - 2;
    frame.high = 12 * (std::max(0, highestKey) / 12) + 14;
    frame.span = frame.high - frame.low;
    if (frame.span < 1)
        frame.span = 12;
    return frame;
}

std::pair<int, int> MidiNoteBoxUnits(int key, const TMidiPitchFrame& frame) {
    constexpr int kRow = CMidiOverviewModel::kRowHeight;
    constexpr int kHalf = 3;
    const double semitone = static_cast<double>(kRow) / frame.span;
    const int q = key - frame.low;
    // Units grow downwards, so higher keys get smaller values. A box reaches one semitone either
    // side of its key: key 60 in a frame of low 58 and span 28 has q 2 and about 9.14 units per
    // semitone, giving top 229 and bottom 247.
    int top = kRow - static_cast<int>((q + 1) * semitone);
    int bottom = kRow - static_cast<int>((q - 1) * semitone);
    if (bottom - top < 2 * kHalf) {
        top -= kHalf;
        bottom += kHalf;
        // A widened box that leaves the row is shifted back whole, keeping its height. For key 0
        // with low -2 and span 136, 251..255 widens to 248..258 and ends as 246..256.
        if (top < 0) {
            bottom -= top;
            top = 0;
        }
        if (bottom > kRow) {
            top -= bottom - kRow;
            bottom = kRow;
        }
    }
    return {top, bottom};
}

ColorRef MidiChannelColor(int channel) {
    static constexpr ColorRef kColors[16] = {
        MakeRgb(0, 0, 255),    MakeRgb(0, 128, 0),     MakeRgb(192, 0, 0),   MakeRgb(128, 0, 128),
        MakeRgb(0, 128, 128),  MakeRgb(160, 96, 0),    MakeRgb(64, 64, 192), MakeRgb(96, 160, 0),
        MakeRgb(192, 64, 128), MakeRgb(64, 64, 64),    MakeRgb(0, 160, 224), MakeRgb(224, 128, 0),
        MakeRgb(128, 64, 0),   MakeRgb(128, 128, 255), MakeRgb(0, 192, 96),  MakeRgb(192, 160, 0),
    };
    // The mask keeps the index inside the table, so channel 16 gets the colour of channel 0.
    return kColors[static_cast<std::size_t>(channel & 15)];
}

void CMidiOverviewModel::Clear() {
    // The index holds plain pointers to boxes, so it is emptied before they are destroyed.
    m_index.clear();
    // Bars go last to first, so that a tie neighbour is still alive when its link is cut.
    for (auto& row : m_rows)
        while (!row.empty())
            row.pop_back();
    m_rows.clear();
    m_length = 0;
}

void CMidiOverviewModel::Rebuild(CMidiPart* part, int mode, bool showConductor) {
    Clear();
    m_firstRow = showConductor ? 0 : 1;
    if (!part)
        return;
    m_length = part->GetEndTime();
    const int rowCount = part->GetTrackCount(false);
    // BuildBar takes its pitch frame from these key ranges, so they must be current before the
    // first box is made.
    for (int r = m_firstRow; r < rowCount; ++r)
        if (CMidiTrack* track = part->GetTrack(r))
            track->UpdateKeyRange();
    // Rows keep the track's index, so a hidden conductor track leaves row 0 present but empty.
    m_rows.resize(static_cast<std::size_t>(std::max(rowCount, 0)));
    for (int s = 0; s < part->GetSystemCount(); ++s) {
        CMidiSystem* system = part->GetSystem(s);
        if (!system)
            continue;
        const std::int32_t barLength = system->GetTicksPerMeasure();
        // A system without measures still gets one bar.
        const std::int32_t bars = std::max<std::int32_t>(1, system->GetMeasureCount());
        for (std::int32_t b = 0; b < bars; ++b) {
            const std::int32_t x0 = system->GetStartTick() + b * barLength;
            for (int r = m_firstRow; r < rowCount; ++r) {
                CMidiTrack* track = part->GetTrack(r);
                CMidiMeasure* measure = track ? system->GetMeasureForTrack(track) : nullptr;
                const int y0 = RowTop(r);
                // A track without a measure here still gets an empty bar, which keeps the bars of
                // all shown rows aligned.
                auto bar = std::make_unique<CMidiMeasureRect>(CRect{x0, y0, x0 + barLength, y0 + kRowHeight}, measure);
                if (measure)
                    BuildBar(*bar, *system, *track, mode);
                m_rows[static_cast<std::size_t>(r)].push_back(std::move(bar));
            }
        }
    }
}

void CMidiOverviewModel::BuildBar(CMidiMeasureRect& bar, CMidiSystem& system, CMidiTrack& track, int mode) {
    // The bar's offset within its system. In the second bar of 1920 ticks it is 1920, so a note at
    // mode offset 2400 gets x 480.
    const std::int32_t o = bar.Rect().left - system.GetStartTick();
    const std::int32_t barLength = system.GetTicksPerMeasure();
    const TMidiPitchFrame frame = MidiPitchFrame(track.GetLowestKey(), track.GetHighestKey());
    for (CMidiTrackEvent* event : bar.GetMeasure()->GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        // The upper four status bits hold the message type and the lower four the channel, which
        // is masked out here and picks the colour below.
        if (!note || (note->GetStatusByte() & 0xF0) != kMidiNoteOn || !note->IsIncluded(mode))
            continue;
        const std::int32_t x = note->GetModeOffset(mode) - o;
        std::int32_t d = note->GetModeDuration(mode);
        // A note read from a file has no notated length of its own: it shows what it plays.
        if (d < 1 && mode == 1 && !note->IsScoreLinked())
            d = note->GetDuration();
        // The measure's events are scanned again for each bar, so notes starting in an earlier bar
        // are passed over. Stopping at the first note of a later bar relies on events being in
        // time order.
        if (x < 0)
            continue;
        if (x >= barLength || d < 1)
            break;
        const auto [top, bottom] = MidiNoteBoxUnits(note->GetKey(), frame);
        auto rect = std::make_unique<CMidiRect>(CRect{x, top, x + d, bottom}, note, &bar);
        rect->SetFillColor(MidiChannelColor(note->GetStatusByte() & 0x0F));
        CMidiRect* added = bar.AddNote(std::move(rect));
        LinkTies(*added, mode);
        m_index.emplace(note, added);
    }
}

void CMidiOverviewModel::LinkTies(CMidiRect& rect, int mode) {
    // Boxes are made in time order, so only earlier notes of the chain can have one already. In notated
    // placement a note without a tie link of its own may still continue an added (generated) note.
    auto boxOf = [this](const CMidiNote* note) -> CMidiRect* {
        const auto it = m_index.find(note);
        return it != m_index.end() ? it->second : nullptr;
    };
    auto previousOf = [mode](const CMidiNote* note) {
        CMidiNote* previous = note->GetTiePrevious();
        return previous || mode != 1 ? previous : note->GetAddedPrevious();
    };
    // Notes without a box are stepped over: if A, B and C are tied and B has none, C is linked
    // straight to A. The walk ends at the first box found, which already carries its own links
    // further back.
    for (CMidiNote* previous = previousOf(rect.GetNote()); previous; previous = previousOf(previous)) {
        if (CMidiRect* box = boxOf(previous)) {
            rect.SetPrevious(box);
            box->SetNext(&rect);
            break;
        }
    }
}

CMidiRect* CMidiOverviewModel::FindRect(const CMidiNote* note) const {
    const auto it = m_index.find(note);
    return it != m_index.end() ? it->second : nullptr;
}

CMidiRect* CMidiOverviewModel::HitTest(CPoint logical) const {
    const int row = RowAtUnit(logical.y);
    if (row < 0)
        return nullptr;
    // Neighbouring bars share their edge, so a point on a bar line that misses in one bar is tried
    // in the next.
    for (const auto& bar : m_rows[static_cast<std::size_t>(row)]) {
        if (logical.x < bar->Rect().left || logical.x > bar->Rect().right)
            continue;
        if (CMidiRect* hit = bar->NoteAt(logical))
            return hit;
    }
    return nullptr;
}

int CMidiOverviewModel::RowAtUnit(int unit) const {
    // Needed before the division, which truncates towards zero and would put unit -100 in the
    // first row.
    if (unit < 0)
        return -1;
    const int row = m_firstRow + unit / kRowHeight;
    return row < RowCount() ? row : -1;
}

int CMidiOverviewModel::NoteRectCount() const {
    return static_cast<int>(m_index.size());
}

// Paging past either end gives -1, and paging on from -1 enters at the other end: with 3 parts,
// Next runs 2, -1, 0 and Previous runs 0, -1, 2.
int MidiNextPartIndex(int current, int count) {
    if (count <= 0)
        return -1;
    if (current < 0)
        return 0;
    return current + 1 < count ? current + 1 : -1;
}

int MidiPreviousPartIndex(int current, int count) {
    if (count <= 0)
        return -1;
    if (current < 0)
        return count - 1;
    return current - 1;
}

int MidiSingleSelectedTrack(const CMidiPart& part, int firstRow) {
    int found = -1;
    for (int t = std::max(0, firstRow); t < part.GetTrackCount(false); ++t) {
        const CMidiTrack* track = part.GetTrack(t);
        if (!track || !track->HasSelection())
            continue;
        // A second selected track makes the choice ambiguous, which gives the same -1 as no
        // selection.
        if (found >= 0)
            return -1;
        found = t;
    }
    return found;
}

bool MidiCanDeleteTrack(const CMidiPart& part, int track) {
    const CMidiTrack* t = part.GetTrack(track);
    if (!t)
        return false;
    if (!part.GetScorePart())
        return !t->IsConductor() && track != 0;
    if (t == part.GetDrumTrack() || track == 0)
        return false;
    // Track 0 and the drum track don't count as staves, so a part with one staff plus drums keeps
    // that staff.
    int staves = 0;
    for (int i = 1; i < part.GetTrackCount(false); ++i)
        if (part.GetTrack(i) != part.GetDrumTrack())
            ++staves;
    return staves > 1;
}

}  // namespace corv
