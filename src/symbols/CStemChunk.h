#pragma once
// A chord ("stem"): one stem with its note heads in one voice of one vertical event. It owns its heads through
// the note list it shares with the tablature stem (CNoteListStemChunk), kept sorted by pitch word, lowest
// first, and adds the stem length, the articulation record, the two-note tremolo it belongs to, and the
// chord-level questions of pitch and ties.
//
// Owned by its vertical event. Geometry, layout boxes and drawing belong to the chord layout; this class holds
// the model.

#include <array>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/CLazyVector.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CNoteListStemChunk.h"

namespace corv {

class CAccidentalState;
class CClefChunk;
class CVisitingVe;
class CNoteChunk;

// The articulations of a chord, fifteen bytes, all saved. Bytes 0..6 and 8 are signed: 0 absent, negative
// placed above the chord, positive below it.
struct CStemArticulations {
    enum Byte {
        kStaccato = 0,
        kAccent = 1,
        kSoftAccent = 2,
        kTurn = 3,
        kTenuto = 4,
        kMordent = 5,
        kInvertedMordent = 6,
        kTremoloStrokes = 7,    // 0 none, 1..4
        kBowing = 8,            // -1 down bow above, -2 up bow above, 1 and 2 below
        kSforzato = 9,          // 0 none, 1 sforzato, 2 sforzando
        kStaccatoLength = 10,   // low 7 bits: played length in percent; bit 7: no playback effect
        kTenutoExtension = 11,  // low 7 bits: percent added; bit 7: no effect
        kAccentStrength = 12,   // low 7 bits: percent added to the velocity; bit 7: no effect
        kOrnamentLower = 13,    // accidental byte with the mordent, or below the turn
        kOrnamentUpper = 14,    // accidental byte with the inverted mordent, or above the turn
        kCount = 15
    };
    // The application's defaults for the three playback bytes.
    static constexpr std::uint8_t kDefaultStaccatoLength = 50;
    static constexpr std::uint8_t kDefaultTenutoExtension = 30;
    static constexpr std::uint8_t kDefaultAccentStrength = 25;

    CStemArticulations();
    std::int8_t Signed(int byte) const { return static_cast<std::int8_t>(bytes[static_cast<std::size_t>(byte)]); }
    // Above: any of bytes 0..6 and 8 negative, or byte 9 set (drawn below, but it counts with the items above).
    // Below: any of bytes 0..6 positive. Byte 7 belongs to neither.
    bool HasAbove() const;
    bool HasBelow() const;
    void ClearAbove();
    void ClearBelow();
    // The change of one of the palette's articulation kinds 1..15, placed above or below; false (nothing
    // changed) for another kind. The ornaments (turn, mordent, inverted mordent) replace one another and clear
    // the ornament accidentals.
    bool ApplyPaletteKind(int kind, bool above);
    bool operator==(const CStemArticulations&) const = default;

    std::array<std::uint8_t, kCount> bytes{};
};

class CStemChunk : public CNoteListStemChunk<CNoteChunk> {
public:
    // Stem length of a new chord of code 3 and above: seven steps upward, in 1/256 steps.
    static constexpr std::int32_t kDefaultStemLength = 1792;
    static constexpr std::int32_t kNoBeamStemEnd = INT_MAX;
    // Parameters beyond the duration chunk's.
    static constexpr int kParamHalfBeam = 5;
    static constexpr int kParamStaccatoLength = 6;
    static constexpr int kParamTenutoExtension = 7;
    static constexpr int kParamAccentStrength = 8;
    // Version gates of the record.
    static constexpr std::uint16_t kSforzatoVersion = 513;
    static constexpr std::uint16_t kOrnamentAccidentalVersion = 517;
    static constexpr std::uint16_t kHalfBeamVersion = 519;

    CStemChunk(TObjectId id, int code, int dots);
    // A quarter chord, for the kind factory (whose load reads the code).
    explicit CStemChunk(TObjectId id) : CStemChunk(id, kQuarter, 0) {}
    // Deletes every note; the beam and tremolo forget the chord.
    ~CStemChunk() override;

