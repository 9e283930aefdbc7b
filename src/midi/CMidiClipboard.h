#pragma once
// The MIDI editor's clipboard: a copy of the copy-marked events of one MIDI part (the whole systems they lie
// in, the tracks from the first to the last that holds one, and the instruments they play through), kept in a
// private model of its own so that it outlives the document it came from. Delete and paste change a target
// part through the document's edit recorder; for a part twinned with a score the notes change in the twin
// directly and the caller rebuilds the score from the changed measures (MidiClipboardCommands.h does the
// whole command). Copy-marked means: the editor took the selection as the copy mark just before.
//
// The application owns one clipboard for its whole life; the MIDI views reach it through the application.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace corv {

class CInstrumentList;
class CMidi;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;
class COperationRecorder;

class CMidiClipboard {
public:
    // Paste modes: merge with what is there, replace what lies in the range, insert (what follows moves).
    static constexpr int kPasteMerge = 0;
    static constexpr int kPasteReplace = 1;
    static constexpr int kPasteInsert = 2;

    CMidiClipboard();
    ~CMidiClipboard();
    CMidiClipboard(const CMidiClipboard&) = delete;
    CMidiClipboard& operator=(const CMidiClipboard&) = delete;

    // True before the first successful copy, or when the copy holds no system.
    bool IsEmpty() const;
    // Replaces the content with the part's copy-marked events; false (the old content kept) when none is
    // marked.
    bool Copy(CMidiPart& part);
    // Deletes the part's copy-marked events in an edit named "Cut"; the end of track and the events of
    // performance marks' own making are not the user's to delete (the latter go without undo, as they are
    // made again). The measures that lost an event are the changed measures, in the order their updates run.
    bool Delete(CMidiPart& part);
    // Copy, then Delete; the result is Delete's.
    bool Cut(CMidiPart& part);
    // Pastes the content `count` times from the tick `start` on, clipboard track 1 onto target slot
    // `firstTrack` and on (all onto that one with `oneTrack`; onto new tracks after the last with `newTracks`),
    // in an edit named "Paste". False, with the target as it was, on an empty clipboard, a count below 1, or a
    // target that could not be extended or prepared.
    bool Paste(CMidiPart& target, int count, std::int32_t start, int firstTrack, int mode, bool oneTrack,
               bool newTracks);

    // The copy: its model (null before the first copy), its instruments, the lowest source slot with
    // content, and the tick of the earliest event with the distance to the latest one.
    CMidi* GetMidi() const { return m_midi.get(); }
    const CInstrumentList& GetInstruments() const { return *m_instruments; }
    int GetFirstTrack() const { return m_firstTrack; }
    std::int32_t GetContentStart() const { return m_contentStart; }
    std::int32_t GetContentLength() const { return m_contentLength; }
    // How far each repetition of a paste advances, and so the room a paste takes: the content length, or more
    // where the copy sounds beyond its latest start (its last notes' lengths), so that repetitions follow one
    // another instead of sounding on top of each other, and an insert moves what follows past all it pasted.
    std::int32_t GetRepeatLength() const { return m_repeatLength; }
    // After Delete the measures that lost events; after Paste the target measures of the pasted range.
    const std::vector<CMidiMeasure*>& GetChangedMeasures() const { return m_changedMeasures; }

private:
    bool CopyInto(CMidi& midi, CInstrumentList& instruments, CMidiPart& source);
    void ComputeContentRange();
    bool MapTargetTracks(CMidiPart& target, int firstTrack, bool oneTrack, bool newTracks);
    bool MapTargetInstruments(CMidiPart& target);
    bool ClearRange(std::int32_t start, std::int32_t end);
    bool MakeRoom(CMidiPart& target, std::int32_t start, std::int32_t span);
    // One repetition from the tick on; the target tracks that received events are added to `received`.
    bool Transfer(std::int32_t at, std::set<CMidiTrack*>& received);
    // The note recorder for notes of score-linked tracks, the document recorder for every other change.
    COperationRecorder* RecorderFor(const CMidiTrackEvent& event) const;
    bool DeleteEvent(CMidiTrackEvent& event);
    // The chain of the head is replaced by new notes of the same key, velocity and instrument over the spans
    // (tick, length); empty spans are left out.
    bool ReshapeNote(CMidiNote& head, const std::vector<std::pair<std::int32_t, std::int32_t>>& spans);
    // The inserted note takes its whole length, tied over the bar lines it crosses.
    bool SpreadNote(CMidiNote& note, std::int32_t length, COperationRecorder* recorder);
    bool InsertNoteLike(const CMidiNote& model, CMidiInstrument* instrument, bool linked, CMidiTrack& track,
                        std::int32_t tick, std::int32_t length);
    void CollectChangedMeasures(const std::vector<CMidiTrack*>& tracks, std::int32_t from, std::int32_t to);
    void SortChangedMeasures();

    std::unique_ptr<CInstrumentList> m_instruments;
    std::unique_ptr<CMidi> m_midi;  // declared after the list: it goes first
    std::map<CMidiInstrument*, CMidiInstrument*> m_instrumentMap;
    std::map<CMidiTrack*, CMidiTrack*> m_trackMap;
    int m_firstTrack = 0;
    std::int32_t m_contentStart = 0;
    std::int32_t m_contentLength = 0;
    std::int32_t m_repeatLength = 0;
    COperationRecorder* m_documentRecorder = nullptr;
    COperationRecorder* m_noteRecorder = nullptr;
    std::vector<CMidiMeasure*> m_changedMeasures;
};

}  // namespace corv
