/*
 * Tests the list that ties each page slot of a part to the path and page of a scan. Lists are
 * filled through SetEntry with a reader that opens TIFF files made in a temporary folder, then
 * checked in memory or written to bytes and read back. On reading back, the stream's document
 * supplies the reader, and the stream's own path gives the folder to search when a stored path
 * fails. Pages count from zero in the list but from one in the items filled for display.
 */
#include "model/PageImageList.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/IDizDocument.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CTiffPageReaderDouble.h"
#include "platform/FileIo.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using test::CTiffPageReaderDouble;
using test::MakeTestTiff;

// Gives a list that is read from a stream access to the same reader double the tests pass to
// SetEntry directly.
class CDocumentWithReader : public IDizDocument {
public:
    IPageImageReader* GetPageImageReader() override { return &m_reader; }
    CTiffPageReaderDouble m_reader;
};

// ASSERT_TRUE needs a void function, and a failure leaves only this helper: the calling test goes
// on without its file.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
}

// Returns a copy, because the stream that owns the bytes ends with this function.
std::vector<std::uint8_t> Written(const PageImageList& list) {
    CDizWriteStream out;
    list.Write(out);
    return {out.Bytes().begin(), out.Bytes().end()};
}

// Reads a list record through a stream that belongs to a document file at documentPath.
PageImageList ReadAsDocument(const std::vector<std::uint8_t>& record, const std::filesystem::path& documentPath,
                             IDizDocument* document) {
    // The bare record becomes the whole file. A failed write is not checked here but shows up when
    // LoadFile fails below.
    WriteFileAtomically(documentPath, record);
    CDizReadStream in(documentPath.string(), document);
    EXPECT_TRUE(in.LoadFile());
    // The record starts straight with its slot count and carries no version, so the version must
    // be set before Read.
    in.SetVersion(585);
    PageImageList list;
    list.Read(in);
    EXPECT_FALSE(in.IsDamaged());
    return list;
}

TEST(PageImageListTest, EmptyMiddleSlotIsWrittenAsEmptyPathAndReadBackEmpty) {
    test::CTempFolder folder;
    CDocumentWithReader document;
    WriteFile(folder / "a.tif", MakeTestTiff({{80, 40, 300}}));
    WriteFile(folder / "b.tif", MakeTestTiff({{80, 40, 300}, {80, 40, 300}}));
    PageImageList list;
    EXPECT_TRUE(list.SetEntry(0, (folder / "a.tif").string(), 0, "", &document.m_reader));
    // Setting slot 2 while slot 1 was never set leaves a gap, which counts as a slot.
    EXPECT_TRUE(list.SetEntry(2, (folder / "b.tif").string(), 1, "", &document.m_reader));
    EXPECT_EQ(list.GetSlotCount(), 3);

    const std::vector<std::uint8_t> bytes = Written(list);
    // Slot count 3; slot 1 is code 3, length 0 and page 0.
    const std::size_t middle = 2 + 3 + (folder / "a.tif").string().size() + 2;
    // The offset skips the two-byte slot count, slot 0's code byte and two-byte length, its path
    // and its two-byte page. With a path of 20 characters slot 1 would fill bytes 27 to 31. The
    // check must stop the test here, since the iterators below would otherwise run past the end.
    ASSERT_GT(bytes.size(), middle + 5);
    EXPECT_EQ(bytes[1], 3);
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin() + middle, bytes.begin() + middle + 5),
                testing::ElementsAre(3, 0, 0, 0, 0));

    const PageImageList read = ReadAsDocument(bytes, folder / "doc.diz", &document);
    ASSERT_EQ(read.GetSlotCount(), 3);
    EXPECT_EQ(read.GetEntry(1), nullptr);
    std::string path;
    int page = -1;
    ASSERT_TRUE(read.GetEntry(2, path, page));
    EXPECT_EQ(path, (folder / "b.tif").string());
    EXPECT_EQ(page, 1);
    // An empty slot does not count as a scan that failed to load.
    EXPECT_TRUE(read.AllLoaded());
    EXPECT_EQ(Written(read), bytes);
}