    // Heads (GetNotes), lowest first.
    CNoteChunk* GetLowestNote() const { return GetNotes().empty() ? nullptr : GetNotes().front(); }
    CNoteChunk* GetHighestNote() const { return GetNotes().empty() ? nullptr : GetNotes().back(); }
    // The note after `note`; the lowest for none; none after the highest.
    CNoteChunk* GetNextNote(const CNoteChunk* note) const;
    // Creates a note (pitch word, accidental byte) in the chord; answers it. The one-argument form makes it at
    // pitch 0 without an accidental.
    CNoteChunk* AddNewNote(TObjectId id, std::int32_t pitch, std::uint8_t accidental = 0);
    CNoteChunk* AddNewNote(TObjectId id) override { return AddNewNote(id, 0, 0); }
    // Sorts by pitch word (equal pitches by id); top and bottom follow (an empty list leaves them).
    void SortNotes() override;
    // After a pitch or accidental change: sorts, and the measure recomputes its pitches.
    void NotesChanged() override;
    CNoteChunk* FindNoteByPitch(std::int32_t pitch) const;
    CNoteChunk* FindNoteByKey(std::int32_t key) const;
    bool HasTiedNote() const;
    // Ties of the whole chord (TieEditing.cpp). HasTieableNote: some note can be tied to the next chord.
    bool HasTieableNote() const;
    // One undo step "Insert multiple tie": every note that can be tied to the next chord is, shown; with flip
    // each new tie's curve goes to the other side. False when no note was tied.
    bool TieAllWithUndo(COperationRecorder* recorder, bool flip);
    // One undo step "Delete multiple tie": every note's tie out is deleted. False when no note had one.
    bool UntieAllWithUndo(COperationRecorder* recorder);
    // Mends the ties of the chord that lack a note: a tie in without its start note takes the same-pitch note of
    // the event before (FindPrevSamePitch), a tie out without its end note the next same-pitch note
    // (FindNextSamePitch; a tie that note already has in goes first); a tie that finds none is deleted. Each
    // chord touched that has a tied note is then tied again with TieAllWithUndo. False when a step failed.
    bool RepairTiesWithUndo(COperationRecorder* recorder);
    // The chord a two-note tremolo from this one would join: the next chunk of the voice in the measure when it
    // is a chord of the same value and dots, neither chord is a grace chord or a tremolo member already, and
    // for eighths and shorter neither is beamed. None otherwise.
    CStemChunk* FindTremoloPartnerCandidate() const;
    // The octave lines and trills that cover the chord, in the order they took it. The line keeps the chord
    // among its members and calls these; the chord tells each line when it goes away.
    const std::vector<CLongChunkData*>& GetCoveringLines() const { return m_lines.Items(); }
    void AddCoveringLine(CLongChunkData& line);
    void RemoveCoveringLine(CLongChunkData& line);
    // The same list by family: slurs, hairpins and crescendo words, octave lines and trills. Each adder has the
    // marking take the chord among its members (CLongChunkData::AddMember), which lists it here; each remover has
    // it let the chord go. False, changing nothing, for a marking of another family. GetSlur and GetTrill answer
    // the i-th of their family in the list, none past its end.
    bool AddSlur(CLongChunkData& slur);
    bool RemoveSlur(CLongChunkData& slur);
    CLongChunkData* GetSlur(int index) const;
    bool AddDynamics(CLongChunkData& dynamics);
    bool RemoveDynamics(CLongChunkData& dynamics);
    bool AddOctaveLine(CLongChunkData& line);
    bool RemoveOctaveLine(CLongChunkData& line);
    bool AddTrill(CLongChunkData& trill);
    bool RemoveTrill(CLongChunkData& trill);
    CLongChunkData* GetTrill(int index) const;
    // The lowest (highest) note the arpeggio of the chord's vertical event covers (CNoteChunk::
    // IsCoveredByArpeggio); none without an arpeggio or a covered note.
    CNoteChunk* GetLowestArpeggioNote() const;
    CNoteChunk* GetHighestArpeggioNote() const;
    // Octaves the chord sounds away from its written notes: +1 per ottava alta among its covering lines, -1 per
    // octave line of any other kind.
    std::int32_t GetOctaveShift() const;
    // (top + bottom) / 2 of the pitch words.
    std::int32_t GetMiddlePosition() const;

