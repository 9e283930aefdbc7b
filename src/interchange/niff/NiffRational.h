#pragma once
// Musical times and durations of the NIFF export: fractions of a whole note in 64-bit arithmetic, reduced after
// every step so that nothing a score holds can overflow them. Written into a file as two SHORTs, each checked
// to fit by the field setter.

#include <cstdint>
#include <numeric>

namespace corv {

struct TNiffRational {
    std::int64_t num = 0;
    std::int64_t den = 1;

    // Reduced by the greatest common divisor; a zero numerator keeps its denominator (0/den).
    TNiffRational Reduced() const {
        if (num == 0 || den == 0)
            return *this;
        const std::int64_t g = std::gcd(num, den);
        TNiffRational r{num / g, den / g};
        if (r.den < 0) {
            r.num = -r.num;
            r.den = -r.den;
        }
        return r;
    }
    friend TNiffRational operator+(TNiffRational a, TNiffRational b) {
        if (a.den == b.den)
            return TNiffRational{a.num + b.num, a.den}.Reduced();
        const std::int64_t l = std::lcm(a.den, b.den);
        return TNiffRational{a.num * (l / a.den) + b.num * (l / b.den), l}.Reduced();
    }
    friend TNiffRational operator*(TNiffRational a, TNiffRational b) {
        return TNiffRational{a.num * b.num, a.den * b.den}.Reduced();
    }
    // Compared by cross-multiplying in 128 bits.
    friend bool operator<(TNiffRational a, TNiffRational b) {
        return static_cast<__int128>(a.num) * b.den < static_cast<__int128>(b.num) * a.den;
    }
    friend bool operator>(TNiffRational a, TNiffRational b) { return b < a; }
    friend bool SameValue(TNiffRational a, TNiffRational b) { return !(a < b) && !(b < a); }
};

}  // namespace corv
