/*
 * Checks the list of pages prepared for recognition: adding image files and PDFs, ordering, moving
 * and removing rows, the result handed on, and saving all rows as one TIFF. The fixture writes
 * small TIFF files into a temporary folder and adds them to a list whose cache lies in the same
 * folder. Saved files are judged by the external tool tiffinfo, so the program's own reader does
 * not vouch for its writer. A last test covers how the recognition options are loaded and stored.
 */
#include "app/shell/RecognitionPageList.h"

#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>

namespace corv {
namespace {

namespace fs = std::filesystem;

// CORV_TEST_DATA_DIR has to be defined by the build as a string. Tests copy or read files from
// here and make their changes in the temporary folder.
const fs::path kImaging = fs::path(CORV_TEST_DATA_DIR) / "imaging";

std::string FileBytes(const fs::path& path) {
    // Binary mode keeps line ends as they are. A file that can't be opened gives an empty string
    // and not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Run(const std::string& command) {
    std::string out;
    // The command goes through the shell, and only its standard output is collected. If it can't
    // be started, the result is empty.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        // fgets returns at most 511 characters at a time, so a longer line arrives in pieces that
        // the loop joins again.
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// What tiffinfo tells of each page of a TIFF file.
std::vector<std::string> TiffDirectories(const fs::path& path) {
    // The quotes keep a path with spaces in one piece, and error output is joined to the normal
    // output so that both are in the text.
    const std::string info = Run("tiffinfo '" + path.string() + "' 2>&1");
    std::vector<std::string> directories;
    // Each piece runs from one heading to just before the next, and text ahead of the first
    // heading is dropped. With no heading at all, as when the tool is not installed, the list is
    // empty and the size check in the test fails.
    for (auto at = info.find("TIFF Directory"); at != std::string::npos;) {
        // Searching from at + 1 steps past the current heading; from at, the same one would be
        // found forever.
        const auto next = info.find("TIFF Directory", at + 1);
        directories.push_back(info.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return directories;
}

class RecognitionPageListTest : public testing::Test {
protected:
    // A TIFF file of white pages of the given sizes (width, height).
    fs::path WriteTiff(const std::string& name, const std::vector<std::pair<int, int>>& sizes) {
        const fs::path path = m_folder / name;
        // This vector owns the images while the other holds plain pointers to them for the save
        // call, so it must live until that call is over.
        std::vector<std::unique_ptr<RasterImage>> pages;
        std::vector<const RasterImage*> images;
        for (const auto& [width, height] : sizes) {
            // The height comes before the width here, the reverse of the pairs in sizes.
            pages.push_back(NewBilevelImage(height, width));
            images.push_back(pages.back().get());
        }
        EXPECT_EQ(SaveImageArray(path, images, kSaveTiffGroup4), RasterStatus::kRasterOk);
        return path;
    }
    fs::path WritePages(const std::string& name, int count) {
        return WriteTiff(name, std::vector<std::pair<int, int>>(static_cast<std::size_t>(count), {16, 8}));
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (const auto& row : m_list.Rows())
            labels.push_back(row.label);
        return labels;
    }
    int Add(const fs::path& path) {
        EPageFileFailure failure = EPageFileFailure::None;
        // For files that should be accepted; tests of refused files call AddImageFile directly,
        // because this helper reports any failure as an error.
        const int added = m_list.AddImageFile(path.string(), failure);
        EXPECT_EQ(failure, EPageFileFailure::None) << path;
        return added;
    }

    test::CTempFolder m_folder;
    // The list is declared after the folder because its initializer uses the folder's path. It is
    // also destroyed first, while the folder still exists.
    CRecognitionPageList m_list{m_folder / "cache"};
};

TEST_F(RecognitionPageListTest, RowsAreTheFilesPagesInTextOrder) {
    EXPECT_EQ(Add(WritePages("score.tif", 3)), 3);
    EXPECT_EQ(Add(WritePages("solo.tif", 1)), 1);
    EXPECT_EQ(Add(WritePages("Alpha.tif", 1)), 1);
    EXPECT_EQ(Add(WritePages("long.tif", 12)), 12);
    std::vector<std::string> expected = {"Alpha.tif"};
    // Page numbers are padded to two places, which makes text order agree with page order: "p  2"
    // sorts before "p 10", whereas without padding 10 would come before 2. A file with one page
    // gets no number at all.
    for (int page = 1; page <= 12; ++page)
        expected.push_back(page < 10 ? "long.tif p  " + std::to_string(page) : "long.tif p " + std::to_string(page));
    expected.insert(expected.end(), {"score.tif p  1", "score.tif p  2", "score.tif p  3", "solo.tif"});
    ASSERT_EQ(Labels(), expected);
    // Row 0 is Alpha.tif and rows 1 to 12 are long.tif, so row 13 is the first page of score.tif.
    // Page numbers in the items start at 1.
    EXPECT_EQ(m_list.Rows()[13].item, (CRecogItem{(m_folder / "score.tif").string(), 1}));

    // Files that hold no page the program reads add nothing and say why.
    std::ofstream(m_folder / "notes.txt") << "not an image";
    // The copy of a valid bitmap is changed in one byte only. Offset 30 lies 14 bytes of file
    // header plus 16 bytes into the info header, where the compression field begins.
    std::string rle = FileBytes(kImaging / "magick-mono.bmp");
    rle[30] = 1;  // the header announces run-length compression
    std::ofstream(m_folder / "rle.bmp", std::ios::binary) << rle;
    const struct {
        fs::path path;
        EPageFileFailure failure;
    } refused[] = {
        {m_folder / "notes.txt", EPageFileFailure::Unsupported},
        {m_folder / "missing.tif", EPageFileFailure::Unsupported},
        {m_folder / "rle.bmp", EPageFileFailure::CompressedBitmap},
        {m_folder / "notes.pdf", EPageFileFailure::PdfConversion},
    };
    // The same plain text under a .pdf name has to fail as a conversion and not as an unsupported
    // file. The table above holds only paths, so making the file now is early enough.
    fs::copy_file(m_folder / "notes.txt", m_folder / "notes.pdf");
    for (const auto& file : refused) {
        EPageFileFailure failure = EPageFileFailure::None;
        EXPECT_EQ(m_list.AddImageFile(file.path.string(), failure), 0) << file.path;
        EXPECT_EQ(failure, file.failure) << file.path;
    }
    // 3 + 1 + 1 + 12 pages were accepted, and the refused files added none.
    EXPECT_EQ(m_list.Count(), 17);
}

TEST_F(RecognitionPageListTest, APdfIsConvertedAwayFromItsFolderAndKeepsItsName) {
    const fs::path pdf = m_folder / "lied.pdf";
    fs::copy_file(kImaging / "lily-three-pages.pdf", pdf);
    // A TIFF with the PDF's base name lies next to it. A conversion that wrote its output beside
    // the source would overwrite this file.
    std::ofstream(m_folder / "lied.tif") << "the user's own file";
    const std::string before = FileBytes(m_folder / "lied.tif");

    EXPECT_EQ(Add(pdf), 3);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"lied.pdf p  1", "lied.pdf p  2", "lied.pdf p  3"}));
    // The rows show the PDF's name, but their items point to the converted pages in the cache
    // folder.
    for (const auto& row : m_list.Rows())
        EXPECT_EQ(fs::path(row.item.path).parent_path(), m_folder / "cache");
    EXPECT_EQ(FileBytes(m_folder / "lied.tif"), before);
}

TEST_F(RecognitionPageListTest, RemoveAndMovesActOnEverySelectedRow) {
    // More rows than are moved, so there is one row above the selection and several below it.
    ASSERT_EQ(Add(WritePages("book.tif", 205)), 205);
    const std::vector<std::string> original = Labels();
    std::vector<int> selected(200);
    std::iota(selected.begin(), selected.end(), 1);  // rows 1 to 200

    // The moves return the selection as it stands afterwards, so the caller can select the same
    // pages again. Here rows 1 to 200 become rows 0 to 199, and the old row 0 lands at 200.
    std::vector<int> moved = m_list.MoveUp(selected);
    std::vector<int> expectedSelection(200);
    std::iota(expectedSelection.begin(), expectedSelection.end(), 0);
    EXPECT_EQ(moved, expectedSelection);
    EXPECT_EQ(Labels()[0], original[1]);
    EXPECT_EQ(Labels()[199], original[200]);
    EXPECT_EQ(Labels()[200], original[0]) << "the row above the selection goes below it";

    // Row 0 cannot go up: nothing moves and the selection stays.
    EXPECT_EQ(m_list.MoveUp(moved), moved);
    // Moving down by one undoes the move up exactly.
    moved = m_list.MoveDown(moved);
    std::iota(expectedSelection.begin(), expectedSelection.end(), 1);
    EXPECT_EQ(moved, expectedSelection);
    EXPECT_EQ(Labels(), original);
    // The last row cannot go down.
    EXPECT_EQ(m_list.MoveDown({3, 204}), (std::vector<int>{3, 204}));
    // Row 3 had room to move, but the selected last row stops the whole move.
    EXPECT_EQ(Labels(), original);

    // Removal returns the row to select next. Of 205 rows, 200 go, and the row that was at 201 now
    // stands at index 1.
    EXPECT_EQ(m_list.Remove(selected), 1) << "the row at the first removed index is selected";
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{original[0], original[201], original[202], original[203], original[204]}));
    // Five rows were left. Without rows 3 and 4 there is no index 3 any more, so the last row, 2,
    // is chosen.
    EXPECT_EQ(m_list.Remove({3, 4}), 2) << "past the end: the last row";
    // -1 means that no row is left to select.
    EXPECT_EQ(m_list.Remove({0, 1, 2}), -1);
    EXPECT_EQ(m_list.Count(), 0);
}

