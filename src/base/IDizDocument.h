#pragma once
// What a record reader may ask of the document a stream is loading into (its MIDI model, its instrument
// list). The document implements it; streams only carry the pointer, which may be null for fragments
// that load without a document.

namespace corv {

class IDizDocument {
public:
    virtual ~IDizDocument() = default;
};

}  // namespace corv
