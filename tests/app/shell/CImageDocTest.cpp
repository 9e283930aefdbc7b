/*
 * Exercises the image document: opening and saving page files, one-step undo, turning, deskewing,
 * floating selections, conversion to black and white, the clipboard and print placement. Pages are
 * drawn in memory with a black block whose place is known, given to a document, and checked pixel
 * by pixel after a command. The document asks its host for dialogs and messages, so a recording
 * host supplies queued answers and keeps what was asked; with no answer left, a save counts as
 * cancelled. Written files are also read back with pdfinfo, tiffinfo and ImageMagick's convert,
 * which must be installed.
 */
#include "app/shell/CImageDoc.h"

#include "imaging/ImagePages.h"
#include "imaging/PdfToTiff.h"
#include "imaging/RasterImageList.h"
#include "imaging/RasterRotation.h"
#include "imaging/RasterThreshold.h"
#include "imaging/StaffSkew.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corv {
namespace {

namespace fs = std::filesystem;

// The data folder comes from the build as a string macro. Tests that might save over a file copy
// it to their temporary folder first.
fs::path ImagingData(const std::string& name) {
    return fs::path(CORV_TEST_DATA_DIR) / "imaging" / name;
}

// Error output is merged into the result, so a tool that fails or is not installed leaves its
// message in the text that the assertions print. The exit status is not returned. The command
// passes through the shell, which splits unquoted paths at blanks.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer;
    std::size_t count;
    // Appending by count keeps zero bytes, which the raw pixel output of convert may contain.
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), count);
    ::pclose(pipe);
    return output;
}

// The leftmost pixel is the highest bit of its byte: x = 10 is byte 1 with mask 0x20. In a
// document page a set bit is black.
bool BitAt(const RasterImage& image, int x, int y) {
    return (GetImageRow(image, y)[x / 8] & (0x80 >> (x % 8))) != 0;
}

