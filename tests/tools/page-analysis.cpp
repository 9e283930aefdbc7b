// page-analysis: runs the page road of recognition on one page image and prints what it found as JSON: the page,
// the turns that straightened it, the staves with their samples and flags, per system its staves, barlines (x,
// class, the staves each one crosses), measure grid (boundaries, bars per stave) and time signatures (its first
// measure's and every change), each stave's clefs, start key and key changes as the sign stage handed them over, and
// the page score with its endings. With --erased, the page as the sign stage leaves it after erasing the symbols it
// located goes to a PNG picture, for the gallery, and the JSON gives the black pixels before and after the erasure.
// A test tool, not installed. Low-resolution questions are answered "continue" and "do not rescale".
// With --ossias the ossia pass runs (the recognition option Ossias): the system table then lists the ossia staves
// in front of their staves, and the page score has their ossia staffs with the bars they show.
// With --fretboard N a chord diagram is read only when it has N strings (the recognition option Fretboard Strings;
// without it, diagrams of any number of strings); the page score gives each guitar chord's record bytes.
// Usage: page-analysis IMAGE [DPI] [--erased PICTURE.png] [--ossias] [--fretboard N]
//   (DPI overrides the stored resolution)

#include "base/KindCode.h"
#include "base/ScoreKinds.h"
#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/SourceImageRect.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CRecogSession.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/localizers/CSignStage.h"
#include "recognition/notes/GraceNotes.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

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
            {"ossia", entry.ossia},
            {"ossiaFlags", entry.ossiaFlags},
            {"partialStave", entry.partialStave},
            {"samples", samples}};
}

json AnchorPlace(const CMeasureChunk* anchor, const CSystemManager& manager);

// The symbols of a measure in position order: kind, position and time; a clef its kind, a dynamic or pedal mark its
// number, a vertical event the pitch words of its chords' notes (staff positions) and beside them their accidental
// codes (0 none), the notes their ties lead to (`ties`: per note the place and pitch of the note its tie ends at,
// null for a note no tie starts at), its rests and its arpeggio; a grace event also the position of its main note
// (`main`).
json GuitarChordRecord(const CGuitarChordData& chord) {
    std::vector<int> bytes{chord.root, chord.bass};
    for (char c : chord.kind)
        bytes.push_back(static_cast<unsigned char>(c));
    for (char c : chord.second)
        bytes.push_back(static_cast<unsigned char>(c));
    for (char c : chord.third)
        bytes.push_back(static_cast<unsigned char>(c));
    bytes.push_back(chord.size);
    bytes.push_back(chord.firstFret);
    for (std::uint16_t word : chord.strings) {
        bytes.push_back(word >> 8);
        bytes.push_back(word & 0xFF);
    }
    return bytes;
}

