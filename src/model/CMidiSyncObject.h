#pragma once
// The MIDI half of the link between a score object and its MIDI twin; the first base of every MIDI model
// object. See CScoreSyncObject for the rules of the link.

namespace corv {

class CScoreSyncObject;

class CMidiSyncObject {
public:
    CMidiSyncObject() = default;
    // Clears the partner's pointer when it points back here; the partner is never deleted.
    virtual ~CMidiSyncObject();
    CMidiSyncObject(const CMidiSyncObject&) = delete;
    CMidiSyncObject& operator=(const CMidiSyncObject&) = delete;

    // Cuts the link on both sides; answers the old partner.
    virtual CScoreSyncObject* Unlink();

    // A score chunk whose performance mark this object plays (besides its own partner) is being deleted; the
    // object must drop its pointer to it.
    virtual void MarkChunkGone(const CScoreSyncObject& /*chunk*/) {}

    // Makes score the partner and links it back; the previous score partner is not told.
    void SetScoreObject(CScoreSyncObject* score);
    CScoreSyncObject* GetScoreObject() const { return m_scorePartner; }

private:
    friend class CScoreSyncObject;
    CScoreSyncObject* m_scorePartner = nullptr;
};

}  // namespace corv
