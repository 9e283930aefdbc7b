#pragma once
// The windows the software-instrument player opens for a plug-in: the plug-in's own editor and the generic
// parameter dialog. The user-interface layer makes them through IVstWindowFactory; they are modeless, hidden rather
// than destroyed when the user closes them (they then tell their CVstWndListener), and deleted by the player.

#include <memory>

namespace corv {

class CVstEffect;
class CVstPlugin;

class CVstWndListener {
public:
    virtual ~CVstWndListener() = default;
    // The user closed an editor window or a parameter dialog; it is hidden, not gone.
    virtual void OnVstWindowClosed() = 0;
};

class IVstWindow {
public:
    virtual ~IVstWindow() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // A parameter dialog moves the row of the parameter to the value when it shows it; an editor ignores it.
    virtual void SetParameterValue(int index, float value) {
        (void)index;
        (void)value;
    }
};

class IVstWindowFactory {
public:
    virtual ~IVstWindowFactory() = default;
    // A hidden window with the effect's editor open in it; null when the plug-in declares no editor, gives no
    // rectangle or does not open it.
    virtual std::unique_ptr<IVstWindow> OpenEditor(CVstEffect& effect, CVstWndListener& listener) = 0;
    // A hidden parameter dialog for the plug-in (null: a dialog without rows); null when it cannot be made.
    virtual std::unique_ptr<IVstWindow> CreateParameters(CVstPlugin* plugin, CVstWndListener& listener) = 0;
};

// The user-interface layer's factory (none: the player opens no windows). Not owned.
void SetVstWindowFactory(IVstWindowFactory* factory);
IVstWindowFactory* VstWindowFactory();

// The VST set-up dialog while it is open (else null): the player refreshes its buttons when a window is closed.
void SetOpenVstSetupDialog(CVstWndListener* dialog);
CVstWndListener* OpenVstSetupDialog();

}  // namespace corv
