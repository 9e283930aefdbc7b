// The page-image editor in the application: page-image files (a PDF through its converted pages) and scanned
// pages opened in windows of their own, the services those windows ask for, and the Edit and View menu items of
// the image commands.
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CImageInfoDlg.h"
#include "app/main/CMainFrame.h"
#include "app/main/CRotateDlg.h"
#include "app/main/CTaskDlg.h"
#include "app/main/CThresholdDlg.h"
#include "app/main/ImageMenuItems.h"
#include "app/main/PdfConversionDialogs.h"
#include "app/main/PdfPrinting.h"
#include "app/shell/CStatusPaneStates.h"
#include "app/shell/CommandIds.h"
#include "app/shell/PdfPrinters.h"
#include "app/shell/RecognitionPageList.h"
#include "app/shell/ShellStrings.h"
#include "app/ui/CCVStatusBar.h"
#include "app/ui/CImageView.h"
#include "app/ui/IDialogScript.h"
#include "base/StringTable.h"
#include "imaging/PdfToTiff.h"
#include "imaging/RasterThreshold.h"
#include "platform/FileIo.h"

namespace corv {

namespace {

// Connects image documents to the application: it opens them in MDI windows, gives each window a
// set of callbacks, and sends their pages to a printer or a PDF. Opening and scanning both build a
// frame with NewImageFrame and finish in ShowImageFrame, which enters it in m_imageFrames; the
// frame's closed callback takes it out again. Printing and the PDF print queue share
// DrawImagePages, while the program's own PDF writer lays out each page itself. With m_script set,
// the save callback takes its file name from the script and printing skips its dialog.
constexpr int kStrNoPdfDriver = 61490;

std::string Str(int id) {
    return std::string(GetString(id));
}

// The panes the image view fills, by the view's pane numbers.
int IndicatorOfImagePane(int pane) {
    switch (pane) {
        case 1:
            return kPanePage;
        case 2:
            return kPanePosition;
        case 3:
            return kPanePageSize;
        case 9:
            return kPaneZoom;
        default:
            // Zero stands for a pane with no place in the status bar; the setPane service drops
            // the text in that case. Pane 9 gives kPaneZoom, for instance, while pane 5 gives 0.
            return 0;
    }
}

EMessageIcon IconOf(EImageMessageIcon icon) {
    switch (icon) {
        case EImageMessageIcon::kStop:
            return EMessageIcon::Stop;
        case EImageMessageIcon::kExclamation:
            return EMessageIcon::Exclamation;
        default:
            return EMessageIcon::Exclamation;
    }
}

constexpr std::int32_t kPrefPdfDriver = 0x2090;

}  // namespace

// The painter must already be active on its first sheet, because newPage is called only between
// pages: three pages call it twice. A false from newPage stops the run and is returned; a page
// that cannot be turned into an image is not counted as a failure.
bool DrawImagePages(const CImageDoc& document, QPainter& painter, const std::function<bool()>& newPage) {
    for (int index = 0; index < document.GetPageCount(); ++index) {
        const RasterImage& page = *document.GetPage(index);
        if (index > 0 && !newPage())
            return false;
        // As large as the printable area allows, proportions kept, centred.
        const QRect area = painter.viewport();
        const TPrintPlacement placed =
            FitPageToPrintArea(GetImageWidth(page), GetImageHeight(page), area.width(), area.height());
        const QImage image = PageToQImage(page);
        // The sheet for this page has already been started, so it stays blank and the following
        // pages keep their places.
        if (image.isNull() || placed.width <= 0)
            continue;  // nothing printed for this page
        painter.drawImage(QRect(placed.x, placed.y, placed.width, placed.height), image);
    }
    return true;
}

// Beginning the painter opens the first sheet, which is what DrawImagePages expects. If drawing
// fails, the painter's destructor ends the job; otherwise the result of end() is returned, so a
// failure on closing is reported too.
bool PrintImagePages(const CImageDoc& document, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    if (!DrawImagePages(document, painter, [&device] { return device.newPage(); }))
        return false;
    return painter.end();
}

// Builds the whole PDF in memory and touches the disk only in the last statement, so a failure on
// some page leaves an existing file at the path as it was. Unlike DrawImagePages, it gives up on
// the first page without a usable image instead of leaving it blank.
bool WriteImagePagesAsPdf(const CImageDoc& document, const std::filesystem::path& path) {
    if (document.GetPageCount() == 0)
        return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // One PDF page per page, of the page's own size at its resolution.
        constexpr int kResolution = 300;
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("Corvanelle Studio"));
        // Declared after the writer so that on an early return it is destroyed first, while the
        // device it paints on still exists.
        QPainter painter;
        for (int index = 0; index < document.GetPageCount(); ++index) {
            const RasterImage& page = *document.GetPage(index);
            // A page with no recorded resolution is taken as 300 dpi, which also keeps the
            // divisions below from dividing by zero. A page 1700 pixels wide at 200 dpi becomes
            // 8.5 inches.
            const int dpiX = GetDpiX(page) > 0 ? GetDpiX(page) : 300;
            const int dpiY = GetDpiY(page) > 0 ? GetDpiY(page) : 300;
            const QSizeF inches(static_cast<double>(GetImageWidth(page)) / dpiX,
                                static_cast<double>(GetImageHeight(page)) / dpiY);
            // The layout applies to pages started after it is set, so it has to come before
            // begin() or newPage(). ExactMatch keeps the size from being snapped to a standard
            // paper format, and the empty margins let the image cover the whole page.
            writer.setPageLayout(QPageLayout(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                                             QPageLayout::Portrait, QMarginsF()));
            // begin() opens the first PDF page itself; calling newPage() there as well would leave
            // an empty page in front.
            if (index == 0 ? !painter.begin(&writer) : !writer.newPage())
                return false;
            const QImage image = PageToQImage(page);
            if (image.isNull())
                return false;
            // The target is in the writer's units of 300 per inch, not in image pixels: the 8.5
            // inch page from 1700 pixels is drawn 2550 units wide.
            painter.drawImage(QRectF(0, 0, inches.width() * kResolution, inches.height() * kResolution), image);
        }
        if (!painter.end())
            return false;
    }
    // Read only after the painter has ended and the writer is gone, when the closing parts of the
    // PDF are in the buffer.
    const QByteArray& bytes = buffer.data();
    return WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size())));
}

