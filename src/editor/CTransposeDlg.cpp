/*
 * Carries a transposition from the stored settings through two pages of choices to one recorded
 * run. Prepare fills both pages from the settings, the selection and the key and clef in force;
 * Apply reads them back, picks the measures and hands them to a CTransposeJob; Finish tidies the
 * editor. The type page holds a reference to the limits page and rewrites its part choice whenever
 * the type changes, so a new type also changes which staves are covered.
 */
#include "editor/CTransposeDlg.h"

#include <algorithm>
#include <climits>

#include "base/COperationRecorder.h"
#include "editor/CScoreEditor.h"
#include "editor/CTransposeJob.h"
#include "layout/CHitList.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"
#include "symbols/CClefChunk.h"

namespace corv {

namespace {

constexpr std::int32_t kUndoTranspose = 44184;

constexpr std::array<const char*, 15> kMajorNames{"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                                  "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
constexpr std::array<const char*, 15> kMinorNames{"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                                  "E",  "B",  "F#", "C#", "G#", "D#", "A#"};

// Shifts a key of -7..7 to a table index of 0..14, clamping first so that no key can read outside
// the name tables. Key 2 gives index 9, "D" in the major table and "B" in the minor one.
std::size_t KeyIndex(int key) {
    return static_cast<std::size_t>(std::clamp(key, -7, 7) + 7);
}

}  // namespace

// --- settings ---------------------------------------------------------------------------------------------------

void TransposeSettings::Load(const IPropertiesOwner* app) {
    if (app == nullptr)
        return;
    const int flags = app->GetSettingInt(kFlags);
    enharmonic = (flags & 1) != 0;
    adjustStems = (flags & 2) != 0;
    transposeSymbols = (flags & 4) != 0;
    askForChordSymbol = (flags & 8) != 0;
    moveRests = (flags & 16) != 0;
    type = std::clamp(app->GetSettingInt(kType), 0, 2);
    direction = app->GetSettingInt(kDirection);
    // An unknown direction becomes 2 instead of the nearest bound, so a stored -3 does not turn
    // into -1 (down).
    if (direction < -1 || direction > 2)
        direction = 2;
    semitones = std::clamp(app->GetSettingInt(kSemitones), -12, 12);
    octaves = std::clamp(app->GetSettingInt(kOctaves), -2, 2);
    const int stored = app->GetSettingInt(kStrategy);
    // Leaves only 0 or 1: a stored -4 gives 0, a stored 7 gives 1.
    strategy = stored < 1 ? std::max(stored, 0) : 1;
}

void TransposeSettings::Save(IPropertiesOwner* app) const {
    if (app == nullptr)
        return;
    // Packs the same bits that Load tests, so the two must change together. With the default
    // choices only transposeSymbols is set and the value is 4.
    const int flags = (enharmonic ? 1 : 0) | (adjustStems ? 2 : 0) | (transposeSymbols ? 4 : 0) |
                      (askForChordSymbol ? 8 : 0) | (moveRests ? 16 : 0);
    app->SetSettingInt(kFlags, flags);
    app->SetSettingInt(kType, type);
    app->SetSettingInt(kDirection, direction);
    app->SetSettingInt(kSemitones, semitones);
    app->SetSettingInt(kOctaves, octaves);
    app->SetSettingInt(kStrategy, strategy);
}

// --- limits page ------------------------------------------------------------------------------------------------

void CTransposeRangePage::SetSelection(std::unique_ptr<CHitList> selection) {
    m_selection = std::move(selection);
}

bool CTransposeRangePage::IsVoiceEnabled(int type) const {
    return partChoice > 0 && range != kSelectedArea && type == CTransposeTypePage::kPitch;
}

void CTransposeRangePage::UpdateEnabled(int type) {
    // The range is settled before the voice, because IsVoiceEnabled reads it.
    if (range == kSelectedArea && !HasSelection())
        range = kEntireScore;
    if (!IsVoiceEnabled(type))
        voiceChoice = 0;
}

// Only the bar range uses from and through, so other ranges pass whatever those fields hold. With
// bars 1 to 20, 5 through 5 passes and 5 through 3 fails.
bool CTransposeRangePage::Validate() const {
    if (range != kMeasure)
        return true;
    return from >= firstBar && from <= lastBar && through >= from && through <= lastBar;
}

// --- type page --------------------------------------------------------------------------------------------------

void CTransposeTypePage::Init(const TransposeSettings& settings, int startKey, int startClef, int currentStaff) {
    type = settings.type;
    moveNotes = settings.direction != 0;
    // A stored direction of 0 means that the notes stay where they are. It becomes a cleared
    // moveNotes with direction 2 ready for use, and GetSettings turns the pair back into 0.
    direction = settings.direction == 0 ? 2 : settings.direction;
    semitones = settings.semitones;
    enharmonic = settings.enharmonic;
    octaves = settings.octaves;
    adjustStems = settings.adjustStems;
    transposeSymbols = settings.transposeSymbols;
    askForChordSymbol = settings.askForChordSymbol;
    moveRests = settings.moveRests;
    strategy = settings.strategy;
    initialKey = key = m_lastKey = std::clamp(startKey, -7, 7);
    initialClef = clef = m_lastClef = std::clamp(startClef, 1, 9);
    m_currentStaff = currentStaff;
    // Part choices count from 1 because 0 stands for all parts: staff 2 becomes choice 3. With no
    // current staff the first one is taken.
    m_clefPartChoice = (currentStaff >= 0 ? currentStaff : 0) + 1;
    m_keyPartChoice = 0;
    m_limits.partChoice = type == kClef ? m_clefPartChoice : 0;
    m_limits.UpdateEnabled(type);
}

TransposeSettings CTransposeTypePage::GetSettings() const {
    TransposeSettings settings;
    settings.type = type;
    settings.direction = moveNotes ? direction : 0;
    settings.semitones = semitones;
    settings.enharmonic = enharmonic;
    settings.octaves = octaves;
    settings.adjustStems = adjustStems;
    settings.transposeSymbols = transposeSymbols;
    settings.askForChordSymbol = askForChordSymbol;
    settings.moveRests = moveRests;
    settings.strategy = strategy;
    return settings;
}

std::string CTransposeTypePage::MajorName(int key) {
    return std::string(kMajorNames[KeyIndex(key)]) + " Major";
}

std::string CTransposeTypePage::MinorName(int key) {
    return std::string(kMinorNames[KeyIndex(key)]) + " Minor";
}

// Remembers the clef or key and its part choice for the type being left, then restores those of
// the type entered. Saving has to come first, since both the type and the shared part choice are
// overwritten below. Pitch has no remembered part choice and starts at all parts each time.
void CTransposeTypePage::SetType(int newType) {
    if (newType == type || newType < kClef || newType > kPitch)
        return;
    if (type == kClef) {
        m_lastClef = clef;
        m_clefPartChoice = m_limits.partChoice;
    } else if (type == kKey) {
        m_lastKey = key;
        m_keyPartChoice = m_limits.partChoice;
    }
    type = newType;
    if (type == kClef) {
        m_limits.partChoice = m_clefPartChoice;
        // The value not being edited returns to its starting one, so a key tried earlier does not
        // linger while a clef is chosen; the key branch does the same for the clef.
        key = initialKey;
        clef = m_lastClef;
    } else if (type == kKey) {
        m_limits.partChoice = m_keyPartChoice;
        clef = initialClef;
        key = m_lastKey;
    } else {
        m_limits.partChoice = 0;
    }
    m_limits.UpdateEnabled(type);
}

// Keys run against the bar: position -7 is key 7, and one line up from key 0 gives key 1. For
// pitch nothing is stored.
void CTransposeTypePage::SetScrollPosition(int position) {
    position = std::clamp(position, GetScrollMinimum(), GetScrollMaximum());
    if (type == kClef)
        clef = position;
    else if (type == kKey)
        key = -position;
}

// Pages stop at the middle before the end. For clefs the middle is 5, so clef 7 goes to 5 and then
// to 1, while clef 3 goes straight to 1; PageDown mirrors this.
void CTransposeTypePage::PageUp() {
    const int middle = (GetScrollMinimum() + GetScrollMaximum()) / 2;
    SetScrollPosition(GetScrollPosition() <= middle ? GetScrollMinimum() : middle);
}

void CTransposeTypePage::PageDown() {
    const int middle = (GetScrollMinimum() + GetScrollMaximum()) / 2;
    SetScrollPosition(GetScrollPosition() >= middle ? GetScrollMaximum() : middle);
}

// --- command ----------------------------------------------------------------------------------------------------

CTransposeCommand::CTransposeCommand(CScoreEditor& editor, IPropertiesOwner* app) : m_editor(editor), m_app(app) {}

void CTransposeCommand::Prepare() {
    // Starting from fresh defaults matters when there is no owner, as Load then changes nothing.
    m_settings = TransposeSettings{};
    m_settings.Load(m_app);
    CPart* part = m_editor.ResyncAndGetCurrent();
    CSystemManager* manager = part != nullptr ? part->GetSystemManager() : nullptr;
    if (manager != nullptr) {
        m_limits.firstBar = manager->GetFirstBarNumber();
        m_limits.lastBar = manager->GetLastBarNumber();
        // "All Parts" takes index 0, so staff i sits at i + 1; Apply subtracts that 1 again.
        m_limits.partNames = {"All Parts"};
        for (int i = 0; i < manager->GetNonOssiaStaffCount(); ++i)
            m_limits.partNames.push_back(manager->GetNonOssiaStaff(i)->GetName());
    }
    m_limits.from = m_limits.firstBar;
    m_limits.through = m_limits.lastBar;
    m_limits.range = CTransposeRangePage::kEntireScore;

    const CMeasure* start = nullptr;
    if (const CHitList* selection = m_editor.GetSelection(); selection != nullptr && !selection->IsEmpty()) {
        // The limits page keeps its own copy, and measures are collected into that copy when the
        // selection lists none.
        std::unique_ptr<CHitList> copy = m_editor.GetSelectionCopy();
        if (copy != nullptr && copy->Measures().empty())
            copy->CollectMeasuresOfObjects();
        if (copy != nullptr && !copy->Measures().empty()) {
            int lowest = INT_MAX;
            int highest = INT_MIN;
            for (const CMeasure* measure : copy->Measures()) {
                if (measure->GetSystem() == nullptr)
                    continue;
                lowest = std::min(lowest, measure->GetSystem()->GetBarNumber());
                highest = std::max(highest, measure->GetSystem()->GetBarNumber());
            }
            // If no measure belongs to a system, lowest is still INT_MAX and highest INT_MIN; the
            // test fails and the full bar range set above stays.
            if (lowest <= highest) {
                m_limits.from = lowest;
                m_limits.through = highest;
            }
            // Must be read before the copy is moved into the limits page below.
            start = copy->FindFirstMeasure(-1);
            m_limits.range = CTransposeRangePage::kSelectedArea;
            m_limits.SetSelection(std::move(copy));
        }
    }
    const int staff = m_editor.GetCurrentStaffIndex();
    if (start == nullptr && manager != nullptr && manager->GetSystemCount() > 0) {
        const CSystem* first = manager->GetSystem(0);
        // The current staff may be -1 or lie beyond the first system's measures; slot 0 is used
        // then.
        const int slot = staff >= 0 && staff < first->GetMeasureCount() ? staff : 0;
        start = first->GetMeasureCount() > 0 ? first->GetMeasure(slot) : nullptr;
    }
    int key = 0;
    int clef = CClefChunk::kTreble;
    if (start != nullptr) {
        key = transpose::KeyOfMeasure(*start);
        if (const CClefChunk* inForce = start->GetClefAt(0); inForce != nullptr)
            clef = inForce->GetClefKind();
    }
    // Comes last: Init needs the key and clef found above, and it updates the limits page against
    // the range and selection already set.
    m_type.Init(m_settings, key, clef, staff);
}

bool CTransposeCommand::Apply() {
    m_type.octaves = std::clamp(m_type.octaves, -2, 2);
    m_type.semitones = std::clamp(m_type.semitones, -12, 12);
    m_settings = m_type.GetSettings();
    // Stored before any measures are looked up, so the choices are kept even when Apply returns
    // false below.
    m_settings.Save(m_app);
    // Choice 0 becomes -1 for all staves, and choice 3 becomes staff 2. The voice works the same
    // way, with -1 also where no voice may be chosen.
    const int part = m_limits.partChoice - 1;
    const int voice = m_limits.IsVoiceEnabled(m_type.type) ? m_limits.voiceChoice - 1 : -1;

    const CHitList* selection = nullptr;
    switch (m_limits.range) {
        case CTransposeRangePage::kSelectedArea:
            selection = m_limits.GetSelection();
            break;
        case CTransposeRangePage::kMeasure: {
            CPart* current = m_editor.ResyncAndGetCurrent();
            CSystemManager* manager = current != nullptr ? current->GetSystemManager() : nullptr;
            if (manager == nullptr || manager->GetSystemCount() == 0)
                return false;
            const CSystem* from = manager->FindSystemByBarNumber(m_limits.from);
            const CSystem* through = manager->FindSystemByBarNumber(m_limits.through);
            // Bar numbers become system indexes here. A from bar that is not found starts at the
            // first system, and a through bar that is not found ends at the last.
            const int first = from != nullptr ? manager->IndexOfSystem(from) : 0;
            const int last = through != nullptr ? manager->IndexOfSystem(through) : manager->GetSystemCount() - 1;
            selection = m_editor.SelectForTranspose(first, last, part);
            break;
        }
        default:
            selection = m_editor.SelectForTranspose(-1, -1, part);
            break;
    }
    // Leaves before Begin, so a run without measures opens no undo step.
    if (selection == nullptr || selection->Measures().empty())
        return false;

    COperationRecorder& recorder = m_editor.GetRecorder();
    recorder.Begin(kUndoTranspose);
    // Clef and pitch runs pass the starting key as the new key too, so the job sees no key change.
    const int newKey = m_type.type == CTransposeTypePage::kKey ? m_type.key : m_type.initialKey;
    CTransposeJob job(m_editor, *selection, m_type.initialKey, newKey, voice, m_type.adjustStems,
                      m_type.transposeSymbols, m_type.type, m_type.strategy, m_type.initialClef, m_type.moveRests);
    // The second argument depends on the type: the target clef, the difference between keys, or
    // the semitones. From key -1 to key 2 the difference is 3.
    switch (m_type.type) {
        case CTransposeTypePage::kClef:
            job.SetRecorder(&recorder, m_type.clef, m_type.octaves, m_type.askForChordSymbol);
            break;
        case CTransposeTypePage::kKey:
            job.SetRecorder(&recorder, m_type.key - m_type.initialKey, m_type.moveNotes ? m_type.direction : 0,
                            m_type.askForChordSymbol);
            break;
        default:
            job.SetRecorder(&recorder, m_type.semitones, m_type.moveNotes ? m_type.direction : 0,
                            m_type.askForChordSymbol);
            break;
    }
    const bool result = job.Run();
    // Closes the step whether or not Run succeeded, keeping Begin and End paired.
    recorder.End();
    // A failure counts only when the run itself returned true.
    m_failed = result && job.HasFailed();
    return result;
}

// Uses nothing that Apply sets, so it also works after a cancelled sheet.
void CTransposeCommand::Finish() {
    m_editor.ClearSelection(true);
    m_editor.ResyncIfNeeded();
}

}  // namespace corv
