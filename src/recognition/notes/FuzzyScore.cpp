// The fuzzy feature score.

#include "recognition/notes/FuzzyScore.h"

namespace corv {

double FeatureMembership(const TClefFeature& f, double v) {
    constexpr double kNarrow = 0.00001;
    if (v < f.low || v > f.high)
        return 0;
    // Tested before the ramps, so where low equals plateauStart a value on that edge scores 1, not
    // 0.5.
    if (v >= f.plateauStart && v <= f.plateauEnd)
        return 1;
    if (v < f.plateauStart)
        return f.plateauStart - f.low < kNarrow ? 0.5 : (v - f.low) / (f.plateauStart - f.low);
    return f.high - f.plateauEnd < kNarrow ? 0.5 : (f.high - v) / (f.high - f.plateauEnd);
}

double FuzzyScore(std::span<TClefFeature> table) {
    if (table.empty())
        return 0;
    double weights = 0;
    double sum = 0;
    // The last record only receives the result, so its own weight is ignored and a table of one
    // record scores 0.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        table[i].membership = FeatureMembership(table[i], table[i].value);
        weights += table[i].weight;
        sum += table[i].weight * table[i].membership;
    }
    // Weights 3 and 1 with memberships 1 and 0.5 give 3.5 / 4 = 0.875.
    const double score = weights <= 0.00001 ? 0 : sum / weights;
    table.back().value = score;
    table.back().membership = score;
    return score;
}

}  // namespace corv
