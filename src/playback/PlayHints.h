#pragma once
// What playback tells the score and MIDI views: a note starts or stops sounding (CPlayHighlight, hint 1), the
// play position moved or playback stopped (CPlayTimeHint, hint 2), and the play state changed (hint 13). The
// shell gives the playback window an IPlayViews that forwards them to the document's views and panels.

#include <cstdint>
#include <vector>

#include "midi/IMidiIterator.h"

namespace corv {

class CMidi;
class CMidiPart;
class CMidiTrackEvent;
class CNoteChunk;

namespace PlayHintCodes {
constexpr int kRelayout = 0;
constexpr int kHighlight = 1;
constexpr int kPlayTime = 2;
constexpr int kPlayState = 13;
constexpr int kTempo = 14;
}  // namespace PlayHintCodes

struct CPlayHighlight {
    TMidiPosition position;
    CMidiTrackEvent* event = nullptr;
    // The note to show: for a note-off the note it ends.
    CMidiTrackEvent* note = nullptr;
    // The score note whose twin that note is; null for a note of no score.
    CNoteChunk* chunk = nullptr;
    bool on = false;
};

struct CPlayTimeHint {
    CMidi* model = nullptr;
    std::vector<std::int32_t> partPositions;
    std::int32_t currentTick = 0;
    int playing = 0;     // 1 while playing, 0 in the last hint after a stop
    bool scrub = false;  // scrubbing, or the shuttle drives the position
    bool forward = true;

    // The score tick of the part's index; -1 without a part, -2 when the part has played to its end.
    std::int32_t GetPartPosition(const CMidiPart* part) const;
};

class IPlayViews {
public:
    virtual ~IPlayViews() = default;
    virtual void OnPlayHighlight(const CPlayHighlight& hint) = 0;
    virtual void OnPlayTime(const CPlayTimeHint& hint) = 0;
    // Hints without an object: 0 relayout, 13 play state, 14 tempo.
    virtual void OnPlayHint(int code) = 0;
};

}  // namespace corv
