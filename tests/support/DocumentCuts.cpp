/*
 * Walks a document with a read stream to find where its records end, then loads the bytes up to
 * each such end into a fresh score and keeps the ends that load.
 */
#include "support/DocumentCuts.h"

#include "base/CDizReadStream.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"

namespace corv::test {

std::vector<std::size_t> RecordBoundaries(const std::vector<std::uint8_t>& document) {
    std::vector<std::size_t> ends;
    CDizReadStream in(document);
    in.ReadHeader();
    TDizRecord record;
    while (in.BeginRecord(record)) {
        in.EndRecord(record);
        ends.push_back(static_cast<std::size_t>(in.Position()));
    }
    // The end of the last record is the whole document and no cut: with records ending at 40, 90
    // and 120 in 120 bytes, 40 and 90 are returned.
    if (!ends.empty() && ends.back() == document.size())
        ends.pop_back();
    return ends;
}

std::vector<std::size_t> CutsThatLoad(const std::vector<std::uint8_t>& document) {
    std::vector<std::size_t> loaded;
    for (const std::size_t end : RecordBoundaries(document)) {
        const std::vector<std::uint8_t> cut(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(end));
        CDizReadStream in(cut);
        CStandaloneScoreDocument holder;
        CScore score;
        score.SetDocument(&holder);
        if (score.LoadFromStream(&holder, in) == ScoreLoadStatus::Loaded)
            loaded.push_back(end);
    }
    return loaded;
}

}  // namespace corv::test
