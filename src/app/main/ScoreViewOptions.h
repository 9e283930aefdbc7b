#pragma once
// View > Show: the score's display options (part names, measure numbers, lyrics, error measures), kept in the
// active score document's properties; each item is checked or marked as its property stands. The application binds the
// handlers (CCorvanelle4AppSaveWave.cpp); the main window adds the items.

#include <QPoint>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QToolBar;

namespace corv {

class CCommandMap;
class CCommandRouter;
class CCorvanelle4Doc;

constexpr int kCmdPartNamesAndAbbreviations = 63580;
constexpr int kCmdPartNamesOnly = 63581;
constexpr int kCmdPartAbbreviationsOnly = 63582;
constexpr int kCmdPartNumbers = 63583;
constexpr int kCmdPartNamesHidden = 63584;
constexpr int kCmdFirstSystemAbbreviations = 63585;
constexpr int kCmdMeasureNumbers = 63591;
constexpr int kCmdLyricsShown = 63543;
constexpr int kCmdLyricsHidden = 63544;
constexpr int kCmdErrorMeasures = 32960;
constexpr int kCmdActiveStaff = 32918;
// The voice colouring of the score tool box: Black Voices, Color by Voice, Color by Part set the low two bits of
// application setting 160 to 0, 1, 2; Voice Visibility turns colouring off, or on by voice when it is off.
constexpr int kCmdBlackVoices = 115;
constexpr int kCmdColorByVoice = 116;
constexpr int kCmdColorByPart = 117;
constexpr int kCmdVoiceVisibility = 33189;

// The voice button of the score tool box (the Voice Color button): it shows the current voice with its colour
// ("All" for 5), and the voice menu drops from its lower left corner (a screen point; none while it is hidden).
QAction* VoiceButton(const QToolBar& scoreBox);
void ShowVoiceOnButton(const QToolBar& scoreBox, int voice);
std::optional<QPoint> VoiceMenuPoint(const QToolBar& scoreBox);
constexpr int kCmdPlayAsWritten = 32770;
// The View Mode items are the status bar's view-mode commands (CStatusPaneStates.h).

// View > Show and View > View Mode (Playback > Play as written is the main window's).
void AddScoreViewOptionItems(CCommandRouter& router, QMenu& view);
// `active` answers the active document (null without one).
void BindScoreViewOptions(CCommandMap& commands, std::function<CCorvanelle4Doc*()> active);

}  // namespace corv
