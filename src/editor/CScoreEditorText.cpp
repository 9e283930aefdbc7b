// Text and lyric entry: opening an in-place text editor over a new text, a text symbol or a lyric syllable,
// routing keys and characters to it, the lyric keys that move from syllable to syllable and verse to verse,
// and storing the typed text as one undoable step.

#include "editor/CScoreEditor.h"

#include "app/shell/CPaletteManager.h"
#include "base/COperationRecorder.h"
#include "editor/CTextEditor.h"
#include "editor/CTextStylesEditor.h"
#include "editor/IScoreCommandDialogs.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/StaffPosition.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "symbols/CLyricItem.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

#include <algorithm>

namespace corv {
namespace {

// Positions in a bar run from 0 at its start to 0x8000 at its end, so the middle is 0x4000.
constexpr std::int32_t kBarLength = 0x8000;
// A lyric line is two staff spaces high, in staff positions.
constexpr std::int32_t kLyricLineHeight = 4 * 256;
// The style index OpenLyricEditor gives to the text of a syllable.
constexpr int kLyricStyle = 1;
constexpr int kKeyEscape = 0x1B;

// The page y of a staff position on the row (its fraction of a step counted too).
std::int32_t PositionToPageY(const CStaffLayout& entry, std::int32_t position) {
    // The whole step goes through StepToY, then the fraction is taken off, as y grows downwards
    // and positions upwards. A step has 256 parts and a space two steps, hence 512: fraction 128
    // with a space of 100 lifts y by 25.
    const std::int32_t step = (position >> kStaffPositionShift) & kStepMask;
    const std::int32_t fraction = position & kPositionFractionMask;
    return entry.StepToY(step) - static_cast<std::int32_t>(std::int64_t{fraction} * entry.GetStaffSpace() / 512);
}

// The staff position (own staff) at a page y of the row.
std::uint32_t PageYToPosition(const CStaffLayout& entry, std::int32_t y) {
    // At least 1, because the next line divides by it.
    const std::int32_t space = std::max(entry.GetStaffSpace(), 1);
    const std::int64_t below = (std::int64_t{y} - entry.GetTopY()) * 512 / space;
    // The reverse of PositionToPageY. With top step 40, a space of 100 and y 50 units below the
    // top, `below` is 256 and the position is 40 * 256 - 256 = 9984, which is step 39.
    const std::int64_t position = std::int64_t{entry.GetTopStep()} * 256 - below;
    // Clamped to 24 bits before the flag is added, so that a y far off the staff cannot spill into
    // the flag bits.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, 0xFFFFFF)) | kPositionOwnStaff;
}

// The symbol's own box (for a vertical event its column rather than its lyrics); null when it is not laid out.
CLayoutBox* FirstBox(CScore& score, const CScoreObject* symbol) {
    const auto* chunk = dynamic_cast<const CChunk*>(symbol);
    if (chunk == nullptr)
        return nullptr;
    // Kept as a fallback: the first lyric box is returned only if the symbol has no other box in
    // use.
    CLayoutBox* lyric = nullptr;
    for (int index : chunk->GetLayoutBoxes()) {
        CLayoutBox& box = score.GetLayoutBoxPool()[index];
        // Pool entries are reused, so a box marked free no longer belongs to a symbol's layout.
        if (box.IsFree())
            continue;
        if ((box.GetFlags() & kLayoutBoxLyricList) == 0)
            return &box;
        lyric = lyric != nullptr ? lyric : &box;
    }
    return lyric;
}

// The text's size, which its layout box takes, measured as the view draws it.
void MeasureText(IScoreEditorHost& host, CScore& score, CTextChunk& text) {
    // When the host has no client device, a recording context stands in, so the text gets a size
    // either way.
    std::unique_ptr<CDeviceContext> device = host.GetClippedClientDC();
    CRecordingDeviceContext fallback;
    text.Measure(device != nullptr ? *device : fallback, score.GetTextStyles().Styles());
}

bool IsLyricKind(int kind) {
    // The verse kinds are consecutive, so kind - kTextEntryFirstVerse gives a verse number that
    // starts at 0.
    return kind >= CScoreEditor::kTextEntryFirstVerse && kind <= CScoreEditor::kTextEntryLastVerse;
}

}  // namespace

// --- opening ---------------------------------------------------------------------------------------------------

void CScoreEditor::OpenNewTextEditor(CPoint point, int kind) {
    CommitTextEdit(true);
    UpdateHover(point, true, false);
    EnsureInSync();
    m_textKind = kind;
    m_textSymbol = nullptr;
    m_textEditor = std::make_unique<CTextEditor>(point.x, point.y, GetZoom(), m_host, m_score.GetTextStyles().Styles());
    m_host.Invalidate(nullptr);
}

// Opens the editor over an existing text. The result says whether the click falls inside the
// editor's box, not whether an editor was opened.
bool CScoreEditor::EditTextSymbol(CPoint point, CLayoutBox* box, int kind) {
    auto* text = box != nullptr && box->GetOwner() != nullptr
                     ? dynamic_cast<CTextChunk*>(&box->GetOwner()->GetLayoutObject())
                     : nullptr;
    auto* entry = box != nullptr ? dynamic_cast<CStaffLayout*>(box->GetLayoutItem()) : nullptr;
    if (text == nullptr || entry == nullptr)
        return false;
    CommitTextEdit(true);
    SetCurrentFromBox(box);
    m_textKind = kind;
    m_textSymbol = text;
    // The mark stays on the symbol until CommitTextEdit clears it, so the entry must end there.
    text->SetBeingEdited(true);
    // The editor works in view coordinates: page origin, row edge and box offset are added up in
    // page units and then scaled. The box's vertical value is a staff position and has to be
    // converted first.
    const CPoint origin = GetCurrentPageOrigin(false);
    const int x = m_painter.Scale(origin.x + entry->GetLeftX() + box->GetX1());
    const int y = m_painter.Scale(origin.y + PositionToPageY(*entry, box->GetY2()));
    m_textEditor = std::make_unique<CTextEditor>(x, y, GetZoom(), m_host, m_score.GetTextStyles().Styles());
    m_textEditor->SetTextData(text->GetTextData());
    // One drawing fixes the box the caret is placed in.
    if (std::unique_ptr<CDeviceContext> dc = m_host.GetClippedClientDC())
        m_textEditor->Draw(*dc, true);
    m_host.Invalidate(nullptr);
    return m_textEditor->HitTest(point, true);
}

// Opens the entry for one verse of one event. Without an event, a staff row or a verse kind it
// does nothing, and an entry already open then stays open.
void CScoreEditor::OpenLyricEditor(CLayoutBox* eventBox, int kind) {
    EnsureInSync();
    auto* event = eventBox != nullptr && eventBox->GetOwner() != nullptr
                      ? dynamic_cast<CVerticalEventChunk*>(&eventBox->GetOwner()->GetLayoutObject())
                      : nullptr;
    auto* entry = eventBox != nullptr ? dynamic_cast<CStaffLayout*>(eventBox->GetLayoutItem()) : nullptr;
    if (event == nullptr || entry == nullptr || !IsLyricKind(kind))
        return;
    // Stored without repaginating, because eventBox is used straight afterwards.
    if (m_textEditor != nullptr)
        CommitTextEdit(false);
    SetCurrentFromBox(eventBox);
    m_textKind = kind;
    const int verse = kind - kTextEntryFirstVerse;
    const CPoint origin = GetCurrentPageOrigin(false);
    // Positions fall going down the page, so each verse lies one line height lower: verse 2 sits 2
    // * 1024 = 2048 below the baseline.
    const std::int32_t position = entry->GetLyricBaseline() - verse * kLyricLineHeight;
    // A lyric box keeps the event's x as its value; the event's column reaches one unit left of it.
    const std::int32_t eventX =
        (eventBox->GetFlags() & kLayoutBoxLyricList) != 0 ? eventBox->GetValue() : eventBox->GetX1() + 1;
    const int x = m_painter.Scale(origin.x + entry->GetLeftX() + eventX);
    const int y = m_painter.Scale(origin.y + PositionToPageY(*entry, position));
    const CLyricItem item = event->GetLyric(verse);
    m_textSymbol = event;
    m_textEditor = std::make_unique<CTextEditor>(x, y, GetZoom(), m_host, m_score.GetTextStyles().Styles());
    m_textEditor->SetTextData(CTextData({item.GetText()}, kLyricStyle));
    // The syllable's separator travels with the editor, so a change to the text alone writes the
    // same separator back.
    m_textEditor->SetSeparator(item.GetSeparator());
    m_host.Invalidate(nullptr);
}

// Handles a click with the text or lyric tool. It returns true for both tools even if nothing
// opens, as with a lyric click that misses every event, and false for other tools.
bool CScoreEditor::InsertTextAt(CPoint point) {
    const int tool = SelectedTool();
    if (tool != kTextTool && tool != kLyricTool)
        return false;
    if (tool == kTextTool) {
        if (m_hitBox != nullptr && m_hitBox->GetOwner() != nullptr &&
            dynamic_cast<CTextChunk*>(&m_hitBox->GetOwner()->GetLayoutObject()) != nullptr)
            EditTextSymbol(point, m_hitBox, kTextEntrySymbol);
        else
            OpenNewTextEditor(point, kTextEntryNew);
        return true;
    }
    if (m_hitBox != nullptr && m_hitBox->GetOwner() != nullptr &&
        dynamic_cast<CVerticalEventChunk*>(&m_hitBox->GetOwner()->GetLayoutObject()) != nullptr)
        OpenLyricEditor(m_hitBox, kTextEntryFirstVerse);
    return true;
}

// --- ending ----------------------------------------------------------------------------------------------------

int CScoreEditor::CommitTextEdit(bool repaginate) {
    if (m_textEditor == nullptr)
        return 0;
    // The editor is taken out of the member and the entry's state reset before anything is stored,
    // so code called from here finds no open entry.
    std::unique_ptr<CTextEditor> editor = std::move(m_textEditor);
    const int kind = m_textKind;
    CScoreObject* symbol = m_textSymbol;
    m_textKind = kTextEntryNone;
    m_textSymbol = nullptr;
    m_host.StopTimer(IScoreEditorHost::kTimerCaret);
    bool changed = false;
    if (kind == kTextEntryNew) {
        // The text goes where the editor's box now stands, with its top left corner turned back
        // into page coordinates.
        const CPoint at = ToPagePoint({editor->GetBox().left, editor->GetBox().top});
        // A new entry left empty, or one with no current staff, is dropped without an undo step.
        if (!editor->GetTextData().IsEmpty() && m_staff != nullptr) {
            InsertText(at.x, PageYToPosition(*m_staff, at.y), editor->GetTextData());
            changed = true;
        }
    } else if (kind == kTextEntrySymbol) {
        if (auto* text = dynamic_cast<CTextChunk*>(symbol)) {
            text->SetBeingEdited(false);
            text->Unhighlight();
            // An untouched text only loses its editing mark and highlight. If the text was
            // emptied, the symbol itself is deleted.
            if (editor->IsModified()) {
                if (editor->GetTextData().IsEmpty())
                    text->Delete(&m_recorder);  // its own "Delete text" step
                else if (text->SetTextDataWithUndo(&m_recorder, editor->GetTextData()))
                    MeasureText(m_host, m_score, *text);
                changed = true;
            }
        }
        // The hit box may belong to the text just changed or deleted, so it is not kept.
        m_hitBox = nullptr;
    } else if (IsLyricKind(kind)) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(symbol)) {
            if (editor->IsModified()) {
                m_recorder.Begin(kUndoSetLyric);
                // Only the first line becomes the syllable. A separator of 0 means none was
                // chosen, and the syllable is then stored as the end of a word.
                event->SetLyricTextWithUndo(
                    &m_recorder, kind - kTextEntryFirstVerse, editor->GetTextData().GetLine(0),
                    editor->GetSeparator() != 0 ? editor->GetSeparator() : CLyricItem::kWordEnd);
                m_recorder.End();
                changed = true;
            }
            event->Unhighlight();
        }
    }
    editor.reset();
    UpdateAllViews();
    // An entry closed without a change costs no new pagination.
    if (repaginate && changed && m_part != nullptr) {
        m_part->RequestRepaginate();
        if (!IsInSync())
            Resync();
    }
    return 0;
}

