#include "midi/CMidiMetaEvent.h"

#include "midi/MidiStatus.h"

namespace corv {

CMidiMetaEvent::CMidiMetaEvent(std::int32_t id, int type) : CMidiTrackEvent(id, kMidiMeta), m_type(type) {}

}  // namespace corv
