#pragma once
// Puts a new duration chunk (a chord "stem", a tablature chord "tstm" or a rest "rest") into a voice slot of a
// vertical event under the id the path keeps at level 5. A forward insertion makes an empty chunk of the kind
// with the note-value code; the inverse of COpStemDel brings the deleted chunk back from the record it kept,
// into the slot it had. The slot a forward insertion got (the first free one for -1) is kept for redo.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CVerticalEventChunk;

class COpStemIns : public CScoreAtomOperation {
public:
    COpStemIns(CVerticalEventChunk* event, int voice, TKindCode kind, int code, TObjectId id);
    // The inverse of a deletion: `path` names the event and the chunk's id; `record` its saved record.
    COpStemIns(const CScoreAtomOperation& path, int voice, TKindCode kind, int code, std::vector<std::uint8_t> record);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;
    int GetVoice() const { return m_voice; }
    // Whether the insertion makes chunks of the kind.
    static bool IsInsertableKind(TKindCode kind);

protected:
    // False, creating nothing, for another kind, an id the event holds already, or a slot that is filled.
    bool Apply() override;

private:
    int m_voice;
    int m_code;
    TKindCode m_kind;
    std::vector<std::uint8_t> m_record;
};

}  // namespace corv
