#pragma once
// The sign stage of the page road: after the page score is built, it walks the page's staves in fifteen steps
// (docs/recognition-road.md lists them with what each reads and leaves), lets the page localizer's managers
// collect what the passes find and hands it to the page score. One per recognition worker, owning that worker's
// page localizer; the run's assembler makes it and gives it to the worker's page recognizer.

#include "recognition/driver/ISignStage.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/notes/GraceNotes.h"

#include <functional>
#include <string>

namespace corv {

class CRleImage;
class ISymbolHandOver;
struct TSignStageAccess;
struct TSystemTable;

class CSignStage : public ISignStage {
public:
    static constexpr int kSteps = 15;  // progress steps of one page

    // The recognition options the page localizer reads: heavier beams, and the search for bowing marks. The
    // localizer reads the glyphs left of the stems with the stage's trained stem-side classifier, so every run of
    // the stage collects grace notes; a caller may give the localizer another reader.
    explicit CSignStage(bool heavyBeams = false, bool bowings = false) : m_localizer(heavyBeams, bowings) {
        m_localizer.SetStemSideReader(&m_stemSide);
    }
    CSignStage(const CSignStage&) = delete;
    CSignStage& operator=(const CSignStage&) = delete;

    // Runs the steps in order, testing for a cancel after each; false with `why` set when the page is cancelled
    // or its work memory cannot be had. The localizer is cleared when it returns or a pass throws.
    bool RecognizeSigns(TSignStagePage& page, std::string& why) override;
    // With the Ossias option: the ossia pass over the page's staves (CPageLocalizer::FindOssia per bar region);
    // the ossias found go into the system table and the page score. A full table refuses an ossia with one
    // warning; memory exhaustion leaves the page without ossias, with a warning.
    void FindOssias(TSignStagePage& page) override;
    // Told after each of the fifteen steps that ran to its end.
    void SetStepReport(std::function<void(int step, int steps)> stepDone) override {
        m_stepReport = std::move(stepDone);
    }

    // Where the managers hand their symbols at the end of the page (stays the caller's); without one the page
    // score receives no symbols.
    void SetHandOver(ISymbolHandOver* handOver) { m_handOver = handOver; }
    // Called with the step's number (1 .. 15) before each step runs; tests use it to throw from a pass.
    void SetStepHook(std::function<void(int step)> hook) { m_stepHook = std::move(hook); }

    // The recognition option "Pedals": when off, the glyph dispatcher's matcher finds no pedal mark. On unless set.
    void SetPedals(bool pedals) { m_pedals = pedals; }
    // The recognition option "Tuplets": when off, no tuplet number or bracket is searched. On unless set.
    void SetTuplets(bool tuplets) { m_localizer.LongSymbols().SetTupletsOption(tuplets); }

    // The recognition option "Ossias": when on, the ossia pass runs before the steps. Off unless set.
    void SetOssias(bool ossias) { m_ossias = ossias; }
    // The recognition option "Fretboard Strings": a chord diagram above a stave is read only when it has this many
    // strings; 0 or less (unless set) reads diagrams of any number of strings.
    void SetFretboardStrings(int strings) { m_fretboardStrings = strings; }

    // The recognition driver's run of the glyph dispatcher (CGlyphDispatcher::kDriverRun): the ink of the spaces
    // above, between and below `staves` cut into boxes and offered to the dynamics and pedal matcher alone, the
    // pedal verifiers only when the "Pedals" option is on. What the verifiers take stays in the page localizer
    // for the page's hand-over. `cancelled`, when given, ends the run between its steps.
    void RunGlyphDispatcher(const CRleImage& image, const TSystemTable& staves,
                            const std::function<bool()>& cancelled = {}) override;

    // Progress steps completed on the last page.
    int StepsDone() const { return m_stepsDone; }
    // Steps whose work exists; the others are counted but do nothing yet.
    static bool StepHasWork(int step);
    static const char* StepName(int step);

    const CPageLocalizer& Localizer() const { return m_localizer; }
    CPageLocalizer& Localizer() { return m_localizer; }

private:
    friend struct TSignStageAccess;

    CStemSideClassifier m_stemSide;  // the localizer's reader unless a caller sets another
    CPageLocalizer m_localizer;
    ISymbolHandOver* m_handOver = nullptr;
    std::function<void(int)> m_stepHook;
    std::function<void(int, int)> m_stepReport;
    int m_stepsDone = 0;
    bool m_pedals = true;
    bool m_ossias = false;
    int m_fretboardStrings = 0;
};

}  // namespace corv
