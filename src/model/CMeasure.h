#pragma once
// One staff's bar inside one system: the cell where a system crosses a staff. The measure owns the symbols
// placed in it (measure chunks, kept in position order), keeps the staff's geometry for this bar, the key
// signature in force, its actual length and the place on a scanned page it was recognised from. Owned by its
// system; its staff refers to it by system index.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "doctables/tagETextStyle.h"
#include "layout/LayoutFwd.h"
#include "model/CScoreObject.h"
#include "model/IChunkMeasure.h"
#include "model/SourceImageRect.h"
#include "symbols/PitchGroups.h"

namespace corv {

class CAccidentalState;
class COperationRecorder;
class CBarlineChunk;
class CClefChunk;
class CDeviceContext;
class CDizWriteStream;
class CDurationChunk;
class CDynaSymbolChunk;
class CKeySignatureChunk;
class CLongChunkEnd;
class CMeasureChunk;
class CMidiChunk;
class CMidiMeasure;
class CNoteBaseChunk;
class CNoteChunk;
class CPart;
class CPasteAssociations;
struct TEventSnapshot;
class CPasteAssociationsMap;
class CRestChunk;
class CScore;
class CScorePainter;
class CStaff;
class CSystem;
class CSystemManager;
class CTabulatureNoteChunk;
class CTimeSignatureChunk;
class CVerticalEventChunk;
class IPropertiesOwner;

class CMeasure : public CScoreObject, public IChunkMeasure {
public:
    // Construction values of the geometry parameters (page units and staff positions).
    static constexpr std::int32_t kDefaultSpace = 2286;
    static constexpr std::int32_t kDefaultStaffSpace = 609;
    static constexpr std::int32_t kDefaultLowPosition = 0x87FF900;
    static constexpr std::int32_t kDefaultLineCount = 5;
    static constexpr std::int32_t kDefaultBottomStep = 0x8000;
    static constexpr int kParamCount = 7;
    // The geometry parameter that holds the lyric baseline (the low position).
    static constexpr int kParamLowPosition = 3;

    explicit CMeasure(TObjectId id);
    ~CMeasure() override;
    CMeasure(const CMeasure&) = delete;
    CMeasure& operator=(const CMeasure&) = delete;

    // Enters the measure in the system's slot for the staff and in the staff's slot for the system, hides
    // it, and takes over the key signature in force from the same staff's measure in the previous system.
    void AttachToSystemAndStaff(CSystem* system, CStaff* staff);
    CSystem* GetSystem() const { return m_system; }
    CStaff* GetStaff() const { return m_staff; }
    // Plain stores used by the system and the staff when they place measures.
    void SetSystemRef(CSystem* system) { m_system = system; }
    // A new system's measure: its system and whether it is shown, stored as they are.
    void SetSystemAndShown(CSystem* system, bool shown) {
        m_system = system;
        m_shown = shown;
    }
    void SetStaff(CStaff* staff) { m_staff = staff; }
    CSystemManager* GetSystemManager() const;
    // The score of the system's part; null for a measure outside a part.
    CScore* GetScore() const;
    // The measure's twin in the MIDI model, null when it has none (an ossia staff's measure, a score without a
    // MIDI model).
    CMidiMeasure* GetMidiMeasure() const;
    // Takes the measure out of its system's and its staff's slots and deletes it (DetachAndDelete). What the
    // deletion of a measure does once its content and values are recorded.
    void RemoveFromSystemAndStaff(std::vector<CScoreObject*>* deleted);
    // The measure leaves its key signature and dynamic marks (a key signature left without measures deletes
    // itself), is appended to `deleted` when given, and deletes itself with its chunks.
    void DetachAndDelete(std::vector<CScoreObject*>* deleted);

    // Key signature in force. Replacing one with another first leaves the old one's list.
    CKeySignatureChunk* GetKeySignature() const { return m_keySignature; }
    void SetKeySignatureRef(CKeySignatureChunk* signature);
    void ClearKeySignatureRef() { m_keySignature = nullptr; }
    // Reference rows for readers that fill them by hand (the reader of old files): a chunk the measure lists,
    // and the key signature it owns.
    void AddChunkReference(TObjectId id);
    void SetKeySignatureReference(TObjectId id);
    bool HasKeySignatureReference() const;
    // Tells the change channel that what the whole measure sounds has changed (its key, its event times).
    void ReportChanged();
    bool OwnsKeySignature() const;

