/*
 * Keeps a scanned image document in memory as a fixed array of page slots with one current page,
 * and edits, converts and saves it. Opening brings colour, 4-bit gray and paletted pages to 8-bit
 * gray, while bilevel pages stay bilevel with set bits black; the pixel code below relies on these
 * two forms. Edits work on the current page's slot, mostly after saving one whole-page copy for
 * undo, then mark the document modified and ask the host to refresh the views. A floating
 * selection lives beside the pages until it is stamped, cropped to or dropped. Saving first checks
 * that the pages fit the chosen format and runs the save dialog until they do.
 */
#include "app/shell/CImageDoc.h"

#include "app/shell/CBusyStatus.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "base/StringTable.h"
#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterCrop.h"
#include "imaging/RasterImageList.h"
#include "imaging/RasterRotation.h"
#include "imaging/RasterThreshold.h"
#include "imaging/ShearRotation.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {

// Compared with the format value that LoadImagePages reports when opening fails, to choose the
// compressed-BMP message instead of the general one.
constexpr int kCompressedBmpCode = 1025;

// Three of the rows share the extension .TIF, so a file name alone does not tell the compression;
// the filter index has to be carried along with the path.
struct TSaveFilter {
    int format;
    const char* extension;
};
// Filter indexes 1 to 4 of the save dialog.
constexpr std::array<TSaveFilter, 4> kSaveFilters = {{
    {kSaveTiffNone, ".TIF"},
    {kSaveTiffPackBits, ".TIF"},
    {kSaveTiffGroup4, ".TIF"},
    {kSaveBmp, ".BMP"},
}};

std::string Text(int id) {
    return std::string(GetString(id));
}

// Only the first "%1" is replaced, and a text without the placeholder comes back unchanged.
std::string WithArgument(std::string text, const std::string& argument) {
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

// The name without its extension: cut at the last dot unless that dot starts the name.
std::string WithoutExtension(const std::string& name) {
    // "scan.01.tif" gives "scan.01", and ".tif" stays ".tif" because its only dot is at position
    // 0.
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Two existing files are compared by identity on disk, so different spellings of one path still
// match. If either does not exist yet, as with a new save target, the normalized paths are
// compared instead.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error))
        return std::filesystem::equivalent(a, b, error);
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// 4-bit gray and 8-bit paletted pages become 8-bit gray (0 black) through their colour table.
bool MakeEightBitGray(RasterImage& page) {
    // Bilevel pages count as done and keep their single bit per pixel; callers that need real gray
    // from them use BilevelToGray.
    const int type = GetImageType(page);
    if (type == IMG_BILEVEL || type == IMG_GRAY8)
        return true;
    // The result goes to a separate image and is moved in only on success, so a failed conversion
    // leaves the page as it was.
    if (type == IMG_RGB24 || type == IMG_RGBA32 || type == IMG_GRAYALPHA16) {
        RasterImage gray;
        if (ColorToGray(gray, page) != kRasterOk)
            return false;
        page = std::move(gray);
        return true;
    }
    if (type != IMG_GRAY4 && type != IMG_PALETTE8)
        return false;
    const auto table = GetColorTable(std::as_const(page));
    // The table holds four bytes for each entry, of which the loop below reads the first three as
    // blue, green and red.
    const int entries = static_cast<int>(table.size() / 4);
    int width = 0;
    int height = 0;
    GetImageSize(page, width, height);
    RasterImage gray;
    if (CreateImage(gray, height, width, IMG_GRAY8) != kRasterOk)
        return false;
    // CreateImage was given only the size and type, so the resolution, offsets, angle and tag are
    // carried over here; otherwise they would be lost when the new image replaces the page.
    CopyResolution(gray, page);
    gray.m_xOffset = page.m_xOffset;
    gray.m_yOffset = page.m_yOffset;
    gray.m_angle = page.m_angle;
    gray.m_tag = page.m_tag;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = GetImageRow(std::as_const(page), row);
        std::uint8_t* out = GetImageRow(gray, row);
        for (int x = 0; x < width; ++x) {
            // A 4-bit row packs two pixels into a byte, the left one in the high half: 0x3A gives
            // index 3 for x = 0 and 10 for x = 1.
            const int index = type == IMG_GRAY4 ? (x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 0x0F) : in[x];
            // A pixel may name an entry beyond a short colour table; it becomes black instead of
            // reading past the table's end.
            if (index >= entries) {
                out[x] = 0;
                continue;
            }
            const auto* entry = &table[static_cast<std::size_t>(index) * 4];
            // The weights add up to 1000 and the 500 rounds to nearest. Pure red gives (255 * 299
            // + 500) / 1000 = 76, and white gives exactly 255, so the result always fits a byte.
            out[x] = static_cast<std::uint8_t>((entry[0] * 114 + entry[1] * 587 + entry[2] * 299 + 500) / 1000);
        }
    }
    page = std::move(gray);
    return true;
}

// A bilevel image as 8-bit gray: set bits black (0), the others white.
bool BilevelToGray(RasterImage& image) {
    // The leftmost pixel is the top bit of a byte: a first byte of 0xA0 makes pixels 0 and 2 black
    // and the other six white.
    int width = 0;
    int height = 0;
    GetImageSize(image, width, height);
    RasterImage gray;
    if (CreateImage(gray, height, width, IMG_GRAY8) != kRasterOk)
        return false;
    CopyResolution(gray, image);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = GetImageRow(std::as_const(image), row);
        std::uint8_t* out = GetImageRow(gray, row);
        for (int x = 0; x < width; ++x)
            out[x] = (in[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255;
    }
    image = std::move(gray);
    return true;
}

// Pixel 10, for example, is in byte 1 under the mask 0x80 >> 2 = 0x20.
bool GetBit(const std::uint8_t* row, int x) {
    return (row[x / 8] & (0x80 >> (x % 8))) != 0;
}

// Changes one pixel and keeps the other seven bits of its byte, so neighbouring pixels are
// unaffected.
void PutBit(std::uint8_t* row, int x, bool set) {
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    row[x / 8] = static_cast<std::uint8_t>(set ? row[x / 8] | mask : row[x / 8] & ~mask);
}

}  // namespace

// The filter decides the extension, whatever was typed: "scan.old.bmp" with filter 1 becomes
// "scan.old.TIF" in the same folder.
std::filesystem::path ImageSavePath(const std::filesystem::path& chosen, int filterIndex) {
    const std::string name = WithoutExtension(chosen.filename().string());
    return chosen.parent_path() / (name + ImageSaveExtensionOf(filterIndex));
}

// Filter indexes start at 1 and the table at 0. An index outside 1 to 4 falls back to the first
// row, here and in ImageSaveExtensionOf, so format and extension stay a matching pair.
int ImageSaveFormatOf(int filterIndex) {
    return filterIndex >= 1 && filterIndex <= 4 ? kSaveFilters[static_cast<std::size_t>(filterIndex - 1)].format
                                                : kSaveFilters[0].format;
}

const char* ImageSaveExtensionOf(int filterIndex) {
    return filterIndex >= 1 && filterIndex <= 4 ? kSaveFilters[static_cast<std::size_t>(filterIndex - 1)].extension
                                                : kSaveFilters[0].extension;
}

// The reverse of ImageSaveFormatOf. A format that is not in the table gives 1, so the dialog still
// opens on a valid filter.
int ImageFilterIndexOf(int saveFormat) {
    for (std::size_t index = 0; index < kSaveFilters.size(); ++index)
        if (kSaveFilters[index].format == saveFormat)
            return static_cast<int>(index) + 1;
    return 1;
}

// The angle in degrees between the drawn line and the horizontal, above -90 and below 90. A line
// from (0, 0) to (100, 10) gives atan(0.1), about 5.7. Swapping the end points changes the sign of
// both differences and so gives the same angle. An exactly horizontal or vertical line gives
// nothing, which also keeps the division away from zero.
std::optional<double> DeskewAngle(int x1, int y1, int x2, int y2) {
    if (x1 == x2 || y1 == y2)
        return std::nullopt;
    constexpr double kPi = 3.141592653589793;
    return std::atan(static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1)) * 180.0 / kPi;
}

