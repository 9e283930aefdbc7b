// Measures the trained tables on fonts held out from training, at 200, 300 and 600 dpi, through the whole
// recogniser (components, lines, classification, line rules), and writes the golden crops of the regression
// test: degraded single characters the callers read, shapes that must be rejected, and short text lines.

#include "GlyphSamples.h"
#include "ocr/CTextRecognizer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

namespace corv::tools {
namespace {

// Each picture is drawn in memory, read by a freshly built CTextRecognizer, and counted in tallies
// kept per resolution, and for the short texts per text as well. One generator, started from this
// seed in RunEvaluation, feeds the rendering, the degradation and the noise shapes in turn, so
// adding, dropping or reordering a draw changes the random numbers of the images after it. Golden
// crops go to disk as they are met, while their manifest rows gather in memory and are written
// last.
constexpr unsigned kEvaluationSeed = 7;

// The order matters: KeptFont picks golden fonts by index into this list, so inserting or moving
// an entry changes which fonts supply the crops.
const char* const kHeldOut[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Italic.otf",
    "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf",
    "/usr/share/fonts/opentype/urw-base35/P052-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/P052-Italic.otf",
};

// What the callers read: digits, o/O (read as 0), 8 and g of octave lines, and volta numbers.
const char* const kCallerTexts[] = {"1", "2", "3", "4", "5", "6", "7", "8",  "9", "0",
                                    "o", "O", "g", "B", "I", "l", "t", "1.", "2."};
const char* const kLineTexts[] = {"12345", "3",      "10",       "Allegro", "Andante",
                                  "rit.",  "Sonata", "Moderato", "la-ment", "love"};
// The report's headings spell out these three values and KeptFont branches on them, so a change
// here has to be carried to both.
const int kDpis[] = {200, 300, 600};
const double kPoints[] = {8, 12};

// Callers read o, O and 0 alike.
std::string Canonical(std::string text) {
    // Applied to both the expected and the read text, so "10" and "1O" both become "1o" and
    // compare equal. Other letters keep their case.
    for (char& c : text)
        if (c == 'O' || c == '0')
            c = 'o';
    return text;
}

// Joins the results in the recogniser's order with nothing between them, so a text split into
// several results can still match as a whole. An empty string means that nothing was read.
std::string ReadText(const CImage& ink, const TOcrModelTables& tables) {
    CTextRecognizer recognizer(tables);
    const auto dib = MakePageDib(ink);
    recognizer.RecognizeLines(dib, 0, 0, ink.Width(), ink.Height());
    std::string text;
    for (const TTextResult& r : recognizer.GetResults())
        text += r.text;
    return text;
}

// What the glyph reads as one word, with its state and the classifier's proposal: why a line came back empty.
std::string WordRead(const CImage& ink, const TOcrModelTables& tables) {
    CTextRecognizer recognizer(tables);
    const auto dib = MakePageDib(ink);
    recognizer.RecognizeWord(dib, 0, 0, ink.Width(), ink.Height());
    std::string text;
    // The leading space lets the caller append this straight after the "text -> " key. State and
    // proposal become part of that key, so empty reads with different causes are counted apart.
    for (const TTextResult& r : recognizer.GetResults())
        text += " (" + r.text + " " + r.alternative + " " + std::to_string(r.state) + ")";
    return text;
}

// Looks at the first character of each result: no results, empty results and results starting with
// punctuation all count as rejected. The cast is needed because std::isalnum is undefined for
// negative char values.
bool ReadsAsRejected(const CImage& ink, const TOcrModelTables& tables) {
    CTextRecognizer recognizer(tables);
    const auto dib = MakePageDib(ink);
    recognizer.RecognizeLines(dib, 0, 0, ink.Width(), ink.Height());
    for (const TTextResult& r : recognizer.GetResults())
        if (!r.text.empty() && std::isalnum(static_cast<unsigned char>(r.text[0])))
            return false;
    return true;
}

// The held-out fonts whose crops go into the golden set: one or two per resolution.
bool KeptFont(int dpi, std::size_t font, int count) {
    // Gives fonts 0 and 5 at 200 dpi, 4 and 6 at 300, 8 and 1 at any other resolution; the second
    // of each pair counts only when `count` exceeds one.
    const std::size_t first = dpi == 200 ? 0 : (dpi == 300 ? 4 : 8);
    const std::size_t second = dpi == 200 ? 5 : (dpi == 300 ? 6 : 1);
    return font == first || (count > 1 && font == second);
}

// Widens byte by byte, which is right only for ASCII such as the text tables above; a multi-byte
// character would fall apart into several code points.
std::u32string Wide(const std::string& text) {
    return {text.begin(), text.end()};
}

struct TTally {
    int right = 0;
    int total = 0;
    void Add(bool ok) {
        right += ok ? 1 : 0;
        ++total;
    }
    // An empty tally gives 0 instead of dividing by zero, and 100.0 keeps the division out of
    // integers: 2 of 3 gives 66.7, not 0.
    double Rate() const { return total == 0 ? 0 : 100.0 * right / total; }
};

// Binary PBM packs eight pixels to a byte, leftmost in the highest bit, a set bit being black.
// Each row starts on a new byte: a row 10 pixels wide takes two bytes, the last six bits zero.
void WritePbm(const CImage& image, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << image.Width() << " " << image.Height() << "\n";
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); x += 8) {
            unsigned char byte = 0;
            for (int b = 0; b < 8 && x + b < image.Width(); ++b)
                if (image.GetPixel(x + b, y) != 0)
                    byte |= static_cast<unsigned char>(0x80 >> b);
            out.put(static_cast<char>(byte));
        }
    }
}

}  // namespace
}  // namespace corv::tools

