#include "interchange/musicxml/MusicXmlFixtures.h"

#include "base/DrumKeyMaps.h"
#include "doctables/CETextStyleMgr.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace corv::test {

// A braced piano part: two voices on the upper staff, a chord, a slur, a beamed grace chord, eighth-note
// triplets, a tie over the barline, hyphenated lyrics with an extender; on the lower staff a beam that crosses
// to the upper staff.
void BuildPiano(CScoreBuilder& b) {
    b.AddPart(2, 3);
    b.Brace(0, 1);
    b.Staff(0).SetName("PianoR");
    b.Staff(1).SetName("PianoL");
    b.Clef(1, 0, CClefChunk::kBass);
    CStemChunk& first = b.Chord(0, 0, Beat(0), kQuarter, {kA4, kC5});
    b.Chord(0, 0, Beat(0), kHalf, {kE4});
    CStemChunk& graceA = b.Chord(0, 0, Beat(1) - 0x400, kEighth, {kD5});
    CStemChunk& graceB = b.Chord(0, 0, Beat(1) - 0x200, kEighth, {kC5});
    graceA.GetVerticalEvent()->SetGrace(true);
    graceB.GetVerticalEvent()->SetGrace(true);
    b.Beam(0, {&graceA, &graceB});
    CStemChunk& second = b.Chord(0, 0, Beat(1), kQuarter, {kB4});
    std::vector<CDurationChunk*> triplet;
    for (int i = 0; i < 3; ++i)
        triplet.push_back(&b.Chord(0, 0, Beat(2) + 0x900 * i, kEighth, {Treble(5 - i)}));
    b.Chord(0, 0, Beat(2), kHalf, {kF4});
    b.Beam(0, triplet);
    b.Tuplet(0, triplet, 3, 2);
    CStemChunk& tiedFrom = b.Chord(0, 0, Beat(3), kQuarter, {kG4});
    CStemChunk& tiedTo = b.Chord(0, 1, Beat(0), kWhole, {kG4});
    b.Tie(*tiedFrom.GetNotes().front(), *tiedTo.GetNotes().front());
    b.Slur(0, first, second);
    b.Lyric(first, 0, "hel", '-');
    b.Lyric(second, 0, "lo", ' ');
    b.Lyric(*triplet[0], 0, "_", ' ');
    std::vector<CDurationChunk*> cross;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t pitch = i < 2 ? Treble(6 + i) : (0x200000 | (0x8000 + i - 2));
        cross.push_back(&b.Chord(1, 0, Beat(i / 2) + 0x1000 * (i % 2), kEighth, {pitch}));
    }
    b.Beam(1, cross);
    b.Rest(1, 0, Beat(2), kHalf);
    b.Rest(1, 1, Beat(0), kWhole);
    b.Rest(0, 2, Beat(0), kWhole);
    b.Rest(1, 2, Beat(0), kWhole);
}

// A drum staff whose notes sound the MIDI keys 36 and 42.
void BuildDrums(CScoreBuilder& b) {
    b.AddPart(1, 1, CClefChunk::kPercussion);
    const TDrumKeyMaps& maps = b.Staff(0).GetDrumKeyMaps();
    const int kick = StepOfDrumKey(maps, 5, 36);
    const int hat = StepOfDrumKey(maps, 5, 42);
    ASSERT_GE(kick, 0);
    ASSERT_GE(hat, 0);
    for (int beat = 0; beat < 4; ++beat)
        b.Chord(
            0, 0, Beat(beat), kQuarter,
            beat % 2 == 0 ? std::initializer_list<std::int32_t>{kick, hat} : std::initializer_list<std::int32_t>{hat});
}

// A tablature staff of `lines` strings.
void BuildTablature(CScoreBuilder& b, int lines) {
    b.AddPart(1, 1, CClefChunk::kTablature);
    b.Bar(0, 0).SetStaffLineCount(lines);
    b.TabChord(0, 0, Beat(0), kHalf, {{0, 3}, {1, 2}});
    b.TabChord(0, 0, Beat(2), kHalf, {{lines - 1, 0}});
}

