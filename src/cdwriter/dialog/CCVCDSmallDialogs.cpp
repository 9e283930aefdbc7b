// The CD writer's track list control and small dialogs.

#include "cdwriter/dialog/CCVCDSmallDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "cdwriter/CdWriterTexts.h"

namespace corv::cdwriter {

namespace {

// Provides the track list control, which paints its own cell texts, and the small modal dialogs
// for messages, track properties and write speed. A delegate passes each cell to
// CMyListCtrl::DrawItem, which lets the style draw everything but the text and then adds the text,
// shortened where needed. The dialogs hold no link to the session: they get their texts, track or
// search callback from the caller. The speed dialog keeps its result in m_speed, which follows the
// combo box through a signal, even while the combo is being refilled.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Draws a cell's text on one line, shortened with "..." when it does not fit: column 0 with an offset of 4 pixels
// and 2 pixels in from each side, the others with 12 and 6; a shortened text is left-aligned.
class CEllipsisDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Passes on both options: the copy that initStyleOption fills with the cell's text, font and
    // alignment, and the original, from which DrawItem takes the selected state.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        CMyListCtrl::DrawItem(painter, option, index, item);
    }
};

}  // namespace

void CMyListCtrl::DrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QStyleOptionViewItem& cell) {
    QStyleOptionViewItem item = cell;
    const QString text = item.text;
    // With the text removed, the style draws just the background, selection and focus. Left in,
    // the text would appear twice, once from the style and once from drawText below.
    item.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    const bool first = index.column() == 0;
    // The offset is twice the inset, which is the width the text rectangle loses below: a cell 100
    // pixels wide leaves 96 for the text in column 0 and 88 in the others.
    const int offset = first ? 4 : 12;
    const int inset = first ? 2 : 6;
    const QFontMetrics metrics(item.font);
    // Widths are measured in the cell's own font, the one the text is to fit in. The lambda's
    // reference to metrics is needed only during this call.
    const std::string shortened = ShortenWithEllipsis(
        text.toStdString(), item.rect.width(), offset,
        [&metrics](const std::string& s) { return metrics.horizontalAdvance(QString::fromStdString(s)); });
    Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeft;
    // The item's own alignment counts only when the text was not shortened and the column is not
    // the first. A duration that fits therefore stays right-aligned, as FillRows set it.
    if (shortened == text.toStdString() && !first)
        alignment = Qt::AlignVCenter | (item.displayAlignment & Qt::AlignHorizontal_Mask);
    // The view uses the same painter for the following cells, so the pen set here must not outlast
    // this one.
    painter->save();
    painter->setPen(
        item.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(item.rect.adjusted(inset, 0, -inset, 0), static_cast<int>(alignment) | Qt::TextSingleLine,
                      QString::fromStdString(shortened));
    painter->restore();
}

CMyListCtrl::CMyListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("trackList"));
    setColumnCount(3);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate; making the list its parent gets it deleted
    // with the list.
    setItemDelegate(new CEllipsisDelegate(this));
    // The last column would otherwise stretch by default and compete with column 1, which is to
    // take the spare width.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
}

// Creates the buttons of both variants and lets OnInitDialog hide those that do not apply. OK and
// Continue both have an accepting role, so one connection to accept() serves them both.
CCVCDMsgDlg::CCVCDMsgDlg(QWidget* parent, const QString& text, bool question, bool withCheckBox) : QDialog(parent) {
    setObjectName(QStringLiteral("CCVCDMsgDlg"));
    setWindowTitle(Q(CdText(question ? kTxtQuestion : kTxtExclamation)));
    auto* icon = new QLabel(this);
    icon->setPixmap(
        style()->standardIcon(question ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxWarning).pixmap(32));
    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("message"));
    m_check = new QCheckBox(Q(CdText(kTxtDontShowAgain)), this);
    m_check->setObjectName(QStringLiteral("dontShowAgain"));
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_continue = buttons->addButton(Q(CdText(kTxtContinue)), QDialogButtonBox::AcceptRole);
    m_continue->setObjectName(QStringLiteral("continue"));
    m_cancel = buttons->addButton(Q(CdText(kTxtCancel)), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Must come after the check box and the three buttons exist, since it uses their pointers
    // unchecked.
    OnInitDialog(question, withCheckBox);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(message, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_check);
    layout->addWidget(buttons);
}

// A question shows Continue and Cancel, a notice shows OK alone. Escape still rejects a notice,
// even though it has no Cancel button.
void CCVCDMsgDlg::OnInitDialog(bool question, bool withCheckBox) {
    m_check->setVisible(withCheckBox);
    m_ok->setVisible(!question);
    m_continue->setVisible(question);
    m_cancel->setVisible(question);
}

bool CCVCDMsgDlg::DontShowAgain() const {
    return m_check->isVisible() && m_check->isChecked();
}

