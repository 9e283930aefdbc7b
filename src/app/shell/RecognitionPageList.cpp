/*
 * Keeps the list of pages to be recognised, from adding image files to handing over the result. A
 * PDF is first converted to a TIFF, and each page of a file becomes a row that pairs a label with
 * the path and page number to load. Users' moves and removals act on row indexes, and the methods
 * return the selection that should follow. FillResult passes the rows on behind a head item with
 * page 0, which HeadName and Pages of the result list recognise. SaveAs writes all rows into one
 * TIFF and then rebuilds the list from it.
 */
#include "app/shell/RecognitionPageList.h"

#include "base/StringTable.h"
#include "imaging/CGear.h"
#include "imaging/PdfToTiff.h"
#include "properties/IPropertiesOwner.h"
#include "settings/FolderPaths.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <system_error>

namespace corv {

namespace {

constexpr int kStrPagesNotSaved = 90908;
constexpr int kStrPageNotRead = 90909;
constexpr int kStrFileNotWritten = 90910;
// The working names tried beside a Save As target before giving up.
constexpr int kMaxWorkingNames = 0xFFFFF;

std::string Replace(std::string text, std::string_view marker, std::string_view value) {
    // Only the first marker is replaced, and a text without the marker comes back unchanged.
    if (const auto at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), value);
    return text;
}

// The extension after the file name's last dot; empty when there is none or the dot starts the name.
std::string Extension(const std::string& path) {
    // The folders are cut off first, so the dot in "/a.b/scan" is not taken for an extension.
    const std::string name = GetFileNameOfPath(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

// The first "CVT%05X.TIF" in `folder` that does not exist yet; empty when every name is taken.
std::filesystem::path FreeWorkingName(const std::filesystem::path& folder) {
    for (int counter = 1; counter <= kMaxWorkingNames; ++counter) {
        char name[16];
        std::snprintf(name, sizeof name, "CVT%05X.TIF", static_cast<unsigned>(counter));
        std::error_code error;
        // A name whose existence can't be checked is passed over like a taken one. The first name
        // tried is "CVT00001.TIF", and the last counter still fits the five hex digits.
        if (!std::filesystem::exists(folder / name, error) && !error)
            return folder / name;
    }
    return {};
}

}  // namespace

bool IsPdfPath(const std::string& path) {
    // Only the name decides, in either case of letters; the file is not opened.
    return strcasecmp(Extension(path).c_str(), "pdf") == 0;
}

bool ConvertPdfForPages(const std::string& pdf, const std::filesystem::path& pdfFolder, IPdfConversionDialogs* dialogs,
                        std::string& tiff) {
    // The pages go to a TIFF file of the program's own, never beside the PDF where a file of that name may be
    // the user's.
    std::filesystem::path folder = pdfFolder;
    std::error_code error;
    if (folder.empty())
        folder = PdfCacheFolder().value_or(std::filesystem::path());
    else
        std::filesystem::create_directories(folder, error);
    // Covers both branches: no cache folder was available, or the given folder could not be
    // created.
    if (folder.empty() || error)
        return false;
    const std::filesystem::path converted = PdfTiffPath(pdf, folder);
    if (ConvertPdfToTiff(pdf, converted, dialogs) != PdfConversion::Ready)
        return false;
    // Set only on success, so the caller's path is untouched when the conversion fails.
    tiff = converted.string();
    return true;
}

std::string CRecogList::HeadName() const {
    return !m_items.empty() && m_items.front().page == 0 ? m_items.front().path : std::string();
}

std::vector<CRecogItem> CRecogList::Pages() const {
    if (m_items.empty())
        return {};
    // A list whose first item has a page other than 0 has no head, and all its items are pages.
    const auto first = m_items.begin() + (m_items.front().page == 0 ? 1 : 0);
    return std::vector<CRecogItem>(first, m_items.end());
}

std::string RecognitionRowLabel(const std::string& path, int page, int pageCount) {
    std::string label = GetFileNameOfPath(path);
    if (pageCount > 1) {
        char number[16];
        // The padding to two places makes the text order match the page order up to page 99: "p
        // 9" sorts before "p 10".
        std::snprintf(number, sizeof number, " p %2d", page);
        label += number;
    }
    return label;
}

std::string RecognitionHeadName(const std::string& label) {
    // Cutting at the last dot removes the page suffix along with the extension: "scan.tif p  2"
    // gives "scan". A label without a dot is kept whole.
    const auto dot = label.rfind('.');
    return dot == std::string::npos ? label : label.substr(0, dot);
}

CRecognitionPageList::CRecognitionPageList(std::filesystem::path pdfFolder, IPdfConversionDialogs* dialogs)
    : m_pdfFolder(std::move(pdfFolder)), m_pdfDialogs(dialogs) {}

void CRecognitionPageList::InsertSorted(TRow row) {
    // The new row goes before the first one with a greater label, so equal labels stay in the
    // order they were added. After manual moves the list may no longer be sorted, and the first
    // greater row still decides the place.
    const auto after = std::find_if(m_rows.begin(), m_rows.end(), [&](const TRow& other) {
        return strcasecmp(other.label.c_str(), row.label.c_str()) > 0;
    });
    m_rows.insert(after, std::move(row));
}

// Returns the number of rows added. On failure that is 0, the list is unchanged and `failure`
// holds the reason.
int CRecognitionPageList::AddImageFile(const std::string& path, EPageFileFailure& failure) {
    failure = EPageFileFailure::None;
    std::string pages = path;
    if (IsPdfPath(path) && !ConvertPdfForPages(path, m_pdfFolder, m_pdfDialogs, pages)) {
        failure = EPageFileFailure::PdfConversion;
        return 0;
    }
    int count = 0;
    const GearStatus status = CountFilePages(pages, count);
    if (status != kGearOk || count <= 0) {
        failure = status == kGearCompressedBmp ? EPageFileFailure::CompressedBitmap : EPageFileFailure::Unsupported;
        return 0;
    }
    // A converted PDF keeps its own name in the list.
    for (int page = 1; page <= count; ++page)
        InsertSorted(TRow{RecognitionRowLabel(path, page, count), CRecogItem{pages, page}});
    return count;
}

// Returns the row to select next, or -1 when the list is empty. Duplicate and out-of-range indexes
// are dropped first, because erasing with them would hit the wrong row or run past the end.
int CRecognitionPageList::Remove(const std::vector<int>& selected) {
    std::vector<int> rows = selected;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int row) { return row < 0 || row >= Count(); });
    if (rows.empty())
        return m_rows.empty() ? -1 : 0;
    // Going from the last row to the first keeps the remaining indexes valid while rows are
    // erased.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        m_rows.erase(m_rows.begin() + *row);
    if (m_rows.empty())
        return -1;
    // Selects the row that moved into the first gap, or the new last row: removing 1 and 3 of five
    // gives 1, removing 4 gives 3.
    return std::min(rows.front(), Count() - 1);
}