json Symbols(const CMeasure& measure, const CSystemManager& manager) {
    json symbols = json::array();
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        json symbol = {{"kind", KindToString(chunk->GetKind())},
                       {"position", chunk->GetPosition()},
                       {"time", measure.GetVerticalEventTime(*chunk)}};
        if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
            symbol["clef"] = clef->GetClefKind();
        // A dynamic its dynamic kind (4 pp .. 9 ff, 15 fp), a pedal mark 1 pressed or 0 released.
        if (chunk->GetKind() == kDynamicKind)
            symbol["dynamic"] = static_cast<const CSimpleMeasureChunk*>(chunk)->GetSymbolNumber();
        if (chunk->GetKind() == kPedalKind)
            symbol["pedal"] = static_cast<const CSimpleMeasureChunk*>(chunk)->GetSymbolNumber();
        // A guitar chord its 56-byte record, as the document stores it: root, bass, the three name texts, the
        // size byte (strings, fret lines), the first fret and a 16-bit word per string.
        if (const auto* guitar = dynamic_cast<const CGuitarChordChunk*>(chunk))
            symbol["guitarChord"] = GuitarChordRecord(guitar->GetChord());
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            symbol["grace"] = event->IsGrace();
            json notes = json::array();
            json accidentals = json::array();
            json ties = json::array();
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    for (const CNoteChunk* note : chord->GetNotes()) {
                        notes.push_back(note->GetPitch());
                        accidentals.push_back(note->GetAccidental());
                        const auto* tie = dynamic_cast<const CTieChunkData*>(note->GetTie(1));
                        const CNoteChunk* end = tie ? tie->GetEndNote() : nullptr;
                        const CDurationChunk* endStem = end ? end->GetStem() : nullptr;
                        if (tie && !end)
                            ties.push_back({{"open", true}});
                        else if (endStem && endStem->GetVerticalEvent()) {
                            json place = AnchorPlace(endStem->GetVerticalEvent(), manager);
                            if (place.is_object())
                                place["pitch"] = end->GetPitch();
                            ties.push_back(place);
                        } else
                            ties.push_back(nullptr);
                    }
            symbol["notes"] = notes;
            symbol["accidentals"] = accidentals;
            symbol["ties"] = ties;
            // Its rests: note-value code (2 whole .. 7 thirty-second) and dots.
            json rests = json::array();
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* rest = dynamic_cast<const CRestChunk*>(event->GetVoiceChunk(slot)))
                    rests.push_back({{"code", rest->GetDurationCode()}, {"dots", rest->GetDots()}});
            symbol["rests"] = rests;
            // Its arpeggio, and whether it is chained to the arpeggio of the staff above or below.
            if (const CArpeggioChunk* arpeggio = event->GetArpeggio())
                symbol["arpeggio"] = {{"upper", arpeggio->GetUpper() != nullptr},
                                      {"lower", arpeggio->GetLower() != nullptr}};
        }
        symbols.push_back(symbol);
    }
    // A grace note's main note: the position of the next event of the measure that is not a grace note.
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (!symbols[i].value("grace", false))
            continue;
        for (std::size_t k = i + 1; k < symbols.size(); ++k)
            if (symbols[k].contains("grace") && !symbols[k]["grace"].get<bool>()) {
                symbols[i]["main"] = symbols[k]["position"];
                break;
            }
    }
    return symbols;
}

// Where an end of a spanning marking stands: the system (measure column) of its measure and its position there.
json AnchorPlace(const CMeasureChunk* anchor, const CSystemManager& manager) {
    const auto* measure = anchor ? dynamic_cast<const CMeasure*>(anchor->GetMeasure()) : nullptr;
    if (!measure || !measure->GetSystem())
        return nullptr;
    return {{"system", manager.IndexOfSystem(measure->GetSystem())}, {"position", anchor->GetPosition()}};
}

