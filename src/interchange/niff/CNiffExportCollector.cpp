/*
 * Turns one staff of a laid-out score into a flat, ordered list of records that can be read back
 * by index. After Init binds a score and lays it out on a private painter, a caller narrows the
 * selection from part to page to line to staff, then runs Collect to walk the staff's measures.
 * Positions are kept in layout units, with y measured from the staff's top line, and are converted
 * to the caller's units on reading. The records and the selection are plain pointers into the
 * score, so the score must stay alive and unchanged while they are used.
 */
#include "interchange/niff/CNiffExportCollector.h"

#include <cstdlib>

#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ViewMode.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/IChunkMeasure.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CSlurChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kTopLinePosition = 0x8800800;  // the top line of the own staff
// Bounds the slots asked of each vertical event, so slots 0 to 3 are visited in that order.
constexpr int kVoiceSlots = 4;

}  // namespace

CNiffExportCollector::CNiffExportCollector() = default;
CNiffExportCollector::~CNiffExportCollector() = default;

// Must run before any selection, since SelectPart fails without a score. It drops the earlier
// selection and records, so a caller has to select and collect again afterwards.
void CNiffExportCollector::Init(CScore& score) {
    m_score = &score;
    m_painter = std::make_unique<CScorePainter>(&score.GetTextStyles().Styles());
    m_painter->SetZoom(100.0);
    m_painter->ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
    m_painterPages.clear();
    // The page list is taken only after this call has built the layout. GetStaffRect uses a
    // position in that list to index the painter's own pages, so both must keep the same order.
    score.BuildPainterLayout(*m_painter);
    for (int i = 0; i < score.GetPageCount(); ++i)
        m_painterPages.push_back(score.GetPageAt(i));
    m_part = nullptr;
    m_page = nullptr;
    m_line = nullptr;
    m_staff = nullptr;
    m_partIndex = m_pageIndex = m_lineIndex = m_staffIndex = -1;
    m_records.clear();
    m_cursor = -1;
}

// Clears this level and all levels below it before checking the index, so a failed call leaves
// nothing selected rather than the previous part. The records are not touched: they stay those of
// the last Collect.
bool CNiffExportCollector::SelectPart(int i) {
    m_page = nullptr;
    m_line = nullptr;
    m_staff = nullptr;
    m_pageIndex = m_lineIndex = m_staffIndex = -1;
    m_part = nullptr;
    m_partIndex = -1;
    if (!m_score || i < 0 || i >= m_score->GetPartCount())
        return false;
    // An entry that is not a CPart gives null here, which leaves the index at -1 and reports
    // failure.
    m_part = dynamic_cast<CPart*>(m_score->GetPart(i));
    m_partIndex = m_part ? i : -1;
    return m_part != nullptr;
}

// Works inside the selected part and drops the line and staff, because those pointers belong to
// the page being left.
bool CNiffExportCollector::SelectPage(int i) {
    m_line = nullptr;
    m_staff = nullptr;
    m_lineIndex = m_staffIndex = -1;
    m_page = nullptr;
    m_pageIndex = -1;
    if (!m_part || i < 0 || i >= m_part->GetPageCount())
        return false;
    m_page = m_part->GetPage(i);
    m_pageIndex = m_page ? i : -1;
    return m_page != nullptr;
}

bool CNiffExportCollector::SelectLine(int i) {
    m_staff = nullptr;
    m_staffIndex = -1;
    m_line = nullptr;
    m_lineIndex = -1;
    if (!m_page || i < 0 || i >= m_page->GetLineCount())
        return false;
    m_line = m_page->GetLine(i);
    m_lineIndex = m_line ? i : -1;
    return m_line != nullptr;
}

// Only picks the staff. Collect must be called afterwards for the records to describe it.
bool CNiffExportCollector::SelectStaff(int i) {
    m_staff = nullptr;
    m_staffIndex = -1;
    if (!m_line || i < 0 || i >= m_line->GetStaffCount())
        return false;
    m_staff = m_line->GetStaff(i);
    m_staffIndex = m_staff ? i : -1;
    return m_staff != nullptr;
}

