// The page road of CPageRecognizer, in running order. Each stage reads what the stages above it left in the
// recognizer and says what it leaves; none reaches back up. RecognizePage is the only place that knows about
// failure and the skew stop.
//
// The ossia pass follows the page score and the sign stage follows the ossia pass; the page ends after it. Both
// belong to the sign stage, whose own steps are listed in docs/recognition-road.md.

#include "recognition/driver/CPageRecognizer.h"

#include "imaging/RasterImage.h"
#include "recognition/driver/CBarlineFinder.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/driver/CStaveFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>

namespace corv {

namespace {

enum class StageStatus { Done, Skewed, Failed };

// A stave long enough to measure drifts by more than its straight bound from about half a degree; at this turn
// a skew of 0 cannot come from measured staves.
constexpr double kUnmeasuredTurnDegrees = 1.25;

}  // namespace

struct TPageStageAccess {
    // Reads the page's header. Leaves m_nDpi (300 when the page gives none), m_nUnit (dpi / 64, at least 1),
    // m_nSixthInch and the bitmap descriptor.
    static StageStatus Resolution(CPageRecognizer& r, std::string&) {
        r.m_nDpi = CPageRecognizer::PageDpi(*r.m_page);
        r.m_nUnit = r.m_nDpi >= 128 ? r.m_nDpi >> 6 : 1;
        r.m_nSixthInch = r.m_nDpi / 6;
        r.m_desc = TRleBitmapDesc{};
        r.m_desc.width = GetImageWidth(*r.m_page);
        r.m_desc.height = GetImageHeight(*r.m_page);
        r.m_desc.stride = RleStride(r.m_desc.width);
        r.m_desc.size = static_cast<std::uint32_t>(r.m_desc.stride) * static_cast<std::uint32_t>(r.m_desc.height);
        r.m_desc.inkIsClear = 1;
        return StageStatus::Done;
    }

    // Reads the page bits. Leaves the run-length image and the page scale.
    static StageStatus Runs(CPageRecognizer& r, std::string& why) {
        r.m_image.SetScale(r.m_nSixthInch, r.m_nUnit);
        if (!r.m_image.Build(*r.m_page, 1)) {
            why = r.m_image.ErrorText();
            return StageStatus::Failed;
        }
        r.m_scale = TPageScale::For(r.m_image, r.m_nDpi);
        // The measure grid's alignment tolerance starts at five units for the page and only grows.
        r.m_alignTolerance = 5 * r.m_nUnit;
        return StageStatus::Done;
    }

    // Reads the run-length image. Leaves the staves grouped into systems in the system table, and its skew.
    // Fails when the page has no stave or its staves could not be grouped.
    static StageStatus Staves(CPageRecognizer& r, std::string& why) {
        CStaveFinder finder(r.m_image, r.m_scale);
        const int found = finder.FindPageStaves(*r.m_systems);
        r.m_warnings.insert(r.m_warnings.end(), finder.Warnings().begin(), finder.Warnings().end());
        if (!found || r.m_systems->count == 0) {
            why = "no stave was found on the page";
            return StageStatus::Failed;
        }
        return StageStatus::Done;
    }

    // Reads the skew of the system table. A skewed page on its first attempt stops here to be turned; so does
    // one whose staves show no skew while its staff lines were measured turned by more than a stave drifts
    // unseen: its staves were found only as pieces too short to measure.
    static StageStatus Skew(CPageRecognizer& r, std::string&) {
        if (!r.m_firstAttempt)
            return StageStatus::Done;
        if (r.m_systems->skew != 0)
            return StageStatus::Skewed;
        return std::fabs(r.m_measuredTurn) >= kUnmeasuredTurnDegrees ? StageStatus::Skewed : StageStatus::Done;
    }

    // Reads the staves and systems. Leaves every stave's barlines in the barline table (graded thin or thick,
    // repeat dots marked, lined up within each system) and its empty-column count in the system table.
    static StageStatus Barlines(CPageRecognizer& r, std::string&) {
        CBarlineFinder finder(r.m_image, r.m_scale);
        finder.GetBarlines(*r.m_systems, *r.m_barlines, *r.m_space, r.m_alignTolerance);
        *r.m_found = *r.m_barlines;
        r.m_warnings.insert(r.m_warnings.end(), finder.Warnings().begin(), finder.Warnings().end());
        return StageStatus::Done;
    }

    // Reads the barline table. Leaves it rewritten as each stave's measure boundaries, every stave opening
    // with a barline, and the grid's systems with their boundary codes and bar counts.
    static StageStatus MeasureGrid(CPageRecognizer& r, std::string&) {
        r.m_grid = std::make_unique<CMeasureGrid>(r.m_scale);
        r.m_grid->BuildMeasureGrid(*r.m_systems, *r.m_barlines, r.m_alignTolerance);
        return StageStatus::Done;
    }

