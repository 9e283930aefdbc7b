/*
 * Drives a scanner from a dialog: a quick prescan fills the preview, where the user adjusts crop
 * and options, and a final scan collects the pages. Scanner work runs on a worker thread through
 * RunOffUiThread while a nested event loop keeps the window alive; the worker's questions come
 * back through CQuestions and CallOnUiThread. m_busy guards against a second scan and turns Cancel
 * into a stop request. The prescan supplies the skew, proposed resolution and crop rectangle that
 * FinalScan uses. Settings are read in the constructor and written only after a finished run.
 */
#include "app/main/CScanDlg.h"

#include "app/main/ScanDialogs.h"
#include "app/ui/CPreviewWnd.h"
#include "imaging/CGear.h"
#include "imaging/RasterThreshold.h"
#include "imaging/ScanAdvice.h"
#include "imaging/StaffSkew.h"
#include "properties/IPropertiesOwner.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace corv {
namespace {

// Bits of the stored kSettingScanFlags value, read in the constructor and written by SaveSettings.
constexpr std::uint32_t kFlagDeskew = 0x2;
constexpr std::uint32_t kFlagAutoPreview = 0x4;
constexpr std::uint32_t kFlagCropping = 0x10;
constexpr std::uint32_t kFlagInvert = 0x20;
constexpr std::uint32_t kFlagUseProposed = 0x80;
constexpr std::uint32_t kFlagMultiPage = 0x100;
// The bits SaveSettings replaces. kFlagMultiPage is left out, so its stored value survives a save.
constexpr std::uint32_t kStoredFlags = kFlagDeskew | kFlagAutoPreview | kFlagCropping | kFlagInvert | kFlagUseProposed;
// Right and bottom of the scan frame when no crop rectangle limits it.
constexpr double kWholeBed = 32767;

// The box has no parent yet; it gets one when the layout it sits in joins the window's layout.
// Button works the same way.
QCheckBox* Check(const char* text, QLayout& layout) {
    auto* box = new QCheckBox(QString::fromUtf8(text));
    layout.addWidget(box);
    return box;
}

QPushButton* Button(const char* text, QLayout& layout) {
    auto* button = new QPushButton(QString::fromUtf8(text));
    layout.addWidget(button);
    return button;
}

}  // namespace

// The run's questions, asked on the UI thread for the worker that scans.
class CScanDlg::CQuestions : public IScanRunQuestions {
public:
    // The object is called from the worker but lives on the stack of FinalScan, which does not
    // return before the worker is done.
    explicit CQuestions(CScanDlg& dialog) : m_dialog(dialog) {}

    // Answers travel as int because CallOnUiThread carries nothing else; 1 stands for yes.
    bool AskRetry() override {
        return m_dialog.CallOnUiThread([this] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Scan"), QStringLiteral("Scanner not ready."),
                            QMessageBox::Retry | QMessageBox::Cancel, &m_dialog);
            return box.exec() == QMessageBox::Retry ? 1 : 0;
        }) == 1;
    }
    NextPage AskNextPage(int scanned) override {
        const int answer = m_dialog.CallOnUiThread([this, scanned] {
            CScanNextPage next(scanned, &m_dialog);
            return next.exec();
        });
        // Any code other than the two named ones counts as Cancel, including the result of closing
        // the window.
        return answer == CScanNextPage::kNextPage ? NextPage::Next
               : answer == CScanNextPage::kFinish ? NextPage::Finish
                                                  : NextPage::Cancel;
    }
    bool AskRescan(int proposed) override {
        return m_dialog.CallOnUiThread([this, proposed] {
            char text[320];
            std::snprintf(text, sizeof text,
                          "This music should be scanned at %d dpi.\nPush RESET to return to your scanner's "
                          "control window to update resolution (dpi).\nPush IGNORE to continue and keep "
                          "current resolution.",
                          proposed);
            QMessageBox box(QMessageBox::Question, QStringLiteral("Scanning"), QString::fromUtf8(text),
                            QMessageBox::NoButton, &m_dialog);
            QPushButton* reset = box.addButton(QStringLiteral("Reset"), QMessageBox::AcceptRole);
            box.addButton(QStringLiteral("Ignore"), QMessageBox::RejectRole);
            box.exec();
            // Only a click on Reset asks for a new scan; closing the box in another way continues
            // with the current resolution.
            return box.clickedButton() == reset ? 1 : 0;
        }) == 1;
    }
    void ShowStatus(const std::string& text) override {
        // The text is captured by value, and the 0 only satisfies the int signature. The worker
        // waits until the label has been set.
        m_dialog.CallOnUiThread([this, text] {
            m_dialog.SetStatus(text);
            return 0;
        });
    }