    // Pitch pass. ApplyAccidentals writes the written (not cautionary) accidentals of the notes on the staff
    // `staffFlag` names into the table, through `clef` (nothing under a percussion or tablature clef, or
    // without one); RefreshSpelling gives those notes their step, key alteration and MIDI key from the clef and
    // the table in force before the chord's event.
    void ApplyAccidentals(CAccidentalState& table, std::int32_t staffFlag, const CClefChunk* clef) const;
    // Every note on the staff the flag names takes its diatonic step from the clef in force there
    // (CNoteChunk::RefreshStep).
    void RefreshSteps(std::int32_t staffFlag);
    // The vertical event keeps a visiting column on the staff the flag names (above or below), made when missing;
    // none for the own staff, or when there is no measure on that side.
    CVisitingVe* EnsureVisitingVe(std::int32_t staffFlag);
    void RefreshSpelling(std::int32_t staffFlag, const CClefChunk* clef, const CAccidentalState& before);
    // (note, cached MIDI key) for each note.
    void CollectNoteKeyPairs(std::vector<std::pair<CNoteChunk*, std::int32_t>>& list) const;

    // Stored stem length, 1/256 steps: positive up from the top note, negative down from the bottom note; 0 for
    // breves and whole notes.
    std::int32_t GetStoredStemLength() const override;
    // The length the record keeps, also for breves and whole notes, which hold on to it for a later value with a
    // stem: what an undo of a stem change must put back.
    std::int32_t GetRecordedStemLength() const { return m_stemLength; }
    // 0 for breves and whole notes; inside a beam the beam's stem end when set; else the stored length.
    std::int32_t GetStemLength() const;
    // Stores the length and lays the chord out again.
    void SetStemLength(std::int32_t length);
    bool SetStemLengthWithUndo(COperationRecorder* recorder, std::int32_t length);
    void SetBeamStemEnd(std::int32_t end) { m_beamStemEnd = end; }
    // Unbeamed (or forced): the stored length negated.
    bool FlipStemWithUndo(COperationRecorder* recorder, bool force) override;
    // The palette's beam tools. BeamRightWithUndo makes the chord the first of a beam: the beam of the next chunk of
    // its voice in the measure when that is a beamed chord of the same grace state, else a new one, split before
    // the chord. BeamLeftWithUndo makes it the last: the previous chord's beam, split after the chord.
    // BeamMiddleWithUndo joins the chord to the beams of both neighbours (merged into the previous one's when both
    // exist) or to a new beam. Each ends with the beam's slope. False, changing nothing, outside a staff's measure
    // or for a chord already beamed.
    bool BeamRightWithUndo(COperationRecorder* recorder);
    bool BeamLeftWithUndo(COperationRecorder* recorder);
    bool BeamMiddleWithUndo(COperationRecorder* recorder);
    // The half-beam direction turned the other way (parameter 5).
    bool ToggleHalfBeamWithUndo(COperationRecorder* recorder);
    // Every note takes the head kind; with a model note only the notes of the model's pitch word, accidental
    // and MIDI key, and only in a chord of the model chord's value, dots and beamed state.
    bool SetHeadKindWithUndo(COperationRecorder* recorder, const CNoteChunk* model, std::int32_t kind);
    // A chord of an even number of notes, in an event with a free slot, becomes two: an unbeamed downward stem
    // is flipped up, and a new chord of the same value and dots with its stem down in a free slot of the event
    // takes the lower half of the notes (NoteUndoableSetters.cpp). False, changing nothing, for an odd or zero
    // number of notes or a full event.
    bool SplitWithUndo(COperationRecorder* recorder);
    // Transposes every note by `steps` staff steps onto the staff `staves` further down from its own (-1 the
    // staff above); a note tied from a selected note is left to that note, whose ties carry the pitch along.
    bool ShiftWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves) override;

