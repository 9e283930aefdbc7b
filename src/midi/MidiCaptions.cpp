/*
 * Builds the texts that name MIDI parts, tracks, messages and list columns. Captions with numbers
 * go through a printf-style pattern from the string table, while message names are found by
 * searching small tables that pair a MIDI byte with a string id. Values without a row get a
 * general name or an empty string, depending on the caller. Nothing is cached, so each call reads
 * the string table again.
 */
#include "midi/MidiCaptions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "base/StringTable.h"
#include "midi/MidiStrings.h"

namespace corv {

namespace {

// The table's pattern filled with the numbers, and with the name when the pattern is the named one. The
// patterns are the table's own, each with the conversions its arguments here match.
template <typename... TArgs>
std::string Fill(int id, TArgs... args) {
    // Copied into a std::string so that snprintf gets a null-terminated pattern. Arguments are
    // passed unchecked, so an edited pattern must keep the number, order and types of its
    // conversions.
    const std::string pattern(GetString(id));
    char text[512];
    const int length = std::snprintf(text, sizeof text, pattern.c_str(), args...);
    // snprintf returns the length the full text would have had, not what fitted. A result of 600
    // is therefore cut to the 511 characters in the buffer, and a negative result, an encoding
    // error, gives an empty string.
    return length > 0 ? std::string(text, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1))
                      : std::string();
}

// The string of the first row whose key is the value; `otherwise` when none is.
template <std::size_t N>
std::string NameFromTable(const std::array<std::pair<int, int>, N>& table, int value, int otherwise) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == value; });
    if (found != table.end())
        return std::string(GetString(found->second));
    // An id of 0 means the caller wants no fallback name and gets an empty string.
    return otherwise != 0 ? std::string(GetString(otherwise)) : std::string();
}

// Channel messages are listed by their status with the channel bits at zero, so a lookup must
// clear the low four bits first. 0xFF is a meta event here, as in MIDI files.
constexpr std::array<std::pair<int, int>, 9> kStatusNames = {{{0x80, kStrMidiStatusNoteOff},
                                                              {0x90, kStrMidiStatusNoteOn},
                                                              {0xA0, kStrMidiStatusKeyPressure},
                                                              {0xB0, kStrMidiStatusControl},
                                                              {0xC0, kStrMidiStatusProgram},
                                                              {0xD0, kStrMidiStatusChannelPressure},
                                                              {0xE0, kStrMidiStatusPitchBend},
                                                              {0xF0, kStrMidiStatusSysEx},
                                                              {0xFF, kStrMidiStatusMeta}}};

// Here 0xFF is the reset message of a live MIDI stream, unlike in the status table above, so the
// two tables cannot be merged. 0xF4, 0xF5, 0xF9 and 0xFD have no row and get the general name.
constexpr std::array<std::pair<int, int>, 12> kSystemNames = {{{0xF0, kStrMidiStatusSysEx},
                                                               {0xF1, kStrMidiSystemTimeCode},
                                                               {0xF2, kStrMidiSystemSongPosition},
                                                               {0xF3, kStrMidiSystemSongSelection},
                                                               {0xF6, kStrMidiSystemTuneRequest},
                                                               {0xF7, kStrMidiSystemEndOfSysEx},
                                                               {0xF8, kStrMidiSystemClock},
                                                               {0xFA, kStrMidiSystemStart},
                                                               {0xFB, kStrMidiSystemContinue},
                                                               {0xFC, kStrMidiSystemStop},
                                                               {0xFE, kStrMidiSystemSensing},
                                                               {0xFF, kStrMidiSystemReset}}};