// `settings` may be null; the tool state then keeps its initial values and nothing is stored at
// the end.
CImageDoc::CImageDoc(IImageDocHost& host, IPropertiesOwner* settings) : m_host(host), m_settings(settings) {
    LoadSettings();
}

// The tool state is written back here, so a settings owner that was passed in must outlive the
// document.
CImageDoc::~CImageDoc() {
    StoreSettings();
    DeleteContents();
}

// Stored values are forced into range before use: the tool to 0 to 5, the line width to at least
// 1, a pen colour other than white to black, and a selection mode other than transparent to
// opaque.
void CImageDoc::LoadSettings() {
    if (!m_settings || !m_settings->SettingsSet())
        return;
    m_toolMode = std::clamp(m_settings->GetSettingInt(kSettingImageTool), 0, 5);
    m_lineWidth = std::max(1, m_settings->GetSettingInt(kSettingImageLineWidth));
    m_penColor = m_settings->GetSettingDword(kSettingImagePenColor) == kPenWhite ? kPenWhite : kPenBlack;
    m_selectionMode = m_settings->GetSettingDword(kSettingImageSelectionMode) == kSelectionTransparent
                          ? kSelectionTransparent
                          : kSelectionOpaque;
}

void CImageDoc::StoreSettings() {
    if (!m_settings || !m_settings->SettingsSet())
        return;
    m_settings->SetSettingInt(kSettingImageTool, m_toolMode);
    m_settings->SetSettingInt(kSettingImageLineWidth, m_lineWidth);
    m_settings->SetSettingDword(kSettingImagePenColor, m_penColor);
    m_settings->SetSettingDword(kSettingImageSelectionMode, m_selectionMode);
}

// Pairs BeginBusy with EndBusy through the object's lifetime, so a function that returns early
// still ends the busy state. The host is held by reference and must outlive the object.
CBusyStatus::CBusyStatus(IImageDocHost& host, const std::string& text) : m_host(host) {
    m_host.BeginBusy(text);
}

CBusyStatus::~CBusyStatus() {
    m_host.EndBusy();
}

// Releases the images but leaves m_pageCount as it is; a caller that goes on using the document
// must set the count itself, as OpenPages does.
void CImageDoc::DeleteContents() {
    for (auto& page : m_pages)
        page.reset();
    m_selection.reset();
    m_undo.reset();
    m_redo.reset();
}

