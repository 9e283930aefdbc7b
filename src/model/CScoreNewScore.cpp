// A new score from the new-document settings: a template document of the program's "Templates" folder, or one
// part built from a staff-system template (the custom type); the part-insertion step the editor's Insert Part
// uses too; and the page templates given to every part.

#include <algorithm>
#include <string>

#include "base/CDizReadStream.h"
#include "base/COperationRecorder.h"
#include "base/IStagedProgress.h"
#include "base/UndoNames.h"
#include "doctables/CSystemTemplateTable.h"
#include "layout/CPageSpacingSnapshot.h"
#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "model/COpPartIns.h"
#include "model/COpPartPageTemplates.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/NewPartSettings.h"
#include "model/UndoRecording.h"
#include "platform/CDataFolders.h"

namespace corv {
namespace {

constexpr const char* kTemplatesFolder = "Templates";
constexpr const char* kSoloTemplate = "IDR_ST_SYSTEM_SOLO_PART";
constexpr const char* kPianoTemplate = "IDR_ST_SYSTEM_PIANO";

void SetError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// A template's document is named by the template file, which the user may replace: only a plain file name is
// taken, so that the name can never lead out of the templates folder.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// A part's block with the role templates, layout kind, paper and orientation of `from`; its per-page entries
// stay.
CPageTemplateList WithRoleTemplates(const CPageTemplateList& own, const CPageTemplateList& from) {
    CPageTemplateList list = own;
    for (int slot = 0; slot < kRoleSlotCount; ++slot)
        list.SetTemplate(slot, from.GetTemplate(slot));
    list.SetLayoutKind(from.GetLayoutKind());
    list.SetPaper(from.GetPaperKind(), from.GetOrientation());
    return list;
}

}  // namespace

void TakeSystemTemplateLayout(TNewPartSettings& settings, const TSystemTemplateLayout& layout) {
    const int staves = std::clamp<int>(layout.staffCount, 0, TSystemTemplateLayout::kMaxStaves);
    settings.stavesPerSystem = staves;
    settings.lines = layout.systemsPerPage;
    settings.barsPerLine = layout.measuresPerSystem;
    const TSystemTemplateLayout::TStaff& first = layout.staves[0];
    const TSystemTemplateLayout::TStaff& last = layout.staves[static_cast<std::size_t>(std::max(staves - 1, 0))];
    settings.staffSpacing = first.distance;
    settings.systemSpacing = std::max<std::int32_t>(last.distance, settings.staffSpacing);
    settings.lineSpacing = first.lineSpacing;
    settings.clefs.fill(1);
    settings.keys.fill(0);
    for (int s = 0; s < std::min<int>(staves, TNewPartSettings::kStaffTableSize); ++s) {
        settings.clefs[static_cast<std::size_t>(s)] = layout.staves[static_cast<std::size_t>(s)].value1;
        settings.keys[static_cast<std::size_t>(s)] = layout.staves[static_cast<std::size_t>(s)].value2;
    }
}

bool CScore::CreateFromSettings(IDizDocument* document, const CPageTemplate& pageTemplate, TNewScoreSettings settings,
                                TSystemTemplateLayout layout, const CPageTemplateList& pageTemplates,
                                const CSystemTemplateTable& table, const CDataFolders& folders, std::string* error) {
    m_document = document;
    int index = settings.part.systemType;
    const bool custom = index == TNewPartSettings::kCustomSystemType;
    // At the custom type (or past it) the staff count picks the built-in one- or two-staff template.
    if (index >= table.GetCount() - 1) {
        if (layout.staffCount == 1)
            index = table.FindByName(kSoloTemplate);
        else if (layout.staffCount == 2)
            index = table.FindByName(kPianoTemplate);
    }
    if (index < 0 || index >= table.GetCount()) {
        SetError(error, "No staff-system template for system type " + std::to_string(settings.part.systemType) +
                            " in \"" + CSystemTemplateTable::kFileName + "\".");
        return false;
    }
    const TSystemTemplate& chosen = table.GetAt(index);

    if (!custom) {
        if (!IsPlainFileName(chosen.scoreFile)) {
            SetError(error, "The template \"" + chosen.name + "\" names no plain file: \"" + chosen.scoreFile + "\".");
            return false;
        }
        const std::filesystem::path path = folders.ProgramFolder() / kTemplatesFolder / chosen.scoreFile;
        CDizReadStream in(path.string(), document);
        std::string readError;
        if (!in.LoadFile(&readError)) {
            SetError(error, "Cannot read the template document \"" + path.string() + "\": " + readError);
            return false;
        }
        const ScoreLoadStatus status = LoadFromStream(document, in);
        if (status != ScoreLoadStatus::Loaded) {
            SetError(error, "The template document \"" + path.string() +
                                "\": " + std::string(GetString(static_cast<int>(status))));
            return false;
        }
    }

    // The instrument templates are the user's (else the program's), whatever a template document brought.
    if (!m_instrumentTemplates.LoadUserFile(folders))
        m_instrumentTemplates.LoadShippedFile(folders);

    if (custom) {
        if (!GetSystemTemplateLayout(layout, table, index, pageTemplate.GetOrientation() == kLandscape)) {
            SetError(error, "The staff-system template \"" + chosen.name + "\" gives no layout.");
            return false;
        }
        TNewPartSettings& part = settings.part;
        part.clefs.fill(1);
        part.keys.fill(0);
        const int staves = std::min<int>(layout.staffCount, TNewPartSettings::kStaffTableSize);
        for (int s = 0; s < staves; ++s) {
            part.clefs[static_cast<std::size_t>(s)] = layout.staves[static_cast<std::size_t>(s)].value1;
            part.keys[static_cast<std::size_t>(s)] = layout.staves[static_cast<std::size_t>(s)].value2;
        }
    }

    m_title = settings.title;
    m_composer = settings.composer;

    if (custom) {
        COperationRecorder recorder(nullptr, nullptr, GetIdCounter());
        recorder.Begin(0);
        CPart* part = InsertPartWithSettings(&recorder, 0, pageTemplate, settings, layout, pageTemplates);
        recorder.End();
        if (!part) {
            SetError(error, "The new part could not be built from \"" + chosen.name + "\".");
            return false;
        }
    }

    SetDefaultTempo({settings.tempoBeatUnit, settings.tempoDotted, settings.beatsPerMinute});
    UpdatePartIndexes();
    Repaginate();

    if (!custom) {
        COperationRecorder recorder(nullptr, nullptr, GetIdCounter());
        recorder.Begin(0);
        ApplyPageTemplates(&recorder, pageTemplates, true, nullptr);
        recorder.End();
        Repaginate();
    }
    return true;
}

CPart* CScore::InsertPartWithSettings(COperationRecorder* recorder, int index, const CPageTemplate& /*pageTemplate*/,
                                      const TNewScoreSettings& settings, const TSystemTemplateLayout& layout,
                                      const CPageTemplateList& pageTemplates) {
    if (!recorder || index < 0 || index > GetPartCount())
        return nullptr;
    TPartIds ids{};
    for (TObjectId& id : ids)
        id = static_cast<TObjectId>(recorder->NewObjectId());
    recorder->Begin(kUndoInsertPart);
    CPart* part =
        RecordOrExecute<COpPartIns>(recorder, this, index, ids) ? dynamic_cast<CPart*>(FindPartById(ids[0])) : nullptr;
    bool done = part != nullptr;
    if (part) {
        // The layout's staff numbers and flag words are the staff table: instrument template and brackets.
        std::vector<TNewStaffEntry> staffTable;
        const int staves = std::clamp<int>(layout.staffCount, 0, TSystemTemplateLayout::kMaxStaves);
        for (int s = 0; s < staves; ++s) {
            const TSystemTemplateLayout::TStaff& staff = layout.staves[static_cast<std::size_t>(s)];
            staffTable.push_back({staff.staffNumber, staff.flags});
        }
        // Without a history the part's set-up leaves the page templates alone; a new part still gets the ones
        // chosen for it, before its bars are shared out along the lines of those pages.
        if (!KeepsHistory(recorder))
            done = RecordOrExecute<COpPartPageTemplates>(recorder, part, pageTemplates);
        done = part->SetUpFromNewScoreSettings(recorder, settings.part, staffTable, pageTemplates) && done;
    }
    done = recorder->End() && done;
    UpdatePartIndexes();
    Repaginate();
    return done ? part : nullptr;
}

bool CScore::ApplyPageTemplates(COperationRecorder* recorder, const CPageTemplateList& pageTemplates, bool keepSpacing,
                                IStagedProgress* progress) {
    if (progress)
        progress->PushStage(std::max(GetPartCount(), 1));
    bool done = true;
    for (int i = 0; i < GetPartCount(); ++i) {
        if (auto* part = dynamic_cast<CPart*>(GetPart(i))) {
            const CPageTemplateList list = WithRoleTemplates(part->GetPageTemplates(), pageTemplates);
            if (keepSpacing) {
                CPageSpacingSnapshot snapshot(nullptr, *part);
                snapshot.Capture(true);
                done = RecordOrExecute<COpPartPageTemplates>(recorder, part, list) && done;
                snapshot.Apply(recorder);
            } else {
                done = RecordOrExecute<COpPartPageTemplates>(recorder, part, list) && done;
            }
        }
        if (progress)
            progress->Step(1);
    }
    if (progress)
        progress->PopStage();
    return done;
}

}  // namespace corv