int CNiffExportCollector::StaffEntryCount() const {
    return m_line ? m_line->GetStaffCount() : 0;
}

// Maps an entry's place within the line to the staff index it carries; the two may differ. Gives
// -1 without a line, for a bad index or for an empty entry.
int CNiffExportCollector::StaffNumber(int i) const {
    if (!m_line || i < 0 || i >= m_line->GetStaffCount())
        return -1;
    const CStaffLayout* entry = m_line->GetStaff(i);
    return entry ? entry->GetStaffIndex() : -1;
}

// Matches the selected page by pointer, not by its index within the part, because the painter's
// pages are numbered over the score. Returns -1 when the page is not in that list.
int CNiffExportCollector::PainterPageIndex() const {
    for (std::size_t i = 0; i < m_painterPages.size(); ++i) {
        if (m_painterPages[i] == m_page)
            return static_cast<int>(i);
    }
    return -1;
}

// Unlike the record boxes, this rectangle is not relative to the staff's top line. Bad input gives
// a default rectangle.
TNiffRect CNiffExportCollector::GetStaffRect(std::int32_t units, int i) const {
    TNiffRect rect;
    if (!m_line || !m_page || !m_painter || i < 0 || i >= m_line->GetStaffCount())
        return rect;
    const int pageIndex = PainterPageIndex();
    // Margins stay 0 when the painter has no matching page, so the rectangle then depends on page
    // width and indents alone.
    std::int32_t leftMargin = 0;
    std::int32_t rightMargin = 0;
    if (pageIndex >= 0 && pageIndex < static_cast<int>(m_painter->Pages().size())) {
        leftMargin = m_painter->Pages()[pageIndex].leftMargin;
        rightMargin = m_painter->Pages()[pageIndex].rightMargin;
    }
    CStaffLayout* entry = m_line->GetStaff(i);
    // The painter resolves staff positions against its current object, so this must precede
    // StaffPosToY. It changes shared painter state even though the method is const; Collect sets
    // its own object again before measuring.
    m_painter->SetCurrentObject(entry);
    const std::int64_t top = m_painter->StaffPosToY(kTopLinePosition);
    const std::int64_t bottom = top + std::int64_t{entry->GetStaffHeight()};
    // With a left margin of 100 and a left indent of 50 the left edge is 150 before conversion.
    // With a page width of 2100, a right margin of 100 and no right indent the right edge is 2000.
    // The sums are made in 64 bits.
    rect.left = Convert(std::int64_t{leftMargin} + m_line->GetLeftIndent(), units);
    rect.right = Convert(std::int64_t{m_page->GetWidth()} - rightMargin - m_line->GetRightIndent(), units);
    rect.top = Convert(top, units);
    rect.bottom = Convert(bottom, units);
    return rect;
}

// Joins the rectangles of the first and last staff only, which covers the staves between them as
// long as the line lists its staves in vertical order.
TNiffRect CNiffExportCollector::GetLineRect(std::int32_t units) const {
    if (!m_line || m_line->GetStaffCount() == 0)
        return {};
    TNiffRect first = GetStaffRect(units, 0);
    const TNiffRect last = GetStaffRect(units, m_line->GetStaffCount() - 1);
    first.left = std::min(first.left, last.left);
    first.top = std::min(first.top, last.top);
    first.right = std::max(first.right, last.right);
    first.bottom = std::max(first.bottom, last.bottom);
    return first;
}

std::int32_t CNiffExportCollector::PageWidth(std::int32_t units) const {
    return m_page ? Convert(m_page->GetWidth(), units) : 0;
}

std::int32_t CNiffExportCollector::PageHeight(std::int32_t units) const {
    return m_page ? Convert(m_page->GetHeight(), units) : 0;
}