// Works from the top down, so a block of rows moves as a whole: rows 1 and 2 of A B C give B C A
// and the selection 0 and 1. With row 0 selected nothing moves, as the loop stops at once.
std::vector<int> CRecognitionPageList::MoveUp(const std::vector<int>& selected) {
    std::vector<int> rows = selected;
    std::sort(rows.begin(), rows.end());
    std::vector<int> result;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const int row = rows[at];
        if (row <= 0 || row >= Count()) {
            // The rest stay where they are, still selected.
            result.insert(result.end(), rows.begin() + static_cast<std::ptrdiff_t>(at), rows.end());
            break;
        }
        std::swap(m_rows[static_cast<std::size_t>(row) - 1], m_rows[static_cast<std::size_t>(row)]);
        result.push_back(row - 1);
    }
    return result;
}

std::vector<int> CRecognitionPageList::MoveDown(const std::vector<int>& selected) {
    std::vector<int> rows = selected;
    // Mirrors MoveUp from the bottom: taken in ascending order, a row would be swapped with its
    // selected neighbour and then carried on by the next swap. Rows 0 and 1 of A B C give C A B.
    std::sort(rows.rbegin(), rows.rend());
    std::vector<int> result;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const int row = rows[at];
        if (row < 0 || row >= Count() - 1) {
            result.insert(result.end(), rows.begin() + static_cast<std::ptrdiff_t>(at), rows.end());
            break;
        }
        std::swap(m_rows[static_cast<std::size_t>(row)], m_rows[static_cast<std::size_t>(row) + 1]);
        result.push_back(row + 1);
    }
    // The rows were collected in descending order; the selection is returned ascending, as in
    // MoveUp.
    std::sort(result.begin(), result.end());
    return result;
}

TRecognitionButtons CRecognitionPageList::Buttons(const std::vector<int>& selected) const {
    TRecognitionButtons buttons;
    buttons.saveAs = buttons.begin = !m_rows.empty();
    if (selected.empty())
        return buttons;
    const auto [first, last] = std::minmax_element(selected.begin(), selected.end());
    buttons.remove = true;
    // The topmost selected row needs room above and the lowest needs room below, which are the
    // cases where MoveUp and MoveDown move anything.
    buttons.moveUp = *first > 0;
    buttons.moveDown = *last < Count() - 1;
    return buttons;
}

