// A recognition figure on the corpus: how many of the engraved things were found.

#pragma once

namespace corv::test {

struct TTally {
    int found = 0, total = 0;
    void Add(bool hit) {
        total += 1;
        found += hit ? 1 : 0;
    }
    void Add(const TTally& other) {
        found += other.found;
        total += other.total;
    }
    double Percent() const { return total == 0 ? 100.0 : 100.0 * found / total; }
};

}  // namespace corv::test
