/*
 * Turns a parsed partwise tree into one new part of the score. The root name and the limits are
 * checked before the recorder is opened, so a refused tree touches nothing. After that a target
 * part is made, the part list and the parts are read in document order, and a finishing pass runs
 * over all staves and systems. The part list has to come before the parts, because a part finds
 * its record by id among those the list made. The current part index, the position scale and the
 * running time t tie together the calls made for each measure.
 */
#include "interchange/musicxml/CMusicXmlReader.h"

#include "base/COperationRecorder.h"
#include "base/IDizDocument.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "interchange/musicxml/CCVXmlDocument.h"
#include "interchange/musicxml/MusicXmlLimits.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "progress/CProgressTask.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace corv {

namespace {

// The progress task is optional (tests and the fuzz target read without one).
class CStage {
public:
    // Opens a nested progress level for the lifetime of the object, so every early return still
    // pops what was pushed. The count is raised to at least 1, as an element without children
    // would give 0.
    CStage(CProgressTask* progress, int count) : m_progress(progress) {
        if (m_progress)
            m_progress->PushStage(std::max(count, 1));
    }
    ~CStage() {
        if (m_progress)
            m_progress->PopStage();
    }
    // A copy would pop the same level a second time.
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;
    void Step() {
        if (m_progress)
            m_progress->Step();
    }

private:
    CProgressTask* m_progress;
};

}  // namespace

CMusicXmlReader::CMusicXmlReader(CScore& score, CProgressTask* progress) : m_score(score), m_progress(progress) {}

CMusicXmlReader::~CMusicXmlReader() = default;

bool CMusicXmlReader::Import(COperationRecorder* recorder, const std::string& path) {
    CCVXmlDocument tree;
    // The parser keeps its own message, and it is copied out here because the tree dies when this
    // call returns.
    if (!ParseXmlFile(tree, path)) {
        m_error = tree.GetError();
        return false;
    }
    return ImportTree(recorder, tree);
}

bool CMusicXmlReader::Import(COperationRecorder* recorder, const std::uint8_t* data, std::size_t size) {
    CCVXmlDocument tree;
    if (!ParseXmlFile(tree, data, size)) {
        m_error = tree.GetError();
        return false;
    }
    return ImportTree(recorder, tree);
}

// Both Import overloads end here after a successful parse, which is why the root is used without a
// null test. Begin and End enclose all changes to the score, and no return lies between them, so
// the recorder is not left open by a return.
bool CMusicXmlReader::ImportTree(COperationRecorder* recorder, CCVXmlDocument& tree) {
    const CCVXmlElement& root = *tree.GetRoot();
    // A file of another kind, or one past a limit, adds nothing: the user's document stays as it was.
    if (root.GetName() != "score-partwise") {
        m_error = root.GetName() == "score-timewise"
                      ? "timewise MusicXML files are not read"
                      : "the file is no MusicXML score (its root is \"" + root.GetName().substr(0, 40) + "\")";
        return false;
    }
    // An empty string means that no limit is passed. It also clears any earlier message, so
    // GetError is empty after a successful import.
    m_error = CheckMusicXmlLimits(root);
    if (!m_error.empty())
        return false;
    m_recorder = recorder;
    m_recorder->Begin(0);
    CStage stage(m_progress, 2);
    CreateTargetPart();
    ReadScorePartwise(root);
    stage.Step();
    FinishImport();
    stage.Step();
    m_recorder->End();
    return true;
}

// Adds the part that receives everything else. The raw pointer is taken before the move, since the
// local owner is empty afterwards.
void CMusicXmlReader::CreateTargetPart() {
    auto part = std::make_unique<CPart>(m_recorder->NewObjectId());
    part->Init(&m_score, m_recorder->NewObjectId(), m_recorder->NewObjectId(), m_recorder->NewObjectId(),
               m_recorder->NewObjectId(), m_recorder->NewObjectId());
    m_target = part.get();
    m_score.AddPart(std::move(part));
    CSystem* first = m_target->GetSystemManager()->GetSystem(0);
    if (first) {
        first->SetSpacingParam(1, 9144);
        first->SetSpacingParam(3, -2286);
    }
    // Lets EnsureStaffRecord use the staff the new part already has, if there is one, before it
    // creates others.
    m_firstStaff = true;
}

