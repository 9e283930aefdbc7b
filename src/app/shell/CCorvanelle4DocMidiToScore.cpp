// View > Convert MIDI to DIZ on a document: the conversion's options are asked for, the document's MIDI model is
// prepared in place (quantised, chords merged, a format-0 model split into tracks) and a new score document is
// made from it through the application's File > New while the converter is the current one.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/IDocumentPlayback.h"
#include "app/shell/MidiToScoreConverter.h"
#include "midi/CMidi.h"

namespace corv {

void CCorvanelle4Doc::OnConvertMidiToScore() {
    if (!CanConvertMidiToScore() || m_busy)
        return;
    if (IDocumentPlayback* playback = Playback(); playback && playback->IsRecording(*m_midi))
        StopRecording();
    TMidiToScoreOptions options;
    if (!m_host.RunMidiToScoreDialog(*this, options)) {
        UpdateAllViews(nullptr);
        return;
    }
    PrepareMidiForScore(*m_midi, options);
    UpdateAllViews(nullptr);
    MidiToScoreConverter converter(*m_midi, options.measuresPerSystemIndex, options.maxVoiceIndex);
    // The new document's builder changes the model on its worker: the views of this one wait.
    m_busy = true;
    m_host.NewScoreFromConverter(converter);
    m_busy = false;
    UpdateAllViews(nullptr);
}

}  // namespace corv
