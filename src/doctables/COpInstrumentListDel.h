#pragma once
// Takes an instrument out of its document's instrument list as one undoable change. The instrument itself is
// kept, not deleted, while the edit can be undone: undo puts that very object back under its id (and redo takes
// it out again), so anything that still names it by id or pointer finds it unchanged. This is the list's own
// deletion, for the list's users below the MIDI model; the MIDI model's edits go through COpMidiInstrumentDel.

#include <cstdint>
#include <memory>

#include "base/COperation.h"

namespace corv {

class CInstrumentList;
class CMidiInstrument;

class COpInstrumentListDel : public CAtomOperation {
public:
    // The instrument must be listed in a list (its owner).
    explicit COpInstrumentListDel(CMidiInstrument& instrument);
    // The instrument this deletion and its inverses hand back and forth; empty while it is listed.
    using THeld = std::shared_ptr<std::unique_ptr<CMidiInstrument>>;
    COpInstrumentListDel(CInstrumentList& list, std::int32_t id, THeld held);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;
    // False when the list no longer holds an instrument of this id.
    bool Execute() override;
    // The list is bound at construction: it lives as long as its document.
    void SetDocument(IEditDocument*) override {}

private:
    CInstrumentList& m_list;
    std::int32_t m_id;
    THeld m_held;
};

}  // namespace corv
