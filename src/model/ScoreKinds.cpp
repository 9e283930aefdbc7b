// The table of kinds a score document holds: one row per saved class, kind code to class. Records of kinds
// missing here are skipped by their length, so documents from newer versions still load.

#include "model/CKindFactory.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

CKindFactory BuildScoreKindFactory() {
    CKindFactory factory;
    // Rows are added here as the classes of the score model, the symbols and the spans arrive, e.g.
    // factory.Register(MakeKind("meas"), &CKindFactory::Make<CMeasure>);
    factory.Register(MakeKind("part"), &CKindFactory::Make<CPart>);
    factory.Register(MakeKind("syst"), &CKindFactory::Make<CSystem>);
    factory.Register(MakeKind("staf"), &CKindFactory::Make<CStaff>);
    factory.Register(MakeKind("meas"), &CKindFactory::Make<CMeasure>);
    factory.Register(MakeKind("brln"), &CKindFactory::Make<CBarlineChunk>);
    factory.Register(MakeKind("repe"), &CKindFactory::Make<CJumpChunk>);
    factory.Register(MakeKind("kysg"), &CKindFactory::Make<CKeySignatureChunk>);
    factory.Register(MakeKind("tmsg"), &CKindFactory::Make<CTimeSignatureChunk>);
    // Vertical events and the rests in their voice slots: neither has a version gate in its record.
    factory.Register(MakeKind("vert"), &CKindFactory::Make<CVerticalEventChunk>);
    factory.Register(MakeKind("rest"), &CKindFactory::Make<CRestChunk>);
    // Spanning markings: the data object of each family and its two anchors (pieces are never saved).
    // Crescendo words and hairpins read their voice above version 523, crescendo words their text above 576.
    factory.Register(MakeKind("slu-"), &CKindFactory::Make<CSlurChunkData>);
    factory.Register(MakeKind("slu["), &CKindFactory::Make<CLongChunkEnd>);
    factory.Register(MakeKind("slu]"), &CKindFactory::Make<CLongChunkEnd>);
    factory.Register(MakeKind("cre-"), &CKindFactory::Make<CCrescendoChunkData>);
    factory.Register(MakeKind("cre["), &CKindFactory::Make<CLongChunkEnd>);
    factory.Register(MakeKind("cre]"), &CKindFactory::Make<CLongChunkEnd>);
    factory.Register(MakeKind("dyn-"), &CKindFactory::Make<CHairpinChunkData>);
    factory.Register(MakeKind("dyn["), &CKindFactory::Make<CLongChunkEnd>);
    factory.Register(MakeKind("dyn]"), &CKindFactory::Make<CLongChunkEnd>);
    return factory;
}

}  // namespace

const CKindFactory& ScoreKindFactory() {
    static const CKindFactory factory = BuildScoreKindFactory();
    return factory;
}

}  // namespace corv
