#pragma once
// Scores built in code for the MusicXML export tests: a document with parts of staves and bars, and helpers
// that put clefs, keys, time signatures, chords, rests, beams, tuplets, ties, slurs, lyrics, barlines and
// directions where a test wants them, as the editor would (events timed, clefs and pitches propagated).

#include "model/CPart.h"
#include "support/CTestEditDocument.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace corv {
class CBarlineChunk;
class CDurationChunk;
class CLongChunkData;
class CMeasure;
class CMeasureChunk;
class CNoteChunk;
class CRestChunk;
class CStaff;
class CStemChunk;
class CTabulatureStemChunk;
class CVerticalEventChunk;
}  // namespace corv

namespace corv::test {

// Treble-clef pitch words on the own staff: the bottom line (E4) is step 0x8000.
constexpr std::int32_t Treble(int stepsAboveE4) {
    return 0x80000 | (0x8000 + stepsAboveE4);
}
constexpr std::int32_t kC4 = Treble(-2);
constexpr std::int32_t kD4 = Treble(-1);
constexpr std::int32_t kE4 = Treble(0);
constexpr std::int32_t kF4 = Treble(1);
constexpr std::int32_t kG4 = Treble(2);
constexpr std::int32_t kA4 = Treble(3);
constexpr std::int32_t kB4 = Treble(4);
constexpr std::int32_t kC5 = Treble(5);
constexpr std::int32_t kD5 = Treble(6);

class CScoreBuilder {
public:
    CScoreBuilder() = default;
    CScoreBuilder(const CScoreBuilder&) = delete;
    CScoreBuilder& operator=(const CScoreBuilder&) = delete;

    CScore& Score() { return m_doc.m_score; }
    // The document with its recorder and undo history, for tests that edit the built score.
    CTestEditDocument& Document() { return m_doc; }
    TObjectId Next() { return m_doc.Next(); }

    // A new part of `staves` staves and `bars` bars of 4/4, each staff with a clef of `clefKind` (treble).
    CPart& AddPart(int staves, int bars, std::int32_t clefKind = 1);
    CPart& Part(int index = 0);
    CStaff& Staff(int staff, int part = 0);
    CMeasure& Bar(int staff, int bar, int part = 0);

    void Clef(int staff, int bar, std::int32_t kind, std::int32_t position = 0, int part = 0);
    void Key(int staff, int bar, int count, std::uint8_t kind, int part = 0);
    void Time(int bar, int beats, int beatType, int part = 0);
    // A brace over staves first..last.
    void Brace(int first, int last, int part = 0);

    // The vertical event at `position` (0..0x8000) of the bar, made when there is none.
    CVerticalEventChunk& Event(int staff, int bar, std::int32_t position, int part = 0);
    CStemChunk& Chord(int staff, int bar, std::int32_t position, int code, std::initializer_list<std::int32_t> pitches,
                      int dots = 0, int part = 0);
    CRestChunk& Rest(int staff, int bar, std::int32_t position, int code, int dots = 0, int part = 0);
    CTabulatureStemChunk& TabChord(int staff, int bar, std::int32_t position, int code,
                                   std::initializer_list<std::pair<int, int>> stringsAndFrets, int part = 0);
    void Beam(int staff, std::vector<CDurationChunk*> chords, int part = 0);
    // A tuplet over the chunks (all in one bar), `actual` in the time of `normal`.
    void Tuplet(int staff, std::vector<CDurationChunk*> chunks, int actual, int normal, int part = 0);
    void Tie(CNoteChunk& from, CNoteChunk& to, int staff = 0, int part = 0);
    // A slur from just before the chord `from` to just after `to`.
    CLongChunkData& Slur(int staff, CDurationChunk& from, CDurationChunk& to, int part = 0);
    void Lyric(CDurationChunk& chunk, int line, const std::string& text, char separator);

    CBarlineChunk& StartBarline(int bar, int part = 0);
    CBarlineChunk& EndBarline(int bar, int part = 0);
    void Jump(CBarlineChunk& barline, int type);

    // Directions, at a position of a bar.
    void Dynamic(int staff, int bar, std::int32_t position, int kind, std::uint32_t staffPosition, int part = 0);
    void Metronome(int staff, int bar, std::int32_t position, int beatValue, int dots, int perMinute, int part = 0);
    void Pedal(int staff, int bar, std::int32_t position, bool down, int part = 0);
    void Text(int staff, int bar, std::int32_t position, std::vector<std::string> lines, int style, int part = 0);
    void TempoWord(int staff, int bar, std::int32_t position, int word, int part = 0);
    // A tempo change (3 accelerando, 4 decelerando, 9 ritenuto) between two places.
    void TempoChange(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int kind, int part = 0);
    // A hairpin (kind 1 crescendo, 2 diminuendo) or an octave line (5 alta, 6 bassa) between two places.
    void Hairpin(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int kind, int part = 0);
    // Crescendo words (kind 1 crescendo, 2 decrescendo) between two places.
    void CrescendoWords(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int kind, int part = 0);
    void OctaveLine(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int kind, int part = 0);
    // An ossia span between two places of a staff: where its ossia staff shows.
    void Ossia(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int part = 0);
    // A trill of `value` (2 and more draw a wavy line) over the chords between two places of one bar.
    void Trill(int staff, int bar, std::int32_t from, std::int32_t to, int value, int part = 0);

    // Times the events and spells the pitches of every bar, as the editor does after each change.
    void Finish();

private:
    void Attach(CMeasureChunk& chunk, int staff, int bar, std::int32_t position, int part);
    void Anchored(CLongChunkData& data, int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to,
                  int part);

    CTestEditDocument m_doc;
};

}  // namespace corv::test
