#pragma once
// The pages a recognition reads, as the Begin Recognition dialog assembles them: one row per page of every image
// file added (a PDF file's pages converted to a TIFF file first), in the order the user gives them, and the
// recognition options the dialog shows. The dialog's widgets only show this list and pass the selection in;
// everything it decides is here, without windows.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corv {

class IPdfConversionDialogs;
class IPropertiesOwner;

// One page of an image file (`page` from 1). The head item of a list has page 0 and names the document.
struct CRecogItem {
    std::string path;
    int page = 0;

    bool operator==(const CRecogItem&) const = default;
};

// What a recognition reads: the head item, then the pages in the order they are recognised.
class CRecogList {
public:
    void Append(CRecogItem item) { m_items.push_back(std::move(item)); }
    const std::vector<CRecogItem>& Items() const { return m_items; }
    bool Empty() const { return m_items.empty(); }
    // The head item's path: the name the recognised document is given (with ".diz"); empty without one.
    std::string HeadName() const;
    // The items after the head item.
    std::vector<CRecogItem> Pages() const;
    // The largest page width and height in inches over the list's pages of 200 to 1200 dpi (0 without such a
    // page), as the document measured them once the dialog ended.
    double LargestWidth() const { return m_largestWidth; }
    double LargestHeight() const { return m_largestHeight; }
    void SetLargestPage(double width, double height) {
        m_largestWidth = width;
        m_largestHeight = height;
    }

private:
    std::vector<CRecogItem> m_items;
    double m_largestWidth = 0.0;
    double m_largestHeight = 0.0;
};

// The file's name (after its last slash or backslash), with " p %2d" and the page number when the file holds
// more than one page.
std::string RecognitionRowLabel(const std::string& path, int page, int pageCount);
// The head item's path: `label` up to its last dot, the whole label when it has none.
std::string RecognitionHeadName(const std::string& label);

// Whether the path names a PDF file (by its extension, any case).
bool IsPdfPath(const std::string& path);
// Converts a PDF file's pages into a multi-page TIFF file in `pdfFolder` (empty: the user's cache folder), never
// over a file of another name; false when that fails, else `tiff` names the converted file.
bool ConvertPdfForPages(const std::string& pdf, const std::filesystem::path& pdfFolder, IPdfConversionDialogs* dialogs,
                        std::string& tiff);

// Why an image file added nothing.
enum class EPageFileFailure {
    None,
    CompressedBitmap,  // a run-length compressed BMP file
    Unsupported,       // not a page image the program reads
    PdfConversion,     // the PDF's pages could not be converted
};

// The enabled state of the dialog's buttons for one selection.
struct TRecognitionButtons {
    bool remove = false;
    bool moveUp = false;
    bool moveDown = false;
    bool saveAs = false;
    bool begin = false;
};

// Save As compression codes: the two filters of the save dialog.
constexpr int kPageSaveUncompressed = 40;
constexpr int kPageSaveGroup4 = 0x40028;

class CRecognitionPageList {
public:
    struct TRow {
        std::string label;
        CRecogItem item;
    };

    // `pdfFolder`: where PDF files are converted (empty: the user's cache folder). `dialogs` may be null.
    explicit CRecognitionPageList(std::filesystem::path pdfFolder = {}, IPdfConversionDialogs* dialogs = nullptr);

    const std::vector<TRow>& Rows() const { return m_rows; }
    int Count() const { return static_cast<int>(m_rows.size()); }

    // Adds one row per page of the file, each where its label falls in text order among the rows (rows the user
    // moved stay where they are; a new row goes before the first row whose label sorts after it). A PDF file is
    // converted into the PDF folder first, never over an existing file of another name. Answers the rows added;
    // 0 with `failure` set when the file cannot be read.
    int AddImageFile(const std::string& path, EPageFileFailure& failure);
    // Removes the selected rows; answers the row to select afterwards (-1: the list is empty).
    int Remove(const std::vector<int>& selected);
    // Moves each selected row one place up (down), the first (last) selected row first, and stops at the first
    // row that cannot move. Answers the new selection.
    std::vector<int> MoveUp(const std::vector<int>& selected);
    std::vector<int> MoveDown(const std::vector<int>& selected);
    TRecognitionButtons Buttons(const std::vector<int>& selected) const;
    // The head item named after the first row, then every row's item in list order.
    void FillResult(CRecogList& result) const;

    // Writes every row's page, in list order, into one multi-page TIFF file `target` (its extension replaced by
    // ".TIF"), with compression kPageSaveUncompressed or kPageSaveGroup4. The pages go to a new file beside the
    // target that replaces it only once every page is written; then the rows become the saved file's pages. On
    // failure the target and the rows stay as they were and `error` says why. Answers the path written.
    bool SaveAs(const std::string& target, int compression, std::string& savedPath, std::string& error);

private:
    void InsertSorted(TRow row);

    std::filesystem::path m_pdfFolder;
    IPdfConversionDialogs* m_pdfDialogs;
    std::vector<TRow> m_rows;
};

// The recognition options of the Begin Recognition dialog, in the application's settings.
struct TRecognitionOptions {
    bool tuplets = true;
    bool limitToTriplets = true;
    bool pedals = true;
    bool bowings = false;
    bool heavyBeams = false;
    bool hymnalFonts = false;
    bool ossias = false;
    int joinOffsetVoices = 1;  // item of "Never", "Within 1/8 of a notehead", ...
    int partLinking = 0;       // 0 new parts to the top, 1 to the bottom
    int fretboardStrings = 0;  // strings of a fretboard; 0: none chosen
};

// Setting ids of the options (stored unless said otherwise).
constexpr std::int32_t kSettingFretboardStrings = 0x201;
constexpr std::int32_t kSettingTuplets = 0x205;
constexpr std::int32_t kSettingHymnalFonts = 0x208;  // for this run of the program only
constexpr std::int32_t kSettingHeavyBeams = 0x209;   // for this run of the program only
constexpr std::int32_t kSettingPedals = 0x20a;
constexpr std::int32_t kSettingBowings = 0x20b;
constexpr std::int32_t kSettingPartLinking = 0x20c;
constexpr std::int32_t kSettingJoinOffsetVoices = 0x20d;
constexpr std::int32_t kSettingOssias = 0x211;
constexpr std::int32_t kSettingLimitToTriplets = 0x215;
// The folder the last image files were added from.
constexpr std::int32_t kSettingLastImageFolder = 0x10d;

// The fretboard choices, as the dialog lists them.
inline const std::vector<int> kFretboardStringChoices = {10, 8, 6, 5, 4};

// The options as the dialog opens with them: the stored ones, except that joining offset voices always starts
// at "Within 1/8 of a notehead" and Hymnal Fonts and Heavy beams start cleared.
TRecognitionOptions LoadRecognitionOptions(const IPropertiesOwner& settings);
// Stores every option; the fretboard strings only when one is chosen.
void StoreRecognitionOptions(IPropertiesOwner& settings, const TRecognitionOptions& options);

}  // namespace corv
