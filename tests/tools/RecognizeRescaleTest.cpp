// The main job's tool on a page whose resolution tag is wrong: a 300-dpi corpus page tagged 72 dpi, as a
// conversion from another image format leaves it. Told to rescale, the tool reads the same notes as from the page
// tagged right and says at which resolution it recognised the page; told not to, or with nobody at a terminal to
// answer, the page keeps its 72 dpi and no stave is found on it.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

TEST(RecognizeRescaleTest, PageTaggedAtLowResolutionIsRecognisedAfterTheRescaleAnswer) {
    test::CTempFolder folder;
    const std::filesystem::path right = folder / "right.tif";
    const std::filesystem::path coarse = folder / "coarse.tif";
    std::filesystem::copy_file(std::string(CORV_TEST_DATA_DIR) + "/corpus/piano-300.tif", right);
    CGear gear;
    ASSERT_EQ(gear.LoadPage(right, 1, nullptr), kGearOk);
    RasterImage page = *gear.Image();
    SetDpiX(page, 72);
    SetDpiY(page, 72);
    ASSERT_EQ(gear.SetImage(&page), kGearOk);
    ASSERT_EQ(gear.Save(coarse, 0, false), kGearOk);

    const TToolRun truth = Recognize(folder, "--notes", right);
    ASSERT_EQ(truth.status, 0) << truth.err;
    ASSERT_FALSE(NoteLines(truth.out).empty());

    // 2479 x 3508 pixels at 72 dpi measure 34.4 x 48.7 inches: rescaled to the resolution at which the page is
    // 8 x 10.5 inches, the width the tighter side.
    const TToolRun rescaled = Recognize(folder, "--notes --rescale yes", coarse);
    ASSERT_EQ(rescaled.status, 0) << rescaled.err;
    EXPECT_NE(rescaled.err.find("original 72 dpi and will be rescaled to new 309 dpi"), std::string::npos)
        << rescaled.err;
    EXPECT_NE(rescaled.err.find("OK. Rescale image: recognising it at 309 dpi"), std::string::npos) << rescaled.err;
    EXPECT_EQ(NoteLines(rescaled.out), NoteLines(truth.out));

    for (const char* options : {"--rescale no", ""}) {
        SCOPED_TRACE(options);
        const TToolRun kept = Recognize(folder, options, coarse);
        EXPECT_NE(kept.status, 0);
        EXPECT_NE(kept.err.find("Do not rescale image: recognising it at 72 dpi"), std::string::npos) << kept.err;
    }

    const TToolRun wrong = Recognize(folder, "--rescale maybe", coarse);
    EXPECT_EQ(wrong.status, 2);
}

}  // namespace
}  // namespace corv