bool CMusicXmlReader::ReadScorePartwise(const CCVXmlElement& root) {
    if (!root.GetFirstChild())
        return false;
    CStage stage(m_progress, root.GetChildCount());
    for (const CCVXmlElement* child = root.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetName() == "part-list")
            ReadPartList(*child);
        else if (child->GetName() == "part")
            ReadPart(*child);
        stage.Step();
    }
    return true;
}

bool CMusicXmlReader::ReadPartList(const CCVXmlElement& element) {
    if (!element.GetFirstChild())
        return false;
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetName() == "score-part")
            ReadScorePart(*child);
    return true;
}

// Makes the first staff at once, so staves follow the order of the part list, whatever the order
// of the part elements. An entry without children leaves no record, and a later part with its id
// is then skipped.
bool CMusicXmlReader::ReadScorePart(const CCVXmlElement& element) {
    if (!element.GetFirstChild())
        return false;
    TXmlPartInfo info;
    element.GetAttribute("id", info.id);
    EnsureStaffRecord(info, 0);
    CStaff& first = *info.staves[0].staff;
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        const std::string& name = child->GetName();
        if (name == "part-name") {
            info.name = child->Text();
            first.SetName(child->Text());
        } else if (name == "part-abbreviation") {
            first.SetAbbreviation(child->Text());
        } else if (name == "score-instrument") {
            ReadScoreInstrument(*child, info);
        } else if (name == "midi-instrument") {
            ReadMidiInstrument(*child, info);
        }
    }
    m_parts.push_back(std::move(info));
    return true;
}

// Takes the name from the first child element. An id that is already known keeps its first name,
// and an entry without an id or without name text is ignored.
bool CMusicXmlReader::ReadScoreInstrument(const CCVXmlElement& element, TXmlPartInfo& info) {
    std::string id;
    if (!element.GetAttribute("id", id) || info.instruments.count(id) || !element.GetFirstChild() ||
        element.GetFirstChild()->Text().empty())
        return false;
    info.instruments[id].name = element.GetFirstChild()->Text();
    return true;
}

// Fills in an instrument that ReadScoreInstrument has already entered; an unknown id is ignored.
// Channel and program count from 1 in the file and from 0 here, so channel 10 is stored as 9.
bool CMusicXmlReader::ReadMidiInstrument(const CCVXmlElement& element, TXmlPartInfo& info) {
    std::string id;
    if (!element.GetAttribute("id", id) || !info.instruments.count(id) || !element.GetFirstChild())
        return false;
    TXmlInstrumentInfo& instrument = info.instruments[id];
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->Text().empty())
            continue;
        const std::string& name = child->GetName();
        const std::int64_t v = XmlInteger(child->Text());
        if (name == "midi-channel") {
            instrument.channel = static_cast<int>(std::clamp<std::int64_t>(v - 1, 0, 15));
        } else if (name == "midi-program") {
            instrument.program = static_cast<int>(std::clamp<std::int64_t>(v - 1, 0, 127));
        } else if (name == "volume") {
            const std::int64_t percent = std::clamp<std::int64_t>(v, 0, 100);
            // Scales a percentage to 0..127 and cuts the fraction: 80 gives 10160 / 100 = 101.6,
            // stored as 101.
            instrument.volume = static_cast<int>(static_cast<double>(percent * 127) / 100.0);
        } else if (name == "pan") {
            const double degrees = static_cast<double>(std::clamp<std::int64_t>(v, -90, 90));
            // Maps -90..90 degrees onto 0..127: -90 gives 0, 0 gives 63.5, cut to 63, and 90 gives
            // 127.
            instrument.pan = static_cast<int>(degrees * 63.5 / 90.0 + 63.5);
        } else if (name == "midi-unpitched") {
            info.unpitchedKeys[id] = static_cast<int>(std::clamp<std::int64_t>(v, 0, 128));
            // The erase leaves the reference "instrument" dangling, so the loop has to end here.
            // The id lives on only among the unpitched keys, and ReadPart will not pick it as a
            // default instrument.
            info.instruments.erase(id);
            return true;
        }
    }
    return true;
}