TEST_F(RecognitionPageListTest, ButtonsFollowTheRowsAndTheSelection) {
    // Removing needs a selection, and moving also needs room on that side for all selected rows.
    // Saving and beginning need only some row in the list, selected or not.
    const struct {
        int rows;
        std::vector<int> selected;
        TRecognitionButtons buttons;  // remove, up, down, save as, begin
    } cases[] = {
        {0, {}, {false, false, false, false, false}}, {3, {}, {false, false, false, true, true}},
        {3, {0}, {true, false, true, true, true}},    {3, {1}, {true, true, true, true, true}},
        {3, {1, 2}, {true, true, false, true, true}}, {1, {0}, {true, false, false, true, true}},
    };
    for (const auto& c : cases) {
        // A new list for every case keeps the rows of earlier cases out of the count.
        CRecognitionPageList list;
        if (c.rows > 0) {
            EPageFileFailure failure;
            list.AddImageFile(WritePages("p" + std::to_string(c.rows) + ".tif", c.rows).string(), failure);
        }
        const TRecognitionButtons buttons = list.Buttons(c.selected);
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.selected.size() << " selected");
        EXPECT_EQ(buttons.remove, c.buttons.remove);
        EXPECT_EQ(buttons.moveUp, c.buttons.moveUp);
        EXPECT_EQ(buttons.moveDown, c.buttons.moveDown);
        EXPECT_EQ(buttons.saveAs, c.buttons.saveAs);
        EXPECT_EQ(buttons.begin, c.buttons.begin);
    }
}

