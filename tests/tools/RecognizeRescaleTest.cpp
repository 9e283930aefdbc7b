// The main job's tool on a page whose resolution tag is wrong: a 300-dpi corpus page tagged 72 dpi, as a
// conversion from another image format leaves it. Told to rescale, the tool reads the same notes as from the page
// tagged right and says at which resolution it recognised the page; told not to, or with nobody at a terminal to
// answer, the page keeps its 72 dpi and no stave is found on it. Pages of both engravers are retagged, once through
// the program's own image writer and once by changing only the two resolution tags of the file in place.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

struct TToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the recognize tool with `options` on `page`, its standard input from /dev/null.
TToolRun Recognize(const test::CTempFolder& folder, const std::string& options, const std::filesystem::path& page) {
    const std::string command = "'" + std::string(CORV_RECOGNIZE) + "' " + options + " '" + page.string() + "' >'" +
                                (folder / "out.txt").string() + "' 2>'" + (folder / "err.txt").string() +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    TToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(folder / "out.txt");
    run.err = ReadText(folder / "err.txt");
    return run;
}

// The note lines of the tool's --notes listing.
std::string NoteLines(const std::string& out) {
    std::istringstream in(out);
    std::string notes;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("part ", 0) == 0)
            notes += line + "\n";
    return notes;
}

// The page rewritten by the program's image writer with its resolution set to 72 dpi.
bool RetagThroughTheWriter(const std::filesystem::path& from, const std::filesystem::path& to) {
    CGear gear;
    if (gear.LoadPage(from, 1, nullptr) != kGearOk)
        return false;
    RasterImage page = *gear.Image();
    SetDpiX(page, 72);
    SetDpiY(page, 72);
    return gear.SetImage(&page) == kGearOk && gear.Save(to, 0, false) == kGearOk;
}

// The page's file copied with only its two resolution tags changed to 72 dpi, its image data untouched.
bool RetagInPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to);
    TIFF* file = TIFFOpen(to.c_str(), "r+");
    if (!file)
        return false;
    const bool set = TIFFSetField(file, TIFFTAG_XRESOLUTION, 72.0F) == 1 &&
                     TIFFSetField(file, TIFFTAG_YRESOLUTION, 72.0F) == 1 && TIFFRewriteDirectory(file) == 1;
    TIFFClose(file);
    return set;
}

TEST(RecognizeRescaleTest, PageTaggedAtLowResolutionIsRecognisedAfterTheRescaleAnswer) {
    // Rescaled to the resolution at which the page is 8 x 10.5 inches, the width the tighter side: 2479 x 3508
    // pixels at 72 dpi measure 34.4 x 48.7 inches and become 309 dpi, 2480 pixels wide 310 dpi.
    const struct {
        const char* page;
        const char* engraver;
        int dpi;
    } pages[] = {
        {"piano-300", "LilyPond", 309},
        {"grandstaff-bravura-300", "the second engraver", 310},
    };
    const struct {
        const char* name;
        const char* file;
        bool (*retag)(const std::filesystem::path&, const std::filesystem::path&);
    } retags[] = {{"through the image writer", "coarse-writer.tif", &RetagThroughTheWriter},
                  {"in place", "coarse-tags.tif", &RetagInPlace}};
    for (const auto& p : pages) {
        SCOPED_TRACE(std::string(p.page) + " (" + p.engraver + ")");
        test::CTempFolder folder;
        const std::filesystem::path right = folder / "right.tif";
        std::filesystem::copy_file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + p.page + ".tif", right);
        const TToolRun truth = Recognize(folder, "--notes", right);
        ASSERT_EQ(truth.status, 0) << truth.err;
        ASSERT_FALSE(NoteLines(truth.out).empty());

        for (const auto& r : retags) {
            SCOPED_TRACE(r.name);
            const std::filesystem::path coarse = folder / r.file;
            ASSERT_TRUE(r.retag(right, coarse));
            const std::string dpi = std::to_string(p.dpi) + " dpi";

            const TToolRun rescaled = Recognize(folder, "--notes --rescale yes", coarse);
            ASSERT_EQ(rescaled.status, 0) << rescaled.err;
            EXPECT_NE(rescaled.err.find("original 72 dpi and will be rescaled to new " + dpi), std::string::npos)
                << rescaled.err;
            EXPECT_NE(rescaled.err.find("OK. Rescale image: recognising it at " + dpi), std::string::npos)
                << rescaled.err;
            EXPECT_EQ(NoteLines(rescaled.out), NoteLines(truth.out));

            for (const char* options : {"--rescale no", ""}) {
                SCOPED_TRACE(options);
                const TToolRun kept = Recognize(folder, options, coarse);
                EXPECT_NE(kept.status, 0);
                EXPECT_NE(kept.err.find("Do not rescale image: recognising it at 72 dpi"), std::string::npos)
                    << kept.err;
            }
        }
    }
}

TEST(RecognizeRescaleTest, AnAnswerOtherThanYesOrNoIsRefused) {
    test::CTempFolder folder;
    const std::filesystem::path coarse = folder / "coarse.tif";
    ASSERT_TRUE(RetagInPlace(std::string(CORV_TEST_DATA_DIR) + "/corpus/piano-300.tif", coarse));
    const TToolRun wrong = Recognize(folder, "--rescale maybe", coarse);
    EXPECT_EQ(wrong.status, 2);
}

}  // namespace
}  // namespace corv