// An empty `reportPath` or `goldenDir` switches that output off. A held-out font that does not
// open ends the run with 2 before report and manifest are written, though crops may already be on
// disk.
int RunEvaluation(const corv::TOcrModelTables& tables, const std::string& reportPath, const std::string& goldenDir) {
    using namespace corv;
    using namespace corv::tools;
    std::mt19937 random(kEvaluationSeed);
    CGlyphRenderer renderer;
    std::map<std::string, std::map<int, TTally>> perText;  // text -> dpi -> tally
    std::map<int, TTally> lines;
    std::map<int, TTally> rejects;
    std::map<std::string, int> confusions;
    std::ostringstream golden;
    int goldenCount = 0;
    // One counter numbers the crops of all kinds, so file names stay unique across kinds. The
    // generator is not touched here, so the measured rates are the same with or without a golden
    // directory.
    const auto keep = [&](const CImage& image, const std::string& kind, const std::string& expected) {
        if (goldenDir.empty())
            return;
        std::ostringstream name;
        name << kind << "-" << std::setw(3) << std::setfill('0') << goldenCount++ << ".pbm";
        WritePbm(image, std::filesystem::path(goldenDir) / name.str());
        golden << name.str() << "\t" << kind << "\t" << expected << "\n";
    };

    for (std::size_t f = 0; f < std::size(kHeldOut); ++f) {
        if (!renderer.OpenFont(kHeldOut[f])) {
            std::cerr << "ocr-train: cannot open " << kHeldOut[f] << "\n";
            return 2;
        }
        for (int dpi : kDpis)
            for (double points : kPoints) {
                // Points to pixels at 72 points an inch: 8 points at 200 dpi is 22.2, rounded to
                // 22; 12 points at 600 dpi is 100.
                const int em = static_cast<int>(std::lround(points / 72 * dpi));
                for (const char* text : kCallerTexts)
                    for (int variant = 0; variant < 3; ++variant) {
                        // Variant 0 is drawn with degradation 0, the other two with 0.7. A null
                        // image is skipped and does not enter the total.
                        const auto image =
                            renderer.Render(Wide(text), em, RandomDegradation(random, variant == 0 ? 0 : 0.7), random);
                        if (image == nullptr)
                            continue;
                        const std::string read = ReadText(*image, tables);
                        perText[text][dpi].Add(Canonical(read) == Canonical(text));
                        if (Canonical(read) != Canonical(text))
                            ++confusions[std::string(text) + " -> " + read +
                                         (read.empty() ? WordRead(*image, tables) : "")];
                        // The expected text stored is the one drawn, not the one read.
                        if (variant == 1 && points == 8 && KeptFont(dpi, f, 2))
                            keep(*image, "glyph", text);
                    }
                for (const char* text : kLineTexts) {
                    const auto image = renderer.Render(Wide(text), em, RandomDegradation(random, 0.4), random);
                    if (image == nullptr)
                        continue;
                    const std::string read = ReadText(*image, tables);
                    lines[dpi].Add(Canonical(read) == Canonical(text));
                    if (Canonical(read) != Canonical(text))
                        ++confusions[std::string(text) + " -> " + read];
                    if (points == 8 && dpi != 600 && KeptFont(dpi, f, 1))
                        keep(*image, "line", text);
                }
            }
    }
    // When this font does not open, the music glyphs are skipped without an error and the
    // rejection rates rest on the shapes below alone.
    if (renderer.OpenFont("data/fonts/bravura/Bravura.otf")) {
        const char32_t music[] = {0xE0A4, 0xE0A3, 0xE050, 0xE062, 0xE4E5, 0xE4E6, 0xE260, 0xE262,
                                  0xE240, 0xE4A0, 0xE0A2, 0xE4E4, 0xE261, 0xE4C0, 0xE242, 0xE566};
        for (int dpi : kDpis)
            for (char32_t glyph : music) {
                const int em = dpi / 5;  // music drawn for a staff of about a fifth of an inch
                const auto image =
                    renderer.Render(std::u32string(1, glyph), em, RandomDegradation(random, 0.7), random);
                if (image == nullptr)
                    continue;
                rejects[dpi].Add(ReadsAsRejected(*image, tables));
                // Picks two glyphs that differ by resolution: indices 2 and 7 at 200 dpi, 3 and 8
                // at 300, 6 and 11 at 600.
                if (glyph == music[dpi / 100 % 16] || glyph == music[(dpi / 100 + 5) % 16])
                    keep(*image, "reject", "");
            }
    }
    for (int dpi : kDpis)
        for (int i = 0; i < 40; ++i) {
            // Sizes run from a tenth of the resolution to just under a fifth: 20 to 39 at 200 dpi.
            const int size = dpi / 10 + static_cast<int>(random() % static_cast<unsigned>(dpi / 10));
            const auto blob = i % 2 == 0 ? NoiseBlob(random, size) : LineFragment(random, size);
            rejects[dpi].Add(ReadsAsRejected(*blob, tables));
            if (i % 10 == 0)
                keep(*blob, "reject", "");
        }

    std::ostringstream report;
    report << std::fixed << std::setprecision(1);
    report << "Held-out fonts: Liberation Serif, C059, P052 (regular, bold, italic); 8 and 12 point; clean and "
              "degraded.\n";
    report << "Per text, share read exactly (o, O and 0 alike), % at 200 / 300 / 600 dpi:\n";
    TTally all;
    for (const char* text : kCallerTexts) {
        report << "  " << std::setw(3) << text << " ";
        for (int dpi : kDpis) {
            const TTally& t = perText[text][dpi];
            report << " " << std::setw(6) << t.Rate();
            // Summing counts rather than averaging the rates weighs each text by the samples
            // actually drawn.
            all.right += t.right;
            all.total += t.total;
        }
        report << "\n";
    }
    report << "  all caller texts: " << all.Rate() << "% of " << all.total << "\n";
    report << "Text lines read exactly, % at 200 / 300 / 600 dpi:";
    for (int dpi : kDpis)
        report << " " << lines[dpi].Rate();
    report << "\nNoise, line fragments and music glyphs rejected (no letter or digit), %:";
    for (int dpi : kDpis)
        report << " " << rejects[dpi].Rate();
    report << "\n";
    std::vector<std::pair<int, std::string>> common;
    // Negated counts make the plain ascending sort put the most frequent first, with ties in
    // alphabetical order; the sign is turned back when printing.
    for (const auto& [what, count] : confusions)
        common.emplace_back(-count, what);
    std::sort(common.begin(), common.end());
    report << "Most common misreadings:\n";
    for (std::size_t i = 0; i < common.size() && i < 40; ++i)
        report << "  " << -common[i].first << "  " << common[i].second << "\n";
    std::cout << report.str();
    if (!reportPath.empty())
        std::ofstream(reportPath) << report.str();
    if (!goldenDir.empty()) {
        std::ofstream manifest(std::filesystem::path(goldenDir) / "golden.tsv");
        manifest << "# Degraded crops of fonts held out from training, written by tools/ocr-train: file, kind\n"
                 << "# (glyph, line: read exactly, o, O and 0 alike; reject: no letter or digit), expected text.\n"
                 << golden.str();
    }
    // Low rates do not change the exit status; they show only in the report.
    return 0;
}
