/*
 * Builds the transport console from a table of buttons and a slider, and links it with a score's
 * transport. Create adds the buttons first and the slider last, and LayOut and UpdatePlayState
 * find the controls by that position, so Create has to run before them. Commands reach a transport
 * passed in with the call, which the console does not keep; the play state comes back as a hint
 * and shows as checked buttons.
 */
#include "app/ui/CCVMiniConsole.h"

#include "app/shell/ToolBoxLayout.h"
#include "app/ui/CCVToolBoxBtn.h"
#include "app/ui/CCVToolBoxSlider.h"
#include "app/ui/CCommandRouter.h"

namespace corv {

namespace {

struct TConsoleButton {
    int command;
    const char* tip;
    int width;
    std::array<int, 4> bitmaps;  // normal, hot, disabled, pressed
};

// The order of the rows counts: UpdatePlayState takes the third as Play and the fourth as Record.
// The widths add up to 120, so a row from x = 2 ends at 122 and leaves 2 pixels of the console's
// 124.
constexpr TConsoleButton kButtons[] = {
    {kCmdTransportToBeginning, "Jump to the beginning\nTo beginning", 31, {661, 663, 662, 660}},
    {kCmdTransportStop, "Stop playing\nStop", 29, {665, 667, 666, 664}},
    {kCmdTransportPlayPause, "Play/Pause playing\nPlay/Pause", 29, {653, 655, 654, 652}},
    {kCmdTransportRecord, "Record\nRecord", 31, {657, 659, 658, 656}},
};
constexpr int kButtonHeight = 24;

// The tool tip is the text after the line feed.
QString TipText(const char* tip) {
    // "Stop playing\nStop" gives "Stop"; a text with no line feed gives an empty tip.
    const QString text = QString::fromUtf8(tip);
    return text.section(QLatin1Char('\n'), 1);
}

}  // namespace

CCVMiniConsole::CCVMiniConsole(TToolBoxServices services, ITempoWordSink* tempo, QWidget* parent)
    : CCVToolBox(std::move(services), parent), m_tempo(tempo) {}

bool CCVMiniConsole::Create(int id) {
    CCVToolBox::Create(id, QStringLiteral("Toolbar"));
    for (const TConsoleButton& button : kButtons)
        AddButton(button.command, button.bitmaps, button.width, kButtonHeight)->setToolTip(TipText(button.tip));
    m_slider = new CCVTempoToolBoxSlider(*this, kCmdTempoSlider, m_tempo);
    m_slider->setToolTip(QStringLiteral("Tempo"));
    AddControl(m_slider);
    LayOut(false);
    return true;
}

QSize CCVMiniConsole::LayOut(bool) {
    std::vector<TToolBoxItem> buttons;
    // Leaves out the last control, the slider. Adding 1 to i rather than taking 1 from the
    // unsigned size keeps the loop from running on when there are no controls.
    for (std::size_t i = 0; i + 1 < Controls().size(); ++i)
        buttons.push_back({Controls()[i]->Width(), Controls()[i]->Height(), false});
    const TToolBoxLayout layout = LayOutMiniConsole(buttons, {m_slider->Width(), m_slider->Height(), false});
    for (std::size_t i = 0; i < Controls().size(); ++i)
        Controls()[i]->move(layout.places[i].x, layout.places[i].y);
    setFixedSize(layout.width, layout.height);
    return {layout.width, layout.height};
}

void CCVMiniConsole::EnableConsole(bool enable) {
    m_enabled = enable;
    for (CCVToolBoxCtrl* control : Controls())
        control->setEnabled(enable);
    update();
}

// Needs the controls that Create adds, since it takes them by index without a check.
void CCVMiniConsole::UpdatePlayState(bool playing, bool recording) {
    Controls()[2]->SetChecked(playing);
    Controls()[3]->SetChecked(recording);
}

void CCVMiniConsole::OnPlayStateHint(int hint, bool playing, bool recording) {
    if (hint == kHintPlayState)
        UpdatePlayState(playing, recording);
}

// Record follows the transport's CanRecord alone, while the other commands follow the switch set
// by EnableConsole.
void CCVMiniConsole::UpdateTransportCommandUI(CCmdUI& state, const ITransport* transport) const {
    if (transport == nullptr)
        state.Enable(false);
    else if (state.Id() == kCmdTransportRecord)
        state.Enable(transport->CanRecord());
    else
        state.Enable(m_enabled);
}

bool CCVMiniConsole::OnTransportCommand(int command, ITransport* transport) {
    if (transport == nullptr)
        return false;
    switch (command) {
        case kCmdTransportToBeginning:
            transport->Rewind();
            return true;
        case kCmdTransportStop:
            transport->Stop();
            return true;
        case kCmdTransportPlayPause:
            transport->PlayPause();
            return true;
        case kCmdTransportRecord:
            transport->Record();
            return true;
        default:
            return false;
    }
}

}  // namespace corv