// The shared part of both ways to open a file. The old contents go before the load starts, so a
// failed open leaves an empty document. Path, title and save folder are left to the callers, which
// set them only on success.
bool CImageDoc::OpenPages(const std::filesystem::path& path) {
    DeleteContents();
    m_pageCount = 0;
    m_currentPage = 0;
    m_pagesLeftOut = false;
    int format = 0;
    auto list = LoadImagePages(path, &format);
    const int count = list ? GetImageCount(*list) : 0;
    bool ok = list != nullptr && count > 0;
    // m_pageCount grows with each stored slot. The first page that cannot be converted ends the
    // loop, and the block below then discards the pages already loaded, so a document is never
    // left half open. A file of 40 pages loads 32 and reports the 40 in the message further down.
    for (int index = 0; ok && index < std::min(count, kMaxImagePages); ++index) {
        auto page = std::make_unique<RasterImage>(std::move(GetListImage(*list, index)));
        ok = MakeEightBitGray(*page);
        m_pages[static_cast<std::size_t>(index)] = std::move(page);
        m_pageCount = index + 1;
    }
    if (!ok) {
        DeleteContents();
        m_pageCount = 0;
        m_host.ShowMessage(format == kCompressedBmpCode ? kStrImageCompressedBmp : kStrImageCannotOpen,
                           Text(format == kCompressedBmpCode ? kStrImageCompressedBmp : kStrImageCannotOpen),
                           EImageMessageIcon::kWarning);
        return false;
    }
    // This may be a format the document cannot write; CheckSaveFormat handles that when the
    // document is saved.
    m_saveFormat = format;
    m_modified = false;
    // A gray page starts with opaque selections even if the settings asked for transparent ones.
    // NextPage and PreviousPage apply the same rule.
    if (!IsCurrentPageBilevel())
        m_selectionMode = kSelectionOpaque;
    if (count > kMaxImagePages) {
        // The pages past the 32nd are not in the document; saving over the file would lose them.
        m_pagesLeftOut = true;
        m_host.ShowMessage(kStrImagePagesLeftOut, WithArgument(Text(kStrImagePagesLeftOut), std::to_string(count)),
                           EImageMessageIcon::kWarning);
    }
    return true;
}

bool CImageDoc::OnOpenDocument(const std::filesystem::path& path) {
    if (!OpenPages(path))
        return false;
    m_path = path;
    m_openedFile = path;
    m_saveFolder.clear();
    m_title = path.filename().string();
    return true;
}

// Opens a file that is only the source of the document. The path stays empty, so the first save
// has to go through the dialog, which starts in `saveFolder` and proposes a name made from
// `title`.
bool CImageDoc::OpenConvertedFile(const std::filesystem::path& tiff, const std::filesystem::path& saveFolder,
                                  const std::string& title) {
    if (!OpenPages(tiff))
        return false;
    m_path.clear();
    m_openedFile = tiff;
    m_saveFolder = saveFolder;
    m_title = title;
    return true;
}

RasterImage* CImageDoc::GetCurrentImage() const {
    return GetPage(m_currentPage);
}

// Returns the owning pointer rather than the image, so that callers can swap in a new page. Null
// when the document has no current page.
std::unique_ptr<RasterImage>* CImageDoc::GetCurrentImageSlot() {
    if (m_currentPage < 0 || m_currentPage >= m_pageCount)
        return nullptr;
    return &m_pages[static_cast<std::size_t>(m_currentPage)];
}

RasterImage* CImageDoc::GetPage(int index) const {
    if (index < 0 || index >= m_pageCount)
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)].get();
}

bool CImageDoc::IsCurrentPageBilevel() const {
    const RasterImage* page = GetCurrentImage();
    return page != nullptr && GetBitsPerPixel(*page) == 1;
}

// A document without pages counts as bilevel, while an empty slot within the page count does not.
bool CImageDoc::AreAllPagesBilevel() const {
    for (int index = 0; index < m_pageCount; ++index)
        if (!m_pages[static_cast<std::size_t>(index)] ||
            GetBitsPerPixel(*m_pages[static_cast<std::size_t>(index)]) != 1)
            return false;
    return true;
}

// The image is taken over only on success; when the document is full the caller still owns it.
bool CImageDoc::AddPage(std::unique_ptr<RasterImage>& image) {
    if (!image || m_pageCount >= kMaxImagePages)
        return false;
    m_pages[static_cast<std::size_t>(m_pageCount++)] = std::move(image);
    return true;
}

bool CImageDoc::SetCurrentPage(int index) {
    if (index < 0 || index >= m_pageCount)
        return false;
    m_currentPage = index;
    return true;
}

// The copies do not record which page they belong to, and Undo puts them into the current slot.
// They therefore have to go when the user turns to another page or deletes one.
void CImageDoc::DiscardUndoRedo() {
    m_undo.reset();
    m_redo.reset();
}

void CImageDoc::NextPage() {
    if (m_currentPage + 1 >= m_pageCount)
        return;
    CBusyStatus busy(m_host);
    // A floating selection is carried along to the other page, where it can be stamped; only
    // without one are the selections in the views reset.
    if (!m_selection)
        m_host.ResetViewSelections();
    DiscardUndoRedo();
    ++m_currentPage;
    if (!IsCurrentPageBilevel())
        m_selectionMode = kSelectionOpaque;
    m_host.UpdateAllViews();
}