// Finds where an object is drawn on the selected staff. On failure it returns false and leaves box
// and x as they were, which callers rely on for their defaults. It needs m_topLineY and the
// painter's current object as Collect sets them.
bool CNiffExportCollector::BoxOf(const CScoreObject& object, TNiffRect& box, std::int32_t& x) const {
    const auto* chunk = dynamic_cast<const CChunk*>(&object);
    if (!chunk || !m_staff || !m_score)
        return false;
    const CLayoutBoxPool& pool = m_score->GetLayoutBoxPool();
    // An object can own several boxes, on different staves; the first one that belongs to the
    // selected staff wins.
    for (const int index : chunk->GetLayoutBoxes()) {
        const CLayoutBox& b = pool[index];
        if (b.GetLayoutItem() != static_cast<const ILayoutItem*>(m_staff))
            continue;
        box.left = b.GetX1();
        // Y2 is the upper edge, so it becomes the top. If the top line is at y 500 and Y2 maps to
        // 480, the top is -20, that is, 20 above the line.
        box.right = b.GetX2();
        // Staff positions grow upward; the records measure down from the top line.
        box.top = m_painter->StaffPosToY(b.GetY2()) - m_topLineY;
        box.bottom = m_painter->StaffPosToY(b.GetY1()) - m_topLineY;
        // A box whose vertical extent the painter cannot place on this page (a position of no staff it knows)
        // keeps its x and sits on the top line.
        const std::int64_t limit = m_page ? std::int64_t{m_page->GetHeight()} : 0;
        // With a page height of 3000, an offset of 5000 in either edge flattens both edges to 0.
        // Without a page the limit is 0 and the test is skipped.
        if (limit > 0 && (std::abs(std::int64_t{box.top}) > limit || std::abs(std::int64_t{box.bottom}) > limit))
            box.top = box.bottom = 0;
        x = b.GetX1();
        return true;
    }
    return false;
}

void CNiffExportCollector::AddSymbol(const CScoreObject& object, TKindCode kind) {
    TNiffRecord record;
    record.kind = kind;
    record.object = &object;
    record.hasBox = BoxOf(object, record.box, record.x);
    // Events, stems, heads and rests carry the music even where they draw no box of their own on this staff;
    // any other symbol without a box here is not on this staff.
    const bool music =
        kind == MakeKind("vert") || kind == MakeKind("stem") || kind == MakeKind("note") || kind == MakeKind("rest");
    if (record.hasBox || music)
        m_records.push_back(record);
}