TEST_F(RecognitionPageListTest, TheResultIsTheHeadItemThenThePagesInListOrder) {
    Add(WritePages("op.12.no3.tif", 1));
    Add(WritePages("zz.tif", 2));
    // In text order the rows are op.12.no3.tif, then pages 1 and 2 of zz.tif. Moving row 1 up
    // separates the two pages of zz.tif, so the result must follow the list and not group pages by
    // file.
    m_list.MoveUp({1});  // "zz.tif p  1" to the top
    CRecogList result;
    m_list.FillResult(result);
    EXPECT_EQ(result.HeadName(), "zz") << "the first row's label up to its last dot";
    const std::vector<CRecogItem> expected = {{(m_folder / "zz.tif").string(), 1},
                                              {(m_folder / "op.12.no3.tif").string(), 1},
                                              {(m_folder / "zz.tif").string(), 2}};
    EXPECT_EQ(result.Pages(), expected);

    // Only the last dot counts, and the page number after it goes as well. A label without a dot
    // is kept whole, and one whose only dot comes first gives an empty name.
    const struct {
        std::string label;
        std::string head;
    } heads[] = {{"op.12.no3.tif", "op.12.no3"}, {"score", "score"}, {"a.b.tif p  2", "a.b"}, {".tif", ""}};
    for (const auto& h : heads)
        EXPECT_EQ(RecognitionHeadName(h.label), h.head) << h.label;
}

