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

CPdfConversionDialogs::CPdfConversionDialogs(QWidget* parent, IDialogScript* script)
    : m_parent(parent), m_script(script) {}

CPdfConversionDialogs::~CPdfConversionDialogs() = default;

ExistingTiffChoice CPdfConversionDialogs::AskExistingTiff(const std::filesystem::path& tiff) {
    if (m_script)
        return ExistingTiffChoice::ConvertAgain;
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QStringLiteral("PDF to Tiff conversion"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("File already exists:")));
    auto* path = new QLineEdit(QString::fromStdString(tiff.string()));
    path->setReadOnly(true);
    layout->addWidget(path);
    layout->addWidget(new QLabel(QStringLiteral("It seems to be previously converted version of this pdf.")));
    auto* again = new QRadioButton(QStringLiteral("Delete this file and convert PDF again."));
    auto* reuse = new QRadioButton(QStringLiteral("Don't convert PDF, just use this file."));
    again->setChecked(true);
    layout->addWidget(again);
    layout->addWidget(reuse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return ExistingTiffChoice::Cancel;
    return reuse->isChecked() ? ExistingTiffChoice::UseExisting : ExistingTiffChoice::ConvertAgain;
}

void CPdfConversionDialogs::ShowProgress(const std::filesystem::path& pdf, const std::filesystem::path& tiff) {
    m_cancelled = false;
    m_pagesShown = -1;
    m_notice = std::make_unique<QDialog>(m_parent);
    m_notice->setWindowTitle(QStringLiteral("PDF to Tiff conversion"));
    auto* layout = new QVBoxLayout(m_notice.get());
    layout->addWidget(new QLabel(QStringLiteral("Corvanelle is converting to TIFF the PDF file:")));
    auto* pdfPath = new QLineEdit(QString::fromStdString(pdf.string()));
    pdfPath->setReadOnly(true);
    layout->addWidget(pdfPath);
    layout->addWidget(new QLabel(QStringLiteral("Converted file will be saved as ")));
    auto* tiffPath = new QLineEdit(QString::fromStdString(tiff.string()));
    tiffPath->setReadOnly(true);
    layout->addWidget(tiffPath);
    layout->addWidget(new QLabel(QStringLiteral("Please wait...")));
    m_progress = new QProgressBar;
    m_progress->setFormat(QStringLiteral("%v / %m"));
    layout->addWidget(m_progress);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, [this] { Cancel(); });
    layout->addWidget(cancel);
    m_notice->setModal(true);
    m_notice->show();
    QApplication::processEvents();
}

bool CPdfConversionDialogs::ReportPages(int done, int count) {
    m_pagesShown = done;
    if (m_progress) {
        m_progress->setRange(0, std::max(count, 1));
        m_progress->setValue(done);
    }
    // The notice's Cancel is pressed between pages.
    QApplication::processEvents();
    return !m_cancelled;
}

void CPdfConversionDialogs::HideProgress() {
    m_progress = nullptr;
    m_notice.reset();
}

}  // namespace corv
