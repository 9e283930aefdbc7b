#pragma once
// Where the localizer managers hand their located symbols at the end of a page: the symbol operations of the
// page's score builder, one per kind, addressed through a builder cursor put on a stave first. The page score's
// builder implements it (the driver declares it so that the builder, which sits below the localizers, can); tests
// record the calls. Rectangles are page pixels, right and bottom exclusive. Every operation drops a symbol it finds
// no measure, system or staff for, and creates nothing then.

#include "recognition/driver/TRleRect.h"

#include <vector>

namespace corv {

class CArpeggioChunk;
class CMeasureChunk;
class CVerticalEventChunk;
struct CGuitarChordData;
struct CStemArticulations;

class ISymbolHandOver {
public:
    virtual ~ISymbolHandOver() = default;
    // Puts `cursor` on page stave `stave` (0 the topmost); false when the page has no such stave.
    virtual bool SelectStave(int cursor, int stave) = 0;
    // `code`: bits 0-6 the clef kind, bit 7 set for a clef inside a measure.
    virtual void AddClef(int cursor, const TRect32& rect, int code) = 0;
    // `kind` 32 for flats, 128 for sharps; `count` accidentals.
    virtual void AddKeySignature(int cursor, const TRect32& rect, int kind, int count) = 0;
    virtual void AddTimeSignature(int cursor, const TRect32& rect, int first, int second) = 0;
    // `type` 6 segno, 8 coda.
    virtual void AddJump(int cursor, const TRect32& rect, int type) = 0;
    virtual void SetMultiMeasureRest(int cursor, const TRect32& rect, int count) = 0;
    virtual void AddGraceNote(int cursor, const TRect32& rect, int value) = 0;
    virtual void SetMeasureRepeat(int cursor, const TRect32& rect, int value) = 0;
    // `steps`: x of every pedal step, page pixels.
    virtual void AddLongPedal(int cursor, const TRect32& rect, const std::vector<int>& steps) = 0;

    // Stems and their heads. A hand-over that makes no notes keeps these forms: it makes no stem event (-1), so
    // the stems stay not handed over.
    // A stem event in the measure at x: `durationKind` 2 a head without a stem, 3 an open head, 4 a filled head
    // plus one per flag or beam; `up` for a stem pointing up. Returns the event's handle, -1 when no measure
    // stands at x and nothing was made.
    virtual int AddStemEvent(int /*cursor*/, int /*x*/, int /*durationKind*/, int /*dots*/, bool /*up*/) { return -1; }
    // Which side of the stem its beams run: 0 left, 1 right.
    virtual void SetStemBeamSide(int /*cursor*/, int /*stem*/, int /*side*/) {}
    // One head of the stem event: staff position (128 the bottom line, one more per line or space up), the
    // accidental code (-1 none), the staff side (0 this stave, -1 the stave above, +1 the one below: page staves
    // counted downwards, as the cross-staff pass gives them) and its rectangle.
    virtual void AddNote(int /*cursor*/, int /*stem*/, int /*position*/, int /*accidental*/, int /*staffSide*/,
                         const TRect32& /*rect*/) {}
    // The stem's source rectangle, from the outermost head's centre to the free end.
    virtual void SetStemLength(int /*cursor*/, int /*stem*/, bool /*up*/, const TRect32& /*rect*/) {}
    // The marks found at the stem's ends: the chord's articulation record and its fermata (-1 above, 1 below, 0
    // none).
    virtual void SetStemArticulations(int /*cursor*/, int /*stem*/, const CStemArticulations& /*articulations*/,
                                      int /*fermata*/) {}

    // A rest of note-value code `kind` (2 whole .. 7 thirty-second) with `dots` in the measure at x, its staff
    // step read from the rectangle. True when a rest was made; a hand-over that makes no rests keeps this form.
    virtual bool AddRestEvent(int /*cursor*/, int /*x*/, int /*kind*/, int /*dots*/, const TRect32& /*rect*/) {
        return false;
    }

    // Beams. A hand-over that makes no beams keeps these forms: no beam (-1), and the beam's stems are handed
    // over as plain stems.
    // A beam on the cursor's stave from its left end at `y0` to its right end at `y1`, page pixels. Returns the
    // beam's handle, -1 when nothing was made.
    virtual int AddBeam(int /*cursor*/, int /*y0*/, int /*y1*/) { return -1; }
    // Links stem event `stem` to beam `beam`.
    virtual void SetStemBeam(int /*cursor*/, int /*stem*/, int /*beam*/) {}