private:
    CScanDlg& m_dialog;
};

CScanDlg::CScanDlg(IPropertiesOwner& properties, QWidget* parent)
    : QDialog(parent), m_properties(properties), m_preview(new CPreviewWnd) {
    setWindowTitle(QStringLiteral("Scan"));
    m_status = new QLabel;
    m_resolutionText = new QLabel;
    m_brightnessText = new QLabel;
    m_resolutionBar = new QScrollBar(Qt::Horizontal);
    m_brightnessBar = new QScrollBar(Qt::Horizontal);
    m_preview->setFixedSize(200, 250);
    m_preview->installEventFilter(this);
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change over the crop edges.
    m_preview->setMouseTracking(true);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(m_preview);
    left->addWidget(m_status);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Resolution")), 0, 0);
    grid->addWidget(m_resolutionBar, 0, 1);
    grid->addWidget(m_resolutionText, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Brightness")), 1, 0);
    grid->addWidget(m_brightnessBar, 1, 1);
    grid->addWidget(m_brightnessText, 1, 2);
    right->addLayout(grid);
    m_useProposed = Check("&Resolution", *right);
    m_cropping = Check("&Cropping", *right);
    m_autoPreview = Check("&Preview", *right);
    m_deskew = Check("&Deskew", *right);
    m_invert = Check("&Invert", *right);
    m_previewButton = Button("&Preview", *right);
    m_finalButton = Button("Final &Scan", *right);
    m_resetButton = Button("Reset to &Default", *right);
    m_selectButton = Button("Select Scanner", *right);
    m_cancelButton = Button("Cancel", *right);
    layout->addLayout(right);

    const int storedResolution = properties.GetSettingInt(kSettingScanResolution);
    // A missing or non-positive stored resolution becomes 350 before the limits are applied.
    m_resolution = std::clamp(storedResolution > 0 ? storedResolution : 350, kScanMinResolution, kScanMaxResolution);
    // m_userResolution is the user's own choice, kept apart from m_resolution so that it can
    // return when the proposal is switched off.
    m_userResolution = m_resolution;
    m_brightness = std::clamp(properties.GetSettingInt(kSettingScanBrightness), -100, 100);
    const std::uint32_t flags = properties.GetSettingDword(kSettingScanFlags);
    m_deskew->setChecked((flags & kFlagDeskew) != 0);
    m_autoPreview->setChecked((flags & kFlagAutoPreview) != 0);
    m_cropping->setChecked((flags & kFlagCropping) != 0);
    m_invert->setChecked((flags & kFlagInvert) != 0);
    m_useProposed->setChecked((flags & kFlagUseProposed) != 0);
    // Both boxes need a prescan: the proposal needs a measured staff spacing, and cropping a page
    // to detect a frame on. Their stored ticks are kept meanwhile.
    m_useProposed->setEnabled(false);
    m_cropping->setEnabled(false);
    m_multiPage = (flags & kFlagMultiPage) != 0;

    // Range and value are set before the signals are connected, so loading the settings does not
    // run the handlers below.
    m_resolutionBar->setRange(kScanMinResolution, kScanMaxResolution);
    m_resolutionBar->setValue(m_resolution);
    m_brightnessBar->setRange(-100, 100);
    m_brightnessBar->setPageStep(10);
    m_brightnessBar->setValue(m_brightness);
    ShowResolution();

    // Page steps of the resolution go to the previous or next multiple of 25.
    connect(m_resolutionBar, &QScrollBar::actionTriggered, this, [this](int action) {
        // From 360 a step up goes to 14 * 25 + 25 = 375 and a step down to 15 * 25 - 25 = 350.
        // From 350, already a multiple, the steps give 375 and 325. The signal arrives before the
        // bar takes its new value, so setSliderPosition can still replace the target.
        const int value = m_resolution;
        if (action == QAbstractSlider::SliderPageStepAdd)
            m_resolutionBar->setSliderPosition(std::min(value / 25 * 25 + 25, kScanMaxResolution));
        else if (action == QAbstractSlider::SliderPageStepSub)
            m_resolutionBar->setSliderPosition(std::max((value + 24) / 25 * 25 - 25, kScanMinResolution));
    });
    connect(m_resolutionBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_resolution = value;
        // While the proposal is in use, the bar is moved by code; that value must not replace the
        // user's own.
        if (!m_useProposed->isChecked())
            m_userResolution = value;
        ShowResolution();
    });
    connect(m_brightnessBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_brightness = value;
        ShowResolution();
    });
    connect(m_useProposed, &QCheckBox::toggled, this, [this](bool on) {
        // Switching on takes the proposal if there is one; switching off returns to the user's
        // resolution. The bar can be moved by hand only while the box is off.
        m_resolution = on && m_proposed > 0 ? m_proposed : m_userResolution;
        m_resolutionBar->setEnabled(!on);
        m_resolutionBar->setValue(m_resolution);
        ShowResolution();
    });
    connect(m_deskew, &QCheckBox::toggled, this, [this] { ShowPrescan(); });
    // Inversion is shown as a highlight, and the prescan's pixels stay unchanged. Before a prescan
    // there is nothing to mark; ShowPrescan applies the tick later.
    connect(m_invert, &QCheckBox::toggled, this, [this](bool on) {
        if (m_prescan)
            m_preview->SetHighlight(on);
    });
    // Ticking detects a frame on the shown page, and clearing the tick removes the rectangle.
    connect(m_cropping, &QCheckBox::toggled, this, [this](bool on) {
        m_crop = {};
        if (on && m_prescan)
            m_preview->DetectFrame(m_crop);
        m_preview->SetFrame(m_crop);
    });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { Prescan(); });
    connect(m_finalButton, &QPushButton::clicked, this, [this] { FinalScan(); });
    connect(m_resetButton, &QPushButton::clicked, this, [this] { ResetToDefault(); });
    connect(m_selectButton, &QPushButton::clicked, this, [this] { SelectScanner(m_properties, this); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { CancelOrLeave(); });
}

