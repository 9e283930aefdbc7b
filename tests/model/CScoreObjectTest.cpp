#include "model/CScoreObject.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

class CReferringObject : public CScoreObject {
public:
    CReferringObject() : CScoreObject(MakeKind("test"), 1) {
        AddReference(0, 10);
        AddReference(2, 30);
        AddReference(2, 31);
    }
    void LinkByKind(CScoreObject* object) override { offered.push_back(object->GetId()); }
    std::vector<TObjectId> offered;
};

TEST(CScoreObjectTest, UpdateMarkedFollowsTheSelection) {
    CScoreObject plain(MakeKind("text"), 1);
    plain.Select();
    EXPECT_TRUE(plain.UpdateMarked());
    EXPECT_TRUE(plain.IsMarked());
    plain.Deselect();
    EXPECT_FALSE(plain.UpdateMarked());
    EXPECT_FALSE(plain.IsMarked());
}

TEST(CScoreObjectTest, ResolvesReferencesRowByRowAndSkipsMissingIds) {
    CReferringObject referring;
    CScoreObject a(MakeKind("meas"), 10), c(MakeKind("slu["), 31);
    const TIdMap map = {{10, &a}, {31, &c}};
    referring.ResolveReferences(map);
    EXPECT_EQ(referring.offered, (std::vector<TObjectId>{10, 31}));
    EXPECT_TRUE(referring.HasReference(2, 30));
    EXPECT_FALSE(referring.HasReference(1, 10));
    EXPECT_FALSE(referring.HasReference(7, 10));
    referring.ClearReferences();
    EXPECT_FALSE(referring.HasReference(0, 10));
}

}  // namespace
}  // namespace corv
