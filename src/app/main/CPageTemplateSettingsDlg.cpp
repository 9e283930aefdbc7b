/*
 * Lets the user edit a page's size and margins as numbers or by dragging in a preview, with
 * CPageTemplateSettings holding the values. An edit of a number, paper kind or orientation, or a
 * drag, goes to that model at once, and the other controls and the preview are then updated from
 * it. m_writing is set while code writes to the controls; handlers that see it return, which stops
 * one update from starting another. Only the name waits for OK.
 */
#include "app/main/CPageTemplateSettingsDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>

#include <algorithm>

namespace corv {
namespace {

using S = CPageTemplateSettings;

// SizeFDiagCursor points from top left to bottom right, SizeBDiagCursor from top right to bottom
// left. Any other value gives the plain arrow.
Qt::CursorShape CursorShape(S::ECursor cursor) {
    switch (cursor) {
        case S::ECursor::NorthSouth:
            return Qt::SizeVerCursor;
        case S::ECursor::WestEast:
            return Qt::SizeHorCursor;
        case S::ECursor::NorthWestSouthEast:
            return Qt::SizeFDiagCursor;
        case S::ECursor::NorthEastSouthWest:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// Both tables are indexed by S::EField, so their order must match that enum.
const char* const kFieldCaptions[S::kFieldCount] = {"&Width", "&Height", "&Top", "&Bottom", "&Left", "&Right"};
const char* const kFieldNames[S::kFieldCount] = {"width", "height", "top", "bottom", "left", "right"};

}  // namespace

CPagePreviewWnd::CPagePreviewWnd(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is down, and the cursor could not
    // change as the mouse passes over a margin.
    setMouseTracking(true);
    setMinimumSize(160, 200);
}

// Keeps its own copy of the page for painting, so it must be called again after each change of the
// model.
void CPagePreviewWnd::SetPage(std::int32_t width, std::int32_t height, const TPageMargins& margins, bool erase) {
    m_width = width;
    m_height = height;
    m_margins = margins;
    m_erase = erase;
    update();
}

// The editor is not owned and must outlive its use here; with a null one the mouse does nothing.
// `changed` runs after each drag step and may be empty.
void CPagePreviewWnd::Attach(CPageTemplateSettings* editor, std::function<void()> changed) {
    m_editor = editor;
    m_changed = std::move(changed);
}

void CPagePreviewWnd::paintEvent(QPaintEvent*) {
    // Drawn into a bitmap first, then copied, so the page doesn't flicker while a margin is dragged.
    QPixmap buffer(size());
    buffer.fill(palette().color(QPalette::Button));
    // A page without a positive size leaves just the background, which also keeps the scale from
    // dividing by zero.
    if (m_width > 0 && m_height > 0) {
        QPainter p(&buffer);
        // The smaller ratio makes the whole page fit, and 0.95 leaves a border. A page of 800 by
        // 1600 units in a 400 by 400 widget has ratios 0.5 and 0.25, so the scale is 0.2375 and
        // the page is 190 by 380 pixels, placed at (105, 10).
        const double scale =
            0.95 * std::min(static_cast<double>(height()) / m_height, static_cast<double>(width()) / m_width);
        const int w = static_cast<int>(m_width * scale);
        const int h = static_cast<int>(m_height * scale);
        const QRect page((width() - w) / 2, (height() - h) / 2, w, h);
        const QColor shadow = palette().color(QPalette::Dark);
        if (m_erase)
            p.fillRect(page.translated(4, 4), shadow);
        p.fillRect(page, Qt::white);
        p.setPen(Qt::black);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, so it is shrunk by one to keep the outline on the page.
        p.drawRect(page.adjusted(0, 0, -1, -1));
        p.setPen(shadow);
        // A margin that is negative or larger than the page is drawn on the page's edge instead of
        // outside it.
        const auto x = [&](std::int64_t units) {
            return std::clamp(page.left() + static_cast<int>(units * scale), page.left(), page.right());
        };
        const auto y = [&](std::int64_t units) {
            return std::clamp(page.top() + static_cast<int>(units * scale), page.top(), page.bottom());
        };
        p.drawLine(x(m_margins.left), page.top(), x(m_margins.left), page.bottom());
        // The subtraction is done in 64 bits so that extreme margins cannot overflow. In the
        // example above a right margin of 100 gives 700 units, or 166 pixels, and the line stands
        // at x = 271.
        p.drawLine(x(static_cast<std::int64_t>(m_width) - m_margins.right), page.top(),
                   x(static_cast<std::int64_t>(m_width) - m_margins.right), page.bottom());
        p.drawLine(page.left(), y(m_margins.top), page.right(), y(m_margins.top));
        p.drawLine(page.left(), y(static_cast<std::int64_t>(m_height) - m_margins.bottom), page.right(),
                   y(static_cast<std::int64_t>(m_height) - m_margins.bottom));
    }
    // The painter on the buffer has ended with its block, so the bitmap is finished before it is
    // copied.
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CPagePreviewWnd::mouseMoveEvent(QMouseEvent* event) {
    if (!m_editor)
        return;
    const QPoint at = event->position().toPoint();
    // With the left button up, the move only looks for something to grab and shows the matching
    // cursor.
    if (!(event->buttons() & Qt::LeftButton)) {
        if (rect().contains(at)) {
            m_dragState = m_editor->HitTest(at.x(), at.y(), width(), height());
            setCursor(CursorShape(S::CursorFor(m_dragState)));
        }
        return;
    }
    // Qt keeps sending moves to the pressed widget after the mouse has left it; those are ignored,
    // so the margin stays at its last position inside.
    if (m_captured && m_dragState != 0 && rect().contains(at)) {
        m_editor->DragTo(m_dragState, at.x(), at.y(), width(), height());
        if (m_changed)
            m_changed();
    }
}

void CPagePreviewWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_editor) {
        const QPoint at = event->position().toPoint();
        // The spot is tested again at the press, as the last hover result may belong to another
        // point. State 0 means nothing was hit, and then no drag starts.
        m_dragState = m_editor->HitTest(at.x(), at.y(), width(), height());
        m_captured = m_dragState != 0;
    }
}

void CPagePreviewWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_captured)
        return;
    m_captured = false;
    // After a release outside no hover move arrives to correct the cursor, so state and cursor are
    // reset here. Inside, the next move does it.
    if (!rect().contains(event->position().toPoint())) {
        m_dragState = 0;
        setCursor(Qt::ArrowCursor);
    }
}

