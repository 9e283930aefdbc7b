#include <gtest/gtest.h>

#include <memory>

#include "base/ScoreKinds.h"
#include "model/CKindFactory.h"

namespace corv {
namespace {

// The document's factory creates each kind that has a class, as an object of that kind with the record's id,
// and nothing for the kinds that have none yet.
TEST(ScoreKindsTest, TheFactoryCreatesTheKindsThatHaveAClass) {
    const CKindFactory& factory = ScoreKindFactory();
    const TKindCode withClass[] = {kPartKind,        kSystemKind,       kStaffKind,          kMeasureKind,
                                   kBarlineKind,     kJumpKind,         kKeySignatureKind,   kTimeSignatureKind,
                                   kStemKind,        kNoteKind,         kTempoMarkKind,      kTempoWordKind,
                                   kDynamicKind,     kBreathKind,       kRehearsalKind,      kExpressionKind,
                                   kPedalKind,       kTextKind,         kGuitarChordKind,    kChanPressureKind,
                                   kKeyPressureKind, kControlEventKind, kPitchBendKind,      kProgramChangeKind,
                                   kMetaEventKind,   kSysExEventKind,   kArpeggioKind,       kBeamDataKind,
                                   kTieDataKind,     kGlissDataKind,    kLongTremoloDataKind};
    for (TKindCode kind : withClass) {
        SCOPED_TRACE(KindToString(kind));
        const std::unique_ptr<CScoreObject> object = factory.Create(kind, 77);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetKind(), kind);
        EXPECT_EQ(object->GetId(), 77u);
    }
    // The score header (read in place), derived objects that are never written, and unknown kinds.
    for (TKindCode kind :
         {kScoreKind, kBeamPieceKind, kSlurPieceKind, kVisitingPedalKind, kVisitingEventKind, MakeKind("xyzw")}) {
        SCOPED_TRACE(KindToString(kind));
        EXPECT_FALSE(factory.Knows(kind));
    }
}

}  // namespace
}  // namespace corv
