/*
 * Carries out the MIDI window's edit commands on one shared clipboard object. Cut, delete and
 * paste each change the part first and then complete the edit with the same recorder, and they
 * report success only when both steps succeed. The list of changed measures always goes back
 * empty.
 */
#include "app/main/MidiEditClipboard.h"

#include <algorithm>

#include "midi/CMidiPart.h"
#include "midi/MidiClipboardCommands.h"

namespace corv {

namespace {

// The first three values serve both as the caller's kind and as the clipboard's mode; the fourth
// is a kind only.
constexpr int kPasteMerge = 0;
constexpr int kPasteReplace = 1;
constexpr int kPasteInsert = 2;
constexpr int kPasteNewTracks = 3;

}  // namespace

bool CMidiEditClipboard::Copy(CMidiPart& part) {
    return CopySelectedMidi(m_clipboard, part);
}

bool CMidiEditClipboard::Cut(CMidiPart& part, COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) {
    changed.clear();
    part.TakeSelectionAll(true);
    // The completion runs only after a successful cut, so a refused one returns false without it.
    return m_clipboard.Cut(part) && CompleteMidiClipboardEdit(part, m_clipboard, recorder);
}

bool CMidiEditClipboard::Delete(CMidiPart& part, COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) {
    changed.clear();
    part.TakeSelectionAll(true);
    return m_clipboard.Delete(part) && CompleteMidiClipboardEdit(part, m_clipboard, recorder);
}

bool CMidiEditClipboard::Paste(CMidiPart& part, int track, std::int32_t tick, int repeat, int kind, bool option,
                               bool replace, COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) {
    changed.clear();
    if (m_clipboard.IsEmpty())
        return false;
    // A negative track means the content goes back to the track it came from first.
    const int firstTrack = track < 0 ? m_clipboard.GetFirstTrack() : track;
    int mode = kPasteMerge;
    if (replace || kind == kPasteReplace)
        mode = kPasteReplace;
    else if (kind == kPasteInsert)
        mode = kPasteInsert;
    // New tracks are a merge with a flag: kind 3 gives mode 0 and newTracks true, but with replace
    // set it gives mode 1 and newTracks false. A repeat of 0 becomes 1 and a tick of -5 becomes 0.
    const bool newTracks = !replace && kind == kPasteNewTracks;
    return m_clipboard.Paste(part, std::max(1, repeat), std::max<std::int32_t>(0, tick), firstTrack, mode, option,
                             newTracks) &&
           CompleteMidiClipboardEdit(part, m_clipboard, recorder);
}

}  // namespace corv