// Turns a pixel black and leaves its neighbours in the byte alone; coordinates are not checked
// against the size.
void SetBit(RasterImage& image, int x, int y) {
    GetImageRow(image, y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

int GrayAt(const RasterImage& image, int x, int y) {
    return GetImageRow(image, y)[x];
}

// Gives both page forms one notion of ink: a set bit, or a gray value from 0 to 127. It fits
// images of 1 or 8 bits per pixel, not colour ones.
bool IsDark(const RasterImage& image, int x, int y) {
    return GetBitsPerPixel(image) == 1 ? BitAt(image, x, y) : GrayAt(image, x, y) < 128;
}

// A white page with a black block of `size` at (x, y).
std::unique_ptr<RasterImage> PageWithBlock(bool bilevel, int width, int height, int x, int y, int size) {
    auto page = std::make_unique<RasterImage>();
    // CreateImage takes the height before the width, the other way round from this helper's own
    // parameters.
    EXPECT_EQ(CreateImage(*page, height, width, bilevel ? IMG_BILEVEL : IMG_GRAY8), kRasterOk);
    SetDpiX(*page, 300);
    SetDpiY(*page, 300);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            // The loops visit page pixels alone, so a block reaching over an edge is cut off
            // there. New bilevel rows are already white and need just the black bits, whereas a
            // gray page has each pixel written.
            const bool black = column >= x && column < x + size && row >= y && row < y + size;
            if (bilevel && black)
                SetBit(*page, column, row);
            else if (!bilevel)
                GetImageRow(*page, row)[column] = black ? 0 : 240;
        }
    return page;
}

// The centre of the dark pixels.
std::pair<double, double> DarkCentre(const RasterImage& image) {
    // An image without dark pixels would give 0/0 and so a pair of NaNs; callers need a page with
    // ink on it.
    double sumX = 0;
    double sumY = 0;
    double count = 0;
    for (int y = 0; y < GetImageHeight(image); ++y)
        for (int x = 0; x < GetImageWidth(image); ++x)
            if (IsDark(image, x, y)) {
                sumX += x;
                sumY += y;
                ++count;
            }
    return {sumX / count, sumY / count};
}

bool SamePixels(const RasterImage& a, const RasterImage& b) {
    // Size and depth are compared first, so the loops below stay inside both images. Gray pages
    // must then match value for value, bilevel ones bit for bit, with padding bits left out of the
    // comparison.
    if (GetImageWidth(a) != GetImageWidth(b) || GetImageHeight(a) != GetImageHeight(b) ||
        GetBitsPerPixel(a) != GetBitsPerPixel(b))
        return false;
    for (int y = 0; y < GetImageHeight(a); ++y)
        for (int x = 0; x < GetImageWidth(a); ++x)
            if (IsDark(a, x, y) != IsDark(b, x, y) || (GetBitsPerPixel(a) == 8 && GrayAt(a, x, y) != GrayAt(b, x, y)))
                return false;
    return true;
}

// Records what the document asks of its windows; the save dialog answers from a queue of choices.
class CRecordingHost : public IImageDocHost {
public:
    void UpdateAllViews() override { ++updates; }
    void ResetViewSelections() override { ++selectionResets; }
    // Ids and texts are pushed together, so the same index in both lists belongs to one message.
    // The icon is not kept.
    void ShowMessage(int stringId, const std::string& text, EImageMessageIcon) override {
        messages.push_back(stringId);
        texts.push_back(text);
    }
    // The proposal is stored before the answer overwrites it, so `asked` shows what the document
    // suggested. Answers are used up from the front, and an empty queue stands for the user
    // pressing Cancel.
    bool RunSaveDialog(TImageSaveChoice& choice) override {
        asked.push_back(choice);
        if (answers.empty())
            return false;
        choice.fileName = answers.front().first;
        choice.filterIndex = answers.front().second;
        answers.erase(answers.begin());
        return true;
    }
    // Counted up and down rather than set, so a missing or surplus EndBusy leaves a value other
    // than 0.
    void BeginBusy(const std::string&) override { ++busy; }
    void EndBusy() override { --busy; }

    int updates = 0;
    int selectionResets = 0;
    int busy = 0;
    std::vector<int> messages;
    std::vector<std::string> texts;
    std::vector<TImageSaveChoice> asked;
    std::vector<std::pair<std::string, int>> answers;
};

class CImageDocTest : public testing::Test {
protected:
    // Adds one page per list entry, true for bilevel. The black block covers 4 to 11 in both
    // directions, which is why later tests probe (5, 5) for ink.
    void AddPages(std::initializer_list<bool> bilevel, int width = 64, int height = 48) {
        for (bool isBilevel : bilevel) {
            auto page = PageWithBlock(isBilevel, width, height, 4, 4, 8);
            ASSERT_TRUE(m_doc.AddPage(page));
        }
    }
    // A file of pages written through the raster library.
    fs::path WritePages(const std::string& name, int count, bool bilevel, int format) {
        // Owns the images while the second vector lends plain pointers to the raster library, so
        // it has to live until the save is done.
        std::vector<std::unique_ptr<RasterImage>> pages;
        std::vector<const RasterImage*> pointers;
        for (int index = 0; index < count; ++index) {
            // The block moves one column per page, so neighbouring pages differ. At the largest
            // offset it covers columns 29 to 34 and still fits the width of 40.
            pages.push_back(PageWithBlock(bilevel, 40, 30, index % 30, 2, 6));
            pointers.push_back(pages.back().get());
        }
        const fs::path path = m_folder / name;
        EXPECT_EQ(SaveImageArray(path, pointers, format), kRasterOk);
        return path;
    }

    test::CTempFolder m_folder;
    // The document keeps using this host, so the host is declared first and destroyed last of the
    // two.
    CRecordingHost m_host;
    CImageDoc m_doc{m_host};
};

TEST_F(CImageDocTest, AFileOfMoreThanThirtyTwoPagesOpensItsFirstThirtyTwoAndIsSavedOnlyUnderANewName) {
    // The name ends in upper-case .TIF because that is the extension a save gives. The first
    // queued answer therefore leads to exactly this path and has to be refused.
    const fs::path path = WritePages("forty.TIF", 40, true, kSaveTiffGroup4);
    const auto before = fs::file_size(path);
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    EXPECT_EQ(m_doc.GetPageCount(), 32);
    ASSERT_EQ(m_host.messages, std::vector<int>{kStrImagePagesLeftOut});
    EXPECT_NE(m_host.texts[0].find("40 pages"), std::string::npos) << m_host.texts[0];

    // Save over the file asks for a new name; the same name again is refused, another one is written.
    m_host.answers = {{path.string(), 3}, {(m_folder / "first32.tif").string(), 3}};
    ASSERT_TRUE(m_doc.OnFileSave());
    // Two dialogs for one save: the refused name brings the dialog back instead of ending the
    // command.
    EXPECT_EQ(m_host.asked.size(), 2u);
    EXPECT_EQ(fs::file_size(path), before);
    int count = 0;
    ASSERT_EQ(CountImagePages(path, count, nullptr), kRasterOk);
    EXPECT_EQ(count, 40);
    // The answer ended in .tif, but the file is looked for as .TIF, which matters on a file system
    // that distinguishes case.
    ASSERT_EQ(CountImagePages(m_folder / "first32.TIF", count, nullptr), kRasterOk);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(m_doc.GetPathName(), m_folder / "first32.TIF");
}

TEST_F(CImageDocTest, APdfOpensThroughItsConvertedPagesAndSaveAsksForANameInThePdfsFolder) {
    const fs::path pdf = m_folder / "song.pdf";
    fs::copy_file(ImagingData("lily-three-pages.pdf"), pdf);
    const fs::path tiff = m_folder / "cache.tif";
    // The conversion is a separate step done by the caller. The document is given the finished
    // TIFF along with the PDF's folder and name, which it needs for the save proposal.
    ASSERT_EQ(ConvertPdfToTiff(pdf, tiff, nullptr), PdfConversion::Ready);
    ASSERT_TRUE(m_doc.OpenConvertedFile(tiff, pdf.parent_path(), pdf.filename().string()));

    const std::string info = RunCommand("pdfinfo " + pdf.string());
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // The six characters of "Pages:" are skipped, and stoi passes over the blanks before the
    // number. Taking the count from pdfinfo ties the test to the PDF itself and not to a fixed
    // figure.
    EXPECT_EQ(m_doc.GetPageCount(), std::stoi(info.substr(at + 6)));
    EXPECT_EQ(GetBitsPerPixel(*m_doc.GetCurrentImage()), 8);

    EXPECT_FALSE(m_doc.OnFileSave()) << "cancelled";
    ASSERT_EQ(m_host.asked.size(), 1u);
    // The proposal points to the folder of the PDF, not to the converted TIFF, and no file may be
    // written after a cancel.
    EXPECT_EQ(m_host.asked[0].folder, m_folder.Path());
    EXPECT_EQ(m_host.asked[0].fileName, "song");
    EXPECT_EQ(m_host.asked[0].filterIndex, 2) << "gray pages: PackBits";
    EXPECT_FALSE(fs::exists(m_folder / "song.TIF"));
}

TEST_F(CImageDocTest, SaveProposesTheFormatThePagesAllowAndRefusesTheOthers) {
    const struct {
        std::initializer_list<bool> pages;
        int proposedIndex;
    } rows[] = {{{true, true}, 3}, {{true, false}, 2}, {{false}, 2}};
    // Group 4, index 3, is proposed when all pages are bilevel; one gray page is enough to move
    // the proposal to PackBits, index 2.
    for (const auto& row : rows) {
        CRecordingHost host;
        CImageDoc doc(host);
        for (bool bilevel : row.pages) {
            auto page = PageWithBlock(bilevel, 16, 16, 0, 0, 4);
            doc.AddPage(page);
        }
        // No answer is queued, so the dialog counts as cancelled and the call returns false after
        // recording its proposal.
        EXPECT_FALSE(doc.OnFileSaveAs());
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].filterIndex, row.proposedIndex);
        EXPECT_EQ(host.asked[0].defaultExtension, ".TIF");
    }

    // Three pages as BMP, then Group 4 with a gray page: each refused with its message and the dialog again.
    AddPages({true, false, true});
    // Index 4 is refused because BMP holds a single page, index 3 because the second page is gray,
    // and index 1 is accepted. The two refusals must each show a message and ask again within the
    // same command.
    m_host.answers = {{(m_folder / "pages.bmp").string(), 4},
                      {(m_folder / "pages").string(), 3},
                      {(m_folder / "page.tiff").string(), 1}};
    ASSERT_TRUE(m_doc.OnFileSaveAs());
    EXPECT_EQ(m_host.messages, (std::vector<int>{kStrImageNoMultipageBmp, kStrImageNoGrayGroup4}));
    EXPECT_EQ(m_doc.GetPathName(), m_folder / "page.TIF");
    EXPECT_TRUE(fs::exists(m_folder / "page.TIF"));
    EXPECT_FALSE(fs::exists(m_folder / "page.tiff"));
    EXPECT_FALSE(m_doc.IsModified());
}

