#pragma once
// A run of final scans: up to 32 pages scanned one press of "Final Scan" at a time, each page checked for a
// resolution that suits recognition, turned by the prescan's skew, inverted on request, and kept until the run
// ends and the pages are handed over. The scan dialog drives it and answers its questions; it holds no window.

#include "imaging/CScanDriver.h"
#include "imaging/ScanAdvice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corv {

// The questions a run asks the user.
class IScanRunQuestions {
public:
    enum class NextPage { Next, Finish, Cancel };

    virtual ~IScanRunQuestions() = default;
    // "Scanner not ready." with Retry and Cancel: true to scan the page again.
    virtual bool AskRetry() = 0;
    // "Place next page into scanner." after `scanned` pages.
    virtual NextPage AskNextPage(int scanned) = 0;
    // The staves are too small or large: true ("Reset") to scan the page again at `proposed` dpi.
    virtual bool AskRescan(int proposed) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
};

struct CScanRunOptions {
    int resolution = 350;  // dpi of the final scans
    int brightness = -25;  // -100..100
    int bits = 8;          // 8 gray, 1 black and white
    bool deskew = true;
    bool invert = false;
    bool multiPage = true;                 // go on until the user finishes (or 32 pages)
    bool useProposed = false;              // the resolution is the one proposed from the prescan
    double skew = 0;                       // degrees, measured on the prescan
    CScanFrame frame{0, 0, 32767, 32767};  // inches; the whole bed unless a crop rectangle was drawn
};

class CScanRun {
public:
    static constexpr int kMaxPages = 32;

    // What a press of Final Scan ended with.
    enum class Outcome {
        NextPage,   // the user placed the next page: the dialog waits for the next press (or prescans first)
        Finished,   // the run is over with pages to hand over (the dialog ends with 1)
        Cancelled,  // the run is over without pages (the dialog ends with 2)
    };

    // One press of Final Scan. A press that starts a run asks for `pages` pages (1..32); later presses of the
    // run scan the pages still to come. `prepare` may add source options to each scan's request.
    Outcome FinalScan(CScanSession& session, int pages, CScanRunOptions& options, IScanRunQuestions& questions,
                      const std::function<void(CScanRequest&)>& prepare = {});

    bool InProgress() const { return m_inProgress; }
    int Scanned() const { return static_cast<int>(m_pages.size()); }
    // The resolution the user chose last (not a proposal taken from the prescan).
    int UserResolution() const { return m_userResolution; }
    // The scanned pages, in order, each in recognition form (a bilevel page with the paper set) or a gray page
    // held inverted; the run is over afterwards.
    std::vector<std::unique_ptr<RasterImage>> TakePages();
    // Ends the run and frees its pages.
    void Discard();

private:
    Outcome End(Outcome outcome);

    bool m_inProgress = false;
    int m_total = 0;
    int m_pagesToScan = 0;  // pages still to scan in this run (kept as they were in multi-page mode)
    int m_userResolution = 0;
    CResolutionAdvisor m_advisor;
    std::vector<std::unique_ptr<RasterImage>> m_pages;
};

// The status line of a final scan of page `current` (from 1) of `total`.
std::string ScanStatusText(int current, int total);

}  // namespace corv
