// ocr-train: trains the text recogniser's classifier tree and writes its model tables as a generated source
// file. Glyphs are rendered from installed fonts, degraded, cut into components and turned into features by
// the recogniser's own code, so training features equal runtime features. Every node is a linear two-class
// model trained with liblinear; leaves learn to reject noise, music-font glyphs, broken letters, touching
// pairs and line fragments together with the glyphs the inner nodes send them by mistake. Fixed seeds make
// the tables reproducible. Afterwards the tool measures recognition on fonts held out from training and can
// write the golden crops of the regression test.
//
//   ocr-train --tables src/ocr/OcrModelTables.generated.cpp [--report FILE] [--golden tests/data/ocr]

#include "GlyphSamples.h"
#include "ocr/CTextLineBuilder.h"
#include "ocr/CTextRecognizer.h"
#include "ocr/OcrModelTables.h"
#include "ocr/SvmTreeShape.h"

#include <linear.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace corv::tools {
namespace {

constexpr unsigned kSeed = 20261213;

const char* const kTrainingFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerifItalic.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSansOblique.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf",
    "/usr/share/fonts/opentype/urw-base35/URWBookman-LightItalic.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-bold.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-italic.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-regular.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-bold.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-italic.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreschola-regular.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreschola-bold.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreschola-italic.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrebonum-regular.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrebonum-bold.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-bold.otf",
};

const char* const kMusicFont = "data/fonts/bravura/Bravura.otf";
// Note heads, clefs, rests, accidentals, flags, articulations and ornaments of the music font.
const char32_t kMusicGlyphs[] = {0xE0A0, 0xE0A2, 0xE0A3, 0xE0A4, 0xE050, 0xE062, 0xE05C, 0xE4E3, 0xE4E4, 0xE4E5,
                                 0xE4E6, 0xE4E7, 0xE4E8, 0xE260, 0xE261, 0xE262, 0xE263, 0xE264, 0xE240, 0xE241,
                                 0xE242, 0xE243, 0xE4A0, 0xE4A2, 0xE4C0, 0xE566, 0xE567, 0xE56C, 0xE5E5, 0xE650,
                                 0xE655, 0xE0A9, 0xE0FA, 0xE4C4, 0xE1D5, 0xE1D7, 0xE1E7, 0xE4AC};

// Pixel sizes of the em: capitals from about 10 to 60 pixels high.
const int kTrainingEms[] = {14, 17, 21, 26, 32, 40, 50, 62, 76, 86};

// The engraver's music font prints the numbers of endings and multi-measure rests in its own bold digits, unlike
// any text font: three of its design sizes, the digits about 10 to 60 pixels high, the small sizes of low
// resolutions closer together. They get their own generator so that the samples of the text fonts stay as they
// were.
const char* const kEngraverFonts[] = {"/usr/share/lilypond/2.24.1/fonts/otf/emmentaler-13.otf",
                                      "/usr/share/lilypond/2.24.1/fonts/otf/emmentaler-20.otf",
                                      "/usr/share/lilypond/2.24.1/fonts/otf/emmentaler-26.otf"};
const int kEngraverDigitEms[] = {20, 22, 24, 26, 28, 30, 34, 40, 48, 56, 66, 80, 100, 120};
constexpr unsigned kEngraverSeed = 20261216;
// The music font also has alternate forms of 4 and 7 that no character code maps to (a 4 whose stem starts above
// the crossbar and stands on a split foot, a 7 with a crossed stem); its numbers use them, so they are drawn by
// name into the classes of 4 and 7, from a generator of their own.
const struct {
    const char* glyph;
    char32_t digit;
} kEngraverAlternateDigits[] = {{"four.alt", U'4'}, {"seven.alt", U'7'}};
constexpr unsigned kEngraverAlternateSeed = 20261217;
// Two digits of a count printed close enough to touch make one blob, which must be rejected so that the recogniser
// splits it and reads its digits: this many touching pairs per design size join the reject class, from a generator
// of their own.
constexpr int kEngraverTouchingPairs = 500;
constexpr unsigned kEngraverPairSeed = 20261218;

