#include "spans/CLineSpanData.h"

#include <algorithm>
#include <set>

#include "base/ScoreKinds.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

CLineSpanData::~CLineSpanData() {
    const std::vector<CStemChunk*> members = std::move(m_members);
    m_members.clear();
    for (CStemChunk* member : members)
        member->RemoveCoveringLine(*this);
}

void CLineSpanData::DropMember(CStemChunk& member) {
    member.RemoveCoveringLine(*this);
    MemberLeft(member);
}

void CLineSpanData::ReleaseMembers() {
    const std::vector<CStemChunk*> old = std::move(m_members);
    m_members.clear();
    for (CStemChunk* member : old)
        DropMember(*member);
    if (MovesMemberKeys())
        ReportKeysChanged(old);
}

void CLineSpanData::Reassociate() {
    const std::vector<CStemChunk*> old = std::move(m_members);
    m_members.clear();
    for (CStemChunk* member : old)
        DropMember(*member);
    for (CDurationChunk* occupant : CoveredOccupants(m_voice)) {
        auto* stem = occupant->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(occupant) : nullptr;
        if (!stem || std::find(m_members.begin(), m_members.end(), stem) != m_members.end())
            continue;
        m_members.push_back(stem);
        stem->AddCoveringLine(*this);
        MemberJoined(*stem);
    }
    if (!MovesMemberKeys())
        return;
    // Only the chords that joined or left sound another key now.
    std::vector<CStemChunk*> changed;
    for (CStemChunk* stem : old) {
        if (std::find(m_members.begin(), m_members.end(), stem) == m_members.end())
            changed.push_back(stem);
    }
    for (CStemChunk* stem : m_members) {
        if (std::find(old.begin(), old.end(), stem) == old.end())
            changed.push_back(stem);
    }
    ReportKeysChanged(changed);
}

void CLineSpanData::ReportKeysChanged(const std::vector<CStemChunk*>& chords) {
    // The change channel refills a whole measure for one report.
    std::set<const CMeasure*> reported;
    for (CStemChunk* chord : chords) {
        CVerticalEventChunk* event = chord->GetVerticalEvent();
        if (event && reported.insert(chord->GetMeasure()).second)
            event->ReportChanged();
    }
}

void CLineSpanData::RebuildPieces() {
    CAnchoredSpanData::RebuildPieces();
    Reassociate();
}

void CLineSpanData::CollectMembers(std::vector<CScoreObject*>& list) const {
    list.insert(list.end(), m_members.begin(), m_members.end());
}

CChunk* CLineSpanData::GetFirstMember() const {
    return m_members.empty() ? nullptr : m_members.front();
}

CChunk* CLineSpanData::GetLastMember() const {
    return m_members.empty() ? nullptr : m_members.back();
}

void CLineSpanData::ForgetMember(CChunk& member) {
    const auto it = std::find(m_members.begin(), m_members.end(), &member);
    if (it == m_members.end())
        return;
    CStemChunk* stem = *it;
    m_members.erase(it);
    MemberLeft(*stem);
}

void CLineSpanData::HighlightMembers(bool on) {
    for (CStemChunk* member : m_members) {
        if (on)
            member->Highlight();
        else
            member->Unhighlight();
    }
}

}  // namespace corv