// The staff's spanning markings (beams, pedal lines, hairpins, slurs, octave lines, tuplets): kind and how many stems,
// steps or ends they join; an octave line also its kind ("8va" or "8vb"); every marking but a beam the places of its
// first and last anchor (for a slur its first and last note); a hairpin its kind ("crescendo" or "diminuendo"); a pedal
// line the places of its steps; a tuplet its number (the first and last anchor are its first and last note).
json Markings(const CStaff& staff, const CSystemManager& manager) {
    json markings = json::array();
    for (const CLongChunkData* data : staff.GetSpanningData()) {
        std::size_t members = (data->GetStartAnchor() ? 1 : 0) + (data->GetEndAnchor() ? 1 : 0);
        if (const auto* beam = dynamic_cast<const CBeamChunkData*>(data))
            members = beam->GetStems().size();
        else if (const auto* line = dynamic_cast<const CLongPedalChunkData*>(data))
            members = line->GetSteps().size();
        markings.push_back({{"kind", KindToString(data->GetKind())}, {"members", members}});
        json& marking = markings.back();
        if (!dynamic_cast<const CBeamChunkData*>(data)) {
            marking["first"] = AnchorPlace(data->GetStartAnchor(), manager);
            marking["last"] = AnchorPlace(data->GetEndAnchor(), manager);
        }
        if (const auto* octave = dynamic_cast<const CAll8ChunkData*>(data))
            marking["octave"] = octave->GetSubtype() == CAll8ChunkData::kOttavaAlta ? "8va" : "8vb";
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(data))
            marking["tuplet"] = tuplet->GetActualCount();
        if (const auto* hairpin = dynamic_cast<const CHairpinChunkData*>(data))
            marking["hairpin"] = hairpin->GetSubtype() == CDynamicsChunkData::kDiminuendo ? "diminuendo" : "crescendo";
        if (const auto* line = dynamic_cast<const CLongPedalChunkData*>(data)) {
            json steps = json::array();
            for (const CLongPedalStepChunk* step : line->GetSteps())
                steps.push_back(AnchorPlace(step, manager));
            marking["steps"] = steps;
        }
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

// The score builder, keeping the clefs and keys the sign stage hands it, with their page stave and box.
class CSignKeepingBuilder : public CScoreBuilder {
public:
    using CScoreBuilder::CScoreBuilder;
    struct TClef {
        int stave = 0;
        TRect32 rect;
        int code = 0;
    };
    bool SelectStave(int cursor, int stave) override {
        m_stave = stave;
        return CScoreBuilder::SelectStave(cursor, stave);
    }
    void AddClef(int cursor, const TRect32& rect, int code) override {
        clefs.push_back({m_stave, rect, code});
        CScoreBuilder::AddClef(cursor, rect, code);
    }
    void AddKeySignature(int cursor, const TRect32& rect, int kind, int count) override {
        keys.push_back({m_stave, rect, kind, count});
        CScoreBuilder::AddKeySignature(cursor, rect, kind, count);
    }
    struct TKey {
        int stave = 0;
        TRect32 rect;
        int kind = 0;
        int count = 0;
    };
    std::vector<TClef> clefs;
    std::vector<TKey> keys;

private:
    int m_stave = 0;
};

// The measure of stave i that x lies in, counted from 0 by the grid's boundaries left of it.
int MeasureOf(const CPageRecognizer& recognizer, int i, int x) {
    int measure = 0;
    for (const TGridSystem& system : recognizer.Grid().Systems())
        if (i >= system.firstStave && i < system.firstStave + system.staveCount)
            for (const TGridBoundary& b : system.boundaries)
                measure += b.right + recognizer.Systems().entries[system.firstStave].leftX <= x ? 1 : 0;
    return measure;
}

// Per stave its start clef (kind and box, null when none) and its clef changes (kind, the stave's measure
// counted from 0 by the grid's boundaries left of the clef, and x), left to right.
json Clefs(const CSignKeepingBuilder& builder, const CPageRecognizer& recognizer) {
    json staves = json::array();
    for (int i = 0; i < recognizer.Systems().count; ++i) {
        json start = nullptr;
        json changes = json::array();
        std::vector<const CSignKeepingBuilder::TClef*> own;
        for (const auto& clef : builder.clefs)
            if (clef.stave == i)
                own.push_back(&clef);
        std::sort(own.begin(), own.end(), [](auto* a, auto* b) { return a->rect.left < b->rect.left; });
        for (const auto* clef : own) {
            const int kind = clef->code & 0x7F;
            if ((clef->code & 0x80) == 0) {
                start = {{"kind", kind},
                         {"box", {clef->rect.left, clef->rect.top, clef->rect.right, clef->rect.bottom}}};
                continue;
            }
            changes.push_back(
                {{"kind", kind}, {"measure", MeasureOf(recognizer, i, clef->rect.left)}, {"x", clef->rect.left}});
        }
        staves.push_back({{"stave", i}, {"start", start}, {"changes", changes}});
    }
    return staves;
}

// Per stave the key at its start: count, kind (128 sharps, 32 flats) and box, null when none was read; and the
// key changes inside it, left to right, each with the stave's measure it stands in (a change to no key has count
// 0).
json Keys(const CSignKeepingBuilder& builder, const CPageRecognizer& recognizer) {
    json staves = json::array();
    for (int i = 0; i < recognizer.Systems().count; ++i) {
        json start = nullptr;
        json changes = json::array();
        std::vector<const CSignKeepingBuilder::TKey*> own;
        for (const auto& key : builder.keys)
            if (key.stave == i)
                own.push_back(&key);
        std::sort(own.begin(), own.end(), [](auto* a, auto* b) { return a->rect.left < b->rect.left; });
        for (const auto* key : own) {
            const json box = {key->rect.left, key->rect.top, key->rect.right, key->rect.bottom};
            const int measure = MeasureOf(recognizer, i, key->rect.left);
            if (measure == 0 && start.is_null() && changes.empty())
                start = {{"count", key->count}, {"kind", key->kind}, {"box", box}};
            else
                changes.push_back({{"count", key->count}, {"kind", key->kind}, {"measure", measure}, {"box", box}});
        }
        staves.push_back({{"stave", i}, {"start", start}, {"changes", changes}});
    }
    return staves;
}

}  // namespace

