// The table of kinds a score document holds: one row per saved class, kind code to class. Records of kinds
// missing here are skipped by their length, so documents from newer versions still load.

#include "model/CKindFactory.h"

namespace corv {
namespace {

CKindFactory BuildScoreKindFactory() {
    CKindFactory factory;
    // Rows are added here as the classes of the score model, the symbols and the spans arrive, e.g.
    // factory.Register(MakeKind("meas"), &CKindFactory::Make<CMeasure>);
    return factory;
}

}  // namespace

const CKindFactory& ScoreKindFactory() {
    static const CKindFactory factory = BuildScoreKindFactory();
    return factory;
}

}  // namespace corv
