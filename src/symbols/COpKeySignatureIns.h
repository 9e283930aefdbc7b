#pragma once
// Gives a measure a key signature of its own: a new signature under the id the path keeps at level 4 governs
// the measure and every later measure of the staff that shared the measure's previous signature. The inverse
// of COpKeySignatureDel, whose signature comes back with the values and hidden flag it had.

#include <memory>
#include <optional>

#include "model/CScoreAtomOperation.h"
#include "symbols/COpSignatureChg.h"

namespace corv {

class CKeySignatureChunk;

class COpKeySignatureIns : public CScoreAtomOperation {
public:
    // A new signature with default values at the measure.
    COpKeySignatureIns(CMeasure* measure, TObjectId id);
    // Brings back the signature a deletion removed: `path` names the measure and the signature's id.
    COpKeySignatureIns(const CScoreAtomOperation& path, TKeyValue key, bool hidden);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The insertion itself, also the direct path of an edit without a history: a new signature of the id, with
    // the values and hidden flag when given, governs the measure and the later ones that shared its previous
    // signature. Null, changing nothing, when the measure owns a signature already, has no staff, or the id is 0.
    static CKeySignatureChunk* ApplyDirect(CMeasure& measure, TObjectId id, const TKeyValue* key = nullptr,
                                           bool hidden = false);

protected:
    // False, changing nothing, when the measure owns a key signature already.
    bool Apply() override;

private:
    std::optional<TKeyValue> m_key;
    bool m_hidden = false;
};

}  // namespace corv
