/*
 * Shows a plug-in effect's parameters as rows of labels, a slider and a value field in a modeless
 * dialog that scrolls by whole parameters. The dialog turns scroll bar actions into a first
 * parameter for the panel, which fits its rows to its height, binds them to consecutive parameters
 * and has each one reload from the effect. A slider action goes the other way, from the row to the
 * effect, and the text that comes back fills the value field. The panel and the dialog share one
 * scroll bar: the dialog listens to its actions, while the panel sets its range, page and value.
 */
#include "app/ui/CNativeEffectParamsDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "playback/CVstHost.h"
#include "playback/VstAbi.h"
#include "playback/VstParameterRows.h"

namespace corv {

namespace {

// A row's own id and those of its six children fill a block of seven, so names never collide
// between rows: row 2 is 20000 + 7 * 2 = 20014 and its children are 20015 to 20020.
constexpr int kFirstRowId = 20000;
constexpr int kIdsPerRow = 7;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Spans that end before they start, as a very small row may give, become empty rectangles instead
// of negative sizes.
void Place(QWidget& control, const TParamSpan& span, int top, int bottom) {
    control.setGeometry(span.left, top, std::max(0, span.right - span.left), std::max(0, bottom - top));
}

}  // namespace

CNativeEffectParamControls::CNativeEffectParamControls(CVstEffect& effect, int id, QWidget* parent)
    : QWidget(parent),
      m_effect(effect),
      m_name(new QLabel(this)),
      m_minimum(new QLabel(this)),
      m_slider(new QSlider(Qt::Horizontal, this)),
      m_maximum(new QLabel(this)),
      m_value(new QLineEdit(this)),
      m_unit(new QLabel(this)) {
    // The children take the row's id + 1 to + 6 as their names, left to right.
    QWidget* const children[] = {m_name, m_minimum, m_slider, m_maximum, m_value, m_unit};
    for (int i = 0; i < 6; ++i)
        children[i]->setObjectName(QString::number(id + 1 + i));
    setObjectName(QString::number(id));
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_name->setWordWrap(false);
    m_minimum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_maximum->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_slider->setRange(0, kParamSliderMax);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    // actionTriggered reports what the user does to the slider; the setValue calls in Refresh and
    // SetParameterValue do not raise it, so loading a value never writes it back to the effect.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) { OnSliderAction(action); });
}

void CNativeEffectParamControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const TParamColumns columns = ParamColumns(width(), height());
    Place(*m_name, columns.name, columns.top, columns.bottom);
    Place(*m_minimum, columns.minimum, columns.top, columns.bottom);
    Place(*m_slider, columns.slider, columns.top, columns.bottom);
    Place(*m_maximum, columns.maximum, columns.top, columns.bottom);
    Place(*m_value, columns.value, columns.valueTop, columns.bottom);
    Place(*m_unit, columns.unit, columns.top, columns.bottom);
}

// Only the binding changes here; the row keeps its old texts until Refresh, which Layout calls
// straight afterwards.
void CNativeEffectParamControls::SetParameter(int index) {
    m_index = index;
}

// Does nothing until a parameter is bound or while the plug-in has no effect. Otherwise every text
// and the slider position are read anew, so a row reused for another parameter keeps nothing of
// the last one.
void CNativeEffectParamControls::Refresh() {
    if (!m_effect.Effect() || m_index < 0)
        return;
    const TParamRowTexts row = LoadParamRow(m_effect, m_index);
    m_name->setText(Text(row.name));
    m_minimum->setText(Text(row.minimum));
    m_maximum->setText(Text(row.maximum));
    m_unit->setText(Text(row.unit));
    m_value->setText(Text(row.value));
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(row.slider);
}

void CNativeEffectParamControls::SetParameterValue(float value) {
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(static_cast<int>(std::clamp(value, 0.0f, 1.0f) * kParamSliderMax));
    m_value->setText(Text(m_effect.GetParamDisplay(m_index)));
}

// Qt emits the action after moving sliderPosition() but before committing it to value(). The
// handler therefore sees both the proposed and the old position, and a position set here is the
// one Qt commits on return.
void CNativeEffectParamControls::OnSliderAction(int action) {
    ESliderAction kind = ESliderAction::ThumbTrack;
    switch (action) {
        // The kinds are named as for a scroll bar: up and top lead towards the minimum, down and
        // bottom towards the maximum.
        case QAbstractSlider::SliderSingleStepSub:
            kind = ESliderAction::LineUp;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            kind = ESliderAction::LineDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            kind = ESliderAction::PageUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            kind = ESliderAction::PageDown;
            break;
        case QAbstractSlider::SliderToMinimum:
            kind = ESliderAction::Top;
            break;
        case QAbstractSlider::SliderToMaximum:
            kind = ESliderAction::Bottom;
            break;
        case QAbstractSlider::SliderMove:
            kind = ESliderAction::ThumbTrack;
            break;
        default:
            return;
    }
    // Qt has already moved the thumb for the action; the row's own rule decides where it ends.
    const int position = SliderPositionAfter(kind, m_slider->sliderPosition(), m_slider->value());
    // A negative result means that this action passes nothing on to the effect.
    if (position < 0)
        return;
    m_slider->setSliderPosition(position);
    m_value->setText(Text(MoveParamSlider(m_effect, m_index, position)));
}