    const CStemArticulations& GetArticulations() const { return m_articulations; }
    bool GetLayoutRecord(TLayoutRecord& record) const override {
        record = m_articulations.bytes;
        return true;
    }
    // The MIDI twin hears of the change through the chord's vertical event.
    void SetArticulations(const CStemArticulations& articulations);
    // The MIDI measure is rebuilt, which makes the chord's articulation groups afresh from its record.
    void RebuildArticulationGroups() { RefreshMidiMeasure(); }
    bool SetArticulationsWithUndo(COperationRecorder* recorder, const CStemArticulations& articulations);
    // One undo step "Change articulation": the palette's articulation kinds 1..15, above or below.
    bool ChangeArticulationWithUndo(COperationRecorder* recorder, int kind, bool above);
    std::uint8_t GetSecondFlag() const { return m_second; }
    void SetSecondFlag(std::uint8_t second) { m_second = second; }

    // Chord layout (ChordLayout.cpp). The heads' extremes per staff, in staff steps without the staff flag:
    // the highest and lowest step of the heads on one side of the stem line, 0 and INT_MAX without heads there.
    enum HeadStaff { kHeadsAbove = 0, kHeadsOwn = 1, kHeadsBelow = 2, kHeadStaves = 3 };
    struct THeadExtremes {
        std::array<std::int32_t, kHeadStaves> high{0, 0, 0};
        std::array<std::int32_t, kHeadStaves> low{INT_MAX, INT_MAX, INT_MAX};
    };
    const THeadExtremes& GetLeftHeads() const { return m_leftHeads; }
    const THeadExtremes& GetRightHeads() const { return m_rightHeads; }
    // Which side of the stem line each head takes: walking from the stem's far end, a head a step from the one
    // before it goes to the other side (a second) unless that one went there already; the extremes follow, and
    // the vertical event resolves its collisions. Run after sorting and whenever a head, the stem or the beam
    // changes.
    void LayOut();
    bool HasHeadsLeft() const;
    bool HasHeadsRight() const;
    // A flag is drawn: an eighth or shorter outside a beam.
    bool NeedsFlag() const;
    // The extent of the flag for the collision layout, staff positions; 0 below an eighth.
    std::int32_t GetFlagTop() const;
    std::int32_t GetFlagBottom() const;
    // Beam lines this chord shares with the previous and the next chord of its beam; extra lines become hooks
    // toward the half-beam direction's side unless noHooks. Both 0 without a beam.
    void GetBeamLevels(std::int32_t& previous, std::int32_t& next, bool noHooks) const;
    // Whether this chord and another of the same time can be drawn with shared heads: stems in opposite
    // directions, overlapping heights, and every pair of notes from the lowest up shares its head.
    bool CanShareHeads(const CStemChunk& other) const;
    // The note whose source-image rectangle lies nearest the point, within three head widths on the side
    // `toLeft` names and about a head height up or down (more room on the side `below` names); `best` gets its
    // squared distance (vertical distance counted twice on that side). None, with `best` INT64_MAX, when no
    // note is near enough. 64-bit throughout: the rectangles come from files.
    CNoteChunk* FindNearestNoteInImage(std::int32_t x, std::int32_t y, bool toLeft, bool below,
                                       std::int64_t& best) const;
    // Adds the source-image width of every note with a page image to `sum` and counts them.
    void SumImageNoteWidths(double& sum, int& count) const;

    // The two-note tremolo the chord belongs to; the tremolo data sets it when it takes or lets go of it.
    void SetTremolo(CLongChunkData* tremolo) { m_tremolo = tremolo; }

    // Loader reference setters for older files: a note id (row 2), a beam or tremolo id (row 1).
    void AddNoteReference(TObjectId id);
    void AddLinkReference(TObjectId id);

