#pragma once
// A hand-over that keeps what the sign stage hands over of stems, their heads and their beams, and the run of an
// engraved corpus page through the whole page road into it, for the tests that compare the stems of a page with
// the engraver's truth (tests/corpus/README.md).

#include "../notes/CorpusPage.h"
#include "CRecordingHandOver.h"
#include "recognition/localizers/CSignStage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace corv::test {

struct TRecordedNote {
    int position = 0;
    TRect32 rect;
    int accidental = -1;  // the code handed over, -1 none
};

struct TRecordedStem {
    int stave = 0;
    int kind = 0;
    int dots = 0;
    bool up = false;
    TRect32 rect;
    std::vector<TRecordedNote> notes;
    int beam = -1;
};

class CNoteRecorder : public CRecordingHandOver {
public:
    bool SelectStave(int cursor, int stave) override {
        m_stave = stave;
        return CRecordingHandOver::SelectStave(cursor, stave);
    }
    int AddStemEvent(int, int, int kind, int dots, bool up) override {
        stems.push_back({m_stave, kind, dots, up, {}, {}, -1});
        return static_cast<int>(stems.size()) - 1;
    }
    void AddNote(int, int stem, int position, int accidental, int, const TRect32& rect) override {
        stems.at(static_cast<std::size_t>(stem)).notes.push_back({position, rect, accidental});
    }
    void SetStemLength(int, int stem, bool, const TRect32& rect) override {
        stems.at(static_cast<std::size_t>(stem)).rect = rect;
    }
    int AddBeam(int, int, int) override { return beams++; }
    void SetStemBeam(int, int stem, int beam) override { stems.at(static_cast<std::size_t>(stem)).beam = beam; }

    std::vector<TRecordedStem> stems;
    int beams = 0;

protected:
    // The stave the last SelectStave chose, for the recorders of other symbols.
    int CurrentStave() const { return m_stave; }

private:
    int m_stave = 0;
};

// Where a point of the engraved page stands on the page as recognised: the identity, or for a turned page the
// place the run's turn moved its pixel to. The turn is three shears of whole pixels (rows, columns, rows again)
// about the page's middle, in the bitmap's bottom-up rows, so following the same shifts lands on the very pixel;
// the point keeps its place inside the pixel.
struct TPlaneMap {
    double degrees = 0;
    int width = 0, height = 0;
    static int Shift(double value) { return static_cast<int>(std::clamp(value + 0.5, -1e6, 1e6)); }
    std::pair<double, double> operator()(double x, double y) const {
        if (degrees == 0)
            return {x, y};
        const double t = degrees / 180 * 3.14159265359;
        const double rowFactor = -std::tan(t / 2);
        const double columnFactor = std::sin(t);
        const int column = static_cast<int>(std::floor(x));
        const int row = height - 1 - static_cast<int>(std::floor(y));  // stored rows run bottom-up
        const int column1 = column + Shift(rowFactor * (height / 2 - row));
        const int row2 = row + Shift(columnFactor * (width / 2 - column1));
        const int column3 = column1 + Shift(rowFactor * (height / 2 - row2));
        return {column3 + (x - std::floor(x)), (height - 1 - row2) + (y - std::floor(y))};
    }
};

// The measure of a staff that x lies in, from the engraved barlines moved as the page was: barlines closer than
// a staff space end one measure.
inline int MeasureAt(const nlohmann::json& staff, const TPlaneMap& map, double x) {
    const auto& middle = staff["lines"][2];
    const double space = staff["space"].get<double>();
    int measure = 0;
    double previousRight = -1e9;
    for (const auto& barline : staff["barlines"]) {
        const double left = map(barline["x0"].get<double>(), middle["y0"].get<double>()).first;
        if (left - previousRight > space && left < x)
            ++measure;
        previousRight = map(barline["x1"].get<double>(), middle["y0"].get<double>()).first;
    }
    return measure;
}

// Runs corpus page `name` through the page road with `recorder` as the sign stage's hand-over and answers the
// page's truth; `turnedBy` gets the degrees the run turned the page by.
inline nlohmann::json RunRecordedCorpusPage(const std::string& name, CNoteRecorder& recorder,
                                            double* turnedBy = nullptr) {
    CPageRecognizer recognizer;
    CSignStage stage;
    stage.SetHandOver(&recorder);
    recognizer.SetSignStage(&stage);
    EXPECT_EQ(RunCorpusPage(name, recognizer, nullptr, turnedBy), PageResult::Recognised);
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    return nlohmann::json::parse(in);
}

}  // namespace corv::test
