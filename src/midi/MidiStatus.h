#pragma once
// The status bytes and meta types the MIDI model names: one name for each number the events, the measures and
// the tracks compare with.

#include <cstdint>

namespace corv {

constexpr int kMidiNoteOff = 0x80;
constexpr int kMidiNoteOn = 0x90;
constexpr int kMidiKeyPressure = 0xA0;
constexpr int kMidiControlChange = 0xB0;
constexpr int kMidiProgramChange = 0xC0;
constexpr int kMidiChannelPressure = 0xD0;
constexpr int kMidiPitchBend = 0xE0;
constexpr int kMidiSysEx = 0xF0;
constexpr int kMidiSysCommon = 0xF7;
constexpr int kMidiMeta = 0xFF;

constexpr int kMetaSequenceNumber = 0x00;
constexpr int kMetaText = 0x01;
constexpr int kMetaCopyright = 0x02;
constexpr int kMetaTrackName = 0x03;
constexpr int kMetaInstrumentName = 0x04;
constexpr int kMetaLyric = 0x05;
constexpr int kMetaMarker = 0x06;
constexpr int kMetaCuePoint = 0x07;
constexpr int kMetaProgramName = 0x08;
constexpr int kMetaDeviceName = 0x09;
constexpr int kMetaChannelPrefix = 0x20;
constexpr int kMetaPortPrefix = 0x21;
constexpr int kMetaEndOfTrack = 0x2F;
constexpr int kMetaTempo = 0x51;
constexpr int kMetaSmpteOffset = 0x54;
constexpr int kMetaTimeSignature = 0x58;
constexpr int kMetaKeySignature = 0x59;

constexpr int kControllerSustain = 64;
constexpr int kControllerAllNotesOff = 123;
constexpr int kMidiChannelCount = 16;

// Time modes of the offsets: as performed (groups and styles included) or as notated.
constexpr int kModePerformed = 0;
constexpr int kModeNotated = 1;

}  // namespace corv
