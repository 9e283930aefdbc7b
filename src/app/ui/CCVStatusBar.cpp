/*
 * Shows a row of icon and text panes and turns mouse events into pane looks and commands.
 * CStatusPaneStates decides which state an icon pane is in and what a click means; this class
 * feeds it pointer positions and settings, then shows the answer through UpdatePaneIcons. The
 * constructor makes the labels and loads the icons, while frames, sizes and tool tips come with
 * InitPanes. Effects outside the bar go through the callbacks in m_actions, which may be unset and
 * are tested before use.
 */
#include "app/ui/CCVStatusBar.h"

#include "app/shell/ZoomArithmetic.h"
#include "app/ui/MenuSearch.h"
#include "base/StringTable.h"

#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace corv {

namespace {

constexpr int kIconWidth = 30;
constexpr int kIconHeight = 20;
// Tool tips of the icon panes, by icon pane.
constexpr int kToolTipIds[CStatusPaneStates::kIconPaneCount] = {63519, 63521, 63522, 63520, 63523};

QString Text(int id) {
    return QString::fromUtf8(GetString(id).data(), static_cast<qsizetype>(GetString(id).size()));
}

// Returns a new pixmap that the caller must delete, or null when the picture is absent or cannot
// be read. Pane 2 in state 1 loads ":/statusbar/pane2-state1.svg".
QPixmap* LoadIcon(int pane, int state) {
    const QString name = QStringLiteral(":/statusbar/pane%1-state%2.svg").arg(pane).arg(state);
    if (!QFile::exists(name))
        return nullptr;
    QSvgRenderer renderer(name);
    if (!renderer.isValid())
        return nullptr;
    auto* pixmap = new QPixmap(kIconWidth, kIconHeight);
    // A new pixmap's content is undefined, so it is cleared before the picture is drawn over it.
    pixmap->fill(Qt::transparent);
    QPainter painter(pixmap);
    renderer.render(&painter);
    return pixmap;
}

}  // namespace

CCVStatusBar::CCVStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("statusbar"));
    // Lets the bar hear moves with no mouse button held, which the hover states of the icon panes
    // depend on.
    setMouseTracking(true);
    setSizeGripEnabled(false);
    for (int pane = 0; pane < CStatusPaneStates::kIconPaneCount; ++pane)
        for (int state = 0; state < 4; ++state)
            m_icons[pane][state] = LoadIcon(pane, state);
    for (int indicator : kIndicators) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(indicator));
        // The bar hears the mouse over its panes.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignCenter);
        m_panes[indicator] = label;
        addPermanentWidget(label);
    }
}

// The labels are children of the bar and go with it; the icons are plain pointers and have to be
// deleted here.
CCVStatusBar::~CCVStatusBar() {
    for (auto& states : m_icons)
        for (QPixmap* icon : states)
            delete icon;
}

// Icon panes get a fixed 34 x 20. A text pane is at least as wide as its indicator's own string
// plus 8, and may grow for a longer text.
void CCVStatusBar::InitPanes() {
    UpdatePaneIcons();
    const QFontMetrics metrics(font());
    for (int indicator : kIndicators) {
        QLabel* label = m_panes[indicator];
        const int iconPane = CStatusPaneStates::IconPaneOf(indicator);
        if (iconPane >= 0) {
            label->setFrameStyle(QFrame::NoFrame);
            label->setFixedSize(kIconWidth + 4, kIconHeight);
            label->setToolTip(Text(kToolTipIds[iconPane]));
        } else {
            label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            label->setMinimumWidth(metrics.horizontalAdvance(Text(indicator)) + 8);
        }
    }
    setMinimumHeight(kMinHeight);
}

QLabel* CCVStatusBar::Pane(int indicator) const {
    const auto found = m_panes.find(indicator);
    return found == m_panes.end() ? nullptr : found->second;
}

// An index out of range throws instead of returning null; null means that the pane has no picture
// for that state.
const QPixmap* CCVStatusBar::Icon(int iconPane, int state) const {
    return m_icons.at(static_cast<std::size_t>(iconPane)).at(static_cast<std::size_t>(state));
}

void CCVStatusBar::SetPaneText(int indicator, const QString& text) {
    if (QLabel* label = Pane(indicator))
        label->setText(text);
}

