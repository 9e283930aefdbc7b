#pragma once
// A meta event of a track: status 0xFF with a type byte. The model itself makes two kinds, the end of a
// track (type 0x2F), which every track keeps at its end, and the time signature (type 0x58), which shows a
// change of signature at the start of a system; it shows the system's values and stores none of its own.

#include <cstdint>

#include "midi/CMidiTrackEvent.h"

namespace corv {

class CMidiMetaEvent : public CMidiTrackEvent {
public:
    CMidiMetaEvent(std::int32_t id, int type);

    int GetType() const { return m_type; }
    int GetSubType() const override { return m_type; }
    // The end of track and the time signature of this model send nothing to the player.
    int GetMessageCount() const override { return 0; }

private:
    int m_type = 0;
};

}  // namespace corv