struct TSample {
    std::array<float, kFeatureCount> features;
    int cls;  // index into the training classes; -1 for the reject class
};

// The recogniser's own road from an image to features: components and merging as in a text crop, then the
// picture window and the extractor of the engine. The largest component stands for the sample; a sample whose
// ink is spread over several large components is left out.
class CFeatureRoad {
public:
    bool Features(const CImage& ink, std::array<float, kFeatureCount>& out) {
        auto working = std::make_unique<CImage>(ink.Width(), ink.Height());
        working->Blit(0, 0, ink);
        CTextLineBuilder builder;
        builder.SetRegions({{0, 0, ink.Width(), ink.Height()}});
        builder.SetImage(std::move(working));
        builder.Build();
        const CGlyphComponent* largest = nullptr;
        int total = 0;
        for (const auto& line : builder.Lines())
            for (const CGlyphComponent& c : line) {
                total += c.pixels;
                if (largest == nullptr || c.pixels > largest->pixels)
                    largest = &c;
            }
        for (const CGlyphComponent& c : builder.Components())
            total += c.pixels;
        if (largest == nullptr || largest->pixels < 0.85 * total)
            return false;
        CImage glyph(largest->width, largest->height);
        glyph.Blit(0, 0, *largest->Image());
        glyph.Invert();
        if (!m_engine.ComputeGlyphFeatures(glyph, {0, 0, glyph.Width(), glyph.Height()}, 0, 0, m_vector))
            return false;
        for (int i = 0; i < kFeatureCount; ++i)
            out[static_cast<std::size_t>(i)] = static_cast<float>(m_vector.GetAt(i));
        return true;
    }

private:
    CTextRecognizerEngine m_engine;
    CVector m_vector{kFeatureCount};
};

struct TTrainingSet {
    std::vector<TTrainingClass> classes;
    std::vector<TSample> samples;
};

void AddSample(TTrainingSet& set, CFeatureRoad& road, const CImage* image, int cls, int& skipped) {
    if (image == nullptr)
        return;
    TSample sample{};
    sample.cls = cls;
    if (road.Features(*image, sample.features))
        set.samples.push_back(sample);
    else
        ++skipped;
}

// The engraver's digits, each once clean and five times degraded, in the class of its digit (0 in that of o). An
// ending's number is printed with a full stop close enough to touch the digit at some resolutions, so every digit
// also comes with its stop: the two as one glyph are the digit.
void AddEngraverDigits(TTrainingSet& set, CFeatureRoad& road, CGlyphRenderer& renderer, int& skipped) {
    std::mt19937 random(kEngraverSeed);
    for (const char* font : kEngraverFonts) {
        if (!renderer.OpenFont(font)) {
            std::cerr << "ocr-train: cannot open " << font << " (install lilypond-fonts)\n";
            std::exit(2);
        }
        for (std::size_t c = 0; c < set.classes.size(); ++c)
            for (char32_t character : set.classes[c].characters) {
                if ((character < U'0' || character > U'9') || !renderer.HasGlyph(character))
                    continue;
                for (int em : kEngraverDigitEms)
                    for (const std::u32string& text : {std::u32string{character}, std::u32string{character, U'.'}})
                        for (int variant = 0; variant < 6; ++variant) {
                            const auto degradation = RandomDegradation(random, variant == 0 ? 0.0 : 1.0);
                            const auto image = renderer.Render(text, em, degradation, random, text.size() > 1 ? -1 : 0);
                            AddSample(set, road, image.get(), static_cast<int>(c), skipped);
                        }
            }
    }
}