// Has no buttons because the window's constructor shows and hides it itself.
CCVCDInitializingDlg::CCVCDInitializingDlg(QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q(CdText(kTxtInitializing)), this));
    layout->addWidget(new QLabel(Q(CdText(kTxtPleaseWait)), this));
}

// Labels go through UiText, while values are shown as they are. The values are copied into the
// labels, so the page description may be gone once the constructor returns.
CCVCDPropPage::CCVCDPropPage(QWidget* parent, const SPropertyPage& page) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    for (const auto& [label, value] : page.rows) {
        auto* shown = new QLabel(QString::fromStdString(value), this);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(Q(UiText(label)), shown);
    }
}

CCVCDPropertiesDlg::CCVCDPropertiesDlg(QWidget* parent, const CCVCDTrackItem& item) : QDialog(parent) {
    setObjectName(QStringLiteral("CCVCDPropertiesDlg"));
    setWindowTitle(Q(CdText(kTxtProperties)));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pages"));
    for (const SPropertyPage& page : PropertyPages(item)) {
        // Stays null for a kind without a case below, and addTab would then be given no page, so a
        // new EPropertyPage value needs its own case.
        QWidget* widget = nullptr;
        switch (page.kind) {
            case EPropertyPage::File:
                widget = new CCVCDPropFile(tabs, page);
                break;
            case EPropertyPage::Wave:
                widget = new CCVCDPropBasicWav(tabs, page);
                break;
            case EPropertyPage::Info:
                widget = new CCVCDPropAdvWav(tabs, page);
                break;
        }
        tabs->addTab(widget, QString::fromStdString(page.caption));
    }
    // Nothing can be changed: OK alone closes the sheet.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

// Blocks until the sheet is closed. The track is read only while the sheet is being constructed,
// so it is not needed any more while exec() runs its event loop.
void CCVCDPropertiesDlg::Run(QWidget* parent, const CCVCDTrackItem& item) {
    CCVCDPropertiesDlg sheet(parent, item);
    sheet.exec();
}

CCVCDSpeedDlg::CCVCDSpeedDlg(QWidget* parent, int speed, TFindOptimals findOptimals)
    : QDialog(parent), m_speed(speed), m_findOptimals(std::move(findOptimals)) {
    setObjectName(QStringLiteral("CCVCDSpeedDlg"));
    setWindowTitle(Q(CdText(kTxtSpeedCaption)));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("speeds"));
    auto* optimals = new QPushButton(Q(UiText("Optimals")), this);
    optimals->setObjectName(QStringLiteral("optimals"));
    auto* all = new QPushButton(Q(UiText("All")), this);
    all->setObjectName(QStringLiteral("all"));
    m_progress = new QProgressBar(this);
    // Covers the same speeds as FillAllSpeeds, 1 to 50, so a tested speed can serve directly as
    // the bar's value.
    m_progress->setRange(1, 50);
    m_progress->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(optimals, &QPushButton::clicked, this, [this] { OnOptimals(); });
    connect(all, &QPushButton::clicked, this, [this] { FillAllSpeeds(); });
    // Connected before the first fill, so m_speed follows from the start. Row -1 is what clear()
    // reports; ignoring it keeps the last speed.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (row >= 0)
            m_speed = m_combo->itemData(row).toInt();
    });
    auto* form = new QFormLayout;
    form->addRow(Q(UiText("Selected speed:")), m_combo);
    auto* row = new QHBoxLayout;
    row->addWidget(optimals);
    row->addWidget(all);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    FillAllSpeeds();
}

// The selection is passed by value for a reason: adding the first item makes it current, and the
// handler then overwrites m_speed. With 16 selected out of 1 to 50, m_speed drops to 1 during the
// loop, row becomes 15, and setCurrentIndex brings m_speed back to 16. A speed that is not in the
// list selects the first row; an empty list leaves m_speed unchanged.
void CCVCDSpeedDlg::Fill(const std::vector<int>& speeds, int selected) {
    const int keep = selected;
    m_combo->clear();
    int row = 0;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        m_combo->addItem(QStringLiteral("%1x").arg(speeds[i]), speeds[i]);
        if (speeds[i] == keep)
            row = static_cast<int>(i);
    }
    m_combo->setCurrentIndex(row);
}

void CCVCDSpeedDlg::FillAllSpeeds() {
    std::vector<int> speeds;
    for (int s = 1; s <= 50; ++s)
        speeds.push_back(s);
    Fill(speeds, m_speed);
}

void CCVCDSpeedDlg::OnOptimals() {
    // The search runs inside this call. Disabling the dialog keeps its buttons from starting a
    // second search or closing it if events are processed meanwhile.
    setEnabled(false);
    m_progress->show();
    const std::vector<int> speeds = m_findOptimals([this](int s) { m_progress->setValue(s); });
    // After the test the fastest speed the drive kept is chosen.
    Fill(speeds, speeds.empty() ? 0 : speeds.back());
    m_progress->hide();
    setEnabled(true);
}

}  // namespace corv::cdwriter
