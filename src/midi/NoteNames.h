#pragma once
// Names of MIDI keys as the MIDI event list shows them: the letter, a sharp sign for the black keys and the
// octave counted from 0 at key 0 ("C-5" for key 60, "D#-5" for 63, "G-10" for 127).

#include <string>

namespace corv {

// Keys outside 0..127 are named as the nearest key inside.
std::string FormatNoteName(int key);

}  // namespace corv