void CScoreEditor::InsertText(int x, std::uint32_t position, const CTextData& text) {
    m_recorder.Begin(kUndoInsertText);
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    // Fills in the measure under x and the offset within it. If none is found, nothing is inserted
    // but the step is still closed below.
    if (m_staff != nullptr && m_staff->FindMeasureAt(x, measure, offset, true) && measure != nullptr) {
        // The bar position across the measure's content, where the text's layout puts it back.
        const std::int64_t width = std::max(1, measure->GetContentWidth());
        // With the content starting at 50 and 400 wide, an offset of 150 gives 100 * 32768 / 400 =
        // 8192, a quarter of the bar. Clicks outside the content are clamped to its ends.
        const auto bar = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            (std::int64_t{offset} - measure->GetContentLeft()) * kBarLength / width, 0, kBarLength));
        measure->SetShownWithUndo(&m_recorder, true);
        // The qualified name is needed because this member function hides the free function of the
        // same name.
        if (CTextChunk* chunk = corv::InsertText(&m_recorder, *measure, bar)) {
            chunk->SetTextDataWithUndo(&m_recorder, text);
            chunk->SetPitchWithUndo(&m_recorder, position);
            // Measured last, once the chunk holds the text whose size is wanted.
            MeasureText(m_host, m_score, *chunk);
        }
    }
    m_recorder.End();
}

