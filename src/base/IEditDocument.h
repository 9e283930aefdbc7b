#pragma once
// What the edit recorder, the undo history and the operations ask of the document whose model they change: the
// score and MIDI roots operations resolve their id paths from, the modified flag a finished edit sets, and the
// autosave counter that every new, undone and redone edit ticks. The document implements it; the recorder and
// the history only carry the pointer, which may be null (a recorder working on a score outside any document).

namespace corv {

class CMidi;
class IMidiPathRoot;
class CScore;

class IEditDocument {
public:
    virtual ~IEditDocument() = default;

    // The root of every score operation, or null for a document without a score.
    virtual CScore* GetScore() { return nullptr; }
    // Whether the document holds a score; only such a document counts autosave actions.
    virtual bool HasScore() { return GetScore() != nullptr; }
    // The root of every MIDI operation, or null while the document has no MIDI model.
    virtual CMidi* GetMidi() { return nullptr; }
    // The same MIDI model as MIDI operations look their id paths up in; null while there is none.
    virtual IMidiPathRoot* GetMidiPathRoot() { return nullptr; }
    // Set by the recorder each time it hands a non-empty edit to the history.
    virtual void SetModified(bool) {}
    // One action for the autosave counter: the history calls it for every push, undo and redo of a document
    // that has a score; the autosave file saves a recovery copy every so many actions.
    virtual void OnEditAction() {}
};

}  // namespace corv
