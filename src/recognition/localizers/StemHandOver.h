#pragma once
// The hand-over of one finished stem and its heads to the page score: one stem event with its duration, dots
// and direction, its articulations and fermata, one note per head, and the stem's length. The page localizer calls it
// for every accepted stem of a stave after putting the builder's cursor on that stave.

namespace corv {

class CLocStem;
class ISymbolHandOver;
struct CStemArticulations;

// Duration kind of the stem event: 2 a head without a stem, 3 no filled head, else 4 plus the beams at `end`
// (0 top, 1 bottom) when there are any, plus the flags otherwise, at most the shortest duration code.
int StemDurationKind(const CLocStem& stem, int end);
// The chord's articulation record from a stem's mark bits (the kMark bits of Articulations.h): -1 a mark above
// the chord, 1 below (below wins when both were found); the bowing byte -2 an up-bow, -1 a down-bow (the down-bow
// wins). Bytes without marks keep the record's defaults.
CStemArticulations StemArticulations(unsigned markFlags);
// The chord's fermata from the mark bits: -1 above, 1 below (below wins), 0 none.
int StemFermata(unsigned markFlags);
// Hands the stem over on `cursor` with the beams of `end`. `staffSide` is the stem's stave as a side of the
// cursor's (0 the same stave, -1 the one above, +1 the one below: a stem of a beam another stave holds); each head
// goes on that side plus its own hint, or on `staffSide` when the sum lies two staves away. Returns the stem
// event's handle and marks the stem handed over; -1, and nothing marked, when the builder made no stem event.
int HandOverStem(CLocStem& stem, ISymbolHandOver& builder, int cursor, int staffSide, int end);

}  // namespace corv
