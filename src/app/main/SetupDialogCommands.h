#pragma once
// The menu commands that open the set-up dialogs working on the current line (System Manager, Staff Spacing,
// Part Linking), and their Edit menu items. The application handles them in CCorvanelle4AppSetupDialogs.cpp.

class QMenu;

namespace corv {

class CCommandRouter;

constexpr int kCmdSystemManager = 32819;
constexpr int kCmdStaffSpacing = 35025;
constexpr int kCmdPartLinking = 32939;
// Edit > Transpose... (Ctrl+T): the Transpose sheet over the active score view, handled in the same file.
constexpr int kCmdTranspose = 32851;

void AddSetupDialogEditItems(CCommandRouter& router, QMenu& edit);

}  // namespace corv
