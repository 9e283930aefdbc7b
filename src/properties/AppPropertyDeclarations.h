#pragma once
// The declaration of the application's own property store: the Program Preferences pages (with the shared
// document default pages after them) and the settings the program keeps for itself. Start-up runs
// DeclarePreferencesPages and then DeclareAppProperties on the application's store; both sets auto-save, and
// every item but the two per-run recognition switches (0x208, 0x209) starts from its stored value.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corv {

class IPropertiesOwner;

// What the declarations take from the running system; start-up finds these before declaring.
struct TAppDeclarationInputs {
    // Preference 0x2090: 1 CutePDF Writer, 2 PDF995, 3 PDFCreator, the first found installed; 0 none.
    std::int32_t pdfDriverDefault = 0;
    // The user's documents folder with its trailing '/' (defaults of the last-folder settings).
    std::string documentsFolder;
    // The default VST instrument plug-in, empty when there is none.
    std::string vstPluginPath;
    // Names of the instrument templates in table order (the choices of the MIDI instrument defaults).
    std::vector<std::string> instrumentTemplateNames;
    // The installed font faces (the choices of the octave-line font).
    std::vector<std::string> fontFaces;
    // The built-in computer key of each MIDI note 0 to 127 (defaults of 0x515 to 0x594).
    std::array<std::uint32_t, 128> noteKeys{};
};

// Opens the preference set ("Program Preferences"), declares its pages in order, then the document default
// pages (DeclareDocumentDefaults).
void DeclarePreferencesPages(IPropertiesOwner& app, const TAppDeclarationInputs& inputs);

// The velocity a dynamic of kind 0 to 15 plays with unless the user set another (settings 0x407 to 0x416); 85
// for any other kind.
std::int32_t DefaultDynamicVelocity(int kind);

// Opens the settings set and declares its items.
void DeclareAppProperties(IPropertiesOwner& app, const TAppDeclarationInputs& inputs);

}  // namespace corv
