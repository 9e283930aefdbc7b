#include "spans/CLongTremoloChunkData.h"

#include <algorithm>
#include <climits>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "layout/CScorePainter.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "spans/LinkedMembers.h"
#include "symbols/CStemChunk.h"

namespace corv {
namespace {

CStemChunk* AsChord(CDurationChunk* stem) {
    return stem && stem->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(stem) : nullptr;
}

// Where the tremolo's beams meet the stem.
std::int32_t TipOf(const CDurationChunk& stem) {
    return stem.IsStemDown() ? stem.GetBottomY(true) : stem.GetTopY(true);
}

}  // namespace

void CLongTremoloChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                             std::int32_t) const {
    const auto* tremolo = dynamic_cast<const CLongTremoloChunkData*>(GetData());
    if (!tremolo || !tremolo->IsComplete())
        return;
    const std::int32_t first = tremolo->GetTip(0);
    const auto rise =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{tremolo->GetTip(1)} - first, INT_MIN, INT_MAX));
    const bool upward = tremolo->GetFirstStem()->IsStemDown();
    painter.PushColor(flags | (IsSelected() ? kSpanSelectedColor : 0), tremolo->GetVoice());
    painter.DrawTremoloBeams(tremolo->GetBeamCount(), tremolo->GetTotalLength(), rise, SpanStart(boxLeft), boxLeft,
                             boxRight, first, upward);
    painter.PopColor(1);
}

CLongTremoloChunkData::CLongTremoloChunkData(TObjectId id) : CAnchoredSpanData("tre", id) {}

CLongTremoloChunkData::~CLongTremoloChunkData() {
    SetStem(1, nullptr);
    SetStem(0, nullptr);
}

CLongTremoloChunkData* CLongTremoloChunkData::Create(CDurationChunk& first, CDurationChunk& second) {
    CStemChunk* chords[2] = {AsChord(&first), AsChord(&second)};
    const CMeasure* measure = first.GetMeasure();
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    CPart* part = staff ? staff->GetPart() : nullptr;
    if (!chords[0] || !chords[1] || chords[0] == chords[1] || chords[0]->GetTremoloData() ||
        chords[1]->GetTremoloData() || !part || !part->GetIdCounter())
        return nullptr;
    auto* tremolo = new CLongTremoloChunkData(static_cast<TObjectId>(++*part->GetIdCounter()));
    tremolo->SetStaff(staff);
    tremolo->AddChunk(first);
    tremolo->AddChunk(second);
    tremolo->RebuildPieces();
    return tremolo;
}

void CLongTremoloChunkData::SetStem(int index, CDurationChunk* stem) {
    if (CStemChunk* old = AsChord(m_stems[index]); old && old->GetTremoloData() == this)
        old->SetTremolo(nullptr);
    m_stems[index] = stem;
    if (CStemChunk* chord = AsChord(stem))
        chord->SetTremolo(this);
}

void CLongTremoloChunkData::AddChunk(CDurationChunk& stem) {
    SetStem(m_stems[0] ? 1 : 0, &stem);
}

void CLongTremoloChunkData::RemoveChunk(CDurationChunk& stem) {
    for (int index = 0; index < 2; ++index) {
        if (m_stems[index] == &stem)
            SetStem(index, nullptr);
    }
}

CDurationChunk* CLongTremoloChunkData::GetOtherStem(const CDurationChunk& stem) const {
    return m_stems[0] == &stem ? m_stems[1] : m_stems[0];
}

