#pragma once
// The declaration of a score or MIDI document's property store: the Document Preferences pages ("Text
// symbols", the shared default pages, "Playback") and the document's one setting. The shared default pages
// are declared into the application's store too, where they are the defaults for new documents.

#include <string>
#include <vector>

namespace corv {

class IPropertiesOwner;

// Run by the document's constructor. `fontFaces` are the installed font faces offered for the text fonts.
void DeclareDocumentPreferences(IPropertiesOwner& document, const std::vector<std::string>& fontFaces);

// Run by the document's constructor after the preferences: a settings set without auto-save holding 0x206B
// (the last non-zero measure-number appearance while the view's toggle has hidden them).
void DeclareDocumentSettings(IPropertiesOwner& document);

// Declares "Systems", "Score symbols" and "Page numbers" into the store's current preference set; every item
// starts from the stored value of its id.
void DeclareDocumentDefaults(IPropertiesOwner& store, const std::vector<std::string>& fontFaces);

}  // namespace corv
