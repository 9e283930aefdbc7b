#pragma once
// The root of the MIDI model a score document or a MIDI document owns: the parts, the time base (division)
// and the file format, the settings of the piece that belong to playback (port master volumes, general
// transposition, snap grid, play range, loop) and the link to the score it was built from. It answers the
// piece-level queries (measure count, end time, positions through the first part) and walks tracks across
// parts.
//
// The document owns the model and hands it its id counter, instrument list and views (IMidiDocument). The
// model owns its parts; the score is only linked.
//
// As IMidiPathRoot it is where undoable MIDI operations look their objects up by id, level by level.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/IMidiPathRoot.h"
#include "doctables/IInstrumentDocument.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiRangeSelectionObject.h"
#include "model/IScoreMidi.h"

namespace corv {

class CInstrumentList;
class CMidiInstrument;
class COperationRecorder;
class CMidiNoteGroup;
class CMidiScoreTwins;
class CHint;
class CMidiStyle;
class CMidiStylesGroup;
class CMidiTempo;
class CMidiTrack;
class CScore;
class CStaff;
class IMidiDocument;
class IMidiPlayControl;

class CMidi : public CMidiRangeSelectionObject, public IMidiPathRoot, public IInstrumentDocument, public IScoreMidi {
public:
    static constexpr std::int32_t kDefaultDivision = 120;
    // Standard MIDI Files keep the division in 15 bits.
    static constexpr std::int32_t kMaxDivision = 0x7FFF;
    static constexpr int kPortCount = 32;
    static constexpr std::uint32_t kFullPortVolume = 0xFFFF;
    static constexpr int kMaxTransposition = 24;
    static constexpr int kSnapDefaultCommand = 22404;

    CMidi();
    ~CMidi() override;
    CMidi(const CMidi&) = delete;
    CMidi& operator=(const CMidi&) = delete;

    // Stores the document and empties the model back to division 120.
    void SetDocument(IMidiDocument* document);
    IMidiDocument* GetDocument() const { return m_document; }
    void SetInstrumentList(CInstrumentList* list) { m_ownInstruments = list; }
    CInstrumentList* GetInstrumentList() const;
    // The instrument's colour: with a staff voice by the application's colour mode (setting 160, low two bits: 1
    // the voice colours, 2 the colour of the staff's instrument template, else 0); without one its channel's.
    std::uint32_t DisplayColor(const CMidiInstrument& instrument) const override;
    // The changes CMidiInstrument::ChangeProgramWithUndo and SetControllerWithUndo make.
    bool ChangeProgramWithUndo(COperationRecorder& recorder, CMidiInstrument& instrument, int program) override;
    bool SetControllerWithUndo(COperationRecorder& recorder, CMidiInstrument& instrument, std::int32_t tick,
                               int controller, int value) override;
    // The staff one of whose voices plays through the instrument (null for none), with that voice.
    CStaff* FindStaffOfInstrument(const CMidiInstrument& instrument, int* voice = nullptr) const;
    // Lets the devices give new or changed instruments ports and channels (the list's UpdateChannels); false
    // without an instrument list.
    bool ApplyInstrumentChanges();

    // The controller that plays this model (not owned; the playback side registers and clears it).
    void SetPlayControl(IMidiPlayControl* control) { m_playControl = control; }
    IMidiPlayControl* GetPlayControl() const { return m_playControl; }
    bool IsPlaying() const;
    bool IsRecording() const;
    // Stopped with a controller that keeps a place to go on from.
    bool CanStartPlayback() const;
    // One of the document's per-track MIDI views is the target of a recording.
    bool HasRecordTrackView() const;
    // Pause: stops the playback window when it plays this model; nothing when another model plays.
    void StopIfOwnPlayback();
    // Before the model's structure changes (parts, tracks, systems, measures): a playback of this model stops
    // and its controller goes back to the start of its range, so that no walk stands in what changes. A
    // recording goes on.
    void StopUnlessRecording();
    // Plays the model through the document's playback window from its controller's place, the window leaving
    // whatever model it played; false without a window or when nothing started.
    bool StartPlayback();
    // As StartPlayback, but the window only arms its timer and the controller waits for its position from
    // outside: the MIDI editor's shuttle drives it with the mouse.
    bool StartShuttlePlayback();
    // Stops the window when it plays or records this model, puts the controller back to the start of its range
    // and lets every instrument's sustain pedal go. Nothing before the model ever played.
    void StopAndRewind();
    // A new instrument of the list on the channel (0..15), program 0; null without a list.
    CMidiInstrument* CreateInstrumentForChannel(int channel);
    std::int32_t* GetIdCounter() const;
    // The document's edit recorder; null without a document or when the document has none.
    COperationRecorder* GetOperationRecorder() const;
    // The document's counter goes up by one and its new value is the id; 0 without a document.
    std::int32_t NewObjectId();
    void NotifyViews(const CHint& hint) const;
    CScore* GetScore() const;

