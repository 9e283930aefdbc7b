#pragma once
// The flags at the free end of a stem that carries no beam: how many hang from it and their common box. The
// count walks a width profile down the stem's right edge (how far the ink holding the stem's last column reaches
// right in each row): every flag root makes one peak whose flank tapers towards the stem end, and each such peak
// is traced along its stroke before it counts. Keeps no state.

#include "recognition/driver/TRleRect.h"

#include <vector>

namespace corv {

class CRleImage;
struct CStaveParams;

// The most flags one stem can carry; a seventh stroke is never counted.
constexpr int kMaxFlags = 6;

// The number of flags (0 .. kMaxFlags) at the free end of the stem `stem` (right and bottom exclusive), and in
// `box` the union of their boxes (left empty when none). `hangDown` 1: the flags hang down from the stem's top
// end (an up stem); 0: they rise from its bottom end. Only the rows of the stem beyond `heads` (the box of its
// heads, may be empty) are searched: a head beside the stem is no flag. `params` gives the stave height and the
// stave entry (its line count and spacing); without an entry the stave is taken as five lines.
int CountFlags(const CRleImage& image, const TRect32& stem, const TRect32& heads, int hangDown, TRect32& box,
               const CStaveParams& params);

// The cleaning of a width profile before its peaks are read: entries above `limit`, and an entry that jumps by
// more than five from the one before it, become invalid (-1), but right past an entry above `limit` an entry that
// drops by such a jump to the next goes itself; with `clean`, an entry next to an invalid one goes
// too when its other neighbour is invalid or under two thirds of it (a forward pass, then a backward one); every
// invalid entry is then filled in linearly between the valid entries around it (0 before the first and after the
// last), truncating towards zero.
void CleanExtentProfile(std::vector<int>& profile, int limit, bool clean);

}  // namespace corv