// Keyed by the type byte that follows 0xFF in a MIDI file. A type without a row, such as 0x10, is
// named as undefined.
constexpr std::array<std::pair<int, int>, 18> kMetaNames = {{{0x00, kStrMidiMetaNumber},
                                                             {0x01, kStrMidiMetaText},
                                                             {0x02, kStrMidiMetaCopyright},
                                                             {0x03, kStrMidiMetaName},
                                                             {0x04, kStrMidiMetaInstrument},
                                                             {0x05, kStrMidiMetaLyric},
                                                             {0x06, kStrMidiMetaMarker},
                                                             {0x07, kStrMidiMetaCuePoint},
                                                             {0x08, kStrMidiMetaProgram},
                                                             {0x09, kStrMidiMetaDevice},
                                                             {0x20, kStrMidiMetaChannelPrefix},
                                                             {0x21, kStrMidiMetaPortPrefix},
                                                             {0x2F, kStrMidiMetaEndOfTrack},
                                                             {0x51, kStrMidiMetaTempo},
                                                             {0x54, kStrMidiMetaSmpteOffset},
                                                             {0x58, kStrMidiMetaTimeSignature},
                                                             {0x59, kStrMidiMetaKeySignature},
                                                             {0x7F, kStrMidiMetaSequencer}}};

}  // namespace

// An empty name selects a pattern of its own, so no separator is left hanging after the number.
// The pointer from c_str stays valid because Fill copies the text before it returns.
std::string MidiPartCaption(unsigned part, const std::string& name, bool shortForm) {
    if (shortForm)
        return name.empty() ? Fill(kStrMidiNumber, part) : Fill(kStrMidiNumberNamed, part, name.c_str());
    return name.empty() ? Fill(kStrMidiPartCaption, part) : Fill(kStrMidiPartCaptionNamed, part, name.c_str());
}

// The short form leaves the part number out and shares its patterns with the short part caption,
// so tracks of different parts can read alike there.
std::string MidiTrackCaption(unsigned part, unsigned track, const std::string& name, bool shortForm) {
    if (shortForm)
        return name.empty() ? Fill(kStrMidiNumber, track) : Fill(kStrMidiNumberNamed, track, name.c_str());
    return name.empty() ? Fill(kStrMidiTrackCaption, part, track)
                        : Fill(kStrMidiTrackCaptionNamed, part, track, name.c_str());
}

// Status 0x93 becomes 0x90 and is named as a note-on. Values below 0x80, and system statuses other
// than 0xF0, 0xF7 and 0xFF, find no row and give an empty string.
std::string GetMidiStatusName(int status) {
    // A channel status names its kind whatever its channel; 0xF7 continues a system-exclusive message.
    if (status >= 0x80 && status < 0xF0)
        status &= 0xF0;
    else if (status == 0xF7)
        status = 0xF0;
    return NameFromTable(kStatusNames, status, 0);
}

std::string MidiSystemTypeName(int type) {
    return NameFromTable(kSystemNames, type, kStrMidiSystemSimple);
}

std::string MidiMetaTypeName(int type) {
    return NameFromTable(kMetaNames, type, kStrMidiMetaUndefined);
}

std::string MidiControllerName(int controller) {
    // The names take 128 consecutive string ids, so the controller number is simply added to the
    // first. Clamping keeps the id inside that block: 200 reads the name of 127 and -1 that of 0.
    return std::string(GetString(kStrMidiControllerNames + std::clamp(controller, 0, 127)));
}

// Only column 1 depends on scoreLinked: it is headed as the voice for a score-linked list and as
// the channel otherwise.
std::string MidiColumnCaption(int column, bool scoreLinked) {
    switch (column) {
        case 0:
            return std::string(GetString(kStrMidiColumnStatus));
        case 1:
            return std::string(GetString(scoreLinked ? kStrMidiColumnVoice : kStrMidiColumnChannel));
        case 2:
            return std::string(GetString(kStrMidiColumnTime));
        case 3:
            return std::string(GetString(kStrMidiColumnDuration));
        case 4:
            return std::string(GetString(kStrMidiColumnPitch));
        default:
            break;
    }
    // These five headings need consecutive string ids, so column 7 reads kStrMidiColumnP1 + 2. A
    // column outside 0 to 9 gets an empty caption.
    if (column >= 5 && column <= 9)
        return std::string(GetString(kStrMidiColumnP1 + column - 5));
    return {};
}

}  // namespace corv
