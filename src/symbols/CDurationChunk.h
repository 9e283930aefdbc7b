#pragma once
// The base of every symbol that takes time in a voice: rests, chords and tablature stems. It holds the note
// value and dots and the tick arithmetic built on them, the voice slot and the voice the user fixed, the
// tuplets and the beam the chunk belongs to, the fermata, the source-image rectangle, the parameters undo
// operations change, and the record body the three kinds begin with.
//
// A duration chunk is no measure chunk: it sits in one voice slot of one vertical event, which owns it and
// gives it its measure, position and time.

#include <cstdint>
#include <vector>

#include "model/CChunk.h"
#include "model/CLazyVector.h"
#include "model/SourceImageRect.h"

namespace corv {

class CLongChunkData;
class CMeasure;
class CMidiFermata;
class CMidiSyncObject;
class CMidiVelocityAsMod;
class COperationRecorder;
class CPasteAssociations;
class CVerticalEventChunk;
class CNoteBaseChunk;
class ITuplet;

class CDurationChunk : public CChunk {
public:
    // Note-value codes: 1 breve, 2 whole, 3 half, 4 quarter ... 9 hundred-twenty-eighth.
    static constexpr int kBreve = 1;
    static constexpr int kWhole = 2;
    static constexpr int kHalf = 3;
    static constexpr int kQuarter = 4;
    static constexpr int kEighth = 5;
    static constexpr int kShortestCode = 9;
    static constexpr int kMaxDots = 6;
    // A breve in ticks; the value of code c is this shifted right by c - 1.
    static constexpr std::int32_t kBreveTicks = 0x54000;
    static constexpr std::int32_t kDefaultFermataTempo = 50;
    // Parameter indexes (what the parameter-change operation carries).
    static constexpr int kParamDots = 0;
    static constexpr int kParamOrderKey = 1;
    static constexpr int kParamCode = 2;
    static constexpr int kParamFermata = 3;
    static constexpr int kParamFermataTempo = 4;

    CDurationChunk(TObjectId id, TKindCode kind, int code, int dots);
    // Leaves every tuplet of its list and tells the twins of its marks that it goes.
    ~CDurationChunk() override;

    // The MIDI peers of the chunk's performance marks: the articulation groups, the fermata and the velocity
    // played as modulation, all note groups of the MIDI model, which owns them (the score library does not link
    // it). A group binds itself to its chunk and the chunk lists it (AddArticulationGroup, RemoveArticulationGroup,
    // no duplicates), only to tell each one when the chunk goes (CMidiSyncObject::MarkChunkGone), so that none
    // keeps a dangling chunk; the MIDI model deletes a group once its chunk has gone.
    void AddArticulationGroup(CMidiSyncObject* group);
    void RemoveArticulationGroup(CMidiSyncObject* group);
    const std::vector<CMidiSyncObject*>& GetMarkTwins() const { return m_markTwins.Items(); }
    // Every group lets go of the chunk and leaves the list; the MIDI model then deletes them.
    void RemoveAllArticulationGroups();
    // The peer that plays the fermata, and the one that sends the chord's loudness as modulation; none without.
    CMidiFermata* GetFermataPeer() const;
    CMidiVelocityAsMod* GetVelocityMod() const;
    // Binds the peer to the chunk (nothing when it is the peer already). SetVelocityMod first lets the old peer
    // go; none only lets it go. A MIDI object that is no such peer is not taken.
    void SetFermataPeer(CMidiSyncObject* peer);
    void SetVelocityMod(CMidiSyncObject* peer);
    // The velocity peer lets go of the chunk; the MIDI model deletes it.
    void RemoveVelocityMod();
    // Chords only: the MIDI measure is rebuilt, which makes, keeps or drops the velocity peer as the MIDI model
    // plays velocities as modulation or not, and refreshes it. Run when a note's velocity changed.
    void UpdateVelocityMod();
    // When the chunk's measure has its MIDI twin, that twin is rebuilt: the notes and every performance group of
    // the measure follow the score (the score reports the change through its change channel). Nothing outside a
    // measure.
    void RefreshMidiMeasure();
    // The peers follow the chunk again: the MIDI measure's rebuild re-binds the articulation groups to their
    // chords and refreshes the fermata and tremolo peers with them.
    void RefreshMidiPeers() { RefreshMidiMeasure(); }