TEST(PageImageListTest, MovedDocumentFindsItsScansInItsOwnFolder) {
    const struct {
        const char* name;
        std::string storedPath;
    } cases[] = {
        {"Windows path", "C:\\Scans\\book.tif"},
        {"path of another machine", "/home/someone/scans/book.tif"},
    };
    // Neither stored path is expected to exist on the test machine, so only its file name can lead
    // to the scan. The first case needs backslashes taken as separators even where the platform
    // does not use them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTempFolder folder;
        CDocumentWithReader document;
        WriteFile(folder / "book.tif", MakeTestTiff({{100, 50, 300}, {120, 60, 150}}));
        PageImageList original;
        // Setting fails without a fallback folder, yet the entry keeps its path and page, so
        // Written still has something to store.
        EXPECT_FALSE(original.SetEntry(0, c.storedPath, 1, "", &document.m_reader));

        const PageImageList read = ReadAsDocument(Written(original), folder / "moved.diz", &document);
        const PageImageEntry* entry = read.GetEntry(0);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->IsLoaded());
        EXPECT_EQ(entry->GetPath(), (folder / "book.tif").string());
        EXPECT_EQ(entry->GetPageCount(), 2);
        // Page 1 counts from zero, so this is the second image, 120 pixels wide.
        EXPECT_EQ(entry->GetBitmap().width, 120);
        // 150 pixels per inch is 5905.5 per metre; stored as 5906 it comes back as about 150.01.
        EXPECT_NEAR(entry->GetResolution(), 150.0, 0.05);  // whole pixels per metre
    }
}

TEST(PageImageListTest, MissingOrUnreadableScansStayUnloadedWithTheirPath) {
    test::CTempFolder folder;
    CTiffPageReaderDouble reader;
    WriteFile(folder / "two.tif", MakeTestTiff({{10, 10, 300}, {10, 10, 300}}));
    WriteFile(folder / "junk.tif", {'n', 'o', 't', ' ', 'a', ' ', 't', 'i', 'f'});
    std::filesystem::create_directory(folder / "folder.tif");
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that tried it
    // would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe.tif").c_str(), 0600), 0);

    // The expected page count tells the failures apart: -1 when there is no regular file to open,
    // 0 when the file holds no readable image, and the true count when only the page number is too
    // high. Page 2 is the third page, which a file of two lacks.
    const struct {
        const char* name;
        std::string path;
        int page;
        int pageCount;
    } cases[] = {
        {"no such file", (folder / "gone.tif").string(), 0, -1},
        {"page beyond the file", (folder / "two.tif").string(), 2, 2},
        {"not an image", (folder / "junk.tif").string(), 0, 0},
        {"a folder", (folder / "folder.tif").string(), 0, -1},
        {"a pipe is never opened", (folder / "pipe.tif").string(), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageImageList list;
        EXPECT_FALSE(list.SetEntry(0, c.path, c.page, folder.Path().string() + "/", &reader));
        ASSERT_NE(list.GetEntry(0), nullptr);
        EXPECT_FALSE(list.GetEntry(0)->IsLoaded());
        EXPECT_EQ(list.GetEntry(0)->GetPageCount(), c.pageCount);
        EXPECT_EQ(list.GetEntry(0)->GetPath(), c.path);
        EXPECT_FALSE(list.AllLoaded());
        EXPECT_FALSE(list.GetEntry(0)->GetScaledSize(100, 9144, 9144).has_value());
    }
}

TEST(PageImageListTest, PageWithoutResolutionGetsTheDefault) {
    test::CTempFolder folder;
    CTiffPageReaderDouble reader;
    WriteFile(folder / "nores.tif", MakeTestTiff({{300, 300, 0}}));
    PageImageList list;
    ASSERT_TRUE(list.SetEntry(0, (folder / "nores.tif").string(), 0, "", &reader));
    EXPECT_EQ(list.GetEntry(0)->GetResolution(), PageImageEntry::kDefaultResolution);
    const auto size = list.GetEntry(0)->GetScaledSize(100, 9144, 9144);
    ASSERT_TRUE(size.has_value());
    // 9144 page units make an inch and zoom 100 gives one pixel per unit, so the scan fills the
    // one-inch page.
    EXPECT_EQ(size->width, 9144);
}

TEST(PageImageListTest, CoarseScansAreStretchedToThePageFineOnesKeepTheirScale) {
    test::CTempFolder folder;
    CTiffPageReaderDouble reader;
    // Both scans show a 4 x 5 inch area; the page is 8 x 10 inches.
    WriteFile(folder / "coarse.tif", MakeTestTiff({{600, 750, 150}}));
    WriteFile(folder / "fine.tif", MakeTestTiff({{1200, 1500, 300}}));
    PageImageList list;
    ASSERT_TRUE(list.SetEntry(0, (folder / "coarse.tif").string(), 0, "", &reader));
    ASSERT_TRUE(list.SetEntry(1, (folder / "fine.tif").string(), 0, "", &reader));
    // Coarse: 600 pixels at 150 per inch are 4 inches, stretched to the page's 8, or 73152 units
    // and about 7315 pixels at zoom 10. Fine: 1200 pixels at 300 per inch stay 4 inches, about
    // 3657 pixels. The tolerance of 2 absorbs rounding.
    const auto coarse = list.GetEntry(0)->GetScaledSize(10, 8 * 9144, 10 * 9144);
    const auto fine = list.GetEntry(1)->GetScaledSize(10, 8 * 9144, 10 * 9144);
    ASSERT_TRUE(coarse && fine);
    // At zoom 10 a page unit is a tenth of a pixel.
    EXPECT_NEAR(coarse->width, 8 * 9144 / 10, 2);
    EXPECT_NEAR(coarse->height, 10 * 9144 / 10, 2);
    EXPECT_NEAR(fine->width, 4 * 9144 / 10, 2);
    EXPECT_NEAR(fine->height, 5 * 9144 / 10, 2);
}

TEST(PageImageListTest, SettingSlotsGrowsEmptiesAndMoves) {
    PageImageList list;
    EXPECT_FALSE(list.SetEntry(3, "/nowhere/x.tif", 0, "", nullptr));
    EXPECT_EQ(list.GetSlotCount(), 4);
    EXPECT_EQ(list.GetEntry(0), nullptr);
    EXPECT_TRUE(list.HasEntries());
    // An empty path clears the slot and counts as success, but the list keeps its four slots.
    EXPECT_TRUE(list.SetEntry(3, "", 0, "", nullptr));
    EXPECT_FALSE(list.HasEntries());
    EXPECT_TRUE(list.AllLoaded());

    PageImageList other;
    other.SetEntry(1, "/nowhere/y.tif", 4, "", nullptr);
    list.TakeFrom(other);
    // The taken slots are appended, empty ones included: 4 + 2 = 6, so the other list's slot 1
    // becomes slot 5.
    EXPECT_EQ(list.GetSlotCount(), 6);
    EXPECT_FALSE(other.HasEntries());

    std::vector<PageImageList::TItem> items;
    list.FillItems(items, 2);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[5].path, "/nowhere/y.tif");
    // Stored page 4 is shown as 5, while an empty slot shows 0. The page count stays -1 because no
    // file was opened.
    EXPECT_EQ(items[5].page, 5);
    EXPECT_EQ(items[5].pageCount, -1);
    EXPECT_EQ(items[5].partIndex, 2);
    EXPECT_EQ(items[0].path, "");
    EXPECT_EQ(items[0].page, 0);
}

