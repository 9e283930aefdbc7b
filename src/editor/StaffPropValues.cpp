#include "editor/StaffPropValues.h"

#include "base/COperationRecorder.h"
#include "base/IStagedProgress.h"
#include "layout/CPageSpacingSnapshot.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CClefChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <utility>

namespace corv {

namespace {

constexpr std::int32_t kUndoStaffProperties = 44151;
constexpr std::int32_t kUndoChangeDrumSet = 44160;
constexpr int kStaffSpaceParam = 2;
constexpr int kLineCountParam = 4;
constexpr int kLineBaseParam = 5;
constexpr int kLineFlagParam = 6;
// Staff space of a staff that leaves tablature, and of any tablature staff.
constexpr std::int32_t kStandardFromTabSpace = 457;
constexpr std::int32_t kTablatureSpace = 914;
// A staff's lines stay centred: the bottom line's step is this less the line count.
constexpr std::int32_t kTabMiddleStep = 0x8005;
// The instrument templates of a six-string tablature staff and of any other.
constexpr std::int32_t kSixStringTemplate = 9;
constexpr std::int32_t kOtherStringTemplate = 13;

// The measure the staff's type is read from: the clicked row's first, else the first shown, else the first.
const CMeasure* ReferenceMeasure(const CStaff& staff, const CStaffLayout* entry) {
    if (entry != nullptr && !entry->GetMeasures().empty() && entry->GetMeasures().front() != nullptr)
        return entry->GetMeasures().front();
    if (const CMeasure* shown = staff.GetFirstShownMeasure())
        return shown;
    return staff.GetMeasure(0);
}

// The tablature staff's one tuning clef, at the start of its first measure; null when the staff has none or more
// than one tablature clef.
CClefChunk* OnlyTablatureClef(const CStaff& staff) {
    CClefChunk* found = nullptr;
    for (const CMeasure* measure : staff.GetMeasures())
        for (CMeasureChunk* chunk : measure != nullptr ? measure->GetChunks() : std::vector<CMeasureChunk*>())
            if (auto* clef = dynamic_cast<CClefChunk*>(chunk); clef != nullptr) {
                if (found != nullptr || clef->GetClefKind() != CClefChunk::kTablature)
                    return nullptr;
                found = clef;
            }
    const CMeasure* first = staff.GetMeasure(0);
    return found != nullptr && first != nullptr && first->FindStartClefChunk() == found ? found : nullptr;
}

// Whether a tablature staff can take a new string count and tuning with its music: one tuning clef, and either a
// tuning given or a clef that plays the default tuning of its line count (whose default then follows the count).
bool CanRetune(const CStaff& staff, bool tuningGiven) {
    const CClefChunk* clef = staff.IsTablature() ? OnlyTablatureClef(staff) : nullptr;
    return clef != nullptr && (tuningGiven || clef->GetStringPitches().empty());
}

// Tablature to tablature with the fingerings converted: every tablature note keeps the key it sounds and is
// placed on the strings of the new tuning, the notes of a chord fingered together; a note that no string of the
// new tuning reaches is deleted. The staff's lines follow the string count.
bool RetuneTablature(COperationRecorder& recorder, CStaff& staff, int strings,
                     const std::vector<std::int32_t>* pitches) {
    CClefChunk* clef = OnlyTablatureClef(staff);
    if (clef == nullptr || strings < 2 || (pitches != nullptr && static_cast<int>(pitches->size()) < strings))
        return false;
    // Each event's notes by id with the keys they sound now: re-fingering a chord may take surplus notes away.
    std::vector<std::pair<CVerticalEventChunk*, std::vector<std::pair<TObjectId, std::int32_t>>>> sounding;
    for (const CMeasure* measure : staff.GetMeasures())
        for (CMeasureChunk* chunk : measure != nullptr ? measure->GetChunks() : std::vector<CMeasureChunk*>())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk)) {
                std::vector<CTabulatureNoteChunk*> notes;
                event->CollectTabNotes(notes);
                std::vector<std::pair<TObjectId, std::int32_t>> keys;
                for (const CTabulatureNoteChunk* note : notes)
                    keys.emplace_back(note->GetId(), note->GetMidiKey(true));
                if (!keys.empty())
                    sounding.emplace_back(event, std::move(keys));
            }
    bool done =
        staff.SetLinesRangeWithUndo(&recorder, 0, staff.GetMeasureCount() - 1, strings, kTabMiddleStep - strings, 0);
    // The first pitch given belongs to the highest string.
    for (int i = 0; pitches != nullptr && i < strings; ++i) {
        const int string = strings - 1 - i;
        const std::int32_t key = (*pitches)[static_cast<std::size_t>(i)];
        if (static_cast<int>(clef->GetStringPitches().size()) <= string || clef->GetStringPitch(string) != key)
            done = clef->SetStringPitchWithUndo(&recorder, string, key) && done;
    }
    for (const auto& [event, keys] : sounding) {
        for (const auto& [id, key] : keys) {
            std::vector<CTabulatureNoteChunk*> notes;
            event->CollectTabNotes(notes);
            const auto found = std::find_if(notes.begin(), notes.end(), [id = id](const CTabulatureNoteChunk* note) {
                return note->GetId() == id;
            });
            if (found == notes.end())
                continue;
            CTabulatureNoteChunk* note = *found;
            if (note->GetString() < strings && note->GetMidiKey(true) == key)
                continue;
            if (!note->SetMidiKeyWithUndo(key, &recorder))
                done = note->DeleteWithUndo(&recorder) && done;
        }
        // What the chord's fingering left off the strings or out of tune goes.
        std::vector<CTabulatureNoteChunk*> notes;
        event->CollectTabNotes(notes);
        for (CTabulatureNoteChunk* note : notes) {
            const auto wanted = std::find_if(keys.begin(), keys.end(),
                                             [note](const auto& each) { return each.first == note->GetId(); });
            if (note->GetString() >= strings || (wanted != keys.end() && note->GetMidiKey(true) != wanted->second))
                done = note->DeleteWithUndo(&recorder) && done;
        }
    }
    // The instrument follows the string count, as for a staff newly made tablature.
    const std::int32_t templateIndex = strings == 6 ? kSixStringTemplate : kOtherStringTemplate;
    if (staff.GetTemplate() != templateIndex)
        done = staff.SetTemplateWithUndo(&recorder, templateIndex) && done;
    staff.RecalcEventTimes();
    return done;
}