void CImageDoc::PreviousPage() {
    if (m_currentPage <= 0)
        return;
    CBusyStatus busy(m_host);
    if (!m_selection)
        m_host.ResetViewSelections();
    DiscardUndoRedo();
    --m_currentPage;
    if (!IsCurrentPageBilevel())
        m_selectionMode = kSelectionOpaque;
    m_host.UpdateAllViews();
}

// The last remaining page cannot be deleted.
void CImageDoc::DeletePage() {
    if (m_pageCount < 2)
        return;
    auto first = m_pages.begin() + m_currentPage;
    first->reset();
    // Moves the emptied slot behind the pages that follow: deleting B from A B C D leaves A C D
    // and an empty slot, which the smaller count then excludes. The used slots must stay
    // contiguous because loops run from 0 to m_pageCount.
    std::rotate(first, first + 1, m_pages.begin() + m_pageCount);
    --m_pageCount;
    // The index now points at the page after the deleted one; when the last page was deleted, the
    // first page becomes current.
    if (m_currentPage >= m_pageCount)
        m_currentPage = 0;
    DiscardUndoRedo();
    m_modified = true;
    m_host.UpdateAllViews();
    ResetTemporaryTool();
}

void CImageDoc::SetToolMode(std::int32_t mode) {
    m_toolMode = std::clamp(mode, 0, 5);
    m_host.UpdateAllViews();
}

void CImageDoc::SetLineWidth(std::int32_t width) {
    m_lineWidth = std::max(1, width);
    ResetTemporaryTool();
}

void CImageDoc::SetPenColor(std::uint32_t color) {
    m_penColor = color == kPenWhite ? kPenWhite : kPenBlack;
    ResetTemporaryTool();
}

void CImageDoc::TogglePenColor() {
    // Flips all 24 colour bits, which turns 0x000000 into 0xFFFFFF and back.
    m_penColor ^= 0xFFFFFF;
    ResetTemporaryTool();
}

void CImageDoc::SetSelectionMode(std::uint32_t mode) {
    m_selectionMode = mode == kSelectionTransparent ? kSelectionTransparent : kSelectionOpaque;
    m_host.UpdateAllViews();
}

// Deskew and zoom last for one action: deskew falls back to the selection tool and zoom to the
// brush. Other tools stay as they are.
void CImageDoc::ResetTemporaryTool() {
    if (m_toolMode == kImageToolDeskew)
        m_toolMode = kImageToolSelect;
    else if (m_toolMode == kImageToolZoom)
        m_toolMode = kImageToolBrush;
}

// Must run before the page is changed, since it copies the current state. There is one level only:
// the previous undo copy is dropped, and so is the redo copy, which would not follow from the new
// change. Some callers give up when the copy fails; Invert, RotatePage and LiftSelection go on
// without undo.
bool CImageDoc::PrepareUndo() {
    DiscardUndoRedo();
    const RasterImage* page = GetCurrentImage();
    if (!page)
        return false;
    auto copy = std::make_unique<RasterImage>();
    if (CopyImage(*copy, *page) != kRasterOk)
        return false;
    CopyResolution(*copy, *page);
    m_undo = std::move(copy);
    return true;
}

// Undo and redo change the page, so a document saved in between differs from its file again.
void CImageDoc::Undo() {
    auto* slot = GetCurrentImageSlot();
    if (!m_undo || !slot)
        return;
    // The images change places by moves, without copying pixels. The slot is empty until the next
    // line fills it, so the two lines belong together. Afterwards m_undo is null, and a second
    // Undo does nothing until Redo or a new edit fills it.
    m_redo = std::move(*slot);
    *slot = std::move(m_undo);
    m_modified = true;
    m_host.UpdateAllViews();
}

void CImageDoc::Redo() {
    auto* slot = GetCurrentImageSlot();
    if (!m_redo || !slot)
        return;
    m_undo = std::move(*slot);
    *slot = std::move(m_redo);
    m_modified = true;
    m_host.UpdateAllViews();
}

bool CImageDoc::Invert() {
    RasterImage* page = GetCurrentImage();
    if (!page)
        return false;
    CBusyStatus busy(m_host);
    PrepareUndo();
    // The qualifier is needed because the member function of the same name hides the free one.
    const bool ok = corv::Invert(*page) == kRasterOk;
    m_modified = true;
    m_host.UpdateAllViews();
    ResetTemporaryTool();
    return ok;
}

bool CImageDoc::RotateQuarter(bool left) {
    if (!GetCurrentImage())
        return false;
    const bool bilevel = IsCurrentPageBilevel();
    // RotatePage negates the angle for gray pages but not for bilevel ones when the page may grow.
    // A left turn passes 90 for a bilevel page and -90 for a gray one, so RotateImage receives 90
    // both times.
    const double angle = left == bilevel ? 90.0 : -90.0;
    ResetTemporaryTool();
    return RotatePage(angle, true, true);
}

// Only whole degrees are used: 12.7 turns by 12, and anything between -1 and 1 succeeds without
// touching the page or the undo copy.
bool CImageDoc::RotateAny(double angle, bool expand) {
    const double whole = std::trunc(angle);
    if (whole == 0.0)
        return true;
    return RotatePage(whole, expand, true);
}