void CRecognitionPageList::FillResult(CRecogList& result) const {
    if (m_rows.empty())
        return;
    // The head goes in before the pages because HeadName and Pages look for page 0 at the front.
    // It is named after the first row, and an empty list adds nothing.
    result.Append(CRecogItem{RecognitionHeadName(m_rows.front().label), 0});
    for (const TRow& row : m_rows)
        result.Append(row.item);
}

bool CRecognitionPageList::SaveAs(const std::string& target, int compression, std::string& savedPath,
                                  std::string& error) {
    std::string base = target;
    // "out.pdf", "out." and "out" all become "out.TIF". The second test is for a trailing dot,
    // where Extension finds nothing.
    if (!Extension(target).empty() || (!target.empty() && target.back() == '.'))
        base = target.substr(0, target.rfind('.'));
    const std::filesystem::path path = base + ".TIF";
    const auto fail = [&](std::string_view reason) {
        error = Replace(std::string(GetString(kStrPagesNotSaved)), "%1", path.string());
        error = Replace(error, "%2", reason);
        return false;
    };
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // The pages are written to a working file, since the target may be the source of some rows and
    // must stay readable until the last one is loaded. It lies in the target's folder so that the
    // rename stays within one file system.
    const std::filesystem::path working = FreeWorkingName(folder);
    if (working.empty())
        return fail(GetString(kStrFileNotWritten));

    int written = 0;
    for (const TRow& row : m_rows) {
        CGear gear;
        // One page that can't be loaded ends the whole save: the working file is removed, and both
        // the target and the rows stay as they were.
        if (gear.LoadPage(row.item.path, row.item.page, nullptr) != kGearOk || gear.Image() == nullptr) {
            std::error_code ignored;
            std::filesystem::remove(working, ignored);
            return fail(Replace(std::string(GetString(kStrPageNotRead)), "%1", row.label));
        }
        // The last argument is false for the first page and true for those after it, as all pages
        // share one file.
        if (gear.Save(working, compression, written > 0) != kGearOk) {
            std::error_code ignored;
            std::filesystem::remove(working, ignored);
            return fail(GetString(kStrFileNotWritten));
        }
        ++written;
    }
    std::error_code renameError;
    // An existing target is replaced only here, once every page is written. With no rows there is
    // no working file, so the rename fails and the save reports an error.
    std::filesystem::rename(working, path, renameError);
    if (renameError) {
        std::error_code ignored;
        std::filesystem::remove(working, ignored);
        return fail(GetString(kStrFileNotWritten));
    }
    // The rows now refer to the saved file instead of their old sources: "a.tif" and "b.tif" saved
    // as "out" become "out.TIF p  1" and "out.TIF p  2".
    m_rows.clear();
    EPageFileFailure failure = EPageFileFailure::None;
    AddImageFile(path.string(), failure);
    savedPath = path.string();
    return true;
}

TRecognitionOptions LoadRecognitionOptions(const IPropertiesOwner& settings) {
    TRecognitionOptions options;
    // Offset voices, hymnal fonts and heavy beams start from fixed values here, whatever the
    // settings hold; the other options are read.
    options.joinOffsetVoices = 1;
    options.tuplets = settings.GetSettingBool(kSettingTuplets);
    options.limitToTriplets = settings.GetSettingBool(kSettingLimitToTriplets);
    options.hymnalFonts = false;
    options.heavyBeams = false;
    options.pedals = settings.GetSettingBool(kSettingPedals);
    options.bowings = settings.GetSettingBool(kSettingBowings);
    options.partLinking = settings.GetSettingInt(kSettingPartLinking);
    options.ossias = settings.GetSettingBool(kSettingOssias);
    options.fretboardStrings = settings.GetSettingInt(kSettingFretboardStrings);
    return options;
}

void StoreRecognitionOptions(IPropertiesOwner& settings, const TRecognitionOptions& options) {
    settings.SetSettingInt(kSettingJoinOffsetVoices, options.joinOffsetVoices);
    settings.SetSettingBool(kSettingHeavyBeams, options.heavyBeams);
    settings.SetSettingBool(kSettingTuplets, options.tuplets);
    settings.SetSettingBool(kSettingLimitToTriplets, options.limitToTriplets);
    settings.SetSettingBool(kSettingHymnalFonts, options.hymnalFonts);
    settings.SetSettingBool(kSettingPedals, options.pedals);
    settings.SetSettingBool(kSettingBowings, options.bowings);
    settings.SetSettingInt(kSettingPartLinking, options.partLinking);
    settings.SetSettingBool(kSettingOssias, options.ossias);
    // A count of 0 or less is not stored, so the setting keeps its former value.
    if (options.fretboardStrings > 0)
        settings.SetSettingInt(kSettingFretboardStrings, options.fretboardStrings);
}

}  // namespace corv
