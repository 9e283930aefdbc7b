#pragma once
// The marks of a stem checked against the lines of the stems beside it once every stem of a stave is finished: a
// short thick bar found beyond one stem's end can be a neighbour's beam or ledger line rather than a tenuto.

namespace corv {

class CStemTable;

// For each stem and each later stem of `table` (further left) whose bounds end less than a stave height left of
// the first one's: a tenuto of either that meets the other's beams or ledger lines is dropped
// (CLocStem::CheckMarksAgainst, both ways). Returns the marks dropped.
int CheckMarksOfNeighbours(CStemTable& table);

}  // namespace corv