    // While a file is read, the end events of notes are not ordered into their measures at every change of a
    // duration (each such move shifts half a measure's list, which makes a long measure quadratic): a
    // measure keeps them aside and merges them all in one ordered pass when deferring stops.
    void DeferEndPlacement(bool defer);
    bool IsEndPlacementDeferred() const { return m_endPlacementDeferred; }
    // A measure that holds end events aside; it is merged when deferring stops.
    void AddDeferredPlacementMeasure(CMidiMeasure* measure) { m_deferredPlacementMeasures.push_back(measure); }
    void ForgetDeferredPlacementMeasure(const CMidiMeasure* measure);
    // Counts the placements asked for while deferring: their order decides between end events of one time.
    std::uint64_t NextDeferredPlacement() { return ++m_deferredPlacements; }

    MidiTimeDisplay GetTimeDisplay() const { return m_timeDisplay; }
    void SetTimeDisplay(MidiTimeDisplay display) { m_timeDisplay = display; }

    // Parts.
    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    CMidiPart* GetPart(int index) const;
    int IndexOfPart(const CMidiPart* part) const;
    CMidiPart* FindPartById(std::int32_t id) const;
    CMidiPart* FindPartById(std::int32_t id) override;
    // A system or track of a part, a measure of a system or track, an event of a measure; null when the
    // owner is not of the class the level needs or holds no such id.
    IMidiPathObject* FindChildById(IMidiPathObject& owner, int level, std::int32_t id) override;
    CMidiPart* GetNextPart(const CMidiPart* part) const;
    CMidiPart* GetPreviousPart(const CMidiPart* part) const;
    CMidiTrack* GetNextTrack(const CMidiTrack* track) const;
    CMidiTrack* GetPreviousTrack(const CMidiTrack* track) const;
    // Inserts at the index (clamped), numbers the parts and their tracks and sends the insertion hint.
    CMidiPart* InsertPart(int index, std::unique_ptr<CMidiPart> part);
    // A new part with its conductor track.
    CMidiPart* AddPart(int index);
    // Sends the removal hints around taking the part out, then deletes it.
    void RemovePart(CMidiPart* part);
    // The automatic drum track plays on the part only: every other part loses its drum track, and the part, when
    // given, gets one with its pattern generated afresh (MidiDrumTrack.cpp). Answers that track, null for none.
    CMidiTrack* SetDrumTrackPart(CMidiPart* part);

    // Links the model to the score (none: lets the old score go) and makes every twin again from it; afterwards
    // the twins follow the score's changes (CMidiScoreTwins).
    void BuildFromScore(CScore* score) override;
    bool IsBuiltFromScore() const { return m_scoreTwins != nullptr; }
    std::unique_ptr<CMidiPart> TakePart(CMidiPart* part);
    void RemoveAllParts();

    // The tempo event at tick 0 of the first conductor track that plays the score's default tempo (120 quarter
    // beats per minute without a score); looked up by its id each time, so null once it has gone.
    CMidiTempo* GetDefaultTempo() const;
    // The tempo event of the first part's conductor track in force before `tick` (the last one before it); null
    // when there is none.
    CMidiTempo* FindTempoAt(std::int32_t tick) const;
    // Makes the default tempo event when the first part's conductor track has a first measure and the event is
    // not there, and keeps it at tick 0 of that measure.
    void EnsureDefaultTempo();