void AddImageEditItems(CCommandRouter& router, QMenu& edit) {
    using namespace ImageCommands;
    QMenu* image = edit.addMenu(QStringLiteral("Page &Image"));
    // The text after the tab is only shown in the menu's shortcut column; it does not register a
    // key for the action.
    const std::pair<const char*, int> items[] = {
        {"&Paste\tCtrl+V", kPaste},       {"&Crop", kCrop}, {"Delete Pa&ge", kDeletePage}, {"&Invert", kInvert},
        {"Convert To B/W", kConvertToBw},
    };
    for (const auto& [text, id] : items)
        router.Bind(image->addAction(QString::fromUtf8(text)), id);
    QMenu* rotate = image->addMenu(QStringLiteral("&Rotate"));
    router.Bind(rotate->addAction(QStringLiteral("&Any...")), kRotateAny);
    router.Bind(rotate->addAction(QStringLiteral("&Left")), kRotateLeft);
    router.Bind(rotate->addAction(QStringLiteral("&Right")), kRotateRight);
    // The tool is encoded in the command id as an offset from kToolFirst, starting at 1, so these
    // offsets must stay in step with whatever handles the tool commands.
    const std::pair<const char*, int> tools[] = {{"&Selection", kToolFirst + 1},
                                                 {"&Line", kToolFirst + 2},
                                                 {"&Brush", kToolFirst + 3},
                                                 {"&Deskew", kToolFirst + 4}};
    for (const auto& [text, id] : tools)
        router.Bind(image->addAction(QString::fromUtf8(text)), id);
    QMenu* pen = image->addMenu(QStringLiteral("&Pen Color"));
    router.Bind(pen->addAction(QStringLiteral("&Black")), kCmdPenBlack);
    router.Bind(pen->addAction(QStringLiteral("&White")), kCmdPenWhite);
    QMenu* widths = image->addMenu(QStringLiteral("Line &Width"));
    // Each width's command id carries its index in kImageLineWidths, not the width: the third
    // entry gets kLineWidthFirst + 2. Adding widths therefore uses up further ids after
    // kLineWidthFirst.
    for (std::size_t index = 0; index < kImageLineWidths.size(); ++index)
        router.Bind(widths->addAction(QString::number(kImageLineWidths[index])),
                    kLineWidthFirst + static_cast<int>(index));
    QMenu* mode = image->addMenu(QStringLiteral("Selection &Mode"));
    router.Bind(mode->addAction(QStringLiteral("&Transparent")), kModeTransparent);
    router.Bind(mode->addAction(QStringLiteral("&Opaque")), kModeOpaque);
}

