#pragma once
// The page-image document: up to 32 page images of one file, one of them current, with a floating selection
// image, a one-step undo and redo image of the current page and the editing state the image views share (tool,
// line width, pen colour, selection mode). Every change to a page goes through it: open and save, page
// navigation and deletion, undo and redo, invert, rotation and deskew, conversion to black and white, lifting a
// selection, crop and the drop of a floating selection. It knows no windows: what it needs from them (redraws,
// messages, the save dialog, the busy cursor) it asks of its IImageDocHost.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/RasterImage.h"

namespace corv {

class IPropertiesOwner;

// Tool modes; the command of a mode is 370 + mode.
enum EImageTool : std::int32_t {
    kImageToolNone = 0,
    kImageToolSelect = 1,
    kImageToolLine = 2,
    kImageToolBrush = 3,
    kImageToolDeskew = 4,
    kImageToolZoom = 5,
};

constexpr std::uint32_t kSelectionOpaque = 0xCC0020;       // the selection covers the page
constexpr std::uint32_t kSelectionTransparent = 0x8800C6;  // the black of page and selection both survive
constexpr std::uint32_t kPenBlack = 0x000000;
constexpr std::uint32_t kPenWhite = 0xFFFFFF;
constexpr int kMaxImagePages = 32;

// Settings of the settings set the document reads when made and writes back when it goes.
constexpr std::int32_t kSettingImageUnit = 193;
constexpr std::int32_t kSettingImageTool = 194;
constexpr std::int32_t kSettingImageLineWidth = 195;
constexpr std::int32_t kSettingImageSelectionMode = 196;
constexpr std::int32_t kSettingImagePenColor = 197;
constexpr std::int32_t kSettingImageSaveFolder = 268;

// The line widths the width commands 950 to 960 choose, in this order.
constexpr std::array<int, 11> kImageLineWidths = {1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50};

// Texts the document shows.
constexpr int kStrImageSaveFailed = 24680;        // "Warning: File save failed\n"
constexpr int kStrImageBusy = 63056;              // "Please Wait..."
constexpr int kStrImageCompressedBmp = 63057;     // a compressed BMP cannot be opened
constexpr int kStrImageCannotOpen = 63052;        // only black & white or greyscale images
constexpr int kStrImageNoGrayGroup4 = 63058;      // a gray page cannot be saved as Group 4
constexpr int kStrImageNoMultipageBmp = 63059;    // several pages cannot be saved as one BMP
constexpr int kStrImagePagesLeftOut = 90820;      // a file of more than 32 pages: only the first 32 are open
constexpr int kStrImageSaveUnderNewName = 90821;  // such a document is never saved over its file
constexpr int kStrReady = 57345;                  // "Ready"

// What the save-file dialog was asked and answered. Filter indexes 1 to 4: TIFF uncompressed, TIFF PackBits,
// TIFF CCITT Group 4, BMP.
struct TImageSaveChoice {
    std::string fileName;  // the proposed name (no folder, no extension); on OK the chosen path
    std::filesystem::path folder;
    int filterIndex = 1;
    std::string defaultExtension;  // ".TIF" or ".BMP"
};

enum class EImageMessageIcon { kWarning, kStop, kExclamation };

// What the document needs from the windows showing it. Every member has a quiet default, so a test may
// override only what it looks at.
class IImageDocHost {
public:
    virtual ~IImageDocHost() = default;
    // Redraw every view of the document.
    virtual void UpdateAllViews() {}
    // Every view forgets its selection rectangle (page change without a floating selection).
    virtual void ResetViewSelections() {}
    virtual void ShowMessage(int stringId, const std::string& text, EImageMessageIcon icon) {
        (void)stringId;
        (void)text;
        (void)icon;
    }
    // The save-file dialog; false when the user cancelled.
    virtual bool RunSaveDialog(TImageSaveChoice& choice) {
        (void)choice;
        return false;
    }
    // The wait cursor and the status text (empty: "Please Wait..." in the first pane).
    virtual void BeginBusy(const std::string& text) { (void)text; }
    virtual void EndBusy() {}
    // The document's path changed (a save under a new name): title, recent files.
    virtual void PathChanged(const std::filesystem::path& path) { (void)path; }
    // The system clipboard: offers the image (false when it was not taken), and the image another program put
    // there (null when there is none).
    virtual bool PutImageOnClipboard(const RasterImage& image) {
        (void)image;
        return false;
    }
    virtual std::unique_ptr<RasterImage> ImageFromClipboard() { return nullptr; }
};

// Where a page of `width` x `height` pixels is printed on a printable area of `areaWidth` x `areaHeight`: as
// large as fits with its proportions kept, centred.
struct TPrintPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
TPrintPlacement FitPageToPrintArea(int width, int height, int areaWidth, int areaHeight);

class CImageDoc {
public:
    // `settings` (may be null) holds the editing settings; it must outlive the document.
    explicit CImageDoc(IImageDocHost& host, IPropertiesOwner* settings = nullptr);
    ~CImageDoc();
    CImageDoc(const CImageDoc&) = delete;
    CImageDoc& operator=(const CImageDoc&) = delete;

