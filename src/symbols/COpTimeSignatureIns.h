#pragma once
// Gives a system a time signature of its own: a new signature under the id the path keeps at level 4 governs
// the system and every later system of the part that shared the system's previous signature. The inverse of
// COpTimeSignatureDel, whose signature comes back with the values and hidden flag it had.

#include <memory>
#include <optional>

#include "model/CScoreAtomOperation.h"
#include "symbols/COpSignatureChg.h"

namespace corv {

class CTimeSignatureChunk;

class COpTimeSignatureIns : public CScoreAtomOperation {
public:
    // A new signature with default values (4 over a symbol: common time) at the system.
    COpTimeSignatureIns(CSystem* system, TObjectId id);
    // Brings back the signature a deletion removed: `path` names the system and the signature's id.
    COpTimeSignatureIns(const CScoreAtomOperation& path, TTimeValue time, bool hidden);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The insertion itself, also the direct path of an edit without a history: a new signature of the id, with
    // the values and hidden flag when given, governs the system and the later ones that shared its previous
    // signature. Null, changing nothing, when the system owns a signature already, has no manager, or the id is 0.
    static CTimeSignatureChunk* ApplyDirect(CSystem& system, TObjectId id, const TTimeValue* time = nullptr,
                                            bool hidden = false);

protected:
    // False, changing nothing, when the system owns a time signature already.
    bool Apply() override;

private:
    std::optional<TTimeValue> m_time;
    bool m_hidden = false;
};

}  // namespace corv