// Called for either end of a span and adds at most one record, for that end alone. A span that
// starts on one line and ends on another thus gives its start record on the first and its end
// record on the second.
void CNiffExportCollector::AddSpan(const CScoreObject& anchor, TKindCode kind) {
    const auto* end = dynamic_cast<const CLongChunkEnd*>(&anchor);
    const CLongChunkData* data = end ? end->GetData() : nullptr;
    if (!data)
        return;
    TNiffRect startBox;
    TNiffRect endBox;
    std::int32_t x = 0;
    // The anchors draw through their pieces, one in every bar they cover: the first piece on this staff line
    // stands for the start anchor when the start is on the line, the last for the end.
    bool hasStart = data->GetStartAnchor() && BoxOf(*data->GetStartAnchor(), startBox, x);
    // An anchor's own box takes precedence; the piece boxes are consulted only for an end that has
    // none.
    bool hasEnd = data->GetEndAnchor() && BoxOf(*data->GetEndAnchor(), endBox, x);
    const auto pieces = m_pieceBoxes.find(data);
    if (pieces != m_pieceBoxes.end()) {
        const auto onLine = [this](const CLongChunkEnd* e) {
            if (!e)
                return false;
            // Membership is tested by measure, because a piece on this staff does not show that
            // the anchor is here too: the span may merely continue from or onto another line.
            for (const CMeasure* m : m_staff->GetMeasures()) {
                if (static_cast<const IChunkMeasure*>(m) == e->GetMeasure())
                    return true;
            }
            return false;
        };
        if (!hasStart && onLine(data->GetStartAnchor())) {
            startBox = pieces->second.first;
            hasStart = true;
        }
        if (!hasEnd && onLine(data->GetEndAnchor())) {
            endBox = pieces->second.second;
            hasEnd = true;
        }
    }
    // The anchor itself decides which side it is, not the kind passed in. Without a box for its
    // own side there is nothing to place, so no record is added.
    const bool isStart = end->IsStartAnchor();
    if ((isStart && !hasStart) || (!isStart && !hasEnd))
        return;
    TNiffRecord record;
    record.kind = kind;
    record.object = &anchor;
    record.hasBox = true;
    if (isStart) {
        record.box = startBox;
        // An end that lies elsewhere stretches the box to the staff's edge. On a staff 1500 wide,
        // a start at 1200 whose end is on the next line covers 1200 to 1500; there, an end box
        // reaching 300 covers 0 to 300.
        record.box.right = hasEnd ? endBox.right : m_staff->GetRightX() - m_staff->GetLeftX();
    } else {
        record.box = endBox;
        record.box.left = hasStart ? startBox.left : 0;
    }
    record.x = record.box.left;
    // Only arcs fill the four points; other spans keep the record's default points.
    if (const auto* slur = dynamic_cast<const CArcChunkData*>(data)) {
        const auto& p = slur->GetPoints();
        const auto y = [this](std::int64_t position) {
            return m_painter->StaffPosToY(static_cast<int>(position)) - m_topLineY;
        };
        // The outer points sit on the box's sides and take their heights from p[0].y and p[3].y as
        // staff positions. The inner points are offsets: x runs inward from the nearer side and y
        // is added to the nearer end's position. With a box from 100 to 300 and both inner x
        // values 40, the inner points lie at 140 and 260.
        record.points[0] = {record.box.left, y(p[0].y)};
        record.points[1] = {record.box.left + p[1].x, y(std::int64_t{p[0].y} + p[1].y)};
        record.points[2] = {record.box.right - p[2].x, y(std::int64_t{p[3].y} + p[2].y)};
        record.points[3] = {record.box.right, y(p[3].y)};
    }
    m_records.push_back(record);
}

// Adds a record even when barline is null, so each measure boundary keeps its place in the list.
// The box has no width or height and sits on the top line at x.
void CNiffExportCollector::AddBarline(const CScoreObject* barline, std::int32_t x) {
    TNiffRecord record;
    record.kind = MakeKind("brln");
    record.object = barline;
    record.x = x;
    record.box = {x, 0, x, 0};
    m_records.push_back(record);
    // The barline's jumps follow it.
    if (const auto* line = dynamic_cast<const CBarlineChunk*>(barline)) {
        for (const CJumpChunk* jump : line->GetJumps()) {
            if (jump)
                AddSymbol(*jump, MakeKind("repe"));
        }
    }
}

