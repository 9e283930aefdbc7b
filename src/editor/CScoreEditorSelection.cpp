// The score editor's hit testing and selection: the hover test that runs on every mouse move, rubber-band and
// range selections, and the edit commands on the selection (Copy, Cut, Delete, Paste).

#include "app/shell/CPaletteManager.h"
#include "base/COperationRecorder.h"
#include "editor/CScoreEditor.h"
#include "editor/CTextEditor.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CSelectionRect.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CLongChunk.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <span>
#include <utility>

namespace corv {

namespace {

// A bar's length in positions.
constexpr std::int32_t kBarLength = 0x8000;

// A staff step as the layout boxes keep it: 256 positions per step, with the staff flags.
std::int64_t StepToPosition(std::int32_t step) {
    // Only the low 24 bits of the step are kept, and the shift is done unsigned, so a negative
    // step is well defined: step 3 gives 768, step -1 gives 4294967040.
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(step) & 0xFFFFFFU) << 8);
}

// A chord cannot leave its event while it is beamed: the beams of the measure's chords that go (the selected ones,
// or all in a measure selected as a whole) are deleted first, in the same undo step. Deleting a beam takes its
// pieces out of the measures, so this runs before the measure's chunks are listed. The chords of such a beam that
// stay lose it with the others.
bool DeleteBeamsOfDeletedChords(const CMeasure& measure, bool whole, COperationRecorder& recorder) {
    // Chords under one beam each lead to the same object, so the list keeps every beam once and it
    // is deleted once.
    std::vector<CBeamChunkData*> beams;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        for (int slot = 0; event != nullptr && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* voice = event->GetVoiceChunk(slot);
            // A voice whose beam is not a CBeamChunkData yields null here and is passed over.
            auto* beam = voice != nullptr && (whole || voice->IsSelected())
                             ? dynamic_cast<CBeamChunkData*>(voice->GetBeam())
                             : nullptr;
            if (beam != nullptr && std::find(beams.begin(), beams.end(), beam) == beams.end())
                beams.push_back(beam);
        }
    }
    bool done = true;
    // The deletion stands to the left of &&, so the remaining beams are still deleted after one
    // has failed.
    for (CBeamChunkData* beam : beams)
        done = beam->DeleteWithUndo(&recorder) && done;
    return done;
}

// A selected piece or end of a spanning marking stands for the whole marking, which goes with its ends and pieces
// through its own undoable deletion. Deleting one piece or end alone would leave a marking without its ends, so
// these go before the measures' chunks are listed, and the walk over the chunks passes pieces and ends by.
bool DeleteSelectedMarkings(const CSystemManager& manager, COperationRecorder& recorder) {
    // Markings are noted by staff and id rather than by pointer, since a pointer could be stale by
    // the time its turn comes.
    std::vector<std::pair<CStaff*, TObjectId>> markings;
    for (int s = 0; s < manager.GetSystemCount(); ++s) {
        const CSystem* system = manager.GetSystem(s);
        for (int m = 0; m < system->GetMeasureCount(); ++m) {
            const CMeasure* measure = system->GetMeasure(m);
            // A missing measure is treated as one with no chunks.
            for (const CMeasureChunk* chunk :
                 measure != nullptr ? measure->GetChunks() : std::span<CMeasureChunk* const>{}) {
                if (!chunk->IsSelected())
                    continue;
                // Stays null for a selected chunk that is neither a piece nor an end, and for such
                // a chunk no marking is noted.
                const CLongChunkData* data = nullptr;
                if (const auto* piece = dynamic_cast<const CLongChunk*>(chunk))
                    data = piece->GetData();
                else if (const auto* end = dynamic_cast<const CLongChunkEnd*>(chunk))
                    data = end->GetData();
                const std::pair<CStaff*, TObjectId> marking{data != nullptr ? data->GetStaff() : nullptr,
                                                            data != nullptr ? data->GetId() : 0};
                if (marking.first != nullptr && std::find(markings.begin(), markings.end(), marking) == markings.end())
                    markings.push_back(marking);
            }
        }
    }
    bool done = true;
    // Found again by id: deleting one marking may take another along (a beam its tuplet).
    for (const auto& [staff, id] : markings) {
        for (CLongChunkData* data : staff->GetSpanningData()) {
            if (data->GetId() != id)
                continue;
            // A marking that is found but is not a CAnchoredSpanData makes the result false. One
            // that is no longer in the staff's list has gone with an earlier deletion and does not
            // count as a failure.
            auto* anchored = dynamic_cast<CAnchoredSpanData*>(data);
            done = anchored != nullptr && anchored->DeleteWithUndo(&recorder) && done;
            // The deletion may have changed the list being walked, so the loop must not continue
            // after it.
            break;
        }
    }
    return done;
}

}  // namespace

