// The voice menu: Voice Color puts the score panes in Voice mode and drops the four voices below the main window's
// voice button; the voice chosen there is the one a click in Voice mode gives a symbol.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/ui/CCommandRouter.h"
#include "editor/CScoreEditor.h"
#include "properties/IPropertiesOwner.h"
#include "view/CCorvanelle4View.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <optional>

namespace corv {

QColor CCorvanelle4View::VoiceColour(int voice) {
    // Black, red, blue and green for voices 1 to 4, grey for all voices together.
    static constexpr std::array<QRgb, 5> kColours = {0x000000, 0xC00000, 0x0000C0, 0x008000, 0x808080};
    return QColor::fromRgb(kColours.at(static_cast<std::size_t>(std::clamp(voice, 1, 5) - 1)));
}

bool CCorvanelle4View::OnVoiceCommand(int id) {
    if (!m_editor || IsImagePane())
        return GetSiblingPane() != this && GetSiblingPane()->OnCommand(id);
    if (id >= kCmdFirstVoice && id <= kCmdAllVoices) {
        m_editor->SetCurrentVoice(id - kCmdFirstVoice + 1);
        if (m_services.showVoice)
            m_services.showVoice(m_editor->GetCurrentVoice());
        return true;
    }
    CPaletteManager& palettes = GetPaletteManager();
    if ((palettes.EditMode() & kModeVoiceColour) == 0) {
        palettes.SetEditModeFlags(kExclusiveModes, kModeVoiceColour);
        RefreshToolCursor(false);
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("voiceMenu"));
    for (int voice = 1; voice <= 4; ++voice) {
        QPixmap swatch(12, 12);
        swatch.fill(VoiceColour(voice));
        QPainter frame(&swatch);
        frame.setPen(Qt::gray);
        frame.drawRect(0, 0, 11, 11);
        frame.end();
        QAction* item = menu.addAction(QIcon(swatch), QStringLiteral("Voice %1").arg(voice));
        item->setData(voice);
        item->setCheckable(true);
        item->setChecked(voice == m_editor->GetCurrentVoice());
        const int command = kCmdFirstVoice + voice - 1;
        connect(item, &QAction::triggered, this, [this, command] { OnVoiceCommand(command); });
    }
    const std::optional<QPoint> below = m_services.voiceMenuAt ? m_services.voiceMenuAt() : std::nullopt;
    m_voiceMenu = &menu;
    menu.exec(below.value_or(QCursor::pos()));
    m_voiceMenu = nullptr;
    return true;
}

bool CCorvanelle4View::OnUpdateVoiceCommand(CCmdUI& state) {
    if (state.Id() == kCmdVoiceColor) {
        state.Enable((m_app.GetSettingDword(kSettingVoiceColouring) & 0x3) == 1);
        state.SetCheck((GetPaletteManager().EditMode() & kModeVoiceColour) != 0 ? 1 : 0);
        return true;
    }
    state.Enable(m_editor != nullptr || GetSiblingPane() != this);
    return true;
}

}  // namespace corv