// With `expand` the page grows to hold the turned image; without it the page keeps its frame.
// `takeUndo` is false when the caller has already saved the page, because another copy would throw
// away the first.
bool CImageDoc::RotatePage(double angle, bool expand, bool takeUndo) {
    RasterImage* page = GetCurrentImage();
    if (!page)
        return false;
    CBusyStatus busy(m_host);
    if (takeUndo)
        PrepareUndo();
    bool ok = true;
    if (IsCurrentPageBilevel()) {
        if (expand) {
            ok = RotateImage(*page, angle) == kRasterOk;
        } else {
            // The shears fill with set bits, the paper of the recognition form: turn there and back.
            ok = corv::Invert(*page) == kRasterOk;
            ok = ok && ShearRotateImage(*page, -angle, true);
            // The inversion stands before `&& ok` so that it runs even when the shear failed;
            // otherwise the page would stay in the recognition form with black and white
            // exchanged.
            ok = corv::Invert(*page) == kRasterOk && ok;
        }
    } else if (expand) {
        ok = RotateImage(*page, -angle) == kRasterOk;
    } else {
        const int w0 = GetImageWidth(*page);
        const int h0 = GetImageHeight(*page);
        ok = RotateImage(*page, -angle) == kRasterOk;
        if (ok) {
            const int w1 = GetImageWidth(*page);
            const int h1 = GetImageHeight(*page);
            // Centres the old frame in the enlarged image. A 1000 x 800 page grown to 1100 x 950
            // gives x1 = 50 and y1 = 75, so the crop runs from (50, 75) to (1050, 875).
            const int x1 = (w1 - w0) / 2;
            const int y1 = (h1 - h0) / 2;
            // No undo copy here, or the turned page would replace the one saved before the turn.
            // CropToRect puts a new image into the slot, so `page` must not be used after this
            // call.
            ok = CropToRect(x1, y1, x1 + w0, y1 + h0, false);
        }
    }
    m_modified = true;
    m_host.UpdateAllViews();
    return ok;
}

std::optional<double> CImageDoc::DeskewByLine(int x1, int y1, int x2, int y2) {
    const auto theta = DeskewAngle(x1, y1, x2, y2);
    if (!theta) {
        m_host.UpdateAllViews();
        return std::nullopt;
    }
    if (!PrepareUndo())
        return std::nullopt;
    // Subtracting a full circle leaves the direction the same: 5.7 degrees becomes -354.3. The
    // undo copy was taken above, so RotatePage is told not to take another.
    RotatePage(*theta - 360.0, false, false);
    m_modified = true;
    m_host.UpdateAllViews();
    return theta;
}

// Builds a separate image and leaves the page alone, so it can be called again for each threshold
// tried. ConvertToBilevel uses it too, which makes the final page match the preview for the same
// threshold.
std::unique_ptr<RasterImage> CImageDoc::MakeBilevelPreview(int threshold) const {
    const RasterImage* page = GetCurrentImage();
    if (!page)
        return nullptr;
    auto image = std::make_unique<RasterImage>();
    if (BinarizeGray(*image, *page, threshold) != kRasterOk)
        return nullptr;
    return image;
}

bool CImageDoc::ConvertToBilevel(int threshold, bool allPages) {
    if (!GetCurrentImage() || !PrepareUndo())
        return false;
    CBusyStatus busy(m_host);
    bool ok = true;
    if (allPages) {
        const int before = m_currentPage;
        for (int index = 0; index < m_pageCount; ++index) {
            // Both IsCurrentPageBilevel and MakeBilevelPreview work on the current page, so the
            // loop moves m_currentPage through the document. Pages that are already bilevel are
            // skipped.
            m_currentPage = index;
            if (IsCurrentPageBilevel())
                continue;
            auto image = MakeBilevelPreview(threshold);
            if (!image) {
                ok = false;
                break;
            }
            m_pages[static_cast<std::size_t>(index)] = std::move(image);
        }
        if (ok)
            m_currentPage = before;
        // The pages already converted differ from the file, whether or not the loop ran to its end.
    } else {
        auto image = MakeBilevelPreview(threshold);
        if (!image)
            return false;
        m_pages[static_cast<std::size_t>(m_currentPage)] = std::move(image);
    }
    m_modified = true;
    m_host.UpdateAllViews();
    if (ok)
        ResetTemporaryTool();
    return ok;
}

// Copies the rectangle into the floating selection; the page's pixels are not erased here. The
// undo copy is taken now because EraseRect and StampSelection, which change the page, take none
// themselves. Expects x1 <= x2 and y1 <= y2.
bool CImageDoc::LiftSelection(int x1, int y1, int x2, int y2) {
    const RasterImage* page = GetCurrentImage();
    if (!page)
        return false;
    m_selection.reset();
    PrepareUndo();
    const int width = GetImageWidth(*page);
    const int height = GetImageHeight(*page);
    // The last column and row of the page are never taken.
    x2 = std::min(x2, width - 1);
    // The limits are exclusive: on a page 100 pixels wide, x1 = 90 and x2 = 150 become a width of
    // 99 - 90 = 9, columns 90 to 98.
    y2 = std::min(y2, height - 1);
    auto image = std::make_unique<RasterImage>();
    const bool ok = CropImageInto(*image, *page, x1, y1, x2 - x1, y2 - y1) == kRasterOk;
    if (ok)
        m_selection = std::move(image);
    m_modified = true;
    m_host.UpdateAllViews();
    return ok;
}