// The engraver's alternate 4 and 7, drawn by glyph name like its digits: each once clean and five times degraded,
// alone and with the full stop.
void AddEngraverAlternateDigits(TTrainingSet& set, CFeatureRoad& road, CGlyphRenderer& renderer, int& skipped) {
    std::mt19937 random(kEngraverAlternateSeed);
    for (const char* font : kEngraverFonts) {
        if (!renderer.OpenFont(font)) {
            std::cerr << "ocr-train: cannot open " << font << " (install lilypond-fonts)\n";
            std::exit(2);
        }
        const unsigned stop = renderer.GlyphOfCharacter(U'.');
        for (const auto& alternate : kEngraverAlternateDigits) {
            const unsigned glyph = renderer.GlyphOfName(alternate.glyph);
            int cls = -1;
            for (std::size_t c = 0; c < set.classes.size(); ++c)
                for (char32_t character : set.classes[c].characters)
                    if (character == alternate.digit)
                        cls = static_cast<int>(c);
            if (glyph == 0 || cls < 0) {
                std::cerr << "ocr-train: " << font << " has no glyph " << alternate.glyph << "\n";
                std::exit(2);
            }
            for (int em : kEngraverDigitEms)
                for (const std::vector<unsigned>& glyphs :
                     {std::vector<unsigned>{glyph}, std::vector<unsigned>{glyph, stop}}) {
                    if (glyphs.back() == 0)
                        continue;
                    for (int variant = 0; variant < 6; ++variant) {
                        const auto degradation = RandomDegradation(random, variant == 0 ? 0.0 : 1.0);
                        const auto image =
                            renderer.RenderGlyphs(glyphs, em, degradation, random, glyphs.size() > 1 ? -1 : 0);
                        AddSample(set, road, image.get(), cls, skipped);
                    }
                }
        }
    }
}

// Touching pairs of the engraver's digits for the reject class. The font sets its digits a little apart, so each
// pair is drawn a pixel closer at a time, with the same degradation, until its digits make one blob: the feature
// road takes a pair only when one component holds nearly all its ink.
void AddEngraverTouchingPairs(TTrainingSet& set, CFeatureRoad& road, CGlyphRenderer& renderer, int& skipped) {
    std::mt19937 random(kEngraverPairSeed);
    for (const char* font : kEngraverFonts) {
        if (!renderer.OpenFont(font)) {
            std::cerr << "ocr-train: cannot open " << font << " (install lilypond-fonts)\n";
            std::exit(2);
        }
        std::uniform_int_distribution<int> digit(0, 9);
        std::uniform_int_distribution<std::size_t> size(0, std::size(kEngraverDigitEms) - 1);
        for (int pair = 0; pair < kEngraverTouchingPairs; ++pair) {
            const std::u32string text{static_cast<char32_t>(U'0' + digit(random)),
                                      static_cast<char32_t>(U'0' + digit(random))};
            const int em = kEngraverDigitEms[size(random)];
            const TDegradation degradation = RandomDegradation(random, 0.5);
            const unsigned seed = static_cast<unsigned>(random());
            bool taken = false;
            for (int closer = 0; closer <= em / 3 && !taken; ++closer) {
                std::mt19937 drawing(seed);
                const auto image = renderer.Render(text, em, degradation, drawing, -closer);
                TSample sample{};
                sample.cls = -1;
                if (image != nullptr && road.Features(*image, sample.features)) {
                    set.samples.push_back(sample);
                    taken = true;
                }
            }
            skipped += taken ? 0 : 1;
        }
    }
}

