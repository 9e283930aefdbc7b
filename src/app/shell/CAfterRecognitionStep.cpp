#include "app/shell/CAfterRecognitionStep.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "model/CScore.h"
#include "model/IScorePart.h"
#include "model/PageImageList.h"
#include "properties/IPropertiesOwner.h"
#include "recognition/driver/CScoreBuilder.h"

#include <algorithm>

namespace corv {

bool CAfterRecognitionStep::RunFor(CCorvanelle4Doc& document, IPropertiesOwner& app,
                                   IAfterRecognitionActions& actions) {
    if (!document.IsRecognitionResult() || document.IsAfterRecognitionDone())
        return false;
    // Marked first: the windows the step opens run the event loop, in which the window's timer may tick again.
    document.SetAfterRecognitionDone();
    const TRecogTotals* totals = document.GetRecognitionTotals();
    const CScore* score = document.GetScore();
    Run(totals != nullptr ? *totals : TRecogTotals{},
        score != nullptr ? SourceImageFiles(*score) : std::vector<std::string>{}, app, actions);
    return true;
}

int CAfterRecognitionStep::Run(const TRecogTotals& totals, const std::vector<std::string>& imageFiles,
                               IPropertiesOwner& app, IAfterRecognitionActions& actions) {
    int result = 0;
    if (app.GetPrefBool(kPrefShowSummary)) {
        bool doNotShowAgain = false;
        result = actions.ShowSummary(totals, doNotShowAgain);
        if (result == IAfterRecognitionActions::kResultImageEditor)
            actions.OpenImageFiles(imageFiles);
        else if (result == IAfterRecognitionActions::kResultSuperSystem)
            actions.OpenSuperSystem();
        if (doNotShowAgain)
            app.SetPrefBool(kPrefShowSummary, false);
    }
    if (app.GetPrefBool(kPrefUnifyAfterRecognition))
        actions.UnifySignatures();
    // The user who went to the page-image editor to mend the scans is not asked to save yet.
    if (result != IAfterRecognitionActions::kResultImageEditor && app.GetPrefBool(kPrefSaveAsAfterRecognition))
        actions.PostSaveAs();
    return result;
}

std::vector<std::string> CAfterRecognitionStep::SourceImageFiles(const CScore& score) {
    std::vector<std::string> files;
    for (int partIndex = 0; partIndex < score.GetPartCount(); ++partIndex) {
        IScorePart* part = score.GetPart(partIndex);
        if (part == nullptr)
            continue;
        const PageImageList& images = part->GetPageImages();
        for (int slot = 0; slot < images.GetSlotCount(); ++slot) {
            std::string path;
            int page = 0;
            // A file of several pages, or one every part was recognised from, opens once.
            if (images.GetEntry(slot, path, page) && !path.empty() &&
                std::find(files.begin(), files.end(), path) == files.end())
                files.push_back(path);
        }
    }
    return files;
}

}  // namespace corv