CScanDlg::~CScanDlg() = default;

void CScanDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing starts the automatic prescan. The zero timer lets this event finish
    // first, so the prescan's nested loop does not run inside showEvent.
    if (!m_shown && m_autoPreview->isChecked())
        QTimer::singleShot(0, this, [this] { Prescan(); });
    m_shown = true;
}

// Runs the work on its own thread and waits in a nested event loop, so painting, Cancel and the
// worker's questions go on. It does not return before the work ends, which keeps the locals
// captured by reference in the callers valid. An exception in the work comes out of get() here.
int CScanDlg::RunOffUiThread(const std::function<int()>& work) {
    // Cancel is pressed on this thread: from here on it stops this scan, even while the scanner is being opened.
    m_session.ClearCancel();
    m_busy = true;
    std::future<int> result = std::async(std::launch::async, work);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    // Polled every 5 ms, because a std::future cannot signal a Qt event loop.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            loop.quit();
    });
    poll.start();
    loop.exec();
    m_busy = false;
    return result.get();
}

// For the worker thread only. The request is queued to the UI thread and the caller blocks until
// it has been answered; called on the UI thread itself, it would wait for a request that this very
// thread should run.
int CScanDlg::CallOnUiThread(const std::function<int()>& request) {
    // The promise is shared with the queued call, so it exists until both sides have finished with
    // it.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    QMetaObject::invokeMethod(
        this, [request, answer] { answer->set_value(request()); }, Qt::QueuedConnection);
    return result.get();
}