// Adds records until the index exists and never removes one. Across the whole import only the
// first record can take the staff that came with the part; the others create their own.
void CMusicXmlReader::EnsureStaffRecord(TXmlPartInfo& info, int index) {
    CSystemManager& manager = *m_target->GetSystemManager();
    while (static_cast<int>(info.staves.size()) <= index) {
        TXmlStaffInfo record;
        const int recordIndex = static_cast<int>(info.staves.size());
        if (m_firstStaff && manager.GetStaff(0)) {
            record.staff = manager.GetStaff(0);
            m_firstStaff = false;
        } else {
            // A part's first staff goes to the end, a further one right below its predecessor.
            // With parts A and B on staves 0 and 1, a second staff for A is inserted at 1, between
            // the two.
            int at = manager.GetStaffCount();
            if (recordIndex > 0)
                at = info.staves.back().staff->GetIndex() + 1;
            record.staff = m_target->CreateStaff(m_recorder->NewObjectId(), 0, at);
            record.staff->CreateMissingMeasures();
        }
        info.staves.push_back(record);
    }
}

// The reference points into a vector, so it must not be held across a call that may add another
// staff to the same part.
TXmlStaffInfo& CMusicXmlReader::GetStaffRecord(TXmlPartInfo& info, int index) {
    EnsureStaffRecord(info, index);
    return info.staves[static_cast<std::size_t>(index)];
}

// Appends systems until the index exists: with 3 systems, index 5 adds three. Later parts find the
// systems of earlier ones and add only those they have beyond them. Null means that an insertion
// failed.
CSystem* CMusicXmlReader::GetOrCreateSystem(int index) {
    CSystemManager& manager = *m_target->GetSystemManager();
    while (manager.GetSystemCount() <= index) {
        const TObjectId systemId = m_recorder->NewObjectId();
        CSystem* system = manager.InsertSystem(systemId, m_recorder->NewObjectId(), manager.GetSystemCount(), false);
        if (!system)
            return nullptr;
        system->CreateMissingMeasures();
    }
    return manager.GetSystem(index);
}

// Looking up a measure can create staves: staff index 2 in a part with one staff adds two more.
// The index is clamped to the permitted number of staves, and the result is null if the staff has
// no such measure.
CMeasure* CMusicXmlReader::MeasureOf(int staffIndex, int measureIndex) {
    TXmlPartInfo& info = CurrentPart();
    CStaff* staff = GetStaffRecord(info, std::clamp(staffIndex, 0, TMusicXmlLimits::kMaxStavesPerPart - 1)).staff;
    return staff ? staff->GetMeasure(measureIndex) : nullptr;
}

// A line count below 1 leaves the measures as they are.
void CMusicXmlReader::ApplyStaffLines(int measureIndex) {
    for (TXmlStaffInfo& record : CurrentPart().staves)
        if (CMeasure* measure = record.staff->GetMeasure(measureIndex))
            if (m_staffLines >= 1)
                measure->SetStaffLineCount(m_staffLines);
}

