#pragma once
// Turns one glyph, seen through a picture window, into the 183 features every classifier of text recognition
// reads, in one fixed order: the raw window's aspect ratio, then run lengths, direction fractions, densities,
// run counts, edge profiles and projections of the 64 x 64 grid. The model tables are valid only for exactly
// this code. The owner sets the picture once and re-attaches glyphs to it.

#include "ocr/CPictureInterface.h"

#include <vector>

namespace corv {

constexpr int kFeatureCount = 183;

// A vector of doubles carrying features.
class CVector {
public:
    CVector() = default;
    explicit CVector(int n) { Assign(n, nullptr); }
    virtual ~CVector() = default;

    // n values copied from `values`, or all 0 when it is null.
    void Assign(int n, const double* values);
    void Copy(const CVector& other) { Assign(other.GetCount(), other.GetData()); }
    double GetAt(int i) const { return m_values[static_cast<std::size_t>(i)]; }
    void SetAt(int i, double v) { m_values[static_cast<std::size_t>(i)] = v; }
    int GetCount() const { return static_cast<int>(m_values.size()); }
    const double* GetData() const { return m_values.empty() ? nullptr : m_values.data(); }

private:
    std::vector<double> m_values;
};

// Directions, in this order everywhere: 1 vertical (y grows), 2 horizontal, 3 diagonal (x and y grow),
// 4 anti-diagonal (x grows while y falls).
struct CDirectionMap {
    int width = 0;
    int height = 0;
    std::vector<int> code;  // per pixel, index y * width + x: 0 white, else the direction of the longest run
    std::vector<int> run[4];
    double codeCount[4] = {0, 0, 0, 0};
    int longest[4] = {0, 0, 0, 0};
};

class CGlyphFeatureExtractor {
public:
    void SetPicture(CPictureInterface* picture) { m_picture = picture; }
    // Builds every table from the picture (which must be in normalised mode).
    void Compute(int);
    // Writes the features into out (at least kFeatureCount values) and the picture's raw size.
    void WriteVector(int count, CVector& out, int* rawWidth, int* rawHeight);

    const CDirectionMap& GetDirectionMap() const { return m_map; }

private:
    void ComputeProjections(int w, int h);
    void ComputeProfiles(int w, int h);
    void ComputeDirectionMap(int w, int h);
    void ComputeRunCounts(int w, int h);
    void ComputeZoneDensities(int w, int h);
    void WalkRuns(int x, int y, int dx, int dy, int direction);
    double BandFraction(bool horizontal, int band, int direction) const;
    double ZoneRunMean(int zx, int zy, int direction) const;

    // The picture's value at (x, y) as Compute read it; -1 outside.
    int At(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return -1;
        return m_cells[static_cast<std::size_t>(y * m_width + x)];
    }

    CPictureInterface* m_picture = nullptr;
    std::vector<int> m_cells;
    int m_width = 0;
    int m_height = 0;
    int m_columnProjection[16] = {};
    int m_rowProjection[16] = {};
    int m_topProfile[8] = {};
    int m_bottomProfile[8] = {};
    int m_leftProfile[8] = {};
    int m_rightProfile[8] = {};
    CDirectionMap m_map;
    std::vector<int> m_columnRuns;
    int m_columnRunTotal = 0;
    std::vector<int> m_rowRuns;
    int m_rowRunTotal = 0;
    double m_zoneDensity[16] = {};
    int m_zoneCount = 4;
    int m_featureCount = kFeatureCount;
};

}  // namespace corv