    // Geometry parameters by index: 0 space above, 1 space below, 2 staff space, 3 low position, 4 line
    // count, 5 bottom-line step, 6 invisible-line mask; other indexes read 0 and are ignored.
    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    // Undoable forms (UndoableSetters.cpp); see CScore.
    bool SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value);
    bool SetShownWithUndo(COperationRecorder* recorder, bool shown);
    bool SetRepeatLastWithUndo(COperationRecorder* recorder, bool repeatLast);
    // Geometry edits (MeasureGeometryEdits.cpp), inside the caller's transaction. SetStaffGeometryWithUndo sets
    // space above, space below and staff space (parameters 0, 1, 2). ClearMultiRestWithUndo turns the system's
    // multi-measure rest back into a plain bar. CopyGeometryTo gives the target this measure's spaces and staff
    // space (a quarter of the spaces and three quarters of the staff space going onto an ossia staff from a
    // normal one, the inverse coming back) and low position; unless geometryOnly also the line count and the
    // bottom-line step and, withFlags, the shown flag and a repeat-last flag that is set.
    bool SetStaffGeometryWithUndo(COperationRecorder* recorder, std::int32_t above, std::int32_t below,
                                  std::int32_t space);
    bool ClearMultiRestWithUndo(COperationRecorder* recorder);
    bool CopyGeometryTo(CMeasure& target, COperationRecorder* recorder, bool withFlags, bool geometryOnly) const;
    // Space above, space below and staff space := percent x value / 100, held within 32 bits; the low position
    // is a place, not a size, and stays. Only the values that change are recorded (CSystemPasses.cpp).
    bool ScaleGeometryWithUndo(COperationRecorder* recorder, int percent);
    // The measure as a whole and every chunk it holds are deselected (CSystemPasses.cpp).
    void DeselectAll();
    // Deletes the measure inside the caller's transaction: its symbols first, then its parameters and flags
    // recorded as they are (so undo gives them back to the re-created measure), then the measure; the slot
    // stays empty. Without an undo history the measure is deleted directly. A key signature the measure owns
    // is deleted and, given a recorder, carried to the same staff's measure in the next system when that one
    // owns none.
    bool DeleteWithUndo(COperationRecorder* recorder);
    // Chunk-list editing (CMeasureEditing.cpp), inside the caller's transaction. ClearContentWithUndo deletes
    // every chunk, clears the repeat-last flag and with hide hides the measure; MakeRepeatLastWithUndo empties,
    // shows and marks the measure as one undo step "Insert 'Repeat last measure' symbol".
    bool ClearContentWithUndo(COperationRecorder* recorder, bool hide);
    // Deletes what the editor selected in the measure (SelectionDeletion.cpp), inside the caller's transaction:
    // a measure selected as a whole is emptied and hidden; otherwise the system's own time signature when it is
    // selected (the part's first one stays), the selected voices and arpeggio of every vertical event (an event
    // left without voices goes) and every other selected symbol. False when a deletion was refused.
    bool DeleteSelectionWithUndo(COperationRecorder* recorder);
    bool MakeRepeatLastWithUndo(COperationRecorder* recorder);
    // Staff-row edits of the line commands (StaffRowEdits.cpp), inside the caller's transaction. HasVoice: an
    // event fills the voice slot or a chunk of the measure belongs to the voice. ClearAndHideWithUndo empties the
    // measure, clears its repeat-last flag and hides it. MoveTextsTo moves the texts, metronome marks and tempo
    // words into the target. CarryOverSignatures gives the same staff's measure in the next system the key
    // signature and the clef this one starts, where that measure starts none of its own (needs a recorder for
    // the new ids).
    bool HasVoice(int voice) const;
    bool ClearAndHideWithUndo(COperationRecorder* recorder);
    bool MoveTextsTo(COperationRecorder* recorder, CMeasure& target);
    bool CarryOverSignatures(COperationRecorder* recorder);
    // Deleting chunks through CChunk::Delete, inside the caller's transaction; each walks a copy of the list and
    // answers how many chunks it deleted. DeleteChunksWithUndo takes the chunks of a kind (0: any) with
    // max(from, 0) <= position <= min(to, 0x8000), the anchors and pieces of spanning markings only with
    // withSpanParts, and with atZeroOnly only those at position 0; DeleteChunksOfKindWithUndo does so over the
    // whole bar. DeleteChunksNotOfKindsWithUndo deletes every chunk of another kind than those listed and then
    // clears the repeat-last flag. DeleteVerticalEventsWithUndo deletes every vertical event, and
    // DeleteHiddenTempoMarksWithUndo every metronome mark that is not displayed.
    int DeleteChunksWithUndo(COperationRecorder* recorder, TKindCode kind, std::int32_t from, std::int32_t to,
                             bool withSpanParts, bool atZeroOnly);
    int DeleteChunksOfKindWithUndo(COperationRecorder* recorder, TKindCode kind, bool withSpanParts);
    int DeleteChunksNotOfKindsWithUndo(COperationRecorder* recorder, std::span<const TKindCode> kinds);
    int DeleteVerticalEventsWithUndo(COperationRecorder* recorder);
    int DeleteHiddenTempoMarksWithUndo(COperationRecorder* recorder);
    // After the music at an edge of the measure was removed: the anchor of a spanning marking takes hold of the
    // nearest remaining note. A start anchor goes just before the first vertical event, an end anchor just after
    // the last; without an event it goes to the same staff's measure in the next (previous) system, before its
    // first (after its last) chunk that is not a clef or part of a marking. When its partner would end up on the
    // wrong side, or lies in this measure that has no event, the marking is deleted, its data object and both
    // anchors appended to `deleted` when given. The leading (trailing) form walks the chunks before the first
    // (after the last) event and relocates every anchor there that is not in `deleted`.
    bool RelocateSpanAnchorWithUndo(COperationRecorder* recorder, CLongChunkEnd& anchor,
                                    std::vector<CScoreObject*>* deleted);
    bool RelocateLeadingAnchorsWithUndo(COperationRecorder* recorder, std::vector<CScoreObject*>* deleted);
    bool RelocateTrailingAnchorsWithUndo(COperationRecorder* recorder, std::vector<CScoreObject*>* deleted);
    // Voice reordering (CMeasureVoices.cpp), inside the caller's transaction: every non-grace event (unless
    // gracesOnly) and then every grace event orders its voices to continue those before it, and the system's
    // times are recomputed. Unless gracesOnly or noNeighbours, the grace events of the previous system's measure
    // and every later measure of the staff follow. Nothing on a staff of six lines or more. ReorderVoices is the
    // measure alone.
    bool ReorderVoicesEx(COperationRecorder* recorder, bool gracesOnly, bool noNeighbours);
    bool ReorderVoices(COperationRecorder* recorder);
    // Moves each vertical event's note velocities towards the middle of the measure's range by `factor` (0 < factor
    // < 1, else nothing): an event's average velocity v (the mean of its note heads', integer) becomes
    // v + truncate(factor x ((lo + hi) / 2 - v) + 0.5), lo and hi the smallest and largest average, clamped to
    // 0..127, and every note head of the event takes it (CMeasureVelocities.cpp). Events without note heads have
    // no velocity and take no part. Answers whether anything changed.
    bool CompressVelocitiesWithUndo(COperationRecorder* recorder, double factor);
    // Every note head of the measure's time columns that is not at `velocity` takes it; answers whether any
    // changed. CompressTempoMarksWithUndo draws the beats per minute of the measure's metronome marks together
    // as CompressVelocitiesWithUndo does the loudness, clamped to 30..200.
    bool ResetVelocitiesWithUndo(COperationRecorder* recorder, std::int32_t velocity);
    bool CompressTempoMarksWithUndo(COperationRecorder* recorder, double factor);
    // Duration bits: bit 10 a breve, 9 a whole ... 3 a sixty-fourth; the highest set bit of 10..3 gives the
    // note-value code and the run of set bits right below it the dots (0x180 a dotted half). Without any of those
    // bits, a quarter without dots.
    static void DecodeDurationBits(std::uint32_t bits, int& code, int& dots);
    // Adds a note of MIDI key `key` in `voice` at the time fraction x measure length (rounded up): the event at
    // that time (searched from the end) or a new one at position fraction x 0x8000; the chord in the voice takes
    // the note when its value and dots match, a new chord is made in an empty slot. Null when the slot holds
    // anything else, the voice is not 0..3 or a step is refused.
    // Nothing is recorded when it refuses.
    CNoteChunk* AddNoteAtFraction(COperationRecorder* recorder, std::int32_t key, double fraction, std::uint32_t bits,
                                  int voice);
    // Tablature (CMeasureTablature.cpp). A tablature measure is one of a staff whose first measure starts with
    // the tablature clef. GetTabStringPitch is the fret plus the open pitch of the string: the tablature clef's
    // tuning when the clef in force at the start is one, else the default tuning for the line count.
    // AddTabNoteAtFraction is AddNoteAtFraction with tablature stems and notes, `fret` on `string`, in voice
    // 0 or 1 (tablature has two voices); null, as there, when a step is refused or the string holds a note.
    bool IsTablature() const;
    // The notes of every vertical event, in list order, grouped by pitch (CVerticalEventChunk::GetPitchGroups).
    TMeasurePitchGroups CollectPitchGroups() const;
    std::int32_t GetTabStringPitch(std::int32_t string, std::int32_t fret) const;
    CTabulatureNoteChunk* AddTabNoteAtFraction(COperationRecorder* recorder, std::int32_t string, std::int32_t fret,
                                               double fraction, std::uint32_t bits, int voice);
    // A rest of the duration bits' value and dots in `voice` of the event at the time fraction (searched from the
    // start of the list) or of a new one; null, recording nothing, when that slot is filled. AddWholeRest puts a
    // whole rest into voice 0 half way through the bar (position 0x4000).
    CRestChunk* AddRestAtFraction(COperationRecorder* recorder, double fraction, std::uint32_t bits, int voice);
    CRestChunk* AddWholeRest(COperationRecorder* recorder);
    // The MIDI-to-score builder's forms: a note of MIDI key `key` or a rest at `position` (0..1 of the bar) whose
    // length is given as duration bits (1/512 of a whole note per unit, as DecodeDurationBits reads them). A
    // tablature measure has no key-to-string rule here and refuses the note.
    CNoteChunk* CreateNoteAt(COperationRecorder* recorder, std::int32_t key, double position, std::uint32_t length,
                             int voice);
    CRestChunk* CreateRestAt(COperationRecorder* recorder, double position, std::uint32_t length, int voice);
    // The key signature this measure starts: `count` accidentals of `kind` (0x20 flats, 0x80 sharps, 0 none).
    // Nothing changes when the key in force already reads so; otherwise the measure's own signature takes the
    // values, made under a fresh id when it starts none. False when a step was refused.
    bool SetKeySignatureWithUndo(COperationRecorder* recorder, std::uint8_t count, std::uint8_t kind);
    // Pastes this (clipboard) measure into `target` (CMeasurePaste.cpp); an offset of a bar or more goes on to
    // the target staff's measures in the following systems. The target takes the shown flag, at offset 0 the
    // repeat-last flag, every symbol (vertical events with their voices and lyrics; spanning-marking anchors
    // come with their markings), the key signature this measure starts (or, with no key in force before it,
    // the first later one of its staff), the staff's first clef when it is the first measure and has none, and
    // the staff geometry; then its voices are ordered again. The associations learn the staff and the measure.
    // False when the offset runs past the staff's last measure or a step was refused.
    bool PasteFrom(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                   std::int32_t offset) const;
    // The score clipboard's measure paste (CMeasurePaste.cpp): PasteFrom at `offset` (a bar or more goes on to
    // the staff's following measures; below 0 the symbols before the clipboard's earliest one are left out), and
    // the associations learn the staff unless they know it, and the placements: (0, target) and, with an offset
    // above 0, (0x8000 - offset, the staff's measure in the next system).
    bool PasteInto(CMeasure& target, COperationRecorder* recorder, CPasteAssociationsMap& associations,
                   std::int32_t offset) const;
    // Every position p becomes from + truncate(p x (to - from) / 0x8000); spanning-marking anchors other than
    // pedal steps keep theirs.
    bool RescalePositionsWithUndo(std::int32_t from, std::int32_t to, COperationRecorder* recorder);
    // The measure half of splitting its system at x (page units from the system's left edge): the chunks at and
    // right of x move into `right`, both halves are stretched back over the whole bar, and a source-image
    // rectangle is cut at the same place. Refused when the system has no content width.
    bool SplitAtWithUndo(std::int32_t x, CMeasure& right, COperationRecorder* recorder);
    // Takes over the next measure's chunks, squeezing both contents into shares of the bar by their systems'
    // nominal widths unless keepPositions; the repeat-last flag stays only when both had it, and the source
    // rectangles join when they lie on one page.
    bool MergeWithUndo(CMeasure& next, COperationRecorder* recorder, bool keepPositions);
    // Automatic beaming (CMeasureBeaming.cpp). The beam maker puts one new beam over the chords it is given (two
    // or more of one voice, in time order) and answers whether it did. AutoBeamVoices groups the eighths and
    // shorter chords of each voice by the beat groups of the time signature in force and answers how many beams
    // were made.
    using TBeamMaker = std::function<bool(COperationRecorder*, CMeasure&, std::span<CDurationChunk* const>)>;
    int AutoBeamVoices(COperationRecorder* recorder, const TBeamMaker& makeBeam);
    // The beam group length in ticks for the time signature in force (one quarter without one).
    std::int32_t GetBeamGroupLength() const;
    // Beaming with real beams, inside the caller's transaction. AutoBeamWithUndo removes the trivial beams and
    // then beams every voice by its beat groups (AutoBeamVoices with BeamChords); answers whether a beam was
    // removed or made. RemoveTrivialBeamsWithUndo deletes each beam shown in the measure that covers at most one
    // chord, unless that chord is a grace chord, and answers how many went. BeamChords puts one new beam over
    // two or more chords of one voice in time order. BeamGroups splits chords into runs of eighths and shorter
    // at every quarter or longer value (chords already in a beam are passed over) and beams each run;
    // CopyBeamsFrom does that, voice by voice, over the time range of each of the source measure's beams. Both
    // answer how many beams were made.
    bool AutoBeamWithUndo(COperationRecorder* recorder);
    // The property dialogs' beaming after a note value changed (CScoreSetAll.cpp): the measure's automatic beams
    // are built again (AutoBeamWithUndo); answers whether a beam came or went.
    bool ApplyAutoBeamsWithUndo(COperationRecorder* recorder);
    int RemoveTrivialBeamsWithUndo(COperationRecorder* recorder);
    bool BeamChords(COperationRecorder* recorder, std::span<CDurationChunk* const> chords);
    int BeamGroups(COperationRecorder* recorder, std::span<CDurationChunk* const> chords);
    int CopyBeamsFrom(COperationRecorder* recorder, const CMeasure& source);
    // Clean-up after recognition (CMeasureRecognition.cpp). FinishRecognition lays every chunk out again, joins
    // the vertical events whose image columns lie within the join tolerance of the one before them, closes up
    // the lyric lines and recomputes the event times. `joinOption` is the application's "Join Offset Voices"
    // setting (0x20D): 0 never (only touching or overlapping columns join), 1 to 4 within 1/8, 1/4, 1/2 or 3/4 of
    // the average note-head width, anything else within a whole one. The recorder is the part's local one: only
    // the span anchors moved out of a joined event go through it.
    void FinishRecognition(COperationRecorder* recorder, std::int32_t joinOption);
    // The tolerance in image pixels for a note-head width and a join option: width x factor + 0.5, truncated.
    static std::int32_t JoinTolerance(double headWidth, std::int32_t joinOption);
    // The mean image width of the recognised note heads of the chords of non-grace events; the staff space
    // (page units, unconverted) when no head has a source rectangle.
    double GetAverageHeadImageWidth() const;
    // Joins into the current anchor each later event whose image left edge lies at most `tolerance` pixels right
    // of the anchor's image right edge, when their voices fit together; the others become the anchor. Nothing on
    // a staff of more than five lines, or without a non-grace event free of tablature voices to start from.
    void MergeNearbyEvents(std::int32_t tolerance, COperationRecorder* recorder);
    // Deletes every vertical event without a filled voice slot, at once.
    void RemoveEmptyVerticalEventsDirect();
    // Removes the lyric lines empty in every event; when no event then holds two syllables, each lone syllable
    // moves to the first line.
    void CompactLyricLines();
    // Two lines are drawn as three with the middle one invisible; the lines stay centred on the middle line.
    void SetStaffLineCount(std::int32_t count);
    int GetVisibleLineCount() const;