    // Marks between and beside the staves; a hand-over that makes none keeps these forms. A pedal mark (`kind` 1
    // pedal down, other kinds pedal up) or a dynamic (`kind` its dynamic kind) in the measure at the rectangle's
    // left edge; a hairpin from the rectangle's left edge to its right edge, opening to the right when
    // `opening`. Each stands at the rectangle's middle row.
    virtual void AddPedal(int /*cursor*/, const TRect32& /*rect*/, int /*kind*/) {}
    virtual void AddDynamic(int /*cursor*/, const TRect32& /*rect*/, int /*kind*/) {}
    virtual void AddHairpin(int /*cursor*/, const TRect32& /*rect*/, bool /*opening*/) {}
    // A slur from its start point to its end point, its arc reaching row `extremeY` (the lowest row of an arc
    // below the notes, `below`, else the highest) at x `middleX`; page pixels.
    virtual void AddSlur(int /*cursor*/, int /*startX*/, int /*startY*/, int /*endX*/, int /*endY*/, int /*middleX*/,
                         int /*extremeY*/, bool /*below*/) {}
    // A tuplet of `number` notes over the events between the rectangle's left and right edges; a rectangle whose
    // bottom lies above its top puts the bracket on the middle line.
    virtual void AddTuplet(int /*cursor*/, const TRect32& /*rect*/, int /*number*/) {}
    // A tie from its start point to its end point, below the notes when `below`, its arc spanning rows `arcTop`
    // to `arcBottom`; page pixels. True when a tie was made.
    virtual bool AddTie(int /*cursor*/, int /*startX*/, int /*startY*/, int /*endX*/, int /*endY*/, bool /*below*/,
                        int /*arcTop*/, int /*arcBottom*/) {
        return false;
    }
    // An arc found on the page: a tie when AddTie takes it, else a slur when `slursAllowed`; `kind` becomes
    // kArcKindTie or kArcKindSlur for what was made and stays as it was when nothing was. The slur's arc reaches
    // `arcBottom` when `below`, else `arcTop`. True when something was made.
    static constexpr int kArcKindTie = 16414;
    static constexpr int kArcKindSlur = 16436;
    virtual bool AddArc(int /*cursor*/, int /*startX*/, int /*startY*/, int /*endX*/, int /*endY*/, int /*middleX*/,
                        bool /*below*/, int /*arcTop*/, int /*arcBottom*/, bool /*slursAllowed*/, int& /*kind*/) {
        return false;
    }
    // An octave line from the rectangle's left edge to its right edge: above the notes ("8va") when its middle
    // row lies above the stave's middle line, else below ("8vb").
    virtual void AddOctaveLine(int /*cursor*/, const TRect32& /*rect*/) {}
    // A volta bracket over the rectangle: with `hasStart` its numbers (`numbers`, bit n-1 for pass n; 0 when they
    // were not read) go on the barline at its left edge, with `hasEnd` the barline at its right edge closes it.
    virtual void AddEnding(int /*cursor*/, const TRect32& /*rect*/, bool /*hasStart*/, bool /*hasEnd*/,
                           int /*numbers*/) {}

    // A guitar chord symbol carrying `chord` (its diagram as read; no chord name) in the measure at the rectangle's
    // middle x, standing at its bottom row; a hand-over that makes none keeps this form.
    virtual void AddGuitarChord(int /*cursor*/, const TRect32& /*rect*/, const CGuitarChordData& /*chord*/) {}

    // Arpeggios, made by the page's arpeggio collector once the chords are in; a hand-over that makes none keeps
    // these forms. CollectStaveChunks appends the chunks of the cursor's stave over every system of its line, in
    // score order. AddArpeggio puts an arpeggio before the chords of `event` from the rectangle's top row down to
    // its bottom row, linked under `previous` (the arpeggio of the same line on the stave above) when given; null
    // when nothing was made.
    virtual void CollectStaveChunks(std::vector<CMeasureChunk*>& /*list*/, int /*cursor*/) {}
    virtual CArpeggioChunk* AddArpeggio(int /*cursor*/, CVerticalEventChunk& /*event*/, const TRect32& /*rect*/,
                                        CArpeggioChunk* /*previous*/) {
        return nullptr;
    }
};

}  // namespace corv
