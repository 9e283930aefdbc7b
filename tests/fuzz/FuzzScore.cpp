// A whole document through CScore::LoadFromStream with every record kind of the program, exactly as the program
// reads it (the spanning markings are real kinds now, so no stand-in of the tests takes their place). A refused
// file must leave the score empty; a loaded one must hold sound grids (what editing relies on) and save and load
// again.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/CPaletteState.h"
#include "base/IDizDocument.h"
#include "doctables/CInstrumentList.h"
#include "fuzz/FuzzSupport.h"
#include "model/CKindFactory.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/IScorePart.h"
#include "properties/DocumentPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"
#include "spans/CBeamChunkData.h"
#include "spans/CGlissChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CTieChunkData.h"
#include "support/CTestScoreDocument.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace {

using namespace corv;

// The document double without a page-image reader, so scans named by the file are never opened.
using CFuzzDocument = test::CTestScoreDocument;

int Load(CScore& score, CFuzzDocument& document, std::vector<std::uint8_t> bytes) {
    CDizReadStream in(std::move(bytes), &document);
    return static_cast<int>(score.LoadFromStream(&document, in, ScoreKindFactory()));
}

std::vector<std::uint8_t> Saved(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    fuzz::Check(!out.Failed(), "a score saves");
    return {out.Bytes().begin(), out.Bytes().end()};
}

// What views and playback ask of a loaded grid: widths, positions, bar numbers, neighbours, page templates.
// The answers are not checked; the sanitizers watch the arithmetic on values that came from the file.
void QueryGrid(const CPart& part) {
    const CSystemManager& manager = *part.GetSystemManager();
    for (int i = 0; i < manager.GetSystemCount(); ++i) {
        const CSystem* system = manager.GetSystem(i);
        const std::int32_t bar = system->GetBarNumber();
        manager.FindSystemByBarNumber(bar);
        if (bar < INT32_MAX)
            manager.FindSystemByBarNumber(bar + 1);
        system->GetChainWidth();
        system->GetOwnTimeSignatureWidth(100);
        system->CountVerticalEvents();
        for (int slot = 0; slot < system->GetMeasureCount(); ++slot) {
            const CMeasure* measure = system->GetMeasure(slot);
            measure->GetSystemWidth();
            measure->GetScaledHeadWidthPosition();
            measure->TimeToLinearPosition(480);
            measure->LinearPositionToTime(measure->GetNominalWidth());
            measure->GetVisibleLineCount();
            measure->CountOssiasAbove();
            measure->CountOssiasBelow();
            measure->GetMeasureBelow(true);
            measure->GetMeasureAbove(true);
            if (const CTimeSignatureChunk* signature = measure->GetTimeSignature()) {
                signature->GetMeasureLength();
                signature->GetBeatLength();
            }
        }
    }
    for (int page = 0; page < 3; ++page)
        part.GetPageTemplates().GetTemplateForPage(page);
}

// What playback, the chord layout and the tie commands ask of a loaded chord. Checked: each head belongs to the
// chord that holds it, heads are sorted by pitch word, and sounding keys stay MIDI keys (or, on a staff without
// any clef, the bare step).
void QueryChord(const CStemChunk& chord) {
    std::int32_t previous = INT32_MIN;
    for (const CNoteChunk* note : chord.GetNotes()) {
        fuzz::Check(note->GetChord() == &chord, "a loaded note belongs to the chord that holds it");
        fuzz::Check(note->GetPitch() >= previous, "a chord's notes are sorted by pitch");
        previous = note->GetPitch();
        const std::int32_t key = note->GetMidiKey(false);
        fuzz::Check(note->GetClef() ? key >= 0 && key <= 127 : key >= 0, "a note sounds a MIDI key");
        note->GetNextTiedNote();
        CNoteChunk::GetAccidentalMetrics(note->GetAccidental());
    }
    chord.GetTiedStem(0);
    chord.GetTiedStem(1);
    chord.GetTopY(true);
    chord.GetBottomY(true);
    chord.GetAccidentalSpace();
    chord.GetArticulations().HasAbove();
}

