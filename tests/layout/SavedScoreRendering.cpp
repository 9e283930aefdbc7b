/*
 * Writes a score to disk, has an external tool draw it, then reads the same file into a fresh
 * document and score. RenderSavedScore ends in RenderDocument, so both share one path. Failed
 * expectations are recorded without stopping the run; a failed read or load returns early with a
 * null score.
 */
#include "layout/SavedScoreRendering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv::test {

TSavedScore RenderSavedScore(CScore& score, const std::filesystem::path& folder, double zoom) {
    const std::filesystem::path file = folder / "saved.diz";
    CDizWriteStream out;
    score.Save(out, false);
    EXPECT_FALSE(out.Failed());
    {
        // The block closes the stream, so the bytes are flushed before the tool opens the file.
        std::ofstream stream(file, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(out.Bytes().data()),
                     static_cast<std::streamsize>(out.Bytes().size()));
    }
    return RenderDocument(file, folder, zoom);
}

TSavedScore RenderDocument(const std::filesystem::path& file, const std::filesystem::path& folder, double zoom) {
    TSavedScore saved;
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen \"") + CORV_RENDER_PAGES + "\" \"" +
                                file.string() + "\" \"" + (folder / "png").string() + "\" --zoom " +
                                std::to_string(zoom) + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    saved.firstPage = QImage(QString::fromStdString((folder / "png" / "page-001.png").string()));
    EXPECT_FALSE(saved.firstPage.isNull());

    saved.document = std::make_unique<CStandaloneScoreDocument>();
    CDizReadStream in(file.string(), saved.document.get());
    if (!in.LoadFile(nullptr)) {
        ADD_FAILURE() << "the saved file does not read";
        return saved;
    }
    // Kept out of the record until loading succeeds.
    auto loaded = std::make_unique<CScore>();
    loaded->SetDocument(saved.document.get());
    if (loaded->LoadFromStream(saved.document.get(), in) != ScoreLoadStatus::Loaded) {
        ADD_FAILURE() << "the saved score does not load";
        return saved;
    }
    saved.score = std::move(loaded);
    return saved;
}

ColorRef GrayAt(const QImage& picture, int x, int y) {
    // A null picture has zero width and height, so every point reads as white.
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return 0xFFFFFF;
    // qGray gives 0 to 255: white is 255 here but 0xFFFFFF outside, equal only in the low byte.
    return static_cast<ColorRef>(qGray(picture.pixel(x, y)));
}

}  // namespace corv::test
