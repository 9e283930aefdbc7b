// The three-class glyph classifier and its two configurations.

#include "ocr/CTriClassifier.h"

#include "ocr/CImage.h"
#include "ocr/TriClassifierTables.h"

#include <cstring>

namespace corv {

namespace {

// A configuration: its fixed biases, the observed ranges of its first three features and its classes, with the
// trained scales and offsets of the other features and the trained weights.
TTriTables MakeTables(const TTriTrained& trained, const std::array<double, 3>& bias,
                      const std::array<std::array<double, 2>, 3>& ranges, const std::array<char, 3>& classes,
                      char noClass) {
    TTriTables t;
    t.scale = trained.scale;
    t.offset = trained.offset;
    t.weights = trained.weights;
    // Only the first three features get their mapping from the ranges given here; this overwrites
    // their trained scale and offset.
    for (std::size_t i = 0; i < ranges.size(); ++i)
        CTriClassifier::MapRange(ranges[i][0], ranges[i][1], t.scale[i], t.offset[i]);
    t.bias = bias;
    t.classes = classes;
    t.noClass = noClass;
    return t;
}

}  // namespace

// The 32-bit FNV-1a hash over the bytes of the doubles as they lie in memory: a change in the last
// bit of any value changes it, and so does another byte order. Biases, ranges and classes are not
// covered.
std::uint32_t TriTablesChecksum(const TTriTrained& tables) {
    std::uint32_t hash = 2166136261u;
    const auto add = [&hash](const double* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            unsigned char bytes[sizeof(double)];
            std::memcpy(bytes, &values[i], sizeof(double));
            for (const unsigned char b : bytes)
                hash = (hash ^ b) * 16777619u;
        }
    };
    add(tables.scale.data(), tables.scale.size());
    add(tables.offset.data(), tables.offset.size());
    add(tables.weights.data(), tables.weights.size());
    return hash;
}

CTriClassifier::CTriClassifier() : m_features(kFeatureCount), m_normalised(kFeatureCount) {
    // The extractor reads its pixels from this very object, so a copied classifier would go on
    // reading the original; hence no copying.
    m_extractor.SetPicture(this);
    m_tables.noClass = ' ';
}

// For [11, 34] the scale is 1/23 and the offset -11/23, so 11 gives 0 and 34 gives 1. Values
// outside are not clamped: 45 gives about 1.48. An empty or reversed range leaves the feature as
// it is and avoids a division by zero.
void CTriClassifier::MapRange(double min, double max, double& scale, double& offset) {
    if (max <= min) {
        scale = 1.0;
        offset = 0.0;
        return;
    }
    scale = 1.0 / (max - min);
    offset = -min / (max - min);
}

const TTriTables& CTriClassifier::StemSideTables() {
    // Built once, at the first call; each classifier then works on its own copy.
    static const TTriTables tables = MakeTables(kStemSideTrained, {-3.152806887, 0.507366622, 1.64544026},
                                                {{{11, 34}, {31, 64}, {4, 64}}}, {'0', '1', '2'}, ' ');
    return tables;
}

void CTriClassifier::InitStemSide() {
    InitTables(StemSideTables());
}

const TTriTables& CTriClassifier::JumpSignTables() {
    static const TTriTables tables =
        MakeTables(kJumpSignTrained, {0.55335, 0.76774, -2.321}, {{{3, 99}, {18, 64}, {6, 64}}}, {'C', 'S', '0'}, '0');
    return tables;
}

void CTriClassifier::InitJumpSign() {
    InitTables(JumpSignTables());
}

void CTriClassifier::InitTables(const TTriTables& tables) {
    m_tables = tables;
    m_features.Assign(kFeatureCount, nullptr);
    m_normalised.Assign(kFeatureCount, nullptr);
}

// One of the Init methods must have run: with the zero tables of a new object no class scores
// above 0 and the answer is the no-class character.
char CTriClassifier::Recognize(const CImage& glyph) {
    Attach(&glyph, 1);
    SetNormalized(true);
    m_extractor.Compute(1);
    int width = 0;
    int height = 0;
    m_extractor.WriteVector(kFeatureCount, m_features, &width, &height);
    return CharacterOf(Classify(m_features));
}

int CTriClassifier::Classify(const CVector& features) {
    m_secondClass = -1;
    m_bestScore = 0;
    double secondScore = 0;
    int best = -1;
    // Surplus features are ignored, and a shorter vector is not read past its end.
    const int n = features.GetCount() < kFeatureCount ? features.GetCount() : kFeatureCount;
    m_normalised.Assign(kFeatureCount, nullptr);
    for (int i = 0; i < n; ++i)
        m_normalised.SetAt(i, features.GetAt(i) * m_tables.scale[static_cast<std::size_t>(i)] +
                                  m_tables.offset[static_cast<std::size_t>(i)]);
    for (int j = 0; j < 3; ++j) {
        double s = -m_tables.bias[static_cast<std::size_t>(j)];
        // The weights lie feature by feature: class 1 of feature 2 is at index 7.
        for (int i = 0; i < kFeatureCount; ++i)
            s += m_normalised.GetAt(i) * m_tables.weights[static_cast<std::size_t>(3 * i + j)];
        if (s > m_bestScore) {
            // The old winner moves down to second place, so scores of 0.4, 0.9 and 0.6 end with
            // class 1 best and class 2 second. With only one score above 0 the second class stays
            // -1.
            m_secondClass = best;
            secondScore = m_bestScore;
            best = j;
            m_bestScore = s;
        } else if (s > secondScore) {
            m_secondClass = j;
            secondScore = s;
        }
    }
    return best;
}

}  // namespace corv