    // Note groups made from score symbols (an arpeggio's twin): the model owns them, the symbol is only linked.
    CMidiNoteGroup* AdoptNoteGroup(std::unique_ptr<CMidiNoteGroup> group);
    // Deletes an owned group, which lets its members and measures go; false for a group the model does not own.
    bool DeleteNoteGroup(CMidiNoteGroup* group);
    // Deletes the groups whose score symbol has gone (the symbol cut the link when it died), looking at all.
    void DeleteOrphanNoteGroups();
    // The same after an edit that settles one measure twin: only the groups that edit could have orphaned are
    // looked at. Those are the chord groups placed in that measure (a chord leaves its event or its bar only by
    // an edit of the measure it was refreshed in), the groups whose chord died, and every group not bound to a
    // chord (spans, arpeggios, styles).
    void DeleteOrphanNoteGroups(const CMidiMeasure& settled);
    // The measure twin the group's chord was last refreshed in; null takes the group back to those looked at
    // after every edit.
    void PlaceChordGroup(CMidiNoteGroup* group, const CMidiMeasure* measure);
    // The group lost its chord: the next settling looks at it whatever measure it settles.
    void SuspectOrphan(CMidiNoteGroup* group);
    void DeleteAllNoteGroups();
    int GetNoteGroupCount() const { return static_cast<int>(m_noteGroups.size()); }
    void RenumberGlobalTracks();

    // Piece queries, through the first part.
    std::int32_t GetEndTime() const;
    // The piece's length in ticks (where its longest part ends): the range the MIDI editor selects in.
    std::int32_t GetLength() const { return GetEndTime(); }
    std::int32_t GetMeasureCount() const;
    void TimeToPosition(std::int32_t tick, std::int32_t& measure, std::int32_t& beat, std::int32_t& tickInBeat) const;
    // The measure and beat (both from 0) a tick falls in, by the first part; both 0 without parts.
    void TickToMeasureBeat(std::int32_t tick, std::int32_t& measure, std::int32_t& beat) const;
    std::int32_t PositionToTime(std::int32_t measure, std::int32_t beat, std::int32_t tick) const;
    std::string FormatTime(std::int32_t tick) const;
    std::int32_t ParseTime(const std::string& text) const;
    CMidiTrack* GetConductorTrack() const;
    void FlushAllPendingUpdates(bool reapplyStyles);

    // Playback styles. The root's styles group passes a style added to it on to every part and track; each
    // group counts one reference, and the style dies with the last group that lets it go.
    CMidiStylesGroup& GetStyles() { return *m_styles; }

    // The refresh switch of the score twin: off until the twin is first built from its score, and off while
    // the score is rewritten from the model; while it is off, note refreshes leave the model's notes alone.
    bool IsMidiSyncEnabled() const { return m_syncEnabled.load(); }
    void EnableMidiSync(bool enabled) { m_syncEnabled.store(enabled); }
    // Whether every chord sends its loudness as the modulation wheel (CMidiVelocityAsMod); chords take a
    // change when their twins are made or refreshed again.
    bool IsVelocityAsModulation() const { return m_velocityAsModulation; }
    // While a whole twin is being built, the groups settle once at its end instead of after every measure.
    bool IsSettlingDeferred() const { return m_settlingDeferred; }
    void DeferSettling(bool deferred) { m_settlingDeferred = deferred; }
    void SetVelocityAsModulation(bool on) { m_velocityAsModulation = on; }
    void AddStyle(CMidiStyle* style);
    void RemoveStyle(int kind);
    // Every measure regenerates with the styles as they are now.
    void ApplyStyles();
    // The measures of every note group of the kind regenerate.
    void RegenerateGroupsOfKind(int kind);
    void SortAllEvents(int mode);

    // Ticks of a note value: 1 breve, 2 whole, 3 half, 4 quarter ... 9 the 128th; at least one tick.
    std::int32_t GetNoteValueTicks(int value) const;
    static std::int32_t TicksToMilliseconds(std::int32_t division, std::int32_t ticks,
                                            std::int32_t microsecondsPerQuarter);

    std::int32_t GetDivision() const { return m_division; }
    // Stores the division (1 .. kMaxDivision; others are refused) and puts every event back on its tick.
    bool SetDivision(std::int32_t division);
    // The same as an undoable edit (COpMidiDivisionChg); the current division records nothing.
    bool ChangeDivisionWithUndo(COperationRecorder* recorder, std::int32_t division);
    // The MIDI editor's settings dialog changes the division through this name; the same edit.
    bool SetDivisionWithUndo(COperationRecorder* recorder, std::int32_t division) {
        return ChangeDivisionWithUndo(recorder, division);
    }
    int GetFileFormat() const { return m_fileFormat; }
    void SetFileFormat(int format) { m_fileFormat = format; }
    // A format-0 model becomes format 1: every part moves its events onto tracks of their own.
    void ConvertToFormat1(bool perChannel);

