#pragma once
// The program's one MIDI clipboard as the MIDI window's edit commands use it: the window opens the undo step,
// the clipboard copies, cuts, deletes or pastes the part's selected events and, still inside that step, brings
// the score of a twinned part (or the instruments of a pure MIDI part) up to date, so the window has no
// measures left to re-sync.

#include "app/ui/CMidiOverView.h"
#include "midi/CMidiClipboard.h"

namespace corv {

class CMidiEditClipboard : public IMidiEditClipboard {
public:
    bool IsEmpty() const override { return m_clipboard.IsEmpty(); }
    int FirstTrackIndex() const override { return m_clipboard.IsEmpty() ? -1 : m_clipboard.GetFirstTrack(); }
    bool Copy(CMidiPart& part) override;
    bool Cut(CMidiPart& part, COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) override;
    bool Delete(CMidiPart& part, COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) override;
    // The clipboard's paste in the mode `kind` names (merge, replace, insert, or merge onto new tracks);
    // `option` puts every track of the content onto `track`.
    bool Paste(CMidiPart& part, int track, std::int32_t tick, int repeat, int kind, bool option, bool replace,
               COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) override;

private:
    CMidiClipboard m_clipboard;
};

}  // namespace corv
