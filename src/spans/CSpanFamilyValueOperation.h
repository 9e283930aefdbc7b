#pragma once
// The operations that set the families' own values of a spanning marking: a tempo span's begin and end
// percentages, a dynamics span's begin and end velocities, a trill's value and accidental, a tuplet's counts and
// label and its two heights, a slur's note extension, and one point of a slur's or a tie's curve. Like the
// common value operations (COpLongChunkValue.h) each names the marking by its staff's path and its id, keeps
// the old value and inverts into its own class with the values exchanged; an operation whose marking is gone or
// is of another family changes nothing and fails. The families' ...WithUndo setters record them
// (SpanFamilyUndoableSetters.cpp).

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "model/COpLongChunkValue.h"
#include "spans/CSlurChunkData.h"

namespace corv {

class CDynamicsChunkData;
class CTempoChunkData;
class CTrillChunkData;
class CTupletChunkData;

// Values of more than one field, named so that they pass through the macro below.
using TSpanValuePair = std::pair<std::int32_t, std::int32_t>;
using TTupletData = std::tuple<std::int32_t, std::int32_t, std::string>;  // actual, normal, label
using TSlurExtension = std::pair<std::int32_t, bool>;                     // percent, on

// Successive moves of one control point of one curve fold into one step.
constexpr std::int32_t kMergeArcPoint = 6;

template <typename TDerived, typename TFamily, typename TValue>
class CSpanFamilyValueOperation : public CLongChunkValueOperation<TDerived, TValue> {
protected:
    using Family = CSpanFamilyValueOperation;
    using CLongChunkValueOperation<TDerived, TValue>::CLongChunkValueOperation;

    // The marking as its family, null when it is gone or of another family.
    TFamily* GetFamily() const { return dynamic_cast<TFamily*>(this->GetData()); }
};

#define CORV_SPAN_FAMILY_VALUE_OPERATION(Name, TFamily, Value, ...)       \
    class Name : public CSpanFamilyValueOperation<Name, TFamily, Value> { \
    public:                                                               \
        Name(__VA_ARGS__);                                                \
        Name(TInverseOf tag, const Name& of) : Family(tag, of) {}         \
                                                                          \
    protected:                                                            \
        bool Apply() override;                                            \
    }

// Begin and end tempo percentages.
CORV_SPAN_FAMILY_VALUE_OPERATION(COpAccelBeginEndValues, CTempoChunkData, TSpanValuePair, CTempoChunkData* data,
                                 std::int32_t begin, std::int32_t end);
CORV_SPAN_FAMILY_VALUE_OPERATION(COpDynamicsBeginEndVelocity, CDynamicsChunkData, TSpanValuePair,
                                 CDynamicsChunkData* data, std::int32_t begin, std::int32_t end);
// The whole stored value (only its low 6 bits are the level, but undo gives back every bit).
CORV_SPAN_FAMILY_VALUE_OPERATION(COpTrillChangeValue, CTrillChunkData, std::int32_t, CTrillChunkData* trill,
                                 std::int32_t value);
CORV_SPAN_FAMILY_VALUE_OPERATION(COpTrillChangeAccdt, CTrillChunkData, std::int32_t, CTrillChunkData* trill,
                                 std::int32_t accidental);
// Actual count, normal count and label (UTF-8).
CORV_SPAN_FAMILY_VALUE_OPERATION(COpTupletSetData, CTupletChunkData, TTupletData, CTupletChunkData* tuplet,
                                 std::int32_t actual, std::int32_t normal, std::string label);
// Index 0 the begin height, 1 the end height.
class COpTupletParam : public CSpanFamilyValueOperation<COpTupletParam, CTupletChunkData, std::int32_t> {
public:
    COpTupletParam(CTupletChunkData* tuplet, int index, std::int32_t height);
    COpTupletParam(TInverseOf tag, const COpTupletParam& of) : Family(tag, of) {}

    // The change without a history; false for an index other than 0 and 1.
    static bool ApplyDirect(CTupletChunkData& tuplet, int index, std::int32_t height);

protected:
    bool Apply() override;
};
// The extension percentage and whether it is on; the old pair gives back the stored byte exactly.
CORV_SPAN_FAMILY_VALUE_OPERATION(COpSlurExtendDurationValue, CSlurChunkData, TSlurExtension, CSlurChunkData* slur,
                                 std::int32_t percent, bool on);
// Point 0..3 of the curve (0 and 3 the ends, 1 and 2 the controls).
class COpArcChangePoint : public CSpanFamilyValueOperation<COpArcChangePoint, CArcChunkData, ArcPoint> {
public:
    COpArcChangePoint(CArcChunkData* data, int index, std::int32_t x, std::int32_t y);
    COpArcChangePoint(TInverseOf tag, const COpArcChangePoint& of) : Family(tag, of) {}

    // The change without a history, the curve laid out again; false for an index outside 0..3.
    static bool ApplyDirect(CArcChunkData& data, int index, ArcPoint point);

protected:
    bool Apply() override;
};

}  // namespace corv