// The part's endings in score order: the numbers (bit n - 1 for pass n) on the barline that starts a system, that
// system's index (`from`), and the index of the system whose end barline closes the ending (`to`, null when none
// does).
json Endings(const CSystemManager& manager) {
    json endings = json::array();
    for (const CSystem* system : manager.GetSystems()) {
        const CBarlineChunk* start = system->GetStartBarline();
        if (!start || start->GetEndingNumbers() == 0)
            continue;
        json to = nullptr;
        if (const CBarlineChunk* end = start->FindEndingEnd())
            for (const CSystem* other : manager.GetSystems())
                if (other->GetEndBarline() == end)
                    to = manager.IndexOfSystem(other);
        endings.push_back(
            {{"numbers", start->GetEndingNumbers()}, {"from", manager.IndexOfSystem(system)}, {"to", to}});
    }
    return endings;
}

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
                                    {"multiRest", system->GetMultiRestCount()},
                                    {"symbols", Symbols(*measure, manager)}});
                if (measure->OwnsKeySignature())
                    measures.back()["key"] = {measure->GetKeySignature()->GetCount(),
                                              measure->GetKeySignature()->GetKeyKind()};
                if (system->OwnsTimeSignature())
                    measures.back()["time"] = {system->GetTimeSignature()->GetNumerator(),
                                               system->GetTimeSignature()->GetDenominator()};
            }
            staves.push_back({{"staff", manager.IndexOfStaff(staff)},
                              {"ossia", staff->IsOssia()},
                              {"measures", measures},
                              {"markings", Markings(*staff, manager)}});
        }
        const auto& formats = static_cast<CPart&>(score.GetPart(p)->GetPartObject()).GetPageTemplates().GetPages();
        json margins = json::array();
        for (const CPageTemplate& format : formats)
            margins.push_back({{"left", format.GetMargins().left},
                               {"right", format.GetMargins().right},
                               {"top", format.GetMargins().top},
                               {"bottom", format.GetMargins().bottom}});
        parts.push_back({{"systems", manager.GetSystemCount()},
                         {"staves", staves},
                         {"endings", Endings(manager)},
                         {"pageMargins", margins}});
    }
    return {{"parts", parts}};
}

// The time signatures of each line of staves (a grid system), read back from the page score: per line the code
// its first measure starts with (numerator * 256 + denominator, 2 cut time, 4 common time, 0 none) and every change
// after it as its measure on the line and code. A bar belongs to the line whose staves its measures' source
// rectangles stand on.
json LineTimeSignatures(const CScore& score, const TSystemTable& table, const TGridSystem& line) {
    const int top = table.entries[line.firstStave].samples[0].y[0];
    const TStaveSample& last = table.entries[line.firstStave + line.staveCount - 1].samples[0];
    const int bottom = last.y[std::max(0, last.lineCount - 1)];
    json changes = json::array();
    int first = 0;
    int measure = 0;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(p)->GetPartObject()).GetSystemManager();
        for (const CSystem* system : manager.GetSystems()) {
            bool onLine = false;
            for (int slot = 0; slot < system->GetMeasureCount() && !onLine; ++slot) {
                const CMeasure* m = system->GetMeasure(slot);
                if (!m || !m->IsShown())
                    continue;
                const SourceImageRect& r = m->GetSourceImageRect();
                onLine = (r.top + r.bottom) / 2 >= top && (r.top + r.bottom) / 2 <= bottom;
            }
            if (!onLine)
                continue;
            if (system->OwnsTimeSignature()) {
                const int numerator = system->GetTimeSignature()->GetNumerator();
                const int denominator = system->GetTimeSignature()->GetDenominator();
                const int code = denominator != 0 ? numerator * 256 + denominator : numerator;
                if (measure == 0)
                    first = code;
                else
                    changes.push_back({{"measure", measure}, {"code", code}});
            }
            ++measure;
        }
    }
    return {{"code", first}, {"changes", changes}};
}

