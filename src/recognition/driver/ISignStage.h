#pragma once
// The last stage of the page road: clefs, signatures, stems, notes and every other symbol of a page, and their
// hand-over to the page score. The driver declares it and runs it as one row of its page stages; the symbol
// localizers implement it (the driver sits below them and never includes their headers). Whoever assembles the
// recognition run makes one per worker and hands it to that worker's page recognizer.

#include <functional>
#include <string>
#include <vector>

namespace corv {

class CRleImage;
class CScoreBuilder;
struct TBarlineTable;
struct TRleBitmapDesc;
struct TSystemTable;

// What the sign stage reads and may change of the page recognizer's state, for the length of one page.
struct TSignStagePage {
    CRleImage& image;
    TSystemTable& systems;
    TBarlineTable& barlines;       // measure boundaries of every stave (the grid's); the stage moves cursors in it
    TBarlineTable& spaceBarlines;  // pieces found between the staves of a system
    const TRleBitmapDesc& desc;
    int unit = 1;                        // pixel unit: dpi / 64, at least 1
    CScoreBuilder* builder = nullptr;    // the page score's builder, null when the road ends at the grid
    std::vector<std::string>& warnings;  // texts for the user about this page
    // True once the user asked to stop; safe to call from the worker.
    std::function<bool()> cancelled;
};

class ISignStage {
public:
    virtual ~ISignStage() = default;
    // Runs the stage on one page. False when the page fails (cancelled, work memory refused), with `why` set.
    // May throw the recognition exceptions; the page stage loop catches them and fails the page. Whatever
    // happens, the stage's own page state is empty again when it returns or throws.
    virtual bool RecognizeSigns(TSignStagePage& page, std::string& why) = 0;
    // The ossia pass, run once the page score is built and before RecognizeSigns: the small staves printed above
    // a few bars of a stave are inserted into the system table in front of their staves, marked as ossias, and
    // added to the page score. It never fails the page: what it cannot do goes to the page's warnings and the
    // page goes on without ossias. A stage that looks for no ossias leaves the page as it is.
    virtual void FindOssias(TSignStagePage& /*page*/) {}
    // Told after each step of the stage (`step` of `steps`), on the worker's thread, for the progress display.
    // A stage without steps of its own tells nothing.
    virtual void SetStepReport(std::function<void(int step, int steps)> /*stepDone*/) {}
    // The unassigned-glyph run that RecognizeSigns makes among its steps, on its own: the ink of the spaces above,
    // between and below `staves` offered to the dynamics and pedal marks, what they take kept for the page's
    // hand-over. `cancelled`, when given, ends it between its steps. A stage without such a run does nothing.
    virtual void RunGlyphDispatcher(const CRleImage& /*image*/, const TSystemTable& /*staves*/,
                                    const std::function<bool()>& /*cancelled*/) {}
};

}  // namespace corv
