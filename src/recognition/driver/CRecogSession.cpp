#include "recognition/driver/CRecogSession.h"

#include "base/StringTable.h"
#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterThreshold.h"
#include "imaging/StaffSkew.h"
#include "recognition/driver/IRecognitionQuestions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corv {

namespace {

constexpr int kStrRescale = 381;
constexpr int kStrLowResolution = 384;

// Below this resolution a page is too coarse for the stave and symbol measures; the user is asked.
constexpr int kLowResolution = 200;
// A page at least this wide (inches) is taken for a full page scanned coarsely: it is rescaled so that it would
// measure 8 x 10.5 inches, the printed area of a letter page.
constexpr double kFullPageWidth = 8.5;
constexpr double kPrintedWidth = 8.0;
constexpr double kPrintedHeight = 10.5;
constexpr double kDegreesPerRadian = 57.29577950560105;
// Degrees of turn from which staff lines break into runs too short for the stave search.
constexpr double kLongRunTurnLimit = 2;
// Drifts up to this many pixels over a stave take no part in the table's skew: that stave counts as level.
constexpr int kLevelDrift = 15;
// Pixels a stave's drift may be off: it is the difference of two samples' whole-pixel line positions, and on a
// turned page a line two or three pixels thick steps by a row within a sample's width, so each position may be
// off by a pixel and a half.
constexpr int kDriftPlay = 3;
// From this many measured staves the table's skew averages out their drifts' play and stands as measured.
constexpr int kSteadyStaves = 3;

// Whether every line of the stave drifts from its first sample to its last as its top line does, to within the
// play of a drift; a stave whose samples give no lines counts as drifting alike.
bool LinesDriftAlike(const TStaveEntry& entry) {
    const TStaveSample& first = entry.samples[0];
    const TStaveSample& last =
        entry.samples[static_cast<std::size_t>(std::clamp(entry.sampleCount, 1, kMaxSamples) - 1)];
    const int lines = std::clamp(std::min(first.lineCount, last.lineCount), 0, kMaxSampleLines);
    for (int l = 1; l < lines; ++l) {
        const auto k = static_cast<std::size_t>(l);
        if (std::abs((last.y[k] - first.y[k]) - (last.y[0] - first.y[0])) > kDriftPlay)
            return false;
    }
    return true;
}

std::string Format(int id, int a, int b = 0) {
    char text[400];
    std::snprintf(text, sizeof text, std::string(GetString(id)).c_str(), a, b);
    return text;
}

CGear* HolderOf(TRecogItem* item) {
    if (!item || !item->gear)
        return nullptr;
    CGear& gear = *item->gear;
    if (!gear.Image() && !item->path.empty())
        gear.LoadPage(item->path, item->pageNumber, nullptr);
    const RasterImage* image = gear.Image();
    if (!image || GetImageHeight(*image) <= 0 || GetImageWidth(*image) <= 0)
        return nullptr;
    return &gear;
}

CGear* HolderOf(TRecogPageJob& job) {
    return HolderOf(job.item);
}

bool MakeBilevel(CGear& gear) {
    if (gear.IsBilevel())
        return true;
    RasterImage copy = *gear.Image();
    return BinarizeImage(&copy, ComputeAutoThreshold(copy)) == kRasterOk && gear.SetImage(&copy) == kGearOk;
}

}  // namespace

CRecogSession::CRecogSession(IRecognitionQuestions& questions, double listWidth, double listHeight)
    : m_questions(questions), m_listWidth(listWidth), m_listHeight(listHeight) {}

int CRecogSession::SizeClass(double inches) {
    if (inches <= 11)
        return 0;
    if (inches <= 11.7)
        return 1;
    if (inches <= 14)
        return 2;
    return 3;
}

bool CRecogSession::LoadBilevelPage(TRecogItem& item) {
    CGear* gear = HolderOf(&item);
    return gear && MakeBilevel(*gear);
}

