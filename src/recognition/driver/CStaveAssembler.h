#pragma once
// Stave assembly: turns the cleaned long runs into staves. BuildStave starts at one long run and gathers the
// runs that continue it at a regular spacing and slope into a stave record; VoteStaveEnds and
// BalanceStaveLines keep the record consistent while its ends are refined; AddStaveEntry condenses the record
// into an entry of the system table. Holds references to the page's image and long-run finder only.

#include "recognition/driver/CLongRunList.h"
#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TStaveRecord.h"
#include "recognition/driver/TSystemTable.h"

namespace corv {

class CLongRunFinder;
class CRleImage;

class CStaveAssembler {
public:
    CStaveAssembler(const CRleImage& image, const TPageScale& scale, const CLongRunFinder& finder);

    // Fills the record from run a of the list (the slopes of the runs it looks at are stored in them). The
    // number of runs that became lines (at least 3), or 0 when no stave starts at run a.
    int BuildStave(int a, TStaveRecord& record, CLongRunList& list) const;
    // A four-point line from a long run, its ends pushed out by `extension` when the middle segment reaches them.
    static void LineFromLongRun(TStaveLine& line, const TLongRun& run, int extension);
    // Looks for a long run from row y down over `rows` rows (window X wide from the page's middle). The rows
    // passed before it was found (at least `rows` when none was); the run is written to `found`.
    int FindLineNear(int y, int rows, TLongRun& found) const;

    // Side 0: the groups of left ends (header words 4 to 10); side 1: right ends (12 to 18).
    void VoteStaveEnds(TStaveRecord& record, int side) const;
    // Trims the stave to five lines; with pad 1 then adds guide lines above and below up to seven.
    int BalanceStaveLines(TStaveRecord& record, int pad) const;
    // Writes the entry at the table's cursor; 1 and the cursor and count advanced when the stave is accepted.
    int AddStaveEntry(TSystemTable& table, const TStaveRecord& record) const;

    static int Slope(const TLongRun& run);

private:
    const CRleImage& m_image;
    TPageScale m_scale;
    const CLongRunFinder& m_finder;
};

}  // namespace corv