    // Layout and drawing (CMeasureDrawing.cpp). LayoutChunks stores x (the measure's left edge in the staff
    // entry's frame) as its layout x and builds, in this order, the boxes of the line-start clef, the key
    // signature (at a line start or where the measure owns it), the system's time signature (where the system
    // owns it), every chunk, the lyrics, and at a line end the courtesy time and key signatures of the next
    // system. The offsets place the signs after the line's start (page units from x).
    struct TSignOffsets {
        std::int32_t clef = 0;
        std::int32_t key = 0;
        std::int32_t time = 0;
    };
    void LayoutChunks(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, bool lineStart, bool lineEnd,
                      std::vector<int>& list);
    // The lyric boxes of the measure's vertical events (kLayoutBoxLyricList), x being the measure's left edge
    // in the row; LayoutChunks builds them after the chunks, a lyrics-only layout on their own.
    void LayoutLyrics(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list);
    // The box of the system's start barline at a line's start (x 0 of the row, with a second box for an opening
    // repeat's dots after the line-start signs), or of its end barline at x, listed for the row's barline
    // list; nothing for a hidden barline. The row's first staff also lays out the barline's jumps (at a start
    // barline only when no system ends there).
    void LayoutBarline(CLayoutBoxPool& pool, bool start, std::int32_t x, std::int32_t space, std::vector<int>& list,
                       bool firstStaffOfLine, bool lineEdge) const;
    // Where the line-start signs stand for a staff space, and how wide they are together.
    TSignOffsets GetSignOffsets(std::int32_t space, bool lineStart) const;
    std::int32_t GetLayoutX() const { return m_layoutX; }
    // The staff lines with the selected and rhythm-error looks (none with kColorBlack in `flags`), and a
    // multi-measure rest's count centred over the content; at the painter's origin (the measure's left edge).
    void DrawStaff(CScorePainter& painter, int flags, bool background) const;
    // The second pass of the measure's columns (its vertical events and the visiting ones), after every row's
    // staff lines: their ledger lines, at the painter's origin.
    void DrawEventOverlays(CScorePainter& painter) const;
    // The chunks in voice slot `voice` of the nearest vertical events before and after the chunk's event that
    // have that slot filled; null where none.
    void FindVoiceNeighbours(const CDurationChunk& chunk, int voice, CDurationChunk*& previous,
                             CDurationChunk*& next) const;

    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }
    bool IsLineVisible() const { return m_lineVisible; }
    void SetLineVisible(bool visible) { m_lineVisible = visible; }
    bool IsRepeatLast() const { return m_repeatLast; }
    void SetRepeatLast(bool repeat) { m_repeatLast = repeat; }
    bool IsRhythmError() const { return m_rhythmError; }
    void SetRhythmError(bool error) { m_rhythmError = error; }
    std::int32_t GetActualLength() const { return m_actualLength; }
    void SetActualLength(std::int32_t length) { m_actualLength = length; }
    const SourceImageRect& GetSourceImageRect() const { return m_sourceRect; }
    void SetSourceImageRect(const SourceImageRect& rect) { m_sourceRect = rect; }

    virtual bool IsMeasureSelected() const { return m_measureSelected; }
    virtual void SelectMeasure() { m_measureSelected = true; }
    virtual void DeselectMeasure() { m_measureSelected = false; }
    virtual bool IsMeasureHighlighted() const { return m_measureHighlighted; }
    virtual void HighlightMeasure() { m_measureHighlighted = true; }
    virtual void UnhighlightMeasure() { m_measureHighlighted = false; }

    // Geometry, page units from the system. Head widths are in position units (0..0x8000 over the bar):
    // 9/8 staff space over the nominal width, and over the content width with the scaled staff space.
    std::int32_t GetSystemWidth() const;
    std::int32_t GetNominalWidth() const;
    std::int32_t GetHeadWidthPosition() const;
    std::int32_t GetScaledHeadWidthPosition() const;
    void SetScaledStaffSpace(std::int32_t space) { m_scaledStaffSpace = space; }
    std::int32_t GetScaledStaffSpace() const { return m_scaledStaffSpace; }
    // Ticks to positions over the bar's measure length and back; 0 for a bar without length.
    std::int32_t TimeToLinearPosition(std::int32_t ticks) const;
    std::int32_t LinearPositionToTime(std::int32_t position) const;

    // Navigation.
    CPart* GetPart() const;
    IPropertiesOwner* GetDocumentProperties() const;
    // The system's start barline for true, its end barline for false.
    CBarlineChunk* GetBarline(bool start) const;
    int CountOssiasAbove() const;
    int CountOssiasBelow() const;
    int GetIndex() const;
    CMeasure* GetMeasureInNextSystem() const;
    CMeasure* GetMeasureInPreviousSystem() const;
    CMeasure* GetMeasureBelow(bool skipInvisible) const;
    CMeasure* GetMeasureAbove(bool skipInvisible) const;
    CTimeSignatureChunk* GetTimeSignature() const;
    bool IsOssiaStaff() const;

    // Chunk list. Kind 0 means any kind; `after` and `before` take a chunk of the list, or null for the
    // start or the end; a chunk that is not in the list finds nothing.
    CMeasureChunk* FindChunkById(TObjectId id) const;
    void SortChunks();
    // A symbol came, went, moved or changed its voices: the staff's markings that collect the notes they cover
    // look again.
    void CoveredNotesMayHaveChanged() const;
    // Moves a listed chunk to the index of the chunk list (clamped to its end); undo uses it to bring back an
    // order among chunks of equal position that sorting alone would not restore. Answers the chunk's index
    // before the move, -1 when the chunk is not listed.
    int MoveChunkTo(const CMeasureChunk& chunk, int index);
    // The chunk's index in the chunk list, -1 when it is not listed.
    int IndexOfChunk(const CMeasureChunk& chunk) const;
    // Whether a save writes the chunk's own record. The pieces of spanning markings and the visiting copies of
    // pedal marks, pedal-line steps and cross-staff columns are made again from what they stand for.
    static bool IsSavedChunk(const CMeasureChunk& chunk);
    // The chunk's place among the listed chunks a save writes, -1 when it is not listed or not saved. Undo keeps
    // this place rather than the list index: the chunks that are made again come and go between an edit and its
    // undo.
    int SavedIndexOfChunk(const CMeasureChunk& chunk) const;
    // Moves a listed chunk so that `savedIndex` saved chunks stand before it (after the last one when there are
    // fewer); among the unsaved chunks next to that place it keeps the order of positions.
    void MoveChunkToSavedIndex(const CMeasureChunk& chunk, int savedIndex);
    // How many saved chunks of the same position stand before the chunk, -1 when it is not listed or not saved.
    // A move keeps this rank rather than the saved index: the moves merged into one step can take other chunks
    // past it, and the rank does not count them.
    int RankAtPositionOfChunk(const CMeasureChunk& chunk) const;
    // Moves a listed chunk to the first place where a chunk of a later position stands, or where `rank` saved
    // chunks of its own position stand before it.
    void MoveChunkToRankAtPosition(const CMeasureChunk& chunk, int rank);
    bool HasChunkOfKind(TKindCode kind) const;
    CMeasureChunk* FindNextChunkOfKind(const CMeasureChunk* after, TKindCode kind) const;
    CMeasureChunk* FindPreviousChunkOfKind(const CMeasureChunk* before, TKindCode kind) const;
    CMeasureChunk* FindFirstChunkOfKind(TKindCode kind) const { return FindNextChunkOfKind(nullptr, kind); }
    CMeasureChunk* FindLastChunkOfKind(TKindCode kind) const { return FindPreviousChunkOfKind(nullptr, kind); }
    // The vertical event nearest the position; side < 0 passes over events after it, side > 0 events before it.
    // Of two at the same distance the earlier one; null when none qualifies.
    CVerticalEventChunk* FindNearestVerticalEvent(std::int32_t position, int side) const;
    // The event of a whole-bar rest: the measure's only vertical event, with one voice, a whole rest. Null
    // otherwise (SystemRespacing.cpp).
    CVerticalEventChunk* FindLoneWholeRest() const;
    // True when every chunk but clefs and score-side meta events anchors or shows a spanning marking.
    bool HoldsOnlyAnchors() const;
    // Adds the count of every chunk kind, and the key signature when the measure owns it.
    void CountKinds(std::map<TKindCode, int>& counts) const;
    // Detaches and deletes every chunk (reported in `deleted`), clears the repeat-last flag, and with hide
    // hides the measure.
    void ClearAllChunks(std::vector<CScoreObject*>* deleted, bool hide);

    // IChunkMeasure.
    CScoreObject& GetMeasureObject() override { return *this; }
    int GetContentLeft() const override;
    int GetContentWidth() const override;
    int GetSystemIndex() const override;
    std::int32_t GetMeasureLength() const override;
    std::span<CMeasureChunk* const> GetChunks() const override { return {m_chunks.data(), m_chunks.size()}; }
    // The time the time pass gave a vertical event; 0 for any other chunk.
    std::int32_t GetVerticalEventTime(const CMeasureChunk& event) const override;
    void AddChunk(CMeasureChunk& chunk) override;
    void RemoveChunk(CMeasureChunk& chunk, bool deleteChunk, std::vector<CScoreObject*>* deleted) override;
    IScoreChangeListener* GetChangeChannel() const override;

    // Content times. RecalcEventTimes gives every vertical event its start in ticks (voices run side by side,
    // a long rest advances only its own voice, graces are placed by the document's grace setting unless
    // skipGraces), sets the actual length and the system's, then checks the rhythm. CheckRhythm sets and
    // answers the rhythm error: a gap or overlap in a voice, or a voice ending more than 4 ticks from the
    // expected length (the time signature's when the system is locked to it, else the system's length).
    void RecalcEventTimes(bool skipGraces);
    bool CheckRhythm();
    // Ticks to a position 0..0x8000 between the events on either side of the time: PositionFromTime in
    // integers, PositionAtTime in floating point; both count the time signature's length, or a whole note.
    std::int32_t PositionFromTime(std::int32_t ticks) const;
    std::int32_t PositionAtTime(std::int32_t ticks) const;
    // Clefs of the chunk list: the first clef at position 0, and the last clef at or before a position (null
    // when none is; the staff's chain supplies the clef carried in from the measure before).
    CClefChunk* FindStartClefChunk() const;
    CClefChunk* GetClefChunkAt(std::int32_t position) const;
    // Widths of the signs a line starts with, for a staff space `unit`. The start clef's is 0 without a clef in
    // force, and when the document shows clefs in the first system only and the clef is carried in from an
    // earlier measure. The key signature's is 0 without one; with `always` its width without cancelling
    // naturals, otherwise its width with them where this measure starts it, else 0.
    std::int32_t GetStartClefWidth(std::int32_t unit) const;
    std::int32_t GetKeySignatureWidth(std::int32_t unit, bool always) const;
    // The first and the last measure of the staff that ties link to this one: stepping back (forward) goes to
    // the earliest (latest) measure that holds the start (end) note of a tie shown in the measure, as long as
    // that lies before (after) it. Both are this measure when no tie leaves it.
    void GetTieChain(CMeasure*& first, CMeasure*& last);
    // The note whose source-image rectangle lies nearest the point over the measure's vertical events, and with
    // searchNeighbours over those of the same staff's measures in the previous and next systems too; the
    // smallest squared distance wins, the earlier candidate on ties. `distance` gets it (INT64_MAX with none).
    // `toLeft` and `below` as each chord reads them (CStemChunk::FindNearestNoteInImage).
    CNoteChunk* FindNearestNote(std::int32_t x, std::int32_t y, bool toLeft, bool below, bool searchNeighbours,
                                std::int64_t& distance) const;
    // The next score-side MIDI event after `after` (null: from the start) of the kind (0: any) whose key (the
    // controller, the pressed key, the program: the first number of its value block) is `key`, any for -1.
    CMidiChunk* FindMidiChunk(const CMeasureChunk* after, TKindCode kind, std::int32_t key) const;
    // The alterations in force at the start of the measure: the key signature's, nothing carried over.
    CAccidentalState BuildAccidentalState() const;
    // Pitches (CMeasurePitches.cpp). GetClefAt: the last clef at or before the position in this measure, else
    // the last clef of the same staff's measures in the systems before; none when the staff has none yet.
    const CClefChunk* GetClefAt(std::int32_t position) const;
    const CClefChunk* GetClefCarriedIn() const;
    // Recomputes the pitches of every note of the measure: the clef in force starts at `carriedIn` and each
    // clef chunk replaces it; the alterations start from the key signature and run through the vertical events
    // in order, so an accidental holds for its step and octave until the barline. Answers the clef in force at
    // the end, which the staff hands on to its next measure.
    const CClefChunk* PropagateClef(const CClefChunk* carriedIn);
    // The clefs this measure keeps along its staff (neither owned; each clef lists the measures that point at
    // it): the start clef is its own last clef at position 0, else the clef carried in; the end clef its last
    // clef, else the clef carried in. The setters leave the old clef's list and join the new one's; null only
    // leaves. PropagateClef sets both and gives every time column the clef that governs it (none where the
    // start clef does); ChainClef sets both and leaves the columns alone, for a measure whose content did not
    // change but whose place in the staff did. Both answer the end clef. They agree with GetClefAt while the
    // staff chains its clefs; while it does not, or while the part defers its pitches, they may lag behind.
    CClefChunk* GetStartClef() const { return m_startClef; }
    CClefChunk* GetEndClef() const { return m_endClef; }
    void SetStartClef(CClefChunk* clef);
    void SetEndClef(CClefChunk* clef);
    const CClefChunk* ChainClef(const CClefChunk* carriedIn);
    // One snapshot of each vertical event of the measure, in list order: its voices and their notes with the
    // keys they sound (EventSnapshots.h).
    void CollectEventSnapshots(std::vector<TEventSnapshot>& list) const;
    // Notes keep their spelling, so a clef or a column that joins, leaves or moves spells again what it can
    // change: this measure's pitch pass, and with `onToNextClef` the following measures of the staff up to the
    // first that opens with a clef of its own (CMeasurePitches.cpp). Nothing while the score is muted (a load
    // keeps the file's spelling), inside another pitch pass, or while the staff does not chain its clefs; while
    // the part defers its pitches the staff is noted for later.
    void Respell(bool onToNextClef);
    // Clef edits (CMeasureClefEdits.cpp), inside the caller's transaction. RemoveUselessClefs deletes each clef
    // at position 0 of the kind of the clef in force before it (a clef inside the bar stays); false when a
    // deletion was refused. InsertStartClef lists a clef of the model's kind and tuning at position 0 under the
    // id, directly. SetStartClefKindWithUndo makes the bar start with a clef of the kind: its own clef at
    // position 0 takes the kind, else a clef of the kind is inserted there (a clef carried in stays with the bars
    // before it); answers the clef in force at the start, null when refused. MoveOwnClefAndKeyTo hands the key
    // signature the bar owns and its own clef at position 0 to `other`, where it has none of its own (deleted
    // here, inserted there with the same values). SetClefRangeWithUndo makes a clef of the kind govern the
    // positions from..to (-1 for either: the bar's start, its end) and gives back after the range the kind that
    // was in force there (at the next bar's start for a range to the end); answers the clef inserted at `from`,
    // null when the kind was in force there already or a step was refused.
    bool RemoveUselessClefs(COperationRecorder* recorder);
    CClefChunk* InsertStartClef(const CClefChunk& model, TObjectId id);
    CClefChunk* SetStartClefKindWithUndo(COperationRecorder* recorder, std::int32_t kind);
    bool MoveOwnClefAndKeyTo(COperationRecorder* recorder, CMeasure& other);
    CClefChunk* SetClefRangeWithUndo(COperationRecorder* recorder, std::int32_t kind, std::int32_t from,
                                     std::int32_t to);
    // Dynamics: the mark in force at the start of the measure and at its end (neither owned; each mark lists
    // the measures that refer to it). The setters leave the old mark's list and join the new one's.
    // PropagateDynamic starts the measure with the end dynamic of the measure before, makes its own last
    // dynamic mark (or that one) the end dynamic, tells every vertical event the mark in force at its place and
    // answers the end dynamic, which the staff hands on to the next measure (CMeasureDynamics.cpp);
    // ChainDynamic does the same and leaves the events alone.
    CDynaSymbolChunk* GetStartDynamic() const { return m_startDynamic; }
    CDynaSymbolChunk* GetEndDynamic() const { return m_endDynamic; }
    void SetStartDynamic(CDynaSymbolChunk* dynamic);
    void SetEndDynamic(CDynaSymbolChunk* dynamic);
    CDynaSymbolChunk* PropagateDynamic(CDynaSymbolChunk* previousEnd);
    CDynaSymbolChunk* ChainDynamic(CDynaSymbolChunk* previousEnd);
    void RecalcPitches() { PropagateClef(GetClefCarriedIn()); }
    // Every pedal mark and pedal-line step of the measure brings its copies on the other staves of its
    // grand-staff group up to date.
    void RefreshPedals();
    // The first non-grace vertical event after `after` (null: from the start).
    CVerticalEventChunk* FindNextVerticalEvent(const CMeasureChunk* after) const;
    // The duration chunk in `slot` of the nearest vertical event before `before` that fills the slot and is
    // not a grace event; none when there is none.
    CDurationChunk* FindPreviousChunkInVoice(const CMeasureChunk& before, int slot) const;
    // The duration chunk in `slot` of the nearest non-grace vertical event after `after` (null: from the start)
    // that fills the slot; none when there is none or `after` is not listed.
    CDurationChunk* FindNextChunkInVoice(const CMeasureChunk* after, int slot) const;
    // The least common multiple of what every voice chunk needs to express its length in parts of a quarter;
    // 1 for an empty measure.
    std::int32_t GetDivisionsNeeded() const;

    void SetMarked(bool marked) override;
    bool UpdateMarked() override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    // Sorts the chunks by place (SortChunks) when the file did not keep them in order; a measure read in order
    // only takes the dynamic in force at its start, which its staff linked in its own after-load step.
    void AfterLoad() override;
    void CollectLeafObjects(std::vector<CScoreObject*>& list) override;
    // The system whose slot holds the measure.
    CScoreObject* GetOwner() const override;
    // The "meas" record, then every chunk's records, then the key signature when the measure owns it.
    void Save(CDizWriteStream& out, bool selectionOnly);

    // Walkers over the chunk list (CMeasureBulkEdits.cpp), each in the caller's transaction and stopping at the
    // first refusal. The value passes change the chunks of one kind: metronome marks' tempi moved towards the
    // middle of their range by the factor (nothing unless 0 < factor < 1; clamped to 30..200), the dynamics of
    // a kind, the tempo words of a word, every event's arpeggio, one parameter of the chords (onStems) and rests
    // (onRests), the texts' styles. The selection passes act on the selected chords (or the events with a
    // selected voice) of every vertical event; SetHeadKindWithUndo on every chord, the notes matching the model
    // note when one is given. FlipEvenVoiceStemsWithUndo flips the chords of voice slots 1 and 3.
    bool CompressTempiWithUndo(COperationRecorder* recorder, double factor);
    bool SetDynamicsVolumeWithUndo(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind);
    bool SetTempoWordTempoWithUndo(COperationRecorder* recorder, std::int32_t tempo, std::int32_t word);
    bool SetArpeggioPropertyWithUndo(COperationRecorder* recorder, std::uint8_t value);
    bool SetDurationParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value, bool onStems,
                                  bool onRests);
    bool ShiftSelectedWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves);
    void ResolveCollisions();
    bool ToggleHalfBeamsOfSelectionWithUndo(COperationRecorder* recorder);
    bool SwapVoiceOrderOfSelectionWithUndo(COperationRecorder* recorder);
    bool ChangeArticulationOfSelectionWithUndo(COperationRecorder* recorder, int kind, bool above);
    bool ClearArticulationsOfSelectionWithUndo(COperationRecorder* recorder);
    bool SetHeadKindWithUndo(COperationRecorder* recorder, const CNoteChunk* model, std::int32_t kind);
    bool SetHeadKindOfSelectionWithUndo(COperationRecorder* recorder, std::int32_t kind);
    bool FlipEvenVoiceStemsWithUndo(COperationRecorder* recorder);
    void RefreshNoteKeys();
    bool ResetTextStyleWithUndo(COperationRecorder* recorder, int style);
    bool ApplyTextStyleToSelectedWithUndo(COperationRecorder* recorder, int style);
    bool RemapTextStylesWithUndo(COperationRecorder* recorder, const std::map<int, int>& remap);
    // Every text, metronome mark and tempo word moves into the other measure, keeping its position.
    bool MoveTextsAndTemposTo(COperationRecorder* recorder, CMeasure& other);
    // Voices: the voice slot of every event (and each event it leaves empty), every voice of every event, the
    // events without voices, and DeleteEmptyChunksWithUndo the voices without content and then every chunk
    // without content. MergeSelectedEventsWithUndo moves the selected voices of each non-grace event into the
    // one before when both have a selected voice and the earlier has a free slot (an event left empty goes);
    // SplitSelectedEventsWithUndo spreads the selected voices of each event with several over new events.
    bool DeleteVoiceWithUndo(COperationRecorder* recorder, int voice);
    bool DeleteAllVoicesWithUndo(COperationRecorder* recorder);
    bool RemoveEmptyVerticalEventsWithUndo(COperationRecorder* recorder);
    bool DeleteEmptyChunksWithUndo(COperationRecorder* recorder);
    bool MergeSelectedEventsWithUndo(COperationRecorder* recorder);
    bool SplitSelectedEventsWithUndo(COperationRecorder* recorder);
    // Marks the listed voice slots of every event; unless eventsOnly, spanning anchors of a listed voice and
    // every other chunk too. The key signature is always marked.
    void MarkVoicesInAll(std::span<const int> voices, bool unmarkOthers, bool eventsOnly);
    void CollectVerticalEvents(std::vector<CVerticalEventChunk*>& list) const;
    int CountVerticalEvents() const;
    // flags[key] is set for the MIDI key of every note of every event (keys outside the span are passed over).
    void MarkUsedKeys(std::span<bool> flags) const;
    // Lyrics: the line count is the largest lyric item count of the events (UpdateLyricLineCount); a line is
    // empty when every event's item there is. Deleting a line moves every later line up, inserting one moves
    // them down, item by item with undo.
    int GetLyricLineCount() const { return m_lyricLineCount; }
    void UpdateLyricLineCount();
    bool IsLyricLineEmpty(int line) const;
    bool DeleteLyricLineWithUndo(COperationRecorder* recorder, int line);
    bool InsertLyricLineWithUndo(COperationRecorder* recorder, int line);
    // Updates the lyric line count, then every text and every event's lyrics measure themselves.
    void MeasureTextsAndLyrics(CDeviceContext& device, const std::vector<tagETextStyle>& styles);

    // Finders and counters (CMeasureQueries.cpp). Grace columns are passed over by FindPreviousVerticalEvent
    // and, asked to, by FindVerticalEventAtPosition; FindNextVoiceChunk answers the next filled voice of the
    // chunk's column, else the first of a later column (from the first column for null). GetSingleWholeRest
    // answers the rest of a bar whose one column holds nothing but a whole rest. HasSelection: a selected
    // chunk or voice of the kind (any voice for 0), or the selected key signature the measure owns.
    bool IsPercussion() const;
    CMeasureChunk* FindFirstSelectedChunkOfKind(TKindCode kind) const;
    CMeasureChunk* FindFirstNonClefChunkOfKind(TKindCode kind) const;
    CVerticalEventChunk* FindPreviousVerticalEvent(const CMeasureChunk* before) const;
    CVerticalEventChunk* FindVerticalEventAtPosition(std::int32_t position, bool skipGrace, bool fromEnd) const;
    CVerticalEventChunk* FindVerticalEventAtTime(std::int32_t ticks, bool fromEnd) const;
    CDurationChunk* FindNextVoiceChunk(const CDurationChunk* chunk) const;
    // The vertical event at the time fraction x measure length (rounded up), searched from the end of the list
    // or from its start; null when none (CMeasureEditing.cpp). The adders ask it first, so that everything that
    // can refuse is known before the first change is recorded.
    CVerticalEventChunk* FindVerticalEventAtFraction(double fraction, bool fromEnd) const;
    // Every vertical event moves, in the caller's transaction, to the position the other measure has at its time.
    bool AlignEventPositionsWithUndo(COperationRecorder* recorder, const CMeasure& other);
    CRestChunk* GetSingleWholeRest() const;
    void GetVoiceUsage(std::array<bool, 4>& used) const;
    int CountUsedVoices() const;
    int CountVerticalEventsWithSelection() const;
    bool HasSelection(TKindCode kind) const;
    // The smallest staff position among the chunks of the kind (selected ones only when asked), INT32_MAX
    // without one; the setter gives each such chunk the position, in the caller's transaction.
    std::int32_t GetMinStaffPositionOfKind(TKindCode kind, bool selectedOnly) const;
    bool SetStaffPositionOfKindWithUndo(COperationRecorder* recorder, TKindCode kind, bool selectedOnly,
                                        std::int32_t position);
    // Every chunk, then the measure itself.
    void CollectChunks(std::vector<CScoreObject*>& list) const;
    // (note, cached MIDI key) of every note of the measure's columns.
    void CollectNoteKeys(std::vector<std::pair<CNoteBaseChunk*, std::int32_t>>& list) const;
    // Records the rectangle (no direct path: without an open transaction nothing changes).
    bool SetSourceImageRectWithUndo(COperationRecorder* recorder, const SourceImageRect& rect);
    // Every chunk joins the other measure and this list is emptied; nothing is deleted.
    void HandOverAllChunks(CMeasure& other);

