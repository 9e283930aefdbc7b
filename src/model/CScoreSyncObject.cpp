#include "model/CScoreSyncObject.h"

#include "model/CMidiSyncObject.h"

namespace corv {
namespace {

// Lets go of `partner`, whose pointer back to `self` is the member `back`, and answers the old partner. Its
// pointer back is cleared when it points at `self`, and with `evenIfRepointed` also when it points elsewhere.
template <typename TSelf, typename TPartner>
TPartner* LetGoOf(TSelf* self, TPartner*& partner, TSelf* TPartner::*back, bool evenIfRepointed) {
    TPartner* old = partner;
    if (old && (evenIfRepointed || old->*back == self))
        old->*back = nullptr;
    partner = nullptr;
    return old;
}

}  // namespace

CScoreSyncObject::~CScoreSyncObject() {
    LetGoOf(this, m_midiPartner, &CMidiSyncObject::m_scorePartner, false);
}

CMidiSyncObject* CScoreSyncObject::Unlink() {
    return LetGoOf(this, m_midiPartner, &CMidiSyncObject::m_scorePartner, true);
}

void CScoreSyncObject::SetMidiObject(CMidiSyncObject* midi) {
    if (m_midiPartner && midi && m_midiPartner != midi) {
        // The old partner may have been re-pointed at another score object meanwhile. Its Unlink would cut
        // that other object's link, so then we only let go of it on our side.
        if (m_midiPartner->m_scorePartner == this)
            m_midiPartner->Unlink();
        else
            m_midiPartner = nullptr;
    }
    if (m_midiPartner == midi)
        return;
    m_midiPartner = midi;
    if (midi && midi->m_scorePartner != this)
        midi->m_scorePartner = this;
}

CMidiSyncObject::~CMidiSyncObject() {
    LetGoOf(this, m_scorePartner, &CScoreSyncObject::m_midiPartner, false);
}

CScoreSyncObject* CMidiSyncObject::Unlink() {
    return LetGoOf(this, m_scorePartner, &CScoreSyncObject::m_midiPartner, true);
}

void CMidiSyncObject::SetScoreObject(CScoreSyncObject* score) {
    if (m_scorePartner == score)
        return;
    m_scorePartner = score;
    if (score)
        score->SetMidiObject(this);
}

}  // namespace corv
