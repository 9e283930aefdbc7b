// page-analysis: runs the page road of recognition on one page image and prints what it found as JSON: the page,
// the turns that straightened it, the staves with their samples and flags, per system its staves, barlines (x,
// class, the staves each one crosses) and measure grid (boundaries, bars per stave), and the page score. A test tool,
// not installed. Low-resolution questions are answered "continue" and "do not rescale". Usage: page-analysis IMAGE
// [DPI]   (DPI overrides the resolution stored in the file)

#include "base/KindCode.h"
#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CRecogSession.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/localizers/CSignStage.h"
#include "spans/CBeamChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace corv;
using nlohmann::json;

namespace {

class CNoQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Continue; }
};

std::string BarlineClass(int kind) {
    std::string name = (kind & kBarlineThick) ? "thick" : (kind & kBarlineThin) ? "thin" : "weak";
    if (kind & kBarlineRepeatDots)
        name += "+dots";
    return name;
}

std::string BoundaryClass(int code) {
    switch (code) {
        case kBarCodeSingle:
            return "single";
        case kBarCodeDouble:
            return "double";
        case kBarCodeFinal:
            return "final";
        case kBarCodeRepeatStart:
        case kBarCodeThickThick:
            return "repeat dots right";
        case kBarCodeRepeatEnd:
        case kBarCodeThickThickEnd:
            return "repeat dots left";
        case kBarCodeThinThinRepeat:
        case kBarCodeThickThickBoth:
            return "repeat dots both";
        case kBarCodeTriple:
            return "triple";
        default:
            return "other";
    }
}

json Stave(const TStaveEntry& entry) {
    json samples = json::array();
    for (int k = 0; k < entry.sampleCount; ++k) {
        const TStaveSample& sample = entry.samples[k];
        json ys = json::array();
        for (int j = 0; j < sample.lineCount; ++j)
            ys.push_back(sample.y[j]);
        samples.push_back({{"x", sample.x}, {"y", ys}});
    }
    return {{"spacing", entry.spacing},
            {"left", entry.leftX},
            {"right", entry.rightX},
            {"systemFlags", entry.systemFlags},
            {"pairFlags", entry.pairFlags},
            {"splitFlags", entry.splitFlags},
            {"drift", entry.drift},
            {"emptyColumn", entry.typicalBlack},
            {"strokeLinks", entry.strokeLinks},
            {"curveLinks", entry.curveLinks[0]},
            {"samples", samples}};
}

// The symbols of a measure in position order: kind, position and time; a clef its kind, a vertical event the
// pitch words of its chords' notes (staff positions).
json Symbols(const CMeasure& measure) {
    json symbols = json::array();
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        json symbol = {{"kind", KindToString(chunk->GetKind())},
                       {"position", chunk->GetPosition()},
                       {"time", measure.GetVerticalEventTime(*chunk)}};
        if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
            symbol["clef"] = clef->GetClefKind();
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            symbol["grace"] = event->IsGrace();
            json notes = json::array();
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    for (const CNoteChunk* note : chord->GetNotes())
                        notes.push_back(note->GetPitch());
            symbol["notes"] = notes;
        }
        symbols.push_back(symbol);
    }
    return symbols;
}

// The staff's spanning markings (beams, pedal lines, hairpins, slurs): kind and how many stems, steps or ends
// they join.
json Markings(const CStaff& staff) {
    json markings = json::array();
    for (const CLongChunkData* data : staff.GetSpanningData()) {
        std::size_t members = (data->GetStartAnchor() ? 1 : 0) + (data->GetEndAnchor() ? 1 : 0);
        if (const auto* beam = dynamic_cast<const CBeamChunkData*>(data))
            members = beam->GetStems().size();
        else if (const auto* line = dynamic_cast<const CLongPedalChunkData*>(data))
            members = line->GetSteps().size();
        markings.push_back({{"kind", KindToString(data->GetKind())}, {"members", members}});
    }
    return markings;
}

json Jumps(const CBarlineChunk* barline) {
    json jumps = json::array();
    if (barline)
        for (const CJumpChunk* jump : barline->GetJumps())
            jumps.push_back(jump->GetJumpType());
    return jumps;
}

}  // namespace