protected:
    // The record names its chunks, which are saved with it.
    bool MustFindRow(int row) const override;

private:
    // Deletes every listed chunk a save writes, newest first, in the caller's transaction (CMeasureEditing.cpp).
    bool DeleteSavedChunksWithUndo(COperationRecorder* recorder);
    // A clef joined, left or moved in the list: the part's clef memo no longer holds.
    void ClefsMayHaveChanged(const CMeasureChunk& chunk) const;
    // A clef or a column joined, left or moved in the list: this measure is spelt again, and when the clef in
    // force at its end may differ (`endClefMoved`) the following measures up to the staff's next bar that opens
    // with a clef too (Respell).
    void SpellingMayHaveChanged(bool endClefMoved);
    // SortChunks; `joined` (a chunk just listed, or null) counts as moved.
    void SortChunksAfter(const CMeasureChunk* joined);
    // A dynamic mark joined, left or moved in the list: the staff chains its dynamics again.
    void DynamicsMayHaveChanged(const CMeasureChunk& chunk);
    // The measure joins the grid: the part's clef memo forgets what the new place can change.
    void ForgetClefCarryOnAttach(CSystemManager& manager, const CSystem& system, const CStaff* staff) const;
    // `found` when there is one, else a new event at position fraction x 0x8000 given that time; null when the
    // insertion is refused.
    CVerticalEventChunk* GetOrInsertEventAtFraction(COperationRecorder* recorder, double fraction,
                                                    CVerticalEventChunk* found);
    // Grace events of the time pass: unplaced (-1) first, then both placements in the document's order.
    void PlaceGraceEvents();
    void PlaceGracesOnTheBeat();
    void PlaceGracesBeforeTheBeat();

    // Pointers, then the 4-byte fields, then the bytes: no padding between them (a long score has tens of
    // thousands of measures).
    CSystem* m_system = nullptr;
    CStaff* m_staff = nullptr;
    CKeySignatureChunk* m_keySignature = nullptr;
    CDynaSymbolChunk* m_startDynamic = nullptr;
    CDynaSymbolChunk* m_endDynamic = nullptr;
    CClefChunk* m_startClef = nullptr;
    CClefChunk* m_endClef = nullptr;
    std::vector<CMeasureChunk*> m_chunks;  // owned, in position order
    // The part's clef memo entry for this measure (GetClefCarriedIn): the clef it carries in, valid while
    // m_carriedClefStamp is the part's CSystemManager::ClefCarryStamp().
    mutable const CClefChunk* m_carriedClef = nullptr;
    mutable std::uint64_t m_carriedClefStamp = 0;
    std::int32_t m_spaceAbove = kDefaultSpace;
    std::int32_t m_spaceBelow = kDefaultSpace;
    std::int32_t m_staffSpace = kDefaultStaffSpace;
    std::int32_t m_scaledStaffSpace = kDefaultStaffSpace;
    std::int32_t m_lowPosition = kDefaultLowPosition;
    std::int32_t m_lineCount = kDefaultLineCount;
    std::int32_t m_bottomStep = kDefaultBottomStep;
    std::uint32_t m_invisibleLines = 0;
    std::int32_t m_layoutX = 0;  // set by LayoutChunks, not saved
    std::int32_t m_actualLength = 0;
    int m_lyricLineCount = 0;
    SourceImageRect m_sourceRect;
    bool m_shown = true;
    bool m_lineVisible = true;
    bool m_repeatLast = false;
    bool m_measureSelected = false;
    bool m_measureHighlighted = false;
    bool m_rhythmError = false;
};

}  // namespace corv
