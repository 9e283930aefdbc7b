/*
 * Checks that page layout libraries survive loading and saving, and that a bad file or a failed
 * save does no damage. CBytes assembles files by hand, so the reader is checked against bytes that
 * the program's own writer did not produce. ReadBack and WriteBytes move whole files between disk
 * and memory, which lets the tests compare saved libraries byte for byte. The tests that touch the
 * disk each work in their own temporary folder, and loading yields usable layouts even when the
 * file is missing or unreadable.
 */
#include "app/shell/PageLayoutLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

#include "platform/CDataFolders.h"
#include "platform/FileIo.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// Library files written byte by byte, independently of the program's writer.
struct CBytes {
    // The appending methods return the object itself, so a whole file can be written as one
    // chained expression that ends in .bytes.
    std::vector<std::uint8_t> bytes;
    CBytes& U8(std::uint32_t v) {
        // The cast keeps only the low eight bits, so the wider methods can pass a value without
        // masking it.
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // The high byte goes first: U16(300) appends 1 and then 44, as 300 is 1 * 256 + 44.
    CBytes& U16(std::uint32_t v) { return U8(v >> 8).U8(v); }
    CBytes& I32(std::int32_t v) {
        // Converting to unsigned first makes the shift work on the two's complement bits. For
        // example, -100 becomes 0xFFFFFF9C and is written as FF FF FF 9C.
        const auto u = static_cast<std::uint32_t>(v);
        return U16(u >> 16).U16(u);
    }
    CBytes& Text(std::string_view text, bool codeByte) {
        // The code byte stands ahead of the length and is not counted in it. "VER 008" with its
        // code byte therefore takes 1 + 2 + 7 = 10 bytes, and the layout count follows at index
        // 10.
        if (codeByte)
            U8(3);
        // The length counts bytes, not characters: "Lied \xC3\xA4" is written with length 7
        // although it shows six characters.
        U16(static_cast<std::uint32_t>(text.size()));
        for (char c : text)
            U8(static_cast<unsigned char>(c));
        return *this;
    }
    // One layout: size, margins, paper, orientation, name, page kind, then the adjustments (four in the current
    // form, two in the previous one).
    CBytes& Layout(std::string_view name, std::int32_t paper, std::int32_t orientation, std::int32_t role,
                   bool current) {
        // These six numbers take 24 bytes and the two single bytes bring the fixed start to 26.
        // The last four of the six are the margins, in the same order in which the tests compare
        // them with TPageMargins.
        I32(77724).I32(100584).I32(6858).I32(6858).I32(13716).I32(4572).U8(paper).U8(orientation);
        // The code byte of the name depends on the form of the layout and not on that of the
        // version text. A previous-form layout has none, even in a file whose version text does
        // have one.
        Text(name, current).U8(role).I32(-100).I32(200);
        if (current)
            I32(300).I32(-400);
        return *this;
    }
};

std::vector<std::uint8_t> ReadBack(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    // This is EXPECT and not ASSERT because a fatal assertion can only be used in a function that
    // returns void. After a failed read the test goes on with whatever the vector holds.
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // A fatal failure here leaves only this helper; the calling test is marked as failed but
    // continues.
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
}

TEST(PageLayoutLibraryTest, NoFileGivesTheTwentyFourStandardLayouts) {
    test::CTempFolder folder;
    const CDataFolders folders(folder / "user", folder / "program");
    // After this call the Pages folder exists, but the library file does not, so the load below
    // meets a missing file in an existing folder.
    const fs::path path = GetPageLayoutLibraryPath(folders, true);
    EXPECT_EQ(path, folder / "user" / "Pages" / "pages.cvp");
    EXPECT_TRUE(fs::is_directory(folder / "user" / "Pages"));

    std::vector<CPageTemplate> layouts;
    // A missing file is reported as such and still fills the vector, so a caller has layouts to
    // offer on a first start.
    EXPECT_EQ(LoadPageLayoutLibrary(path, layouts), ELibraryFile::Missing);
    ASSERT_EQ(layouts.size(), 24u);
    const char* letterPortrait[] = {"Default Header Page (Letter, Portrait)", "Default Centered (Letter, Portrait)",
                                    "Default Left (Letter, Portrait)", "Default Right (Letter, Portrait)"};
    // The standard layouts come in groups of four, one group for each paper and orientation. A4
    // portrait starts at 0 and Letter portrait at 4, so the loop covers indexes 4 to 7; the Legal
    // landscape group ends at 23.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layouts[static_cast<std::size_t>(4 + i)].GetDescription(false), letterPortrait[i]);
    EXPECT_EQ(layouts[0].GetDescription(false), "Default Header Page (A4, Portrait)");
    EXPECT_EQ(layouts[23].GetDescription(false), "Default Right (Legal, Landscape)");
    EXPECT_EQ(layouts[4].GetPageRole(), kRoleHeader);
    EXPECT_EQ(layouts[5].GetPageRole(), kRolePlain);
    for (const CPageTemplate& layout : layouts)
        EXPECT_EQ(layout.GetAdjustments(), TPageMargins{});
    EXPECT_FALSE(fs::exists(path)) << "loading writes nothing";
}

TEST(PageLayoutLibraryTest, BothVersionsAreReadAndSavedBackInTheCurrentForm) {
    CBytes current;
    // The byte 2 after the version text is the number of layouts that follow. It must agree with
    // the number of Layout calls.
    current.Text("VER 008", true).U8(2).Layout("Wide", kPaperLetter, kPortrait, 0, true);
    current.Layout("Lied \xC3\xA4", kPaperA4, kLandscape, 3, true);
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        // The previous form stores only two adjustments, so the last two are expected as zero:
        // {-100, 200, 300, -400} in a current file becomes {-100, 200, 0, 0} in an old one.
        TPageMargins secondAdjustments;
    } rows[] = {
        {"VER 008", current.bytes, {-100, 200, 300, -400}},
        {"VER 007 with the code byte",
         CBytes()
             .Text("VER 007", true)
             .U8(2)
             .Layout("Wide", kPaperLetter, kPortrait, 0, false)
             .Layout("Lied \xE4", kPaperA4, kLandscape, 3, false)
             .bytes,
         {-100, 200, 0, 0}},
        {"VER 007 without the code byte",
         CBytes()
             .Text("VER 007", false)
             .U8(2)
             .Layout("Wide", kPaperLetter, kPortrait, 0, false)
             .Layout("Lied \xE4", kPaperA4, kLandscape, 3, false)
             .bytes,
         {-100, 200, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::CTempFolder folder;
        const fs::path path = folder / "pages.cvp";
        WriteBytes(path, row.file);
        std::vector<CPageTemplate> layouts;
        ASSERT_EQ(LoadPageLayoutLibrary(path, layouts), ELibraryFile::Read);
        // The size is asserted, since the lines below index both layouts.
        ASSERT_EQ(layouts.size(), 2u);
        EXPECT_EQ(layouts[0].GetName(), "Wide");
        EXPECT_EQ(layouts[0].GetMargins(), (TPageMargins{6858, 6858, 13716, 4572}));
        EXPECT_EQ(layouts[1].GetName(), "Lied \xC3\xA4");  // old names are Windows text, kept as UTF-8
        EXPECT_EQ(layouts[1].GetPaperKind(), kPaperA4);
        EXPECT_EQ(layouts[1].GetOrientation(), kLandscape);
        EXPECT_EQ(layouts[1].GetPageRole(), 3);
        EXPECT_EQ(layouts[1].GetAdjustments(), row.secondAdjustments);

        ASSERT_TRUE(SavePageLayoutLibrary(path, layouts, false));
        const std::vector<std::uint8_t> saved = ReadBack(path);
        // Bytes 0 to 2 are the code byte and the length, and bytes 3 to 9 are the version text.
        // Without this assertion, a shorter file would make the iterators below run past its end.
        ASSERT_GE(saved.size(), 10u);
        EXPECT_EQ(std::string(saved.begin() + 3, saved.begin() + 10), "VER 008");
        if (row.secondAdjustments.left != 0) {
            EXPECT_EQ(saved, row.file) << "a current file saves back to its own bytes";
        }
    }
}

TEST(PageLayoutLibraryTest, CustomLayoutsSaveLoadAndSaveToTheSameBytes) {
    test::CTempFolder folder;
    const fs::path path = folder / "pages.cvp";
    std::vector<CPageTemplate> layouts = StandardPageLayouts();
    for (int i = 0; i < 3; ++i) {
        CPageTemplate custom;
        custom.SetPaper(kPaperCustom, kPortrait);
        // Each custom layout gets its own numbers, so that swapped or repeated entries are
        // noticed. For i = 2 the width is 82000, the second margin 2002 and the adjustments {2,
        // -2, 4, -4}.
        custom.SetSize(80000 + i * 1000, 110000);
        custom.SetMargins({1000, 2000 + i, 3000, 4000});
        custom.Adjustments() = {i, -i, 2 * i, -2 * i};
        custom.SetName("Mine " + std::to_string(i));
        layouts.push_back(custom);
    }
    ASSERT_TRUE(SavePageLayoutLibrary(path, layouts, false));
    const std::vector<std::uint8_t> first = ReadBack(path);
    std::vector<CPageTemplate> loaded;
    ASSERT_EQ(LoadPageLayoutLibrary(path, loaded), ELibraryFile::Read);
    // The 24 standard layouts and the three custom ones.
    ASSERT_EQ(loaded.size(), 27u);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i], layouts[i]) << i;
        // Adjustments are compared on their own, so the test does not rely on the layouts'
        // equality covering them.
        EXPECT_EQ(loaded[i].GetAdjustments(), layouts[i].GetAdjustments()) << i;
    }
    // Saving what was loaded also shows up differences that the two comparisons above might not
    // look at.
    ASSERT_TRUE(SavePageLayoutLibrary(path, loaded, false));
    EXPECT_EQ(ReadBack(path), first);
}

