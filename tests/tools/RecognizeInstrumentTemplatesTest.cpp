// The main job's tool gives the score it writes the program's instrument templates, so that the staves' templates,
// set when recognition finishes, name an instrument and a program in the written document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "RecognizedCorpusPage.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystemManager.h"
#include "platform/CDataFolders.h"

namespace corv {
namespace {

struct TTemplatesCase {
    const char* page;
    std::vector<int> staffTemplates;  // the default templates of a recognised part of that many staves
};

void PrintTo(const TTemplatesCase& row, std::ostream* out) {
    *out << row.page;
}

class RecognizeInstrumentTemplatesTest : public testing::TestWithParam<TTemplatesCase> {};

TEST_P(RecognizeInstrumentTemplatesTest, TheWrittenScoreNamesEachStaffsInstrument) {
    const TTemplatesCase& c = GetParam();
    test::CTempFolder folder;
    // No user template file: the program's own table is the one expected.
    ::setenv("XDG_DATA_HOME", (folder / "user").c_str(), 1);
    CStandaloneScoreDocument document;
    CScore score;
    ASSERT_TRUE(test::RecognizeCorpusPage(folder, c.page, "", document, score));

    const CInstrumentTemplateTable shipped(CDataFolders("", CORV_SOURCE_DATA_DIR));
    ASSERT_GT(shipped.GetCount(), 0);
    const CInstrumentTemplateTable& written = score.GetInstrumentTemplates();
    ASSERT_EQ(written.GetCount(), shipped.GetCount());
    const auto& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    const std::vector<CStaff*> staves = manager.GetStaves();
    ASSERT_EQ(staves.size(), c.staffTemplates.size());
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const int index = staves[i]->GetTemplate();
        EXPECT_EQ(index, c.staffTemplates[i]) << "staff " << i;
        ASSERT_TRUE(index >= 0 && index < written.GetCount()) << "staff " << i;
        EXPECT_FALSE(written.GetName(index).empty()) << "staff " << i;
        EXPECT_EQ(written.GetName(index), shipped.GetName(index)) << "staff " << i;
        EXPECT_EQ(written.GetProgramName(index), shipped.GetProgramName(index)) << "staff " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, RecognizeInstrumentTemplatesTest,
                         testing::Values(TTemplatesCase{"melody-300", {9}}, TTemplatesCase{"piano-300", {0, 1}}),
                         [](const testing::TestParamInfo<TTemplatesCase>& row) {
                             std::string name = row.param.page;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace corv
