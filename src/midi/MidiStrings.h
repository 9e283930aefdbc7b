#pragma once
// The string-table ids of the texts the MIDI model shows: the Standard MIDI File reader's error messages and
// the texts the document shows around them, and the captions of parts and tracks.

namespace corv {

constexpr int kStrMidiWrongTrackHeader = 310;      // "Wrong MIDI track header"
constexpr int kStrMidiWrongStatusByte = 311;       // "Wrong MIDI status byte"
constexpr int kStrMidiUnexpectedEnd = 312;         // "Unexpected end of MIDI file"
constexpr int kStrMidiOpenError = 313;             // "Error while opening MIDI file"
constexpr int kStrMidiFileCaption = 314;           // "MIDI file"
constexpr int kStrMidiAtPosition = 315;            // " at position %X"
constexpr int kStrMidiTrackDropped = 316;          // "Event delta-time too big, track droped"
constexpr int kStrMidiFileMissing = 24668;         // "MIDI File does not exist."
constexpr int kStrMidiNotMidiFile = 24674;         // "This is not MIDI file"
constexpr int kStrMidiTrackCaption = 24756;        // "Part %2u, Track %2u"
constexpr int kStrMidiTrackCaptionNamed = 24757;   // "Part %2u, Track %2u: %s"
constexpr int kStrMidiNumber = 24758;              // "%u"
constexpr int kStrMidiNumberNamed = 24759;         // "%u: %s"
constexpr int kStrMidiPartCaption = 24760;         // "Score Part %2u"
constexpr int kStrMidiPartCaptionNamed = 24761;    // "Score Part %2u: %s"
constexpr int kStrMidiAutomaticDrumTrack = 24762;  // "Automatic drum track"
constexpr int kStrMidiFileTooLarge = 90783;        // "The MIDI file is too large, or lasts too long, to be opened."

}  // namespace corv
