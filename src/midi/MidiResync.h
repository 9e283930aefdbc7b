#pragma once
// Carrying edits of a score document's MIDI twin back into the score, measure by measure. The edited MIDI
// measures are built again as score content in a scratch copy of their staff; that content replaces the notes
// and rests of the real measures (the replaced heads hand their stem length, articulations, fermata and head
// kind on), ties over bar lines are restored, and every MIDI measure is then emptied and refilled from its
// score measure, so that the score stays the master. The score changes go through the given recorder inside
// one group, so one undo takes the whole rebuild back.
//
// A MIDI model without a score (a plain MIDI document) is never touched: unlinked measures, tracks and parts
// are skipped.

#include <cstdint>
#include <vector>

namespace corv {

class CMeasure;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class COperationRecorder;
struct TMidiScoreBuild;

// The measures (consecutive measures of one track) are rebuilt from their MIDI content; an empty list does
// nothing. False when a score change was refused (the group is then taken back by the recorder).
bool ResyncMeasures(const std::vector<CMidiMeasure*>& measures, COperationRecorder* recorder);
// Every measure of a track linked to a staff.
bool ResyncTrack(CMidiTrack& track, COperationRecorder* recorder);
// Every track of a part linked to a score part, in index order.
bool ResyncPart(CMidiPart& part, COperationRecorder* recorder);
// Closes the recorder's group that an edit of the part began: a score-linked part is first rebuilt into its
// score. When the edit (`edited` false) or the rebuild failed, the group is taken back and the answer is false.
bool EndPartEditGroup(CMidiPart& part, bool edited, COperationRecorder* recorder);

// The MIDI editor's snap on a part, one undo step "Snap notes": the selected notes' starts and lengths go onto
// the grid (lengthening, tolerance a third of the grid), and a score-linked part is then rebuilt into its
// score. A twin's notes change directly there: the rebuild records the score's changes, and undo gives the twin
// back from the restored score.
bool SnapPartNotes(CMidiPart& part, std::int32_t grid, COperationRecorder* recorder);
// After a recording into a score document: every recorded track is quantised (justified, tolerance a third of
// the grid) and rebuilt into its staff, inside one group of the caller's recorder.
bool FinishRecordingIntoScore(const std::vector<CMidiTrack*>& tracks, std::int32_t grid, COperationRecorder* recorder);

// Adds the measure of every note of the note's tie chain to the sorted list (no duplicates, measure order).
void CollectTieChainMeasures(CMidiNote& note, std::vector<CMidiMeasure*>& measures);
// Links every score-linked MIDI note of the measure to the head of its key and voice in the score event at
// its notated time, so that it names the head it replaces. A note that finds no head there (it was moved)
// keeps its own head, whose properties the new head takes over. Then the measure lets its score measure go.
void RelinkNotesToHeads(CMidiMeasure& midiMeasure, CMeasure& scoreMeasure);
// The tie pairs across bar lines of the measure's notes that the rebuild must restore.
void CollectCrossMeasureTies(CMidiMeasure& midiMeasure, TMidiScoreBuild& build);

}  // namespace corv