bool CRecogSession::PreparePage(TRecogPageJob& job) {
    CGear* gear = HolderOf(job);
    if (!gear || !MakeBilevel(*gear))
        return false;
    job.pageNumber = job.item->pageNumber;

    // The raster library keeps a resolution as dpi * 39 in its pixels-per-metre fields; read through it, a
    // 300 dpi page is 300 dpi (converted with the metre's 0.0254 it read 297).
    const RasterImage& image = *gear->Image();
    const double x = GetDpiX(image);
    const double y = GetDpiY(image);
    const int R = static_cast<int>((x + y) * 0.5 + 0.5);
    if (R > 0 && R < kLowResolution) {
        const double w = static_cast<double>(GetImageWidth(image)) / R;
        const double h = static_cast<double>(GetImageHeight(image)) / R;
        if (w < kFullPageWidth) {
            if (m_questions.AskLowResolution(Format(kStrLowResolution, R)) == LowResolutionChoice::Rescan) {
                m_rescanRequested = true;
                return false;
            }
        } else {
            const double ratio = h / kPrintedHeight <= w / kPrintedWidth ? h / kPrintedHeight : w / kPrintedWidth;
            const int T = static_cast<int>(R * ratio);
            if (m_rescaleAnswer == 0)
                m_rescaleAnswer = m_questions.AskRescale(Format(kStrRescale, R, T)) == RescaleChoice::Rescale ? 1 : 2;
            if (m_rescaleAnswer == 1) {
                // Only the stored resolution changes: later stages measure the page as T dpi.
                RasterImage copy = image;
                SetDpiX(copy, T);
                SetDpiY(copy, T);
                if (gear->SetImage(&copy) != kGearOk)
                    return false;
            }
        }
    }
    job.dpiX = GetDpiX(*gear->Image());
    job.dpiY = GetDpiY(*gear->Image());
    job.widthInches = m_listWidth;
    job.heightInches = m_listHeight;
    job.landscape = m_listWidth > m_listHeight ? 1 : 0;
    job.sizeClass = SizeClass(std::max(m_listWidth, m_listHeight));
    return true;
}

bool CRecogSession::RetryRotated(TRecogPageJob& job, double skew) {
    if (skew == 0) {
        if (!m_runLock)
            return PreparePage(job);
        const std::lock_guard<std::mutex> hold(*m_runLock);
        return PreparePage(job);
    }
    return RetryTurned(job, -std::atan(1 / skew) * kDegreesPerRadian);
}

double CRecogSession::TurnForSkew(const TSystemTable& table, double measured, int pageWidth, int sixthInch) {
    const int skew = table.skew;
    if (skew == 0)
        return measured;
    const double turn = -std::atan(1.0 / skew) * kDegreesPerRadian;
    if (measured == 0 || (measured > 0) != (turn > 0))
        return turn;
    // Turns that level the page's lines to within the drift play over its width are the same turn; the table's
    // stands.
    const double apart = std::fabs(std::tan(measured / kDegreesPerRadian) - std::tan(turn / kDegreesPerRadian));
    if (apart * pageWidth <= kDriftPlay)
        return turn;
    // A skew measured on one or two staves carries their drifts' play whole. Every stave that gave it must show
    // the drift the measured turn gives over the stave's samples, within that play. The line ys of the first and
    // the last sample are read over windows two sixths of an inch wide that reach inward from the samples, so on
    // a turned page each may stand for the line anywhere from the sample's x to half a window inside the stave:
    // the drift between them spans the samples' distance, or that distance less one window, or anything between.
    // (Held to the full distance, a stave piece of 900 pixels turned by 1.5 degrees seemed to drift three pixels
    // too little, and the page was turned by the piece's own coarser 1.25 degrees: its staff lines were left
    // stepping between two rows in runs too short to be found as stave lines, and a stave lost its first bar.)
    // A stave whose lines do not drift alike was followed off its lines somewhere (a stave found in pieces on a
    // turned page): its drift measures no turn, and it neither vouches for the table's skew nor against the
    // measured one.
    const double slope = std::tan(std::fabs(measured) / kDegreesPerRadian);
    int staves = 0;
    int unsteady = 0;
    for (int i = 0; i < std::clamp(table.count, 0, kMaxStaves); ++i) {
        const TStaveEntry& entry = table.entries[i];
        if (std::abs(entry.drift) <= kLevelDrift || (entry.drift > 0) != (skew > 0) || entry.sampleCount < 2)
            continue;
        if (!LinesDriftAlike(entry)) {
            ++unsteady;
            continue;
        }
        const int span = entry.samples[entry.sampleCount - 1].x - entry.samples[0].x;
        const double most = span * slope;
        const double least = std::max(0, span - 2 * sixthInch) * slope;
        const int drift = std::abs(entry.drift);
        if (drift < least - kDriftPlay || drift > most + kDriftPlay)
            return turn;
        ++staves;
    }
    return (staves > 0 || unsteady > 0) && staves < kSteadyStaves ? measured : turn;
}