    // CDurationChunk.
    std::int32_t GetParam(int index) const override;
    void SetParam(int index, std::int32_t value) override;
    bool IsTremoloMember() const override { return m_tremolo != nullptr; }
    CDurationChunk* GetTremoloPartner() const override;
    // Sorts the notes and lays the chord out.
    void Relayout() override;
    // The beam lays out its pieces again and the vertical event refreshes its pitches.
    void RelayoutBeam() override;
    CLongChunkData* GetTremoloData() const override { return m_tremolo; }
    bool IsTremoloStart() const override;
    // Side 0: the chord the ties ending here come from; side 1: the chord the ties starting here lead to. The
    // one chord when all such ties agree; none when they differ, when a tie lacks its other note, or without.
    CDurationChunk* GetTiedStem(int side) const override;
    // A stem of length 0 or less (breves and whole notes among them) counts as down.
    bool IsStemDown() const override { return GetStemLength() <= 0; }
    std::int32_t GetTopPosition() const override { return m_top; }
    std::int32_t GetBottomPosition() const override { return m_bottom; }
    std::int32_t GetTopY(bool toStemEnd) const override;
    std::int32_t GetBottomY(bool toStemEnd) const override;
    bool IsOnStaffAbove() const override;
    bool IsOnStaffBelow() const override;
    bool IsOnOwnStaff() const override;
    // The chord's shift, plus a head width for heads left of the stem line and one for heads right of it or a
    // flag; the room the accidentals reach left of their columns.
    std::int32_t GetWidthUnits() const override;
    std::int32_t GetRightExtent() const override;
    std::int32_t GetAccidentalSpace() const override;
    // The stem line: the event's x, a head width more with heads left of it, and the shift.
    std::int32_t GetX(std::int32_t space) const override;
    // Stored length plus the top (upward) or bottom (downward) head.
    std::int32_t GetStemEndY() const override;
    // The beam's stem end for a stem end at staff position y, through the stem's direction before the change;
    // a chord pointing away from the beam's first chord reaches through the beam's lines (less half a line).
    void SetStemEndY(std::int32_t y) override;
    // The source-image rectangle over the heads that have one: the smallest left and top, the largest right and
    // bottom. Without such heads left and top answer INT_MAX, right and bottom 0. The chord's own rectangle
    // (saved with it) is left as it is.
    std::int32_t GetImageLeft() const override;
    std::int32_t GetImageRight() const override;
    std::int32_t GetImageTop() const override;
    std::int32_t GetImageBottom() const override;

    // Drawing and boxes (ChordDrawing.cpp). The chord box spans the heads between the stem line's edges with the
    // stem line as its value; each note adds its head and accidental boxes; fermata and articulations add a box
    // above (flag kBoxAbove) or below (kBoxBelow). The handle (kind kStemHandleKind, unbeamed chords of a half
    // or shorter) drags the stem end: above the top note it sets an upward length, below the bottom note a
    // downward one, inside the chord nothing. Draw paints stem, flags, tremolo strokes, articulations and dots
    // for the chord box, and the lines that join a cross-staff chord to its voice's neighbours.
    static constexpr int kBoxAbove = 0x200;
    static constexpr int kBoxBelow = 0x400;
    static constexpr std::int32_t kStemHandleKind = 5;
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t space, std::int32_t offset, std::vector<int>& list,
                          int eventBox) override;
    void DrawLedgerLines(CScorePainter& painter, int staff) const override;
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    // The palette commands the chord stands for: its note value; its place in a beam (Right, Middle, Left Beam);
    // Grace Note for a grace chord; Dot or Double Dot; and for a chord of one note that note's head kind.
    int GetToolCommand() const override;
    int GetToolCommand2() const override;
    int GetToolCommand3() const override;
    int GetToolCommand4() const override;
    int GetToolCommand5() const override;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // The pitch words at which the dots of the chord's heads stand: a head on a line moves up to the space
    // above; equal neighbouring rows are kept once.
    std::vector<int> GetDotRows() const;

    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    void InitReferences() override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    std::int32_t m_top = 0;
    std::int32_t m_bottom = 0;
    CStemArticulations m_articulations;
    std::uint8_t m_second = 0;
    THeadExtremes m_leftHeads;
    THeadExtremes m_rightHeads;
    std::int32_t m_stemLength;
    std::int32_t m_beamStemEnd = kNoBeamStemEnd;
    CLongChunkData* m_tremolo = nullptr;
    CLazyVector<CLongChunkData*> m_lines;  // not owned; octave lines and trills over the chord
};

}  // namespace corv
