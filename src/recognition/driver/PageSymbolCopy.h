#pragma once
// Carries the symbols the score builder makes on a page (clefs, key and time signatures, jumps, chords, rests and
// arpeggios, multi-measure rests, measure repeats, content starts, pedal marks, dynamics, guitar chords, beams, pedal
// lines, hairpins, slurs, tuplets, octave lines, ties, ossia spans and ending brackets) from a page score into the
// merged score, where the run's merge has already copied the page's grid. New objects take ids from the merge's
// recorder; the pieces of the copied markings take theirs from the merged part's counter, and the merge numbers
// everything afresh at its end.

#include <unordered_map>

namespace corv {

class CDirectRecorder;
class CMeasure;
class CScoreObject;
class CSystem;
class CSystemManager;

// The copy of each chord, note, arpeggio and pedal step of a page, for the markings that join them.
using TPageCopies = std::unordered_map<const CScoreObject*, CScoreObject*>;

// The measure's clefs, events with their chords, rests and arpeggios, pedal marks, dynamics, guitar chords, pedal
// steps, the ends of hairpins, slurs and tuplets, the key signature it starts and its repeat flag. The copies of the
// chords, notes, arpeggios, steps and ends are noted in `copies`. The source images of the chords, rests and notes move
// on by `imageOffset`, the page images the part held before the page's.
void CopyMeasureSymbols(const CMeasure& from, CMeasure& to, CDirectRecorder& recorder, TPageCopies& copies,
                        int imageOffset);
// The links of the copied arpeggio chains, and the beams, pedal lines, hairpins, slurs, tuplets and ties of the page's
// staves, over the copies of their chords, notes, steps and ends, on the staff the copies stand on. A marking with
// fewer than two copied members is left out.
void CopySpanningMarkings(const CSystemManager& from, const TPageCopies& copies, CDirectRecorder& recorder);
// The system's content start, multi-measure rest count and time signature it starts, and the jumps of its
// end barline (and of its start barline when `withStart`).
void CopySystemSymbols(const CSystem& from, CSystem& to, CDirectRecorder& recorder, bool withStart);
// After every page is copied: each tie that holds only its end note joins the tie holding only its start note at
// the same pitch in the bar before (the two halves of one tie across a line or page break); halves left alone
// are deleted, since a tie is only kept with both its notes.
void JoinTieHalves(CSystemManager& manager);

}  // namespace corv
