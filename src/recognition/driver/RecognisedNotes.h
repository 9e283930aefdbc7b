#pragma once
// The notes of a recognised score as a flat list, one entry per note head, in the order a reader meets them:
// part by part, staff by staff, bar by bar, and inside a bar by the events' places, voice slots and pitches.
// The recognise tool prints it and the recognised-score tests compare it with the engraved truth.

#include <cstdint>
#include <string>
#include <vector>

namespace corv {

class CScore;

struct TRecognisedNote {
    int part = 0;   // index in the score
    int staff = 0;  // index in the part of the staff the head stands on
    int bar = 0;    // index of the bar in the part (its system's place in the system manager)
    // Where the bar was read: the page image of the part, the stave line on that page (top to bottom, counted
    // per staff) and the bar's place in that line; all -1 for a bar without a source image.
    int page = -1;
    int line = -1;
    int lineBar = -1;
    int event = 0;                   // index of the note's vertical event among the events of its bar, left to right
    std::int32_t eventPosition = 0;  // the event's place in the bar, 0..0x8000 across the system
    int voice = 0;                   // voice slot 0..3
    int position = 0;                // staff steps above the bottom line (negative below it)
    std::int32_t onset = 0;          // ticks from the start of the bar (a whole note is 0x2A000)
    int code = 0;                    // note-value code: 2 whole, 3 half, 4 quarter, 5 eighth ...
    int dots = 0;
    bool grace = false;  // a head of a grace chord (its event is a grace event), not of a main note
    int beam = -1;       // the chord's beam, numbered per staff of the head in the order the beams first appear there;
                         // -1 for none
};

// Every note head of every chord of the score's shown bars.
std::vector<TRecognisedNote> ListRecognisedNotes(const CScore& score);

// Where one shown bar of a staff was read, counted as for the notes.
struct TRecognisedBar {
    int part = 0;
    int staff = 0;
    int bar = 0;
    int page = -1;
    int line = -1;
    int lineBar = -1;
};

// Every shown bar of every staff of the score, staff by staff and, for each staff, in the order of its part's
// bars: a page's stave lines and the bars each of them holds.
std::vector<TRecognisedBar> ListRecognisedBars(const CScore& score);

// "whole", "half", "quarter", "eighth", "16th" ... for a note-value code; "?" outside 1..9.
std::string DurationClassName(int code);

// One line of text for the note, 1-based counts for people: part, staff, bar (with page, line and bar in the
// line when read from an image), voice, staff position, onset as a reduced fraction of a whole note, duration
// class, dots and beam group.
std::string FormatRecognisedNote(const TRecognisedNote& note);

}  // namespace corv
