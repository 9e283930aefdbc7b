// A new part built from the new-document settings: its header flags and name, its lines of empty bars, its
// staves with their templates and brackets, common time, the staves' clefs, keys and geometry, and its page
// templates.

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

namespace {

// Left inset of the first system and the offset above every system, page units.
constexpr std::int32_t kFirstSystemIndent = 6705;
constexpr std::int32_t kSystemOffset = -4572;
// Page units per point.
constexpr std::int32_t kPointUnits = 127;

TObjectId NewId(COperationRecorder& recorder) {
    return static_cast<TObjectId>(recorder.NewObjectId());
}

// The setters record an operation even when the value stays; a new part records only what differs.
bool SetSpacing(COperationRecorder* recorder, CSystem& system, int index, std::int32_t value) {
    return system.GetSpacingParam(index) == value || system.SetSpacingParamWithUndo(recorder, index, value);
}

bool SetMeasureParam(COperationRecorder* recorder, CMeasure& measure, int index, std::int32_t value) {
    return measure.GetParam(index) == value || measure.SetParamWithUndo(recorder, index, value);
}

}  // namespace

bool CPart::SetUpFromNewScoreSettings(COperationRecorder* recorder, const TNewPartSettings& settings,
                                      const std::vector<TNewStaffEntry>& staffTable,
                                      const CPageTemplateList& pageTemplates) {
    // The new systems, staves and signatures take their ids from the recorder.
    if (!m_manager || !recorder || m_manager->GetSystemCount() == 0 || m_manager->GetStaffCount() == 0)
        return false;
    bool done = SetParamWithUndo(recorder, 0, settings.useTitle ? 1 : 0);
    done = SetParamWithUndo(recorder, 1, settings.useComposer ? 1 : 0) && done;
    if (KeepsHistory(recorder))
        done = SetNameWithUndo(recorder, settings.partName) && done;
    else
        SetName(settings.partName);

    const int lines = std::max(settings.lines, 1);
    const int barsPerLine = std::max(settings.barsPerLine, 1);
    const auto lineGap =
        static_cast<std::int32_t>((std::int64_t{settings.systemSpacing} - settings.staffSpacing) * kPointUnits / 2);
    for (int i = 0; i < lines * barsPerLine && done; ++i) {
        CSystem* system = i == 0 ? m_manager->GetSystem(0) : m_manager->InsertSystemWithUndo(recorder, 1, true);
        if (!system)
            return false;
        done = SetSpacing(recorder, *system, 1, i == 0 ? kFirstSystemIndent : 0) && done;
        done = SetSpacing(recorder, *system, 3, kSystemOffset) && done;
        done = SetSpacing(recorder, *system, 0, lineGap) && done;
    }

    const int staves = std::clamp<int>(settings.stavesPerSystem, 1, TNewPartSettings::kStaffTableSize);
    for (int i = 0; i < staves && done; ++i) {
        CStaff* staff =
            i == 0 ? m_manager->GetStaff(0)
                   : m_manager->InsertStaffWithUndo(recorder, CStaff::kNormal, std::numeric_limits<int>::max());
        if (!staff)
            return false;
        for (CMeasure* measure : staff->GetMeasures()) {
            if (measure && !measure->IsShown())
                done = measure->SetShownWithUndo(recorder, true) && done;
        }
        if (static_cast<std::size_t>(i) < staffTable.size()) {
            const TNewStaffEntry& entry = staffTable[static_cast<std::size_t>(i)];
            done = staff->SetBracketingWithUndo(recorder, entry.bracketFlags) && done;
            done = staff->SetTemplateWithUndo(recorder, entry.instrumentTemplate) && done;
        }
    }

    // Common time from the first bar on.
    CTimeSignatureChunk* time = InsertTimeSignature(recorder, NewId(*recorder), *m_manager->GetSystem(0));
    done = time && done;
    if (time && !(time->GetNumerator() == 4 && time->GetDenominator() == 0 && time->HasCourtesy()))
        done = time->SetSignatureWithUndo(recorder, 4, 0, true) && done;

    done = ApplyNewScoreClefsAndKeys(settings, recorder) && done;
    if (KeepsHistory(recorder))
        done = SetPageTemplatesWithUndo(recorder, pageTemplates) && done;

    RepaginateRecorded(recorder);
    SetMeasuresPerLine(recorder, 0, std::numeric_limits<int>::max(), barsPerLine);

    if (settings.systemType == TNewPartSettings::kPianoSystemType && m_manager->GetNonOssiaStaffCount() == 2)
        done =
            m_manager->SetPianoPans(recorder, *m_manager->GetNonOssiaStaff(1), *m_manager->GetNonOssiaStaff(0)) && done;
    return done;
}

bool CPart::ApplyNewScoreClefsAndKeys(const TNewPartSettings& settings, COperationRecorder* recorder) {
    if (!m_manager || !recorder)
        return false;
    // Tenths of a point to page units, cut toward zero.
    const auto spaceAround = static_cast<std::int32_t>(settings.staffSpacing * 0.5 / 10 * kPointUnits);
    const auto staffSpace = static_cast<std::int32_t>(settings.lineSpacing / 10.0 * kPointUnits);
    const bool custom = settings.systemType == TNewPartSettings::kCustomSystemType;
    bool done = true;
    const std::vector<CStaff*> staves = m_manager->GetStaves();
    for (std::size_t i = 0; i < staves.size(); ++i) {
        CStaff& staff = *staves[i];
        for (CMeasure* measure : staff.GetMeasures()) {
            if (!measure)
                continue;
            done = SetMeasureParam(recorder, *measure, 0, spaceAround) && done;
            done = SetMeasureParam(recorder, *measure, 1, spaceAround) && done;
            done = SetMeasureParam(recorder, *measure, 2, staffSpace) && done;
        }
        CMeasure* first = staff.GetMeasure(0);
        // The tables have a row for each of the first 64 staves; staves past them keep the clef and key they have.
        if (!settings.insertClefs || !first || i >= TNewPartSettings::kStaffTableSize)
            continue;
        CClefChunk* clef = InsertClef(recorder, *first, 0, NewId(*recorder));
        if (!clef)
            return false;
        const std::int32_t kind = settings.clefs[custom ? 1 : i];
        if (clef->GetClefKind() != kind && !clef->SetClefWithUndo(recorder, kind) && KeepsHistory(recorder))
            done = false;
        if (custom)
            continue;
        const std::int32_t key = settings.keys[i];
        const auto count =
            static_cast<std::uint8_t>(std::min<std::int32_t>(std::abs(key), CKeySignatureChunk::kMaxCount));
        CKeySignatureChunk* signature = InsertKeySignature(recorder, NewId(*recorder), *first);
        done = signature &&
               signature->SetKeyWithUndo(recorder, count,
                                         key <= 0 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps, true) &&
               done;
        // The staff's clef chain and key signatures follow the new ones.
        staff.RelinkKeySignatures();
        staff.PropagateClefs();
    }
    return done;
}

}  // namespace corv
