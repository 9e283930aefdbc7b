#pragma once
// Sets one end of a beam: its begin position (index kBegin) or its end position (index kEnd), a staff position.
// The beam is addressed by its staff's path and its id, looked up when the operation runs; the old value is kept
// for the inverse. Successive changes of the same end fold into one step, so dragging an end is one undo step.

#include <cstdint>

#include "model/COpLongChunkValue.h"

namespace corv {

class CBeamChunkData;

class COpBeamPitchEx : public CLongChunkValueOperation<COpBeamPitchEx, std::int32_t> {
public:
    static constexpr int kEnd = 0;
    static constexpr int kBegin = 1;

    COpBeamPitchEx(CBeamChunkData* beam, int index, std::int32_t position);
    COpBeamPitchEx(TInverseOf tag, const COpBeamPitchEx& of) : CLongChunkValueOperation(tag, of) {}

    // The change without a history: the begin (flag set) or end position, and the beam laid out again.
    static void ApplyDirect(CBeamChunkData& beam, bool begin, std::int32_t position);

protected:
    // Sets the end through the beam's plain setter (which keeps both ends on one staff) and lays the beam out.
    bool Apply() override;
};

}  // namespace corv
