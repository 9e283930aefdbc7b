#pragma once
// Moves a note head under another chord: the own path names the note in its chord, a second path the
// destination chord. The note keeps its id and values. The inverse is the same class with the chords exchanged.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CNoteBaseChunk;
class CDurationChunk;

class COpNoteHeadChgStem : public CScoreAtomOperation {
public:
    COpNoteHeadChgStem(CNoteBaseChunk* note, CDurationChunk* destination);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, changing nothing, when the destination is gone, is the note's own chord, or does not take it.
    bool Apply() override;

private:
    struct TInverseOf {};
    COpNoteHeadChgStem(TInverseOf, const COpNoteHeadChgStem& of);

    TIdPath m_otherIds{};
    TObjectPath m_otherObjects{};
};

}  // namespace corv
