// The kinds a score document holds, kind code to class: the class column of the kind table
// (base/ScoreKinds.def). Records of kinds without a class are skipped by their length, so documents from newer
// versions still load.

#include <type_traits>

#include "base/ScoreKinds.h"
#include "model/CKindFactory.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CGlissChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/COssiaChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Runs once for each row of the kind table, with the row's class column as T. A void T leaves an
// empty body, so that kind gets no entry in the factory.
template <typename T>
void RegisterKind(CKindFactory& factory, TKindCode kind) {
    // The choice has to fall at compile time: a plain if would still instantiate Make<void> for
    // the rows without a class.
    if constexpr (!std::is_void_v<T>)
        factory.Register(kind, &CKindFactory::Make<T>);
}

CKindFactory BuildScoreKindFactory() {
    CKindFactory factory;
// Each row of the included table expands to one call; a row with name Foo and class CFoo would
// give RegisterKind<CFoo>(factory, kFooKind). The other three columns are ignored here. The macro
// must be defined before the include.
#define CORV_KIND(name, code, order, listing, cls) RegisterKind<cls>(factory, k##name##Kind);
#include "base/ScoreKinds.def"
#undef CORV_KIND
    return factory;
}

}  // namespace

const CKindFactory& ScoreKindFactory() {
    // Built on the first call and shared by every later one; the language guarantees a single
    // initialisation even when threads make that first call together.
    static const CKindFactory factory = BuildScoreKindFactory();
    return factory;
}

}  // namespace corv
