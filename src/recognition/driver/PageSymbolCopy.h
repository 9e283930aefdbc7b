#pragma once
// Carries the symbols the score builder makes on a page (clefs, key and time signatures, jumps, chords and rests,
// multi-measure rests, measure repeats, content starts) from a page score into the merged score, where the run's
// merge has already copied the page's grid. New objects take ids from the merge's recorder.

namespace corv {

class CDirectRecorder;
class CMeasure;
class CSystem;

// The measure's clefs, events with their chords and rests, the key signature it starts and its repeat flag.
void CopyMeasureSymbols(const CMeasure& from, CMeasure& to, CDirectRecorder& recorder);
// The system's content start, multi-measure rest count and time signature it starts, and the jumps of its
// end barline (and of its start barline when `withStart`).
void CopySystemSymbols(const CSystem& from, CSystem& to, CDirectRecorder& recorder, bool withStart);

}  // namespace corv