// --- keys ------------------------------------------------------------------------------------------------------

bool CScoreEditor::OnKeyDown(int key, bool shift) {
    // With no entry open, a key without Shift may be a fret entry; with Shift it is left to the
    // caller.
    if (m_textEditor == nullptr)
        return !shift && OnFretEntryKey(key);
    // Escape closes the entry and stores what was typed; it does not discard it.
    if (key == kKeyEscape) {
        CommitTextEdit(true);
        return true;
    }
    if (IsLyricKind(m_textKind))
        return OnLyricKey(key, shift);
    m_textEditor->OnKey(key, shift);
    m_host.Invalidate(nullptr);
    return true;
}

bool CScoreEditor::OnChar(char32_t character) {
    if (m_textEditor == nullptr)
        return false;
    // In a lyric these four characters end the syllable and move on to the next event, so they are
    // handled before the editor could insert them as text.
    if (IsLyricKind(m_textKind) && (character == '\t' || character == ' ' || character == '-' || character == '_'))
        return OnLyricSeparator(character);
    const bool used = m_textEditor->OnChar(character, false);
    if (used)
        m_host.Invalidate(nullptr);
    return used;
}

void CScoreEditor::PasteIntoTextEditor() {
    if (m_textEditor == nullptr)
        return;
    m_textEditor->Paste();
    m_host.Invalidate(nullptr);
}