// The page score: per part its staves, and per staff its measures in use with the kind of the barline that
// ends each one, the key and time signatures that start there, the jumps on its barlines and its symbols, and
// the staff's markings.
json PageScore(const CScore& score) {
    json parts = json::array();
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(p)->GetPartObject()).GetSystemManager();
        json staves = json::array();
        for (const CStaff* staff : manager.GetStaves()) {
            json measures = json::array();
            for (const CSystem* system : manager.GetSystems()) {
                const CMeasure* measure = system->GetMeasure(manager.IndexOfStaff(staff));
                if (!measure || !measure->IsShown())
                    continue;
                measures.push_back({{"system", manager.IndexOfSystem(system)},
                                    {"width", system->GetNominalWidth()},
                                    {"staffSpace", measure->GetParam(2)},
                                    {"lines", measure->GetVisibleLineCount()},
                                    {"startBarline", system->GetStartBarline()->GetBarlineKind()},
                                    {"endBarline", system->GetEndBarline()->GetBarlineKind()},
                                    {"startJumps", Jumps(system->GetStartBarline())},
                                    {"endJumps", Jumps(system->GetEndBarline())},
                                    {"repeatLast", measure->IsRepeatLast()},
                                    {"symbols", Symbols(*measure)}});
                if (measure->OwnsKeySignature())
                    measures.back()["key"] = {measure->GetKeySignature()->GetCount(),
                                              measure->GetKeySignature()->GetKeyKind()};
                if (system->OwnsTimeSignature())
                    measures.back()["time"] = {system->GetTimeSignature()->GetNumerator(),
                                               system->GetTimeSignature()->GetDenominator()};
            }
            staves.push_back(
                {{"staff", manager.IndexOfStaff(staff)}, {"measures", measures}, {"markings", Markings(*staff)}});
        }
        const auto& formats = static_cast<CPart&>(score.GetPart(p)->GetPartObject()).GetPageTemplates().GetPages();
        json margins = json::array();
        for (const CPageTemplate& format : formats)
            margins.push_back({{"left", format.GetMargins().left},
                               {"right", format.GetMargins().right},
                               {"top", format.GetMargins().top},
                               {"bottom", format.GetMargins().bottom}});
        parts.push_back({{"systems", manager.GetSystemCount()}, {"staves", staves}, {"pageMargins", margins}});
    }
    return {{"parts", parts}};
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: page-analysis IMAGE [DPI]\n");
        return 2;
    }
    CGear gear;
    if (gear.LoadPage(argv[1], 1, nullptr) != kGearOk || !gear.Image()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    if (argc > 2) {
        RasterImage copy = *gear.Image();
        SetDpiX(copy, std::atoi(argv[2]));
        SetDpiY(copy, std::atoi(argv[2]));
        gear.SetImage(&copy);
    }
    CNoQuestions questions;
    CRecogSession session(questions, 0, 0);
    TRecogItem item{&gear, {}, 1};
    TRecogPageJob job;
    job.item = &item;
    if (!session.PreparePage(job)) {
        std::fprintf(stderr, "cannot prepare %s\n", argv[1]);
        return 1;
    }
    CScore score;
    CScoreBuilder builder(score, true);
    builder.AddPart();
    CPageRecognizer recognizer;
    recognizer.SetScoreBuilder(&builder, argv[1], 1);
    CSignStage signs;
    recognizer.SetSignStage(&signs);
    const PageResult result = session.RecognizeJob(job, recognizer);
    const TSystemTable& table = recognizer.Systems();
    const TBarlineTable& barlines = recognizer.Barlines();

    json out;
    out["image"] = argv[1];
    out["width"] = recognizer.BitmapDesc().width;
    out["height"] = recognizer.BitmapDesc().height;
    out["dpi"] = recognizer.Dpi();
    out["unit"] = recognizer.Unit();
    out["recognised"] = result == PageResult::Recognised;
    out["failedStage"] = recognizer.FailedStage();
    out["failure"] = recognizer.FailureText();
    out["firstSkew"] = job.skew;
    out["skew"] = table.skew;
    json staves = json::array();
    for (int i = 0; i < table.count; ++i)
        staves.push_back(Stave(table.entries[i]));
    out["staves"] = staves;

    json systems = json::array();
    for (const TGridSystem& system : recognizer.Grid().Systems()) {
        json s;
        json members = json::array();
        for (int k = 0; k < system.staveCount; ++k)
            members.push_back(system.firstStave + k);
        s["staves"] = members;
        // The barlines of the grid, per stave: x, class, and the stave range a barline crosses (every stave of
        // the system whose block holds a barline at the same place).
        json perStave = json::array();
        for (int k = 0; k < system.staveCount; ++k) {
            const int stave = system.firstStave + k;
            const TBarlineBlock& block = barlines[stave];
            json list = json::array();
            for (int b = 1; b < block.NextFree(); ++b) {
                int from = stave;
                int to = stave;
                while (from > system.firstStave && barlines[from - 1].NextFree() > b)
                    --from;
                while (to + 1 < system.firstStave + system.staveCount && barlines[to + 1].NextFree() > b)
                    ++to;
                list.push_back({{"left", block[b].left},
                                {"right", block[b].right},
                                {"class", BarlineClass(block[b].kind)},
                                {"staves", {from, to}}});
            }
            perStave.push_back({{"stave", stave}, {"firstBarline", block.FirstBarline()}, {"barlines", list}});
        }
        s["barlines"] = perStave;
        json boundaries = json::array();
        for (const TGridBoundary& b : system.boundaries)
            boundaries.push_back(
                {{"left", b.left}, {"right", b.right}, {"code", b.code}, {"class", BoundaryClass(b.code)}});
        s["boundaries"] = boundaries;
        s["bars"] = system.bars;
        systems.push_back(s);
    }
    out["systems"] = systems;
    out["warnings"] = recognizer.Warnings();
    out["score"] = PageScore(score);
    // A file name need not be UTF-8: its stray bytes are written as replacement characters, not refused.
    std::cout << out.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}