bool SetStaffSpaceEverywhere(COperationRecorder& recorder, CStaff& staff, std::int32_t space) {
    return staff.SetStaffSpaceRangeWithUndo(&recorder, space, 0, staff.GetMeasureCount() - 1);
}

}  // namespace

const std::array<TStaffTypeRow, kStaffTypeCount> kStaffTypes{{
    {"5-line melody (default)", 5, 0x8000, 0, kStaffKindStandard},
    {"6-string Guitar TAB", 6, 0x7FFF, 0, kStaffKindTablature},
    {"5-string Bass Guitar TAB", 5, 0x8000, 0, kStaffKindTablature},
    {"4-string Bass Guitar TAB", 4, 0x8001, 0, kStaffKindTablature},
    {"Custom TAB", -1, 0x8001, 0, kStaffKindTablature},
    {"1-line percussion", 1, 0x8004, 0, kStaffKindPercussion},
    {"2-line percussion", 3, 0x8002, 2, kStaffKindPercussion},
    {"3-line percussion", 3, 0x8002, 0, kStaffKindPercussion},
    {"4-line percussion", 4, 0x8001, 0, kStaffKindPercussion},
    {"5-line percussion", 5, 0x8000, 0, kStaffKindPercussion},
}};

int FindStaffTypeRow(std::int32_t lines, std::int32_t base, std::int32_t flag, int kind) {
    for (int row = 0; row < kStaffTypeCount; ++row) {
        const TStaffTypeRow& each = kStaffTypes[static_cast<std::size_t>(row)];
        if (each.lines == lines && each.base == base && each.flag == flag && each.kind == kind)
            return row;
    }
    return 0;
}

bool IsTablatureRow(int row) {
    return row >= 0 && row < kStaffTypeCount && kStaffTypes[static_cast<std::size_t>(row)].kind == kStaffKindTablature;
}

bool IsPercussionRow(int row) {
    return row >= 0 && row < kStaffTypeCount && kStaffTypes[static_cast<std::size_t>(row)].kind == kStaffKindPercussion;
}

std::vector<int> TTabTuning::Used() const {
    const int n = std::clamp(count, 0, kMaxStrings);
    return {pitches.begin(), pitches.begin() + n};
}

