// Key names of the MIDI event list.

#include "midi/NoteNames.h"

#include <algorithm>

namespace corv {

std::string FormatNoteName(int key) {
    key = std::clamp(key, 0, 127);
    const int step = key % 12;
    // E and F, B and C are neighbours without a black key between them: from F on the steps shift by one, so
    // that odd numbers are the sharps.
    const int place = step > 4 ? step + 1 : step;
    std::string name(1, "CDEFGAB"[place / 2]);
    if (place % 2 != 0)
        name += '#';
    return name + '-' + std::to_string(key / 12);
}

}  // namespace corv