// What playback and drawing ask of a loaded tablature stem. Checked: each note belongs to the stem that holds
// it and its fret lies on the fingerboard.
void QueryTabulatureStem(const CTabulatureStemChunk& stem) {
    for (const CTabulatureNoteChunk* note : stem.GetNotes()) {
        fuzz::Check(note->GetTabStem() == &stem, "a loaded tablature note belongs to the stem that holds it");
        fuzz::Check(note->GetFret() >= 0 && note->GetFret() <= CTabulatureNoteChunk::kMaxFret,
                    "a loaded fret lies on the fingerboard");
        note->GetMidiKey(false);
    }
    stem.GetLowestFret();
    stem.GetTopY(true);
    stem.GetBottomY(true);
}

// The markings that link stems or notes link both sides: every member names its marking, and the ties, glissandi
// and tremolos that survive the load have both members.
void QueryLinkedMembers(const CLongChunkData& data) {
    if (const auto* beam = dynamic_cast<const CBeamChunkData*>(&data)) {
        for (const CDurationChunk* stem : beam->GetStems())
            fuzz::Check(stem->GetBeam() == beam, "a beamed stem names its beam");
        fuzz::Check(!beam->GetStems().empty(), "a loaded beam has stems");
    }
    if (const auto* tie = dynamic_cast<const CTieChunkData*>(&data))
        fuzz::Check(tie->IsComplete() && tie->GetStartNote()->GetTie(1) == tie && tie->GetEndNote()->GetTie(0) == tie,
                    "a loaded tie links both its notes");
    if (const auto* gliss = dynamic_cast<const CGlissChunkData*>(&data))
        fuzz::Check(gliss->IsComplete() && gliss->GetStartNote()->GetGliss(1) == gliss &&
                        gliss->GetEndNote()->GetGliss(0) == gliss,
                    "a loaded glissando links both its notes");
    if (const auto* tremolo = dynamic_cast<const CLongTremoloChunkData*>(&data))
        fuzz::Check(tremolo->IsComplete() && tremolo->GetFirstStem()->GetTremoloData() == tremolo &&
                        tremolo->GetSecondStem()->GetTremoloData() == tremolo,
                    "a loaded tremolo links both its chords");
}

// What the time pass, playback and the voice commands ask of the loaded symbols; the voice reordering changes the
// score, which must then still save and load. Checked: every voice sits in the slot it names, with a duration.
void QueryAndReorderSymbols(const CPart& part) {
    for (const CStaff* staff : part.GetSystemManager()->GetStaves()) {
        for (const CLongChunkData* data : staff->GetSpanningData()) {
            fuzz::Check(data->GetStaff() == staff, "a spanning marking names the staff that holds it");
            for (const CLongChunkEnd* anchor : {data->GetStartAnchor(), data->GetEndAnchor()})
                fuzz::Check(!anchor || anchor->GetData() == data, "an anchor names its marking");
            QueryLinkedMembers(*data);
        }
    }
    test::ForEachVerticalEvent(part, [](CVerticalEventChunk& event) {
        fuzz::Check(event.HasVoices(), "a loaded vertical event holds a voice");
        event.GetLongestDuration(false);
        event.GetTopExtreme();
        event.GetNext(false, true);
        event.GetPrevious(true, true);
        for (int line = 0; line < event.GetLyricCount(); ++line)
            event.GetLyric(line);
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* voice = event.GetVoiceChunk(slot);
            if (!voice)
                continue;
            fuzz::Check(voice->GetVoice() == slot && voice->GetVerticalEvent() == &event,
                        "a voice sits in the slot it names");
            fuzz::Check(voice->GetDuration(true) > 0, "a loaded voice has a length");
            voice->GetDivisionsNeeded();
            voice->GetDurationInUnits(960);
            if (const auto* chord = dynamic_cast<const CStemChunk*>(voice))
                QueryChord(*chord);
            if (const auto* stem = dynamic_cast<const CTabulatureStemChunk*>(voice))
                QueryTabulatureStem(*stem);
        }
        event.ReorderVoicesByContext();
    });
}