    // Reads the system table and the measure grid. Leaves the page begun in the builder's page score: one system
    // per line of staves split into its bars, barline kinds, staff spaces and vertical spaces.
    static StageStatus PageScore(CPageRecognizer& r, std::string& why) {
        if (!r.m_builder)
            return StageStatus::Done;
        if (!r.m_builder->Part()) {
            why = "the page score has no part";
            return StageStatus::Failed;
        }
        CPageTemplate format;
        const std::int64_t dpi = r.m_nDpi > 0 ? r.m_nDpi : 300;
        format.SetSize(
            static_cast<std::int32_t>(r.m_desc.width * std::int64_t{CScoreBuilder::kPageUnitsPerInch} / dpi),
            static_cast<std::int32_t>(r.m_desc.height * std::int64_t{CScoreBuilder::kPageUnitsPerInch} / dpi));
        r.m_builder->BeginPage(r.m_sourcePath, r.m_sourcePage, format, r.m_nDpi);
        r.m_builder->BuildSystems(*r.m_systems);
        r.m_builder->ApplyMeasureGrid(*r.m_grid);
        return StageStatus::Done;
    }

    // Reads the staves, the measure boundaries and the page score. Leaves the ossia staves that the sign stage's
    // ossia pass found in the system table, each in front of its stave and marked, and in the page score; the
    // barline table stays as it was. A stage without the Ossias option finds none.
    static StageStatus Ossia(CPageRecognizer& r, std::string&) {
        if (r.m_signStage) {
            TSignStagePage page = SignStagePage(r);
            r.m_signStage->FindOssias(page);
        }
        return StageStatus::Done;
    }

    // Reads everything above and the page score's builder. Leaves the page's symbols handed to the builder, or
    // the page failed when the user cancelled; the sign stage's own state is empty again either way.
    static StageStatus Signs(CPageRecognizer& r, std::string& why) {
        if (!r.m_signStage)
            return StageStatus::Done;
        TSignStagePage page = SignStagePage(r);
        return r.m_signStage->RecognizeSigns(page, why) ? StageStatus::Done : StageStatus::Failed;
    }

    static TSignStagePage SignStagePage(CPageRecognizer& r) {
        return {r.m_image, *r.m_systems, *r.m_barlines, *r.m_space,   r.m_desc,
                r.m_nUnit, r.m_builder,  r.m_warnings,  r.m_cancelled};
    }

    // Reads the builder's page with its symbols. Leaves the page ended: its margins derived from the spaces
    // around the staves and its format registered with the part; the builder's page records are gone.
    static StageStatus EndPage(CPageRecognizer& r, std::string&) {
        if (r.m_builder && r.m_builder->Part())
            r.m_builder->EndPage();
        return StageStatus::Done;
    }
};

namespace {

struct TPageStage {
    const char* name;
    const char* leaves;
    StageStatus (*run)(CPageRecognizer&, std::string&);
};

const TPageStage kPageStages[] = {
    {"resolution", "dpi, pixel unit and sixth inch of the page", &TPageStageAccess::Resolution},
    {"runs", "run-length image of the page (CRleImage)", &TPageStageAccess::Runs},
    {"staves", "staves, systems and skew in the system table", &TPageStageAccess::Staves},
    {"skew", "a skewed first attempt stops to be turned", &TPageStageAccess::Skew},
    {"barlines", "barlines of every stave, graded and lined up", &TPageStageAccess::Barlines},
    {"measure grid", "measure boundaries and bars of every system", &TPageStageAccess::MeasureGrid},
    {"page score", "part, systems, staves, measures and margins of the page score", &TPageStageAccess::PageScore},
    {"ossia pass", "ossia staves above the staves, in the system table and the page score", &TPageStageAccess::Ossia},
    {"signs", "clefs, signatures, stems, notes and other symbols handed to the page score", &TPageStageAccess::Signs},
    {"end page", "margins of the page score and its page format", &TPageStageAccess::EndPage},
};

}  // namespace

int CPageRecognizer::StageCount() {
    return static_cast<int>(std::size(kPageStages));
}

const char* CPageRecognizer::StageName(int stage) {
    return stage >= 1 && stage <= StageCount() ? kPageStages[stage - 1].name : "";
}

PageResult CPageRecognizer::RecognizePage(const RasterImage& page, bool firstAttempt) {
    m_page = &page;
    m_firstAttempt = firstAttempt;
    *m_systems = TSystemTable{};
    m_barlines->Clear();
    m_found->Clear();
    m_warnings.clear();
    m_failedStage.clear();
    m_failureText.clear();
    m_grid = std::make_unique<CMeasureGrid>(TPageScale{});
    PageResult result = PageResult::Recognised;
    for (const TPageStage& stage : kPageStages) {
        std::string why;
        StageStatus status = StageStatus::Failed;
        try {
            status = stage.run(*this, why);
        } catch (const std::bad_alloc&) {
            why = "not enough memory";
        } catch (const CLocExc& e) {
            // A candidate failure no pass caught: the page fails, the worker goes on with the next one.
            why = e.GetText();
        } catch (const CLocExc_BadNum& e) {
            // A broken index bound inside recognition: fail this page rather than the run.
            why = e.GetText();
        } catch (const CLocLostLocalizerAllocateError&) {
            why = "not enough memory";
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (status == StageStatus::Skewed) {
            result = PageResult::Skewed;
            break;
        }
        if (status == StageStatus::Failed) {
            m_failedStage = stage.name;
            m_failureText = why;
            result = PageResult::Failed;
            break;
        }
    }
    m_page = nullptr;
    return result;
}

}  // namespace corv
