#pragma once
// The user's road from a saved document to a picture: the score is saved as a DIZ file, the render-pages tool
// draws its pages, and the file is read back the way the tool read it, so that a test can lay it out the same
// way and say where the symbols must be in the tool's picture.

#include <QImage>

#include <filesystem>
#include <memory>

#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "platform/gdi/GdiTypes.h"

namespace corv::test {

struct TSavedScore {
    std::unique_ptr<CStandaloneScoreDocument> document;
    std::unique_ptr<CScore> score;
    QImage firstPage;  // the tool's picture of the first page
};

// Saves `score` into `folder`, runs the tool on it at the zoom and loads the saved file again. Fails the calling
// test (and answers a record without score) when a step fails.
TSavedScore RenderSavedScore(CScore& score, const std::filesystem::path& folder, double zoom);
// The same for a document already on disk; the pictures go to `folder`.
TSavedScore RenderDocument(const std::filesystem::path& file, const std::filesystem::path& folder, double zoom);

// The picture's gray level at (x, y); white outside it.
ColorRef GrayAt(const QImage& picture, int x, int y);

}  // namespace corv::test
