// The head rows of a page: heads without a stem gathered per stave, finished like stems and inserted into the
// stem tables.

#include "recognition/localizers/CHeadRows.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/localizers/CNoteHeadLocator.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/DotFinder.h"

#include <algorithm>

namespace corv {

namespace {

// The most dots FinishRow looks for beside a row; it also bounds the search loop there.
constexpr int kMaxDots = 3;

int MiddleX(const TRect32& r) {
    return (r.left + r.right) / 2;
}

}  // namespace

CHeadRows::CHeadRows(const CRleImage& image, CPageLocalizer& localizer) : m_image(image), m_localizer(localizer) {
    // The clamp matters because a negative count cast to size_t would ask for an enormous array.
    m_rows.resize(static_cast<std::size_t>(std::max(0, localizer.CountStemTables())));
}

CHeadRows::~CHeadRows() = default;

int CHeadRows::RowCount(int stave) const {
    if (stave < 0 || stave >= StaveCount())
        return 0;
    return static_cast<int>(m_rows[static_cast<std::size_t>(stave)].size());
}

const CLocStem& CHeadRows::Row(int stave, int i) const {
    // Unlike RowCount, which answers 0 for a stave outside the arrays, this throws
    // std::out_of_range for a bad stave or index; a negative one becomes huge in the cast and
    // throws too.
    return *m_rows.at(static_cast<std::size_t>(stave)).at(static_cast<std::size_t>(i));
}

int CHeadRows::LedgerWindows(int position) {
    if (position >= 128 && position <= 136)
        return 0;
    // Counts the steps beyond the nearer end of the range 128 to 136. Position 137 gives d = 1 and
    // 2 windows, 140 gives d = 4 and 4 windows, and the limit of 20 is reached at d = 36.
    const int d = position < 128 ? 128 - position : position - 136;
    return std::min(d / 2 + 2, 20);
}

int CHeadRows::CountHeadLedgerLines(int position, const TRect32& head, int stave, const CRleImage& image) {
    const int windows = LedgerWindows(position);
    if (windows == 0)
        return 0;
    const CStaveParams& params = m_localizer.GetStemTable(stave).Params();
    if (!params.entry)
        return 0;
    const double spacing = params.entry->spacing;
    TStaveLines lines;
    // The stave lines are interpolated at the head's middle, so a sloping or bent stave is
    // measured where the head stands.
    lines.x = MiddleX(head);
    lines.lineCount = 5;
    lines.last = 0;
    InterpolateStaveLines(lines, *params.entry);
    lines.lineCount = 5;
    TRect32 window = head;
    // The window is widened by about a tenth on both sides, the right side measured from the left
    // edge already moved: a head from 100 to 120 gives 98 to 122.
    window.left += static_cast<int>(-0.1 * (head.right - head.left));
    window.right += static_cast<int>(0.1 * (head.right - window.left));
    // The window runs from inside the head towards the stave and stops half a space short of the
    // outer line, so that line itself stays out. With a spacing of 20 the near edge moves 6 pixels
    // into the head and the far edge stays 10 pixels off the line.
    if (position > 136) {
        window.bottom = static_cast<int>(lines.y[0] - 0.5 * spacing);
        window.top += static_cast<int>(0.3 * spacing);
    } else {
        window.top = static_cast<int>(lines.y[4] + 0.5 * spacing);
        window.bottom += static_cast<int>(-0.3 * spacing);
    }
    TLineList found;
    return CLocStem::FindLinesBeside(window, lines, found, windows, TBeamZone{}, image, params);
}

bool CHeadRows::AddHeadRow(int stave, const CNoteHeadLocator& locator) {
    std::vector<TRect32> heads;
    std::vector<int> positions;
    bool breves = false;
    for (int i = 0; i < std::min(locator.GetHeadCount(), CNoteHeadLocator::kMaxHeads); ++i) {
        heads.push_back(locator.GetHead(i));
        positions.push_back(locator.GetHeadPosition(i));
        // One breve among the heads is enough to mark the whole group.
        breves = breves || locator.IsBreve(i);
    }
    return AddHeads(stave, heads, positions, breves);
}

bool CHeadRows::AddHeads(int stave, const std::vector<TRect32>& heads, const std::vector<int>& positions, bool breves) {
    // Heads and positions are read in pairs, so the shorter list sets the count.
    const int n = static_cast<int>(std::min(heads.size(), positions.size()));
    if (n < 1 || m_rows.empty() || stave < 0 || stave >= StaveCount())
        return false;
    auto ledgers = [&](int position, const TRect32& head) {
        return CountHeadLedgerLines(position, head, stave, m_image);
    };
    auto& rows = m_rows[static_cast<std::size_t>(stave)];
    const TRect32& first = heads[0];
    const int c = MiddleX(first);
    const int w = first.right - first.left;
    for (auto& row : rows) {
        // Only the first head decides which row the group joins, and the first row near enough
        // wins. With a head 20 wide, a middle 39 pixels away joins and one 40 away does not.
        if (std::abs(MiddleX(row->BoundsRect) - c) >= 2 * w)
            continue;
        for (int i = 0; i < n; ++i) {
            const int position = positions[static_cast<std::size_t>(i)];
            bool held = false;
            for (int k = 0; k < row->NoteCount; ++k)
                held = held || row->GetNote(k).position == position;
            // A position the row already holds is not added twice, and a full row takes no more
            // heads. The call still returns true in both cases.
            if (held || row->NoteCount >= CLocStem::kNotes)
                continue;
            const TRect32& head = heads[static_cast<std::size_t>(i)];
            row->AppendNote(position, head);
            row->LedgerCount = std::max(row->LedgerCount, ledgers(position, head));
            // The ledger rectangle is filled only while it is empty, so a head joining later does
            // not replace the one already there.
            if (row->LedgerRect.right <= row->LedgerRect.left || row->LedgerRect.bottom <= row->LedgerRect.top)
                row->LedgerRect = head;
        }
        row->BreveHeads = row->BreveHeads || breves ? 1 : 0;
        return true;
    }
    auto row = std::make_unique<CLocStem>();
    int highest = 0;
    // Heads beyond the capacity of one row are left out; they do not start a second row.
    for (int i = 0; i < n && i < CLocStem::kNotes; ++i) {
        const TRect32& head = heads[static_cast<std::size_t>(i)];
        const int position = positions[static_cast<std::size_t>(i)];
        row->AppendNote(position, head);
        highest = std::max(highest, position);
        row->LedgerCount = ledgers(highest, head);
        row->LedgerRect = head;
    }
    row->BreveHeads = breves ? 1 : 0;
    rows.push_back(std::move(row));
    return true;
}

void CHeadRows::DropNeighbourHeads(CLocStem& row) {
    row.SortNoteHeads();
    bool removed = true;
    // A removal shifts the indices and leaves a and b stale, so both inner loops stop and the scan
    // starts again until a full pass removes nothing.
    while (removed) {
        removed = false;
        for (int s = 0; s < row.NoteCount && !removed; ++s) {
            for (int i = s + 1; i < row.NoteCount && !removed; ++i) {
                const TStemNote& a = row.GetNote(s);
                const TStemNote& b = row.GetNote(i);
                if (std::abs(a.position - b.position) != 1)
                    continue;
                const double width = a.head.right - a.head.left;
                // Heads a step apart that stand side by side, as in a chord with a second, are
                // both kept. For a head 20 wide, only left edges less than 5 pixels apart count as
                // the same place.
                if (std::abs(a.head.left - b.head.left) >= width / 4.0)
                    continue;
                // The head in a space (odd position) stays.
                row.RemoveNote(a.position % 2 == 0 ? s : i);
                removed = true;
            }
        }
    }
}

void CHeadRows::FinishRow(int stave, CLocStem& row, const CRleImage& image) {
    CStemTable& table = m_localizer.GetStemTable(stave);
    const CStaveParams& params = table.Params();
    DropNeighbourHeads(row);
    // The lookup gets a copy, so the row's own bounds cannot change through it.
    TRect32 bounds = row.BoundsRect;
    if (m_localizer.FindTimeSignatureCovering(bounds))
        return;  // a time signature's digits, not heads
    row.SortNoteHeads();
    row.FindAccidentals(image, params, 0);
    row.DetectEndMarks(image, params, false);
    const double spacing = params.entry ? params.entry->spacing : 0;
    // Without a stave entry the spacing is 0 and the dot search is skipped, but the row is still
    // finished and inserted.
    if (spacing > 0) {
        TRect32 window = row.BoundsRect;
        // The search starts a little to the right of the heads and slightly above them: with a
        // spacing of 20 it covers 6 to 24 pixels past the right edge, from 6 pixels above the top.
        window.left = row.BoundsRect.right + static_cast<int>(0.3 * spacing);
        window.top = row.BoundsRect.top - static_cast<int>(0.3 * spacing);
        window.right = row.BoundsRect.right + static_cast<int>(1.2 * spacing);
        // The dot finder's scratch: the page's transfer buffers when the stave has them, else our own.
        std::vector<std::int16_t> ownProfile;
        std::vector<std::int16_t> ownEdges;
        std::vector<std::int16_t>& profile = params.transferBuffers ? params.GetTransferBuffer(5) : ownProfile;
        std::vector<std::int16_t>& edges = params.transferBuffers ? params.GetTransferBuffer(4) : ownEdges;
        int dots = 0;
        while (dots < kMaxDots) {
            TRleRect probe;
            // The probe is built anew on each pass because the window moves on after every dot.
            SetRect16(probe, window.left, window.top, window.right, window.bottom);
            TRleRect found;
            const int x = FindDot(image, probe, profile, edges, static_cast<int>(0.2 * spacing),
                                  static_cast<int>(0.7 * spacing), 0, found);
            if (x <= 0)
                break;
            ++dots;
            row.DotsRight = found.right + 1;
            // The next dot is searched from the returned x over 1.2 spaces, so x = 300 with a
            // spacing of 20 gives 300 to 324. Top and bottom stay as they were.
            window.left = x;
            window.right = x + static_cast<int>(1.2 * spacing);
        }
        row.DotCount = dots;
    }
    if (row.MarkFlags & 0x300u)
        row.ClearMarksNearLedgers(row.LedgerRect, params);
    row.UpdateBounds(true);
    // The row has to be complete by now: the table receives a copy, and later changes to the row
    // would not reach it.
    InsertIntoStemTable(stave, row);
}

void CHeadRows::InsertIntoStemTable(int stave, const CLocStem& row) {
    try {
        CStemTable& table = m_localizer.GetStemTable(stave);
        if (table.Count() >= CStemTable::kCapacity)
            return;
        int i = 0;
        // The table runs from right to left, and a row goes behind stems with the same left edge.
        // With left edges 500, 300 and 100, a new row at 300 gets index 2.
        while (i < table.Count() && table.GetStem(i).StemRect.left >= row.StemRect.left)
            ++i;
        table.InsertAt(i, row);
        // The beams are told after the insertion, with the index the row now has in the table.
        m_localizer.Beams().OnStemInserted(stave, i, 0);
    } catch (const CLocExc&) {
        // The table stays as it was.
    }
}

bool CHeadRows::Process() {
    if (m_rows.empty())
        return false;
    m_localizer.RunOnUnerasedPage(m_image, [&](const CRleImage& page) {
        for (int s = 0; s < StaveCount(); ++s)
            for (auto& row : m_rows[static_cast<std::size_t>(s)]) {
                // The exception is caught per row, so one failure does not end the loop or skip
                // the overlap pass, which needs the rows of all staves in their tables.
                try {
                    FinishRow(s, *row, page);
                } catch (const CLocExc&) {
                    // This row is dropped; the others go on.
                }
            }
        m_localizer.ResolveStemOverlaps();
    });
    return true;
}

void CPageLocalizer::RunOnUnerasedPage(const CRleImage& page, const std::function<void(const CRleImage&)>& work) {
    CRleImage* runs = m_eraseMask.Runs();
    // Without runs, or when the saved image cannot be swapped in, the work is done on the page
    // that was passed in.
    if (!runs || !SwapSavedImage()) {
        work(page);
        return;
    }
    // The runs are derived from the pixels, so they must be rebuilt after every swap, before
    // anyone reads them.
    m_eraseMask.RebuildRle();
    try {
        work(*runs);
    } catch (...) {
        // A second swap undoes the first. It is done here as well so that an exception from the
        // work leaves the erased page live before it travels on.
        SwapSavedImage();
        m_eraseMask.RebuildRle();
        throw;
    }
    // The erased page is live again, and so are its runs.
    SwapSavedImage();
    m_eraseMask.RebuildRle();
}

}  // namespace corv
