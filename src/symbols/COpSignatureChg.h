#pragma once
// The value changes of key and time signatures. A signature is no chunk of a measure's list: its path names
// the measure (key) or the system (time) that owns it, with the signature's id at level 4 and a depth of 0, and
// Apply checks that the owner still owns a signature of that id.

#include <cstdint>

#include "model/CScoreValueOperation.h"

namespace corv {

class CKeySignatureChunk;
class CMeasure;
class CSystem;
class CTimeSignatureChunk;

struct TKeyValue {
    std::uint8_t count = 0;
    std::uint8_t kind = 0;
    bool courtesy = false;
    bool operator==(const TKeyValue&) const = default;
};

struct TTimeValue {
    std::int32_t numerator = 4;
    std::int32_t denominator = 0;
    bool courtesy = true;
    bool operator==(const TTimeValue&) const = default;
};

// Count, kind and courtesy flag; the staff re-links its key signatures afterwards.
class COpKeySignatureChg : public CScoreValueOperation<COpKeySignatureChg, TKeyValue> {
public:
    COpKeySignatureChg(CKeySignatureChunk* signature, TKeyValue key);
    COpKeySignatureChg(TInverseOf tag, const COpKeySignatureChg& of) : CScoreValueOperation(tag, of) {}

    // The change without a history; the staff of the signature's first measure re-links its signatures.
    static void ApplyDirect(CKeySignatureChunk& signature, const TKeyValue& key);

protected:
    bool Apply() override;
};

// Numerator, denominator (0: a symbol) and courtesy flag.
class COpTimeSignatureChg : public CScoreValueOperation<COpTimeSignatureChg, TTimeValue> {
public:
    COpTimeSignatureChg(CTimeSignatureChunk* signature, TTimeValue time);
    COpTimeSignatureChg(TInverseOf tag, const COpTimeSignatureChg& of) : CScoreValueOperation(tag, of) {}

    // The change without a history; false, changing nothing, for a signature the model cannot hold.
    static bool ApplyDirect(CTimeSignatureChunk& signature, const TTimeValue& time);

protected:
    bool Apply() override;
};

// The signature of the id that the measure (system) owns, or null when it owns none of that id.
CKeySignatureChunk* FindOwnedKeySignature(const CMeasure* measure, TObjectId id);
CTimeSignatureChunk* FindOwnedTimeSignature(const CSystem* system, TObjectId id);

}  // namespace corv
