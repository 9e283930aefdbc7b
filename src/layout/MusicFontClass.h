#pragma once
// The font classes of the music font cache: each names what the class draws. The numbers index the cache's
// tables and are the ones the painters have always passed.

namespace corv {

constexpr int kFontClassMusic = 0;                   // all music glyphs
constexpr int kFontClassCodaSigns = 1;               // coda and segno signs
constexpr int kFontClassClefLetters = 2;             // tablature clef letters, a clef's octave digit; fallback
constexpr int kFontClassMetronome = 3;               // metronome text
constexpr int kFontClassBarNumbers = 4;              // bar numbers
constexpr int kFontClassEndingNumbers = 5;           // alternative-ending numbers
constexpr int kFontClassTempo = 6;                   // tempo words
constexpr int kFontClassMultiRestCount = 7;          // number of a multi-measure rest
constexpr int kFontClassTuplets = 8;                 // tuplet numbers
constexpr int kFontClassDynamics = 9;                // dynamics and crescendo words
constexpr int kFontClassJumpWords = 10;              // jump words ("D.C.", "Fine", "To Coda", ...)
constexpr int kFontClassExpression = 11;             // expression texts
constexpr int kFontClassPageNumbers = 12;            // page numbers
constexpr int kFontClassTabHalo = 13;                // halo behind tablature numbers
constexpr int kFontClassTabFrets = 14;               // tablature fret numbers
constexpr int kFontClassOctaveWords = 15;            // octave words "8va" and "8vb"
constexpr int kFontClassChordText = 16;              // chord-symbol text
constexpr int kFontClassChordAccidentals = 17;       // accidentals inside chord symbols
constexpr int kFontClassSmallChordText = 18;         // small chord-symbol text
constexpr int kFontClassSmallChordAccidentals = 19;  // accidentals inside small chord symbols
constexpr int kFontClassCount = 20;

}  // namespace corv