// Makes the page smaller by replacing it. A floating selection becomes the new page as it is;
// otherwise the rectangle is cut from the current page. An empty rectangle is refused in either
// case.
bool CImageDoc::CropToRect(int x1, int y1, int x2, int y2, bool takeUndo) {
    auto* slot = GetCurrentImageSlot();
    if (!slot || x1 == x2 || y1 == y2)
        return false;
    if (takeUndo && !PrepareUndo())
        return false;
    if (!m_selection) {
        const RasterImage& page = **slot;
        x2 = std::min(x2, GetImageWidth(page) - 1);
        y2 = std::min(y2, GetImageHeight(page) - 1);
        auto image = std::make_unique<RasterImage>();
        if (CropImageInto(*image, page, x1, y1, x2 - x1, y2 - y1) != kRasterOk)
            return false;
        // The cut piece passes through m_selection so that both cases share the move below, which
        // also leaves no floating selection behind.
        m_selection = std::move(image);
    }
    *slot = std::move(m_selection);
    m_modified = true;
    m_host.UpdateAllViews();
    return true;
}

// Discards the floating selection without drawing it; StampSelection is what puts it into the
// page. The result tells whether there was one.
bool CImageDoc::DropSelection() {
    if (!m_selection)
        return false;
    m_selection.reset();
    m_host.UpdateAllViews();
    return true;
}

// Draws the selection into the page with its top left corner at (x, y). The selection stays
// floating, so it can be stamped repeatedly. Undo and the refresh of the views are left to the
// caller.
bool CImageDoc::StampSelection(int x, int y) {
    RasterImage* page = GetCurrentImage();
    if (!page || !m_selection)
        return false;
    const RasterImage& selection = *m_selection;
    const bool bilevel = GetBitsPerPixel(*page) == 1;
    // The loops below copy pixels without converting, so both images must have the same depth, and
    // a page that is not bilevel must be 8-bit gray. BringToPageForm prepares pasted images for
    // this.
    if (GetBitsPerPixel(selection) != GetBitsPerPixel(*page) || (!bilevel && GetImageType(*page) != IMG_GRAY8))
        return false;
    const bool transparent = m_selectionMode == kSelectionTransparent;
    const int pageWidth = GetImageWidth(*page);
    const int pageHeight = GetImageHeight(*page);
    const int width = GetImageWidth(selection);
    const int height = GetImageHeight(selection);
    // Clips to the page on all sides: a selection of 20 rows at y = -5 starts at its row 5 and
    // fills page rows 0 to 14. The columns are treated in the same way.
    for (int row = std::max(0, -y); row < height && y + row < pageHeight; ++row) {
        const std::uint8_t* in = GetImageRow(selection, row);
        std::uint8_t* out = GetImageRow(*page, y + row);
        for (int column = std::max(0, -x); column < width && x + column < pageWidth; ++column) {
            if (bilevel) {
                // A set bit is black: the transparent drop keeps the black of both.
                const bool black = GetBit(in, column);
                PutBit(out, x + column, transparent ? black || GetBit(out, x + column) : black);
            } else {
                const std::uint8_t value = in[column];
                // The smaller value is the darker one, so a transparent stamp keeps the darker
                // pixel: 200 over 90 leaves 90.
                out[x + column] = transparent ? std::min(value, out[x + column]) : value;
            }
        }
    }
    m_modified = true;
    return true;
}

// Converts an image to the form of the current page, bilevel or 8-bit gray. The work is done on a
// copy, and `image` is replaced only at the end, so it is unchanged on failure. Without a current
// page the target is gray.
bool CImageDoc::BringToPageForm(std::unique_ptr<RasterImage>& image) const {
    if (!image || !HasImageData(*image))
        return false;
    auto converted = std::make_unique<RasterImage>();
    if (CopyImage(*converted, *image) != kRasterOk)
        return false;
    CopyResolution(*converted, *image);
    if (IsCurrentPageBilevel()) {
        if (GetBitsPerPixel(*converted) != 1) {
            if (!MakeEightBitGray(*converted))
                return false;
            RasterImage bilevel;
            // A device's two-colour conversion takes each pixel to the nearer of black and white.
            if (BinarizeGray(bilevel, *converted, 128) != kRasterOk)
                return false;
            CopyResolution(bilevel, *converted);
            *converted = std::move(bilevel);
        }
    } else if (GetBitsPerPixel(*converted) == 1) {
        // Needs its own branch because MakeEightBitGray accepts a bilevel image without changing
        // it.
        if (!BilevelToGray(*converted))
            return false;
    } else if (!MakeEightBitGray(*converted)) {
        return false;
    }
    image = std::move(converted);
    return true;
}

// The old floating selection is gone even if the new image cannot be used. SetToolMode comes last
// because it also refreshes the views, which then find the new selection in place.
bool CImageDoc::SetPastedSelection(std::unique_ptr<RasterImage> image) {
    m_selection.reset();
    m_host.UpdateAllViews();
    if (!GetCurrentImage() || !BringToPageForm(image))
        return false;
    m_selection = std::move(image);
    SetToolMode(kImageToolSelect);
    return true;
}

bool CImageDoc::ReplaceCurrentPage(std::unique_ptr<RasterImage> image, bool takeUndo) {
    auto* slot = GetCurrentImageSlot();
    if (!slot || !image)
        return false;
    if (takeUndo && !PrepareUndo())
        return false;
    // Has to come before the move, while the slot still holds the old page whose resolution the
    // new image takes over.
    CopyResolution(*image, **slot);
    *slot = std::move(image);
    m_modified = true;
    m_host.UpdateAllViews();
    return true;
}

