#pragma once
// The per-worker page recognizer: holds everything one page's analysis needs (resolution and units, the
// run-length image, the system table, the barline tables and the measure grid) and runs the page stages in
// their fixed order (PageStages.cpp). Each recognition worker owns one for its whole life and reuses it for
// every page; nothing in it is shared with other workers.

#include "recognition/driver/CMeasureGrid.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/ISignStage.h"
#include "recognition/driver/TBarlineTable.h"
#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TSystemTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corv {

class CScoreBuilder;
struct RasterImage;

enum class PageResult {
    Recognised,  // every stage ran
    Skewed,      // first attempt on a skewed page: turn it by Skew() and run again
    Failed,      // a stage failed; FailedStage() and FailureText() say which and why
};

class CPageRecognizer {
public:
    CPageRecognizer();

    // Runs the stages on a bilevel page in recognition form (ink as clear bits). On a first attempt a skewed
    // page stops after the stave stage with PageResult::Skewed.
    PageResult RecognizePage(const RasterImage& page, bool firstAttempt);

    // The builder that turns the page into a page score after the measure grid (its part already added),
    // and the page's image file and page number it records; without one the page road ends at the grid.
    void SetScoreBuilder(CScoreBuilder* builder, const std::string& path = {}, int pageNumber = 1) {
        m_builder = builder;
        m_sourcePath = path;
        m_sourcePage = pageNumber;
    }

    // The sign stage that ends the page road after the page score (null: the road ends there), and the test
    // that tells it the user asked to stop. Both stay the caller's.
    void SetSignStage(ISignStage* stage) { m_signStage = stage; }
    void SetCancelTest(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // How far the page's staff lines are turned, in degrees, as measured on the whole page before the stave
    // search (0: not measured). A first attempt whose staves show no skew although the lines are turned this
    // far also stops with PageResult::Skewed, and Skew() stays 0: its staves were pieces too short to measure.
    void SetMeasuredTurn(double degrees) { m_measuredTurn = degrees; }

    // The glyph dispatcher's run of the recognition driver over this recognizer's image: through the sign stage
    // (nothing without one), on `staves` (the recognizer's own after RecognizePage, or a caller's copy), stopped
    // between its steps by the cancel test. What it finds stays in the sign stage's page localizer.
    void RunGlyphDispatcher(const TSystemTable& staves);

    int Dpi() const { return m_nDpi; }
    int Unit() const { return m_nUnit; }
    int SixthInch() const { return m_nSixthInch; }
    const TRleBitmapDesc& BitmapDesc() const { return m_desc; }
    const CRleImage& Image() const { return m_image; }
    const TPageScale& Scale() const { return m_scale; }
    const TSystemTable& Systems() const { return *m_systems; }
    // The measure boundaries of every stave once the grid is built (before it: the barlines as found).
    const TBarlineTable& Barlines() const { return *m_barlines; }
    // The barlines as the barline stage found them, before the grid rewrote them.
    const TBarlineTable& FoundBarlines() const { return *m_found; }
    const CMeasureGrid& Grid() const { return *m_grid; }
    int Skew() const { return m_systems->skew; }
    const std::string& FailedStage() const { return m_failedStage; }
    const std::string& FailureText() const { return m_failureText; }
    // Texts for the user about this page (too many staves, a full barline list).
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    // The stages' results as text, one line per stave, barline and system.
    std::string Dump() const;

    // The resolution of a page as the recognizer takes it: the mean of the two resolutions, 300 when the page
    // gives none.
    static int PageDpi(const RasterImage& page);
    // The page stages in running order: how many, and the name of stage `stage` (1 the first; "" outside).
    static int StageCount();
    static const char* StageName(int stage);

private:
    friend struct TPageStageAccess;

    // Page state the stages fill; `m_page` is set for the length of one RecognizePage.
    const RasterImage* m_page = nullptr;
    bool m_firstAttempt = true;
    double m_measuredTurn = 0;
    int m_nDpi = 0;
    int m_nUnit = 0;
    int m_nSixthInch = 0;
    TRleBitmapDesc m_desc;
    TPageScale m_scale;
    CRleImage m_image;
    // The tables are large; they live on the heap so that a recognizer fits on any worker's stack.
    std::unique_ptr<TSystemTable> m_systems;
    std::unique_ptr<TBarlineTable> m_barlines;
    std::unique_ptr<TBarlineTable> m_found;
    std::unique_ptr<TBarlineTable> m_space;
    std::unique_ptr<CMeasureGrid> m_grid;
    int m_alignTolerance = 0;
    std::vector<std::string> m_warnings;
    CScoreBuilder* m_builder = nullptr;
    std::string m_sourcePath;
    int m_sourcePage = 1;
    ISignStage* m_signStage = nullptr;
    std::function<bool()> m_cancelled;
    std::string m_failedStage;
    std::string m_failureText;
};

}  // namespace corv
