#pragma once
// The base of every object of the MIDI model: its object id from the document's one counter, the marked,
// selected and copy-marked flags the MIDI editor and the clipboard work with, and typed access to the score
// object at the other end of the sync link. Every object answers undoable MIDI operations by its id and
// names the objects above it (IMidiPathObject), so that an operation can find it again after a rebuild.

#include <cstdint>

#include "base/IMidiPathRoot.h"
#include "model/CMidiSyncObject.h"
#include "model/IScoreMidi.h"

namespace corv {

class CMeasure;
class CStaff;
class CSystem;

class CMidiObject : public CMidiSyncObject, public IMidiPathObject, public IScoreMidiTwin {
public:
    explicit CMidiObject(std::int32_t id) : m_id(id) {}

    std::int32_t GetId() const { return m_id; }
    // Only for a copy that no model holds yet: a pasted copy takes a fresh id before it goes in.
    void SetIdOfCopy(std::int32_t id) { m_id = id; }
    std::int32_t GetPathId() const override { return m_id; }
    // No owner at any level; systems, tracks, measures and events name theirs.
    IMidiPathObject* GetPathOwner(int /*level*/) const override { return nullptr; }

    virtual bool IsMarked() const { return m_marked; }
    virtual void Mark() { m_marked = true; }
    virtual void Unmark() { m_marked = false; }
    virtual bool IsSelected() const { return m_selected; }
    virtual void Select() { m_selected = true; }
    virtual void Deselect() { m_selected = false; }
    virtual bool IsCopyMarked() const { return m_copyMarked; }
    virtual void SetCopyMark(bool value) { m_copyMarked = value; }
    // Snapshot of the selection taken just before copy and cut: the copy mark becomes the selected flag.
    virtual bool TakeSelection();

    // The linked score object as one class; null without a link or for a partner of another class.
    CMeasure* GetMeasure() const;
    CStaff* GetStaff() const;
    CSystem* GetScoreSystem() const;

private:
    std::int32_t m_id = -1;
    bool m_marked = false;
    bool m_selected = false;
    bool m_copyMarked = false;
};

}  // namespace corv