void AddImageFileItems(CCommandRouter& router, QMenu& file) {
    router.Bind(file.addAction(QStringLiteral("Save as PDF")), ImageCommands::kSaveAsPdf);
}

void AddImageViewItems(CCommandRouter& router, QMenu& view) {
    using namespace ImageCommands;
    router.Bind(view.addAction(QStringLiteral("&Next Page")), kNextPage);
    router.Bind(view.addAction(QStringLiteral("&Previous Page")), kPreviousPage);
    router.Bind(view.addAction(QStringLiteral("Image &Information...")), kImageInfo);
}

// Returns null when the active window is of another kind, since the cast then fails, and also when
// there is no main window yet.
CImageFrame* CCorvanelle4App::ActiveImageFrame() const {
    if (!m_mainFrame)
        return nullptr;
    if (auto* frame = dynamic_cast<CImageFrame*>(m_mainFrame->MdiArea()->activeSubWindow()))
        return frame;
    // Offscreen nothing is active: the only window is the one meant.
    if (m_documents.empty() && m_imageFrames.size() == 1)
        return m_imageFrames.front();
    return nullptr;
}

// Makes a frame with all its callbacks but does not show or register it. The caller owns the
// result until it passes it to ShowImageFrame. The callbacks hold the application's this pointer,
// so the application must outlive the frames.
CImageFrame* CCorvanelle4App::NewImageFrame() {
    TImageFrameServices services;
    services.showMessage = [this](int, const std::string& text, EImageMessageIcon icon) {
        m_boxes.Show(text, std::string(), IconOf(icon));
    };
    services.runSaveDialog = [this](TImageSaveChoice& choice) {
        const std::string proposed = (choice.folder / choice.fileName).string();
        if (m_script) {
            // The script works on a copy of the filter index, so choice stays unchanged when no
            // name comes back.
            int filter = choice.filterIndex;
            const auto name = m_script->SaveFileName(proposed, filter);
            if (!name)
                return false;
            choice.fileName = *name;
            choice.filterIndex = filter;
            return true;
        }
        const QStringList filters = {QStringLiteral("Tiff Uncompressed (*.tif)"),
                                     QStringLiteral("Tiff Packbits (*.tif)"), QStringLiteral("Tiff CCITT G4 (*.tif)"),
                                     QStringLiteral("Bitmap (*.bmp)")};
        // Filter indexes count from 1 and the list from 0: index 3 selects the CCITT G4 entry. An
        // index outside the list gives an empty text, and so no preselected filter.
        QString selected = filters.value(choice.filterIndex - 1);
        const QString name =
            QFileDialog::getSaveFileName(m_mainFrame.get(), QString(), QString::fromStdString(proposed),
                                         filters.join(QStringLiteral(";;")), &selected);
        if (name.isEmpty())
            return false;
        choice.fileName = name.toStdString();
        // The chosen format is found by its filter text because the three TIFF variants share one
        // extension and the file name cannot tell them apart.
        choice.filterIndex = static_cast<int>(filters.indexOf(selected)) + 1;
        return true;
    };
    // An empty result means the dialog was cancelled. Otherwise the pair holds the angle and
    // whether the image is to grow to fit the turned page.
    services.askRotation = [this]() -> std::optional<std::pair<double, bool>> {
        CRotateDlg dialog(m_mainFrame.get());
        if (dialog.DoModal() != 1)
            return std::nullopt;
        return std::make_pair(dialog.m_angle, dialog.m_mode == CRotateDlg::kModeExpand);
    };
    services.askThreshold = [this](const RasterImage& page, bool severalPages) -> std::optional<std::pair<int, bool>> {
        CThresholdDlg dialog(m_mainFrame.get());
        // The mask keeps the automatic threshold within 0 to 255 before it is offered as the
        // starting value.
        dialog.SetThreshold(ComputeAutoThreshold(page) & 0xFF);
        dialog.HideExplanation();
        if (!severalPages)
            dialog.HideAllPagesBox();
        if (dialog.DoModal() != 1)
            return std::nullopt;
        // With a single page the box is hidden, and the test on severalPages makes the second
        // value false whatever the box holds.
        return std::make_pair(dialog.Threshold(), severalPages && dialog.ApplyToAllPages());
    };
    services.showImageInfo = [this](CImageDoc& document) {
        // The information is looked up by file path, so a document that has no path yet shows
        // nothing.
        if (!document.GetPathName().empty())
            ShowImageInfo(document.GetPathName().string(), document.GetCurrentPageIndex(), *this, m_mainFrame.get());
    };
    services.setPane = [this](int pane, const QString& text) {
        if (const int indicator = IndicatorOfImagePane(pane); indicator != 0 && m_mainFrame && m_mainFrame->StatusBar())
            m_mainFrame->StatusBar()->SetPaneText(indicator, text);
    };
    // Qt stacks override cursors, so each call with true needs its own call with false; a missed
    // one leaves the wait cursor showing.
    services.busy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    services.recognize = [this](CImageDoc& document) {
        // The pages are recognised from their file: a modified document is saved first, and a cancelled save
        // question stops the command.
        if (document.IsModified()) {
            const std::string question = "Save changes to " + document.GetTitle() + "?";
            const int answer =
                m_boxes.Show(question, Str(kStrAppTitle), EMessageIcon::Question, EMessageButtons::YesNoCancel);
            // Yes goes on only if the save succeeds. No goes on with the file as it was last
            // saved, without the changes in the window.
            if (answer == kIdCancel || (answer == kIdYes && !document.OnFileSave()))
                return;
        }
        // A document that was never saved has no path when the question is answered with No, and
        // there is then nothing to recognise.
        if (document.GetPathName().empty())
            return;
        // OnRecognize takes no argument and finds its input in this member. It is cleared
        // afterwards so that the next recognition command does not pick up the same file.
        m_scanToRecognize = document.GetPathName().string();
        OnRecognize();
        m_scanToRecognize.clear();
    };
    services.print = [this](CImageDoc& document) {
        QPrinter printer(QPrinter::HighResolution);
        if (!m_script) {
            QPrintDialog dialog(&printer, m_mainFrame.get());
            dialog.setMinMax(1, document.GetPageCount());
            if (dialog.exec() != QDialog::Accepted)
                return;
        }
        PrintImagePages(document, printer);
    };
    // The preference is read at each call, here and again in SaveImagesAsPdf, so a changed setting
    // applies to windows already open.
    services.saveAsPdfEnabled = [this] { return PdfOutputOf(GetPrefInt(kPrefPdfDriver)) != EPdfOutput::None; };
    services.saveAsPdf = [this](CImageDoc& document) { SaveImagesAsPdf(document); };
    auto* frame = new CImageFrame(std::move(services), this);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The result says whether closing may go on: Yes gives the outcome of the save, No gives true,
    // and cancelling gives false. A failed save therefore keeps the window open.
    frame->saveModified = [this](CImageDoc& document) {
        const std::string question = "Save changes to " + document.GetTitle() + "?";
        const int answer =
            m_boxes.Show(question, Str(kStrAppTitle), EMessageIcon::Question, EMessageButtons::YesNoCancel);
        if (answer == kIdYes)
            return document.OnFileSave();
        return answer == kIdNo;
    };
    frame->SetClosedCallback([this](CChildFrame* closed) {
        // The pointer is only compared with the list's entries, and erasing a frame that was never
        // entered does nothing.
        std::erase(m_imageFrames, static_cast<CImageFrame*>(closed));
        if (m_mainFrame)
            m_mainFrame->ChildClosed();
    });
    return frame;
}

