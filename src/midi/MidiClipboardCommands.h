#pragma once
// The MIDI editor's Copy, Cut, Delete, Paste and Paste Special on one part, as whole commands: the selection
// becomes the copy mark, the clipboard does its work, and inside the command's own undo step a part twinned
// with a score has its score rebuilt from the changed measures and laid out again, while a pure MIDI part has
// its events take the instruments of the program changes in force. A refused command leaves no undo step.

#include <cstdint>

namespace corv {

class CMidiClipboard;
class CMidiPart;
class COperationRecorder;

// What Paste Special asks for (Paste uses the defaults with the view's current tick): the repetitions, the
// start tick, the first target track (-1: the slot the content was copied from), the mode (merge, replace,
// insert), all onto one track, onto new tracks after the last.
struct TMidiPasteRequest {
    int count = 1;
    std::int32_t start = 0;
    int firstTrack = -1;
    int mode = 0;
    bool oneTrack = false;
    bool newTracks = false;
};

// After the clipboard changed the part, inside the caller's undo step: a part twinned with a score has its score
// rebuilt from the changed measures and laid out again; a pure MIDI part's events take the instruments of the
// program changes in force.
bool CompleteMidiClipboardEdit(CMidiPart& part, const CMidiClipboard& clipboard, COperationRecorder* recorder);

// The part's selected events are copied; false (the clipboard unchanged) when nothing is selected.
bool CopySelectedMidi(CMidiClipboard& clipboard, CMidiPart& part);
// The part's selected events are copied and deleted ("Cut"); with keepClipboard they are only deleted (the
// Delete command).
bool CutSelectedMidi(CMidiClipboard& clipboard, CMidiPart& part, bool keepClipboard);
// The clipboard's content goes into the part ("Paste").
bool PasteMidi(CMidiClipboard& clipboard, CMidiPart& part, const TMidiPasteRequest& request);

}  // namespace corv