    // The value of a code before dots and tuplets; 0 for a code outside 1..9.
    static std::int32_t CodeTicks(int code);
    static bool IsValidCode(int code) { return code >= kBreve && code <= kShortestCode; }

    // Placement in a vertical event. SetVerticalEvent asks the event to take the chunk (which sets the voice);
    // false, with no event, when it refuses. RemoveFromVerticalEvent lets go of the event (voice -1) and with
    // deleteChunk set deletes the chunk.
    bool SetVerticalEvent(CVerticalEventChunk* event);
    void RemoveFromVerticalEvent(bool deleteChunk);
    CVerticalEventChunk* GetVerticalEvent() const { return m_event; }
    // Plain store of the back link, for the vertical event's slot changes.
    void SetVerticalEventLink(CVerticalEventChunk* event) { m_event = event; }
    CMeasure* GetMeasure() const;
    // The vertical event's position in its measure, 0 without one.
    std::int32_t GetPosition() const;
    // The vertical event's time in the measure, and that time less the event's grace lead-in.
    std::int32_t GetVeTime() const;
    std::int32_t GetVeTimeBeforeGraces() const;

    int GetDurationCode() const { return m_code; }
    // Ignores codes outside 1..9.
    void SetDurationCode(int code);
    int GetDots() const { return m_dots; }
    // Clamped to 0..6.
    void SetDots(int dots);
    // Dots set to count, or to current + count when relative; clamped to 0..6.
    void ChangeDots(int count, bool relative);

    // Durations in ticks (0x2A000 a whole note). Nominal gives the written length (dots, tuplets, tremolo
    // halving; a grace chunk a third of it); otherwise the performed length, less the vertical event's grace
    // lead-in and the chunk's time cut (a grace chunk's stays a third of its written length).
    std::int32_t GetDuration(bool nominal) const;
    // The number of equal parts of a quarter note needed to express the length in whole numbers.
    std::int32_t GetDivisionsNeeded() const;
    // The length when a quarter note counts quarterUnits.
    std::int32_t GetDurationInUnits(std::int32_t quarterUnits) const;
    // False when the chunk is in no tuplet; else the products of the tuplets' actual and normal counts.
    bool GetTupletRatio(std::int32_t& actual, std::int32_t& normal) const;
    ITuplet* GetTuplet(int index) const;
    int GetTupletCount() const { return static_cast<int>(m_tuplets.size()); }
    // Append to or remove from the list, telling the tuplet.
    void AddTuplet(ITuplet& tuplet);
    void RemoveTuplet(ITuplet& tuplet);

    // Voice slot 0..3, -1 outside an event. Setting it sets the order key to voice + 1 while the key is 0.
    int GetVoice() const override { return m_voice; }
    virtual void SetVoiceIndex(int voice);
    // Moves the chunk into voice slot `voice` of its event (the occupant takes the old slot), makes it the
    // chunk's permanent voice and gives its beam the voice; every chord tied to it on either side, and so on
    // along the ties, moves the same way. Each chunk is moved once, so a tie cycle from a damaged file ends.
    // False for a voice outside 0..3.
    bool ChangeVoice(int voice);
    // The voice the user fixed, -1 for none; the vertical event keeps it only while the chunk stays in it.
    virtual int GetPermanentVoice() const { return m_permanentVoice; }
    virtual void SetPermanentVoice(int voice) { m_permanentVoice = static_cast<std::int8_t>(voice); }