void CScanDlg::SetStatus(const std::string& text) {
    m_status->setText(QString::fromStdString(text));
}

std::string CScanDlg::StatusText() const {
    return m_status->text().toStdString();
}

// Cancel is not in the list: it has to stay usable during a scan, when it is the way to stop it.
void CScanDlg::EnableButtons(bool on) {
    for (QPushButton* button : {m_previewButton, m_finalButton, m_resetButton, m_selectButton})
        button->setEnabled(on);
}

void CScanDlg::ShowResolution() {
    m_resolutionText->setText(QStringLiteral("%1 dpi").arg(m_resolution));
    // The format always prints a sign, so 25 reads "+25 %" and -25 reads "-25 %"; zero is handled
    // apart to appear without one.
    m_brightnessText->setText(m_brightness == 0 ? QStringLiteral("0") : QString::asprintf("%+d %%", m_brightness));
}

// The caller's m_prepare, if set, sees the request before the dialog queues its own values.
// Brightness goes out at ten times the shown percentage, so -25 becomes -250. The prescan covers
// the whole bed at kPrescanResolution, whatever resolution is chosen for the final scan.
CScanRequest CScanDlg::PrescanRequest() const {
    CScanRequest request;
    if (m_prepare)
        m_prepare(request);
    request.QueueScanCap(kScanCapContrast, 0);
    request.QueueScanCap(kScanCapBrightness, m_brightness * 10);
    request.QueueScanCap(kScanCapXResolution, kPrescanResolution);
    request.QueueScanCap(kScanCapYResolution, kPrescanResolution);
    request.QueueScanCap(kScanCapBitDepth, m_properties.GetSettingInt(kSettingScanBits));
    request.SetScanFrame(0, 0, kWholeBed, kWholeBed);
    return request;
}

