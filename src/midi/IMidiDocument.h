#pragma once
// What the MIDI model needs of the document that owns it: the one object-id counter, the instrument list and
// the edit recorder it shares with the score, and the way to its MIDI views. The document implements it; a
// model without document (a clipboard, a test) works on its own and hands out id 0.

#include <cstdint>

#include "midi/MidiViewHints.h"

namespace corv {

class CInstrumentList;
class COperationRecorder;
class IMidiPlayWindow;

class IMidiDocument {
public:
    virtual ~IMidiDocument() = default;

    virtual std::int32_t* GetIdCounter() = 0;
    virtual CInstrumentList* GetInstrumentList() = 0;
    virtual COperationRecorder* GetOperationRecorder() { return nullptr; }
    // Forwards a change of the model to every MIDI view of the document.
    virtual void NotifyMidiViews(const CHint& hint) = 0;
    // The current value of a program property (the application's settings); `fallback` when unknown.
    virtual std::int32_t GetProgramProperty(std::int32_t /*id*/, std::int32_t fallback) { return fallback; }
    // A dword setting and a preference colour of the application's property store; 0 when unknown.
    virtual std::uint32_t GetAppSettingDword(std::int32_t /*id*/) const { return 0; }
    virtual std::uint32_t GetAppPrefDword(std::int32_t /*id*/) const { return 0; }
    // One of the document's per-track MIDI views is armed as the target of a recording.
    virtual bool HasRecordTrackView() const { return false; }
    // The program's playback window, made on first use; null when the program cannot play.
    virtual IMidiPlayWindow* GetPlayWindow() { return nullptr; }
};

}  // namespace corv