TTrainingSet BuildTrainingSet() {
    TTrainingSet set;
    set.classes = TrainingClasses();
    std::mt19937 random(kSeed);
    CFeatureRoad road;
    CGlyphRenderer renderer;
    int skipped = 0;
    std::vector<std::u32string> letters;
    for (const char* font : kTrainingFonts) {
        if (!renderer.OpenFont(font)) {
            std::cerr << "ocr-train: cannot open " << font << " (install the font packages of "
                      << "scripts/packages-ocr-training.txt)\n";
            std::exit(2);
        }
        for (std::size_t c = 0; c < set.classes.size(); ++c)
            for (char32_t character : set.classes[c].characters) {
                if (!renderer.HasGlyph(character))
                    continue;
                for (int em : kTrainingEms)
                    for (int variant = 0; variant < 3; ++variant) {
                        const auto degradation = RandomDegradation(random, variant == 0 ? 0.0 : 1.0);
                        const auto image = renderer.Render(std::u32string(1, character), em, degradation, random);
                        AddSample(set, road, image.get(), static_cast<int>(c), skipped);
                        // Broken letters and touching pairs teach the leaves what to reject.
                        if (image != nullptr && variant == 1 && std::uniform_int_distribution<int>(0, 3)(random) == 0) {
                            // A slice much taller than wide is a fair l, I or 1: not a reject.
                            const auto part = BrokenPart(*image, random);
                            int left = part->Width(), right = -1;
                            for (int y = 0; y < part->Height(); ++y)
                                for (int x = 0; x < part->Width(); ++x)
                                    if (part->GetPixel(x, y) != 0) {
                                        left = std::min(left, x);
                                        right = std::max(right, x);
                                    }
                            if (right >= left && (right - left + 1) * 3 > image->Height())
                                AddSample(set, road, part.get(), -1, skipped);
                        }
                    }
            }
        for (int pair = 0; pair < 150; ++pair) {
            const auto& a = set.classes[std::uniform_int_distribution<std::size_t>(0, 34)(random)];
            const auto& b = set.classes[std::uniform_int_distribution<std::size_t>(0, 34)(random)];
            const int em =
                kTrainingEms[std::uniform_int_distribution<std::size_t>(0, std::size(kTrainingEms) - 1)(random)];
            std::u32string text{a.characters[0], b.characters[0]};
            const auto image = renderer.Render(text, em, RandomDegradation(random, 0.5), random, -std::max(1, em / 10));
            AddSample(set, road, image.get(), -1, skipped);
        }
    }
    if (renderer.OpenFont(kMusicFont)) {
        for (char32_t glyph : kMusicGlyphs)
            for (int em : {24, 32, 40, 56, 72, 96})
                for (int variant = 0; variant < 3; ++variant) {
                    const auto image =
                        renderer.Render(std::u32string(1, glyph), em, RandomDegradation(random, variant), random);
                    AddSample(set, road, image.get(), -1, skipped);
                }
    } else {
        std::cerr << "ocr-train: run from the repository root (no " << kMusicFont << ")\n";
        std::exit(2);
    }
    AddEngraverDigits(set, road, renderer, skipped);
    AddEngraverAlternateDigits(set, road, renderer, skipped);
    AddEngraverTouchingPairs(set, road, renderer, skipped);
    for (int i = 0; i < 2500; ++i) {
        const int size = std::uniform_int_distribution<int>(8, 60)(random);
        AddSample(set, road, NoiseBlob(random, size).get(), -1, skipped);
        if (i % 2 == 0)
            AddSample(set, road, LineFragment(random, size).get(), -1, skipped);
    }
    std::cerr << "ocr-train: " << set.samples.size() << " samples, " << skipped << " left out\n";
    return set;
}