TEST_F(RecognitionPageListTest, SaveAsWritesEveryRowIntoOneTiffAndReplacesTheTargetOnlyWhenDone) {
    // Each page has its own size, which later tells in what order the pages were written.
    Add(WriteTiff("two.tif", {{40, 30}, {56, 20}}));
    fs::copy_file(kImaging / "magick-mono.bmp", m_folder / "three.bmp");
    Add(m_folder / "three.bmp");
    ASSERT_EQ(m_list.Count(), 3);
    const std::vector<CRecognitionPageList::TRow> rows = m_list.Rows();

    // Each round builds its own list, because saving replaces the rows and m_list must keep its
    // original ones for the failure checks below.
    for (const int compression : {kPageSaveGroup4, kPageSaveUncompressed}) {
        CRecognitionPageList list(m_folder / "cache");
        EPageFileFailure failure = EPageFileFailure::None;
        // Adding a file adds all its pages, so it is added only for the row of page 1; otherwise
        // the two-page TIFF would come in twice.
        for (const auto& row : rows)
            if (row.item.page == 1)
                list.AddImageFile(row.item.path, failure);
        list.MoveDown({0});  // the bitmap page between the TIFF pages
        // In the second round this also overwrites the result of the first, so a file left from
        // Group 4 can't pass for the uncompressed one.
        std::ofstream(m_folder / "all.TIF") << "an older file";
        std::string saved;
        std::string error;
        ASSERT_TRUE(list.SaveAs((m_folder / "all.tiff").string(), compression, saved, error)) << error;
        // The requested ending .tiff is replaced by .TIF, and saved tells the caller the name
        // really used.
        EXPECT_EQ(saved, (m_folder / "all.TIF").string());
        const std::vector<std::string> directories = TiffDirectories(saved);
        // The size must be asserted before the loop indexes three pages.
        ASSERT_EQ(directories.size(), 3u);
        const std::string scheme = compression == kPageSaveGroup4 ? "CCITT Group 4" : "None";
        // Widths 40, 80 and 56 belong to the first TIFF page, the bitmap and the second TIFF page,
        // the order made by MoveDown.
        const std::string sizes[] = {"Image Width: 40 Image Length: 30", "Image Width: 80 Image Length: 60",
                                     "Image Width: 56 Image Length: 20"};
        for (std::size_t page = 0; page < 3; ++page) {
            EXPECT_NE(directories[page].find(sizes[page]), std::string::npos) << directories[page];
            // The line end is part of the search text, so the scheme has to match as a whole and
            // not just as the beginning of a longer name.
            EXPECT_NE(directories[page].find("Compression Scheme: " + scheme + "\n"), std::string::npos)
                << directories[page];
        }
        std::vector<std::string> labels;
        for (const auto& row : list.Rows())
            labels.push_back(row.label);
        // After a save the list shows the pages of the new file, numbered in the order in which
        // they were written.
        EXPECT_EQ(labels, (std::vector<std::string>{"all.TIF p  1", "all.TIF p  2", "all.TIF p  3"}));
        // rfind with position 0 looks only at the start of the name, so this refuses names that
        // begin with CVT.
        for (const auto& entry : fs::directory_iterator(m_folder.Path()))
            EXPECT_NE(entry.path().filename().string().rfind("CVT", 0), 0u) << "no working file is left";
    }

    // A page that can no longer be read, or a folder that cannot be written, leaves the target and the rows.
    std::ofstream(m_folder / "keep.TIF") << "kept";
    const std::vector<std::string> labelsBefore = Labels();
    // The row stays in the list although its file is gone, so the failure shows up only when the
    // page is read during the save.
    fs::remove(m_folder / "three.bmp");
    std::string saved;
    std::string error;
    EXPECT_FALSE(m_list.SaveAs((m_folder / "keep.tif").string(), kPageSaveGroup4, saved, error));
    EXPECT_NE(error.find("three.bmp"), std::string::npos) << error;
    EXPECT_EQ(FileBytes(m_folder / "keep.TIF"), "kept");
    EXPECT_EQ(Labels(), labelsBefore);
    // The bitmap is put back so that the next save can fail only because of the missing folder.
    fs::copy_file(kImaging / "magick-mono.bmp", m_folder / "three.bmp");
    error.clear();
    EXPECT_FALSE(m_list.SaveAs((m_folder / "no-such-folder" / "keep.tif").string(), kPageSaveGroup4, saved, error));
    EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
    EXPECT_EQ(Labels(), labelsBefore);
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("CVT", 0), 0u) << "no working file is left";
}