// --- hover ----------------------------------------------------------------------------------------------------

void CScoreEditor::DropHitBox() {
    if (m_hitBox == nullptr)
        return;
    // The highlight is removed while m_hitBox still names the box; after the reset nothing here
    // would know which one to restore.
    HighlightBox(m_hitBox, false);
    m_hitBox = nullptr;
}

// Returns whether the current staff changed; a change of the hit box alone returns false. With
// nearest, the closest staff on the current page is taken; without it, the point must hit a staff
// on one of the part's pages.
bool CScoreEditor::UpdateHover(CPoint point, bool nearest, bool ctrl) {
    if (m_host.IsPageImageMode())
        return false;
    EnsureInSync();
    if (m_page == nullptr)
        return false;
    // During controller editing the staff under the pointer is still followed, but symbols are not
    // tested for a hit.
    const bool hitTesting = !IsControllerEditing();
    CStaffLayout* before = m_staff;
    // A locked staff remains current wherever the pointer goes, and the hit test below still runs
    // against it.
    if (!IsStaffLocked()) {
        CSystemLayout* line = nullptr;
        CStaffLayout* entry = nullptr;
        if (nearest) {
            const CPoint at = ToPagePoint(point);
            entry = m_page->FindNearestLine(at.x, at.y, &line);
        } else if (m_part != nullptr) {
            // The part's pages in turn: a staff under the point on another page of the part than the current one
            // is found there, and that page becomes the current one.
            const TViewPoint view = MakeViewPoint(point);
            CScorePage* page = nullptr;
            entry = m_part->HitTestPages(m_painter, view.docX, view.docY, &line, &page);
            if (entry != nullptr && page != m_page) {
                m_page = page;
                m_pageIndex = m_score.GetPageIndex(page);
            }
        }
        // If no staff was found the previous one stays current. The line index is looked up in
        // m_page, so a page switch has to happen before this.
        if (entry != nullptr) {
            m_line = line;
            m_staff = entry;
            m_lineIndex = m_page->IndexOfLine(line);
            m_staffIndex = line->IndexOfStaff(entry);
        }
    }
    // The old hit box was found on the previous staff, so its highlight must not outlive the
    // change.
    if (m_staff != before)
        DropHitBox();
    // Converted after the staff search, which may have made another page the current one.
    const CPoint at = ToPagePoint(point);
    if (m_staff != nullptr && hitTesting) {
        const std::uint32_t filter = EditMode() & kHoverFilter;
        const int tool = SelectedTool();
        // Boxes are compared relative to the staff: x counts from its left edge and the height is
        // a step position. With the left edge at 100, a point at 700 is tested as 600.
        const std::int64_t x = std::int64_t{at.x} - m_staff->GetLeftX();
        const std::int64_t position = StepToPosition(m_staff->YToStep(at.y));
        CLayoutBoxPool& pool = m_score.GetLayoutBoxPool();
        CLayoutBox* found = nullptr;
        // Barlines come second, so a symbol lying over a barline wins. Within a list the first
        // matching box is taken.
        for (const std::vector<int>* list : {&m_staff->GetLayoutBoxIndices(), &m_staff->GetBarlineBoxIndices()}) {
            for (const int index : *list) {
                CLayoutBox& box = pool[index];
                if (!box.IsFree() && x >= box.GetX1() && x <= box.GetX2() && position >= box.GetY1() &&
                    position <= box.GetY2() && box.MatchesFilter(static_cast<int>(filter), tool, ctrl ? 1 : 0)) {
                    found = &box;
                    break;
                }
            }
            if (found != nullptr)
                break;
        }
        // Highlights change only when the hit does, so moving the pointer within one box does no
        // work here.
        if (found != nullptr && found != m_hitBox) {
            DropHitBox();
            m_hitBox = found;
            HighlightBox(m_hitBox, true);
        } else if (found == nullptr && m_hitBox != nullptr &&
                   // With the Cluster tool the hit box stays while the pointer leaves it, so that clusters are
                   // built beside a chord.
                   !((EditMode() & kModeInsert) != 0 && m_host.GetPaletteManager().IsToolSelected(kToolCluster))) {
            DropHitBox();
        }
    }
    return m_staff != before;
}