    std::uint8_t GetOrderKey() const { return m_orderKey; }
    std::int32_t GetTimeCut() const { return m_timeCut; }
    void SetTimeCut(std::int32_t ticks) { m_timeCut = ticks; }
    // Quarters of a note-head width.
    std::int32_t GetHorizontalShift() const { return m_shift; }
    void SetHorizontalShift(std::int32_t shift) { m_shift = shift; }
    std::uint32_t GetHalfBeamDirection() const { return m_halfBeamDirection; }
    void SetHalfBeamDirection(std::uint32_t direction) { m_halfBeamDirection = static_cast<std::uint8_t>(direction); }
    // 0 none, negative above, positive below.
    std::int8_t GetFermata() const { return m_fermata; }
    void SetFermata(std::int8_t fermata) { m_fermata = fermata; }
    std::int8_t GetFermataTempo() const { return m_fermataTempo; }
    // Percent of the tempo in force at which the held chunk plays; the MIDI measure follows (parameter 4).
    void SetFermataTempo(std::int8_t tempo);
    const SourceImageRect& GetSourceImageRect() const { return m_sourceRect; }
    void SetSourceImageRect(const SourceImageRect& rect) { m_sourceRect = rect; }

    // Parameters: 0 dots, 1 voice order key, 2 note-value code, 3 fermata, 4 fermata tempo; other indexes read
    // 0 and set nothing.
    virtual std::int32_t GetParam(int index) const;
    virtual void SetParam(int index, std::int32_t value);

    // Undoable forms (DurationUndoableSetters.cpp). SetVoiceWithUndo moves the chunk to another slot of its
    // event (the occupant takes the old slot). DeleteWithUndo refuses a chunk a tuplet or beam still lists; with
    // a history it deletes a chord's note heads first. LeaveBeamWithUndo deletes the chunk's whole beam (the other
    // stems stay unbeamed), which a column's deletion of its voices does first.
    bool SetHiddenWithUndo(COperationRecorder* recorder, bool hidden);
    bool SetPermanentVoiceWithUndo(COperationRecorder* recorder, int voice);
    bool SetVoiceWithUndo(COperationRecorder* recorder, int voice) override;
    bool SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value);
    bool DeleteWithUndo(COperationRecorder* recorder);
    bool LeaveBeamWithUndo(COperationRecorder* recorder);
    // Into slot `voice` (-1: the first free one) of another vertical event; false when it has no room there.
    bool MoveToVerticalEventWithUndo(COperationRecorder* recorder, CVerticalEventChunk& event, int voice);
    // Into the first free slot of `event`; false when all four are filled.
    bool ChangeVerticalEventWithUndo(COperationRecorder* recorder, CVerticalEventChunk& event);
    // Dots := count, or current + count when relative, clamped to 0..6: one "Change number of dots" edit.
    bool SetDotsWithUndo(COperationRecorder* recorder, int count, bool relative);
    // The voice order key: the low 8 bits of `key`.
    bool SetParam1WithUndo(COperationRecorder* recorder, std::int32_t key);
    // A copy of this chord or rest in slot `voice` of `event` (EventPasting.cpp): the same value, dots, order
    // key and fermata; a rest its place, a chord its stem length, articulations and a copy of every note head.
    // Registered under this chunk's id. Null for other kinds and when the slot or a step refused.
    CDurationChunk* PasteInto(CVerticalEventChunk& event, int voice, COperationRecorder* recorder,
                              CPasteAssociations& associations) const;
    // False for a code outside 1..9.
    bool SetDurationCodeWithUndo(COperationRecorder* recorder, int code);
    // The fermata from the low 8 bits of `value` (signed: negative above, positive below, 0 none).
    bool SetFermataWithUndo(COperationRecorder* recorder, std::int32_t value);
    // Nothing to do (true) when no permanent voice is set.
    bool ClearPermanentVoiceWithUndo(COperationRecorder* recorder);
    // Rests move `steps` staff steps; chords transpose their notes by `steps` and `staves` staves further
    // down. Steps stay within the pitch word's 16 bits. The base has nothing to move.
    virtual bool ShiftWithUndo(COperationRecorder*, std::int32_t /*steps*/, int /*staves*/) { return false; }
    // Tuplets whose first (last) member is in this chunk's vertical event take their start (end) anchor to the
    // chunk's measure at `position`: an anchor in another measure only with anyMeasure; one in this measure
    // when it lies after (before) the position or, without keep, always (a start only when the tuplet has two
    // or more members). Chords extend the rule to their other markings. False when a move was refused.
    virtual bool MoveSpanStarts(COperationRecorder* recorder, std::int32_t position, bool anyMeasure, bool keep);
    virtual bool MoveSpanEnds(COperationRecorder* recorder, std::int32_t position, bool anyMeasure, bool keep);

