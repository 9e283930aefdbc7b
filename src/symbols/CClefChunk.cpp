#include "symbols/CClefChunk.h"
#include "base/ScoreKinds.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/GoverningMarks.h"
#include "symbols/CVeBaseChunk.h"

namespace corv {
namespace {

// Staff step of middle C by clef kind; kinds 0 and 12 have no pitches, like percussion and tablature.
constexpr std::array<std::int32_t, 13> kReferenceSteps = {
    0, 0x7FFE, 0x800A, 0x8002, 0x8004, 0x8006, 0x7FF7, 0x8005, 0x8003, 0x8011, 0, 0, 0,
};

constexpr std::array<std::int32_t, 6> kSixStringTuning = {52, 57, 62, 67, 71, 76};
constexpr std::int32_t kSixLines = 6;
constexpr std::int32_t kOctave = 12;

}  // namespace

CClefChunk::CClefChunk(TObjectId id) : CMeasureChunk(kClefKind, id) {}

CClefChunk::~CClefChunk() {
    LetGoOfGoverned();
}

void CClefChunk::LetGoOfGoverned() {
    static constexpr TGovernedLinks<CMeasure, CClefChunk, CVeBaseChunk> kLinks{
        &CMeasure::GetStartClef, &CMeasure::SetStartClef, &CMeasure::GetEndClef,
        &CMeasure::SetEndClef,   &CVeBaseChunk::GetClef,  &CVeBaseChunk::SetClef};
    ReleaseGoverned(*this, m_startMeasures, m_endMeasures, m_events, kLinks);
}

bool CClefChunk::AttachToMeasure(IChunkMeasure& measure) {
    // A clef that joins another measure governs what that measure's pass gives it, nothing of its old place.
    if (GetMeasure() != &measure)
        LetGoOfGoverned();
    return CMeasureChunk::AttachToMeasure(measure);
}

namespace {

// The index of the measure's system, -1 outside a system.
int SystemIndexOf(const CMeasure* measure) {
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    return system ? system->GetIndex() : -1;
}

}  // namespace

void CClefChunk::AddMeasure(CMeasure* measure, bool endList) {
    if (!measure)
        return;
    std::vector<CMeasure*>& list = endList ? m_endMeasures : m_startMeasures;
    // A staff's chain hands the clef on in system order, so a measure almost always joins at the end.
    const int index = SystemIndexOf(measure);
    if (list.empty() || index >= SystemIndexOf(list.back())) {
        list.push_back(measure);
        return;
    }
    const auto at = std::find_if(list.begin(), list.end(),
                                 [index](const CMeasure* listed) { return SystemIndexOf(listed) > index; });
    list.insert(at, measure);
}

void CClefChunk::RemoveMeasure(CMeasure* measure, bool endList) {
    // Past the ends, the place its system's index sorts it to; a list whose order went stale (systems that moved
    // since the measures joined) is searched whole.
    RemoveListed(endList ? m_endMeasures : m_startMeasures, measure, [measure](std::vector<CMeasure*>& list) {
        const int index = SystemIndexOf(measure);
        auto at = std::lower_bound(list.begin(), list.end(), index,
                                   [](const CMeasure* listed, int value) { return SystemIndexOf(listed) < value; });
        while (at != list.end() && *at != measure && SystemIndexOf(*at) == index)
            ++at;
        return at;
    });
}

void CClefChunk::AddEvent(CVeBaseChunk& event) {
    AddOnce(m_events, &event);
}

void CClefChunk::RemoveEvent(CVeBaseChunk& event) {
    // The columns that join last (the later ones of a measure's pass) leave first most often.
    RemoveListed(m_events, &event);
}

CVeBaseChunk::~CVeBaseChunk() {
    SetClef(nullptr);
}

void CVeBaseChunk::SetClef(CClefChunk* clef) {
    if (clef == m_clef)
        return;
    if (m_clef)
        m_clef->RemoveEvent(*this);
    m_clef = clef;
    if (clef)
        clef->AddEvent(*this);
}

void CClefChunk::SetClefKind(std::int32_t kind) {
    m_clefKind = IsValidKind(kind) ? kind : kTreble;
    // Every measure from here to the staff's next clef reads its pitches through this clef.
    IChunkMeasure* measure = GetMeasure();
    if (const auto* own = measure ? dynamic_cast<const CMeasure*>(&measure->GetMeasureObject()) : nullptr) {
        if (CStaff* staff = own->GetStaff())
            staff->PropagateClefs();
    }
}

std::int32_t CClefChunk::ReferenceStep(std::int32_t kind) {
    return IsValidKind(kind) ? kReferenceSteps[static_cast<std::size_t>(kind)] : kReferenceSteps[kTreble];
}

std::int32_t CClefChunk::StaffStepToDiatonic(std::int32_t step) const {
    return step - ReferenceStep(m_clefKind) + kMiddleC;
}

std::int32_t CClefChunk::DiatonicToStaffStep(std::int32_t stepInOctave, std::int32_t octave) const {
    // Euclidean: a negative step in the octave still lands inside the octave's seven steps.
    const std::int32_t step = ((stepInOctave % 7) + 7) % 7;
    return ReferenceStep(m_clefKind) + step + 7 * octave - kMiddleC;
}

std::int32_t CClefChunk::DefaultStringPitch(std::int32_t lineCount, int string) {
    if (string < 0 || string >= static_cast<int>(kSixStringTuning.size()))
        return 0;
    const std::int32_t key = kSixStringTuning[static_cast<std::size_t>(string)];
    return lineCount == kSixLines ? key : key - kOctave;
}

std::int32_t CClefChunk::GetStringPitch(int string) const {
    if (string >= 0 && string < static_cast<int>(m_stringPitches.size()))
        return m_stringPitches[static_cast<std::size_t>(string)];
    const CMeasure* measure = dynamic_cast<const CMeasure*>(GetMeasure() ? &GetMeasure()->GetMeasureObject() : nullptr);
    return DefaultStringPitch(measure ? measure->GetParam(4) : CMeasure::kDefaultLineCount, string);
}

void CClefChunk::SetStringPitchIn(std::vector<std::int32_t>& keys, int string, std::int32_t key) {
    // The record counts strings in one byte.
    if (string < 0 || string > 0xFF)
        return;
    if (static_cast<std::size_t>(string) >= keys.size())
        keys.resize(static_cast<std::size_t>(string) + 1, 0);
    keys[static_cast<std::size_t>(string)] = key;
}

bool CClefChunk::UpdateMarked() {
    SetMarked(true);
    return IsSelected();
}

void CClefChunk::Load(CDizReadStream& in) {
    CMeasureChunk::Load(in);
    SetClefKind(static_cast<std::int32_t>(in.ReadBE(1)));
    SetHidden(in.ReadBE(1) != 0);
    m_stringPitches.clear();
    if (in.GetVersion() < kStringPitchVersion)
        return;
    m_stringPitches.resize(in.ReadBE(1), 0);
    for (std::int32_t& key : m_stringPitches)
        key = static_cast<std::int32_t>(in.ReadBE(1));
}

void CClefChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(m_clefKind), 1);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_stringPitches.size()), 1);
    for (const std::int32_t key : m_stringPitches)
        out.WriteBE(static_cast<std::uint32_t>(key) & 0xFF, 1);
}

}  // namespace corv