    // Reads every page of a BMP or TIFF file (PDF files are converted into a TIFF by the caller first). Colour,
    // gray with alpha and 4-bit pages become 8-bit gray. A file of more than 32 pages opens its first 32 with a
    // warning; such a document is saved only under a new name. False after its message.
    bool OnOpenDocument(const std::filesystem::path& path);
    // A document whose pages come from a converted file (the TIFF made of a PDF): it has no file of its own, so
    // Save asks for a name, in `saveFolder`, proposing `title`.
    bool OpenConvertedFile(const std::filesystem::path& tiff, const std::filesystem::path& saveFolder,
                           const std::string& title);
    // Frees every page and image; the page count and current page stay.
    void DeleteContents();

    // File > Save (empty path: the document's own) and File > Save As (`replace`: the document takes the chosen
    // name). False when cancelled or not written.
    bool DoSave(std::filesystem::path path, bool replace);
    bool OnFileSave();
    bool OnFileSaveAs();
    // Writes the pages to `path` through a temporary file renamed over it; a failure shows 24680, keeps the
    // document modified and the old file.
    bool OnSaveDocument(const std::filesystem::path& path);
    bool ChooseSaveFile(std::filesystem::path& path, bool replace);
    bool CheckSaveFormat(bool choose, bool message);