TEST(ImageSavePathTest, TheChosenNameTakesTheExtensionOfTheFilter) {
    // Just the last extension of the file name is replaced. A dot in a folder name (/a.b/page) or
    // at the start of the name (.hidden) does not begin one, so .TIF is appended there, and
    // x.y.bmp keeps its x.y.
    const struct {
        const char* chosen;
        int index;
        const char* written;
    } rows[] = {
        {"/a/page.tiff", 1, "/a/page.TIF"}, {"/a/page", 2, "/a/page.TIF"},       {"/a/page.tif", 4, "/a/page.BMP"},
        {"/a.b/page", 3, "/a.b/page.TIF"},  {"/a/.hidden", 1, "/a/.hidden.TIF"}, {"/a/x.y.bmp", 4, "/a/x.y.BMP"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ImageSavePath(row.chosen, row.index), fs::path(row.written)) << row.chosen;
    EXPECT_EQ(ImageSaveFormatOf(3), kSaveTiffGroup4);
    // LZW has no filter of its own and falls back to index 1, the uncompressed TIFF.
    EXPECT_EQ(ImageFilterIndexOf(kSaveTiffLzw), 1);
}

TEST_F(CImageDocTest, AnLzwFileIsNotSavedInPlace) {
    const fs::path path = m_folder / "lzw.tif";
    fs::copy_file(ImagingData("tiffcp-lzw.tif"), path);
    const auto before = fs::file_size(path);
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    EXPECT_EQ(m_doc.GetSaveFormat(), kSaveTiffLzw);
    // Makes the document modified, so there is a change that a cancelled save could lose.
    m_doc.Invert();
    // A document read as LZW goes to the dialog even for a plain Save. With no answer queued it is
    // cancelled, so the file keeps its size and the change stays pending.
    EXPECT_FALSE(m_doc.OnFileSave());
    ASSERT_EQ(m_host.asked.size(), 1u);
    EXPECT_TRUE(m_host.messages.empty());
    EXPECT_EQ(fs::file_size(path), before);
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(CImageDocTest, AFailedSaveKeepsTheFileAndTheModifiedDocument) {
    const fs::path path = WritePages("two.tif", 2, true, kSaveTiffGroup4);
    const auto before = fs::file_size(path);
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    // A colour page (never opened from a file, but handed over) cannot be written in a TIFF: the save fails
    // instead of writing the file without it.
    auto colour = std::make_unique<RasterImage>();
    ASSERT_EQ(CreateImage(*colour, 8, 8, IMG_RGB24), kRasterOk);
    ASSERT_TRUE(m_doc.AddPage(colour));
    // The file was opened as Group 4, which takes bilevel pages alone. With PackBits chosen, the
    // message expected below is the one for a failed write.
    m_doc.SetSaveFormat(kSaveTiffPackBits);
    m_doc.SetModifiedFlag();
    EXPECT_FALSE(m_doc.OnFileSave());
    EXPECT_EQ(m_host.messages, std::vector<int>{kStrImageSaveFailed});
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(fs::file_size(path), before);
    // Counting the pages on disk adds to the size check: the old file must still be readable and
    // complete after the failure.
    int count = 0;
    ASSERT_EQ(CountImagePages(path, count, nullptr), kRasterOk);
    EXPECT_EQ(count, 2);
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        EXPECT_EQ(entry.path().filename(), "two.tif") << "no temporary file is left";
}

TEST_F(CImageDocTest, ColourGrayWithAlphaAndSixteenBitPagesOpenAsEightBitGray) {
    // The samples cover gray with alpha, colour with alpha, plain colour and a BMP. Whatever the
    // source, each page has to arrive as 8-bit gray, so the other commands meet just two page
    // forms.
    for (const char* name : {"magick-grayalpha.tif", "magick-rgba.tif", "tiffcp-rgb.tif", "gs-bmp16m.bmp"}) {
        CRecordingHost host;
        CImageDoc doc(host);
        ASSERT_TRUE(doc.OnOpenDocument(ImagingData(name))) << name;
        for (int index = 0; index < doc.GetPageCount(); ++index)
            EXPECT_EQ(GetImageType(*doc.GetPage(index)), IMG_GRAY8) << name;
    }
    // 16 bits a sample, written by ImageMagick: gray from black at the top to white at the bottom, and colour.
    const fs::path gray16 = m_folder / "gray16.tif";
    const fs::path rgb16 = m_folder / "rgb16.tif";
    RunCommand("convert -size 40x30 gradient:black-white -depth 16 -compress none " + gray16.string());
    const fs::path rgb8 = m_folder / "rgb8.tif";
    RunCommand("convert -size 40x30 xc:'rgb(0,0,255)' -depth 16 -type TrueColor -compress none " + rgb16.string());
    RunCommand("convert -size 40x30 xc:'rgb(0,0,255)' -depth 8 -type TrueColor -compress none " + rgb8.string());
    CRecordingHost host8;
    CImageDoc doc8(host8);
    // The 8-bit file of the same blue serves as the reference, so the test does not depend on the
    // weights used to turn colour into gray.
    ASSERT_TRUE(doc8.OnOpenDocument(rgb8));
    for (const fs::path& path : {gray16, rgb16}) {
        CRecordingHost host;
        CImageDoc doc(host);
        ASSERT_TRUE(doc.OnOpenDocument(path)) << RunCommand("tiffinfo " + path.string());
        ASSERT_EQ(GetImageType(*doc.GetCurrentImage()), IMG_GRAY8) << path;
        if (path == gray16) {
            // Row 0 must be nearly black and row 29 nearly white. Reading the 16-bit samples with
            // their bytes swapped or their range cut off would upset one of the ends.
            EXPECT_LT(GrayAt(*doc.GetCurrentImage(), 5, 0), 10);
            EXPECT_GT(GrayAt(*doc.GetCurrentImage(), 5, 29), 245);
        } else {
            EXPECT_EQ(GrayAt(*doc.GetCurrentImage(), 5, 5), GrayAt(*doc8.GetCurrentImage(), 5, 5))
                << "the same gray as the colour's 8-bit file gives";
        }
    }

    const fs::path text = m_folder / "notes.tif";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the document tries to open it. The .tif extension must not be enough for a file to be
    // accepted.
    std::ofstream(text) << "not an image";
    EXPECT_FALSE(m_doc.OnOpenDocument(text));
    EXPECT_EQ(m_host.messages, std::vector<int>{kStrImageCannotOpen});
    EXPECT_EQ(m_doc.GetPageCount(), 0);
}

TEST_F(CImageDocTest, SavedFilesReadByIndependentToolsMatchThePages) {
    // One row for each of the four filters. The BMP row has a single page because that format is
    // refused for more.
    const struct {
        std::initializer_list<bool> pages;
        int index;
        const char* name;
        const char* compression;  // as tiffinfo names it; null for BMP
    } rows[] = {
        {{true, true}, 3, "g4", "CCITT Group 4"},
        {{false, true}, 2, "packbits", "PackBits"},
        {{true}, 1, "plain", "None"},
        {{false}, 4, "single", nullptr},
    };
    for (const auto& row : rows) {
        CRecordingHost host;
        CImageDoc doc(host);
        int offset = 0;
        for (bool bilevel : row.pages) {
            // A width of 37 is no multiple of 8, so the last byte of a bilevel row is partly
            // padding and errors there show up. The offset puts the block of the second page 11
            // columns further right, which exposes pages written in the wrong order.
            auto page = PageWithBlock(bilevel, 37, 21, 3 + offset, 5, 9);
            offset += 11;
            ASSERT_TRUE(doc.AddPage(page));
        }
        host.answers = {{(m_folder / row.name).string(), row.index}};
        ASSERT_TRUE(doc.OnFileSaveAs()) << row.name;
        const fs::path written = doc.GetPathName();
        if (row.compression) {
            const std::string info = RunCommand("tiffinfo " + written.string());
            EXPECT_NE(info.find(std::string("Compression Scheme: ") + row.compression), std::string::npos) << info;
        }
        for (int index = 0; index < doc.GetPageCount(); ++index) {
            // ImageMagick writes each page as plain 8-bit gray values, top row first.
            const std::string pixels =
                RunCommand("convert '" + written.string() + "[" + std::to_string(index) + "]' -depth 8 gray:-");
            const RasterImage& page = *doc.GetPage(index);
            // One byte per pixel makes 777 bytes. Any warning mixed into the output changes the
            // length and stops the test before pixels are compared.
            ASSERT_EQ(pixels.size(), 37u * 21u) << row.name << " page " << index;
            int differing = 0;
            for (int y = 0; y < 21; ++y)
                for (int x = 0; x < 37; ++x) {
                    // Pixels lie row after row: x = 5, y = 2 is byte 79. The cast is needed
                    // because char may be signed, in which case 240 would read as -16.
                    const int value = static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(y * 37 + x)]);
                    // A set bit of a bilevel page is black, so it must come back as 0 and a clear
                    // one as 255; gray values must come back unchanged.
                    const int expected =
                        GetBitsPerPixel(page) == 1 ? (BitAt(page, x, y) ? 0 : 255) : GrayAt(page, x, y);
                    differing += value != expected;
                }
            EXPECT_EQ(differing, 0) << row.name << " page " << index;
        }
    }
}

