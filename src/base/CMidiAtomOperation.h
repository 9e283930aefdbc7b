#pragma once
// The base of every undoable change to one object of the MIDI model. The operation names its target by a path
// of up to five object ids (part, system, track, measure, event; 0 = level not used) and looks the path up
// through the document's MIDI root at every execution, keeping no pointer from one execution to the next.
// Concrete MIDI operations fill the path in their constructors and make their change in Apply, through the
// objects the path resolved to.

#include <array>
#include <cstdint>

#include "base/COperation.h"
#include "base/IMidiPathRoot.h"

namespace corv {

class CMidiAtomOperation : public CAtomOperation {
public:
    static constexpr int kLevelCount = 5;
    using TIdPath = std::array<std::int32_t, kLevelCount>;
    using TObjectPath = std::array<IMidiPathObject*, kLevelCount>;

    explicit CMidiAtomOperation(std::int32_t mergeKind = 0) : CAtomOperation(mergeKind) {}

    // Looks the path up, then Apply. False, with nothing changed, when an object of the path is gone or the
    // operation has no MIDI root.
    bool Execute() final;
    // The document's MIDI root; a document without one (or none) leaves the root the operation had.
    void SetDocument(IEditDocument* document) override;
    // Same non-zero merge kind, a MIDI operation, and the same five ids.
    bool IsSameTarget(const CAtomOperation& other) const override;
    // The merge kind and the five ids.
    std::uint64_t GetMergeKey() const override;

    // Fills `objects` from `ids` under the root (steps in the .cpp); levels the walk did not reach keep what
    // they held. A subclass may resolve a second path of its own with it.
    bool ResolvePath(IMidiPathRoot* root, const TIdPath& ids, TObjectPath& objects) const;

    void SetRoot(IMidiPathRoot* root) { m_root = root; }
    IMidiPathRoot* GetRoot() const { return m_root; }
    const TIdPath& GetPath() const { return m_ids; }
    // The deepest level the path uses, 0..4.
    int GetDepth() const { return m_depth; }

    // Path setters from live objects; they write ids only. A measure's path names its track, its part and
    // its system as well; a system's names its part when asked.
    static void SetPathFromPart(const IMidiPathObject& part, TIdPath& ids);
    static void SetPathFromSystem(const IMidiPathObject& system, TIdPath& ids, bool withPart);
    static void SetPathFromTrack(const IMidiPathObject& track, TIdPath& ids);
    static void SetPathFromMeasure(const IMidiPathObject& measure, TIdPath& ids);

protected:
    virtual bool Apply() = 0;

    TIdPath& Ids() { return m_ids; }
    void SetDepth(int depth) { m_depth = depth; }
    // The object of a level after the last resolution, null when the path does not use it.
    IMidiPathObject* GetObject(int level) const;
    // For inverses: the same root, ids and depth.
    void CopyPathFrom(const CMidiAtomOperation& other);

private:
    TIdPath m_ids{};
    TObjectPath m_objects{};
    IMidiPathRoot* m_root = nullptr;
    int m_depth = IMidiPathObject::kEvent;
};

}  // namespace corv
