/*
 * Carries out the palette manager's requests on the real windows, finding bars and sub-palettes by
 * index. CreateBars must run before calls that name a bar or sub-palette, since these use the
 * stored pointers unchecked. The bars are owned here, while the sub-palettes are only pointed at.
 * Tool buttons are found by walking the bars and their sub-palettes, so one call reaches each
 * button of a command. Right clicks come back through the context menu service and open a menu
 * borrowed from the main window.
 */
#include "app/ui/CPaletteWindows.h"

#include "app/shell/CPaletteManager.h"
#include "app/ui/CCVToolBoxBtn.h"
#include "app/ui/CCursorLibrary.h"
#include "app/ui/CPaletteBar.h"
#include "app/ui/MenuSearch.h"
#include "app/ui/WorkArea.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace corv {

namespace {

// The program's own cursors, drawn by the toolkit.
Qt::CursorShape ProgramCursor(int id) {
    // Zoom and nudge share a shape, and an id without a case gets the arrow.
    switch (id) {
        case kCursorOverride:
            return Qt::ForbiddenCursor;
        case kCursorNoTool:
            return Qt::CrossCursor;
        case kCursorDeleteGroup:
            return Qt::PointingHandCursor;
        case kCursorZoom:
            return Qt::SizeAllCursor;
        case kCursorPaste:
            return Qt::DragCopyCursor;
        case kCursorSelect:
            return Qt::UpArrowCursor;
        case kCursorHandGrab:
            return Qt::ClosedHandCursor;
        case kCursorHand:
            return Qt::OpenHandCursor;
        case kCursorNudge:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}

TPalettePoint ToPoint(QPoint p) {
    return {p.x(), p.y()};
}

}  // namespace

CPaletteWindows::CPaletteWindows(TToolBoxServices services, TEnvironment environment)
    : m_services(std::move(services)), m_environment(std::move(environment)) {
    // Replaces any handler the caller passed. It must be set before CreateBars, which gives the
    // services to each bar.
    m_services.contextMenu = [this](CCVToolBox& box, QPoint at) { ShowContextMenu(box, at); };
}

// Defined here because the header only declares CPaletteBar, and deleting the bars needs the
// complete type.
CPaletteWindows::~CPaletteWindows() = default;

bool CPaletteWindows::CreateBars() {
    for (int bar : kPaletteCreationOrder) {
        auto made = std::make_unique<CPaletteBar>(m_services, PaletteBars()[static_cast<std::size_t>(bar)]);
        for (CCVToolBox* sub : made->SubPalettes())
            m_subPalettes.at(static_cast<std::size_t>(sub->Id() - kFirstSubPalette)) = sub;
        m_bars[static_cast<std::size_t>(bar)] = std::move(made);
    }
    return true;
}

bool CPaletteWindows::IsPaletteWindow(const QWidget* window) const {
    // The climb follows parents across window borders, so a window whose parent chain leads to a
    // bar counts too. Null gives false.
    for (const QWidget* w = window; w != nullptr; w = w->parentWidget())
        for (const auto& bar : m_bars)
            if (w == bar.get())
                return true;
    return false;
}

bool CPaletteWindows::IsBarVisible(int bar) const {
    return Bar(bar)->isVisible();
}

void CPaletteWindows::MoveBar(int bar, TPalettePoint corner) {
    Bar(bar)->move(corner.x, corner.y);
}

void CPaletteWindows::ShowBar(int bar, bool show) {
    Bar(bar)->setVisible(show);
}

TPalettePoint CPaletteWindows::BarCorner(int bar) const {
    // The frame's corner is what move() sets, so a corner read here can be given back to MoveBar
    // without the bar drifting by its title and border.
    return ToPoint(Bar(bar)->frameGeometry().topLeft());
}

TPalettePoint CPaletteWindows::BarSize(int bar) const {
    const QSize size = Bar(bar)->frameGeometry().size();
    return {size.width(), size.height()};
}

void CPaletteWindows::NotifyToolChanged(int bar, int command) {
    Bar(bar)->NotifyToolChanged(command);
}

void CPaletteWindows::CloseSubPalettes(int bar) {
    Bar(bar)->CloseSubPalettes();
}

bool CPaletteWindows::IsSubPaletteVisible(int index) const {
    return SubPalette(index)->isVisible();
}

TPalettePoint CPaletteWindows::SubPaletteCorner(int index) const {
    return ToPoint(SubPalette(index)->frameGeometry().topLeft());
}

void CPaletteWindows::FloatSubPalette(int index, TPalettePoint corner) {
    SubPalette(index)->FloatAt(QPoint(corner.x, corner.y));
    SubPalette(index)->MarkOpened();
}

void CPaletteWindows::CloseSubPalette(int index) {
    SubPalette(index)->hide();
}

// Visits every button of the command, at whatever depth of sub-palettes. The walk is a
// std::function so that it can call itself. Controls that carry the command but are no
// CCVToolBoxBtn are passed over, though their sub-palettes are still searched.
void CPaletteWindows::ForEachButton(int command, const std::function<void(CCVToolBoxBtn&)>& visit) const {
    std::function<void(const CCVToolBox&)> walk = [&](const CCVToolBox& box) {
        for (CCVToolBoxCtrl* control : box.Controls()) {
            if (control->CommandId() == command)
                if (auto* button = dynamic_cast<CCVToolBoxBtn*>(control))
                    visit(*button);
            if (const CCVToolBox* sub = control->SubPalette())
                walk(*sub);
        }
    };
    for (const auto& bar : m_bars)
        if (bar)
            walk(*bar);
}

void CPaletteWindows::SetToolButtonState(int command, bool checked, bool enabled) {
    ForEachButton(command, [&](CCVToolBoxBtn& button) {
        button.SetChecked(checked);
        button.setEnabled(enabled);
    });
}

void CPaletteWindows::SetToolBitmapSet(int command, int base) {
    // The order is normal, hot, disabled, pressed, as in CPaletteBar::ToolBitmaps: base 100 gives
    // 100, 103, 102, 101.
    ForEachButton(command, [&](CCVToolBoxBtn& button) { button.SetBitmaps({base, base + 3, base + 2, base + 1}); });
}

bool CPaletteWindows::RunCustomToolDialog(int command, TCustomToolValues& values) {
    // Without a dialog hook the answer is false and the values stay untouched.
    return m_environment.customDialog && m_environment.customDialog(command, values);
}

bool CPaletteWindows::IsShiftHeld() const {
    // Asks for the keys' state at this moment, not the state as of the last event Qt handled.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

bool CPaletteWindows::IsControlHeld() const {
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

bool CPaletteWindows::IsCapsLockOn() const {
    // Qt's keyboard modifiers have no Caps Lock flag, so the answer comes from the environment;
    // without a hook it is false.
    return m_environment.capsLock && m_environment.capsLock();
}

void CPaletteWindows::Beep() {
    QApplication::beep();
}

bool CPaletteWindows::IsMainWindowMinimised() const {
    return m_environment.mainWindow != nullptr && m_environment.mainWindow->isMinimized();
}

TScreenRect CPaletteWindows::WorkArea() const {
    return GetWorkArea();
}

bool CPaletteWindows::HasLibraryCursor(int id) const {
    return m_environment.cursors != nullptr && m_environment.cursors->Has(id);
}

// Keeps the chosen cursor for ToolCursor(). The Library source needs a cursor library in the
// environment; HasLibraryCursor returns false when there is none.
void CPaletteWindows::ApplyCursor(const TToolCursor& cursor) {
    switch (cursor.source) {
        case TToolCursor::Source::Arrow:
            m_cursor = QCursor(Qt::ArrowCursor);
            break;
        case TToolCursor::Source::Program:
            m_cursor = QCursor(ProgramCursor(cursor.id));
            break;
        case TToolCursor::Source::Library:
            m_cursor = m_environment.cursors->Cursor(cursor.id);
            break;
    }
    // The window under the mouse takes the new cursor when the mouse "moves" to where it is.
    QCursor::setPos(QCursor::pos());
}

void CPaletteWindows::ShowContextMenu(CCVToolBox& box, QPoint at) {
    QWidget* bar = &box;
    // Only one menu is open at a time. The pointer clears itself if the menu is destroyed, so a
    // lost menu cannot block later ones.
    if (!IsPaletteWindow(bar) || m_openMenu)
        return;
    auto* frame = qobject_cast<QMainWindow*>(m_environment.mainWindow);
    // The menu is recognised by holding the first bar's command. It belongs to the main window's
    // menu bar and must not be deleted here.
    QMenu* menu = frame != nullptr ? FindMenuWithCommand(frame->menuBar(), kFirstPaletteBar) : nullptr;
    if (menu == nullptr) {
        if (m_environment.message)
            m_environment.message("Can't find menu.");
        return;
    }
    // The items show their marks as the menu opens; with "Recycle" on, the clicked bar is the one replaced.
    if (m_manager != nullptr && m_manager->IsRecycleOn()) {
        // Only a click whose window is a bar itself sets the slot. A sub-palette that is a window
        // of its own matches no bar and leaves it as it was.
        for (const auto& each : m_bars)
            if (IsPaletteWindow(bar) && each.get() == bar->window())
                m_manager->SetRecycleSlot(each->Id());
    }
    m_openMenu = menu;
    // The same menu is used again each time, so the connection ends after one hide; otherwise
    // every opening would add another handler.
    QObject::connect(
        menu, &QMenu::aboutToHide, menu,
        [this] {
            m_openMenu.clear();
            if (m_environment.focusView)
                m_environment.focusView();
        },
        Qt::SingleShotConnection);
    // popup() returns at once, which is why the clean-up waits for the menu to hide.
    menu->popup(box.mapToGlobal(at));
}

}  // namespace corv
