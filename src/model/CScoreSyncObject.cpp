#include "model/CScoreSyncObject.h"

#include "model/CMidiSyncObject.h"

namespace corv {

CScoreSyncObject::~CScoreSyncObject() {
    if (m_midiPartner && m_midiPartner->m_scorePartner == this)
        m_midiPartner->m_scorePartner = nullptr;
    m_midiPartner = nullptr;
}

CMidiSyncObject* CScoreSyncObject::Unlink() {
    CMidiSyncObject* old = m_midiPartner;
    if (old)
        old->m_scorePartner = nullptr;
    m_midiPartner = nullptr;
    return old;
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
    if (m_scorePartner && m_scorePartner->m_midiPartner == this)
        m_scorePartner->m_midiPartner = nullptr;
    m_scorePartner = nullptr;
}

CScoreSyncObject* CMidiSyncObject::Unlink() {
    CScoreSyncObject* old = m_scorePartner;
    if (old)
        old->m_midiPartner = nullptr;
    m_scorePartner = nullptr;
    return old;
}

void CMidiSyncObject::SetScoreObject(CScoreSyncObject* score) {
    if (m_scorePartner == score)
        return;
    m_scorePartner = score;
    if (score)
        score->SetMidiObject(this);
}

}  // namespace corv