TStaffPropValues::TEnables TStaffPropValues::Enables() const {
    TEnables enables;
    enables.lineSpacing = lineSpacingAvailable;
    enables.hide = visibility != 0 && applyTo != kAllParts;
    enables.show = visibility != 0;
    enables.measures = setMeasures != 0;
    enables.typeList = applyStaffType != 0;
    enables.convertFingerings = applyStaffType != 0 && wasTablature && IsTablatureRow(typeIndex);
    enables.percussionMap = IsPercussionRow(typeIndex);
    enables.customTab = typeIndex == kStaffTypeCustomTab && applyStaffType != 0;
    return enables;
}

void TStaffPropValues::ApplyRules() {
    if (visibility != 0 && applyTo == kAllParts)
        showHide = kShow;
}

void TStaffPropValues::ChooseApplyTo(int index) {
    applyToTouched = true;
    applyTo = std::clamp(index, kAllParts, kCurrentLine);
    if (applyTo == kAllParts)
        showHide = kShow;
    ApplyRules();
}

void TStaffPropValues::TypeChanged() {
    ApplyRules();
    if (!applyToTouched) {
        applyTo = kEntirePart;
        ApplyRules();
    }
}

int TStaffPropValues::PercussionMapLines() const {
    if (!IsPercussionRow(typeIndex))
        return 0;
    const TStaffTypeRow& row = kStaffTypes[static_cast<std::size_t>(typeIndex)];
    return row.flag != 0 ? row.lines - 1 : row.lines;
}

TStaffPropValues TStaffPropValues::ForStaff(const CStaff& staff, const CStaffLayout* entry) {
    TStaffPropValues values;
    values.measuresPerLine = 4;
    values.showHide = entry != nullptr ? kShow : kHide;
    values.lineSpacingAvailable = entry != nullptr;
    values.partName = staff.GetName();
    values.drumMaps = staff.GetDrumKeyMaps();
    const CMeasure* reference = ReferenceMeasure(staff, entry);
    if (reference != nullptr && staff.IsPercussion()) {
        values.typeIndex = FindStaffTypeRow(reference->GetParam(kLineCountParam), reference->GetParam(kLineBaseParam),
                                            reference->GetParam(kLineFlagParam), kStaffKindPercussion);
    } else if (reference != nullptr && staff.IsTablature()) {
        const CClefChunk* clef = reference->GetClefAt(0);
        const bool custom =
            clef != nullptr && clef->GetClefKind() == CClefChunk::kTablature && !clef->GetStringPitches().empty();
        const std::int32_t lines = reference->GetParam(kLineCountParam);
        values.typeIndex = custom ? kStaffTypeCustomTab
                                  : FindStaffTypeRow(lines, reference->GetParam(kLineBaseParam),
                                                     reference->GetParam(kLineFlagParam), kStaffKindTablature);
        values.tuning.count = std::clamp(lines, 1, TTabTuning::kMaxStrings);
        // The top line is the highest string, the last string index.
        for (int i = 0; i < values.tuning.count; ++i)
            values.tuning.pitches[static_cast<std::size_t>(i)] =
                std::clamp(reference->GetTabStringPitch(values.tuning.count - 1 - i, 0), 0, 127);
    }
    values.wasTablature = IsTablatureRow(values.typeIndex);
    return values;
}