    // Queries.
    RasterImage* GetCurrentImage() const;
    std::unique_ptr<RasterImage>* GetCurrentImageSlot();
    RasterImage* GetPage(int index) const;
    RasterImage* GetSelectionImage() const { return m_selection.get(); }
    std::unique_ptr<RasterImage>& SelectionSlot() { return m_selection; }
    int GetCurrentPageIndex() const { return m_currentPage; }
    int GetPageCount() const { return m_pageCount; }
    std::int32_t GetToolMode() const { return m_toolMode; }
    std::int32_t GetLineWidth() const { return m_lineWidth; }
    std::uint32_t GetPenColor() const { return m_penColor; }
    std::uint32_t GetSelectionMode() const { return m_selectionMode; }
    int GetSaveFormat() const { return m_saveFormat; }
    void SetSaveFormat(int format) { m_saveFormat = format; }
    bool IsCurrentPageBilevel() const;
    bool AreAllPagesBilevel() const;
    bool HasUndo() const { return m_undo != nullptr; }
    bool HasRedo() const { return m_redo != nullptr; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    const std::filesystem::path& GetPathName() const { return m_path; }
    const std::string& GetTitle() const { return m_title; }
    // The folder Save proposes when the document has no file of its own; empty otherwise.
    const std::filesystem::path& SaveFolder() const { return m_saveFolder; }
    // True when the file had more pages than the document holds.
    bool PagesLeftOut() const { return m_pagesLeftOut; }

    // Every view shows the document again.
    void UpdateAllViews() { m_host.UpdateAllViews(); }

    // Page list.
    bool AddPage(std::unique_ptr<RasterImage>& image);
    bool SetCurrentPage(int index);
    void NextPage();
    void PreviousPage();
    void DeletePage();

    // Editing state.
    void SetToolMode(std::int32_t mode);
    void SetLineWidth(std::int32_t width);
    void SetPenColor(std::uint32_t color);
    void TogglePenColor();
    void SetSelectionMode(std::uint32_t mode);
    // Deskew becomes the selection tool, zoom the brush.
    void ResetTemporaryTool();

    // Undo and redo of the current page.
    bool PrepareUndo();
    void Undo();
    void Redo();

    // Page changes.
    bool Invert();
    // Left (true) or right a quarter turn, counterclockwise for Left on every kind of page.
    bool RotateQuarter(bool left);
    // Rotate Any: the angle as typed, truncated toward zero; a whole angle of 0 does nothing (true).
    bool RotateAny(double angle, bool expand);
    bool RotatePage(double angle, bool expand, bool takeUndo);
    // The deskew tool's line, in any pixels (only its slope counts). Returns the angle turned by, or nothing.
    std::optional<double> DeskewByLine(int x1, int y1, int x2, int y2);
    // The black-and-white conversion: the current page (or every gray page with `allPages`) binarised at
    // `threshold`. On a failure in the all-pages loop the pages converted stay converted, the page being
    // converted stays current, and the document is marked modified and redrawn.
    bool ConvertToBilevel(int threshold, bool allPages);
    // The current page binarised at `threshold` into a new image (the conversion's preview), or null.
    std::unique_ptr<RasterImage> MakeBilevelPreview(int threshold) const;

    // Selection.
    bool LiftSelection(int x1, int y1, int x2, int y2);
    bool CropToRect(int x1, int y1, int x2, int y2, bool takeUndo);
    bool DropSelection();
    // Puts the floating selection onto the current page with its top left at (x, y): opaque, or keeping the
    // black of both (transparent, the current selection mode). The selection stays floating.
    bool StampSelection(int x, int y);
    // Brings an image made elsewhere (a drawing, a pasted picture) into the current page's form: bilevel with
    // black set when the page is bilevel, else 8-bit gray. Keeps `image` unchanged on failure.
    bool BringToPageForm(std::unique_ptr<RasterImage>& image) const;
    // The selection image becomes `image` (in the page's form) and the selection tool is chosen.
    bool SetPastedSelection(std::unique_ptr<RasterImage> image);
    // Whitens the rectangle of the current page (x, y, width, height in page pixels, cut to the page).
    bool EraseRect(int x, int y, int width, int height);
    // The clipboard: the selection image, or else the rectangle of the current page, offered to the host's
    // clipboard; the host's clipboard image as the floating selection in the page's form (the selection tool
    // chosen).
    bool CopyToClipboard(int x1, int y1, int x2, int y2);
    bool PasteFromClipboard();
    // A page drawn on elsewhere (8-bit gray, 0 black) becomes the image in `slot` in the current page's form
    // with the given resolution; the old image stays when that fails.
    bool RebuildPageFromBitmap(std::unique_ptr<RasterImage>& slot, const RasterImage& drawn, std::int32_t xPelsPerMeter,
                               std::int32_t yPelsPerMeter);
    // The image in `slot` brought into the current page's form, its resolution kept.
    bool ConvertToPageFormat(std::unique_ptr<RasterImage>& slot);
    // After a scan: every page from the scanner's recognition form (set bits the paper) into the document's
    // form, in the depth class of the current page. Stops at the first failure.
    bool NormalizePages();
    // Replaces the current page by `image` (already in the page's form), keeping the page's resolution, after
    // PrepareUndo; nothing changes when `image` is null.
    bool ReplaceCurrentPage(std::unique_ptr<RasterImage> image, bool takeUndo);

private:
    void DiscardUndoRedo();
    void LoadSettings();
    void StoreSettings();
    bool OpenPages(const std::filesystem::path& path);

    IImageDocHost& m_host;
    IPropertiesOwner* m_settings;
    std::array<std::unique_ptr<RasterImage>, kMaxImagePages> m_pages;
    std::unique_ptr<RasterImage> m_selection;
    std::unique_ptr<RasterImage> m_undo;
    std::unique_ptr<RasterImage> m_redo;
    int m_pageCount = 0;
    int m_currentPage = 0;
    std::int32_t m_toolMode = kImageToolSelect;
    std::int32_t m_lineWidth = 1;
    std::uint32_t m_penColor = kPenBlack;
    std::uint32_t m_selectionMode = kSelectionOpaque;
    int m_saveFormat = 0;
    bool m_modified = false;
    bool m_pagesLeftOut = false;
    std::filesystem::path m_path;
    std::filesystem::path m_saveFolder;
    std::filesystem::path m_openedFile;  // the file the pages came from, never overwritten when pages were left out
    std::string m_title;
};

// The file name the save dialog's answer becomes: cut at its last dot, with the filter index's extension.
std::filesystem::path ImageSavePath(const std::filesystem::path& chosen, int filterIndex);
// Save format and extension of filter index 1..4 (index 1 for another value).
int ImageSaveFormatOf(int filterIndex);
const char* ImageSaveExtensionOf(int filterIndex);
// The filter index showing a save format (1 when none does).
int ImageFilterIndexOf(int saveFormat);
// The angle of a deskew line in degrees; nothing for a vertical or horizontal line.
std::optional<double> DeskewAngle(int x1, int y1, int x2, int y2);

}  // namespace corv