std::unique_ptr<CPagedDeviceContext> CCorvanelle4App::CreatePdfPrinterDC() {
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function of the same name.
    return corv::CreatePdfPrinterDC(*this);
}

// Returns true only when the pages have gone out. A cancelled file name returns false silently,
// while a failed print or write also shows a message.
bool CCorvanelle4App::SaveImagesAsPdf(CImageDoc& document) {
    const EPdfOutput output = PdfOutputOf(GetPrefInt(kPrefPdfDriver));
    if (output == EPdfOutput::None)
        return false;
    if (output == EPdfOutput::Queue) {
        // The print server's queue prints the pages; the queue decides where its PDF goes.
        std::unique_ptr<CPagedDeviceContext> context = CreatePdfPrinterDC();
        const bool printed = context != nullptr &&
                             DrawImagePages(document, context->Painter(), [&context] { return context->NewPage(); });
        // Finish() is called even when a page failed, so that the job is closed in either case;
        // testing printed first would skip it. The null test has to stay in front of it.
        if (context == nullptr || !context->Finish() || !printed) {
            m_boxes.ShowId(kStrNoPdfDriver, EMessageIcon::Exclamation);
            return false;
        }
        return true;
    }
    // The program's own writer: a file name, then the whole file written beside it and renamed over it.
    std::string proposed = document.GetTitle();
    // Only the last extension is dropped, so "a.b.tif" becomes "a.b.pdf". A dot in first place is
    // kept, since cutting there would leave no name.
    if (const auto dot = proposed.rfind('.'); dot != std::string::npos && dot > 0)
        proposed.erase(dot);
    // The document's save folder wins; the folder of its own file is used only when that is empty.
    const std::filesystem::path folder =
        !document.SaveFolder().empty() ? document.SaveFolder() : document.GetPathName().parent_path();
    proposed = (folder / (proposed + ".pdf")).string();
    const std::optional<std::string> chosen = AskPdfFileName(proposed);
    if (!chosen)
        return false;
    if (!WriteImagePagesAsPdf(document, *chosen)) {
        m_boxes.Show(std::string(GetString(kStrImageSaveFailed)), std::string(), EMessageIcon::Exclamation);
        return false;
    }
    return true;
}