CPageTemplateSettingsDlg::CPageTemplateSettingsDlg(CPageTemplateSettings& model, QWidget* parent)
    : CDialog(parent),
      m_model(model),
      m_name(new QLineEdit),
      m_paper(new QComboBox),
      m_orientation(new QComboBox),
      m_preview(new CPagePreviewWnd) {
    setWindowTitle(QStringLiteral("Page Setup"));
    m_name->setObjectName(QStringLiteral("name"));
    m_paper->setObjectName(QStringLiteral("paper"));
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_preview->setObjectName(QStringLiteral("preview"));
    // Item index = paper kind, = orientation.
    m_paper->addItems({QStringLiteral("Letter (8.5 \u00d7 11 in.)"), QStringLiteral("A4 (210 \u00d7 297 mm)"),
                       QStringLiteral("Legal (8.5 \u00d7 14 in.)"), QStringLiteral("Custom")});
    m_orientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name"), m_name);
    form->addRow(QStringLiteral("&Paper"), m_paper);
    form->addRow(QStringLiteral("&Orientation"), m_orientation);
    // Each field is a line edit that shows the text beside a spin box cut down to its arrows. The
    // two are linked only through the model.
    for (int f = 0; f < S::kFieldCount; ++f) {
        auto* edit = new QLineEdit;
        auto* spin = new QSpinBox;
        auto* unit = new QLabel;
        edit->setObjectName(QString::fromLatin1(kFieldNames[f]));
        spin->setObjectName(QString::fromLatin1(kFieldNames[f]) + QStringLiteral("Spin"));
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        spin->setMaximumWidth(20);
        spin->setRange(-1000000, 1000000);  // the dialog keeps the position itself
        m_edits[static_cast<std::size_t>(f)] = edit;
        m_spins[static_cast<std::size_t>(f)] = spin;
        m_units[static_cast<std::size_t>(f)] = unit;
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(spin);
        row->addWidget(unit);
        form->addRow(QString::fromLatin1(kFieldCaptions[f]), row);

        const auto field = static_cast<S::EField>(f);
        // textEdited fires for the user's typing, not for setText. The edit is not rewritten here,
        // so the text and caret stay as they are while typing; only the spin box follows.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            if (m_writing)
                return;
            m_model.OnFieldTyped(field, text.toStdString());
            // setValue emits valueChanged, which would otherwise reach the model as an arrow
            // click.
            m_writing = true;
            m_spins[static_cast<std::size_t>(field)]->setValue(m_model.SpinPosition(field));
            m_writing = false;
            Repaint(false);
        });
        connect(spin, &QSpinBox::valueChanged, this, [this, field](int value) {
            if (m_writing)
                return;
            // The spin's own change is undone; the dialog moves the position itself when it stays in range.
            m_model.OnSpin(field, value - m_model.SpinPosition(field));
            ShowValues();
            Repaint(false);
        });
    }
    auto* columns = new QHBoxLayout;
    columns->addLayout(form);
    columns->addWidget(m_preview, 1);
    auto* outer = new QFormLayout(this);
    outer->addRow(columns);
    AddOkCancelRow(*outer);

    // A new paper kind can change the size, the unit and which fields are editable, so the whole
    // form is refreshed and not only the numbers.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_writing)
            return;
        m_model.OnPaperChanged(index);
        Repaint(true);
        Refresh();
    });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_writing)
            return;
        m_model.OnOrientationChanged(index);
        Repaint(true);
        Refresh();
    });
    // While the user drags in the preview, the number fields follow each step.
    m_preview->Attach(&m_model, [this] {
        ShowValues();
        Repaint(false);
    });
}