bool CRecogSession::RetryTurned(TRecogPageJob& job, double degrees) {
    CGear* gear = HolderOf(job);
    if (!gear)
        return false;
    if (!job.prepared)
        job.prepared = std::make_shared<const RasterImage>(*gear->Image());
    else if (gear->SetImage(job.prepared.get()) != kGearOk)
        return false;
    if (gear->Rotate(job.turnedBy + degrees, false) != kGearOk)
        return false;
    job.turnedBy += degrees;
    if (!m_runLock)
        return PreparePage(job);
    const std::lock_guard<std::mutex> hold(*m_runLock);
    return PreparePage(job);
}

PageResult CRecogSession::RecognizeJob(TRecogPageJob& job, CPageRecognizer& recognizer) {
    CGear* gear = HolderOf(job);
    if (!gear)
        return PageResult::Failed;
    job.firstAttempt = true;
    // The stave search takes staff lines for long horizontal runs, which a line turned by two degrees or more no
    // longer has: such a page shows a few stave pieces, or none, and no skew. The staff-line skew of the raster
    // library sees it, and the page is turned by that first; the recognizer's own skew then finishes the turn.
    int spacing = 0;
    const double measured = EstimateStaffSpacing(*gear->Image(), false, spacing, (job.dpiX + job.dpiY) / 2);
    const bool turnedFirst = std::fabs(measured) >= kLongRunTurnLimit;
    if (turnedFirst && !RetryTurned(job, measured))
        return PageResult::Failed;
    recognizer.SetMeasuredTurn(turnedFirst ? 0 : measured);
    // The page turned by `degrees` and recognised again; one still askew is rotated by the skew the recognizer
    // measured on it and recognised once more.
    const auto recognizeTurned = [&](double degrees) {
        job.firstAttempt = false;
        if (!RetryTurned(job, degrees))
            return PageResult::Failed;
        PageResult again = recognizer.RecognizePage(*job.item->gear->Image(), true);
        if (again == PageResult::Skewed) {
            job.skew = recognizer.Skew();
            if (!RetryRotated(job, job.skew))
                return PageResult::Failed;
            again = recognizer.RecognizePage(*job.item->gear->Image(), false);
        }
        return again;
    };
    PageResult result = recognizer.RecognizePage(*gear->Image(), true);
    recognizer.SetMeasuredTurn(0);
    // Staves found only in pieces too short to measure show no skew of their own; the page is turned by the
    // staff-line skew measured above, and the recognizer's own skew finishes the turn as on a page that showed
    // no stave.
    if (result == PageResult::Skewed && recognizer.Skew() == 0)
        return recognizeTurned(measured);
    if (result == PageResult::Skewed) {
        job.skew = recognizer.Skew();
        job.firstAttempt = false;
        if (!RetryTurned(job, TurnForSkew(recognizer.Systems(), turnedFirst ? 0 : measured,
                                          recognizer.BitmapDesc().width, recognizer.Scale().sixthInch)))
            return PageResult::Failed;
        return recognizer.RecognizePage(*job.item->gear->Image(), false);
    }
    // Staves more than about a degree askew break into pieces too short to be long runs, so a page scanned that
    // far askew shows no stave and no skew of its own; the staff-line skew of the raster library still
    // measures it.
    if (result == PageResult::Failed && recognizer.FailedStage() == "staves" && job.turnedBy == 0) {
        const double degrees = EstimateStaffSpacing(*gear->Image(), false, spacing, recognizer.Dpi());
        if (degrees == 0)
            return result;
        return recognizeTurned(degrees);
    }
    return result;
}

bool CRecogSession::ReleasePage(TRecogPageJob& job) {
    job.prepared.reset();
    if (!job.item || !job.item->gear || !job.item->gear->Image())
        return false;
    job.item->gear->FreeImage();
    job.item = nullptr;
    return true;
}

}  // namespace corv