bool ApplyStaffProperties(COperationRecorder& recorder, CPart& part, CStaff& staff, CStaffLayout* entry,
                          const TStaffPropValues& values, bool keepSpacing, IStagedProgress* progress) {
    CSystemManager* manager = part.GetSystemManager();
    if (manager == nullptr || manager->GetSystemCount() == 0)
        return false;
    // Six stages: range, line spacing, visibility, drum map, staff type, lines and pages.
    constexpr int kStages = 6;
    const auto step = [progress] {
        if (progress != nullptr)
            progress->Step(1);
    };
    if (progress != nullptr)
        progress->PushStage(kStages);
    recorder.Begin(kUndoStaffProperties);
    bool done = true;

    // The range of staves and systems.
    int firstSystem = 0;
    int lastSystem = manager->GetSystemCount() - 1;
    const CSystemLayout* line = entry != nullptr ? entry->GetLine() : nullptr;
    if (line != nullptr && values.applyTo >= TStaffPropValues::kSystemOn && line->GetFirstSystem() != nullptr)
        firstSystem = std::max(0, manager->IndexOfSystem(line->GetFirstSystem()));
    if (line != nullptr && values.applyTo == TStaffPropValues::kCurrentLine && line->GetLastSystem() != nullptr)
        lastSystem = std::max(firstSystem, manager->IndexOfSystem(line->GetLastSystem()));
    std::vector<CStaff*> staves;
    if (values.applyTo >= TStaffPropValues::kEntirePart) {
        staves.push_back(&staff);
    } else {
        for (int s = 0; s < manager->GetStaffCount(); ++s)
            if (CStaff* each = manager->GetStaff(s))
                staves.push_back(each);
    }
    CPageSpacingSnapshot snapshot(nullptr, part);
    if (keepSpacing)
        snapshot.Capture(false);
    step();

    // Line spacing: the clicked row's staff space.
    if (values.applyLineSpacing != 0 && entry != nullptr) {
        const std::int32_t space = entry->GetMeasures().empty() || entry->GetMeasures().front() == nullptr
                                       ? entry->GetStaffSpace()
                                       : entry->GetMeasures().front()->GetParam(kStaffSpaceParam);
        for (CStaff* each : staves)
            if (!each->IsOssia())
                done = each->SetStaffSpaceRangeWithUndo(&recorder, space, firstSystem, lastSystem) && done;
    }
    step();

    // Visibility.
    if (values.visibility != 0) {
        if (values.showHide == TStaffPropValues::kShow) {
            for (CStaff* each : staves)
                if (!each->IsOssia())
                    done = each->ShowRangeWithUndo(&recorder, firstSystem, lastSystem, false) && done;
        } else if (values.applyTo == TStaffPropValues::kCurrentLine) {
            if (entry != nullptr)
                done = entry->HideStaff(&recorder) && done;
        } else if (values.applyTo >= TStaffPropValues::kEntirePart) {
            const int from = values.applyTo == TStaffPropValues::kSystemOn ? firstSystem : 0;
            done = part.DeleteStaffFromLines(&recorder, staff, from) && done;
        }
    }
    step();

    // Drum map: the notes of the staves read their drums from the new map.
    if (values.drumMapChanged) {
        recorder.Begin(kUndoChangeDrumSet);
        for (CStaff* each : staves) {
            done = each->SetDrumSetWithUndo(&recorder, values.drumMaps) && done;
            each->RefreshMeasures();
        }
        done = recorder.End() && done;
    }
    step();

    // Staff type.
    if (values.applyStaffType != 0 && values.typeIndex >= 0 && values.typeIndex < kStaffTypeCount) {
        const TStaffTypeRow& row = kStaffTypes[static_cast<std::size_t>(values.typeIndex)];
        for (CStaff* each : staves) {
            if (row.kind == kStaffKindStandard) {
                const bool wasTablature = each->IsTablature();
                done = each->MakeStandardStaff(&recorder) && done;
                if (wasTablature)
                    done = SetStaffSpaceEverywhere(recorder, *each, kStandardFromTabSpace) && done;
            } else if (row.kind == kStaffKindPercussion) {
                if (!each->IsPercussion())
                    done = each->MakePercussion(&recorder) && done;
                done = each->SetLinesRangeWithUndo(&recorder, firstSystem, lastSystem, row.lines, row.base, row.flag) &&
                       done;
            } else {
                const bool custom = values.typeIndex == kStaffTypeCustomTab;
                const std::vector<int> used = values.tuning.Used();
                const std::vector<std::int32_t> pitches(used.begin(), used.end());
                const int strings = custom ? values.tuning.count : row.lines;
                if (values.convertFingerings != 0 && values.wasTablature && CanRetune(*each, custom))
                    done = RetuneTablature(recorder, *each, strings, custom ? &pitches : nullptr) && done;
                else
                    done = each->MakeTablature(&recorder, strings, custom ? &pitches : nullptr, true) && done;
                done = SetStaffSpaceEverywhere(recorder, *each, kTablatureSpace) && done;
            }
        }
    }
    step();

    // A refused step takes the whole apply back: the user gets the score as it was, not a part of the change.
    if (!done) {
        recorder.Abort();
        part.RequestRepaginate();
        step();
        if (progress != nullptr)
            progress->PopStage();
        return false;
    }
    if (keepSpacing)
        snapshot.Apply(&recorder);
    if (values.setMeasures != 0)
        part.SetMeasuresPerLine(
            &recorder, firstSystem, lastSystem,
            std::clamp(values.measuresPerLine, TStaffPropValues::kMinMeasures, TStaffPropValues::kMaxMeasures));
    // Re-pagination lays the part's lines out again and fits each line's bars to its width.
    part.RequestRepaginate();
    done = recorder.End() && done;
    step();
    if (progress != nullptr)
        progress->PopStage();
    return done;
}

}  // namespace corv