    // The beam data object that beams the chunk; rests are never beamed. The beam owns the link: SetBeam
    // leaves the old beam and joins the new one through the beam family (CBeamChunkData::RemoveStem, AddStem),
    // which keeps its list of the chunks it beams and stores its side here with StoreBeamLink. A data object
    // of another family (a stand-in in tests) is stored as it is.
    virtual bool SetBeam(CLongChunkData* beam);
    // The beam's side of the link; everyone else calls SetBeam.
    void StoreBeamLink(CLongChunkData* beam) { m_beam = beam; }
    virtual CLongChunkData* GetBeam() const { return m_beam; }
    bool IsInBeam() const { return GetBeam() != nullptr; }
    // Whether the chunk is its beam's first covered chunk.
    virtual bool IsFirstInBeam() const;

    // What each concrete kind answers.
    virtual bool CanHoldNotes() const = 0;
    // Note heads of a chord: AddNote takes the note (pointing it at the chunk first when it points elsewhere),
    // RemoveNote lets go of it without deleting it; kinds without notes refuse both.
    virtual bool AddNote(CNoteBaseChunk&) { return false; }
    virtual bool RemoveNote(CNoteBaseChunk&) { return false; }
    virtual bool HoldsNote(const CNoteBaseChunk&) const { return false; }
    // The note heads of a chord or tablature stem, in the chunk's own order; none for other kinds.
    virtual std::vector<CNoteBaseChunk*> CollectNotes() const { return {}; }
    // The lowest and the highest note, none without notes; the note after the given one (the lowest for none,
    // none after the highest or for a note the chunk does not hold).
    CNoteBaseChunk* GetFirstNote() const;
    CNoteBaseChunk* GetLastNote() const;
    CNoteBaseChunk* GetNextNote(const CNoteBaseChunk* note) const;
    // Appends each note's cached MIDI key, lowest note first; RefreshNoteKeys has every note compute it again.
    void CollectNoteKeys(std::vector<std::int32_t>& keys) const;
    void RefreshNoteKeys();
    // Turns the stem to the other side (CStemChunk); a chunk without a stem has nothing to flip.
    virtual bool FlipStemWithUndo(COperationRecorder*, bool /*force*/) { return false; }
    virtual bool IsGrace() const { return false; }
    virtual bool IsTremoloMember() const { return false; }
    // The other chunk of the two-note tremolo, none outside one.
    virtual CDurationChunk* GetTremoloPartner() const { return nullptr; }
    // A new note head of the kind the chunk holds, under the id, at pitch 0 without an accidental; none for a
    // kind without notes.
    virtual CNoteBaseChunk* AddNewNote(TObjectId /*id*/) { return nullptr; }
    // The chunk's own layout again (a chord sorts its heads and lays itself out), and its beam's; nothing for a
    // kind without either.
    virtual void Relayout() {}
    virtual void RelayoutBeam() {}
    virtual CLongChunkData* GetTremoloData() const = 0;
    virtual bool IsTremoloStart() const = 0;
    // The chord tied to this one before it (side 0) or after it (side 1).
    virtual CDurationChunk* GetTiedStem(int side) const = 0;
    virtual bool IsStemDown() const { return false; }
    // Highest and lowest place, as pitch words (GetTopPosition, GetBottomPosition) and staff positions
    // (GetTopY, GetBottomY: the pitch word times 256).
    virtual std::int32_t GetTopPosition() const = 0;
    virtual std::int32_t GetBottomPosition() const = 0;
    virtual std::int32_t GetTopY(bool toStemEnd) const = 0;
    virtual std::int32_t GetBottomY(bool toStemEnd) const = 0;
    virtual bool IsOnStaffAbove() const = 0;
    virtual bool IsOnStaffBelow() const = 0;
    virtual bool IsOnOwnStaff() const = 0;
    // Quarter note-head widths the chunk takes, and the room its accidentals need.
    virtual std::int32_t GetWidthUnits() const = 0;
    virtual std::int32_t GetAccidentalSpace() const = 0;
    // The room the chunk takes left and right of its event's position, in quarter head widths: the accidentals
    // on the left; its width and its dots on the right (a chord adds its own head column).
    std::int32_t GetLeftExtent() const;
    virtual std::int32_t GetRightExtent() const;
    // Page x of the chunk's glyph (a chord's stem line): the vertical event's x moved right by the horizontal
    // shift in quarter head widths; a chord adds a head width when heads stand left of its stem. `space` is
    // the staff space in page units, a negative one meaning the measure's scaled staff space.
    virtual std::int32_t GetX(std::int32_t space) const;
    // A note head's width in page units for a staff space (negative: the measure's scaled one): 9/8 of the
    // space, 9/16 for a grace chunk.
    std::int32_t GetHeadWidth(std::int32_t space) const;
    // Stem ends (staff positions) of the kinds with stems; the base has none and stores nothing.
    virtual std::int32_t GetStemEndY() const { return 0; }
    virtual void SetStemEndY(std::int32_t) {}
    virtual std::int32_t GetStoredStemLength() const { return 0; }
    // The pitch words of the highest and lowest place.
    std::int32_t GetHighestPosition() const { return GetTopPosition(); }
    std::int32_t GetLowestPosition() const { return GetBottomPosition(); }
    virtual std::int32_t GetImageLeft() const { return m_sourceRect.left; }
    virtual std::int32_t GetImageRight() const { return m_sourceRect.right; }
    virtual std::int32_t GetImageTop() const { return m_sourceRect.top; }
    virtual std::int32_t GetImageBottom() const { return m_sourceRect.bottom; }
    virtual void UnhighlightAll() = 0;

