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
// Hands the stem over with staff side `staffSide` for every head (0: each head's own hint) and the beams of
// `end`. Returns the stem event's handle and marks the stem handed over; -1, and nothing marked, when the
// builder made no stem event.
int HandOverStem(CLocStem& stem, ISymbolHandOver& builder, int cursor, int staffSide, int end);

}  // namespace corv