// --- selection ------------------------------------------------------------------------------------------------

void CScoreEditor::ClearPartMarks() {
    // Selection marks and highlights are cleared separately; this takes the marks off each system,
    // ClearPartHighlights does the other half.
    if (m_part == nullptr)
        return;
    const CSystemManager* manager = m_part->GetSystemManager();
    for (int i = 0; manager != nullptr && i < manager->GetSystemCount(); ++i)
        manager->GetSystem(i)->DeselectAll();
}

void CScoreEditor::ClearPartHighlights() {
    if (m_part != nullptr)
        m_part->UnhighlightAll();
}

CRect CScoreEditor::BandRect() const {
    // Without a rubber band the rectangle is empty. Otherwise the corners follow the drag from
    // start to end, so left may be greater than right and top greater than bottom.
    if (m_rubberBand == nullptr)
        return {};
    const TViewPoint start = m_rubberBand->GetStart();
    const TViewPoint end = m_rubberBand->GetEnd();
    return {start.docX, start.docY, end.docX, end.docY};
}

// No rectangle is passed to the search, only the list, so the caller sets the list's area first.
void CScoreEditor::CollectBoxesInRect(CHitList& list, std::uint32_t mode, int tool, bool ctrl) {
    if (m_part == nullptr)
        return;
    m_part->SelectInPages(list, m_painter, static_cast<int>(mode & kSelectFilter), tool, ctrl ? 1 : 0);
}

void CScoreEditor::CollectStaffBoxesInRect(CHitList& list, std::uint32_t mode, int tool) {
    if (m_staff == nullptr)
        return;
    const CRect band = list.GetArea();
    // A negative page index is treated as 0, and a page the painter does not have gets the origin
    // 0, 0.
    const auto index = static_cast<std::size_t>(std::max(m_pageIndex, 0));
    const CPoint origin = index < m_painter.Pages().size() ? m_painter.GetPageOrigin(index) : CPoint{};
    const CStaffLayout& entry = *m_staff;
    // Takes the band from document to staff coordinates and orders its ends. A drag from 500 back
    // to 200, on a page at 50 with the staff's left edge at 100, gives 50 to 350.
    const std::int64_t x1 = std::int64_t{std::min(band.left, band.right)} - origin.x - entry.GetLeftX();
    const std::int64_t x2 = std::int64_t{std::max(band.left, band.right)} - origin.x - entry.GetLeftX();
    const std::int64_t p1 = StepToPosition(entry.YToStep(band.top - origin.y));
    const std::int64_t p2 = StepToPosition(entry.YToStep(band.bottom - origin.y));
    CLayoutBoxPool& pool = m_score.GetLayoutBoxPool();
    for (const int each : entry.GetLayoutBoxIndices()) {
        CLayoutBox& box = pool[each];
        if (box.IsFree())
            continue;
        // The band must enclose the whole box; touching it is not enough. The two heights are
        // ordered here because the drag may have gone upwards.
        const bool inside = box.GetX1() >= x1 && box.GetX2() <= x2 && box.GetY1() >= std::min(p1, p2) &&
                            box.GetY2() <= std::max(p1, p2);
        if (inside && box.MatchesFilter(static_cast<int>(mode & kSelectFilter), tool, 0)) {
            // An object can own several boxes, so it is added only if the list does not hold it
            // yet.
            if (CScoreObject* owner = &box.GetOwner()->GetLayoutObject(); !list.ContainsCandidate(owner))
                list.AddCandidate(owner);
        } else {
            // Takes the highlight off symbols that a shrinking band has left behind.
            box.UnhighlightOwner();
        }
    }
}