TEST_F(CImageDocTest, InvertUndoAndRedoTakeOneStepOnTheCurrentPage) {
    AddPages({true, false});
    // A copy is needed to compare against, because Invert changes the page that GetCurrentImage
    // refers to.
    const RasterImage original = *m_doc.GetCurrentImage();
    ASSERT_TRUE(m_doc.Invert());
    EXPECT_TRUE(m_doc.HasUndo());
    // The point lies inside the black block, so it is white once the page is inverted.
    EXPECT_FALSE(BitAt(*m_doc.GetCurrentImage(), 5, 5));
    m_doc.Undo();
    EXPECT_TRUE(SamePixels(*m_doc.GetCurrentImage(), original));
    EXPECT_FALSE(m_doc.HasUndo()) << "one step only";
    EXPECT_TRUE(m_doc.HasRedo());
    m_doc.Redo();
    EXPECT_FALSE(BitAt(*m_doc.GetCurrentImage(), 5, 5));
    m_doc.Undo();

    // After Undo the next page clears both images; the page keeps its undone state.
    m_doc.NextPage();
    EXPECT_EQ(m_doc.GetCurrentPageIndex(), 1);
    EXPECT_FALSE(m_doc.HasUndo());
    EXPECT_FALSE(m_doc.HasRedo());
    // The single reset belongs to the page change; Invert, Undo and Redo on the same page must not
    // drop the view's selection.
    EXPECT_EQ(m_host.selectionResets, 1);
    EXPECT_TRUE(SamePixels(*m_doc.GetPage(0), original));
    // Each BeginBusy must have been matched by an EndBusy.
    EXPECT_EQ(m_host.busy, 0);
}