// Scans a quick page, measures its staves and shows it. The old page, skew and crop are dropped
// first, so a failed or blank prescan leaves none of them behind for a later final scan.
void CScanDlg::Prescan() {
    if (m_busy)
        return;
    m_skew = 0;
    m_prescan.reset();
    m_deskewed.reset();
    m_preview->ClearPage();
    m_crop = {};
    SetStatus("Initializing scanner ...");
    CScanRequest request = PrescanRequest();
    SetStatus(" Prescanning image ...");
    EnableButtons(false);
    const bool gray = m_properties.GetSettingInt(kSettingScanBits) == 8;
    std::unique_ptr<RasterImage> image;
    const int result = RunOffUiThread([&] { return AcquireScan(m_session, request, false, gray, image); });
    EnableButtons(true);
    SetStatus("");
    if (result != 0) {
        // A failed prescan gives up the collected run, as leaving the dialog does. The message is
        // left out when the user stopped the scan.
        m_run.Discard();
        if (!m_session.WasScanCancelled())
            QMessageBox::information(this, QStringLiteral("Scan"), QStringLiteral("Scanner not ready."));
        return;
    }
    if (IsBlankImage(image.get())) {
        // Each answer is carried out from a zero timer, so this call has returned before the next
        // prescan, driver choice or close begins.
        image.reset();
        CScanBlankPageDlg blank(this);
        const int choice = blank.exec();
        if (choice == CScanBlankPageDlg::kSelectDriver) {
            QTimer::singleShot(0, this, [this] { SelectScanner(m_properties, this); });
        } else if (choice == CScanBlankPageDlg::kScanBlackAndWhite) {
            // Stored before the new prescan is posted, because PrescanRequest reads the bit depth
            // from the settings.
            m_properties.SetSettingInt(kSettingScanBits, 1);
            QTimer::singleShot(0, this, [this] { Prescan(); });
        } else {
            QTimer::singleShot(0, this, [this] { CancelOrLeave(); });
        }
        return;
    }
    // An 8-bit gray page is reduced to two levels with a threshold computed from the page itself,
    // before it is shown or measured.
    if (GetImageType(*image) == IMG_GRAY8) {
        BinarizeInPlace(*image, ComputeAutoThreshold(*image));
        Invert(*image);
    }
    m_prescan = std::move(image);
    // The measuring and turning are done on a copy. Both versions are kept, so the Deskew box can
    // switch between them without another scan.
    m_deskewed = std::make_unique<RasterImage>();
    if (CopyImage(*m_deskewed, *m_prescan) == kRasterOk) {
        int spacing = 0;
        m_skew = EstimateStaffSpacing(*m_deskewed, true, spacing, m_resolution);
        m_proposed = ProposeResolutionFromPrescan(spacing, m_resolution);
        m_useProposed->setEnabled(spacing > 0);
        // With no spacing measured there is no basis for a proposal. Clearing the tick runs its
        // handler, which returns the bar to the user's resolution.
        if (spacing <= 0)
            m_useProposed->setChecked(false);
        // The tick may come from the stored settings, in which case no toggled signal has applied
        // the proposal, so it is applied here. With the box ticked, moving the bar leaves
        // m_userResolution alone.
        if (m_useProposed->isChecked()) {
            m_resolution = m_proposed;
            m_resolutionBar->setValue(m_resolution);
            m_resolutionBar->setEnabled(false);
            ShowResolution();
        }
        if (m_skew != 0)
            RotateHandleImage(m_deskewed.get(), m_skew, false);
    } else {
        // If the copy fails, the page is shown as scanned, and the skew stays 0 from the reset
        // above.
        m_deskewed.reset();
    }
    m_cropping->setEnabled(true);
    ShowPrescan();
}

// Shows the straightened or the plain page according to the Deskew box. The crop is always
// rebuilt, so a rectangle drawn by hand is lost when the picture changes.
void CScanDlg::ShowPrescan() {
    if (!m_prescan)
        return;
    const RasterImage* shown = m_deskew->isChecked() && m_deskewed ? m_deskewed.get() : m_prescan.get();
    m_preview->ShowImage(shown, true);
    m_preview->SetHighlight(m_invert->isChecked());
    m_crop = {};
    if (m_cropping->isChecked())
        m_preview->DetectFrame(m_crop);
    m_preview->SetFrame(m_crop);
}

// The frame depends on m_crop alone, so a rectangle drawn by hand counts even with the Cropping
// box cleared. Without a prescan or with an empty rectangle the whole bed is scanned.
CScanFrame CScanDlg::FinalFrame() const {
    if (!m_prescan || m_crop.IsEmpty())
        return {0, 0, kWholeBed, kWholeBed};
    return CropRectToInches(m_crop.left, m_crop.top, m_crop.right, m_crop.bottom, m_preview->width(),
                            m_preview->height(), m_preview->Scale());
}

