#pragma once
// A corpus page of tests/data/corpus through a whole recognition run (page road, sign stage of the localizers,
// score builder, merge and finishing pass), for the tests that look at the score it makes or at its saved form.

#include "recognition/driver/IRecognitionQuestions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corv {
class CScore;
class CStandaloneScoreDocument;
}  // namespace corv

namespace corv::test {

// Answers every question of a recognition run without asking anyone: the pages are read as they are, and a page
// that fails stops the run.
class CQuietQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Cancel; }
};

// Recognises the page (file name with its extension) into the score, which belongs to the document; a page
// that fails stops the run. Answers whether the run finished.
bool RecognizeCorpusPage(const std::string& page, CScore& score, CStandaloneScoreDocument& document);
// The same for several pages in one run, as the pages of one document: they continue one part.
bool RecognizeCorpusPages(const std::vector<std::string>& pages, CScore& score, CStandaloneScoreDocument& document);
// The same for a page image anywhere (its full path).
bool RecognizePageFile(const std::string& path, CScore& score, CStandaloneScoreDocument& document);
// The same, answering the rescale question of a coarse full page with `rescale`; the texts of the questions the
// run asked are added to `asked`.
bool RecognizePageFile(const std::string& path, CScore& score, CStandaloneScoreDocument& document, bool rescale,
                       std::vector<std::string>& asked);
// The page recognised and saved as a document.
std::vector<std::uint8_t> RecognisedCorpusDocument(const std::string& page);

}  // namespace corv::test