// A trained linear node: dec = <w, x> - rho over the raw features.
struct TNodeWeights {
    std::array<double, kFeatureCount + 1> values{};  // weights, then rho
    double Decision(const std::array<float, kFeatureCount>& x) const {
        double sum = 0;
        for (int i = 0; i < kFeatureCount; ++i)
            sum += values[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
        return sum - values[kFeatureCount];
    }
};

// Trains one two-class linear model; features are scaled by their ranges for the solver and the scale is folded
// back into the weights. Classes are weighted so that each side counts as much as the other.
TNodeWeights TrainNode(const std::vector<const TSample*>& positives, const std::vector<const TSample*>& negatives,
                       double negativeWeight) {
    TNodeWeights result;
    if (positives.empty() || negatives.empty()) {
        result.values[kFeatureCount] = positives.empty() ? 1 : -1;
        return result;
    }
    const std::size_t count = positives.size() + negatives.size();
    std::vector<feature_node> nodes(count * (kFeatureCount + 2));
    std::vector<feature_node*> rows(count);
    std::vector<double> labels(count);
    std::size_t row = 0;
    for (const auto* group : {&positives, &negatives})
        for (const TSample* sample : *group) {
            feature_node* x = &nodes[row * (kFeatureCount + 2)];
            rows[row] = x;
            int n = 0;
            for (int i = 0; i < kFeatureCount; ++i) {
                const double v =
                    sample->features[static_cast<std::size_t>(i)] / kFeatureRange[static_cast<std::size_t>(i)];
                if (v != 0)
                    x[n++] = {i + 1, v};
            }
            x[n++] = {kFeatureCount + 1, 1.0};  // bias
            x[n] = {-1, 0};
            labels[row] = group == &positives ? 1 : -1;
            ++row;
        }
    problem prob{};
    prob.l = static_cast<int>(count);
    prob.n = kFeatureCount + 1;
    prob.y = labels.data();
    prob.x = rows.data();
    prob.bias = -1;
    int weightLabels[2] = {1, -1};
    double weights[2] = {static_cast<double>(count) / (2.0 * positives.size()),
                         negativeWeight * static_cast<double>(count) / (2.0 * negatives.size())};
    parameter param{};
    param.solver_type = L2R_L2LOSS_SVC;
    param.eps = 0.01;
    param.C = 4;
    param.nr_weight = 2;
    param.weight_label = weightLabels;
    param.weight = weights;
    std::srand(1);
    set_print_string_function([](const char*) {});
    model* trained = train(&prob, &param);
    const double sign = trained->label[0] == 1 ? 1 : -1;
    for (int i = 0; i < kFeatureCount; ++i)
        result.values[static_cast<std::size_t>(i)] = sign * trained->w[i] / kFeatureRange[static_cast<std::size_t>(i)];
    result.values[kFeatureCount] = -sign * trained->w[kFeatureCount];
    free_and_destroy_model(&trained);
    return result;
}

struct TTrainedTree {
    std::vector<TNodeWeights> nodes{kSvmNodeCount};
    std::vector<std::array<int, kFeatureCount>> envelope{2 * kClassCount};
};

void CollectClasses(int node, const std::map<std::string, int>& classOfLabel, std::set<int>& out) {
    const TSvmNodeShape& shape = kSvmTreeShape[node];
    if (shape.leftChild == nullptr) {
        out.insert(classOfLabel.at(shape.label));
        return;
    }
    CollectClasses(FindSvmNode(shape.leftChild), classOfLabel, out);
    CollectClasses(FindSvmNode(shape.rightChild), classOfLabel, out);
}

constexpr std::size_t kSamplesPerClass = 600;

void TakeEvenly(const std::vector<const TSample*>& samples, std::vector<const TSample*>& out) {
    const std::size_t count = std::min(samples.size(), kSamplesPerClass);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(samples[i * samples.size() / count]);
}

TTrainedTree TrainTree(const TTrainingSet& set) {
    TTrainedTree tree;
    std::map<std::string, int> classOfLabel;
    for (std::size_t c = 0; c < set.classes.size(); ++c)
        classOfLabel[set.classes[c].label] = static_cast<int>(c);

    std::vector<std::vector<const TSample*>> classSamples(set.classes.size());
    for (const TSample& sample : set.samples)
        if (sample.cls >= 0)
            classSamples[static_cast<std::size_t>(sample.cls)].push_back(&sample);

    // Inner nodes: the classes of one child's subtree against the other's.
    for (int node = 0; node < kSvmNodeCount; ++node) {
        const TSvmNodeShape& shape = kSvmTreeShape[node];
        if (shape.leftChild == nullptr)
            continue;
        std::set<int> left;
        std::set<int> right;
        CollectClasses(FindSvmNode(shape.leftChild), classOfLabel, left);
        CollectClasses(FindSvmNode(shape.rightChild), classOfLabel, right);
        const std::set<int>& positive = shape.positiveGoesLeft ? left : right;
        const std::set<int>& negative = shape.positiveGoesLeft ? right : left;
        // Every class counts alike: each gives at most kSamplesPerClass glyphs (evenly spread over its
        // samples), and the two sides weigh what their classes weigh, so a side of one class does not pull
        // the boundary into the classes of the other.
        std::vector<const TSample*> positives;
        std::vector<const TSample*> negatives;
        for (int cls : positive)
            TakeEvenly(classSamples[static_cast<std::size_t>(cls)], positives);
        for (int cls : negative)
            TakeEvenly(classSamples[static_cast<std::size_t>(cls)], negatives);
        const double negativeWeight =
            static_cast<double>(negatives.size()) / static_cast<double>(std::max<std::size_t>(1, positives.size()));
        tree.nodes[static_cast<std::size_t>(node)] = TrainNode(positives, negatives, negativeWeight);
        std::cerr << "ocr-train: node " << shape.name << " " << positives.size() << "/" << negatives.size() << "\n";
    }

    // Route every sample down the inner nodes; each leaf learns to reject what arrives there wrongly.
    const int root = FindSvmNode(kSvmRootName);
    std::vector<std::vector<const TSample*>> arrivals(kSvmNodeCount);
    for (const TSample& sample : set.samples) {
        int node = root;
        while (kSvmTreeShape[node].leftChild != nullptr) {
            const TSvmNodeShape& shape = kSvmTreeShape[node];
            const bool positive = tree.nodes[static_cast<std::size_t>(node)].Decision(sample.features) > 0;
            node = FindSvmNode(positive == shape.positiveGoesLeft ? shape.leftChild : shape.rightChild);
        }
        arrivals[static_cast<std::size_t>(node)].push_back(&sample);
    }
    std::vector<const TSample*> rejects;
    for (const TSample& sample : set.samples)
        if (sample.cls < 0)
            rejects.push_back(&sample);
    for (int node = 0; node < kSvmNodeCount; ++node) {
        const TSvmNodeShape& shape = kSvmTreeShape[node];
        if (shape.leftChild != nullptr)
            continue;
        const int cls = classOfLabel.at(shape.label);
        std::vector<const TSample*> positives;
        std::vector<const TSample*> negatives = rejects;
        for (const TSample& sample : set.samples)
            if (sample.cls == cls)
                positives.push_back(&sample);
        for (const TSample* sample : arrivals[static_cast<std::size_t>(node)])
            if (sample->cls >= 0 && sample->cls != cls)
                negatives.push_back(sample);
        tree.nodes[static_cast<std::size_t>(node)] = TrainNode(positives, negatives, 0.7);
        std::cerr << "ocr-train: leaf " << shape.label << " " << positives.size() << "/" << negatives.size() << "\n";
    }

    // Envelopes: the feature ranges of each class over its training glyphs.
    for (int c = 0; c < kClassCount; ++c) {
        tree.envelope[static_cast<std::size_t>(2 * c)].fill(1 << 20);
        tree.envelope[static_cast<std::size_t>(2 * c + 1)].fill(-1);
    }
    for (const TSample& sample : set.samples) {
        if (sample.cls < 0)
            continue;
        const int c = ClassIndexOfLabel(set.classes[static_cast<std::size_t>(sample.cls)].label.c_str());
        if (c < 0)
            continue;
        for (int i = 0; i < kFeatureCount; ++i) {
            const int v = static_cast<int>(sample.features[static_cast<std::size_t>(i)]);
            auto& lo = tree.envelope[static_cast<std::size_t>(2 * c)][static_cast<std::size_t>(i)];
            auto& hi = tree.envelope[static_cast<std::size_t>(2 * c + 1)][static_cast<std::size_t>(i)];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    for (int c = 0; c < kClassCount; ++c)
        for (int i = 0; i < kFeatureCount; ++i) {
            auto& lo = tree.envelope[static_cast<std::size_t>(2 * c)][static_cast<std::size_t>(i)];
            auto& hi = tree.envelope[static_cast<std::size_t>(2 * c + 1)][static_cast<std::size_t>(i)];
            if (hi < lo) {  // a class without samples accepts everything
                lo = 0;
                hi = kFeatureRange[static_cast<std::size_t>(i)];
            }
        }
    return tree;
}

// The trained tree as model tables the recogniser can run on.
struct TRunnableTables {
    explicit TRunnableTables(const TTrainedTree& tree) {
        for (int i = 0; i < kSvmNodeCount; ++i) {
            TSvmModel& model = models[static_cast<std::size_t>(i)];
            model.l = 1;
            model.nSV[0] = 1;
            model.sv = tree.nodes[static_cast<std::size_t>(i)].values.data();
            model.coef = coef;
            model.rho = tree.nodes[static_cast<std::size_t>(i)].values[kFeatureCount];
        }
        for (const auto& row : tree.envelope)
            envelope.insert(envelope.end(), row.begin(), row.end());
        tables.models = models.data();
        tables.envelope = envelope.data();
        tables.range = kFeatureRange.data();
    }
    std::vector<TSvmModel> models{kSvmNodeCount};
    std::vector<int> envelope;
    double coef[1] = {1.0};
    TOcrModelTables tables;
};

void WriteTables(const TTrainedTree& tree, const std::string& path) {
    static double weights[kSvmNodeCount][kFeatureCount + 1];
    static int envelope[2 * kClassCount][kFeatureCount];
    for (int i = 0; i < kSvmNodeCount; ++i)
        for (int j = 0; j <= kFeatureCount; ++j)
            weights[i][j] = tree.nodes[static_cast<std::size_t>(i)].values[static_cast<std::size_t>(j)];
    for (int i = 0; i < 2 * kClassCount; ++i)
        for (int j = 0; j < kFeatureCount; ++j)
            envelope[i][j] = tree.envelope[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    std::ofstream out(path);
    out << "// Generated by tools/ocr-train (see tools/ocr-train/README.md); do not edit by hand.\n"
        << "// Per node of the classifier tree: the weights of its linear model, then its bias rho.\n"
        << "// clang-format off\n"
        << "#include \"ocr/OcrModelTables.h\"\n\nnamespace corv {\n\n"
        << "const double kTrainedNodeWeights[kSvmNodeCount][kFeatureCount + 1] = {\n";
    char buffer[64];
    for (int i = 0; i < kSvmNodeCount; ++i) {
        out << "    // " << kSvmTreeShape[i].name << "\n    {";
        for (int j = 0; j <= kFeatureCount; ++j) {
            std::snprintf(buffer, sizeof buffer, "%.17g", weights[i][j]);
            out << (j == 0 ? "" : ", ") << (j % 6 == 0 && j != 0 ? "\n     " : "") << buffer;
        }
        out << "},\n";
    }
    out << "};\n\nconst int kTrainedEnvelope[2 * kClassCount][kFeatureCount] = {\n";
    for (int i = 0; i < 2 * kClassCount; ++i) {
        out << "    {";
        for (int j = 0; j < kFeatureCount; ++j)
            out << (j == 0 ? "" : ", ") << (j % 20 == 0 && j != 0 ? "\n     " : "") << envelope[i][j];
        out << "},\n";
    }
    std::snprintf(buffer, sizeof buffer, "0x%016llxULL",
                  static_cast<unsigned long long>(ComputeTablesChecksum(weights, envelope)));
    out << "};\n\nconst std::uint64_t kTrainedTablesChecksum = " << buffer << ";\n\n}  // namespace corv\n";
}

}  // namespace
}  // namespace corv::tools

int RunEvaluation(const corv::TOcrModelTables& tables, const std::string& reportPath, const std::string& goldenDir);

int main(int argc, char** argv) {
    std::string tablesPath;
    std::string reportPath;
    std::string goldenDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--tables")
            tablesPath = argv[i + 1];
        else if (option == "--report")
            reportPath = argv[i + 1];
        else if (option == "--golden")
            goldenDir = argv[i + 1];
    }
    if (tablesPath.empty()) {
        std::cerr << "usage: ocr-train --tables FILE [--report FILE] [--golden DIR]  (run from the repository root)\n";
        return 2;
    }
    const auto set = corv::tools::BuildTrainingSet();
    const auto tree = corv::tools::TrainTree(set);
    corv::tools::WriteTables(tree, tablesPath);
    const corv::tools::TRunnableTables runnable(tree);
    return RunEvaluation(runnable.tables, reportPath, goldenDir);
}
