// The reference rows fitted to the music fonts: the generated table is what its tool wrote, and a verifier
// measures a candidate against the nearest of its own references and its kind's fitted rows.

#include "recognition/localizers/MarkReferences.h"

#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CSymbol.h"

#include <gtest/gtest.h>

#include <set>

namespace corv {
namespace {

// A verifier whose distance the test reads.
class CMeasuringSymbol : public CSymbol {
public:
    using CSymbol::CSymbol;
    using CSymbol::Distance;
};

TSymbolFeatures At(const CSymbol::TReferences& references) {
    TSymbolFeatures f;
    f.invariants = references;
    return f;
}

TEST(MarkReferencesTest, GeneratedRowsMatchTheirChecksumAndKeepEachKindTogether) {
    const std::span<const TMarkReferences> rows = FittedMarkReferences();
    EXPECT_EQ(MarkReferencesChecksum(rows), FittedMarkReferencesChecksum());
    // A verifier takes its kind's rows as one run of the table.
    std::set<int> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && rows[i].kindCode == rows[i - 1].kindCode)
            continue;
        EXPECT_TRUE(seen.insert(rows[i].kindCode).second) << rows[i].kindCode;
    }
}

TEST(MarkReferencesTest, TheChecksumSeesEveryField) {
    const TMarkReferences row{16513, 0, {1, 2, 3, 4, 5, 6}};
    const std::uint32_t base = MarkReferencesChecksum(std::span(&row, 1));
    for (const TMarkReferences& changed :
         {TMarkReferences{16514, 0, {1, 2, 3, 4, 5, 6}}, TMarkReferences{16513, 1, {1, 2, 3, 4, 5, 6}},
          TMarkReferences{16513, 0, {1, 2, 3, 4, 5, 7}}})
        EXPECT_NE(MarkReferencesChecksum(std::span(&changed, 1)), base);
}

TEST(MarkReferencesTest, AVerifierMeasuresAgainstTheNearestOfItsReferencesAndItsFittedRows) {
    CPageLocalizer localizer;
    const CSymbol::TReferences far{900, 900, 900, 900, 900, 900};
    for (const TMarkReferences& row : FittedMarkReferences()) {
        SCOPED_TRACE(row.kindCode);
        const CMeasuringSymbol verifier(localizer, row.kindCode, far, 20);
        EXPECT_EQ(verifier.Distance(At(row.references)), 0);
        EXPECT_EQ(verifier.Distance(At(far)), 0);
    }
    // A kind without fitted rows measures against its own references alone.
    const CMeasuringSymbol unfitted(localizer, 1, far, 20);
    const CSymbol::TReferences origin{};
    EXPECT_DOUBLE_EQ(unfitted.Distance(At(origin)), CSymbol::Distance(At(origin), far));
}

}  // namespace
}  // namespace corv
