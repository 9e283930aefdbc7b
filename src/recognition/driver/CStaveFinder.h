#pragma once
// The stave search of one page: finds the long runs, cleans them, and assembles, follows and end-checks the
// staves one by one into the page's system table, then refines the table's samples and ends, groups the staves
// into systems and measures the page's skew. Made per page by the page recognizer; holds the page's long runs
// and stave records until the next search.

#include "recognition/driver/CLongRunList.h"
#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TStaveRecord.h"
#include "recognition/driver/TSystemTable.h"

#include <string>
#include <vector>

namespace corv {

class CRleImage;

class CStaveFinder {
public:
    CStaveFinder(const CRleImage& image, const TPageScale& scale);

    // Long runs, cleaning and the stave search. True when staves were found and grouped into systems; false when the
    // page has no long run or too many, no stave, or staves that could not be grouped.
    bool FindPageStaves(TSystemTable& table);
    // The stave search over the cleaned long runs, then the passes over the table (samples, systems, skew); the
    // number of staves entered into the table, 0 when the systems could not be grouped.
    int GetStaves(CLongRunList& list, TSystemTable& table);

    const CLongRunList& LongRuns() const { return m_longRuns; }
    // The accepted staves' records, in table order.
    const std::vector<TStaveRecord>& Records() const { return m_records; }
    // Texts for the user about this page (more staves than the table holds).
    const std::vector<std::string>& Warnings() const { return m_warnings; }

private:
    const CRleImage& m_image;
    TPageScale m_scale;
    CLongRunList m_longRuns;
    std::vector<TStaveRecord> m_records;
    std::vector<std::string> m_warnings;
};

}  // namespace corv
