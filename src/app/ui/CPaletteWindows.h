#pragma once
// The seven palette bars as windows: builds them from the palette table, floats, shows and hides them and their
// sub-palettes for the palette manager, sets the tools' buttons, picks the tool cursor from the program's
// cursors and the cursor library, and opens a bar's context menu (View > Palettes). The main window owns it.

#include <QCursor>
#include <QMenu>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

#include "app/shell/IPaletteHost.h"
#include "app/ui/CCVToolBox.h"

class QWidget;

namespace corv {

class CCursorLibrary;
class CPaletteBar;
class CPaletteManager;

class CPaletteWindows : public IPaletteHost {
public:
    // What the windows need from the program; every member may be left empty.
    struct TEnvironment {
        QWidget* mainWindow = nullptr;            // minimised or not; its menu bar holds View > Palettes
        const CCursorLibrary* cursors = nullptr;  // the tools' cursors
        std::function<bool(int, TCustomToolValues&)> customDialog;  // the custom tool dialogs
        std::function<bool()> capsLock;                             // whether Caps Lock is on
        std::function<void(const std::string&)> message;            // a warning box
        std::function<void()> focusView;                            // gives the focus back to the active view
    };

    CPaletteWindows(TToolBoxServices services, TEnvironment environment);
    ~CPaletteWindows() override;
    // The manager the context menu works on (its recycle slot); set once the manager is created over these.
    void SetManager(CPaletteManager* manager) { m_manager = manager; }
    CPaletteBar* Bar(int bar) const { return m_bars.at(static_cast<std::size_t>(bar)).get(); }
    CCVToolBox* SubPalette(int index) const { return m_subPalettes.at(static_cast<std::size_t>(index)); }
    // Whether `window` is a palette bar or one of its controls.
    bool IsPaletteWindow(const QWidget* window) const;
    const QCursor& ToolCursor() const { return m_cursor; }
    // The context menu last opened from a bar (null when closed).
    QMenu* OpenMenu() const { return m_openMenu.data(); }

    // IPaletteHost
    bool CreateBars() override;
    bool IsBarVisible(int bar) const override;
    void MoveBar(int bar, TPalettePoint corner) override;
    void ShowBar(int bar, bool show) override;
    TPalettePoint BarCorner(int bar) const override;
    TPalettePoint BarSize(int bar) const override;
    void NotifyToolChanged(int bar, int command) override;
    void CloseSubPalettes(int bar) override;
    bool IsSubPaletteVisible(int index) const override;
    TPalettePoint SubPaletteCorner(int index) const override;
    void FloatSubPalette(int index, TPalettePoint corner) override;
    void CloseSubPalette(int index) override;
    void SetToolButtonState(int command, bool checked, bool enabled) override;
    void SetToolBitmapSet(int command, int base) override;
    bool RunCustomToolDialog(int command, TCustomToolValues& values) override;
    bool IsShiftHeld() const override;
    bool IsControlHeld() const override;
    bool IsCapsLockOn() const override;
    void Beep() override;
    bool IsMainWindowMinimised() const override;
    TScreenRect WorkArea() const override;
    bool HasLibraryCursor(int id) const override;
    void ApplyCursor(const TToolCursor& cursor) override;

private:
    void ShowContextMenu(CCVToolBox& box, QPoint at);
    void ForEachButton(int command, const std::function<void(class CCVToolBoxBtn&)>& visit) const;

    TToolBoxServices m_services;
    TEnvironment m_environment;
    CPaletteManager* m_manager = nullptr;
    std::array<std::unique_ptr<CPaletteBar>, 7> m_bars;
    std::array<CCVToolBox*, 18> m_subPalettes{};
    QCursor m_cursor;
    QPointer<QMenu> m_openMenu;
};

}  // namespace corv
