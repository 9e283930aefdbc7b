#pragma once
// What a record reader or the score may ask of the document a stream is loading into: its object-id counter,
// its property store, its palette state, the reader of page images. The document implements it; streams and the score
// only carry the pointer, which may be null for fragments that load without a document. Every answer may be null when
// the document has no such service (a test double, a clipboard document).

#include <cstdint>

namespace corv {

class CInstrumentList;
class CPaletteState;
class IPageImageReader;
class IPropertiesOwner;

class IDizDocument {
public:
    virtual ~IDizDocument() = default;

    // The counter every loaded or new object takes its next id from; owned by the document.
    virtual std::int32_t* GetIdCounter() { return nullptr; }
    // The document's property store (document preferences and settings), saved in the score header.
    virtual IPropertiesOwner* GetDocumentProperties() { return nullptr; }
    // The document's MIDI instruments; the score header carries the percussion instrument's pan and volume.
    virtual CInstrumentList* GetInstrumentList() { return nullptr; }
    // The document's palette state, saved in the score header.
    virtual CPaletteState* GetPaletteState() { return nullptr; }
    // Reopens the scans that a loaded part's page-image list names.
    virtual IPageImageReader* GetPageImageReader() { return nullptr; }
};

}  // namespace corv