// Paints the rectangle as paper: cleared bits on a bilevel page, 255 on a gray one. It takes no
// undo copy, so a series of erasures can share one taken by the caller.
bool CImageDoc::EraseRect(int x, int y, int width, int height) {
    RasterImage* page = GetCurrentImage();
    if (!page)
        return false;
    const int pageWidth = GetImageWidth(*page);
    const int pageHeight = GetImageHeight(*page);
    const int left = std::clamp(x, 0, pageWidth);
    const int top = std::clamp(y, 0, pageHeight);
    // Each edge is clamped on its own, so a rectangle partly outside keeps its inner part: x = -10
    // with width 30 gives left 0 and right 20.
    const int right = std::clamp(x + width, 0, pageWidth);
    const int bottom = std::clamp(y + height, 0, pageHeight);
    if (GetBitsPerPixel(*page) == 1) {
        if (FillBilevelRect(*page, left, top, right - left, bottom - top, false) != kRasterOk)
            return false;
    } else if (GetImageType(*page) == IMG_GRAY8) {
        for (int row = top; row < bottom; ++row)
            std::fill(GetImageRow(*page, row) + left, GetImageRow(*page, row) + right, std::uint8_t{255});
    } else {
        return false;
    }
    m_modified = true;
    m_host.UpdateAllViews();
    return true;
}