void CScanDlg::FinalScan() {
    // Does nothing during another scan or when the number of pages is outside 1 to
    // CScanRun::kMaxPages.
    if (m_busy || m_pagesRequested < 1 || m_pagesRequested > CScanRun::kMaxPages)
        return;
    SetStatus("Initializing scanner ...");
    CScanRunOptions options;
    options.resolution = m_resolution;
    options.brightness = m_brightness;
    options.bits = m_properties.GetSettingInt(kSettingScanBits);
    options.deskew = m_deskew->isChecked();
    options.invert = m_invert->isChecked();
    options.multiPage = m_multiPage;
    options.useProposed = m_useProposed->isChecked();
    options.skew = m_skew;
    options.frame = FinalFrame();
    SetStatus("");
    EnableButtons(false);
    CQuestions questions(*this);
    // RunOffUiThread returns an int, so the outcome is cast on the way out and back again here.
    const auto outcome = static_cast<CScanRun::Outcome>(RunOffUiThread(
        [&] { return static_cast<int>(m_run.FinalScan(m_session, m_pagesRequested, options, questions, m_prepare)); }));
    EnableButtons(true);
    if (m_run.UserResolution() > 0)
        m_userResolution = m_run.UserResolution();
    // The run may leave another resolution in the options; the dialog and the bar then take it
    // over.
    if (options.resolution != m_resolution) {
        m_resolution = options.resolution;
        m_resolutionBar->setValue(m_resolution);
    }
    ShowResolution();
    switch (outcome) {
        case CScanRun::Outcome::NextPage:
            // The dialog stays open for the next page, and its prescan starts at once if automatic
            // preview is on.
            if (m_autoPreview->isChecked())
                QTimer::singleShot(0, this, [this] { Prescan(); });
            return;
        case CScanRun::Outcome::Finished:
            // The pages are moved out of the run and the settings saved before done() ends the
            // dialog with 1. A cancelled run ends with 2 and saves nothing.
            m_pages = m_run.TakePages();
            m_prescan.reset();
            m_deskewed.reset();
            SaveSettings();
            done(1);
            return;
        case CScanRun::Outcome::Cancelled:
            m_prescan.reset();
            m_deskewed.reset();
            done(2);
            return;
    }
}

// Invert and the automatic preview keep their state. The proposal is switched off first, because
// its handler puts the user's previous resolution back on the bar.
void CScanDlg::ResetToDefault() {
    m_useProposed->setChecked(false);
    // Set directly too, since the bar sends no signal when it already stands at 350.
    m_userResolution = 350;
    m_resolutionBar->setEnabled(true);
    m_resolutionBar->setValue(350);
    m_brightnessBar->setValue(-25);
    m_deskew->setChecked(true);
    m_cropping->setChecked(true);
    m_multiPage = true;
    m_crop = {};
    // If Cropping was already ticked, setChecked sent no signal, so the frame is detected again
    // here and replaces one drawn by hand.
    if (m_prescan)
        m_preview->DetectFrame(m_crop);
    m_preview->SetFrame(m_crop);
}

// During a scan this only asks the session to stop; the window stays open and the waiting Prescan
// or FinalScan handles the result. Otherwise it drops the pages collected so far and closes.
void CScanDlg::CancelOrLeave() {
    if (m_busy) {
        m_session.Cancel();
        return;
    }
    m_run.Discard();
    m_pages.clear();
    m_prescan.reset();
    m_deskewed.reset();
    reject();
}

void CScanDlg::SaveSettings() {
    // The user's own resolution is stored, not a proposal that may be in use.
    m_properties.SetSettingInt(kSettingScanResolution, m_userResolution);
    m_properties.SetSettingInt(kSettingScanBrightness, m_brightness);
    // Only the bits of kStoredFlags (0xB6) are replaced. A stored 0x102 with just Cropping ticked
    // becomes 0x100 | 0x10 = 0x110.
    std::uint32_t flags = m_properties.GetSettingDword(kSettingScanFlags) & ~kStoredFlags;
    if (m_deskew->isChecked())
        flags |= kFlagDeskew;
    if (m_autoPreview->isChecked())
        flags |= kFlagAutoPreview;
    if (m_cropping->isChecked())
        flags |= kFlagCropping;
    if (m_invert->isChecked())
        flags |= kFlagInvert;
    if (m_useProposed->isChecked())
        flags |= kFlagUseProposed;
    m_properties.SetSettingDword(kSettingScanFlags, flags);
}

