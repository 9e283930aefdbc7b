#include "app/shell/MidiToScoreConverter.h"

#include <algorithm>
#include <memory>

#include "app/shell/CCorvanelle4Doc.h"
#include "base/COperationRecorder.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiQuantizer.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/MidiStatus.h"
#include "midi/MidiToScore.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"
#include "progress/CProgressTask.h"

namespace corv {

namespace {

constexpr int kStrMidiToScoreConverting = 259;  // "MIDI to Score converting.\nPlease wait..."

// A file's end of track standing on the last bar line opens one more system that holds nothing else; the score
// would show it as an empty bar after the music. Such systems go, and each track ends where the part now ends.
void DropTrailingEmptySystems(CMidiPart& part) {
    while (part.GetSystemCount() > 1) {
        CMidiSystem* last = part.GetSystem(part.GetSystemCount() - 1);
        bool empty = true;
        for (int slot = 0; slot < last->GetMeasureCountOfTracks() && empty; ++slot) {
            const CMidiMeasure* measure = last->GetMeasure(slot);
            if (!measure)
                continue;
            for (const CMidiTrackEvent* event : measure->GetEvents()) {
                if (!(event->GetStatusByte() == kMidiMeta && event->GetSubType() == kMetaEndOfTrack))
                    empty = false;
            }
        }
        if (!empty)
            return;
        part.RemoveSystem(last);
        for (int t = 0; t < part.GetTrackCount(false); ++t) {
            if (CMidiTrack* track = part.GetTrack(t))
                track->SetEndOfTrack(part.GetEndTime());
        }
    }
}

}  // namespace

std::int32_t MidiGridTicks(const CMidi& midi, int item) {
    // Note-value codes of the list items (2 whole ... 9 a 128th) and whether the item is a triplet.
    struct TItem {
        int value;
        bool triplet;
    };
    static constexpr TItem kItems[] = {{9, false}, {2, false}, {3, false}, {4, false}, {5, false},
                                       {5, true},  {6, false}, {6, true},  {7, false}, {7, true}};
    const TItem& chosen = kItems[std::clamp(item, 0, static_cast<int>(std::size(kItems)) - 1)];
    const std::int32_t ticks =
        chosen.triplet ? NoteValueTicksWithRatio(midi, 2, 3, chosen.value, 0) : midi.GetNoteValueTicks(chosen.value);
    return std::max<std::int32_t>(ticks, 1);
}

CMidiQuantizer MidiToScoreQuantizer(const CMidi& midi, const TMidiToScoreOptions& options) {
    const std::int32_t onGrid = MidiGridTicks(midi, options.noteOnGridItem);
    const std::int32_t secondGrid = MidiGridTicks(midi, options.secondGridItem);
    CMidiQuantizer quantizer;
    quantizer.mode = std::clamp(options.lengthMode, 0, 2);
    quantizer.step = std::max<std::int32_t>(std::min(onGrid, secondGrid) / 3, 1);
    quantizer.interpretTuplets = options.interpretTuplets;
    return quantizer;
}

namespace {

// A format 1 file may play notes in its first track, which the reader keeps as the part's conductor track. The
// score is built from the other tracks only, so those notes first go to tracks of their own, one per channel, in
// front of the file's other tracks.
void MoveNotesOutOfConductorTracks(CMidi& midi) {
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart& part = *midi.GetPart(p);
        const CMidiTrack* conductor = part.GetConductorTrack();
        if (!conductor)
            continue;
        const auto& uses = conductor->GetInstrumentUses();
        const bool playsNotes = std::any_of(uses.begin(), uses.end(), [conductor](const auto& use) {
            return conductor->GetNoteInstrumentUseCount(use.first) > 0;
        });
        if (playsNotes)
            part.SplitChannelsToTracks(true);
    }
}

}  // namespace

bool PrepareMidiForScore(CMidi& midi, const TMidiToScoreOptions& options) {
    if (midi.GetFileFormat() != 0)
        MoveNotesOutOfConductorTracks(midi);
    const std::int32_t onGrid = MidiGridTicks(midi, options.noteOnGridItem);
    const std::int32_t secondGrid = MidiGridTicks(midi, options.secondGridItem);
    const CMidiQuantizer quantizer = MidiToScoreQuantizer(midi, options);
    bool ok = options.noteOnDuration ? quantizer.QuantizeMidiNoteOnDuration(midi, onGrid, secondGrid)
                                     : quantizer.QuantizeMidiNoteOnOff(midi, onGrid, secondGrid);
    if (options.maxVoiceIndex <= 0)
        ok = quantizer.MergeChordsInMidi(midi, true) && ok;
    if (midi.GetFileFormat() == 0)
        midi.ConvertToFormat1(options.byChannel);
    NotateNotesAsPlayed(midi);
    for (int p = 0; p < midi.GetPartCount(); ++p)
        DropTrailingEmptySystems(*midi.GetPart(p));
    return ok;
}

bool MidiToScoreConverter::BuildScore(CCorvanelle4Doc& document, IProgressDisplay* display) {
    auto score = std::make_unique<CScore>();
    score->SetDocument(&document);
    CScore& target = *score;
    document.SetScore(std::move(score));
    // Changes apply at once; the recorder only draws the document's ids.
    COperationRecorder recorder(&document, nullptr, document.GetIdCounter());
    CProgressTask task(
        [&](CProgressTask& progress, void*) -> std::int32_t {
            TMidiScoreBuild build;
            build.maxVoiceIndex = m_maxVoiceIndex;
            build.progress = &progress;
            build.isCancelled = [&progress] { return progress.IsCancelled(); };
            progress.PushStage(m_midi.GetPartCount());
            bool ok = true;
            for (int p = 0; p < m_midi.GetPartCount() && ok; ++p) {
                CPart* part = target.InsertPartWithUndo(&recorder, target.GetPartCount());
                ok = part && BuildScorePartFromMidi(*m_midi.GetPart(p), *part, &recorder, build);
                if (ok && m_measuresPerSystem > 0) {
                    const int last = part->GetSystemManager()->GetSystemCount() - 1;
                    part->SetMeasuresPerLine(&recorder, 0, last, m_measuresPerSystem);
                }
                progress.Step(1);
            }
            progress.PopStage();
            return ok ? 1 : 0;
        },
        nullptr, display);
    task.SetTextId(kStrMidiToScoreConverting);
    document.SetBusy(true);
    const bool built = task.Run() != 0;
    document.SetBusy(false);
    return built;
}

}  // namespace corv