void CScoreEditor::DrawTextEditors(CDeviceContext& dc) {
    // The open editor blinks its caret, while a parked one is drawn without it, since it takes no
    // input.
    if (m_textEditor != nullptr)
        m_textEditor->Draw(dc, m_caretVisible);
    if (m_parkedTextEditor != nullptr)
        m_parkedTextEditor->Draw(dc, false);
}

void CScoreEditor::ChooseTextStyle() {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    ITextStylesWindows* windows = dialogs != nullptr ? dialogs->TextStylesWindows() : nullptr;
    if (windows == nullptr || m_textEditor == nullptr)
        return;
    // The entry is parked while the dialog runs; a lyric keeps its own style, only the style's font may change.
    m_parkedTextEditor = std::move(m_textEditor);
    // The dialog may change the hit box while it runs, so the old one is put back afterwards.
    CLayoutBox* hitBox = m_hitBox;
    const int style = m_parkedTextEditor->GetTextData().StyleIndex();
    std::unique_ptr<CDeviceContext> device = m_host.GetClippedClientDC();
    const int chosen =
        CTextStylesEditor(m_score, m_recorder, *windows, device.get()).Run(style, IsLyricKind(m_textKind));
    // The entry is restored before the choice is looked at, so cancelling continues it as before.
    m_textEditor = std::move(m_parkedTextEditor);
    m_hitBox = hitBox;
    // A negative result, or the style the text already has, leaves the entry unmodified.
    if (chosen >= 0 && chosen != style) {
        m_textEditor->SetStyleIndex(chosen);
        // A text whose only change is its style is stored too when the entry ends.
        m_textEditor->SetModified();
    }
}

// --- lyric moves -----------------------------------------------------------------------------------------------

void CScoreEditor::CommitAndLayOut() {
    CommitTextEdit(false);
    if (m_line != nullptr)
        m_line->Layout(m_score.GetLayoutBoxPool(), m_score.GetDragHandlePool(), true);
}

