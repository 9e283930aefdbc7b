#pragma once
// A document's MIDI instruments: the instruments of staff voices and MIDI tracks and the one percussion
// instrument all percussion staves share. The list owns them, gives new ones ids from the document's object-id
// counter and keeps the solo state. A document owns one; the MIDI clipboard owns a second one without a
// document (no id counter).

#include <cstdint>
#include <memory>
#include <vector>

#include "doctables/CMidiInstrument.h"
#include "doctables/IInstrumentDevices.h"
#include "doctables/IInstrumentDocument.h"

namespace corv {

class CInstrumentTemplateTable;
class CMidi;
class COperationRecorder;

class CInstrumentList {
public:
    // `idCounter` is the document's object-id counter (the one the edit recorder uses too), or null for a
    // list without a document.
    explicit CInstrumentList(std::int32_t* idCounter = nullptr);
    ~CInstrumentList();
    CInstrumentList(const CInstrumentList&) = delete;
    CInstrumentList& operator=(const CInstrumentList&) = delete;

    // The score's instrument templates, whose instrument naming scheme names programs; null = General MIDI.
    void SetTemplateTable(const CInstrumentTemplateTable* templates) { m_templates = templates; }
    int GetNamingScheme() const;

    // The solo instrument must be null or one of this list's; any other is ignored.
    void SetSoloInstrument(CMidiInstrument* instrument);
    CMidiInstrument* GetSoloInstrument() const { return m_solo; }

    CMidiInstrument* FindById(std::int32_t id) const;
    // A new instrument with the next id, appended.
    CMidiInstrument* CreateInstrument();
    // Takes ownership of an instrument and appends it; an instrument without an id gets the next one.
    // Answers the instrument.
    CMidiInstrument* AddInstrument(std::unique_ptr<CMidiInstrument> instrument);
    // The same at a place of the list (clamped to its ends): undo puts a deleted instrument back where it was.
    CMidiInstrument* InsertInstrument(int index, std::unique_ptr<CMidiInstrument> instrument);
    // The place of a listed instrument, -1 for any other.
    int IndexOf(const CMidiInstrument* instrument) const;
    // After UpdateChannels, the first instrument that plays on the channel (0..15), null when it is free.
    CMidiInstrument* FindByChannel(int channel);
    bool Contains(const CMidiInstrument* instrument) const;
    // Removes and deletes a listed instrument; nothing for any other.
    void DeleteInstrument(CMidiInstrument* instrument);
    // Takes a listed instrument out without deleting it (undo keeps it to put it back); null when not listed.
    std::unique_ptr<CMidiInstrument> RemoveInstrument(CMidiInstrument* instrument);
    // The shared percussion instrument, made on first request: "Percussion", percussion flag, program 0,
    // transposition 0.
    CMidiInstrument* GetPercussionInstrument();
    CMidiInstrument* GetExistingPercussionInstrument() const { return m_percussion; }

    // Marks every instrument changed, so that the next channel assignment re-assigns all.
    void MarkAllChanged();

    // The playback side serving this list's model (not owned; null: the device methods below do nothing).
    void SetDevices(IInstrumentDevices* devices) { m_devices = devices; }
    IInstrumentDevices* GetDevices() const { return m_devices; }
    // The MIDI model of the list's document (not owned; null: colours are 0 and the undoable changes do nothing).
    void SetDocumentModel(IInstrumentDocument* model) { m_documentModel = model; }
    IInstrumentDocument* GetDocumentModel() const { return m_documentModel; }
    // When instruments changed: sorts the list (staff voices first in the order they were made, then the others
    // by port and channel) and lets the devices re-assign ports and channels. False, changing nothing, while
    // the player holds any instrument; true with nothing to do, without devices or for a list without document.
    bool UpdateChannels();
    // Each instrument some event plays through sends its set-up.
    void SendSetupOfUsed();
    // Sustain off at once on every instrument's port and channel.
    void ReleaseSustain();
    // Pan, volume and playing program of every used instrument as its track has them at `tick`; pan and volume
    // go to the devices and are no longer the user's.
    void ResetFromTracks(std::int32_t tick);

    // Deletes, as one undoable step inside the recorder's transaction, every instrument that no MIDI event plays
    // through, except the percussion instrument and the instruments of staff voices (a staff keeps pointing at
    // its voices' instruments, so one of them must not go while the staff stays).
    void DeleteUnusedWithUndo(COperationRecorder& recorder);

    // The MIDI model a list without a document works on (the clipboard's own); not owned.
    void SetMidiRoot(CMidi* midi) { m_midiRoot = midi; }
    CMidi* GetMidiRoot() const { return m_midiRoot; }

    const std::vector<std::unique_ptr<CMidiInstrument>>& Instruments() const { return m_instruments; }
    int GetCount() const { return static_cast<int>(m_instruments.size()); }

private:
    std::int32_t NextId();

    std::vector<std::unique_ptr<CMidiInstrument>> m_instruments;  // creation order
    CMidiInstrument* m_solo = nullptr;
    CMidiInstrument* m_percussion = nullptr;
    std::int32_t* m_idCounter = nullptr;
    const CInstrumentTemplateTable* m_templates = nullptr;
    CMidi* m_midiRoot = nullptr;
    IInstrumentDevices* m_devices = nullptr;
    IInstrumentDocument* m_documentModel = nullptr;
};

}  // namespace corv