void CScoreEditor::CollectMeasuresInRect(CHitList& list) {
    if (m_part == nullptr)
        return;
    const CRect band = list.GetArea();
    std::vector<CMeasure*> measures;
    for (int p = 0; p < m_part->GetPageCount(); ++p) {
        const CScorePage* page = m_part->GetPage(p);
        // The painter numbers its pages across the score, the loop across the part, so the index
        // is translated before the origin is read.
        const CPoint origin = m_painter.GetPageOrigin(static_cast<std::size_t>(m_score.GetPageIndex(page)));
        page->CollectMeasuresInRect(band.left - origin.x, band.top - origin.y, band.right - origin.x,
                                    band.bottom - origin.y, measures);
    }
    for (CMeasure* measure : measures)
        if (!list.ContainsMeasure(measure))
            list.AddMeasure(measure);
    // Done once, after the pages have all delivered their measures, so that the expansion sees the
    // complete set.
    list.ExpandToMeasureBlock(*m_part->GetSystemManager());
}

void CScoreEditor::ApplySelection() {
    if (m_selection == nullptr)
        return;
    m_selection->SetArea(BandRect());
    // Hits are read only after this filtering, so the loop below marks just what it leaves in the
    // list.
    m_selection->FilterHits();
    // The marks are set on the symbols themselves. DeleteSelectedSymbols goes by these marks and
    // never looks at the list.
    for (CChunk* hit : m_selection->Hits())
        hit->Select();
    for (CMeasure* measure : m_selection->Measures()) {
        // This mark makes a deletion treat the measure as selected whole, with all its notes and
        // rests.
        measure->SelectMeasure();
        measure->HighlightMeasure();
    }
}

void CScoreEditor::SelectInRect(bool filtered, bool measures) {
    EnsureInSync();
    // The old marks must go before the new ones are set, or symbols outside the new band would
    // stay selected and be deleted with it.
    if (m_selection != nullptr) {
        ClearPartMarks();
        m_selection->ClearCandidates();
    }
    // A list already under construction is taken over as it is; filtered and measures then have no
    // effect.
    if (m_building == nullptr) {
        auto list = std::make_unique<CHitList>();
        list->AttachSelection(m_rubberBand.get());
        list->SetArea(BandRect());
        if (filtered)
            CollectBoxesInRect(*list, EditMode(), SelectedTool(), false);
        if (measures)
            CollectMeasuresInRect(*list);
        // An empty list is dropped, so m_selection becomes null, which the edit commands read as
        // "nothing selected".
        if (!list->IsEmpty())
            m_building = std::move(list);
    }
    // The move frees the old selection and leaves m_building null for the next gesture.
    m_selection = std::move(m_building);
    ApplySelection();
    m_host.Invalidate(nullptr);
}

// Takes ownership of the list, which must not be null. The area of the old selection is carried
// over, because lists gathered by bar range come without a rectangle. An empty list ends up as no
// selection at all.
void CScoreEditor::ReplaceSelection(std::unique_ptr<CHitList> list) {
    const CRect area = m_selection != nullptr ? m_selection->GetArea() : CRect{};
    if (m_selection != nullptr)
        m_selection->ClearCandidates();
    m_selection = list->IsEmpty() ? nullptr : std::move(list);
    if (m_selection != nullptr)
        m_selection->SetArea(area);
}

void CScoreEditor::SelectSystems(int first, int last, int staff) {
    EnsureInSync();
    if (m_part == nullptr)
        return;
    auto list = std::make_unique<CHitList>();
    // Serves only to gather the measures. The selection receives their chunks but not the measures
    // themselves, so bars without chunks leave no trace in it.
    auto measures = std::make_unique<CHitList>();
    m_part->CollectMeasuresInRange(*measures, first, last, staff);
    for (CMeasure* measure : measures->Measures()) {
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            list->AddCandidate(chunk);
            list->AddObject(chunk);
        }
    }
    ReplaceSelection(std::move(list));
}

