// Lines of a page name their systems by pointer, and deleting a system leaves the lines to a later pagination:
// handing the lines' layout to the systems must not follow a line to a deleted system.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEdit = 44164;

// Whether every system every line of the part shows is still one of the part's systems.
bool LinesNameLiveSystems(const CPart& part) {
    const std::vector<CSystem*>& systems = part.GetSystemManager()->GetSystems();
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CScorePage* page = part.GetPage(p);
        for (int l = 0; l < page->GetLineCount(); ++l) {
            const CSystemLayout* line = page->GetLine(l);
            for (int i = 0; i < line->GetSystemCount(); ++i) {
                if (std::find(systems.begin(), systems.end(), line->GetSystem(i)) == systems.end())
                    return false;
            }
        }
    }
    return true;
}

TEST(StaleLineLayoutTest, ADeletedSystemIsNotFollowedFromItsOldLine) {
    TScoreUndoFixture f;
    f.part->Paginate(false);
    ASSERT_GT(f.part->GetPageCount(), 0);
    ASSERT_TRUE(LinesNameLiveSystems(*f.part));
    // The deletion itself does not paginate; the lines still name the deleted system when the layout is handed
    // on in the same step.
    CheckEditUndoRedo(f, kEdit, [&] {
        CSystemManager& manager = *f.part->GetSystemManager();
        return manager.GetSystem(1)->DeleteWithUndo(&f.Recorder()) && f.Score().RelayoutPartPages(&f.Recorder());
    });
    EXPECT_TRUE(LinesNameLiveSystems(*f.part));

    // Undo brings the system back as a new object, a pagination puts it on a line, and redo deletes it again:
    // the layout is handed on without a history too.
    ASSERT_TRUE(f.History().Undo());
    f.part->Paginate(false);
    ASSERT_TRUE(f.History().Redo());
    EXPECT_TRUE(f.Score().RelayoutPartPages(nullptr));
    EXPECT_TRUE(LinesNameLiveSystems(*f.part));
}

}  // namespace
}  // namespace corv::test
