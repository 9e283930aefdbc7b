#pragma once
// The mini console: the transport tool box of the main window, with To beginning, Stop, Play/Pause and Record
// buttons and the spring-loaded tempo slider. Its buttons post commands 1171..1174, which the main window hands
// to the active score document's transport; it shows whether that document plays or records.

#include "app/shell/CommandIds.h"
#include "app/ui/CCVToolBox.h"

namespace corv {

class CCmdUI;
class CCVTempoToolBoxSlider;
class ITempoWordSink;

constexpr int kHintPlayState = 13;  // the playback side's hint that playing or recording started or ended

// The active score document's transport, as the console's commands reach it.
class ITransport {
public:
    virtual ~ITransport() = default;
    virtual void Rewind() = 0;
    virtual void Stop() = 0;
    virtual void PlayPause() = 0;
    virtual void Record() = 0;
    // Whether the document can record now.
    virtual bool CanRecord() const = 0;
};

class CCVMiniConsole : public CCVToolBox {
public:
    CCVMiniConsole(TToolBoxServices services, ITempoWordSink* tempo, QWidget* parent = nullptr);

    // Title "Toolbar", the four buttons and the slider, laid out 124 x 44.
    bool Create(int id);
    QSize LayOut(bool column) override;
    void EnableConsole(bool enable);
    bool IsConsoleEnabled() const { return m_enabled; }
    // Play is checked while the model plays, Record while it records (or a track view waits to record).
    void UpdatePlayState(bool playing, bool recording);
    void OnPlayStateHint(int hint, bool playing, bool recording);
    // The state of 1171..1174: with no active score view (`transport` null) all are disabled.
    void UpdateTransportCommandUI(CCmdUI& state, const ITransport* transport) const;
    // Runs 1171..1174 on the transport; false for other ids or without one.
    static bool OnTransportCommand(int command, ITransport* transport);
    CCVTempoToolBoxSlider* TempoSlider() const { return m_slider; }

private:
    ITempoWordSink* m_tempo;
    CCVTempoToolBoxSlider* m_slider = nullptr;
    bool m_enabled = true;
};

}  // namespace corv