    bool IsFixedChannels() const { return m_fixedChannels; }
    void SetFixedChannels(bool fixed);
    int GetTransposition() const { return m_transposition; }
    // Clamped to -24..24.
    void SetTransposition(int semitones);
    // Ports 0..31; other ports read 0 and ignore writes.
    std::uint32_t GetPortVolumeLeft(int port) const;
    std::uint32_t GetPortVolumeRight(int port) const;
    void SetPortVolumeLeft(std::uint32_t value, int port) override;
    void SetPortVolumeRight(std::uint32_t value, int port) override;

    // The snap command and its grid (at least one tick). SetSnapCommand stores the command and answers the
    // grid it sets, in ticks of the current division.
    int GetSnapCommand() const { return m_snapCommand; }
    std::int32_t GetSnapGrid() const { return m_snapGrid; }
    std::int32_t SetSnapCommand(int command);
    void SetSnap(int command) { SetSnapCommand(command); }

    std::int32_t GetPlayStartTick() const { return m_playStartTick; }
    void SetPlayStartTick(std::int32_t tick) { m_playStartTick = tick; }
    // The play range: 0-based measures, or the whole piece.
    void SetPlayRange(std::int32_t first, std::int32_t last, bool wholePiece, bool loop);
    bool IsWholePiece() const { return m_wholePiece; }
    std::int32_t GetPlayRangeFirst() const { return m_playRangeFirst; }
    std::int32_t GetPlayRangeLast() const { return m_playRangeLast; }
    bool IsLoop() const { return m_loop; }
    std::int32_t GetPlayRangeStartTime() const;
    std::int32_t GetPlayRangeEndTime() const;

protected:
    void ForEachChild(const TChildVisit& visit) override;
    std::int32_t GetExtent() const override { return GetEndTime(); }

private:
    void RenumberParts(int from);
    // The play range's measure clamped into the piece; -1 without measures.
    std::int32_t ClampedRangeMeasure(std::int32_t measure) const;

    IMidiDocument* m_document = nullptr;
    IMidiPlayControl* m_playControl = nullptr;
    CInstrumentList* m_ownInstruments = nullptr;  // not owned; used without a document
    bool m_fixedChannels = false;
    std::int32_t m_division = kDefaultDivision;
    int m_fileFormat = 1;
    std::vector<std::unique_ptr<CMidiPart>> m_parts;
    std::vector<std::unique_ptr<CMidiNoteGroup>> m_noteGroups;
    // Every owned group is in one of the two: placed by its chord's measure twin, or unplaced.
    std::unordered_map<const CMidiMeasure*, std::vector<CMidiNoteGroup*>> m_groupsOfMeasure;
    std::unordered_map<const CMidiNoteGroup*, const CMidiMeasure*> m_measureOfGroup;
    std::vector<CMidiNoteGroup*> m_unplacedGroups;
    std::vector<CMidiNoteGroup*> m_orphanSuspects;
    std::unique_ptr<CMidiStylesGroup> m_styles;
    std::unique_ptr<CMidiScoreTwins> m_scoreTwins;
    std::atomic<bool> m_syncEnabled{false};
    bool m_velocityAsModulation = false;
    bool m_settlingDeferred = false;
    std::int32_t m_defaultTempoId = 0;  // the id of the default tempo event; 0 before one is made
    std::array<std::uint32_t, kPortCount> m_portVolumeLeft{};
    std::array<std::uint32_t, kPortCount> m_portVolumeRight{};
    int m_transposition = 0;
    std::int32_t m_snapGrid = 1;
    int m_snapCommand = kSnapDefaultCommand;
    std::int32_t m_playStartTick = -1;
    std::int32_t m_playRangeFirst = 0;
    std::int32_t m_playRangeLast = 0;
    bool m_wholePiece = true;
    bool m_loop = false;
    MidiTimeDisplay m_timeDisplay = MidiTimeDisplay::MeasureBeatTick;
    bool m_endPlacementDeferred = false;
    std::vector<CMidiMeasure*> m_deferredPlacementMeasures;  // not owned
    std::uint64_t m_deferredPlacements = 0;
};

}  // namespace corv
