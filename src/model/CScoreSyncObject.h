#pragma once
// The score half of the one-to-one link between a score object and its MIDI twin. The link carries no
// ownership: each tree owns its own objects. Invariant kept by the setters: when A's partner is B, B's
// partner is A (SetMidiObject(nullptr) is the one deliberate exception, see there).

namespace corv {

class CMidiSyncObject;

class CScoreSyncObject {
public:
    CScoreSyncObject() = default;
    // Clears the partner's pointer when it points back here; the partner is never deleted.
    virtual ~CScoreSyncObject();
    CScoreSyncObject(const CScoreSyncObject&) = delete;
    CScoreSyncObject& operator=(const CScoreSyncObject&) = delete;

    // Cuts the link on both sides; answers the old partner.
    virtual CMidiSyncObject* Unlink();

    // Links this object and midi both ways, first unlinking this object's previous partner. A midi object
    // that was linked to another score object is re-pointed without that object being told. Linking to null
    // clears only this side: the old partner keeps pointing back until it is unlinked itself.
    void SetMidiObject(CMidiSyncObject* midi);
    CMidiSyncObject* GetMidiObject() const { return m_midiPartner; }

private:
    friend class CMidiSyncObject;
    CMidiSyncObject* m_midiPartner = nullptr;
};

}  // namespace corv
