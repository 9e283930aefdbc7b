#pragma once
// String-table ids of the texts the document tables use (texts in base/Strings.def).

namespace corv {

constexpr int kStrStyleDefault = 24580;      // "Default"
constexpr int kStrStyleLyric = 24581;        // "Lyric"
constexpr int kStrStyleComposer = 33208;     // " Composer"
constexpr int kStrStyleTitle = 33209;        // " Title"
constexpr int kStrStylePartNames = 33210;    // " Part names"
constexpr int kStrRecognitionStyle = 90150;  // "Recognition %i"

constexpr int kStrTemplatePiano = 24737;         // "Piano"
constexpr int kStrPercussionInstrument = 63037;  // "Percussion"

constexpr int kStrFirstSchemeName = 20756;          // "General Midi" .. "Custom" (drums), 12 schemes
constexpr int kStrFirstGeneralMidiProgram = 22001;  // 128 names
constexpr int kStrFirstMt32Program = 22129;         // 128 names
constexpr int kStrFirstDrumKey = 22301;             // keys 35 to 81

constexpr int kStrFirstDrumStyleKind = 90151;    // "Rock" .. "Waltz", 24 kinds
constexpr int kStrUnknownDrumStyleKind = 90175;  // "Unknown"

}  // namespace corv