// A part whose id is not in the part list is skipped before the current index moves. Print flag,
// staff lines, open beams and pending ties start afresh, so none of them passes from one part to
// the next.
bool CMusicXmlReader::ReadPart(const CCVXmlElement& element) {
    std::string id;
    element.GetAttribute("id", id);
    const auto found =
        std::find_if(m_parts.begin(), m_parts.end(), [&](const TXmlPartInfo& info) { return info.id == id; });
    if (found == m_parts.end())
        return false;
    m_partIndex = static_cast<int>(found - m_parts.begin());
    if (!element.GetFirstChild())
        return false;
    m_print = true;
    m_staffLines = 5;
    CloseBeams();
    m_pendingTies.clear();
    {
        CStage stage(m_progress, element.GetChildCount());
        // Measures are counted by their order in the part; a number attribute plays no role.
        int measure = 0;
        for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
            if (child->GetName() == "measure")
                ReadMeasure(*child, measure++);
            stage.Step();
        }
    }
    CloseBeams();
    TXmlPartInfo& info = CurrentPart();
    if (!info.instruments.empty()) {
        // The map is ordered by id text, so this is the smallest id and not the first one listed:
        // "I10" comes before "I2". It goes to each voice slot that has no instrument by now.
        const TXmlInstrumentInfo& first = info.instruments.begin()->second;
        for (TXmlStaffInfo& record : info.staves)
            for (int voice = 0; voice < 4; ++voice)
                if (!record.voiceHasInstrument[static_cast<std::size_t>(voice)])
                    AssignVoiceInstrument(*record.staff, voice, first);
    }
    return true;
}

// Time t starts at 0 in each measure and counts divisions. Notes, backup and forward take it by
// reference and may move it, while attributes and directions only read it, so the children must be
// handled in document order.
bool CMusicXmlReader::ReadMeasure(const CCVXmlElement& element, int measureIndex) {
    CSystem* system = GetOrCreateSystem(measureIndex);
    if (!system)
        return false;
    std::int64_t t = 0;
    m_currentChord = nullptr;
    m_chordOnset = 0;
    m_tuplets.clear();
    m_written.clear();
    // An empty measure still takes the staff lines in force, or a one-line staff would show five there.
    ApplyStaffLines(measureIndex);
    if (!element.GetFirstChild())
        return false;
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        const std::string& name = child->GetName();
        if (name == "attributes") {
            ReadAttributes(*child, measureIndex, t);
            // The element may have changed the line count or added staves, so the lines are set
            // once more.
            ApplyStaffLines(measureIndex);
        } else if (name == "note") {
            ReadNote(*child, measureIndex, t);
        } else if (name == "backup") {
            ReadBackup(*child, t);
        } else if (name == "forward") {
            ReadForward(*child, measureIndex, t);
        } else if (name == "direction") {
            ReadDirection(*child, measureIndex, t);
        } else if (name == "barline") {
            ReadBarline(*child, measureIndex);
        } else if (name == "print") {
            ReadPrint(*child, *system);
        }
    }
    // Runs after the last child, since a backup can still add notes at earlier times. It covers
    // all staves of the part, including those this measure wrote nothing to.
    for (TXmlStaffInfo& record : CurrentPart().staves) {
        CMeasure* measure = record.staff->GetMeasure(measureIndex);
        if (!measure)
            continue;
        // Events whose every slot was taken by other voices stay empty.
        measure->RemoveEmptyVerticalEventsDirect();
        measure->SortChunks();
        measure->RecalcEventTimes(false);
        SoundAsWritten(*measure);
        measure->ReorderVoices(m_recorder);
    }
    m_tuplets.clear();
    return true;
}

// Each call creates a separate list entry, so voices given the same info do not share one. Without
// a document or an instrument list the voice stays as it was.
void CMusicXmlReader::AssignVoiceInstrument(CStaff& staff, int slot, const TXmlInstrumentInfo& info) {
    IDizDocument* document = m_score.GetDocument();
    CInstrumentList* list = document ? document->GetInstrumentList() : nullptr;
    if (!list)
        return;
    CMidiInstrument* instrument = list->CreateInstrument();
    if (!instrument)
        return;
    if (!info.name.empty())
        instrument->SetName(info.name);
    instrument->SetChannel(static_cast<std::uint8_t>(info.channel));
    instrument->SetProgram(static_cast<std::uint8_t>(info.program));
    instrument->SetVolume(info.volume);
    instrument->SetPan(info.pan);
    staff.SetVoiceObject(instrument, slot);
}

