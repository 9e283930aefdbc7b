#pragma once
// Merges one track iterator per track into one stream in time order: at one tick the earlier play-order entry
// (or system) of a part first, then a jump marker, then the events by global track number; across parts by
// global track number. The sub-iterators stay in one sorted array: a step moves only the stepped one to its
// new place, and full sorts happen only after a seek, a jump, a turn or a change of tracks.

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/IMidiIterator.h"

namespace corv {

class CMidi;
class CMidiPart;
class CMidiPlayOrder;
class CMidiTrack;
class CMidiTrackEvent;
class CMidiTrackIterator;

class CMidiFlatIterator : public IMidiIterator {
public:
    // Every track of every part, the conductor tracks first within their part; with expandRepeats each part
    // walks its play order (CMidiPlayOrder::FromPart), when it has one.
    CMidiFlatIterator(bool forward, CMidi& midi, bool expandRepeats);
    // Every track of one part, walking the given play order (null: stored order); the iterator does not own it.
    CMidiFlatIterator(bool forward, CMidiPart& part, const CMidiPlayOrder* playOrder);
    // The listed tracks in list order; with expandRepeats the tracks of one part share its play order.
    CMidiFlatIterator(bool forward, const std::vector<CMidiTrack*>& tracks, bool expandRepeats);
    ~CMidiFlatIterator() override;
    CMidiFlatIterator(const CMidiFlatIterator&) = delete;
    CMidiFlatIterator& operator=(const CMidiFlatIterator&) = delete;

    void Seek(int mode, std::int64_t tick) override;
    void SeekInDirection(bool forward, int mode, std::int64_t tick) override;
    bool Step() override;
    CMidiSystem* GetSystem() const override;
    std::int32_t GetTime(int mode) const override;
    bool IsBeforeStart() const override;
    bool IsAtEnd() const override;
    bool IsForward() const override { return m_forward; }

    // Seeks every sub-iterator by a tick of the model's own time line (CMidiTrackIterator::SeekScoreTime).
    void SeekScoreTime(int mode, std::int64_t tick);
    void SetDirection(bool forward);

    // Changes of the set of tracks while the walk goes on (the play controller adds and drops tracks as the
    // user mutes them). A new track's walk starts at the time of the position before it came; it shares the
    // play order of its part's other tracks, or gets its own when this iterator expands repeats. A walk that
    // had started goes on from a valid position afterwards.
    void AddTrack(CMidiTrack& track);
    // The first sub-iterator of the track goes; false when no sub-iterator walks it.
    bool RemoveTrack(const CMidiTrack& track);
    // Every sub-iterator standing on the event steps past it (the event feeder drops an event it cannot send).
    void SkipEvent(const CMidiTrackEvent* event);
    const TMidiPosition& GetPosition() const { return m_position; }
    // The sub-iterator that gave the position; null without tracks.
    CMidiTrackIterator* GetCurrentIterator() const;
    int GetIteratorCount() const { return static_cast<int>(m_iterators.size()); }

private:
    void AddTracksOf(CMidiPart& part, const CMidiPlayOrder* playOrder);
    // The order of the merge at the iterator's time mode.
    bool Precedes(const CMidiTrackIterator& a, const CMidiTrackIterator& b) const;
    void SortAll();
    // Moves the current sub-iterator to its sorted place after it stepped.
    void Resort();
    void CopyPosition();
    // After a change of the sub-iterators: a walk that had started steps on from a position that is not valid.
    void ResumeAfterChange(bool wasStarted);
    const CMidiPlayOrder* PlayOrderFor(const CMidiPart& part);

    TMidiPosition m_position;
    std::vector<std::unique_ptr<CMidiTrackIterator>> m_iterators;
    int m_mode = 0;
    std::vector<std::unique_ptr<CMidiPlayOrder>> m_playOrders;  // the orders this iterator built
    bool m_forward = true;
    // Set by the constructors that build play orders: added tracks of other parts get theirs too.
    bool m_expandRepeats = false;
};

}  // namespace corv
