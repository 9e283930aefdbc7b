#pragma once
// The notes a score part sounds, read from the model, in the form the verovio tool (tests/tools/verovio/notes.js)
// prints them for a MusicXML file: staff by staff (the part's staves other than ossias, numbered from 1), one
// line per note head with its MIDI key (on a percussion staff its place on the staff instead), onset and
// duration in quarter notes, then the grace notes in score order; repeats are not played out. Tied heads stay apart,
// each with its own onset and duration. The MusicXML export and import tests compare the two.

#include <string>
#include <vector>

namespace corv {
class CPart;
}

namespace corv::test {

struct TScoreNote {
    int staff = 0;
    int pitch = 0;  // MIDI key; for an unpitched note its place (0 the bottom line of five, one per step)
    bool unpitched = false;
    double onset = 0;
    double duration = 0;
    // The note follows grace notes: a player (and verovio) lets the graces take a little of its time.
    bool afterGrace = false;
};

struct TScoreNoteList {
    std::vector<TScoreNote> notes;            // by staff, onset, pitch, duration
    std::vector<std::pair<int, int>> graces;  // staff and MIDI key, in score order
};

// `firstStaff` numbers the part's first staff (parts after the first of one file continue the count).
TScoreNoteList ListScoreNotes(const CPart& part, int firstStaff = 1);

// The same list read from the lines of the verovio tool for one file ("log" lines are kept in `log`).
TScoreNoteList ParseVerovioNotes(const std::vector<std::string>& lines, std::vector<std::string>& log);

// One line per note ("staff 1 note 60 0.0000 1.0000", "staff 2 unpitched -8 0.0000 1.0000") and grace
// ("staff 1 grace 62").
std::vector<std::string> FormatNoteList(const TScoreNoteList& list);

}  // namespace corv::test