void CCVStatusBar::SetPaneEnabled(bool addPage, bool horizontal, bool vertical, bool facing, bool longView) {
    m_states.SetPaneEnabled(addPage, horizontal, vertical, facing, longView);
    UpdatePaneIcons();
}

void CCVStatusBar::SetMode(int mode) {
    m_states.SetMode(mode);
    UpdatePaneIcons();
}

// Counts on the icon panes' ids running on from kPaneAddPage without a gap and being in
// kIndicators, as an id without a label would give a null pointer here. A state with no icon gets
// an empty pixmap, so the previous icon does not linger.
void CCVStatusBar::UpdatePaneIcons() {
    m_states.UpdatePaneIcons();
    for (int pane = 0; pane < CStatusPaneStates::kIconPaneCount; ++pane) {
        QLabel* label = m_panes[kPaneAddPage + pane];
        const QPixmap* icon = Icon(pane, m_states.State(pane));
        if (icon != nullptr)
            label->setPixmap(*icon);
        else
            label->setPixmap(QPixmap());
    }
}

// The labels' geometry is in the bar's own coordinates, the same as the mouse events'. Hidden
// panes are passed over, and 0 means no pane.
int CCVStatusBar::IndicatorAt(const QPoint& point) const {
    for (const auto& [indicator, label] : m_panes)
        if (label->isVisible() && label->geometry().contains(point))
            return indicator;
    return 0;
}

// The flags for the icon panes are handed over together, so moving straight from one pane to the
// next is a single change of state.
void CCVStatusBar::MouseMovedTo(const QPoint& point) {
    std::array<bool, CStatusPaneStates::kIconPaneCount> inside{};
    for (int pane = 0; pane < CStatusPaneStates::kIconPaneCount; ++pane)
        inside[pane] = m_panes[kPaneAddPage + pane]->geometry().contains(point);
    m_states.OnMouseMove(inside);
    UpdatePaneIcons();
}

void CCVStatusBar::ClickAt(const QPoint& point) {
    const int indicator = IndicatorAt(point);
    const QLabel* label = Pane(indicator);
    // A click beside the panes has no label and is passed on as not enabled.
    const TStatusClick click = m_states.OnClick(indicator, label != nullptr && label->isEnabled());
    switch (click.kind) {
        case TStatusClick::EKind::PostCommand:
            // The flags go first so that they are in place when the posted command runs.
            if (click.goToField != 0 && m_actions.addRequestFlags)
                m_actions.addRequestFlags(click.goToField);
            if (m_actions.postCommand)
                m_actions.postCommand(click.command);
            break;
        case TStatusClick::EKind::PageSetup:
            // Page setup is sent rather than posted because its answer is needed: if nobody
            // handles it, or there is no sender, the image information command is posted instead.
            if (!(m_actions.sendCommand && m_actions.sendCommand(kCmdPageSetup)) && m_actions.postCommand)
                m_actions.postCommand(kCmdImageInformation);
            break;
        case TStatusClick::EKind::ZoomMenu:
            PopUpZoomMenu(mapToGlobal(point));
            break;
        // Nothing to do here, as mousePressEvent hands the press on to QStatusBar in any case.
        case TStatusClick::EKind::Framework:
            break;
    }
}

void CCVStatusBar::PopUpZoomMenu(const QPoint& globalPoint) {
    QMenu* menu = m_actions.zoomMenu ? m_actions.zoomMenu() : nullptr;
    if (menu == nullptr) {
        if (m_actions.showMessageId)
            m_actions.showMessageId(kStrCantFindMenu);
        return;
    }
    // The items take their marks and enabling as they would in the menu bar.
    emit menu->aboutToShow();
    menu->popup(globalPoint);
}

bool CCVStatusBar::event(QEvent* event) {
    // No move event follows once the pointer has left, so a point outside the panes is passed in
    // to end the hover state.
    if (event->type() == QEvent::Leave)
        MouseMovedTo({-1, -1});
    return QStatusBar::event(event);
}

void CCVStatusBar::mouseMoveEvent(QMouseEvent* event) {
    MouseMovedTo(event->position().toPoint());
    QStatusBar::mouseMoveEvent(event);
}

void CCVStatusBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        ClickAt(event->position().toPoint());
    QStatusBar::mousePressEvent(event);
}

}  // namespace corv
