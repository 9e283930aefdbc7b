#include "RecognisedCorpusPage.h"

#include <memory>

#include "base/CDizWriteStream.h"
#include "imaging/CGear.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/localizers/CSignStage.h"

namespace corv::test {
namespace {

// Answers the rescale question as told and keeps the text of every question asked.
class CRescaleQuestions : public IRecognitionQuestions {
public:
    // Holds a reference to the caller's list, which must outlive this object. Questions are
    // appended and earlier entries stay.
    CRescaleQuestions(bool rescale, std::vector<std::string>& asked) : m_rescale(rescale), m_asked(asked) {}
    LowResolutionChoice AskLowResolution(const std::string& text) override {
        m_asked.push_back(text);
        return LowResolutionChoice::Continue;
    }
    RescaleChoice AskRescale(const std::string& text) override {
        m_asked.push_back(text);
        return m_rescale ? RescaleChoice::Rescale : RescaleChoice::DoNotRescale;
    }
    // Cancels on a failed page, so no answer is needed from outside.
    PageFailedChoice AskPageFailed(const std::string& text) override {
        m_asked.push_back(text);
        return PageFailedChoice::Cancel;
    }

private:
    bool m_rescale;
    std::vector<std::string>& m_asked;
};

// The item holds a raw pointer to the local gear, so the gear is declared before the run and
// outlives it.
bool RunOnePage(const std::string& path, CScore& score, CStandaloneScoreDocument& document,
                IRecognitionQuestions& questions) {
    CGear gear;
    std::vector<TRecogItem> items{TRecogItem{&gear, path, 1, false}};
    score.SetDocument(&document);
    CRecognitionRun run(items, questions, nullptr, 1, true);
    run.SetSignStageMaker([] { return std::make_unique<CSignStage>(); });
    return run.RecognizeAll(score, document.m_counter);
}

}  // namespace

bool RecognizeCorpusPage(const std::string& page, CScore& score, CStandaloneScoreDocument& document) {
    return RecognizePageFile(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page, score, document);
}

bool RecognizeCorpusPages(const std::vector<std::string>& pages, CScore& score, CStandaloneScoreDocument& document) {
    // Items point at the gears, so each gear is allocated separately: growing the vector moves the
    // owning pointers but not the gears.
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
    for (const std::string& page : pages) {
        gears.push_back(std::make_unique<CGear>());
        items.push_back(TRecogItem{gears.back().get(), std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page, 1, false});
    }
    score.SetDocument(&document);
    CQuietQuestions questions;
    CRecognitionRun run(items, questions, nullptr, 1, true);
    // The run is given a factory instead of a finished stage; each call makes a new one.
    run.SetSignStageMaker([] { return std::make_unique<CSignStage>(); });
    return run.RecognizeAll(score, document.m_counter);
}

bool RecognizePageFile(const std::string& path, CScore& score, CStandaloneScoreDocument& document) {
    CQuietQuestions questions;
    return RunOnePage(path, score, document, questions);
}

bool RecognizePageFile(const std::string& path, CScore& score, CStandaloneScoreDocument& document, bool rescale,
                       std::vector<std::string>& asked) {
    CRescaleQuestions questions(rescale, asked);
    return RunOnePage(path, score, document, questions);
}

// Returns an empty vector when recognition fails, so callers must treat no bytes as failure.
std::vector<std::uint8_t> RecognisedCorpusDocument(const std::string& page) {
    // Declared before the score so that it is destroyed after it, as the score has been given its
    // address.
    CStandaloneScoreDocument document;
    CScore score;
    if (!RecognizeCorpusPage(page, score, document))
        return {};
    CDizWriteStream out(page + ".diz");
    score.Save(out, false);
    // Copies the bytes out, since the stream ends with this function.
    return {out.Bytes().begin(), out.Bytes().end()};
}

}  // namespace corv::test