// A floating selection takes precedence over the rectangle. The corners may come in any order:
// (50, 40) and (10, 10) copy 40 x 30 pixels starting at (10, 10).
bool CImageDoc::CopyToClipboard(int x1, int y1, int x2, int y2) {
    const RasterImage* page = GetCurrentImage();
    if (!page)
        return false;
    if (m_selection)
        return m_host.PutImageOnClipboard(*m_selection);
    if (x1 == x2 || y1 == y2)
        return false;
    auto part = CropImage(*page, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
    return part && m_host.PutImageOnClipboard(*part);
}

bool CImageDoc::PasteFromClipboard() {
    if (m_selection)
        DropSelection();
    auto image = m_host.ImageFromClipboard();
    return image && SetPastedSelection(std::move(image));
}

// `drawn` is only copied, and `slot` is replaced after the conversion has succeeded. The
// resolution comes from the arguments and is set last, so it overrides whatever the bitmap
// carried.
bool CImageDoc::RebuildPageFromBitmap(std::unique_ptr<RasterImage>& slot, const RasterImage& drawn,
                                      std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter) {
    auto image = std::make_unique<RasterImage>();
    if (CopyImage(*image, drawn) != kRasterOk || !BringToPageForm(image))
        return false;
    SetPelsPerMeterX(*image, xPelsPerMeter);
    SetPelsPerMeterY(*image, yPelsPerMeter);
    slot = std::move(image);
    return true;
}

bool CImageDoc::ConvertToPageFormat(std::unique_ptr<RasterImage>& slot) {
    if (!slot)
        return false;
    auto image = std::make_unique<RasterImage>();
    if (CopyImage(*image, *slot) != kRasterOk)
        return false;
    CopyResolution(*image, *slot);
    if (!BringToPageForm(image))
        return false;
    // Repeated after the conversion so that the page keeps its resolution whichever path
    // BringToPageForm took.
    CopyResolution(*image, *slot);
    slot = std::move(image);
    return true;
}

// Meant to run once on newly scanned pages: a second run would turn the gray values over again.
bool CImageDoc::NormalizePages() {
    for (int index = 0; index < m_pageCount; ++index) {
        auto& page = m_pages[static_cast<std::size_t>(index)];
        if (!page)
            return false;
        if (GetBitsPerPixel(*page) == 1) {
            // Recognition form (set bits the paper), then the document's form (set bits black).
            if (NormalizeBilevelPalette(page.get(), nullptr) != kRasterOk || corv::Invert(*page) != kRasterOk)
                return false;
        } else if (GetImageType(*page) == IMG_GRAY8 && corv::Invert(*page) != kRasterOk) {
            // A scanned gray page is held with every value turned over (v as 255 - v).
            return false;
        }
        // The target is the form of the current page, not of each page: if the current page is
        // bilevel, the gray pages become bilevel as well.
        if (!ConvertToPageFormat(page))
            return false;
    }
    m_host.UpdateAllViews();
    return true;
}

// The largest size with the page's proportions that fits the area, centred. A 1000 x 2000 page in
// an 800 x 1000 area has ratio 0.5; since 800 > 500 the height limits it, giving 500 x 1000 at x =
// 150, y = 0. A size of zero or less returns the default placement.
TPrintPlacement FitPageToPrintArea(int width, int height, int areaWidth, int areaHeight) {
    TPrintPlacement placement;
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return placement;
    const double ratio = static_cast<double>(width) / height;
    if (areaWidth > ratio * areaHeight) {
        placement.width = static_cast<int>(ratio * areaHeight);
        placement.height = areaHeight;
    } else {
        placement.width = areaWidth;
        placement.height = static_cast<int>(areaWidth / ratio);
    }
    placement.x = (areaWidth - placement.width) / 2;
    placement.y = (areaHeight - placement.height) / 2;
    return placement;
}

// Tells whether the pages can be written in m_saveFormat. With `choose` it first picks a format
// that fits: Group 4 when all pages are bilevel, PackBits otherwise. `message` lets it explain a
// refusal to the user.
bool CImageDoc::CheckSaveFormat(bool choose, bool message) {
    const bool allBilevel = AreAllPagesBilevel();
    if (choose)
        m_saveFormat = allBilevel ? kSaveTiffGroup4 : kSaveTiffPackBits;
    switch (m_saveFormat) {
        case kSaveTiffGroup4:
            if (allBilevel)
                return true;
            if (message)
                m_host.ShowMessage(kStrImageNoGrayGroup4, Text(kStrImageNoGrayGroup4), EImageMessageIcon::kWarning);
            return false;
        case kSaveTiffNone:
        case kSaveTiffPackBits:
            return true;
        case kSaveBmp:
            if (m_pageCount == 1)
                return true;
            if (message)
                m_host.ShowMessage(kStrImageNoMultipageBmp, Text(kStrImageNoMultipageBmp), EImageMessageIcon::kWarning);
            return false;
        default:
            // A format the document does not write (an LZW file, say): propose one and ask for a file.
            m_saveFormat = allBilevel ? kSaveTiffGroup4 : kSaveTiffPackBits;
            return false;
    }
}

bool CImageDoc::ChooseSaveFile(std::filesystem::path& path, bool replace) {
    const std::filesystem::path& start = path.empty() ? m_path : path;
    TImageSaveChoice choice;
    choice.fileName = WithoutExtension(start.filename().string());
    // A document that has no path yet, such as a converted one, proposes its title as the file
    // name.
    if (replace && choice.fileName.empty())
        choice.fileName = WithoutExtension(m_title);
    // The folder given with a converted file comes first, then the one remembered in the settings.
    if (!m_saveFolder.empty())
        choice.folder = m_saveFolder;
    else if (m_settings && m_settings->SettingsSet())
        choice.folder = m_settings->GetSettingString(kSettingImageSaveFolder);
    choice.filterIndex = ImageFilterIndexOf(m_saveFormat);
    choice.defaultExtension = ImageSaveExtensionOf(choice.filterIndex);
    // Cancel returns before `path`, the format or the remembered folder has changed.
    if (!m_host.RunSaveDialog(choice))
        return false;
    const std::filesystem::path chosen = choice.fileName;
    if (m_settings && m_settings->SettingsSet())
        m_settings->SetSettingString(kSettingImageSaveFolder, chosen.parent_path().string());
    // Format and extension both come from the chosen filter, so the file's name agrees with its
    // contents.
    m_saveFormat = ImageSaveFormatOf(choice.filterIndex);
    path = ImageSavePath(chosen, choice.filterIndex);
    return true;
}

// With `replace` the saved file becomes the document's own file; without it the document keeps its
// path and title. `path` is passed by value because the dialog may change it.
bool CImageDoc::DoSave(std::filesystem::path path, bool replace) {
    if (!GetCurrentImage())
        return false;
    // A document holding only part of its file is never written over that file.
    const auto overTruncatedFile = [&] {
        // `path` is captured by reference, so the check in the loop sees the file just chosen in
        // the dialog.
        if (!m_pagesLeftOut || !SameFile(path, m_openedFile))
            return false;
        m_host.ShowMessage(kStrImageSaveUnderNewName,
                           WithArgument(Text(kStrImageSaveUnderNewName), m_openedFile.filename().string()),
                           EImageMessageIcon::kWarning);
        return true;
    };
    bool needDialog = false;
    if (path.empty()) {
        // Picks a fitting format first, so that the dialog opens on a filter that can hold the
        // pages.
        CheckSaveFormat(true, false);
        needDialog = true;
    } else {
        needDialog = overTruncatedFile() || !CheckSaveFormat(false, true);
    }
    while (needDialog) {
        if (!ChooseSaveFile(path, replace))
            return false;
        // Asks again until the format fits and the target is allowed, or the user cancels. The
        // second check runs only if the first passes, so one round shows at most one message.
        needDialog = !CheckSaveFormat(false, true) || overTruncatedFile();
    }
    if (!OnSaveDocument(path))
        return false;
    if (replace) {
        // m_openedFile is not updated, so a document with pages left out still cannot be saved
        // over its source later.
        m_path = path;
        m_saveFolder.clear();
        m_title = path.filename().string();
        m_host.PathChanged(path);
    }
    return true;
}

bool CImageDoc::OnFileSave() {
    return DoSave(m_path, true);
}

// The empty path forces the dialog, which still proposes the name from m_path.
bool CImageDoc::OnFileSaveAs() {
    return DoSave({}, true);
}

bool CImageDoc::OnSaveDocument(const std::filesystem::path& path) {
    std::vector<const RasterImage*> pages;
    for (int index = 0; index < m_pageCount; ++index)
        pages.push_back(m_pages[static_cast<std::size_t>(index)].get());
    bool ok = false;
    {
        // The block ends the busy state before a failure message is shown.
        CBusyStatus busy(m_host);
        // The pages are written to a temporary file that replaces the target only when complete; a page the
        // format cannot hold fails the whole save.
        ok = !pages.empty() && SaveImageArray(path, pages, m_saveFormat) == kRasterOk;
    }
    if (!ok) {
        m_host.ShowMessage(kStrImageSaveFailed, Text(kStrImageSaveFailed), EImageMessageIcon::kExclamation);
        return false;
    }
    // Reached only after a successful write, so a failed save leaves the document marked as it
    // was.
    m_modified = false;
    return true;
}

}  // namespace corv