TEST(RecognitionOptionsTest, OpenWithTheFixedStartsAndStoreWhatTheUserLeft) {
    IPropertiesOwner settings;
    // The settings have to be declared before the options are loaded from them.
    DeclareAppProperties(settings, {});
    TRecognitionOptions options = LoadRecognitionOptions(settings);
    EXPECT_TRUE(options.tuplets);
    EXPECT_TRUE(options.limitToTriplets);
    EXPECT_TRUE(options.pedals);
    EXPECT_FALSE(options.bowings);
    EXPECT_FALSE(options.ossias);
    EXPECT_EQ(options.joinOffsetVoices, 1);
    EXPECT_EQ(options.partLinking, 0);
    EXPECT_EQ(options.fretboardStrings, 0);

    // The values are given by position: three switches off, four on, then 4 for joining, 1 for
    // part linking and 6 strings. Each one checked above is now different, so a value that was not
    // stored would show.
    options = {false, false, false, true, true, true, true, 4, 1, 6};
    StoreRecognitionOptions(settings, options);
    const struct {
        std::int32_t id;
        int value;
    } stored[] = {
        {kSettingTuplets, 0},          {kSettingLimitToTriplets, 0},  {kSettingPedals, 0}, {kSettingBowings, 1},
        {kSettingHeavyBeams, 1},       {kSettingHymnalFonts, 1},      {kSettingOssias, 1}, {kSettingPartLinking, 1},
        {kSettingJoinOffsetVoices, 4}, {kSettingFretboardStrings, 6},
    };
    for (const auto& s : stored) {
        // Three of the settings are numbers and need the integer getter. The others are switches,
        // turned into 0 or 1 for the comparison.
        const bool isInt =
            s.id == kSettingPartLinking || s.id == kSettingJoinOffsetVoices || s.id == kSettingFretboardStrings;
        EXPECT_EQ(isInt ? settings.GetSettingInt(s.id) : int(settings.GetSettingBool(s.id)), s.value) << s.id;
    }

    // The next opening starts joining at 1/8 of a notehead with Hymnal Fonts and Heavy beams cleared.
    const TRecognitionOptions reopened = LoadRecognitionOptions(settings);
    // The stored value is 4, as checked above, but loading does not take it over. Bowings and the
    // number of strings, in contrast, do come back as stored.
    EXPECT_EQ(reopened.joinOffsetVoices, 1);
    EXPECT_FALSE(reopened.hymnalFonts);
    EXPECT_FALSE(reopened.heavyBeams);
    EXPECT_TRUE(reopened.bowings);
    EXPECT_EQ(reopened.fretboardStrings, 6);
    // No fretboard chosen keeps the stored number.
    options.fretboardStrings = 0;
    // The 0 is not written, so the 6 from the first store must still be there.
    StoreRecognitionOptions(settings, options);
    EXPECT_EQ(settings.GetSettingInt(kSettingFretboardStrings), 6);
}

}  // namespace
}  // namespace corv