CNativeEffectParamsPanel::CNativeEffectParamsPanel(CVstPlugin* plugin, QScrollBar& scrollBar, QWidget* parent)
    : QFrame(parent), m_plugin(plugin), m_scrollBar(scrollBar) {
    setObjectName(QStringLiteral("2108"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
}

// A missing plug-in, a missing effect and a negative count all read as 0. Layout goes through
// m_plugin unchecked when it adds a row, so a count of 0 must lead to no rows.
int CNativeEffectParamsPanel::ParameterCount() const {
    const vst::TEffect* effect = m_plugin ? m_plugin->Effect().Effect() : nullptr;
    return effect ? std::max(0, effect->numParams) : 0;
}

void CNativeEffectParamsPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Layout();
}

// The value is taken as it is; keeping it in range is up to the caller, which gets it from
// ScrolledFirstParameter.
void CNativeEffectParamsPanel::SetFirstParameter(int first) {
    m_first = first;
    Layout();
}

// Runs on every resize and scroll. Rows belong to places in the panel, not to parameters: with
// m_first at 5 and three rows shown, they are bound to parameters 5, 6 and 7, and scrolling only
// rebinds them.
void CNativeEffectParamsPanel::Layout() {
    const int count = ParameterCount();
    const QRect inside = contentsRect();
    const int shown = ParamRowsShown(inside.height(), m_first, count);
    for (int row = 0; row < shown; ++row) {
        if (row >= static_cast<int>(m_rows.size())) {
            auto* controls = new CNativeEffectParamControls(m_plugin->Effect(), kFirstRowId + kIdsPerRow * row, this);
            controls->setFont(font());
            m_rows.push_back(controls);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            controls->show();
        }
        CNativeEffectParamControls& controls = *m_rows[static_cast<std::size_t>(row)];
        const QRect place(inside.left(), inside.top() + row * kParamRowHeight, inside.width(), kParamRowHeight);
        if (controls.geometry() != place)
            controls.setGeometry(place);
    }
    // Surplus rows go from the end, so the remaining ones keep their index and ids. Each pointer
    // leaves m_rows with its widget, as SetParameterValue walks that list.
    while (static_cast<int>(m_rows.size()) > shown) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    for (int row = 0; row < shown; ++row) {
        m_rows[static_cast<std::size_t>(row)]->SetParameter(m_first + row);
        m_rows[static_cast<std::size_t>(row)]->Refresh();
    }
    if (count > 0) {
        const QSignalBlocker quiet(&m_scrollBar);
        m_scrollBar.setPageStep(std::max(1, shown));
        // The range comes before the value because Qt limits a value to the current range. With 20
        // parameters and 8 rows shown, the first parameter runs from 0 to 12.
        m_scrollBar.setRange(0, std::max(0, count - shown));
        m_scrollBar.setValue(m_first);
    }
}

// A parameter scrolled out of view matches no row and needs no work, since Layout reads it from
// the effect when it comes into view.
void CNativeEffectParamsPanel::SetParameterValue(int index, float value) {
    for (CNativeEffectParamControls* row : m_rows) {
        if (row->Parameter() == index)
            row->SetParameterValue(value);
    }
}

CNativeEffectParamsDialog::CNativeEffectParamsDialog(CVstPlugin* plugin, CVstWndListener& listener, QWidget* owner)
    : QDialog(owner), m_listener(listener) {
    setModal(false);
    setWindowTitle(QStringLiteral("Effect parameters"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* lines = new QHBoxLayout;
    m_pluginLine = new QLabel(QStringLiteral("Plugin:"));
    m_manufacturerLine = new QLabel(QStringLiteral("Manufacturer:"));
    if (plugin) {
        m_pluginLine->setText(m_pluginLine->text() + ' ' + Text(plugin->Effect().GetProductString()));
        m_manufacturerLine->setText(m_manufacturerLine->text() + ' ' + Text(plugin->Effect().GetVendorString()));
    }
    // The two lines share the width half and half.
    lines->addWidget(m_pluginLine, 1);
    lines->addWidget(m_manufacturerLine, 1);
    layout->addLayout(lines);
    auto* body = new QHBoxLayout;
    m_scrollBar = new QScrollBar(Qt::Vertical);
    // Without parameters Layout leaves the bar alone, so this empty range then stays in force.
    m_scrollBar->setRange(0, 0);
    m_panel = new CNativeEffectParamsPanel(plugin, *m_scrollBar, this);
    m_panel->setMinimumHeight(kMinimumPanelHeight);
    body->addWidget(m_panel, 1);
    body->addWidget(m_scrollBar);
    layout->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Both buttons only close the window; slider moves are handed on as they happen, so neither
    // button applies or restores anything.
    connect(ok, &QPushButton::clicked, this, [this] { close(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, [this](int action) { OnScrollAction(action); });
    resize(480, 8 * kParamRowHeight + 80);
}

void CNativeEffectParamsDialog::OnScrollAction(int action) {
    EParamScroll kind = EParamScroll::Thumb;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            kind = EParamScroll::LineUp;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            kind = EParamScroll::LineDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            kind = EParamScroll::PageUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            kind = EParamScroll::PageDown;
            break;
        case QAbstractSlider::SliderToMinimum:
            kind = EParamScroll::Top;
            break;
        case QAbstractSlider::SliderToMaximum:
            kind = EParamScroll::Bottom;
            break;
        case QAbstractSlider::SliderMove:
            kind = EParamScroll::Thumb;
            break;
        default:
            return;
    }
    const int page = static_cast<int>(m_panel->Rows().size());
    const int first = ScrolledFirstParameter(kind, m_panel->FirstParameter(), page, m_panel->ParameterCount(),
                                             m_scrollBar->sliderPosition());
    // The thumb is set even when the first parameter stays the same, which replaces the position
    // Qt had proposed; the rows are laid out again only on a real change.
    m_scrollBar->setSliderPosition(first);
    if (first != m_panel->FirstParameter())
        m_panel->SetFirstParameter(first);
}

// The close is refused and the window merely hidden, so the dialog object outlives it. The
// listener is told last, and no member is used after that call.
void CNativeEffectParamsDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    m_listener.OnVstWindowClosed();
}

}  // namespace corv