// Writes the measure's opening clef, key and time signature first, then the remaining chunks in
// their stored order. Readers of the list can count on that sequence.
void CNiffExportCollector::CollectMeasure(const CMeasure& measure, bool firstOfLine) {
    const std::int32_t measureX = measure.GetLayoutX();
    const auto addSignature = [this, measureX](const CScoreObject& object) {
        TNiffRecord record;
        record.kind = object.GetKind();
        record.object = &object;
        record.hasBox = BoxOf(object, record.box, record.x);
        // A signature that draws nothing on this staff is still recorded, placed at the measure's
        // left edge on the top line. This differs from AddSymbol, which would drop it.
        if (!record.hasBox) {
            record.x = measureX;
            record.box = {measureX, 0, measureX, 0};
        }
        m_records.push_back(record);
    };
    // The clef first: the measure's own clef at its start, else at the line's start the clef carried in.
    const CMeasureChunk* startClef = nullptr;
    // Only the first clef at position 0 counts as the opening clef; any further clef stays in the
    // normal chunk order below.
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->GetKind() == MakeKind("clef") && chunk->GetPosition() == 0 && !startClef)
            startClef = chunk;
    }
    if (startClef) {
        addSignature(*startClef);
    } else if (firstOfLine) {
        if (const CClefChunk* clef = measure.GetClefCarriedIn())
            addSignature(*clef);
    }
    if (const CKeySignatureChunk* key = measure.GetKeySignature()) {
        // The key is repeated at the start of each line, and otherwise appears only in the measure
        // where it begins.
        if (firstOfLine || key->GetFirstMeasure() == &measure)
            addSignature(*key);
    }
    if (const CTimeSignatureChunk* time = measure.GetTimeSignature()) {
        // The time signature is not repeated at a line start; only its first measure records it.
        if (time->IsFirstMeasure(measure))
            addSignature(*time);
    }
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const TKindCode kind = chunk->GetKind();
        if (kind == MakeKind("clef")) {
            // The opening clef was already written above, so it is skipped here to avoid a second
            // record.
            if (chunk != startClef)
                addSignature(*chunk);
        } else if (kind == MakeKind("vert")) {
            // The static cast rests on the kind alone: a chunk of kind "vert" must be a
            // CVerticalEventChunk.
            const auto* event = static_cast<const CVerticalEventChunk*>(chunk);
            AddSymbol(*event, kind);
            // Each event is followed by its voices in slot order, and each stem by its own notes,
            // so a note belongs to the nearest stem record before it.
            for (int slot = 0; slot < kVoiceSlots; ++slot) {
                const CDurationChunk* voice = event->GetVoiceChunk(slot);
                if (!voice)
                    continue;
                if (voice->GetKind() == MakeKind("rest")) {
                    AddSymbol(*voice, MakeKind("rest"));
                    continue;
                }
                const auto* stem = dynamic_cast<const CStemChunk*>(voice);
                if (!stem)
                    continue;
                AddSymbol(*stem, MakeKind("stem"));
                for (const CNoteChunk* note : stem->GetNotes())
                    AddSymbol(*note, MakeKind("note"));
            }
        } else if (kind == MakeKind("dyn[") || kind == MakeKind("dyn]") || kind == MakeKind("al8[") ||
                   kind == MakeKind("al8]") || kind == MakeKind("cre[") || kind == MakeKind("cre]") ||
                   kind == MakeKind("acc[") || kind == MakeKind("acc]") || kind == MakeKind("slu[") ||
                   kind == MakeKind("slu]") || kind == MakeKind("tri[") || kind == MakeKind("tri]")) {
            // Opening and closing kinds share this path, each chunk being recorded where it stands
            // in the measure.
            AddSpan(*chunk, kind);
        } else if (kind == MakeKind("dyns") || kind == MakeKind("text") || kind == MakeKind("temp") ||
                   kind == MakeKind("temk") || kind == MakeKind("pedl") || kind == MakeKind("fing") ||
                   kind == MakeKind("brth")) {
            // Chunks of a kind not named in this chain leave no record.
            AddSymbol(*chunk, kind);
        }
    }
}