// Turns a position in the preview widget into a pixel of the thumbnail, limited to its borders so
// a drag beyond them stops at the edge. With a thumbnail 150 wide starting at x 25, x 100 gives
// 75, 10 gives 0 and 190 gives 149. The inner max keeps the upper limit from falling below 0 for
// an empty thumbnail, as std::clamp requires.
QPoint CScanDlg::ThumbnailPoint(const QPoint& windowPoint) const {
    const QPoint origin = m_preview->DrawOrigin();
    const QImage& thumbnail = m_preview->Thumbnail();
    return {std::clamp(windowPoint.x() - origin.x(), 0, std::max(thumbnail.width() - 1, 0)),
            std::clamp(windowPoint.y() - origin.y(), 0, std::max(thumbnail.height() - 1, 0))};
}

// Receives the edges under the mouse while hovering and the grabbed ones during a drag, so the
// cursor does not change when a fast drag leaves the edge behind.
void CScanDlg::UpdateCursor(int edges) {
    switch (CursorForEdges(edges)) {
        case CropCursor::Cross:
            m_preview->setCursor(Qt::CrossCursor);
            break;
        case CropCursor::SizeHorizontal:
            m_preview->setCursor(Qt::SizeHorCursor);
            break;
        case CropCursor::SizeVertical:
            m_preview->setCursor(Qt::SizeVerCursor);
            break;
        case CropCursor::SizeDiagonalDown:
            m_preview->setCursor(Qt::SizeFDiagCursor);
            break;
        case CropCursor::SizeDiagonalUp:
            m_preview->setCursor(Qt::SizeBDiagCursor);
            break;
    }
}

// Handles the crop rectangle for the preview widget, in thumbnail pixels. A press grabs edges,
// moves drag them and the release puts them in order. Handled events return true and do not reach
// the preview; without a page or thumbnail all of them pass through.
bool CScanDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_preview || !m_prescan || !m_preview->HasThumbnail())
        return QDialog::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = ThumbnailPoint(mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        m_grabbedEdges = GrabCropEdges(m_crop.left, m_crop.top, m_crop.right, m_crop.bottom, point.x(), point.y());
        if (m_grabbedEdges == kCropEdgeNone) {
            // A new rectangle from the point; its right and bottom follow the mouse.
            m_crop = {point.x(), point.y(), point.x(), point.y()};
            m_grabbedEdges = kCropEdgeRight | kCropEdgeBottom;
        }
        UpdateCursor(m_grabbedEdges);
        return true;
    }
    if (type == QEvent::MouseMove) {
        // With no drag under way, a move only updates the cursor for the edges it passes over.
        if ((mouse->buttons() & Qt::LeftButton) == 0 || m_grabbedEdges == kCropEdgeNone) {
            UpdateCursor(GrabCropEdges(m_crop.left, m_crop.top, m_crop.right, m_crop.bottom, point.x(), point.y()));
            return true;
        }
        // The four tests are independent because a corner holds two edges at once.
        if (m_grabbedEdges & kCropEdgeLeft)
            m_crop.left = point.x();
        if (m_grabbedEdges & kCropEdgeRight)
            m_crop.right = point.x();
        if (m_grabbedEdges & kCropEdgeTop)
            m_crop.top = point.y();
        if (m_grabbedEdges & kCropEdgeBottom)
            m_crop.bottom = point.y();
        m_preview->SetFrame(m_crop);
        UpdateCursor(m_grabbedEdges);
        return true;
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        // Edges may cross during a drag, so the order is restored only here: a left edge at 80
        // with the right one dragged to 30 becomes 30 to 80. Swapping earlier would make the drag
        // move the wrong edge.
        if (m_crop.left > m_crop.right)
            std::swap(m_crop.left, m_crop.right);
        if (m_crop.top > m_crop.bottom)
            std::swap(m_crop.top, m_crop.bottom);
        m_grabbedEdges = kCropEdgeNone;
        m_preview->SetFrame(m_crop);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace corv