// A null event gives null, which MoveToEvent accepts in turn, so callers can chain the two without
// a test of their own.
CVerticalEventChunk* CScoreEditor::NeighbourEvent(CVerticalEventChunk* event, bool next) const {
    if (event == nullptr)
        return nullptr;
    return next ? event->GetNext(false, false) : event->GetPrevious(false, false);
}

bool CScoreEditor::MoveToEvent(CVerticalEventChunk* event, int kind) {
    if (event == nullptr)
        return false;
    CLayoutBox* box = FirstBox(m_score, event);
    // An event without a box has not been laid out. The pages are laid out once and the lookup
    // repeated; if that fails too, no entry opens.
    if (box == nullptr) {
        m_score.RelayoutPages();
        EnsureInSync();
        box = FirstBox(m_score, event);
        if (box == nullptr)
            return false;
    }
    SetCurrentFromBox(box);
    ScrollToCurrentStaff(0, nullptr);
    // Set again after the scroll, so that the event's staff is the current one whatever the
    // scrolling did.
    SetCurrentFromBox(box);
    OpenLyricEditor(box, kind);
    return m_textEditor != nullptr;
}

bool CScoreEditor::OnLyricKey(int key, bool shift) {
    // Valid only until CommitAndLayOut, which destroys this editor. The code after a commit
    // therefore goes through m_textEditor, the editor newly opened by the move.
    CTextEditor& editor = *m_textEditor;
    auto* event = dynamic_cast<CVerticalEventChunk*>(m_textSymbol);
    // Copied now, because the commit resets both the kind and the symbol.
    const int kind = m_textKind;
    const int verse = kind - kTextEntryFirstVerse;
    switch (key) {
        case CTextEditor::kKeyBackspace: {
            // Inside the text, Backspace is ordinary editing and falls through to the editor at
            // the end.
            if (!editor.IsCaretAtStart())
                break;
            // Opened before the commit, so that the stored syllable, the changed separator and a
            // removed verse line lie within one Begin and End.
            m_recorder.Begin(kUndoSetLyric);
            CStaffLayout* entry = m_staff;
            CommitAndLayOut();
            CVerticalEventChunk* previous = NeighbourEvent(event, false);
            if (previous != nullptr) {
                CLyricItem item = previous->GetLyric(verse);
                // Stepping back over a hyphen or extender removes the link: the previous syllable
                // keeps its text but becomes a word end.
                if (!item.IsEmpty() && item.GetSeparator() != CLyricItem::kWordEnd)
                    previous->SetLyricTextWithUndo(&m_recorder, verse, item.GetText(), CLyricItem::kWordEnd);
            }
            // With no previous event, or one on another row, the caret was in the first syllable
            // of this row.
            CLayoutBox* previousBox = previous != nullptr ? FirstBox(m_score, previous) : nullptr;
            const bool otherEntry =
                previousBox == nullptr || dynamic_cast<CStaffLayout*>(previousBox->GetLayoutItem()) != entry;
            // The first syllable of a verse empty on the whole row: the verse line goes from the row.
            if (otherEntry && entry != nullptr && FirstBox(m_score, event) != nullptr &&
                verse < entry->GetLyricLineCount() && entry->IsLyricLineEmpty(verse))
                entry->DeleteLyricLine(&m_recorder, verse);
            if (previous != nullptr && MoveToEvent(previous, kind))
                m_textEditor->OnKey(CTextEditor::kKeyEnd, false);
            m_recorder.End();
            m_host.Invalidate(nullptr);
            return true;
        }
        case CTextEditor::kKeyEnter: {
            CStaffLayout* entry = m_staff;
            CommitAndLayOut();
            CVerticalEventChunk* first = nullptr;
            std::int32_t firstX = 0;
            // The row's boxes come in no assumed order, so the event with the smallest x is
            // searched for. Boxes owned by other kinds of symbol are passed over.
            if (entry != nullptr)
                for (int index : entry->GetLayoutBoxIndices()) {
                    CLayoutBox& box = m_score.GetLayoutBoxPool()[index];
                    if (box.GetOwner() == nullptr)
                        continue;
                    if (auto* candidate = dynamic_cast<CVerticalEventChunk*>(&box.GetOwner()->GetLayoutObject())) {
                        if (first == nullptr || box.GetX1() < firstX) {
                            first = candidate;
                            firstX = box.GetX1();
                        }
                    }
                }
            if (first != nullptr && FirstBox(m_score, first) != nullptr) {
                // Shift+Enter puts in a lyric line before moving on, as long as the row has fewer
                // than ten.
                if (shift && entry->GetLyricLineCount() < 10) {
                    m_recorder.Begin(kUndoSetLyric);
                    entry->InsertLyricLine(&m_recorder, verse);
                    m_recorder.End();
                }
                // The last verse has no next one, so there the entry simply ends.
                if (kind < kTextEntryLastVerse)
                    MoveToEvent(first, kind + 1);
            }
            m_host.Invalidate(nullptr);
            return true;
        }
        case CTextEditor::kKeyLeft:
        case CTextEditor::kKeyRight: {
            const bool left = key == CTextEditor::kKeyLeft;
            // The arrows leave the syllable only when the caret is already at that end of the
            // text; otherwise the editor moves the caret.
            if (left ? !editor.IsCaretAtStart() : !editor.IsCaretAtEnd())
                break;
            m_recorder.Begin(kUndoSetLyric);
            CommitAndLayOut();
            // Coming from the right, the caret goes to the end of the previous syllable, so that a
            // further Left walks through its text.
            if (MoveToEvent(NeighbourEvent(event, !left), kind) && left)
                m_textEditor->OnKey(CTextEditor::kKeyEnd, false);
            m_recorder.End();
            m_host.Invalidate(nullptr);
            return true;
        }
        case CTextEditor::kKeyUp:
        case CTextEditor::kKeyDown: {
            const bool up = key == CTextEditor::kKeyUp;
            // Up stops at verse 0 and Down at the last verse; the entry then stays open unchanged.
            if (up ? verse > 0 : kind < kTextEntryLastVerse) {
                CLayoutBox* box = FirstBox(m_score, event);
                CommitAndLayOut();
                // Looked up anew, because the layout just done may have given the event other
                // boxes.
                box = FirstBox(m_score, event);
                if (box != nullptr)
                    OpenLyricEditor(box, up ? kind - 1 : kind + 1);
            }
            m_host.Invalidate(nullptr);
            return true;
        }
        default:
            break;
    }
    editor.OnKey(key, shift);
    m_host.Invalidate(nullptr);
    return true;
}

