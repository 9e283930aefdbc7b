#pragma once
// Answers for the modal windows a test would otherwise have to click: message boxes, the checked message box,
// file dialogs and the New Document dialog. When the application has a script, no such window is shown and the
// script's answer is used; without one the real window runs. Tests own the script.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QDialog;

namespace corv {

class CDialog;
struct TMidiToScoreOptions;

class IDialogScript {
public:
    virtual ~IDialogScript() = default;
    // Every message box passes through here; the answer is the button result (1 OK, 2 Cancel, 6 Yes, 7 No ...).
    virtual int MessageBox(const std::string& text, const std::string& caption, int buttons) = 0;
    // The button index (0..2, -1 Escape) pressed in a checked message box, and the final check state.
    virtual int CheckedMessageBox(const std::string& text, int& check) = 0;
    // The chosen path, nothing for Cancel. `filterIndex` is 1-based, in and out.
    virtual std::optional<std::string> SaveFileName(const std::string& proposed, int& filterIndex) = 0;
    virtual std::optional<std::string> OpenFileName() = 0;
    virtual bool NewDocumentDialog() = 0;
    // The files chosen in an open-file dialog that takes several (the Begin Recognition dialog's image files);
    // none for Cancel.
    virtual std::vector<std::string> OpenFileNames() { return {}; }
    // Whether the task window runs as it would for the user (the test then drives it); otherwise it is not shown.
    virtual bool ShowsTaskWindow() { return false; }
    // The beats per minute the Default Tempo dialog ends with (the beat unit stays); nothing for Cancel.
    virtual std::optional<int> DefaultTempo(int /*beatsPerMinute*/) { return std::nullopt; }
    // A small score dialog (Go To, Header, Format Score ...), filled but not shown: the script may set its
    // controls and answers 1 for OK (the dialog then takes the controls' values) or 2 for Cancel.
    virtual int ScoreDialog(CDialog& /*dialog*/) { return 2; }
    // The printer the PDF Printer dialog ends with; nothing for Cancel.
    virtual std::optional<std::string> PdfPrinter() { return std::nullopt; }
    // A file or web address the program asks the desktop to open; with a script nothing is opened.
    virtual void ShellOpen(const std::string& /*target*/) {}
    // The values a palette tool's custom dialog (16431, 16497, 16503) ends with, edited in place; false for
    // Cancel. `values` holds the five custom tool values.
    virtual bool PaletteCustomValues(int /*command*/, std::array<std::uint16_t, 5>& /*values*/) { return false; }
    // The "MIDI To DIZ" dialog, filled but not shown: the script may set its controls and answers 1 for OK
    // (the dialog's choices are taken) or 2 for Cancel; 0 leaves it to MidiToScoreOptions.
    virtual int MidiToScoreDialog(CDialog& /*dialog*/) { return 0; }
    // The VST Playback Setup dialog, filled but not shown: the script may press its buttons and close it; left
    // alone it counts as cancelled.
    virtual void VstSetupDialog(QDialog& /*dialog*/) {}
    // The options of a MIDI-to-score conversion, edited in place; false for Cancel.
    virtual bool MidiToScoreOptions(TMidiToScoreOptions& /*options*/) { return true; }
    // The new-track dialog, filled but not shown: 1 OK, 2 Cancel, 0 leaves it to MidiNewTrack.
    virtual int MidiNewTrackDialog(CDialog& /*dialog*/) { return 0; }
    // The MIDI new-track dialog: the record channel, and the first and second track (indexes among the model's
    // tracks other than the conductors, part by part; -1 for none); false when cancelled.
    virtual bool MidiNewTrack(bool /*recordMode*/, int& /*channel*/, int& /*firstTrack*/, int& /*secondTrack*/) {
        return false;
    }
};

}  // namespace corv
