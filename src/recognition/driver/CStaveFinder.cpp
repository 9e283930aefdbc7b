// The stave search: long runs into staves, each followed outward and checked at both ends.

#include "recognition/driver/CStaveFinder.h"

#include "base/StringTable.h"
#include "recognition/driver/CLongRunFinder.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveAssembler.h"
#include "recognition/driver/CStaveEnds.h"
#include "recognition/driver/CStaveLineFollower.h"
#include "recognition/driver/CStaveSampleRefiner.h"
#include "recognition/driver/CSystemFinder.h"

#include <cstdio>

namespace corv {

namespace {

constexpr int kStrTooManyStaves = 90401;
// Each end check is repeated while it keeps moving the end; the ends settle in two or three rounds.
constexpr int kMaxEndRounds = 5;
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kPlain = 0;
constexpr int kImprove = 1;
constexpr int kFollowKind = 1;

}  // namespace

CStaveFinder::CStaveFinder(const CRleImage& image, const TPageScale& scale) : m_image(image), m_scale(scale) {}

bool CStaveFinder::FindPageStaves(TSystemTable& table) {
    table = TSystemTable{};
    m_records.clear();
    m_warnings.clear();
    const CLongRunFinder finder(m_image, m_scale);
    const std::optional<int> runs = finder.FindLongRuns(m_longRuns);
    if (!runs || *runs <= 1)
        return false;
    finder.CleanLongRuns(m_longRuns);
    // A page whose staves could not be grouped into systems, or that has none, is not analysed: every later
    // stage reads the systems.
    const int found = GetStaves(m_longRuns, table);
    table.cursor = 0;
    return found > 0;
}

int CStaveFinder::GetStaves(CLongRunList& list, TSystemTable& table) {
    table = TSystemTable{};
    m_records.clear();
    const CLongRunFinder finder(m_image, m_scale);
    const CStaveAssembler assembler(m_image, m_scale, finder);
    const CStaveLineFollower follower(m_scale, finder);
    CStaveEnds ends(m_image, m_scale);
    const int sixth = m_scale.sixthInch;
    int n = 1;
    int previousY = -1;  // none before the first stave
    for (int i = 1; i < list.Count() - 2; ++i) {
        // A stave starts at least 3/4 of a sixth inch below the last line of the stave above. Measured from the
        // page's top instead, the rule dropped the first stave of an image cropped close to its top line.
        if (previousY >= 0 && list.Run(i).ym - previousY < sixth - sixth / 4)
            continue;
        TStaveRecord record;
        const int used = assembler.BuildStave(i, record, list);
        if (used == 0)
            continue;
        auto vote = [&](int side) { assembler.VoteStaveEnds(record, side); };
        auto extend = [&](int side) { follower.ExtendStaveLines(record, kFollowKind, side); };
        auto reach = [&](int mode, int side) { return ends.ReachStaveEnds(record, mode, side); };

        vote(kLeft);
        vote(kRight);
        assembler.BalanceStaveLines(record, 1);
        extend(kLeft);
        vote(kLeft);
        extend(kRight);
        vote(kRight);
        assembler.BalanceStaveLines(record, 0);
        const int leftFailed = reach(kPlain, kLeft);
        extend(kLeft);
        vote(kLeft);
        const int rightFailed = reach(kPlain, kRight);
        extend(kRight);
        vote(kRight);
        assembler.BalanceStaveLines(record, 0);
        vote(kLeft);
        vote(kRight);

        int f = record.Header(kLeftOuterX);
        if (leftFailed == 0) {
            for (int round = 0; round < kMaxEndRounds; ++round) {
                extend(kLeft);
                const int failed = reach(kPlain, kLeft);
                vote(kLeft);
                if (failed != 0) {
                    f = record.Header(kLeftOuterX);
                    break;
                }
                if (record.Header(kLeftOuterX) == f)
                    break;
                f = record.Header(kLeftOuterX);
            }
        }
        // The gap search runs whatever the plain check said: the plain right check fails on every stave that
        // does not end at the page's right edge, and the gap search is what finds such an end.
        for (int round = 0; round < kMaxEndRounds; ++round) {
            const int failed = reach(kImprove, kLeft);
            vote(kLeft);
            if (failed != 0 || record.Header(kLeftOuterX) == f)
                break;
            f = record.Header(kLeftOuterX);
        }
        if (rightFailed == 0) {
            for (int round = 0; round < kMaxEndRounds; ++round) {
                extend(kRight);
                const int failed = reach(kPlain, kRight);
                vote(kRight);
                if (failed != 0)
                    break;
            }
        }
        for (int round = 0; round < kMaxEndRounds; ++round) {
            const int failed = reach(kImprove, kRight);
            vote(kRight);
            if (failed != 0)
                break;
        }

        if (n > kMaxStaves) {
            char text[160];
            std::snprintf(text, sizeof text, std::string(GetString(kStrTooManyStaves)).c_str(), kMaxStaves);
            m_warnings.emplace_back(text);
            break;
        }
        TStaveRecord kept = record;
        assembler.BalanceStaveLines(kept, 0);
        if (assembler.AddStaveEntry(table, kept)) {
            m_records.push_back(kept);
            ++n;
            i += used - 1;
        }
        previousY = list.Run(i).ym;
    }
    CStaveSampleRefiner refiner(m_image, m_scale);
    refiner.RefineStaveSamples(table);
    CSystemFinder systems(m_image, m_scale);
    const bool grouped = systems.GetSystems(table);
    if (!grouped)
        m_warnings.push_back(systems.ErrorText());
    CStaveSampleRefiner::RemoveNonIncreasingSamples(table);
    systems.ComputeSkewIndicator(table);
    systems.SplitSideBySideSystems(table);
    return grouped ? n - 1 : 0;
}

}  // namespace corv