    // Layout (ChordDrawing.cpp). BuildLayoutBoxes makes the chunk's boxes for a staff space (negative: the
    // measure's scaled one) with its x moved by `offset` (the measure's left edge in the staff entry's frame),
    // joins its main box to the vertical event's box (index `eventBox`) and appends every index to `list`.
    // DrawLedgerLines draws the ledger lines of the heads on the staff `staff` (-1 above, 0 own, +1 below) of the
    // painted entry. The base has neither boxes nor ledger lines.
    virtual void BuildLayoutBoxes(CLayoutBoxPool&, std::int32_t /*space*/, std::int32_t /*offset*/,
                                  std::vector<int>& /*list*/, int /*eventBox*/) {}
    virtual void DrawLedgerLines(CScorePainter&, int /*staff*/) const {}

    bool IsHighlighted() const override;
    void Load(CDizReadStream& in) override;
    // The vertical event takes the chunk into the slot its record names.
    void LinkByKind(CScoreObject* object) override;
    CScoreObject* GetOwner() const override;
    void InitReferences() override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

    // The vertical event id the record named, until the load has linked it.
    TObjectId GetVerticalEventReference() const;

private:
    // The voice change of one chunk, without the tie chain.
    void MoveToVoice(int voice);

    // Every chord and rest has these. The seven bytes come first, right after CChunk's fields, in the eight
    // bytes before the first pointer; then the pointers and the 4-byte fields, without padding between them.
    // The voices (-1..3), the dots (0..kMaxDots) and the half beam's direction (0 or 1) are kept to what the
    // record's one byte each holds.
    std::uint8_t m_orderKey = 0;
    std::int8_t m_fermata = 0;
    std::int8_t m_fermataTempo = kDefaultFermataTempo;
    std::int8_t m_voice = -1;
    std::int8_t m_permanentVoice = -1;
    std::int8_t m_dots;
    std::uint8_t m_halfBeamDirection = 1;
    CVerticalEventChunk* m_event = nullptr;
    CLongChunkData* m_beam = nullptr;
    CLazyVector<ITuplet*> m_tuplets;            // not owned
    CLazyVector<CMidiSyncObject*> m_markTwins;  // not owned
    std::int32_t m_timeCut = 0;
    std::int32_t m_shift = 0;
    int m_code;
    SourceImageRect m_sourceRect;
};

}  // namespace corv
