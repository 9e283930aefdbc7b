/*
 * Asks for a grey level from 0 to 255, either in rounds with a preview between them or as a single
 * question. DoModal carries the members into the controls, runs the dialog and reduces its ending
 * to three results, while OnPreview saves the settings and the position first, so the same object
 * can be run again. CThresholdQuestion puts the static AskThreshold on the request queue for
 * callers on another thread.
 */
#include "app/main/CThresholdDlg.h"

#include "imaging/ImageDialogValues.h"
#include "progress/CUiRequestQueue.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace corv {

CThresholdDlg::CThresholdDlg(QWidget* parent)
    : CDialog(parent),
      m_slider(new QSlider(Qt::Horizontal)),
      m_percent(new QLabel(QStringLiteral("100%"))),
      m_explanation(new QLabel(QStringLiteral(
          "This image was scanned and saved as a gray image and need to be converted to black and white."))),
      m_allPages(new QCheckBox(QStringLiteral("Apply to all pages"))) {
    setWindowTitle(QStringLiteral("Thresholding"));
    m_slider->setRange(0, 255);
    m_explanation->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_explanation);
    layout->addWidget(new QLabel(QStringLiteral("Please select threshold level:")));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Darkest")));
    row->addWidget(m_slider, 1);
    row->addWidget(new QLabel(QStringLiteral("Lightest")));
    row->addWidget(m_percent);
    layout->addLayout(row);
    layout->addWidget(m_allPages);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* preview = buttons->addButton(QStringLiteral("Preview"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialog::reject);
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    // The percent follows the thumb while it moves.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { ShowPercent(value); });
    // sliderMoved is sent during a drag even when the slider's tracking is off, in which case
    // valueChanged waits for the release.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { ShowPercent(value); });
}

void CThresholdDlg::ShowPercent(int value) {
    m_percent->setText(QString::fromStdString(ThresholdPercentText(value)));
}

void CThresholdDlg::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving()) {
        m_threshold = m_slider->value();
    } else {
        // A stored 300 shows as 255, while m_threshold itself stays 300 until the controls are
        // saved.
        m_slider->setValue(std::clamp(m_threshold, 0, 255));
        // The percent is written directly because setValue sends no signal when the value is
        // unchanged: a new slider set to 0 would leave the label at its initial 100%.
        ShowPercent(m_slider->value());
    }
    exchange.Check(m_allPages, m_applyToAllPages);
}

int CThresholdDlg::DoModal() {
    // A rectangle that was never set has width 0, and the placing is then left to Qt.
    if (m_windowRect.width() > 0)
        setGeometry(m_windowRect);
    m_explanation->setVisible(m_showExplanation);
    m_allPages->setVisible(m_showAllPagesBox);
    UpdateData(false);
    const int result = exec();
    return result == QDialog::Accepted ? 1 : result == kPreview ? kPreview : 2;
}

// Level, check box and position are taken while the window still stands, before done hides it.
void CThresholdDlg::OnPreview() {
    UpdateData(true);
    m_windowRect = geometry();
    done(kPreview);
}

int CThresholdDlg::AskThreshold(int threshold, QWidget* parent) {
    CThresholdDlg dialog(parent);
    dialog.HideAllPagesBox();
    dialog.SetThreshold(threshold);
    return dialog.DoModal() == 1 ? dialog.Threshold() : threshold;
}

int CThresholdQuestion::AskThreshold(int proposed) {
    if (m_queue.IsClosed())
        return proposed;
    int answer = proposed;
    // The lambda may capture locals by reference because Call blocks until it has finished.
    // Starting answer at proposed keeps the proposal if Call comes back without having run the
    // lambda.
    m_queue.Call([&] {
        answer = CThresholdDlg::AskThreshold(proposed, m_parent);
        return 1;
    });
    return answer;
}

}  // namespace corv