TEST(PageImageListTest, DamagedRecordsNeverReadOutsideTheBuffer) {
    PageImageList list;
    list.SetEntry(0, "/nowhere/a.tif", 3, "", nullptr);
    // Skipping slot 1 puts both filled and empty slots into the record.
    list.SetEntry(2, "/nowhere/b.tif", 0, "", nullptr);
    const auto read = [](std::span<const std::uint8_t> bytes) {
        CDizReadStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        in.SetVersion(585);
        PageImageList readList;
        readList.Read(in);
        return in.IsDamaged() ? test::ReadVerdict::Refused : test::ReadVerdict::Loaded;
    };
    // A shortened record lacks data its slot count promises, so it has to be refused. A single
    // changed byte may still leave a readable record, such as another letter in a path.
    test::ExpectTruncationsRefused(Written(list), read);
    test::RunSingleByteCorruptions(Written(list), read);
}

// The score view's assignment list: every part's slots in part order, each labelled with its part and slot, an
// empty line for every page of a part beyond its last slot, and none for slots beyond the part's pages.
TEST(PageImageListTest, TheAssignmentListHasALineForEverySlotAndEveryPageBeyond) {
    test::CTempFolder folder;
    CTiffPageReaderDouble reader;
    WriteFile(folder / "a.tif", MakeTestTiff({{80, 40, 300}, {80, 40, 300}}));
    const std::string a = (folder / "a.tif").string();
    test::CScoreBuilder builder;
    builder.AddPart(1, 2);
    builder.AddPart(1, 2);
    builder.Finish();
    builder.Score().Repaginate();
    CPart& first = builder.Part(0);
    // The expected lines below hold only if each part is laid out on exactly one page.
    ASSERT_EQ(first.GetPageCount(), 1);
    ASSERT_EQ(builder.Part(1).GetPageCount(), 1);
    // The first part's two slots reach beyond its one page; the second part has no slot for its page.
    EXPECT_TRUE(first.SetPageImage(0, a, 2, "", &reader));
    // An empty path still creates slot 1. The page passed with it is dropped, and the line shows
    // 0.
    EXPECT_TRUE(first.SetPageImage(1, "", 1, "", &reader));

    std::vector<TPageImageItem> items;
    builder.Score().FillPageImageItems(items);
    using TLine = std::tuple<std::string, int, int, int, int>;
    std::vector<TLine> lines;
    for (const TPageImageItem& item : items)
        lines.emplace_back(item.path, item.page, item.pageCount, item.partIndex, item.slot);
    // Each line holds path, page, page count, part and slot. SetPageImage counts pages from one,
    // so the 2 given for the first slot is the file's last page and is listed unchanged.
    EXPECT_EQ(lines, (std::vector<TLine>{{a, 2, 2, 0, 0}, {"", 0, 0, 0, 1}, {"", 0, 0, 1, 0}}));
}

}  // namespace
}  // namespace corv
