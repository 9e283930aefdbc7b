#pragma once
// The weighted trapezoid-membership score of the shape tests (note heads, clefs): each feature's value is mapped
// through a trapezoid and the memberships are averaged with the features' weights. Plain functions and records.

#include <span>

namespace corv {

struct TClefFeature {
    double weight = 0;
    double low = 0;   // membership 0 below
    double high = 0;  // membership 0 above
    double plateauStart = 0;
    double plateauEnd = 0;
    double value = 0;
    double membership = 0;
};

// Membership of `value`: 1 on the plateau, linear on the ramps (0.5 on a ramp narrower than 0.00001).
double FeatureMembership(const TClefFeature& feature, double value);
// Records 0 .. n - 2 are features; their weighted mean membership goes into the last record's value and
// membership and is returned (0 when the weights sum to 0.00001 or less).
double FuzzyScore(std::span<TClefFeature> table);

}  // namespace corv