// What drawing, layout and playback ask of the measure-position symbols, texts, guitar chords, MIDI events and
// arpeggios; pedal marks make their visiting copies, which must not reach the saved file. Checked: table lookups
// stay in their tables and arpeggio chains end.
void QueryPositionSymbols(const CPart& part) {
    for (const CSystem* system : part.GetSystemManager()->GetSystems()) {
        for (const CMeasure* measure : system->GetMeasures()) {
            const std::vector<CMeasureChunk*> chunks(measure->GetChunks().begin(), measure->GetChunks().end());
            for (CMeasureChunk* chunk : chunks) {
                if (auto* dynamic = dynamic_cast<CDynaSymbolChunk*>(chunk))
                    fuzz::Check(CDynaSymbolChunk::KindLetters(dynamic->GetDynamicKind()) != nullptr,
                                "a dynamic has letters");
                if (auto* word = dynamic_cast<CTempoSymbolChunk*>(chunk))
                    fuzz::Check(CTempoSymbolChunk::WordText(word->GetWord()) != nullptr && word->GetQuarterTempo() >= 0,
                                "a tempo word has its text");
                if (auto* mark = dynamic_cast<CTempoMarkChunk*>(chunk)) {
                    std::int64_t numerator = 0, denominator = 0;
                    mark->GetBeatFraction(numerator, denominator);
                    fuzz::Check(denominator > 0 && mark->GetQuarterTempo() >= 0, "a metronome mark has a beat");
                }
                if (auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk))
                    fuzz::Check(chord->GetChordName(true).size() < 64, "a chord name stays within its fields");
                if (auto* text = dynamic_cast<CTextChunk*>(chunk))
                    text->GetTextData().IsEmpty();
                if (auto* pedal = dynamic_cast<CPedalChunk*>(chunk))
                    pedal->RefreshVisitingPedals();
                if (auto* event = dynamic_cast<CMidiChunk*>(chunk))
                    event->GetEventSubtype();
                if (auto* vertical = dynamic_cast<CVerticalEventChunk*>(chunk)) {
                    if (CArpeggioChunk* arpeggio = vertical->GetArpeggio()) {
                        fuzz::Check(arpeggio->GetVerticalEvent() == vertical, "an arpeggio names its event");
                        arpeggio->GetTop();
                        arpeggio->GetBottom();
                        arpeggio->CoversStep(0x8000);
                    }
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzDocument document;
    CScore score;
    score.SetDocument(&document);
    if (Load(score, document, std::vector<std::uint8_t>(data, data + size)) != 0) {
        // Empty means as new: a fresh score of the same document saves the same bytes.
        CScore fresh;
        fresh.SetDocument(&document);
        fuzz::Check(score.GetPartCount() == 0 && Saved(score) == Saved(fresh),
                    "a refused document leaves the score empty");
        return 0;
    }
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const auto* part = dynamic_cast<const CPart*>(&score.GetPart(p)->GetPartObject());
        if (!part)
            continue;
        const std::vector<std::string> broken = test::CheckScoreGrid(*part);
        for (const std::string& rule : broken)
            std::fprintf(stderr, "part %d: %s\n", p, rule.c_str());
        fuzz::Check(broken.empty(), "a loaded part has a sound grid");
        QueryGrid(*part);
        QueryAndReorderSymbols(*part);
        QueryPositionSymbols(*part);
    }
    CFuzzDocument secondDocument;
    CScore second;
    second.SetDocument(&secondDocument);
    const std::vector<std::uint8_t> saved = Saved(score);
    const int error = Load(second, secondDocument, saved);
    fuzz::Check(error == 0, "a loaded document saves to a file that loads");
    fuzz::Check(second.GetPartCount() == score.GetPartCount(), "a loaded document keeps its parts through a save");
    // The first load numbers the objects it had to make after the others; from the second load on the ids
    // follow the records, so the file is the same from then on.
    const std::vector<std::uint8_t> savedAgain = Saved(second);
    CFuzzDocument thirdDocument;
    CScore third;
    third.SetDocument(&thirdDocument);
    fuzz::Check(Load(third, thirdDocument, savedAgain) == 0 && Saved(third) == savedAgain,
                "a saved document loads back to what it was");
    return 0;
}