TEST(PageLayoutLibraryTest, NoFileIsWrittenWithAWrappedCount) {
    test::CTempFolder folder;
    const fs::path path = folder / "pages.cvp";
    // The count is stored in a single byte, so 255 is the most it can hold. With 256 layouts it
    // would wrap to 0 and the file would seem empty.
    std::vector<CPageTemplate> layouts(kMaxLibraryLayouts, CPageTemplate());
    ASSERT_TRUE(SavePageLayoutLibrary(path, layouts, false));
    const std::vector<std::uint8_t> full = ReadBack(path);
    EXPECT_EQ(full[10], 255);
    std::vector<CPageTemplate> loaded;
    EXPECT_EQ(LoadPageLayoutLibrary(path, loaded), ELibraryFile::Read);
    EXPECT_EQ(loaded.size(), kMaxLibraryLayouts);

    // One more makes 256, the first number that does not fit.
    layouts.emplace_back();
    std::string error;
    EXPECT_FALSE(SavePageLayoutLibrary(path, layouts, false, &error));
    EXPECT_NE(error.find("255"), std::string::npos) << error;
    EXPECT_EQ(ReadBack(path), full) << "the file of 255 layouts stays";
}

TEST(PageLayoutLibraryTest, AnUnreadableFileIsKeptAsideAndAFailedSaveIsReported) {
    test::CTempFolder folder;
    const fs::path path = folder / "pages.cvp";
    // The count promises three layouts but only one follows, so the reader runs out of bytes. The
    // other file is complete and holds no layouts, but carries a version the reader does not
    // accept.
    const std::vector<std::uint8_t> damaged = CBytes().Text("VER 008", true).U8(3).Layout("x", 0, 0, 0, true).bytes;
    const std::vector<std::uint8_t> otherVersion = CBytes().Text("VER 009", true).U8(0).bytes;
    // Each round overwrites the same path, so the file of the other version is the one left on
    // disk. The first save below depends on this order.
    for (const auto& file : {damaged, otherVersion}) {
        WriteBytes(path, file);
        std::vector<CPageTemplate> layouts;
        EXPECT_EQ(LoadPageLayoutLibrary(path, layouts), ELibraryFile::Unreadable);
        // As with a missing file, the standard layouts take the place of what could not be read.
        EXPECT_EQ(layouts.size(), 24u);
    }
    std::vector<CPageTemplate> layouts = StandardPageLayouts();
    fs::path keptAs;
    // With true, the file already at the path is kept under a new name before the library takes
    // its place, and keptAs receives that name.
    ASSERT_TRUE(SavePageLayoutLibrary(path, layouts, true, nullptr, &keptAs));
    EXPECT_EQ(keptAs, folder / "pages.cvp.unreadable");
    EXPECT_EQ(ReadBack(keptAs), otherVersion);
    // A second unreadable file does not replace the first one kept.
    WriteBytes(path, damaged);
    ASSERT_TRUE(SavePageLayoutLibrary(path, layouts, true, nullptr, &keptAs));
    // The plain suffix is taken by the first file, so the next one gets the number 2.
    EXPECT_EQ(keptAs, folder / "pages.cvp.unreadable2");
    EXPECT_EQ(ReadBack(folder / "pages.cvp.unreadable"), otherVersion);

    // A folder that can't be written: the save fails with a reason and the old file is untouched.
    std::ofstream(folder / "blocker") << "a file, not a folder";
    std::string error;
    // The parent of the target is an ordinary file, so nothing can be created below it whatever
    // the user's permissions are.
    EXPECT_FALSE(SavePageLayoutLibrary(folder / "blocker" / "pages.cvp", layouts, false, &error));
    EXPECT_FALSE(error.empty());
}

TEST(PageLayoutLibraryTest, EveryCutOfALibraryIsRefusedWithoutHarm) {
    // Every shorter beginning of a valid library is tried, from no bytes at all to all but the
    // last one, so each field is cut at each of its bytes.
    const std::vector<std::uint8_t> whole = WritePageLayoutLibrary(StandardPageLayouts());
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // The vector starts with one layout in every round. If the reader cleared it or added to
        // it before refusing, the size would no longer be 1.
        std::vector<CPageTemplate> layouts = {CPageTemplate()};
        EXPECT_FALSE(ReadPageLayoutLibrary(std::span(whole).first(cut), layouts)) << cut;
        EXPECT_EQ(layouts.size(), 1u) << "a refused file leaves the layouts alone";
    }
    std::vector<CPageTemplate> layouts;
    // The uncut bytes must be accepted, or the refusals above would prove nothing.
    EXPECT_TRUE(ReadPageLayoutLibrary(whole, layouts));
    EXPECT_EQ(layouts.size(), 24u);
}

}  // namespace
}  // namespace corv