// Takes over a frame made by NewImageFrame. From here on it belongs to the window area and deletes
// itself when closed, so callers must not delete it.
void CCorvanelle4App::ShowImageFrame(CImageFrame& frame) {
    m_imageFrames.push_back(&frame);
    frame.UpdateFrameTitle(frame.Document().GetTitle(), 0);
    m_mainFrame->AddChild(&frame);
    frame.Document().UpdateAllViews();
    m_mainFrame->UpdateToolbarsForDocKind(kDocKindImage, false);
    CloseTaskWindow();
}

bool CCorvanelle4App::OpenImageDocument(const std::string& path) {
    if (!m_mainFrame || path.empty())
        return false;
    // A file that is already open is brought to the front. Paths are compared as written, without
    // looking at the disk, so another spelling of the same path does not match.
    for (CImageFrame* open : m_imageFrames)
        if (open->Document().GetPathName() == std::filesystem::path(path)) {
            m_mainFrame->MdiArea()->setActiveSubWindow(open);
            return true;
        }
    // Held by a smart pointer until it is shown, so that each failing return below also disposes
    // of the unused frame.
    std::unique_ptr<CImageFrame> frame(NewImageFrame());
    if (IsPdfPath(path)) {
        // The PDF's pages are converted into a TIFF in the user's cache; the document has no file of its own
        // and offers the PDF's folder when saved.
        const auto cache = PdfCacheFolder();
        if (!cache) {
            m_boxes.ShowId(kStrPdfConversionFailed, EMessageIcon::Stop);
            return false;
        }
        const std::filesystem::path pdf(path);
        const std::filesystem::path tiff = PdfTiffPath(pdf, *cache);
        CPdfConversionDialogs dialogs(m_mainFrame.get(), m_script);
        const PdfConversion result = ConvertPdfToTiff(pdf, tiff, &dialogs);
        // A cancelled conversion is the user's own choice and gets no message, unlike a failed
        // one.
        if (result == PdfConversion::Cancelled)
            return false;
        if (result == PdfConversion::Failed) {
            m_boxes.ShowId(kStrPdfConversionFailed, EMessageIcon::Stop);
            return false;
        }
        if (!frame->Document().OpenConvertedFile(tiff, pdf.parent_path(), pdf.filename().string()))
            return false;
    } else if (!frame->Document().OnOpenDocument(path)) {
        return false;
    }
    // Quiet requests leave the recent files alone. The path recorded is the one asked for, so a
    // PDF is listed itself and not its converted TIFF.
    if (!(m_requestFlags & RequestFlags::kQuiet))
        AddToRecentFiles(path);
    ShowImageFrame(*frame.release());
    return true;
}

// On false the caller's pages are untouched; on true they have been taken over and the list is
// empty.
bool CCorvanelle4App::OpenScannedPagesInEditor(TScannedPages& pages) {
    if (pages.empty() || !m_mainFrame)
        return false;
    CImageFrame* frame = NewImageFrame();
    CImageDoc& document = frame->Document();
    // A page beyond the document's 32 is freed; the pages are then left as scanned.
    bool allAdded = true;
    // With 33 scanned pages the first 32 are added, the last is freed, and NormalizePages is
    // skipped for all of them.
    for (auto& page : pages)
        if (!document.AddPage(page)) {
            allAdded = false;
            page.reset();
        }
    pages.clear();
    if (allAdded)
        document.NormalizePages();
    document.SetCurrentPage(0);
    // The pages exist in no file yet; the flag makes the recognise service ask for a save before
    // it uses the document.
    document.SetModifiedFlag();
    document.SetToolMode(kImageToolSelect);
    ShowImageFrame(*frame);
    // Posted only after the frame is shown and registered, so that the command has an image window
    // to act on.
    PostCommand(ImageCommands::kConvertToBw);
    return true;
}

}  // namespace corv