TEST_F(CImageDocTest, UndoAfterASaveMarksTheDocumentModified) {
    AddPages({true});
    m_doc.Invert();
    m_host.answers = {{(m_folder / "one").string(), 3}};
    ASSERT_TRUE(m_doc.OnFileSaveAs());
    // Saving clears the modified flag but keeps the undo image. Undoing past the save makes the
    // page differ from the file again, so the flag has to return.
    EXPECT_FALSE(m_doc.IsModified());
    m_doc.Undo();
    EXPECT_TRUE(m_doc.IsModified());
    // Cleared by hand so that the next check can pass only if Redo sets the flag itself.
    m_doc.SetModifiedFlag(false);
    m_doc.Redo();
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(CImageDocTest, DeletingTheLastPageMakesTheFirstCurrent) {
    AddPages({true, true, false});
    ASSERT_TRUE(m_doc.SetCurrentPage(2));
    m_doc.SetToolMode(kImageToolDeskew);
    m_doc.DeletePage();
    EXPECT_EQ(m_doc.GetPageCount(), 2);
    // After the last of three pages is removed, the current page is index 0 and not its neighbour,
    // index 1.
    EXPECT_EQ(m_doc.GetCurrentPageIndex(), 0);
    EXPECT_EQ(m_doc.GetPage(2), nullptr);
    EXPECT_TRUE(m_doc.IsModified());
    // Deskew is a temporary tool, and deleting a page ends it in favour of the selection tool.
    EXPECT_EQ(m_doc.GetToolMode(), kImageToolSelect);
    m_doc.DeletePage();
    // Two pages were left, so the first of these calls removes one and the second must do nothing.
    m_doc.DeletePage();
    EXPECT_EQ(m_doc.GetPageCount(), 1) << "the last page stays";
    EXPECT_FALSE(m_doc.SetCurrentPage(1));
}

TEST_F(CImageDocTest, RotateAnyTurnsByWholeDegrees) {
    const struct {
        // The fraction is dropped toward zero: 12.9 turns by 12 and -7.6 by -7. For 0.5 nothing is
        // left to turn, yet the command succeeds and leaves no undo step.
        double typed;
        double turned;  // 0: nothing happens
    } rows[] = {{12.9, 12}, {0.5, 0}, {-7.6, -7}, {30, 30}};
    for (const auto& row : rows) {
        CRecordingHost host;
        CImageDoc doc(host);
        auto page = PageWithBlock(true, 200, 120, 20, 20, 30);
        // Copied before the page is handed to the document, then turned directly through the
        // raster library as the reference.
        RasterImage expected = *page;
        doc.AddPage(page);
        ASSERT_TRUE(doc.RotateAny(row.typed, true));
        if (row.turned != 0) {
            ASSERT_EQ(RotateImage(expected, row.turned), kRasterOk);
        }
        EXPECT_TRUE(SamePixels(*doc.GetCurrentImage(), expected)) << row.typed;
        EXPECT_EQ(doc.HasUndo(), row.turned != 0) << row.typed;
    }
}

TEST_F(CImageDocTest, RotateLeftTurnsTheSizeAndUndoes) {
    for (bool bilevel : {true, false}) {
        CRecordingHost host;
        CImageDoc doc(host);
        // Unequal sides make the swap visible: 1000 x 1400 has to become 1400 x 1000, and Undo
        // must bring back the old size as well as the pixels.
        auto page = PageWithBlock(bilevel, 1000, 1400, 100, 100, 50);
        const RasterImage original = *page;
        doc.AddPage(page);
        ASSERT_TRUE(doc.RotateQuarter(true));
        EXPECT_EQ(GetImageWidth(*doc.GetCurrentImage()), 1400);
        EXPECT_EQ(GetImageHeight(*doc.GetCurrentImage()), 1000);
        doc.Undo();
        EXPECT_TRUE(SamePixels(*doc.GetCurrentImage(), original));
    }
}

// A block right of the centre, halfway down: a counterclockwise turn lifts it above the centre line.
TEST_F(CImageDocTest, TheTurnDirectionsOfBilevelAndGrayPages) {
    enum Command { kAny, kLeft, kRight };
    // The direction depends on the command and the page form together. At 30 degrees RotateAny
    // turns both forms counterclockwise, but at 90 the gray page is expected to go clockwise.
    // RotateQuarter goes by its argument alone.
    const struct {
        Command command;
        double angle;
        bool bilevel;
        bool counterclockwise;
    } rows[] = {
        {kAny, 30, true, true}, {kAny, 30, false, true}, {kAny, 90, true, true},   {kAny, 90, false, false},
        {kLeft, 0, true, true}, {kLeft, 0, false, true}, {kRight, 0, true, false}, {kRight, 0, false, false},
    };
    for (const auto& row : rows) {
        CRecordingHost host;
        CImageDoc doc(host);
        auto page = PageWithBlock(row.bilevel, 300, 300, 230, 140, 20);
        doc.AddPage(page);
        const bool ok = row.command == kAny ? doc.RotateAny(row.angle, true) : doc.RotateQuarter(row.command == kLeft);
        ASSERT_TRUE(ok);
        const RasterImage& turned = *doc.GetCurrentImage();
        const auto [x, y] = DarkCentre(turned);
        // The centre line is taken from the turned image, since a turn may change the page's
        // height. Rows count downward, so a smaller y lies higher on the page.
        const double centreY = GetImageHeight(turned) / 2.0;
        EXPECT_EQ(y < centreY, row.counterclockwise)
            << "command " << row.command << " angle " << row.angle << (row.bilevel ? " bilevel" : " gray") << ": (" << x
            << ", " << y << ")";
    }
}

TEST(DeskewAngleTest, TheDrawnLineGivesItsSlopeInDegrees) {
    // The line goes 200 across and 10 down, and atan(10 / 200) is 2.862 degrees.
    EXPECT_NEAR(*DeskewAngle(100, 200, 300, 210), 2.862, 0.0005);
    EXPECT_NEAR(*DeskewAngle(300, 210, 100, 200), 2.862, 0.0005) << "either direction";
    // A vertical line has no usable slope and a level one needs no turn, so both give an empty
    // result instead of an angle.
    EXPECT_FALSE(DeskewAngle(100, 200, 100, 300));
    EXPECT_FALSE(DeskewAngle(100, 200, 300, 200));
}

// The engraved page turned clockwise by the line's angle: its staff lines fall to the right as the drawn line
// does, and the deskew levels both a bilevel and a gray copy.
TEST_F(CImageDocTest, ADeskewLineLevelsAnEngravedPageTiltedByItsAngle) {
    for (bool bilevel : {true, false}) {
        auto list = LoadImagePages(ImagingData("lily-straight.tif"), nullptr);
        ASSERT_TRUE(list);
        // Moves the image out of the loaded list, which is not used for that page again.
        auto page = std::make_unique<RasterImage>(std::move(GetListImage(*list, 0)));
        ASSERT_EQ(GetBitsPerPixel(*page), 1);
        // A negative angle turns clockwise. The amount equals the slope of the line drawn below,
        // so that line runs along the tilted staves.
        ASSERT_EQ(RotateImage(*page, -2.862), kRasterOk) << "clockwise";
        if (!bilevel) {
            auto gray = std::make_unique<RasterImage>();
            ASSERT_EQ(CreateImage(*gray, GetImageHeight(*page), GetImageWidth(*page), IMG_GRAY8), kRasterOk);
            for (int y = 0; y < GetImageHeight(*page); ++y)
                for (int x = 0; x < GetImageWidth(*page); ++x)
                    GetImageRow(*gray, y)[x] = BitAt(*page, x, y) ? 10 : 250;
            page = std::move(gray);
        }
        // Measures the tilt on a copy, because the image is const and Invert works in place. After
        // inverting, ink is clear and paper set, the form in which scanned pages arrive for
        // recognition.
        const auto skew = [](const RasterImage& image) {
            RasterImage form;
            const RasterStatus made =
                GetBitsPerPixel(image) == 1 ? CopyImage(form, image) : BinarizeGray(form, image, 128);
            EXPECT_EQ(made, kRasterOk);
            Invert(form);
            int spacing = 0;
            return EstimateStaffSpacing(form, true, spacing, 300);
        };
        // Confirms first that the tilt can be measured; without this, a skew near 0 after the
        // deskew would prove little.
        EXPECT_NEAR(skew(*page), -2.862, 0.2);
        CRecordingHost host;
        CImageDoc doc(host);
        doc.AddPage(page);
        const auto angle = doc.DeskewByLine(100, 200, 300, 210);
        ASSERT_TRUE(angle);
        EXPECT_NEAR(*angle, 2.862, 0.0005);
        EXPECT_NEAR(skew(*doc.GetCurrentImage()), 0, 0.2) << (bilevel ? "bilevel" : "gray");
        EXPECT_TRUE(doc.HasUndo());
    }
}

TEST_F(CImageDocTest, LiftingTheWholePageLeavesItsLastColumnAndRow) {
    AddPages({true}, 64, 48);
    // The rectangle spans the full 64 x 48, but the lifted image is 63 x 47.
    ASSERT_TRUE(m_doc.LiftSelection(0, 0, 64, 48));
    ASSERT_NE(m_doc.GetSelectionImage(), nullptr);
    EXPECT_EQ(GetImageWidth(*m_doc.GetSelectionImage()), 63);
    EXPECT_EQ(GetImageHeight(*m_doc.GetSelectionImage()), 47);
    EXPECT_TRUE(m_doc.HasUndo());
    // Crop then makes the floating selection the page.
    ASSERT_TRUE(m_doc.CropToRect(0, 0, 64, 48, true));
    EXPECT_EQ(m_doc.GetSelectionImage(), nullptr);
    EXPECT_EQ(GetImageWidth(*m_doc.GetCurrentImage()), 63);
    // Left and right are both 5, so the width is 0 and the crop must be refused.
    EXPECT_FALSE(m_doc.CropToRect(5, 5, 5, 20, true)) << "empty rectangle";
}

TEST_F(CImageDocTest, AFloatingSelectionDropsOpaqueOrKeepingTheBlackOfBoth) {
    for (bool transparent : {false, true}) {
        CRecordingHost host;
        CImageDoc doc(host);
        // A page with black at (0..7, 0..7); the selection is the white area right of it with one black pixel.
        auto page = PageWithBlock(true, 32, 16, 0, 0, 8);
        doc.AddPage(page);
        ASSERT_TRUE(doc.LiftSelection(16, 0, 24, 8));
        // Drawn straight into the floating image after the lift, so this black comes from the
        // selection and not from the page.
        SetBit(*doc.GetSelectionImage(), 6, 6);
        doc.SetSelectionMode(transparent ? kSelectionTransparent : kSelectionOpaque);
        ASSERT_TRUE(doc.StampSelection(0, 0));
        const RasterImage& result = *doc.GetCurrentImage();
        // At (2, 2) the page is black and the selection white. Opaque stamping replaces the black
        // with white; transparent stamping keeps it, since black from either side wins.
        EXPECT_EQ(BitAt(result, 2, 2), transparent) << "the page's black under the selection's white";
        EXPECT_TRUE(BitAt(result, 6, 6)) << "the selection's black";
        EXPECT_FALSE(BitAt(result, 10, 2));
        EXPECT_TRUE(doc.StampSelection(-100, -100)) << "wholly outside the page: clipped to nothing";
        EXPECT_FALSE(BitAt(result, 10, 2));
    }
}

TEST_F(CImageDocTest, APastedImageTakesThePagesForm) {
    // A pasted image takes the depth of the page it floats over: colour or gray becomes 1 bit on a
    // bilevel page, and bilevel or colour becomes 8 bits on a gray one.
    const struct {
        bool pageBilevel;
        int pastedType;
        int expectedBits;
    } rows[] = {
        {true, IMG_RGB24, 1},   {true, IMG_GRAY8, 1},   {false, IMG_BILEVEL, 8},
        {false, IMG_RGBA32, 8}, {true, IMG_BILEVEL, 1},
    };
    for (const auto& row : rows) {
        CRecordingHost host;
        CImageDoc doc(host);
        auto page = PageWithBlock(row.pageBilevel, 16, 16, 0, 0, 4);
        doc.AddPage(page);
        // Starting from the brush makes the switch to the selection tool visible; pasting must
        // cause it.
        doc.SetToolMode(kImageToolBrush);
        auto pasted = std::make_unique<RasterImage>();
        ASSERT_EQ(CreateImage(*pasted, 4, 6, row.pastedType), kRasterOk);
        // Rows start zeroed: black in every type but the bilevel one.
        ASSERT_TRUE(doc.SetPastedSelection(std::move(pasted)));
        const RasterImage& selection = *doc.GetSelectionImage();
        EXPECT_EQ(GetBitsPerPixel(selection), row.expectedBits);
        // What must survive the conversion is the look and not the numbers: zeros mean white in a
        // bilevel image but black in the others.
        EXPECT_EQ(IsDark(selection, 1, 1), row.pastedType != IMG_BILEVEL);
        EXPECT_EQ(doc.GetToolMode(), kImageToolSelect);
    }
}

TEST_F(CImageDocTest, BlackAndWhiteOfAllPagesLeavesTheBilevelPageAlone) {
    AddPages({false, true, false});
    const RasterImage bilevel = *m_doc.GetPage(1);
    // The address shows that the page object was not replaced, and the copy above shows that its
    // pixels did not change.
    const RasterImage* bilevelBefore = m_doc.GetPage(1);
    ASSERT_TRUE(m_doc.SetCurrentPage(2));
    // Started from page 2, so that converting the other pages has to leave the current index where
    // it was.
    ASSERT_TRUE(m_doc.ConvertToBilevel(128, true));
    EXPECT_TRUE(m_doc.AreAllPagesBilevel());
    EXPECT_EQ(m_doc.GetPage(1), bilevelBefore);
    EXPECT_TRUE(SamePixels(*m_doc.GetPage(1), bilevel));
    EXPECT_TRUE(BitAt(*m_doc.GetPage(0), 5, 5));
    EXPECT_EQ(m_doc.GetCurrentPageIndex(), 2);
    EXPECT_TRUE(m_doc.IsModified());
    m_doc.Undo();
    EXPECT_EQ(GetBitsPerPixel(*m_doc.GetPage(2)), 8) << "the undo image holds the page that was current";
}

TEST_F(CImageDocTest, AFailedConversionOfAllPagesStillShowsThePagesConverted) {
    AddPages({false});
    auto colour = std::make_unique<RasterImage>();
    ASSERT_EQ(CreateImage(*colour, 8, 8, IMG_RGB24), kRasterOk);
    ASSERT_TRUE(m_doc.AddPage(colour));
    AddPages({false});
    // Taken after the pages are added, so the comparison at the end counts updates from the
    // conversion alone.
    const int updates = m_host.updates;
    EXPECT_FALSE(m_doc.ConvertToBilevel(128, true));
    // Pages are converted in order and the first failure stops the run: page 0 is done, the colour
    // page 1 fails and page 2 is still gray. The finished page is not rolled back, so the document
    // is modified and the views must be refreshed.
    EXPECT_EQ(GetBitsPerPixel(*m_doc.GetPage(0)), 1);
    EXPECT_EQ(GetBitsPerPixel(*m_doc.GetPage(2)), 8);
    EXPECT_EQ(m_doc.GetCurrentPageIndex(), 1) << "the page that failed is shown";
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_GT(m_host.updates, updates);
}

TEST_F(CImageDocTest, TemporaryToolsAndTheEditingSettings) {
    IPropertiesOwner settings;
    settings.NewSettingsSet(false);
    // The settings are declared with defaults first and then given other values, so a document
    // that ignored them would show the wrong tool and pen.
    settings.AddInt(kSettingImageTool, false, 1);
    settings.AddInt(kSettingImageLineWidth, false, 1);
    settings.AddDword(kSettingImagePenColor, false, 0);
    settings.AddDword(kSettingImageSelectionMode, false, kSelectionOpaque);
    settings.SetSettingInt(kSettingImageTool, kImageToolZoom);
    settings.SetSettingDword(kSettingImagePenColor, kPenWhite);
    {
        // The inner block ends the document before the settings are read, so the result holds
        // whether they are written at each change or on destruction. The settings object must
        // outlive the document.
        CRecordingHost host;
        CImageDoc doc(host, &settings);
        EXPECT_EQ(doc.GetToolMode(), kImageToolZoom);
        EXPECT_EQ(doc.GetPenColor(), kPenWhite);
        doc.TogglePenColor();
        EXPECT_EQ(doc.GetPenColor(), kPenBlack);
        EXPECT_EQ(doc.GetToolMode(), kImageToolBrush) << "zoom gives way to the brush";
        doc.SetToolMode(kImageToolDeskew);
        // Choosing a line width also ends a temporary tool, and the tool that replaces it is the
        // one stored at the end.
        doc.SetLineWidth(15);
        EXPECT_EQ(doc.GetToolMode(), kImageToolSelect) << "deskew gives way to the selection";
    }
    EXPECT_EQ(settings.GetSettingInt(kSettingImageTool), kImageToolSelect);
    EXPECT_EQ(settings.GetSettingInt(kSettingImageLineWidth), 15);
    EXPECT_EQ(settings.GetSettingDword(kSettingImagePenColor), kPenBlack);
}

TEST(FitPageToPrintAreaTest, ThePageKeepsItsProportionsAndIsCentred) {
    const struct {
        int width, height, areaWidth, areaHeight;
        TPrintPlacement expected;
    } rows[] = {
        {2480, 3508, 4800, 6600, {67, 0, 4665, 6600}},    // narrower than the area: full height
        {3508, 2480, 4800, 6600, {0, 1603, 4800, 3393}},  // wider: full width
        {100, 100, 50, 50, {0, 0, 50, 50}},
        {0, 100, 50, 50, {0, 0, 0, 0}},
    };
    // For the first row the full height of 6600 gives a width of 6600 x 2480 / 3508 = 4665.9, cut
    // to 4665, and the left margin is (4800 - 4665) / 2 = 67.5, cut to 67. The second row does the
    // same with the sides exchanged: 4800 x 2480 / 3508 gives 3393, with 1603 above. A page
    // without width yields all zeros instead of a division by zero.
    for (const auto& row : rows) {
        const TPrintPlacement placed = FitPageToPrintArea(row.width, row.height, row.areaWidth, row.areaHeight);
        EXPECT_EQ(placed.x, row.expected.x) << row.width << " x " << row.height;
        EXPECT_EQ(placed.y, row.expected.y);
        EXPECT_EQ(placed.width, row.expected.width);
        EXPECT_EQ(placed.height, row.expected.height);
    }
}

TEST_F(CImageDocTest, ScannedPagesInRecognitionFormBecomeTheDocumentsForm) {
    // Two scanned bilevel pages: set bits the paper, one clear block of ink.
    for (int index = 0; index < 2; ++index) {
        // A block as large as the page sets all its bits. Clearing byte 1 in rows 10 to 13 then
        // leaves a patch of ink at columns 8 to 15.
        auto page = PageWithBlock(true, 40, 40, 0, 0, 40);
        for (int y = 10; y < 14; ++y)
            GetImageRow(*page, y)[1] = 0;
        ASSERT_TRUE(m_doc.AddPage(page));
    }
    // Turns the pages from set bits for paper to set bits for ink, so the probe at (9, 11), inside
    // the patch, reads black afterwards.
    ASSERT_TRUE(m_doc.NormalizePages());
    for (int index = 0; index < 2; ++index) {
        EXPECT_TRUE(BitAt(*m_doc.GetPage(index), 9, 11)) << "ink is black";
        EXPECT_FALSE(BitAt(*m_doc.GetPage(index), 30, 30)) << "paper is white";
    }
}

TEST_F(CImageDocTest, ClipboardCopyOffersTheRectangleOrTheSelection) {
    // Adds a one-image clipboard to the recording host. It keeps its own copy of what is put
    // there, so later changes to the document cannot reach it.
    struct CClipboardHost : CRecordingHost {
        bool PutImageOnClipboard(const RasterImage& image) override {
            held = std::make_unique<RasterImage>();
            return CopyImage(*held, image) == kRasterOk;
        }
        std::unique_ptr<RasterImage> ImageFromClipboard() override {
            if (!held)
                return nullptr;
            // The caller becomes the owner of the returned image, so a fresh copy is made and the
            // held one can be pasted again.
            auto copy = std::make_unique<RasterImage>();
            CopyImage(*copy, *held);
            return copy;
        }
        std::unique_ptr<RasterImage> held;
    } host;
    CImageDoc doc(host);
    auto page = PageWithBlock(true, 32, 32, 4, 4, 8);
    doc.AddPage(page);
    EXPECT_FALSE(doc.PasteFromClipboard()) << "nothing there";
    // Right and bottom are exclusive: 14 - 2 = 12 columns and 10 - 2 = 8 rows.
    ASSERT_TRUE(doc.CopyToClipboard(2, 2, 14, 10));
    EXPECT_EQ(GetImageWidth(*host.held), 12);
    EXPECT_EQ(GetImageHeight(*host.held), 8);
    ASSERT_TRUE(doc.PasteFromClipboard());
    ASSERT_NE(doc.GetSelectionImage(), nullptr);
    // The copied area began at (2, 2), so this is the page's (4, 4), the first corner of the
    // block. The next probe, (11, 7), is the page's (13, 9), just right of the block.
    EXPECT_TRUE(BitAt(*doc.GetSelectionImage(), 2, 2));
    EXPECT_FALSE(BitAt(*doc.GetSelectionImage(), 11, 7));
    // With a floating selection, copy takes the selection whatever the rectangle.
    ASSERT_TRUE(doc.CopyToClipboard(0, 0, 1, 1));
    // The given rectangle is one pixel wide, so a width of 12 can come only from the selection
    // pasted above.
    EXPECT_EQ(GetImageWidth(*host.held), 12);
}

}  // namespace
}  // namespace corv
