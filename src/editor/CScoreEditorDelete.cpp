// The Delete-mode click: the symbol under the pointer goes, or the part of it the selected palette tool names
// (an articulation, the fermata, a dot, one head of a chord). Without a tool any symbol goes. Each removal is one
// undo step; the click ends with the current part re-paginated.

#include "app/shell/CPaletteManager.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "editor/CScoreEditor.h"
#include "editor/IEditorDialogs.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CLayoutBox.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <array>

namespace corv {

namespace {

// Bits of EditMode() that decide whether a removal is followed by new spacing or new beams in the
// bar.
constexpr std::uint32_t kModeAutoSpacing = 0x400000;
constexpr std::uint32_t kModeAutoBeaming = 0x800000;

constexpr std::int32_t kUndoDeleteHead = 44008;
constexpr std::int32_t kUndoDeleteChord = 44011;
constexpr std::int32_t kUndoDeleteRest = 44015;
constexpr std::int32_t kUndoDeleteArticulation = 44042;
constexpr std::int32_t kUndoDeleteBarline = 44049;
constexpr std::int32_t kUndoRemoveAltRepeat = 44123;
constexpr std::int32_t kUndoDeleteFermata = 44161;
constexpr std::int32_t kUndoDeleteRepeatLast = 44087;
constexpr std::int32_t kUndoDeleteMultiRest = 44089;
constexpr std::int32_t kUndoDeleteTremolo = 44193;

// The articulation byte each articulation tool removes.
struct TArticulationByte {
    int tool;
    // Index into the bytes of CStemArticulations.
    int byte;
};
// Tools can share a byte: 16443 to 16446 all lead to byte 7, so any of them clears whatever mark
// that byte holds. The order matters too, since DeleteAt takes the first entry whose tool is
// selected.
constexpr std::array<TArticulationByte, 15> kArticulationBytes = {{{16434, 0},
                                                                   {16437, 1},
                                                                   {16438, 2},
                                                                   {16548, 3},
                                                                   {16435, 4},
                                                                   {16441, 5},
                                                                   {16442, 6},
                                                                   {16443, 7},
                                                                   {16444, 7},
                                                                   {16445, 7},
                                                                   {16446, 7},
                                                                   {16549, 8},
                                                                   {16550, 8},
                                                                   {16516, 9},
                                                                   {16517, 9}}};

// The tools whose symbols a Delete click removes whole: marks placed in a bar, spanning markings, jumps,
// signatures and clefs, texts.
bool DeletesWhole(int tool) {
    // Both ends of a range count. Tool 0 is in none of them, so the caller has to test for no tool
    // separately.
    const auto in = [tool](int first, int last) { return tool >= first && tool <= last; };
    return in(16508, 16515) || tool == 16558 || in(16554, 16555) || in(16518, 16528) || tool == 16552 ||
           tool == 16532 || tool == 16533 || tool == 16551 || in(16536, 16545) || tool == 16436 || in(16504, 16507) ||
           in(16546, 16547) || in(16462, 16467) || in(16470, 16472) || in(16559, 16560) || in(16474, 16481) ||
           tool == 16497 || in(16482, 16496) || in(16447, 16455) || in(16498, 16503) || tool == 16561 ||
           tool == 16440 || tool == 16556 || tool == 16529 || tool == 16534 || tool == 16535 || tool == 16562;
}

// Gives null for a missing box or a box without an owner, so callers need only one test.
CScoreObject* HitSymbol(const CLayoutBox* box) {
    return box != nullptr && box->GetOwner() != nullptr ? &box->GetOwner()->GetLayoutObject() : nullptr;
}

}  // namespace

// The branches are tried in order and the first that fits wins, so the special cases, such as
// accidentals, single heads and articulations, must stay ahead of the general removal at the end.
// In page preview a click does nothing at all.
void CScoreEditor::DeleteAt(CPoint point) {
    EnsureInSync();
    if (IsPagePreview())
        return;
    CPaletteManager& palettes = m_host.GetPaletteManager();
    // There are two tests for tools: on needs one tool to be both selected and enabled, while
    // pressed only asks whether some tool in a range is selected.
    const auto on = [&palettes](int tool) { return palettes.IsToolSelected(tool) && palettes.IsToolEnabled(tool); };
    const auto pressed = [&palettes](int first, int last) {
        return palettes.FindSelectedToolInRange(first, last) != 0;
    };
    const int tool = palettes.GetSelectedPaletteTool();
    const bool noTool = tool == 0;
    // The box and its symbol are copied now because DropHitBox, called in many branches before the
    // removal, lets go of m_hitBox.
    CLayoutBox* hit = m_hitBox;
    CScoreObject* symbol = HitSymbol(hit);
    if (symbol == nullptr || !hit->MatchesFilter(static_cast<int>(EditMode() & kSelectFilter), SelectedTool(), 0)) {
        // Without a symbol under the pointer, the bar itself may be a repeated or resting bar.
        if (m_staff != nullptr) {
            const CPoint at = ToPagePoint(point);
            const std::int32_t step = m_staff->YToStep(at.y);
            // Without a tool both removals are tried one after the other; each checks for itself
            // whether the bar has something to remove.
            if (on(kToolRepeatLast) || noTool)
                DeleteRepeatLastMeasure(at.x, step);
            if (on(kToolMultiMeasureRest) || noTool)
                DeleteMultiMeasureRest(at.x, step);
        }
        RequestRepaginateAndResync();
        return;
    }
    const TKindCode kind = symbol->GetKind();
    // Copied from the box while it is still held; the chord branch reads the flags after
    // DropHitBox.
    const std::int32_t flags = hit->GetFlags();
    const bool partBox = (flags & (CStemChunk::kBoxAbove | CStemChunk::kBoxBelow)) != 0;
    const bool noteTool = pressed(kToolBreve, kToolLastNote);
    auto* chord = kind == kStemKind ? dynamic_cast<CStemChunk*>(symbol) : nullptr;
    auto* note = kind == kNoteKind ? dynamic_cast<CNoteChunk*>(symbol) : nullptr;

    // Any of the accidental tools takes off whatever accidental the note has, as the value is
    // simply set to 0. The head stays.
    if (pressed(kToolSharp, kToolNatural) && note != nullptr) {
        m_recorder.Begin(kUndoInsertAccidental);
        note->SetAccidentalWithUndo(&m_recorder, 0);
        m_recorder.End();
    } else if ((noteTool || noTool) && chord != nullptr) {
        DropHitBox();
        // A note tool takes the whole chord even if the click fell on a mark. Only a click without
        // a tool tells the marks from the chord.
        if (!partBox || !noTool) {
            DeleteChord(*chord);
        } else {
            // A click on the marks above or below the chord takes only those marks.
            CStemArticulations articulations = chord->GetArticulations();
            const bool above = (flags & CStemChunk::kBoxAbove) != 0;
            const bool had = above ? articulations.HasAbove() : articulations.HasBelow();
            // If the chord has no articulation on the clicked side, the mark that was hit is taken
            // to be the fermata.
            if (had) {
                if (above)
                    articulations.ClearAbove();
                else
                    articulations.ClearBelow();
                m_recorder.Begin(kUndoDeleteArticulation);
                chord->SetArticulationsWithUndo(&m_recorder, articulations);
                m_recorder.End();
            } else {
                DeleteFermata(*chord);
            }
        }
    } else if ((noteTool || noTool) && kind == kTabulatureStemKind) {
        DropHitBox();
        if (auto* stem = dynamic_cast<CDurationChunk*>(symbol))
            DeleteTabChord(*stem);
    } else if ((noteTool || noTool) && kind == kTabulatureNoteKind) {
        // The fret number goes; the last one of its stem takes the stem (and an emptied event) with it.
        DropHitBox();
        // As in DeleteTabChord, the fret entry has to let go of the note before the note is
        // deleted.
        UnmarkNote();
        DeleteSymbol(*symbol);
    } else if ((pressed(kToolFirstRest, kToolLastRest) || noTool) && kind == kRestKind) {
        DropHitBox();
        // Same rule as for chords: a rest tool removes the rest wherever it was hit, while a click
        // without a tool on a mark above or below removes just the fermata.
        if (auto* rest = dynamic_cast<CDurationChunk*>(symbol); rest != nullptr && (!partBox || !noTool))
            DeleteRest(*rest);
        else if (rest != nullptr)
            DeleteFermata(*rest);
    } else if (on(kToolCluster) && note != nullptr) {
        DropHitBox();
        DeleteNotehead(*note);
    } else if (chord != nullptr && palettes.GetSelectedPaletteTool() != 0 &&
               std::any_of(
                   kArticulationBytes.begin(), kArticulationBytes.end(),
                   [&palettes](const TArticulationByte& entry) { return palettes.IsToolSelected(entry.tool); })) {
        // Stops at the first match, so one click removes one articulation even if several tools
        // are selected.
        for (const TArticulationByte& entry : kArticulationBytes)
            if (palettes.IsToolSelected(entry.tool)) {
                DeleteArticulation(*chord, entry.tool);
                break;
            }
    } else if (chord != nullptr && pressed(kToolFirstTremolo, kToolLastTremolo)) {
        DeleteTremolo(*chord);
    } else if (on(kToolFermata) && dynamic_cast<CDurationChunk*>(symbol) != nullptr) {
        DeleteFermata(*dynamic_cast<CDurationChunk*>(symbol));
    } else if ((on(kToolDot) || on(kToolDoubleDot)) && (dynamic_cast<CDurationChunk*>(symbol) || note)) {
        // Dots belong to the stem, so a click on a head is passed on to the stem it hangs on. If
        // both dot tools are on, the double dot wins and the change is -2.
        CDurationChunk* chunk = note != nullptr ? note->GetStem() : dynamic_cast<CDurationChunk*>(symbol);
        if (chunk != nullptr)
            ChangeDots(*chunk, on(kToolDoubleDot) ? -2 : -1);
    } else if (kind == kGuitarChordKind) {
        DropHitBox();
        DeleteSymbol(*symbol);
    } else if (kind == kBarlineKind && (pressed(kToolBarline, kToolLastBarline) || noTool)) {
        // DeleteBarline reads the flags and owner of the box, so here the box is dropped after the
        // removal instead of before it. Joining two systems changes the score's structure, hence
        // the extra sync.
        DeleteBarline(*hit);
        DropHitBox();
        EnsureInSync();
    } else if (kind == kBarlineKind && on(kToolAltStart)) {
        RemoveAltRepeatStart(*dynamic_cast<CBarlineChunk*>(symbol));
    } else if (kind == kBarlineKind && on(kToolAltEnd)) {
        RemoveAltRepeatEnd(*dynamic_cast<CBarlineChunk*>(symbol));
    } else if (noTool || DeletesWhole(tool)) {
        // Events, notes, chords and rests have rules of their own in the branches above. One that
        // gets this far is left alone, so a tool for a whole symbol cannot take a chord with it.
        if (kind != kVerticalEventKind && kind != kNoteKind && kind != kStemKind && kind != kRestKind) {
            DropHitBox();
            m_recorder.Begin(kUndoDeleteSymbol);
            DeleteSymbol(*symbol);
            m_recorder.End();
        }
    }
    RequestRepaginateAndResync();
}

// Removes a chord, rest or tablature stem and tidies the bar after it. The event and measure are
// fetched first, because they are still needed once the chord is gone. DeleteNotehead calls this
// within its own group, so Begin and End can be nested here.
void CScoreEditor::DeleteChord(CDurationChunk& chord) {
    CVerticalEventChunk* event = chord.GetVerticalEvent();
    CMeasure* measure = chord.GetMeasure();
    const bool tablature = chord.GetKind() == kTabulatureStemKind;
    m_recorder.Begin(chord.GetKind() == kRestKind ? kUndoDeleteRest : kUndoDeleteChord);
    // A chord in a beam cannot go alone: the beam goes first, and the chords around it stay unbeamed.
    if (auto* beam = dynamic_cast<CBeamChunkData*>(chord.GetBeam()))
        beam->DeleteWithUndo(&m_recorder);
    // The event goes only if the chord was really deleted and all its voice slots are now empty.
    // With another voice sounding in slot 1, removing the chord in slot 0 leaves the event
    // standing.
    if (chord.DeleteWithUndo(&m_recorder) && event != nullptr) {
        bool empty = true;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
            empty = empty && event->GetVoiceChunk(slot) == nullptr;
        if (empty)
            event->Delete(&m_recorder);
    }
    if (measure != nullptr) {
        const std::uint32_t mode = EditMode();
        // The order counts: voices are settled first, then beams, and spacing comes last so that
        // it measures the finished bar. Tablature skips the first two steps but is still respaced.
        if (!tablature)
            measure->ReorderVoices(&m_recorder);
        if ((mode & kModeAutoBeaming) != 0 && !tablature)
            measure->AutoBeamWithUndo(&m_recorder);
        if ((mode & kModeAutoSpacing) != 0 && measure->GetSystem() != nullptr)
            measure->GetSystem()->Respace(&m_recorder);
    }
    m_recorder.End();
}

void CScoreEditor::DeleteTabChord(CDurationChunk& stem) {
    // The fret entry must not outlive the notes it types into.
    UnmarkNote();
    DeleteChord(stem);
}

void CScoreEditor::DeleteTremolo(CStemChunk& chord) {
    auto* tremolo = dynamic_cast<CAnchoredSpanData*>(chord.GetTremoloData());
    if (tremolo == nullptr)
        return;
    // Fetched before the tremolo is deleted and needed only for respacing. A chord without a
    // tremolo has already returned, so no undo step is opened for it.
    CMeasure* measure = chord.GetMeasure();
    m_recorder.Begin(kUndoDeleteTremolo);
    tremolo->DeleteWithUndo(&m_recorder);
    if ((EditMode() & kModeAutoSpacing) != 0 && measure != nullptr && measure->GetSystem() != nullptr)
        measure->GetSystem()->Respace(&m_recorder);
    m_recorder.End();
    // The times are derived from the score and the call takes no recorder, so it follows the
    // closed group and is not part of the undo step.
    m_score.RecalcEventTimes();
}

void CScoreEditor::DeleteRest(CDurationChunk& rest) {
    // DeleteChord picks the undo name by the symbol's kind, so this still appears as the removal
    // of a rest.
    DeleteChord(rest);
}

void CScoreEditor::DeleteNotehead(CNoteChunk& note) {
    // The stem is looked up while the note is still in place, as it is needed afterwards to see
    // which heads remain.
    CDurationChunk* chord = note.GetStem();
    m_recorder.Begin(kUndoDeleteHead);
    note.DeleteWithUndo(&m_recorder);
    // A chord must not stay without heads, so removing the last one removes the chord as well,
    // within the same outer group. That call also does the respacing; the other branch respaces
    // only where heads remain.
    if (auto* stem = dynamic_cast<CStemChunk*>(chord); stem != nullptr && stem->GetNotes().empty())
        DeleteChord(*stem);
    else if (chord != nullptr && (EditMode() & kModeAutoSpacing) != 0 && chord->GetMeasure() != nullptr &&
             chord->GetMeasure()->GetSystem() != nullptr)
        chord->GetMeasure()->GetSystem()->Respace(&m_recorder);
    m_recorder.End();
}

void CScoreEditor::DeleteArticulation(CStemChunk& chord, int tool) {
    const auto found = std::find_if(kArticulationBytes.begin(), kArticulationBytes.end(),
                                    [tool](const TArticulationByte& entry) { return entry.tool == tool; });
    if (found == kArticulationBytes.end())
        return;
    // Works on a copy: one byte is cleared and the whole set written back, so the other marks
    // stay. Tool 16438, for example, leads to byte 2 and sets only bytes[2] to 0. An unknown tool
    // has returned before this, with no undo step.
    CStemArticulations articulations = chord.GetArticulations();
    articulations.bytes.at(static_cast<std::size_t>(found->byte)) = 0;
    m_recorder.Begin(kUndoDeleteArticulation);
    chord.SetArticulationsWithUndo(&m_recorder, articulations);
    m_recorder.End();
}

void CScoreEditor::DeleteFermata(CDurationChunk& symbol) {
    m_recorder.Begin(kUndoDeleteFermata);
    // Zero stands for no fermata. Chords and rests both come here, as the setter belongs to their
    // common base.
    symbol.SetFermataWithUndo(&m_recorder, 0);
    m_recorder.End();
}

void CScoreEditor::DeleteSymbol(CScoreObject& symbol) {
    // An object that is no chunk is ignored. No group is opened here; that is left to the caller.
    if (auto* chunk = dynamic_cast<CChunk*>(&symbol))
        chunk->Delete(&m_recorder);
}

// Joins the systems on both sides of the barline: the left one takes over the measures of the
// right one, which is then deleted. A barline with a system on only one side stays, because there
// is nothing to join.
void CScoreEditor::DeleteBarline(CLayoutBox& box) {
    EnsureInSync();
    auto* barline = dynamic_cast<CBarlineChunk*>(HitSymbol(&box));
    if (barline == nullptr)
        return;
    CSystem* left = barline->GetLeftSystem();
    CSystem* right = barline->GetRightSystem();
    if (left == nullptr || right == nullptr)
        return;
    const std::int32_t flags = box.GetFlags();
    // For these boxes the user has to agree first. Without dialogs nobody can be asked, which
    // counts as a refusal, and nothing has been recorded by then.
    if ((flags & (0x04 | CBarlineChunk::kBoxLineEnd)) != 0 &&
        (m_dialogs == nullptr || !m_dialogs->ConfirmLineEndBarlineRemoval()))
        return;
    m_recorder.Begin(kUndoDeleteBarline);
    // Done inside the group, so that one undo takes back the resizing together with the join.
    if (m_line != nullptr)
        m_line->ResizeSystems(&m_recorder, 0);
    // A following system that holds only signatures (nothing to play) joins this one: its signatures go with it
    // and the joined system keeps the width it had.
    bool merge = false;
    if ((flags & CBarlineChunk::kBoxLineEnd) != 0) {
        bool events = false;
        bool keys = false;
        for (int m = 0; m < right->GetMeasureCount(); ++m) {
            const CMeasure* measure = right->GetMeasure(m);
            // A missing measure yields an empty span, so the loop body is not entered for it.
            for (const CMeasureChunk* chunk :
                 measure != nullptr ? measure->GetChunks() : std::span<CMeasureChunk* const>{}) {
                events = events || chunk->GetKind() == kVerticalEventKind;
                keys = keys || chunk->GetKind() == kKeySignatureKind;
            }
        }
        // A key signature can be a chunk in the bar or one the measure owns itself, so both places
        // are searched.
        for (int m = 0; m < right->GetMeasureCount(); ++m)
            keys = keys || (right->GetMeasure(m) != nullptr && right->GetMeasure(m)->OwnsKeySignature());
        // A system with just a time signature gives events false and merge true. One with neither
        // events nor signatures gives merge false and is joined in the ordinary way.
        merge = !events && (keys || right->OwnsTimeSignature());
        if (merge) {
            for (int m = 0; m < right->GetMeasureCount(); ++m)
                if (CMeasure* measure = right->GetMeasure(m); measure != nullptr && measure->OwnsKeySignature())
                    measure->GetKeySignature()->DeleteWithUndo(&m_recorder);
            if (right->OwnsTimeSignature() && right->GetTimeSignature() != nullptr)
                right->GetTimeSignature()->DeleteWithUndo(&m_recorder);
        }
    }
    // Read now because the right system is about to be deleted. In a merge this is the width the
    // joined system is given.
    const std::int32_t width = right->GetNominalWidth();
    // The chain stops at the first failure: the right system is deleted only after its measures
    // were appended, and the width is set only after both steps succeeded and only for a merge.
    if (left->AppendNextWithUndo(*right, &m_recorder, false) && right->DeleteWithUndo(&m_recorder) && merge)
        left->SetWidthWithUndo(&m_recorder, width);
    m_recorder.End();
    // The signatures are linked anew once the systems are joined, and before the layout is
    // rebuilt. The selection is refreshed last, on the new layout.
    m_score.RelinkSignatures();
    RequestRepaginateAndResync();
    RefreshSelection();
}

// The step counts on the bar's staff: from a step under its first line to the step over its last.
void CScoreEditor::DeleteRepeatLastMeasure(int x, std::int32_t step) {
    // FindMeasureAt fills in both variables; the offset is required by the call but not used.
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (m_staff == nullptr || !m_staff->FindMeasureAt(x, measure, offset, false) || measure == nullptr)
        return;
    // The mask leaves the 16 step bits, so a step of -1 becomes 65535 and fails the upper test.
    // With a bottom step of 20 and a top step of 28, clicks on steps 19 to 29 count.
    const std::int32_t raw = step & 0xFFFF;
    if (raw < m_staff->GetBottomStep() - 1 || raw > m_staff->GetTopStep() + 1 || !measure->IsRepeatLast())
        return;
    m_recorder.Begin(kUndoDeleteRepeatLast);
    measure->SetRepeatLastWithUndo(&m_recorder, false);
    m_recorder.End();
}

void CScoreEditor::DeleteMultiMeasureRest(int x, std::int32_t step) {
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (m_staff == nullptr || !m_staff->FindMeasureAt(x, measure, offset, false) || measure == nullptr)
        return;
    const std::int32_t raw = step & 0xFFFF;
    // The rest count belongs to the system, not to the clicked bar, so clearing it affects all
    // staves of that system. A count of zero or less means there is no such rest, and no undo step
    // is opened.
    CSystem* system = measure->GetSystem();
    if (raw < m_staff->GetBottomStep() - 1 || raw > m_staff->GetTopStep() + 1 || system == nullptr ||
        system->GetMultiRestCount() <= 0)
        return;
    m_recorder.Begin(kUndoDeleteMultiRest);
    system->SetMultiRestWithUndo(&m_recorder, 0);
    m_recorder.End();
}

void CScoreEditor::RemoveAltRepeatStart(CBarlineChunk& barline) {
    HighlightBox(m_hitBox, false);
    m_recorder.Begin(kUndoRemoveAltRepeat);
    // The end is searched for from this barline while it still carries its number, so the number
    // must be cleared afterwards. If no end is found, only the start is removed.
    if (CBarlineChunk* end = barline.FindEndingEnd())
        end->SetAltRepeatEndWithUndo(&m_recorder, false);
    barline.SetAltRepeatNumWithUndo(&m_recorder, 0);
    m_recorder.End();
}

void CScoreEditor::RemoveAltRepeatEnd(CBarlineChunk& barline) {
    HighlightBox(m_hitBox, false);
    m_recorder.Begin(kUndoRemoveAltRepeat);
    // Only the end flag is cleared. The barline where the ending starts keeps its number, unlike
    // in RemoveAltRepeatStart, which clears both.
    barline.SetAltRepeatEndWithUndo(&m_recorder, false);
    m_recorder.End();
}

}  // namespace corv