bool CScoreEditor::OnLyricSeparator(char32_t character) {
    CTextEditor& editor = *m_textEditor;
    auto* event = dynamic_cast<CVerticalEventChunk*>(m_textSymbol);
    const int kind = m_textKind;
    const int verse = kind - kTextEntryFirstVerse;
    editor.SetSeparator(static_cast<char>(character));
    // Read before a character may be typed below, so it tells whether the syllable was empty when
    // the key came.
    const bool empty = editor.GetTextData().GetLine(0).empty();
    bool typed = false;
    // On an empty syllable the hyphen or underscore becomes its text as well as its separator.
    if (empty && (character == '-' || character == '_')) {
        editor.OnChar(character, false);
        typed = true;
    }
    // Tab alone does not count as a change, so an untouched syllable is passed over without being
    // stored again.
    if (character != '\t')
        editor.SetModified();
    m_recorder.Begin(kUndoSetLyric);
    CommitTextEdit(false);
    CVerticalEventChunk* next = NeighbourEvent(event, true);
    // An underscore after text also fills the next event and moves past it: with "Glo" on the
    // first event, the second gets "_" as an extender and the entry opens on the third.
    if (character == '_' && !typed && next != nullptr) {
        next->SetLyricTextWithUndo(&m_recorder, verse, "_", CLyricItem::kExtender);
        next = NeighbourEvent(next, true);
    }
    // Laid out only now, so that the line includes the extender just stored; this is why
    // CommitAndLayOut is not used here.
    if (m_line != nullptr)
        m_line->Layout(m_score.GetLayoutBoxPool(), m_score.GetDragHandlePool(), true);
    // At the end of the music there is no next event, and the entry stays closed.
    MoveToEvent(next, kind);
    m_recorder.End();
    m_host.Invalidate(nullptr);
    return true;
}

}  // namespace corv
