/*
 * Shows the windows around a PDF to TIFF conversion that runs on the same thread. The converter
 * asks about an existing TIFF, opens the notice, reports after pages are done and finally hides
 * the notice. Cancel only sets a flag in the notice; the next page report handles the waiting
 * click and passes the flag back as its result, so stopping is up to the converter.
 */
#include "app/main/PdfConversionDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/IDialogScript.h"

namespace corv {

CPDFtoTIFFDlg::CPDFtoTIFFDlg(const std::filesystem::path& pdf, const std::filesystem::path& tiff, QWidget* parent)
    : QDialog(parent), m_progress(new QProgressBar) {
    setWindowTitle(QStringLiteral("PDF to Tiff conversion"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Corvanelle is converting to TIFF the PDF file:")));
    auto* pdfPath = new QLineEdit(QString::fromStdString(pdf.string()));
    pdfPath->setReadOnly(true);
    layout->addWidget(pdfPath);
    layout->addWidget(new QLabel(QStringLiteral("Converted file will be saved as ")));
    auto* tiffPath = new QLineEdit(QString::fromStdString(tiff.string()));
    tiffPath->setReadOnly(true);
    layout->addWidget(tiffPath);
    layout->addWidget(new QLabel(QStringLiteral("Please wait...")));
    m_progress->setFormat(QStringLiteral("%v / %m"));
    // Adding the bar to the layout makes the dialog its parent, which then deletes it; m_progress
    // is a plain pointer to it.
    layout->addWidget(m_progress);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    layout->addWidget(cancel);
    // The notice is opened with show(), which does not block. Being modal, it keeps the user out
    // of the other windows while events are processed between pages.
    setModal(true);
}

// The range goes first because QProgressBar ignores a value outside its current range: page 120 of
// 150 would be lost against the default 0 to 100. A count of 0 becomes 1, since a range of 0 to 0
// would show a busy indicator instead of progress.
void CPDFtoTIFFDlg::ShowPages(int done, int count) {
    m_progress->setRange(0, std::max(count, 1));
    m_progress->setValue(done);
}

CPdfToTiffFileExistDlg::CPdfToTiffFileExistDlg(const std::filesystem::path& tiff, QWidget* parent)
    : QDialog(parent), m_reuse(new QRadioButton(QStringLiteral("Don't convert PDF, just use this file."))) {
    setWindowTitle(QStringLiteral("PDF to Tiff conversion"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("File already exists:")));
    auto* path = new QLineEdit(QString::fromStdString(tiff.string()));
    path->setReadOnly(true);
    layout->addWidget(path);
    layout->addWidget(new QLabel(QStringLiteral("It seems to be previously converted version of this pdf.")));
    auto* again = new QRadioButton(QStringLiteral("Delete this file and convert PDF again."));
    // Converting again is the default. The two radio buttons end up with the same parent and so
    // exclude each other, which is why Choice() needs to look at m_reuse only.
    again->setChecked(true);
    layout->addWidget(again);
    layout->addWidget(m_reuse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int CPdfToTiffFileExistDlg::Choice() const {
    return m_reuse->isChecked() ? 1 : 0;
}

CPdfConversionDialogs::CPdfConversionDialogs(QWidget* parent, IDialogScript* script)
    : m_parent(parent), m_script(script) {}

CPdfConversionDialogs::~CPdfConversionDialogs() = default;

ExistingTiffChoice CPdfConversionDialogs::AskExistingTiff(const std::filesystem::path& tiff) {
    // The script is only tested for presence; with one, no window opens.
    if (m_script)
        return ExistingTiffChoice::ConvertAgain;
    CPdfToTiffFileExistDlg dialog(tiff, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return ExistingTiffChoice::Cancel;
    return dialog.Choice() == 1 ? ExistingTiffChoice::UseExisting : ExistingTiffChoice::ConvertAgain;
}

void CPdfConversionDialogs::ShowProgress(const std::filesystem::path& pdf, const std::filesystem::path& tiff) {
    // -1 means that no page has been reported for this conversion yet.
    m_pagesShown = -1;
    m_notice = std::make_unique<CPDFtoTIFFDlg>(pdf, tiff, m_parent);
    m_notice->show();
    // Lets the notice be drawn before the conversion occupies the thread.
    QApplication::processEvents();
}

// The page count is kept even without a notice, and the answer is then true: nobody can have
// cancelled.
bool CPdfConversionDialogs::ReportPages(int done, int count) {
    m_pagesShown = done;
    if (!m_notice)
        return true;
    m_notice->ShowPages(done, count);
    // The notice's Cancel is pressed between pages.
    QApplication::processEvents();
    // Read after the events are processed, so a click made during the last page already counts.
    return !m_notice->IsCancelled();
}

// Does nothing when no notice is open. PagesShown() keeps the last reported number until the next
// ShowProgress.
void CPdfConversionDialogs::HideProgress() {
    m_notice.reset();
}

}  // namespace corv