CLongTremoloChunkData* CLongTremoloChunkData::PasteTo(CStaff& target, const CPasteAssociations& pasted) const {
    CDurationChunk* copies[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        if (m_stems[i])
            copies[i] = dynamic_cast<CDurationChunk*>(pasted.Find(m_stems[i]->CScoreObject::GetId()));
    }
    CPart* part = target.GetPart();
    if (!copies[0] || !copies[1] || !part || !part->GetIdCounter() || !AsChord(copies[0]) || !AsChord(copies[1]))
        return nullptr;
    auto* tremolo = new CLongTremoloChunkData(static_cast<TObjectId>(++*part->GetIdCounter()));
    tremolo->SetStaff(&target);
    tremolo->m_beamCount = m_beamCount;
    tremolo->AddChunk(*copies[0]);
    tremolo->AddChunk(*copies[1]);
    tremolo->RebuildPieces();
    return tremolo;
}

std::int32_t CLongTremoloChunkData::GetProperty(int index) const {
    return index == kBeamCountProperty ? m_beamCount : CAnchoredSpanData::GetProperty(index);
}

void CLongTremoloChunkData::SetProperty(int index, std::int32_t value) {
    if (index == kBeamCountProperty) {
        m_beamCount = value;
        RefreshTwin();
    } else {
        CAnchoredSpanData::SetProperty(index, value);
    }
}

int CLongTremoloChunkData::GetVoice() const {
    const CDurationChunk* stem = m_stems[0] ? m_stems[0] : m_stems[1];
    return stem ? stem->GetVoice() : -1;
}

bool CLongTremoloChunkData::IsHidden() const {
    return !IsComplete() || m_stems[0]->IsHidden() || m_stems[1]->IsHidden();
}

bool CLongTremoloChunkData::UpdateMarked() {
    CScoreObject::SetMarked(IsComplete() && m_stems[0]->IsMarked() && m_stems[1]->IsMarked());
    return IsMarked();
}

void CLongTremoloChunkData::LayoutPieces() {
    CAnchoredSpanData::LayoutPieces();
    for (int i = 0; i < 2; ++i)
        m_tips[i] = m_stems[i] ? TipOf(*m_stems[i]) : 0;
}

void CLongTremoloChunkData::CollectMembers(std::vector<CScoreObject*>& list) const {
    for (CDurationChunk* stem : m_stems) {
        if (stem)
            list.push_back(stem);
    }
}

CChunk* CLongTremoloChunkData::GetFirstMember() const {
    return m_stems[0];
}

CChunk* CLongTremoloChunkData::GetLastMember() const {
    return m_stems[1];
}

void CLongTremoloChunkData::ForgetMember(CChunk& member) {
    for (CDurationChunk*& stem : m_stems) {
        if (stem == &member)
            stem = nullptr;
    }
}

void CLongTremoloChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    if (const auto* source = dynamic_cast<const CLongTremoloChunkData*>(&other))
        m_beamCount = source->m_beamCount;
}

void CLongTremoloChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    LoadMemberPair(in, *this);
    m_beamCount = static_cast<std::int32_t>(in.ReadBE(1));
}

void CLongTremoloChunkData::LinkByKind(CScoreObject* object) {
    CLongChunkData::LinkByKind(object);
    if (object->GetKind() != kStemKind)
        return;
    const int index = RecordedMemberIndex(*this, *object);
    CStemChunk* chord = AsChord(dynamic_cast<CDurationChunk*>(object));
    // A chord that a damaged file puts into two tremolos stays with the first.
    if (index < 0 || !chord || m_stems[index] || (chord->GetTremoloData() && chord->GetTremoloData() != this))
        return;
    SetStem(index, chord);
}

void CLongTremoloChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    WriteMemberPair(out, m_stems[0], m_stems[1]);
    out.WriteBE(static_cast<std::uint8_t>(m_beamCount), 1);
}

CAnchoredSpanPiece* CLongTremoloChunkData::MakePiece(TObjectId id) {
    return new CLongTremoloChunk(GetPieceKind(), id, *this);
}

const CMeasureChunk* CLongTremoloChunkData::FirstEnd() const {
    return EventOfStem(m_stems[0]);
}

const CMeasureChunk* CLongTremoloChunkData::LastEnd() const {
    return EventOfStem(m_stems[1]);
}

}  // namespace corv