// Rebuilds the list for the selected staff and resets the cursor. With no staff selected, or a
// staff without measures, the list ends up empty.
void CNiffExportCollector::Collect() {
    m_records.clear();
    m_records.reserve(1000);
    m_cursor = -1;
    if (!m_staff || !m_painter)
        return;
    // The object must be set before the top line is read, and it has to stay set for the whole
    // walk, since BoxOf subtracts m_topLineY from positions resolved against it.
    m_painter->SetCurrentObject(m_staff);
    m_topLineY = m_painter->StaffPosToY(kTopLinePosition);
    const std::vector<CMeasure*>& measures = m_staff->GetMeasures();
    if (measures.empty())
        return;
    // This pass must finish before the measures are collected: a start anchor needs the span's
    // last piece, which can lie in a later measure.
    m_pieceBoxes.clear();
    for (const CMeasure* measure : measures) {
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* piece = dynamic_cast<const CAnchoredSpanPiece*>(chunk);
            TNiffRect box;
            std::int32_t x = 0;
            if (!piece || !piece->GetData() || !BoxOf(*piece, box, x))
                continue;
            const auto found = m_pieceBoxes.find(piece->GetData());
            // The first piece found fills both halves of the pair and later ones replace only the
            // second. A span with a single piece on the staff therefore has the same box for both
            // ends.
            if (found == m_pieceBoxes.end())
                m_pieceBoxes.emplace(piece->GetData(), std::make_pair(box, box));
            else
                found->second.second = box;
        }
    }
    // The first measure's opening barline leads the list at x 0; after that only closing barlines
    // are added, so a shared boundary appears once.
    AddBarline(measures.front()->GetBarline(true), 0);
    for (std::size_t i = 0; i < measures.size(); ++i) {
        const CMeasure& measure = *measures[i];
        CollectMeasure(measure, i == 0);
        // A measure closes where the next one begins, and the last at the staff's width. Measures
        // at 0, 400 and 900 on a staff 1500 wide give barlines at 0, 400, 900 and 1500.
        std::int32_t endX = 0;
        if (i + 1 < measures.size())
            endX = measures[i + 1]->GetLayoutX();
        else
            endX = m_staff->GetRightX() - m_staff->GetLeftX();
        AddBarline(measure.GetBarline(false), endX);
    }
}

// An index outside the list sets the cursor to -1, meaning before the first record, and returns
// that value.
int CNiffExportCollector::SetCursor(int i) {
    m_cursor = (i >= 0 && i < static_cast<int>(m_records.size())) ? i : -1;
    return m_cursor;
}

// Running off the end returns -1 and also rewinds. With three records the calls give 0, 1, 2, -1
// and then 0 again, so a loop must stop at -1.
int CNiffExportCollector::NextRecord() {
    return SetCursor(m_cursor + 1);
}

// The search begins just past after, so -1 starts at the first record and passing back the last
// result continues the search. Kind 0 matches any record. The cursor is not moved.
int CNiffExportCollector::FindNextRecord(TKindCode kind, int after) const {
    for (int i = std::max(after + 1, 0); i < static_cast<int>(m_records.size()); ++i) {
        if (kind == 0 || m_records[i].kind == kind)
            return i;
    }
    return -1;
}

// Returns 0 for a bad index, the value FindNextRecord takes as its wildcard, so check it before
// passing it on.
TKindCode CNiffExportCollector::RecordKind(int i) const {
    return (i >= 0 && i < static_cast<int>(m_records.size())) ? m_records[i].kind : 0;
}

// Null can mean a bad index or a barline record that has no object behind it.
const CScoreObject* CNiffExportCollector::RecordObject(int i) const {
    return (i >= 0 && i < static_cast<int>(m_records.size())) ? m_records[i].object : nullptr;
}

std::int32_t CNiffExportCollector::RecordX(int i, std::int32_t units) const {
    return (i >= 0 && i < static_cast<int>(m_records.size())) ? Convert(m_records[i].x, units) : 0;
}

TNiffRect CNiffExportCollector::RecordRect(int i, std::int32_t units) const {
    if (i < 0 || i >= static_cast<int>(m_records.size()))
        return {};
    const TNiffRect& b = m_records[i].box;
    return {Convert(b.left, units), Convert(b.top, units), Convert(b.right, units), Convert(b.bottom, units)};
}

// Index k runs from 0 to 3 along the arc, from its left end to its right end.
TNiffPoint CNiffExportCollector::RecordPoint(int i, int k, std::int32_t units) const {
    if (i < 0 || i >= static_cast<int>(m_records.size()) || k < 0 || k > 3)
        return {};
    const TNiffPoint& p = m_records[i].points[k];
    return {Convert(p.x, units), Convert(p.y, units)};
}

// Returns the first match in list order. Passing null finds the first barline that was recorded
// without an object.
int CNiffExportCollector::FindRecord(const CScoreObject* object) const {
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].object == object)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace corv
