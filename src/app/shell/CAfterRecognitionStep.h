#pragma once
// What a score window does once for a document a recognition made, as soon as the document is ready: the System
// Report on the systems found (unless the user turned it off), then the Unify Signatures dialog (unless turned
// off), then Save As, so that the new score gets a name of the user's choosing (unless turned off, or the user
// went to the page-image editor to mend the scans first). The windows themselves are the caller's.

#include "properties/PropertyIds.h"

#include <string>
#include <vector>

namespace corv {

class CCorvanelle4Doc;
class CScore;
class IPropertiesOwner;
struct TRecogTotals;

class IAfterRecognitionActions {
public:
    // How the System Report ended.
    static constexpr int kResultOpenScore = 1;
    static constexpr int kResultEscape = 2;
    static constexpr int kResultImageEditor = 3;
    static constexpr int kResultSuperSystem = 4;

    virtual ~IAfterRecognitionActions() = default;
    // Shows the System Report over `totals` and answers how it ended; `doNotShowAgain` is its check box as the
    // "Open Corvanelle file" button read it back (left alone by the other ways out).
    virtual int ShowSummary(const TRecogTotals& totals, bool& doNotShowAgain) = 0;
    // Opens each file in a page-image window of its own.
    virtual void OpenImageFiles(const std::vector<std::string>& paths) = 0;
    // The System Manager, controlling the largest system found.
    virtual void OpenSuperSystem() = 0;
    // Edit > Unify Signatures, then every view of the document refreshed.
    virtual void UnifySignatures() = 0;
    // Posts File > Save As to the document's window.
    virtual void PostSaveAs() = 0;
};

class CAfterRecognitionStep {
public:
    // Application preferences: "Show summary after recognition", "Launch Unify Score after Recognition" and
    // "Show 'Save as' dialog after recognition", all on by default.
    static constexpr TPropertyId kPrefShowSummary = 0x2039;
    static constexpr TPropertyId kPrefUnifyAfterRecognition = 0x212;
    static constexpr TPropertyId kPrefSaveAsAfterRecognition = 0x203A;

    // Runs the step for a document that is a recognition's result and has not had it yet, and marks it done;
    // false (nothing done) for any other document.
    static bool RunFor(CCorvanelle4Doc& document, IPropertiesOwner& app, IAfterRecognitionActions& actions);
    // The step over the run's totals and the score's scan files; answers how the System Report ended, 0 when it
    // was not shown.
    static int Run(const TRecogTotals& totals, const std::vector<std::string>& imageFiles, IPropertiesOwner& app,
                   IAfterRecognitionActions& actions);
    // Every scan file the score's pages were recognised from, each once, in the order of the parts and their pages.
    static std::vector<std::string> SourceImageFiles(const CScore& score);
};

}  // namespace corv
