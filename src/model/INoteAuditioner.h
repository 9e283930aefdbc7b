#pragma once
// Playing one note on its own, as the editor does with a note just entered: the side of the program that owns
// the playback answers it, and a score note asks it through CNoteChunk::Audition, so the score library never
// links the playback. There is one auditioner for the program, none until that side sets it; without one an
// audition plays nothing.

#include <cstdint>

namespace corv {

class CMidiInstrument;

class INoteAuditioner {
public:
    virtual ~INoteAuditioner() = default;
    // Plays the key for the duration (ticks) on the instrument, stopping the note auditioned before. A duration
    // of 0 or less without hold only stops that note; with hold the note sounds until the next audition.
    virtual void AuditionNote(int key, std::int32_t duration, CMidiInstrument* instrument, bool hold) = 0;
};

// The program's auditioner (none: auditions play nothing). The owner clears it before it goes.
void SetNoteAuditioner(INoteAuditioner* auditioner);
INoteAuditioner* GetNoteAuditioner();

}  // namespace corv
