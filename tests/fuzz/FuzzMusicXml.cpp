// Fuzz target: a MusicXML file through CMusicXmlReader::Import, from bytes, as the open road reads it. A refused
// file must leave the score without a part and say why; a read one must hold sound grids (what editing relies
// on).

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/COperationRecorder.h"
#include "fuzz/FuzzSupport.h"
#include "interchange/musicxml/CMusicXmlReader.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "support/CTestScoreDocument.h"
#include "support/ScoreGridInvariants.h"

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    test::CTestScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    COperationRecorder recorder(nullptr, nullptr, document.GetIdCounter());
    CMusicXmlReader reader(score, nullptr);
    if (!reader.Import(&recorder, data, size)) {
        fuzz::Check(score.GetPartCount() == 0, "score.GetPartCount() == 0");
        fuzz::Check(!reader.GetError().empty(), "!reader.GetError().empty()");
        return 0;
    }
    fuzz::Check(score.GetPartCount() == 1, "score.GetPartCount() == 1");
    const std::vector<std::string> faults = test::CheckScoreGrid(*static_cast<CPart*>(score.GetPart(0)));
    if (!faults.empty())
        std::fprintf(stderr, "%s\n", faults.front().c_str());
    fuzz::Check(faults.empty(), "CheckScoreGrid(part).empty()");
    return 0;
}
