#pragma once
// Turns the time-ordered events of a MIDI model into records of the timer library's event buffer, a little ahead
// of its clock, and turns the library's reports of played records back into positions, note highlights and the
// follow-up of program, pan, volume and tempo. It never waits: it fills until the buffer is full or the range
// ends, and fills again when the library says it has played what it had. In scrub mode it puts the records
// between the old and the new position, forward or backward.
//
// References handed to the library are ids of pending entries, never addresses: a report that comes back after
// a reset or an edit finds no entry and changes nothing.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "midi/IMidiIterator.h"
#include "platform/TimerAbi.h"

namespace corv {

class CMidi;
class CMidiFlatIterator;
class CMidiNote;
class CMidiPlayController;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiEventFeeder {
public:
    static constexpr std::uint32_t kBufferRecords = 4096;
    static constexpr int kNoteEndEntries = 16 * 128;

    explicit CMidiEventFeeder(CMidiPlayController& controller);
    ~CMidiEventFeeder();
    CMidiEventFeeder(const CMidiEventFeeder&) = delete;
    CMidiEventFeeder& operator=(const CMidiEventFeeder&) = delete;

    std::uint32_t Buffer() const { return m_buffer; }
    void Reset();
    void Restart();
    bool Refill();
    void OnTaken(std::uint64_t reference);
    void ScrubTo(std::int32_t tick);
    std::int32_t ScrubPosition() const { return m_scrubPosition; }
    bool IsForward() const;
    int PendingCount() const { return static_cast<int>(m_pending.size()); }

    void OnTrackInserted(CMidiTrack& track);
    void OnTrackRemoved(const CMidiTrack& track);
    void OnEventRemoved(const CMidiTrackEvent* event);
    void OnMidiRemoved(const CMidi& model);

private:
    struct TPendingEntry {
        std::uint64_t id = 0;
        TMidiPosition position;
        int wordIndex = 0;
    };

    void Reposition(bool scrub, std::int32_t tick);
    void ClearHighlights();
    void ResetSoundingLists();
    bool Fill();
    bool ScrubFill();
    bool LoopBack(std::int32_t tick);
    // Puts a record; the reference is a new pending entry for the position and word index when `pending`.
    std::uint64_t AddPending(const TMidiPosition& position, int wordIndex);
    void Put(std::int32_t tick, std::uint32_t word, std::uint32_t reverseWord, std::uint64_t forward,
             std::uint64_t reverse);
    bool IsFull();
    void Played(const TMidiPosition& position);
    // Follows the part's walk into the system of the iterator's position.
    void EnterSystemOfPosition();
    bool IsContinuationToSkip(const CMidiNote& note, int part) const;
    int PartIndexOf(const CMidiTrackEvent* event, const TMidiPosition& position) const;
    int NoteEndIndex(const CMidiTrackEvent& event, std::uint32_t word) const;

    CMidiPlayController& m_controller;
    std::uint32_t m_buffer = 0;
    std::deque<TPendingEntry> m_pending;
    std::uint64_t m_nextId = 1;
    std::vector<TMidiPosition> m_highlights;
    std::unique_ptr<CMidiFlatIterator> m_iterator;
    bool m_iteratorScrubs = false;
    // The word index to go on with at the iterator's position; 0 when the position is done.
    int m_resumeIndex = 0;
    // The system each part's walk stands in and the one it played just before, by part index. Parts are
    // walked side by side, so the systems of one part are followed apart from the others'.
    struct TPartWalk {
        CMidiSystem* current = nullptr;
        CMidiSystem* previous = nullptr;
    };
    std::vector<TPartWalk> m_walks;
    std::vector<std::vector<CMidiNote*>> m_sounding;
    std::vector<std::int32_t> m_noteEnds;
    std::int32_t m_scrubPosition = 0;
    std::int32_t m_scrubLow = 0;
    std::int32_t m_scrubHigh = 0;
};

}  // namespace corv