void CScoreEditor::SelectRange(int first, int last, int staff) {
    EnsureInSync();
    if (m_part == nullptr)
        return;
    auto list = std::make_unique<CHitList>();
    // Unlike SelectSystems, this keeps the measures in the list, and it also selects and
    // highlights what they contain.
    m_part->CollectMeasuresInRange(*list, first, last, staff);
    list->SelectAll();
    list->HighlightAll(*this, true);
    ReplaceSelection(std::move(list));
}

void CScoreEditor::RefreshSelection() {
    EnsureInSync();
    if (m_part == nullptr)
        return;
    auto list = std::make_unique<CHitList>();
    // The list is built anew from what the part reports as selected, so it replaces one that no
    // longer matches the score.
    m_part->CollectSelection(*list);
    ReplaceSelection(std::move(list));
}

void CScoreEditor::SelectPart(int first, int last) {
    EnsureInSync();
    // Dropped before SelectRange, so ReplaceSelection finds no old area to carry over. The range
    // then applies to the current staff only.
    m_selection.reset();
    ClearPartMarks();
    ClearPartHighlights();
    m_score.UnhighlightAll();
    SelectRange(first, last, m_staffIndex);
}

void CScoreEditor::SelectAllOnPage() {
    EnsureInSync();
    // Changes only the area of an existing selection; no symbol is added. A page index of -1
    // becomes the largest std::size_t in the cast and fails the comparison.
    if (m_selection != nullptr && static_cast<std::size_t>(m_pageIndex) < m_painter.Pages().size())
        m_selection->SetArea(m_painter.Pages()[static_cast<std::size_t>(m_pageIndex)].rect);
}

void CScoreEditor::ClearSelection(bool drop) {
    // Without drop only the rubber band and the drag end, and the selected symbols stay selected.
    // With drop the lists, marks and highlights go too.
    if (drop) {
        m_building.reset();
        ClearPartMarks();
        m_selection.reset();
        ClearPartHighlights();
    }
    m_rubberBand.reset();
    m_bandShown = false;
    m_dragState = kDragNone;
    m_cursor->firstCountdown = 1;
    m_host.Invalidate(nullptr);
}

std::unique_ptr<CHitList> CScoreEditor::GetSelectionCopy() const {
    if (m_selection == nullptr)
        return nullptr;
    // The caller owns the new list, but its entries are the same objects as in the selection, so
    // it is of use only while those objects exist.
    auto copy = std::make_unique<CHitList>();
    copy->SetArea(m_selection->GetArea());
    for (CScoreObject* candidate : m_selection->Candidates())
        copy->AddCandidate(candidate);
    for (CChunk* hit : m_selection->Hits())
        copy->AddObject(hit);
    for (CMeasure* measure : m_selection->Measures())
        copy->AddMeasure(measure);
    return copy;
}

CHitList* CScoreEditor::SelectForTranspose(int first, int last, int staff) {
    // Gives a selection of symbols first. Without a part it returns early, and the selection from
    // before is handed back unchanged.
    SelectSystems(first, last, staff);
    if (m_part == nullptr)
        return m_selection.get();
    // The transposition also needs the bars without symbols: their key signatures change too.
    auto measures = std::make_unique<CHitList>();
    m_part->CollectMeasuresInRange(*measures, first, last, staff);
    // When no bar in the range has a symbol, the call above left no selection, so one is made here
    // to hold the measures.
    if (m_selection == nullptr && !measures->Measures().empty())
        m_selection = std::make_unique<CHitList>();
    if (m_selection != nullptr)
        for (CMeasure* measure : measures->Measures())
            m_selection->AddMeasure(measure);
    // The list still belongs to the editor; the pointer ends with the next change of the
    // selection.
    return m_selection.get();
}

// --- edit commands --------------------------------------------------------------------------------------------

bool CScoreEditor::CopySelectionToClipboard() {
    if (m_selection == nullptr)
        return false;
    m_selection->FilterHits();
    // The clipboard takes symbols from one part only. With marks in no part or in several, it
    // keeps its former content and the result is false.
    if (CScoreClipboard::CountMarkedParts(m_score) != 1)
        return false;
    auto* part = dynamic_cast<CPart*>(&m_score.GetFirstMarkedPart()->GetPartObject());
    if (part == nullptr)
        return false;
    m_host.GetScoreClipboard().CopySelection(*part, true, true);
    return true;
}