// Repeats, first and second endings, jumps, a four-bar rest and a key change from three sharps to one.
void BuildForm(CScoreBuilder& b) {
    b.AddPart(1, 9);
    b.Key(0, 0, 3, CKeySignatureChunk::kSharps);
    b.Key(0, 8, 1, CKeySignatureChunk::kSharps);
    b.StartBarline(1).SetParam(0, CBarlineChunk::kLeftRepeat);
    b.StartBarline(3).SetEndingNumbers(1);
    b.EndBarline(3).SetParam(0, CBarlineChunk::kRightRepeat);
    b.EndBarline(3).SetEndingEnd(true);
    b.StartBarline(4).SetEndingNumbers(2);
    b.EndBarline(4).SetEndingEnd(true);
    b.Jump(b.EndBarline(5), 5);    // Fine
    b.Jump(b.EndBarline(5), 9);    // To Coda
    b.Jump(b.StartBarline(6), 6);  // segno
    b.Jump(b.StartBarline(6), 8);  // coda
    b.Part().GetSystemManager()->GetSystem(7)->SetMultiRestCount(4);
    b.EndBarline(8).SetParam(0, CBarlineChunk::kFinal);
    for (int bar = 0; bar < 9; ++bar) {
        if (bar == 7)
            b.Rest(0, bar, Beat(0), kWhole);
        else
            b.Chord(0, bar, Beat(0), kWhole, {Treble(bar)});
    }
}

// Hairpins, octave lines above and below, dynamics, a metronome mark, pedal marks and a two-line italic text.
void BuildDirections(CScoreBuilder& b) {
    b.AddPart(1, 3);
    tagETextStyle italic = b.Score().GetTextStyles().GetAt(0);
    std::snprintf(italic.lfFaceName, sizeof italic.lfFaceName, "%s", "Serif");
    italic.lfItalic = 1;
    italic.lfHeight = -16;
    italic.colour = 0x0080FF;
    const int style = b.Score().GetTextStyles().Add(italic);
    for (int bar = 0; bar < 3; ++bar) {
        for (int beat = 0; beat < 4; ++beat)
            b.Chord(0, bar, Beat(beat), kQuarter, {Treble(beat + bar)});
    }
    b.Dynamic(0, 0, Beat(0) - 1, 7, 0x87FFC00);  // mf below the staff
    b.Metronome(0, 0, Beat(0) - 2, kQuarter, 1, 80);
    b.Pedal(0, 0, Beat(0) - 3, true);
    b.Pedal(0, 0, Beat(3) + 1, false);
    b.Hairpin(0, 0, Beat(1) - 1, 1, Beat(2) + 1, 1);
    b.Hairpin(0, 1, Beat(3) - 1, 2, Beat(1) + 1, 2);
    b.OctaveLine(0, 1, Beat(0) - 1, 1, Beat(3) + 1, 5);
    b.OctaveLine(0, 2, Beat(2) - 1, 2, Beat(3) + 1, 6);
    b.Text(0, 2, 0, {"dolce", "e cantabile"}, style);  // at the cursor: the bar's start
}

// Three parts of one staff each.
void BuildThreeParts(CScoreBuilder& b) {
    for (int part = 0; part < 3; ++part) {
        b.AddPart(1, 1);
        b.Chord(0, 0, Beat(0), kWhole, {Treble(part)}, 0, part);
    }
}

// Two voices of one staff playing through one instrument.
void BuildSharedInstrument(CScoreBuilder& b) {
    b.AddPart(1, 1);
    b.Chord(0, 0, Beat(0), kWhole, {kC5});
    b.Chord(0, 0, Beat(0), kWhole, {kE4});
    b.Staff(0).SetVoiceObject(b.Staff(0).GetVoice(0), 1);
}

const std::vector<TMusicXmlFixture>& MusicXmlFixtures() {
    static const std::vector<TMusicXmlFixture> fixtures = {
        {"piano", BuildPiano},
        {"drums", BuildDrums},
        {"tablature6", [](CScoreBuilder& b) { BuildTablature(b, 6); }},
        {"tablature4", [](CScoreBuilder& b) { BuildTablature(b, 4); }},
        {"form", BuildForm},
        {"directions", BuildDirections},
        {"three-parts", BuildThreeParts},
        {"shared-instrument", BuildSharedInstrument},
    };
    return fixtures;
}

}  // namespace corv::test
