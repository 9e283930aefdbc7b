/*
 * Builds the dialogs of scanning and runs the choice of a scanner. Most dialogs end through
 * buttons that each carry their own result number, which the caller gets from exec(); the source
 * list uses plain accept and reject and is asked for the chosen name afterwards. Choosing a
 * scanner goes from the optional advice to listing the sources, then to the list dialog, and ends
 * by storing the default source.
 */
#include "app/main/ScanDialogs.h"

#include "imaging/CScanDriver.h"
#include "properties/IPropertiesOwner.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace corv {
namespace {

// A button that ends the dialog with `result`.
QPushButton* EndButton(QDialog& dialog, QBoxLayout& layout, const char* text, int result) {
    auto* button = new QPushButton(QString::fromUtf8(text));
    // The number given to done() is what exec() returns. Closing the window or pressing Escape
    // gives 0 instead, so callers should test for the results they want and treat the rest as
    // cancelled.
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, result] { dialog.done(result); });
    layout.addWidget(button);
    return button;
}

}  // namespace

CSelectScannerDlg::CSelectScannerDlg(QWidget* parent)
    : QDialog(parent), m_never(new QCheckBox(QStringLiteral("Never show this again"))) {
    setWindowTitle(QStringLiteral("Select Scanner"));
    auto* layout = new QVBoxLayout(this);
    auto* advice = new QLabel(QStringLiteral(
        "Choose the scanner to scan your music with. Corvanelle scans through the scanner's own driver, so "
        "that driver must be installed and the scanner connected and switched on."));
    advice->setWordWrap(true);
    layout->addWidget(advice);
    layout->addWidget(m_never);
    auto* buttons = new QHBoxLayout;
    EndButton(*this, *buttons, "Select Scanner", 1)->setDefault(true);
    EndButton(*this, *buttons, "Cancel", 2);
    // The buttons get the dialog as their parent here, when their layout joins the dialog's own.
    layout->addLayout(buttons);
}

// Can still be asked after exec() has returned, as long as the dialog object lives.
bool CSelectScannerDlg::NeverShowAgain() const {
    return m_never->isChecked();
}

// Row i of the list belongs to m_names[i]. Both are filled in the same pass, so the list must not
// be sorted or filtered without the names.
CScanSourceDlg::CScanSourceDlg(const std::vector<CScanSource>& sources, const std::string& current, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget) {
    setWindowTitle(QStringLiteral("Select Source"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sources:")));
    layout->addWidget(m_list);
    for (const CScanSource& source : sources) {
        // Vendor "V", model "M" and name "n" read "V M (n)"; without a vendor the text is "M (n)".
        std::string text = source.vendor.empty() ? source.model : source.vendor + " " + source.model;
        text += " (" + source.name + ")";
        m_list->addItem(QString::fromStdString(text));
        m_names.push_back(source.name);
        // The row just added is the last one, hence count() - 1. If several sources had the
        // current name, the last would stay selected.
        if (source.name == current)
            m_list->setCurrentRow(m_list->count() - 1);
    }
    // When the current source is not in the list, the first row is selected, so Select has
    // something to return.
    if (m_list->currentRow() < 0 && m_list->count() > 0)
        m_list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Select"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// With an empty list the current row is -1 and the result is an empty string, which
// SelectScanSourceFor treats like a cancelled choice.
std::string CScanSourceDlg::Chosen() const {
    const int row = m_list->currentRow();
    return row >= 0 && row < static_cast<int>(m_names.size()) ? m_names[static_cast<std::size_t>(row)] : std::string();
}

// The result is kSelectDriver, kScanBlackAndWhite or 2; the dialog itself neither changes the
// driver nor scans.
CScanBlankPageDlg::CScanBlankPageDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("No image detected"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral(
        "Corvanelle did not detect an image. Check that your music is placed properly in your scanner. If so, "
        "choose one of the following options:"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    EndButton(*this, *buttons, "Select driver", kSelectDriver);
    EndButton(*this, *buttons, "Scan in B/W", kScanBlackAndWhite);
    EndButton(*this, *buttons, "Cancel", 2);
    layout->addLayout(buttons);
}

// The number of scanned pages is fixed at construction, so each further page needs a new dialog.
CScanNextPage::CScanNextPage(int scanned, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Scan"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Place next page into scanner.")));
    auto* count = new QLabel(QString::number(scanned));
    // The object name lets the label be looked up with findChild.
    count->setObjectName(QStringLiteral("scanned"));
    layout->addWidget(count);
    auto* buttons = new QHBoxLayout;
    EndButton(*this, *buttons, "Next Page", kNextPage)->setDefault(true);
    EndButton(*this, *buttons, "Finish", kFinish);
    EndButton(*this, *buttons, "Cancel", 2);
    layout->addLayout(buttons);
}

// The buttons go straight into the vertical layout and so stand one above the other. kScanNext can
// only be returned when offerNextPage is true.
CPostScanDlg::CPostScanDlg(bool offerNextPage, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Scan"));
    auto* layout = new QVBoxLayout(this);
    EndButton(*this, *layout, "Save As and Begin Recognition", kRecognize)->setDefault(true);
    EndButton(*this, *layout, "Open Pages in Image Editor", kOpenInEditor);
    if (offerNextPage)
        EndButton(*this, *layout, "Scan &Next Page", kScanNext);
    EndButton(*this, *layout, "Cancel", 2);
}

bool SelectScanSourceFor(QWidget* parent) {
    CScanSession session;
    const std::vector<CScanSource> sources = session.ListSources();
    // The session is closed before any window opens, so it is not held while the user decides; the
    // sources are already in the local vector.
    session.CloseScanSession();
    if (sources.empty()) {
        QMessageBox::warning(parent, QStringLiteral("Select Scanner"),
                             QStringLiteral("No scanner was found. Check that it is connected and switched on."));
        return false;
    }
    CScanSourceDlg dialog(sources, DefaultScanSource(), parent);
    // The default source stays unchanged unless a name was really chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().empty())
        return false;
    SetDefaultScanSource(dialog.Chosen());
    return true;
}

void SelectScanner(IPropertiesOwner& properties, QWidget* parent) {
    if (properties.GetSettingBool(kSettingScannerAdvice)) {
        CSelectScannerDlg advice(parent);
        // Leaving here skips the line below, so a tick in "Never show this again" is dropped when
        // the advice is cancelled.
        if (advice.exec() != 1)
            return;
        // The setting means "show the advice", the opposite of the check box: a ticked box stores
        // false.
        properties.SetSettingBool(kSettingScannerAdvice, !advice.NeverShowAgain());
    }
    // Stored before the scanner is chosen, so the depth is reset even if the user then cancels the
    // list.
    properties.SetSettingInt(kSettingScanBits, 8);
    SelectScanSourceFor(parent);
}

}  // namespace corv