void CScoreEditor::Copy() {
    // While a text is being edited, Copy belongs to it and the score's selection is left alone.
    if (m_textEditor != nullptr) {
        m_textEditor->Copy();
        return;
    }
    EnsureInSync();
    if (m_selection != nullptr) {
        // The result is not looked at: the area is copied as a picture even when the symbols could
        // not be taken.
        CopySelectionToClipboard();
        // Copied out because ClearSelection destroys the list that holds it. Its corners are
        // scaled one by one for the bitmap.
        const CRect area = m_selection->GetArea();
        CopyAreaAsBitmap({m_painter.Scale(area.left), m_painter.Scale(area.top), m_painter.Scale(area.right),
                          m_painter.Scale(area.bottom)});
        ClearSelection(true);
    }
    RefreshView();
}

// Works through all parts by the marks on the symbols, within an undo step the caller has opened.
// A refusal or failure makes the result false but does not stop the walk.
bool CScoreEditor::DeleteSelectedSymbols() {
    bool done = true;
    for (int p = 0; p < m_score.GetPartCount(); ++p) {
        auto* part = dynamic_cast<CPart*>(&m_score.GetPart(p)->GetPartObject());
        const CSystemManager* manager = part != nullptr ? part->GetSystemManager() : nullptr;
        if (manager != nullptr)
            done = DeleteSelectedMarkings(*manager, m_recorder) && done;
        for (int s = 0; manager != nullptr && s < manager->GetSystemCount(); ++s) {
            const CSystem* system = manager->GetSystem(s);
            for (int m = 0; m < system->GetMeasureCount(); ++m) {
                CMeasure* measure = system->GetMeasure(m);
                if (measure == nullptr)
                    continue;
                // A measure selected as a whole gives all its notes and rests; its clef, key and time stay,
                // as the bars after it depend on them.
                const bool whole = measure->IsMeasureSelected();
                done = DeleteBeamsOfDeletedChords(*measure, whole, m_recorder) && done;
                // A copy: deleting takes chunks out of the measure's list.
                const std::vector<CMeasureChunk*> chunks(measure->GetChunks().begin(), measure->GetChunks().end());
                for (CMeasureChunk* chunk : chunks) {
                    if (chunk->IsSpanPiece() || chunk->IsSpanAnchor())
                        continue;
                    auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
                    if (event == nullptr) {
                        // In a measure selected as a whole, a chunk that is not an event still
                        // needs its own mark to be deleted; this is how clef, key and time
                        // survive.
                        if (chunk->IsSelected())
                            done = chunk->Delete(&m_recorder) && done;
                        continue;
                    }
                    // Marks every voice of the event, so that the deletion below, which goes by
                    // marks, takes all of them.
                    for (int slot = 0; whole && slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                        if (CDurationChunk* voice = event->GetVoiceChunk(slot))
                            voice->Select();
                    if (event->IsAnySelected())
                        done =
                            event->DeleteSelectedWithUndo(&m_recorder) != CVerticalEventChunk::kDeleteRefused && done;
                }
            }
        }
    }
    return done;
}

void CScoreEditor::DeleteSelection() {
    EnsureInSync();
    if (m_selection == nullptr)
        return;
    // One step covers all parts, markings and beams, so a single undo brings everything back.
    m_recorder.Begin(kUndoDeleteSelection);
    DeleteSelectedSymbols();
    m_recorder.End();
    // SelectInRect would otherwise take this list over instead of collecting anew.
    m_building.reset();
    // Collects again from the rubber band, so that the selection no longer refers to symbols that
    // were just deleted. Without a band the area is empty.
    SelectInRect(true, true);
    // The deletion changed what the pages hold, so they are laid out again before the editor syncs
    // and redraws.
    m_score.Repaginate();
    EnsureInSync();
    RefreshView();
}

void CScoreEditor::Cut() {
    if (m_textEditor != nullptr) {
        // Only the text's own selection is cut; without one nothing changes, the score's selection included.
        if (m_textEditor->HasSelection()) {
            m_textEditor->Cut();
            m_host.Invalidate(nullptr);
        }
        return;
    }
    EnsureInSync();
    if (m_selection == nullptr)
        return;
    // Must come first: the copy finds its part by the marks in the score, and those go with the
    // deleted symbols.
    CopySelectionToClipboard();
    DeleteSelection();
}

void CScoreEditor::PasteAtSymbol(CScoreObject* symbol, bool replace) {
    if (IsPagePreview() || symbol == nullptr)
        return;
    EnsureInSync();
    CScoreClipboard& clipboard = m_host.GetScoreClipboard();
    if (!clipboard.HasContent())
        return;
    if (auto* barline = dynamic_cast<CBarlineChunk*>(symbol)) {
        const CSystem* right = barline->GetRightSystem();
        const CSystem* left = barline->GetLeftSystem();
        const CSystem* system = right != nullptr ? right : left;
        if (system == nullptr || m_part == nullptr)
            return;
        // The paste goes in at the system right of the barline. At the end of a line of systems
        // only the left one exists, so with its index 4 the paste goes in at 5.
        const int index = right != nullptr ? right->GetIndex() : left->GetIndex() + 1;
        // No undo step is opened on this path; the recorder is passed on to the clipboard.
        clipboard.PasteAtBarline(*m_part->GetSystemManager(), index, m_recorder, replace ? 1 : 0);
    } else {
        // A single voice stands for the event it belongs to, so pasting on a note or on its event
        // has the same target.
        auto* event = dynamic_cast<CVerticalEventChunk*>(symbol);
        if (event == nullptr)
            if (auto* chunk = dynamic_cast<CDurationChunk*>(symbol))
                event = chunk->GetVerticalEvent();
        auto* measure = event != nullptr ? dynamic_cast<CMeasure*>(event->GetMeasure()) : nullptr;
        // Checked before Begin, so that leaving here never leaves an undo step open.
        if (measure == nullptr)
            return;
        m_recorder.Begin(kUndoPaste);
        // The cleanup belongs to the same undo step and is skipped when nothing was pasted.
        if (clipboard.PasteAtVerticalEvent(*measure, event->GetPosition(), m_recorder, replace ? 1 : 0))
            measure->GetSystemManager()->AfterPasteCleanup();
        m_recorder.End();
        // Comes after End, once the pasted content is in place, and before the layout is renewed.
        m_score.RelinkSignatures();
    }
    AfterPaste();
}

void CScoreEditor::PasteAtPoint(int x, bool replace) {
    if (IsPagePreview())
        return;
    EnsureInSync();
    CScoreClipboard& clipboard = m_host.GetScoreClipboard();
    if (m_staff == nullptr || !clipboard.HasContent())
        return;
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    // A point outside the measures of the current staff pastes nothing.
    if (!m_staff->FindMeasureAt(x, measure, offset, false) || measure == nullptr)
        return;
    // At least 1, because the width is the divisor below.
    const std::int32_t width = std::max(1, measure->GetSystemWidth());
    // Turns the offset into a position within the bar: 150 in a measure 600 wide gives 150 * 32768
    // / 600 = 8192, a quarter of the bar. The product is 64-bit because an offset of 100000 would
    // already overflow 32 bits, and the clamp keeps the result between the bar's start and end.
    const auto position =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{offset} * kBarLength / width, 0, kBarLength));
    m_recorder.Begin(kUndoPaste);
    if (clipboard.PasteAtVerticalEvent(*measure, position, m_recorder, replace ? 1 : 0))
        measure->GetSystemManager()->AfterPasteCleanup();
    m_recorder.End();
    AfterPaste();
}

// Both paste commands end here. The pagination is requested before the sync, and the view is
// refreshed last so that it draws the synced layout.
void CScoreEditor::AfterPaste() {
    if (m_part != nullptr) {
        m_part->RequestRepaginate();
        m_part->RequestRepaginate();
    }
    EnsureInSync();
    RefreshView();
}

}  // namespace corv
