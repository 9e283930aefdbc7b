#pragma once
// The menu commands that open the small score-wide dialogs (Go To, Score Header, Bracketing, Add empty pages,
// Unify Signatures, Format Score, Associate Image Files), and their menu items. The application handles them in
// CCorvanelle4AppScoreDialogs.cpp.

class QMenu;

namespace corv {

class CCommandRouter;

constexpr int kCmdScoreHeader = 32888;
constexpr int kCmdBracketingNone = 32951;
constexpr int kCmdBracketingBrace = 32952;
constexpr int kCmdBracketingGrandStaff = 32953;
constexpr int kCmdUnifySignatures = 32853;
constexpr int kCmdFormatScore = 32947;
constexpr int kCmdAssociateImages = 32814;
constexpr int kCmdInstrumentTemplates = 32816;
constexpr int kCmdAutomaticDrumTrack = 33174;
constexpr int kCmdDrumTrackPattern = 22466;

// Application preference 530: run Unify Score after a recognition; setting 96: the association's preview.
constexpr int kPrefLaunchUnifyScore = 0x212;
constexpr int kSettingAssociatePreview = 0x60;

// The Edit menu's items of these dialogs, and the View menu's.
void AddScoreDialogEditItems(CCommandRouter& router, QMenu& edit);
void AddScoreDialogViewItems(CCommandRouter& router, QMenu& view);
// Edit > Instrument Templates... (handled in CCorvanelle4AppInstrumentTemplates.cpp).
void AddInstrumentTemplatesEditItem(CCommandRouter& router, QMenu& edit);
// Edit > Automatic Drum Track... and Generate Automatic Drumtrack Pattern... (CCorvanelle4AppDrumTrack.cpp).
void AddDrumTrackEditItems(CCommandRouter& router, QMenu& edit);

}  // namespace corv