// Clears m_writing at its end even if it was set before, so a caller that needs the guard must set
// it again afterwards, as Refresh does.
void CPageTemplateSettingsDlg::ShowValues() {
    m_writing = true;
    for (int f = 0; f < S::kFieldCount; ++f) {
        const auto field = static_cast<S::EField>(f);
        m_edits[static_cast<std::size_t>(f)]->setText(QString::fromStdString(m_model.FieldText(field)));
        m_spins[static_cast<std::size_t>(f)]->setValue(m_model.SpinPosition(field));
    }
    m_writing = false;
}

void CPageTemplateSettingsDlg::Refresh() {
    ShowValues();
    m_writing = true;
    const CPageTemplate& layout = m_model.Layout();
    // A paper kind outside the list is shown as its nearest end, Letter or Custom.
    m_paper->setCurrentIndex(std::clamp(layout.GetPaperKind(), kPaperLetter, kPaperCustom));
    m_orientation->setCurrentIndex(layout.GetOrientation() == kLandscape ? 1 : 0);
    m_writing = false;
    for (int f = 0; f < S::kFieldCount; ++f) {
        // Width and height are locked unless the model lets the size be edited; the four margins
        // stay open for every paper.
        const bool size = f == S::kWidth || f == S::kHeight;
        m_edits[static_cast<std::size_t>(f)]->setEnabled(!size || m_model.SizeEditable());
        m_spins[static_cast<std::size_t>(f)]->setEnabled(!size || m_model.SizeEditable());
        m_units[static_cast<std::size_t>(f)]->setText(QString::fromStdString(m_model.UnitName()));
    }
}

void CPageTemplateSettingsDlg::Repaint(bool erase) {
    const CPageTemplate& layout = m_model.Layout();
    m_preview->SetPage(layout.GetWidth(), layout.GetHeight(), layout.GetMargins(), erase);
}

// Only the name is exchanged when saving, because the other values reached the model as they were
// edited. When loading, the form and the preview are filled from the model.
void CPageTemplateSettingsDlg::DoDataExchange(CDataExchange& exchange) {
    exchange.Text(m_name, m_model.NameText());
    if (!exchange.IsSaving()) {
        Refresh();
        Repaint(true);
    }
}

void CPageTemplateSettingsDlg::accept() {
    // A failed save leaves the dialog open. Otherwise the name is in the model before OnOk runs.
    if (!UpdateData(true))
        return;
    m_model.OnOk();
    QDialog::accept();
}

}  // namespace corv
