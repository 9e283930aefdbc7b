#pragma once
// Names of MIDI programs and drum keys in the naming schemes: 0 General MIDI, 1 MT32, 2 Roland GS, 3 Yamaha XG,
// 4 numbered, 5 the user's custom instrument names; 6 no drums, 7 General MIDI drums, 8 Roland GS drums,
// 9 Yamaha XG drums, 10 numbered, 11 the user's custom drum names.

#include <string>

namespace corv {

class CCustomInstrumentNames;

constexpr int kSchemeGeneralMidi = 0;
constexpr int kSchemeCustomInstruments = 5;
constexpr int kSchemeNoDrums = 6;
constexpr int kSchemeGeneralMidiDrums = 7;
constexpr int kSchemeCustomDrums = 11;
constexpr int kNamingSchemeCount = 12;

// The name of program (or drum key) n in the scheme. Scheme 5 gives the custom instrument name unchanged, also
// when it is empty (none without `custom`); elsewhere a number the scheme has no name for gives " - n+1 - ".
std::string GetInstrumentName(int n, int scheme, const CCustomInstrumentNames* custom = nullptr);
// The same, with scheme 11 giving the custom drum name.
std::string GetInstrumentOrDrumName(int n, int scheme, const CCustomInstrumentNames* custom = nullptr);
// The scheme's own name; empty for a number that is no scheme.
std::string GetNamingSchemeName(int scheme);

}  // namespace corv
