// The Properties-mode click: the clicked symbol's kind chooses its dialog, the editor fills the dialog from the
// symbol, and on OK applies what the user chose through the recorder as one undo step. Cancel changes nothing.

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "editor/CScoreEditor.h"
#include "editor/IEditorDialogs.h"
#include "editor/IPropertyDialogs.h"
#include "editor/IScoreEditorHost.h"
#include "editor/StaffPropValues.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CLongChunk.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/IScorePart.h"
#include "progress/CProgressTask.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTimeSignatureChunk.h"

#include <cstdlib>

namespace corv {

namespace {

constexpr std::int32_t kUndoProperties = 44164;
constexpr std::int32_t kUndoArpeggioProperties = 44163;
constexpr std::int32_t kUndoTrillProperties = 44107;
constexpr std::int32_t kUndoDynamicsProperties = 44104;
constexpr std::int32_t kUndoSlurProperties = 44105;
constexpr std::int32_t kUndoTempoSpanProperties = 44108;
constexpr std::int32_t kUndoDynamicSymbolProperties = 44109;
constexpr std::int32_t kUndoTempoProperties = 44111;
constexpr std::int32_t kUndoChangeExpression = 44190;
// Document preference "Minimize reformating": staff changes keep the bars' widths within each line.
constexpr std::int32_t kPropMinimizeReformatting = 0x203B;
// "The staff could not be changed ..." after a staff properties change the model refused.
constexpr std::int32_t kStrStaffNotChanged = 90911;
constexpr std::int32_t kStrProcessing = 268;
// Edit modes after which a changed note value beams and spaces its measure again.
constexpr std::uint32_t kModeAutoSpacing = 0x400000;
// Both bits are read from the edit mode in EditStemProperties, after the dialog has closed and the
// new value has been stored.
constexpr std::uint32_t kModeAutoBeaming = 0x800000;

// One undo group around the apply steps; an empty or failed group records nothing.
template <typename Apply>
bool InGroup(COperationRecorder& recorder, std::int32_t undoName, Apply apply) {
    // End stands to the left of the && on purpose: it has to run even when the apply step failed,
    // or the group would stay open and swallow the edits that follow.
    recorder.Begin(undoName);
    const bool done = apply();
    return recorder.End() && done;
}

}  // namespace

// True means the click is dealt with, also in page preview, where properties cannot be opened.
// False is returned when there are no dialogs, when the click met nothing that has properties, and
// after an expression's dialog.
bool CScoreEditor::OpenPropertiesAt(CPoint point) {
    if (IsPagePreview())
        return true;
    EnsureInSync();
    IPropertyDialogs* dialogs = m_host.GetPropertyDialogs();
    if (dialogs == nullptr)
        return false;
    CLayoutBox* box = m_hitBox;
    // The box must pass the edit mode's filter and the selected tool. A box that fails does not
    // fall through to the staff dialog, because the branch below requires that no box was hit at
    // all.
    if (box != nullptr && box->GetOwner() != nullptr &&
        box->MatchesFilter(static_cast<int>(EditMode() & kSelectFilter), SelectedTool(), 0)) {
        CScoreObject& symbol = box->GetOwner()->GetLayoutObject();
        if (symbol.GetKind() == kExpressionKind) {
            EditExpressionProperties(*dialogs, symbol);
        } else {
            OpenSymbolProperties(*dialogs, symbol);
            return true;
        }
    } else if (box == nullptr && m_staff != nullptr && m_line != nullptr) {
        // Between the symbols of a staff: a multiple-measure rest bar asks for its count, any other bar opens
        // the staff's own dialog when the point lies on the staff.
        const CPoint page = ToPagePoint(point);
        CMeasure* measure = nullptr;
        std::int32_t offset = 0;
        // The measure is tested before the staff, so a multiple-measure rest opens its own dialog
        // even though the point also lies on the staff.
        if (m_staff->FindMeasureAt(page.x, measure, offset, false) && measure != nullptr &&
            measure->GetSystem() != nullptr && measure->GetSystem()->GetMultiRestCount() > 0) {
            EditMultiRestProperties(*measure->GetSystem());
            return true;
        }
        if (ShowStaffProperties(point))
            return true;
    }
    ResyncIfNeeded();
    return false;
}

// Finds the staff by page position instead of using the hovered one, and returns false if the
// point is on no staff, so that the caller can go on.
bool CScoreEditor::ShowStaffProperties(CPoint point) {
    if (IsPagePreview())
        return false;
    EnsureInSync();
    if (m_page == nullptr)
        return false;
    const CPoint at = ToPagePoint(point);
    CSystemLayout* line = nullptr;
    CStaffLayout* entry = m_page->HitTestLine(at.x, at.y, &line);
    if (entry == nullptr || entry->GetStaff() == nullptr)
        return false;
    return EditStaffProperties(*entry->GetStaff(), entry);
}

// Returns false only when no dialog could be shown. Cancel and a refused change both give true,
// since the click was answered either way. The entry is the laid-out row that was clicked; the
// dialog values are filled from it and the staff together.
bool CScoreEditor::EditStaffProperties(CStaff& staff, CStaffLayout* entry) {
    IPropertyDialogs* dialogs = m_host.GetPropertyDialogs();
    CPart* part = staff.GetPart();
    if (dialogs == nullptr || part == nullptr)
        return false;
    TStaffPropValues values = TStaffPropValues::ForStaff(staff, entry);
    if (!dialogs->StaffDialog(values))
        return true;
    const IPropertiesOwner* document = m_score.GetDocumentProperties();
    // Without document properties the preference counts as off, and the bars are free to take new
    // widths.
    const bool keepSpacing = document != nullptr && document->GetPrefBool(kPropMinimizeReformatting);
    // The apply runs as a progress task, stage by stage. It runs on this thread, so no view paints the score while
    // it changes. A change the model refuses is taken back whole; the user is told rather than left with a dialog
    // that seemed to do nothing.
    CProgressTask task([&](CProgressTask& running, void*) -> std::int32_t {
        running.SetTextId(kStrProcessing);
        // Success is turned into 1 and refusal into 0, because the task's result is a number and
        // the test after Run takes 0 as the refusal.
        return ApplyStaffProperties(m_recorder, *part, staff, entry, values, keepSpacing, &running) ? 1 : 0;
    });
    if (task.Run() == 0 && m_dialogs != nullptr)
        m_dialogs->ShowMessage(kStrStaffNotChanged);
    // The lines were laid out again: the editor's current line and row are found anew.
    ForceResync();
    return true;
}

void CScoreEditor::EditMultiRestProperties(CSystem& system) {
    IPropertyDialogs* dialogs = m_host.GetPropertyDialogs();
    if (dialogs == nullptr)
        return;
    // The count is handed to the dialog as the starting value and comes back changed through the
    // same variable, so it must not be used before the dialog has returned OK.
    int bars = system.GetMultiRestCount();
    if (!dialogs->MultiRest(bars))
        return;
    InGroup(m_recorder, kUndoProperties, [&] { return system.SetMultiRestWithUndo(&m_recorder, bars); });
    AfterPropertiesApplied(false);
}

// The closing steps after a dialog's changes, in a fixed order: event times first if the change
// affects timing, then the request for new pages, and last the resync of the editor's own
// pointers. Call it after the undo group has ended.
void CScoreEditor::AfterPropertiesApplied(bool recalcTimes) {
    if (m_part != nullptr && recalcTimes && m_part->GetSystemManager() != nullptr)
        m_part->GetSystemManager()->RecalcEventTimes();
    if (m_part != nullptr)
        m_part->RequestRepaginate();
    ResyncIfNeeded();
}

void CScoreEditor::EditExpressionProperties(IPropertyDialogs& dialogs, CScoreObject& symbol) {
    auto* expression = dynamic_cast<CExpressionChunk*>(&symbol);
    if (expression == nullptr)
        return;
    TExpressionValues values;
    values.text = expression->GetText();
    // An empty text counts as Cancel, so an expression cannot be blanked through this dialog.
    if (!dialogs.Expression(values) || values.text.empty())
        return;
    InGroup(m_recorder, kUndoChangeExpression, [&] {
        auto* measure = dynamic_cast<CMeasure*>(expression->GetMeasure());
        bool done = measure == nullptr || measure->SetShownWithUndo(&m_recorder, true);
        // The setter stands before && done so that it runs even if showing the measure failed. The
        // reverse order would skip it without notice. The same pattern is used in the other groups
        // of this file.
        done = expression->SetUncommonNameWithUndo(&m_recorder, values.text) && done;
        // The stored width belongs to the old text and has to be measured again after the new one
        // is set.
        expression->RecalcWidth();
        return done;
    });
}

// Each branch follows one pattern: copy the symbol's values into a dialog record, show the dialog,
// then write the record back in an undo group. The static_casts rest on the kind code alone, so a
// kind must be used by exactly the class its branch casts to. Kinds without a branch end quietly
// with no dialog.
void CScoreEditor::OpenSymbolProperties(IPropertyDialogs& dialogs, CScoreObject& symbol) {
    IPropertiesOwner& settings = dialogs.Settings();
    const TKindCode kind = symbol.GetKind();
    if (kind == kArpeggioKind) {
        auto& arpeggio = static_cast<CArpeggioChunk&>(symbol);
        TArpeggioPropValues values;
        // The dialog works with a position, not the stored playback value. ValueToPosition
        // converts on the way in and Value() on the way back.
        values.position = TArpeggioPropValues::ValueToPosition(arpeggio.GetPlayback());
        if (!dialogs.Arpeggio(values))
            return;
        InGroup(m_recorder, kUndoArpeggioProperties, [&] {
            const auto value = static_cast<std::uint8_t>(values.Value());
            return values.applyToAll != 0 ? m_score.SetAllArpeggioPropertiesWithUndo(&m_recorder, value)
                                          : arpeggio.SetPropertyWithUndo(&m_recorder, value);
        });
        // The default for future files goes to the settings, outside the recorder, so undoing the
        // change to the score does not take it back.
        if (values.futureFiles != 0)
            settings.SetSettingInt(propsetting::kArpeggio, values.Value());
        return;
    }
    if (kind == kKeySignatureKind) {
        auto& key = static_cast<CKeySignatureChunk&>(symbol);
        TKeySignaturePropValues values;
        // The dialog shows count and accidental as one list index. CountOf and AccidentalOf split
        // it again on OK, so the three functions have to agree on the order of the list.
        values.signatureIndex = TKeySignaturePropValues::IndexOf(key.GetCount(), key.GetKeyKind());
        // The dialog asks whether to hide the courtesy signature, while the chunk stores whether
        // it has one. The flag is therefore turned round here and again when it is written.
        values.hideCourtesy = key.HasCourtesy() ? 0 : 1;
        if (!dialogs.KeySignature(values))
            return;
        InGroup(m_recorder, kUndoProperties, [&] {
            return key.SetKeyWithUndo(
                &m_recorder, static_cast<std::uint8_t>(TKeySignaturePropValues::CountOf(values.signatureIndex)),
                TKeySignaturePropValues::AccidentalOf(values.signatureIndex), values.hideCourtesy == 0);
        });
        // True asks for the event times to be calculated again before the pages are laid out.
        AfterPropertiesApplied(true);
        return;
    }
    if (kind == kTimeSignatureKind) {
        auto& time = static_cast<CTimeSignatureChunk&>(symbol);
        TTimeSignaturePropValues values;
        values.numerator = time.GetNumerator();
        values.denominator = time.GetDenominator();
        values.text = TTimeSignaturePropValues::TextOf(values.numerator, values.denominator);
        values.hideCourtesy = time.HasCourtesy() ? 0 : 1;
        if (!dialogs.TimeSignature(values))
            return;
        // The signature is also carried as text, so the text is taken over after OK and before the
        // numerator and denominator are used.
        values.TakeText();
        InGroup(m_recorder, kUndoProperties, [&] {
            return time.SetSignatureWithUndo(&m_recorder, values.numerator, values.denominator,
                                             values.hideCourtesy == 0);
        });
        AfterPropertiesApplied(true);
        return;
    }
    if (kind == kBarlineKind) {
        EditBarlineProperties(dialogs, static_cast<CBarlineChunk&>(symbol));
        return;
    }
    if (kind == kNoteKind || kind == kRestKind) {
        EditStemProperties(dialogs, symbol);
        return;
    }
    if (kind == kDynamicKind) {
        auto& mark = static_cast<CDynaSymbolChunk&>(symbol);
        CDynaChunkPropValues values =
            CDynaChunkPropValues::ForDynamic(mark.GetDynamicKind(), mark.GetVolume(), mark.GetUncommonName(), settings);
        if (!dialogs.ValueDialog(values))
            return;
        InGroup(m_recorder, kUndoDynamicSymbolProperties, [&] {
            bool done = mark.SetUncommonNameWithUndo(&m_recorder, values.customText);
            // The custom text goes to this mark alone. The volume goes either to this mark or,
            // with "apply to all", to the dynamics of the same kind; a volume set for one kind
            // leaves the other kinds as they are.
            if (values.applyToAll != 0)
                return m_score.SetAllDynamicVolumesWithUndo(&m_recorder, values.slider2, mark.GetDynamicKind()) && done;
            return mark.SetVolumeWithUndo(&m_recorder, values.slider2) && done;
        });
        values.StoreSettings(settings);
        AfterPropertiesApplied(false);
        return;
    }
    if (kind == kTempoWordKind) {
        auto& word = static_cast<CTempoSymbolChunk&>(symbol);
        CDynaChunkPropValues values = CDynaChunkPropValues::ForTempoWord(
            word.GetWord(), word.GetTempo(), word.GetUncommonName(), m_score.GetDefaultQuarterTempo(), settings);
        if (!dialogs.ValueDialog(values))
            return;
        InGroup(m_recorder, kUndoTempoProperties, [&] {
            // As with the dynamics, the wording stays with the clicked word, while the tempo can
            // be shared with the other words of the same kind.
            bool done = word.SetUncommonNameWithUndo(&m_recorder, values.customText);
            if (values.applyToAll != 0)
                return m_score.SetAllTempoWordTemposWithUndo(&m_recorder, values.TempoWordTempo(), word.GetWord()) &&
                       done;
            return word.SetTempoWithUndo(&m_recorder, values.TempoWordTempo()) && done;
        });
        values.StoreSettings(settings);
        AfterPropertiesApplied(false);
        return;
    }
    if (kind == kTempoMarkKind) {
        auto& mark = static_cast<CTempoMarkChunk&>(symbol);
        // A tempo mark that is not displayed opens no dialog.
        if (!mark.GetData().display)
            return;
        CTempoValues values;
        values.beatUnit = mark.GetData().beatValue;
        values.dots = mark.GetData().dots;
        values.beatsPerMinute = mark.GetData().beatsPerMinute;
        if (!dialogs.Tempo(values))
            return;
        mark.SetDataWithUndo(&m_recorder, values.beatUnit, values.dots, values.beatsPerMinute);
        ResyncIfNeeded();
        return;
    }
    // The kinds from here on are pieces of a longer marking. The properties sit in the data behind
    // the piece, not in the piece that was clicked, so a change reaches the marking as a whole. A
    // symbol that is no such piece, or has no data, ends here.
    auto* piece = dynamic_cast<CLongChunk*>(&symbol);
    CLongChunkData* data = piece != nullptr ? piece->GetData() : nullptr;
    if (data == nullptr)
        return;
    if (kind == kTrillPieceKind) {
        auto* trill = dynamic_cast<CTrillChunkData*>(data);
        if (trill == nullptr)
            return;
        TTrillPropValues values;
        values.level = trill->GetValue();
        if (!dialogs.Trill(values))
            return;
        // The mask keeps the level within 0 to 63. It wraps and does not limit: 70 would become 6.
        // The same mask is used for the setting, the shared change and the single change, so the
        // three agree.
        if (values.futureFiles != 0)
            settings.SetSettingInt(propsetting::kTrillLevel, values.level & 0x3F);
        if (values.applyToAll != 0)
            m_score.SetAllTrillValuesWithUndo(&m_recorder, values.level & 0x3F);
        else
            InGroup(m_recorder, kUndoTrillProperties,
                    [&] { return trill->SetValueWithUndo(&m_recorder, values.level & 0x3F); });
        return;
    }
    if (kind == kTupletPieceKind) {
        auto* tuplet = dynamic_cast<CTupletChunkData*>(data);
        if (tuplet == nullptr)
            return;
        TTupletPropValues values;
        values.division = tuplet->GetActualCount();
        values.value = tuplet->GetNormalCount();
        // Whether the second number is shown is read from the label: "3:2" has a colon and gives
        // 0, a plain "3" gives 1.
        values.hideNumber = tuplet->GetLabel().find(':') == std::string::npos ? 1 : 0;
        values.hideSymbol = tuplet->GetStoredHidden() ? 1 : 0;
        if (dialogs.Tuplet(values)) {
            // The numbers are limited before the label is made, so the label and the stored
            // numbers cannot differ.
            values.ClampNumbers();
            InGroup(m_recorder, kUndoProperties, [&] {
                const std::string label = values.Label();
                bool done = tuplet->SetDataWithUndo(&m_recorder, values.division, values.value, label);
                const bool hidden = values.hideSymbol != 0;
                // Scope 1 passes the new numbers and this tuplet to the staff, which changes the
                // visibility of the tuplets that follow. Otherwise, or without a staff, only this
                // tuplet is shown or hidden. The new numbers were set just above, so the tuplet
                // already carries them here.
                if (values.visibilityScope == 1 && tuplet->GetStaff() != nullptr)
                    done = tuplet->GetStaff()->SetFollowingTupletsHiddenWithUndo(&m_recorder, values.division,
                                                                                 values.value, *tuplet, hidden) &&
                           done;
                else
                    done = tuplet->SetHiddenWithUndo(&m_recorder, hidden) && done;
                // The numbers and the label can go to the whole score independently of the
                // visibility choice. This stays inside the group, so one undo takes back both.
                if (values.numberScope == 1)
                    done = m_score.SetAllTupletDataWithUndo(&m_recorder, values.division, values.value, label) && done;
                return done;
            });
            AfterPropertiesApplied(true);
        }
        ResyncIfNeeded();
        return;
    }
    if (kind == kHairpinPieceKind || kind == kCrescendoPieceKind) {
        auto* span = dynamic_cast<CDynamicsChunkData*>(data);
        if (span == nullptr)
            return;
        // Hairpins and crescendo words share the data class and the dialog. The words also carry a
        // custom name, which is why only their branch fills and stores one.
        CDynaChunkPropValues values =
            kind == kHairpinPieceKind
                ? CDynaChunkPropValues::ForHairpin(span->GetSubtype(), span->GetBeginVelocity(), span->GetEndVelocity(),
                                                   settings)
                : CDynaChunkPropValues::ForCrescendoWords(span->GetSubtype(), span->GetBeginVelocity(),
                                                          span->GetEndVelocity(), span->GetUncommonName(), settings);
        if (!dialogs.ValueDialog(values))
            return;
        values.StoreSettings(settings);
        InGroup(m_recorder, kUndoDynamicsProperties, [&] {
            bool done = true;
            if (kind == kCrescendoPieceKind)
                done = span->SetUncommonNameWithUndo(&m_recorder, values.customText);
            // Without "apply to all", the two sliders set the start and end velocity of this span
            // alone.
            if (values.applyToAll == 0)
                return span->SetBeginEndVelocityWithUndo(&m_recorder, values.slider1, values.slider2) && done;
            // Only crescendos and diminuendos have a range to share; other kinds are left alone.
            const int spanKind = span->GetSubtype();
            if (spanKind != 1 && spanKind != 2)
                return done;
            // Sharing stays within one sort of marking: a changed hairpin does not touch the
            // crescendo words, nor the other way round. In both cases the subtype narrows it
            // further, so a crescendo's range is not given to diminuendos.
            if (kind == kHairpinPieceKind)
                return m_score.SetAllHairpinVelocitiesWithUndo(&m_recorder, values.slider1, values.slider2, spanKind);
            return m_score.SetAllCrescendoWordVelocitiesWithUndo(&m_recorder, values.slider1, values.slider2,
                                                                 spanKind) &&
                   done;
        });
        return;
    }
    if (kind == kSlurPieceKind) {
        auto* slur = dynamic_cast<CSlurChunkData*>(data);
        if (slur == nullptr)
            return;
        CDynaChunkPropValues values =
            CDynaChunkPropValues::ForSlur(slur->GetExtendDuration(), slur->IsExtendDisabled(), settings);
        if (!dialogs.ValueDialog(values))
            return;
        values.StoreSettings(settings);
        InGroup(m_recorder, kUndoSlurProperties, [&] {
            // The slider's sign is dropped, so -40 and 40 both store 40 percent. Whether the
            // extension applies at all is passed separately, as true when noneFlag is 0.
            const int percent = std::abs(values.slider2);
            if (values.applyToAll == 0)
                return slur->SetExtendDurationWithUndo(&m_recorder, percent, values.noneFlag == 0);
            return m_score.SetAllSlurExtensionsWithUndo(&m_recorder, percent, values.noneFlag == 0);
        });
        return;
    }
    if (kind == kAccelerandoPieceKind) {
        auto* span = dynamic_cast<CAccelerandoChunkData*>(data);
        if (span == nullptr)
            return;
        CDynaChunkPropValues values = CDynaChunkPropValues::ForTempoSpan(
            span->GetSubtype(), span->GetBeginValue(), span->GetEndValue(), span->GetUncommonName(), settings);
        if (!dialogs.ValueDialog(values))
            return;
        values.StoreSettings(settings);
        InGroup(m_recorder, kUndoTempoSpanProperties, [&] {
            // The name is set first and stays even when the subtype checked below has no values to
            // share; the group then records just the change of name.
            bool done = span->SetUncommonNameWithUndo(&m_recorder, values.customText);
            if (values.applyToAll == 0)
                return span->SetBeginEndValuesWithUndo(&m_recorder, values.slider1, values.slider2) && done;
            const int spanKind = span->GetSubtype();
            if (spanKind != CAccelerandoChunkData::kAccelerando && spanKind != CAccelerandoChunkData::kDecelerando &&
                spanKind != CAccelerandoChunkData::kRitenuto)
                return done;
            return m_score.SetAllTempoSpanValuesWithUndo(&m_recorder, values.slider1, values.slider2, spanKind) && done;
        });
        return;
    }
}

void CScoreEditor::EditBarlineProperties(IPropertyDialogs& dialogs, CBarlineChunk& barline) {
    // Flags of the boxes of a line's opening barline and of the barline closing its last measure.
    constexpr std::int32_t kLineEnds = 0x4 | 0x8;
    // The system to the left is preferred. A barline with nothing before it falls back on the one
    // to its right, and if both are missing the playback choice is neither filled nor applied.
    CSystem* system = barline.GetLeftSystem() != nullptr ? barline.GetLeftSystem() : barline.GetRightSystem();
    TBarlinePropValues values;
    const IPropertiesOwner* document = m_part != nullptr ? m_part->GetDocumentProperties() : nullptr;
    // When the document is set to play as written, the playback choice is disabled, and the
    // disabled flag also keeps the system's setting untouched on OK.
    if (document != nullptr && document->GetPrefInt(kPropPlayAsWritten) == 1)
        values.playbackEnabled = 0;
    // A line can be split only at a barline inside it, so the choice is disabled for the line's
    // opening and closing barlines, and when no box or line is known.
    if (m_hitBox == nullptr || (m_hitBox->GetFlags() & kLineEnds) != 0 || m_line == nullptr)
        values.splitEnabled = 0;
    values.repeatEnabled = TBarlinePropValues::HasRepeatCount(barline.GetBarlineKind()) ? 1 : 0;
    // Index 0 means locked to the time signature and index 1 means not locked. The apply step
    // turns it back, writing 1 for index 0.
    if (system != nullptr)
        values.playbackIndex = system->GetLockToTimeSignature() ? 0 : 1;
    const std::int32_t layout = barline.GetPageLayout();
    // A stored layout other than 1 or 2 is shown as choice 0, and OK then writes that 0 back.
    values.pageLayoutIndex = layout == 1 || layout == 2 ? layout : 0;
    values.invisible = barline.IsHidden() ? 1 : 0;
    // The list of repeats starts at two, so a count of 2 is index 0 and a count of 4 is index 2.
    // The 2 is added again when the value is stored.
    values.repeatIndex = barline.GetRepeatCount() - 2;
    // The middle of the barline's box is taken before the dialog opens, while the hit box is known
    // to be the clicked one. With edges at 100 and 108 the split lies at 104.
    const std::int32_t splitX = m_hitBox != nullptr ? (m_hitBox->GetX1() + m_hitBox->GetX2()) / 2 : 0;
    if (!dialogs.Barline(values))
        return;
    InGroup(m_recorder, kUndoProperties, [&] {
        bool done = true;
        if (system != nullptr && values.playbackEnabled != 0)
            done = system->SetSpacingParamWithUndo(&m_recorder, 5, values.playbackIndex == 0 ? 1 : 0) && done;
        done = barline.SetParamWithUndo(&m_recorder, 2, values.pageLayoutIndex) && done;
        done = barline.SetParamWithUndo(&m_recorder, 1, values.invisible) && done;
        done = barline.SetParamWithUndo(&m_recorder, 3, values.repeatIndex + 2) && done;
        // The split comes last, when the barline already has its new settings, and inside the same
        // group, so that one undo restores both. splitEnabled is checked again, so a disabled
        // choice has no effect even if its value is set.
        if (values.splitSystems != 0 && values.splitEnabled != 0 && m_line != nullptr)
            done = m_line->SplitAtBarlineWithUndo(&m_recorder, barline, splitX) && done;
        return done;
    });
    AfterPropertiesApplied(true);
}

// Serves notes and rests with one dialog. A note is edited through its stem, which holds value,
// dots and articulations for the whole chord; a rest has no stem and no head, and the has... flags
// tell the dialog which parts to offer.
void CScoreEditor::EditStemProperties(IPropertyDialogs& dialogs, CScoreObject& symbol) {
    CDurationChunk* chunk = nullptr;
    CStemChunk* stem = nullptr;
    CNoteChunk* head = nullptr;
    if (auto* note = dynamic_cast<CNoteChunk*>(&symbol)) {
        stem = dynamic_cast<CStemChunk*>(note->GetStem());
        chunk = stem;
        // The head's type is offered from duration code 3 upward. For lower codes head stays null,
        // and the apply step then leaves the head alone.
        if (stem != nullptr && stem->GetDurationCode() >= 3)
            head = note;
    } else {
        chunk = dynamic_cast<CRestChunk*>(&symbol);
    }
    if (chunk == nullptr)
        return;
    TStemPropValues values;
    values.hasDuration = true;
    values.hasStem = stem != nullptr;
    values.hasHead = head != nullptr;
    // The list index counts from 0 and the duration code from 1, so code 4 is shown as index 3.
    // The apply step adds the 1 again.
    values.noteValueIndex = chunk->GetDurationCode() - 1;
    values.dotsIndex = chunk->GetDots();
    if (head != nullptr) {
        values.headTypeIndex = head->GetParam(CNoteChunk::kParamHeadKind);
        // "Apply to selected" is ticked and enabled when the clicked head is itself selected, so a
        // click outside the selection cannot change it by accident.
        values.applyToSelected = head->IsSelected() ? 1 : 0;
        values.applyToSelectedEnabled = head->IsSelected();
    }
    if (stem != nullptr) {
        CStemArticulations marks;
        stem->GetLayoutRecord(marks.bytes);
        values.halfBeamIndex = stem->GetParam(CStemChunk::kParamHalfBeam) != 0 ? 1 : 0;
        // The half-beam choice is offered from duration code 5 upward; for longer values it is
        // both hidden and disabled.
        values.halfBeamShown = stem->GetDurationCode() >= 5;
        values.halfBeamEnabled = values.halfBeamShown;
        // The dialog holds one ornament at a time. Should more than one mark be set, the turn is
        // shown first, then the mordent, then the inverted mordent.
        if (marks.bytes[CStemArticulations::kTurn] != 0)
            values.ornament = 3;
        else if (marks.bytes[CStemArticulations::kMordent] != 0)
            values.ornament = 1;
        else if (marks.bytes[CStemArticulations::kInvertedMordent] != 0)
            values.ornament = 2;
        values.upperIndex = TStemPropValues::AccidentalIndex(marks.bytes[CStemArticulations::kOrnamentLower]);
        values.lowerIndex = TStemPropValues::AccidentalIndex(marks.bytes[CStemArticulations::kOrnamentUpper]);
        values.AddTab(TArticulationTab::kStaccato, marks.bytes[CStemArticulations::kStaccatoLength],
                      marks.bytes[CStemArticulations::kStaccato] != 0);
        values.AddTab(TArticulationTab::kTenuto, marks.bytes[CStemArticulations::kTenutoExtension],
                      marks.bytes[CStemArticulations::kTenuto] != 0);
        // The two accent marks share one tab and one strength value, so the tab counts as present
        // if either of them is set.
        values.AddTab(
            TArticulationTab::kAccent, marks.bytes[CStemArticulations::kAccentStrength],
            marks.bytes[CStemArticulations::kAccent] != 0 || marks.bytes[CStemArticulations::kSoftAccent] != 0);
    }
    values.AddTab(TArticulationTab::kFermata, static_cast<std::uint8_t>(chunk->GetFermataTempo()),
                  chunk->GetFermata() != 0);
    // Has to follow the last AddTab, since the opening tab is chosen from the tabs that were
    // added.
    values.ChooseFirstTab();
    if (!dialogs.StemDialog(values))
        return;
    const std::uint32_t mode = EditMode();
    InGroup(m_recorder, kUndoProperties, [&] {
        bool done = true;
        if (head != nullptr) {
            CStaff* staff = head->GetStaff();
            // "Apply to similar" lets the staff change the matching heads; otherwise the clicked
            // head alone is changed. The selected heads below are an addition to this, not an
            // alternative, so both can happen in one step.
            if (values.applyToSimilar != 0 && staff != nullptr)
                done = staff->SetMatchingNoteHeadTypeWithUndo(&m_recorder, *head, values.headTypeIndex) && done;
            else
                done = head->SetParam4WithUndo(&m_recorder, values.headTypeIndex) && done;
            CSystemManager* manager =
                staff != nullptr && staff->GetPart() != nullptr ? staff->GetPart()->GetSystemManager() : nullptr;
            if (values.applyToSelected != 0 && manager != nullptr)
                done = manager->ApplySelectionProperties(&m_recorder, values.headTypeIndex) && done;
        }
        if (stem != nullptr)
            done = stem->SetParamWithUndo(&m_recorder, CStemChunk::kParamHalfBeam, values.halfBeamIndex) && done;
        // The value and the dots are written only if they changed, so that pressing OK without
        // touching them leaves the chunk's duration alone.
        if (values.noteValueIndex + 1 != chunk->GetDurationCode())
            done = chunk->SetDurationCodeWithUndo(&m_recorder, values.noteValueIndex + 1) && done;
        if (values.dotsIndex != chunk->GetDots())
            done = chunk->SetDotsWithUndo(&m_recorder, std::abs(values.dotsIndex), false) && done;
        // Beams and spacing depend on the duration, so they come after the value and the dots are
        // stored. The beams are formed first, and the system is then spaced around the result.
        // Each step runs only if its edit mode bit is on.
        if (CMeasure* measure = chunk->GetMeasure(); measure != nullptr) {
            if ((mode & kModeAutoBeaming) != 0)
                measure->ApplyAutoBeamsWithUndo(&m_recorder);
            if ((mode & kModeAutoSpacing) != 0 && measure->GetSystem() != nullptr)
                measure->GetSystem()->Respace(&m_recorder);
        }
        // A tab's value goes to this chunk, or with its "apply to all" to every chunk of the score it serves.
        const auto applyTab = [&](const TArticulationTab& tab, CDurationChunk& own, int param, bool rests) {
            // The last argument decides whether rests are included: the fermata tab passes true,
            // since rests can carry one, while the stem's own tabs pass false.
            if (tab.applyToAll != 0)
                return m_score.SetAllDurationParamsWithUndo(&m_recorder, param, tab.Byte(), true, rests);
            return own.SetParamWithUndo(&m_recorder, param, tab.Byte());
        };
        if (chunk->GetFermata() != 0)
            if (const TArticulationTab* fermata = values.FindTab(TArticulationTab::kFermata))
                done = applyTab(*fermata, *chunk, CDurationChunk::kParamFermataTempo, true) && done;
        if (stem != nullptr) {
            const struct {
                int kind;
                int param;
            } order[] = {{TArticulationTab::kAccent, CStemChunk::kParamAccentStrength},
                         {TArticulationTab::kStaccato, CStemChunk::kParamStaccatoLength},
                         {TArticulationTab::kTenuto, CStemChunk::kParamTenutoExtension}};
            // Tabs whose mark the stem does not have are passed over, so a strength or length is
            // not stored for a mark that is absent.
            for (const auto& each : order)
                if (const TArticulationTab* tab = values.FindTab(each.kind); tab != nullptr && tab->present)
                    done = applyTab(*tab, *stem, each.param, false) && done;
            // The articulations are read afresh here, after the tabs have stored their values.
            // Writing back a copy taken before the dialog would undo those changes.
            CStemArticulations marks = stem->GetArticulations();
            marks.bytes[CStemArticulations::kOrnamentLower] = TStemPropValues::AccidentalByte(values.upperIndex);
            marks.bytes[CStemArticulations::kOrnamentUpper] = TStemPropValues::AccidentalByte(values.lowerIndex);
            // If the two accidental bytes come out the same as before, nothing is written and the
            // undo step is not burdened with an empty change.
            if (marks.bytes != stem->GetArticulations().bytes)
                done = stem->SetArticulationsWithUndo(&m_recorder, marks) && done;
        }
        return done;
    });
    if (m_part != nullptr)
        m_part->RequestRepaginate();
    // Stored once the score has been changed, and outside the undo group, so an undo leaves these
    // settings as they are.
    values.StoreSettings(dialogs.Settings());
    ResyncIfNeeded();
}

}  // namespace corv
