#pragma once
// Operations that set one value of a spanning marking's data object: hidden flag, vertical position, a family
// property, voice and custom name. The data object is addressed by its staff's path and its own id at the chunk
// level (depth 0: the staff's list of markings is searched when the operation runs). Each keeps the old value
// and inverts into its own class with the values exchanged.

#include <cstdint>
#include <string>

#include "model/CLongChunkData.h"
#include "model/CScoreValueOperation.h"
#include "model/CStaff.h"

namespace corv {

// Merge kind of the family property operation (a hairpin's opening dragged).
constexpr std::int32_t kMergeLongChunkProperty = 7;

template <typename TDerived, typename TValue>
class CLongChunkValueOperation : public CScoreValueOperation<TDerived, TValue> {
protected:
    using Base = CScoreValueOperation<TDerived, TValue>;

    CLongChunkValueOperation(std::int32_t index, TValue value, CLongChunkData* data, std::int32_t mergeKind = 0)
        : Base(mergeKind, index, value) {
        this->SetPathFromStaff(data->GetStaff(), this->Ids(), this->Objects());
        this->SetPathLevel(CScoreAtomOperation::kChunk, data);
        this->SetDepth(0);
    }
    CLongChunkValueOperation(typename Base::TInverseOf tag, const CLongChunkValueOperation& of) : Base(tag, of) {}

    // The data object on the resolved staff, or null when it is gone.
    CLongChunkData* GetData() const {
        CStaff* staff = this->GetStaff();
        return staff ? staff->FindSpanningDataById(this->GetPath()[CScoreAtomOperation::kChunk]) : nullptr;
    }
};

class COpHideLongChunk : public CLongChunkValueOperation<COpHideLongChunk, bool> {
public:
    COpHideLongChunk(CLongChunkData* data, bool hidden);
    COpHideLongChunk(TInverseOf tag, const COpHideLongChunk& of) : CLongChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The marking's vertical position, a staff position; the moves of one drag fold into one step.
class COpLongChunkBasePitchEx : public CLongChunkValueOperation<COpLongChunkBasePitchEx, std::int32_t> {
public:
    COpLongChunkBasePitchEx(CLongChunkData* data, std::int32_t value);
    COpLongChunkBasePitchEx(TInverseOf tag, const COpLongChunkBasePitchEx& of) : CLongChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// Family property `index` (see CLongChunkData::GetProperty); the moves of one drag (a hairpin's opening) fold
// into one step.
class COpLongChunkProperty : public CLongChunkValueOperation<COpLongChunkProperty, std::int32_t> {
public:
    COpLongChunkProperty(CLongChunkData* data, int index, std::int32_t value);
    COpLongChunkProperty(TInverseOf tag, const COpLongChunkProperty& of) : CLongChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// -1 for all voices; the family refreshes what depends on the voice.
class COpLongChunkVoice : public CLongChunkValueOperation<COpLongChunkVoice, std::int32_t> {
public:
    COpLongChunkVoice(CLongChunkData* data, std::int32_t voice);
    COpLongChunkVoice(TInverseOf tag, const COpLongChunkVoice& of) : CLongChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
class COpLongChunkUncommonName : public CLongChunkValueOperation<COpLongChunkUncommonName, std::string> {
public:
    COpLongChunkUncommonName(CLongChunkData* data, std::string name);
    COpLongChunkUncommonName(TInverseOf tag, const COpLongChunkUncommonName& of) : CLongChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

}  // namespace corv