// Black pixels of the page's runs.
long BlackPixels(const CRleImage& image) {
    long black = 0;
    for (int y = 0; y < image.Height(); ++y)
        if (TRleLine line = image.RowLine(y))
            black += CRleImage::CountBlack(0, image.Width(), line);
    return black;
}

// The runs as a gray picture, ink black on white.
bool SavePicture(const CRleImage& image, const std::string& path) {
    QImage picture(image.Width(), image.Height(), QImage::Format_Grayscale8);
    if (picture.isNull())
        return false;
    picture.fill(255);
    for (int y = 0; y < image.Height(); ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < image.Width();) {
            int start = 0;
            int end = 0;
            const int kind = image.GetRowRun(x, y, start, end);
            if (end <= x)
                break;
            if (kind == kRunBlack)
                std::fill(row + x, row + end, uchar{0});
            x = end;
        }
    }
    return picture.save(QString::fromStdString(path), "PNG");
}

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string erasedPath;
    bool ossias = false;
    int fretboardStrings = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--erased" && i + 1 < argc)
            erasedPath = argv[++i];
        else if (std::string(argv[i]) == "--ossias")
            ossias = true;
        else if (std::string(argv[i]) == "--fretboard" && i + 1 < argc)
            fretboardStrings = std::atoi(argv[++i]);
        else
            args.push_back(argv[i]);
    }
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: page-analysis IMAGE [DPI] [--erased PICTURE.png] [--ossias] [--fretboard N]\n");
        return 2;
    }
    std::vector<char*> kept{argv[0]};
    for (std::string& a : args)
        kept.push_back(a.data());
    argc = static_cast<int>(kept.size());
    argv = kept.data();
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
    CSignKeepingBuilder builder(score, true);
    builder.AddPart();
    CPageRecognizer recognizer;
    recognizer.SetScoreBuilder(&builder, argv[1], 1);
    CSignStage signs;
    signs.SetOssias(ossias);
    signs.SetFretboardStrings(fretboardStrings);
    // The grace notes of the page score are the ones the trained stem-side classifier reads.
    CStemSideClassifier stemSide;
    signs.Localizer().SetStemSideReader(&stemSide);
    recognizer.SetSignStage(&signs);
    // The erased page is the live one from the erasure to the end of the stage: it is looked at as the step
    // after the erasure begins.
    int erasure = 0;
    for (int step = 1; step <= CSignStage::kSteps; ++step)
        if (std::string(CSignStage::StepName(step)) == "erasure")
            erasure = step;
    long blackBefore = -1;
    long blackAfter = -1;
    bool pictureSaved = false;
    if (!erasedPath.empty())
        signs.SetStepHook([&](int step) {
            if (step == erasure)
                blackBefore = BlackPixels(recognizer.Image());
            if (step == erasure + 1) {
                blackAfter = BlackPixels(recognizer.Image());
                pictureSaved = SavePicture(recognizer.Image(), erasedPath);
            }
        });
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
    out["turnedBy"] = job.turnedBy;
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
        s["time"] = LineTimeSignatures(score, table, system);
        systems.push_back(s);
    }
    out["systems"] = systems;
    out["clefs"] = Clefs(builder, recognizer);
    out["keys"] = Keys(builder, recognizer);
    out["warnings"] = recognizer.Warnings();
    out["score"] = PageScore(score);
    if (!erasedPath.empty())
        out["erased"] = {{"picture", pictureSaved ? erasedPath : std::string()},
                         {"blackBefore", blackBefore},
                         {"blackAfter", blackAfter}};
    // A file name need not be UTF-8: its stray bytes are written as replacement characters, not refused.
    std::cout << out.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}