void CMusicXmlReader::RecomputeScale() {
    // A measure of no divisions (beats 0, or 1/8 at one division per quarter) keeps the scale it had.
    if (m_beatType <= 0) {
        m_scale = kDefaultScale;
        return;
    }
    // Length of the measure in divisions: 3/4 at 4 divisions per quarter gives 3 * 4 * 4 / 4 = 12,
    // and a scale of 32768 / 12 = 2730. The product is formed in 64 bits because both factors come
    // from the file.
    const std::int64_t length = static_cast<std::int64_t>(m_beats) * m_divisions * 4 / m_beatType;
    if (length >= 1) {
        m_scale = static_cast<std::int32_t>(kMeasureSpan / length);
        m_measureLength = length;
    }
}

// In 4/4 at 4 divisions the scale is 2048, so t = 4 lies at 10240 less "back", and t = 16 is
// clamped to 32768. The callers' different "back" values separate marks of the same time.
std::int32_t CMusicXmlReader::PositionAt(std::int64_t t, std::int32_t back) const {
    t = std::max<std::int64_t>(t, 0);
    std::int64_t position = (t + 1) * m_scale - back;
    // A measure of more divisions than places (a 24/2 bar at 1024 divisions) would put every time on one
    // place at a whole-number scale of 0: its places follow the time in proportion instead.
    if (m_scale < 2)
        position = t * kMeasureSpan / std::max<std::int64_t>(m_measureLength, 1) + 2 - back;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, kMeasureSpan));
}

// Treats start and end alike, and the two may lie in the same measure. Each anchor has its
// position and measure before it joins the span, and the pieces are built only when both are in
// place.
void CMusicXmlReader::AnchorSpan(CAnchoredSpanData& data, CMeasure& startMeasure, std::int32_t start,
                                 CMeasure& endMeasure, std::int32_t end) {
    for (const auto& [kind, measure, position] :
         {std::tuple{data.GetStartKind(), &startMeasure, start}, std::tuple{data.GetEndKind(), &endMeasure, end}}) {
        auto* anchor = new CLongChunkEnd(kind, m_recorder->NewObjectId());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(*measure);
        measure->SortChunks();
        data.AttachAnchor(*anchor);
    }
    data.RebuildPieces();
}

void CMusicXmlReader::FinishImport() {
    CStage stage(m_progress, 3);
    for (TXmlPartInfo& info : m_parts) {
        if (info.staves.size() < 2)
            continue;
        for (std::size_t i = 0; i < info.staves.size(); ++i) {
            CStaff& staff = *info.staves[i].staff;
            // Bits are added to the grouping already there: three staves receive 0x300, 0x100 and
            // 0x500. Parts with a single staff are passed over above.
            std::uint32_t flags = staff.GetGrouping() | 0x100;
            if (i == 0)
                flags |= 0x200;
            if (i + 1 == info.staves.size())
                flags |= 0x400;
            staff.SetBracketingWithUndo(m_recorder, flags);
            if (i > 0) {
                // ReadScorePart names only the first staff, so its names are copied down here.
                staff.SetName(info.staves[0].staff->GetName());
                staff.SetAbbreviation(info.staves[0].staff->GetAbbreviation());
            }
        }
    }
    // These passes need the complete set of staves and systems, as a later part can still add to
    // both.
    CSystemManager& manager = *m_target->GetSystemManager();
    manager.RenumberMeasures();
    manager.ChainTimeSignatures();
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        CStaff& staff = *manager.GetStaff(s);
        staff.RelinkKeySignatures();
        staff.PropagateClefs();
        for (CMeasure* measure : staff.GetMeasures())
            if (measure)
                measure->RecalcEventTimes(false);
    }
    stage.Step();
    for (int i = 0; i < manager.GetSystemCount(); ++i) {
        CSystem& system = *manager.GetSystem(i);
        system.SetWidthWithUndo(nullptr, system.GetNominalWidth() * 5 / 4);
    }
    stage.Step();
    stage.Step();
}

}  // namespace corv
