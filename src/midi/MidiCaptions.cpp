#include "midi/MidiCaptions.h"

#include <algorithm>
#include <cstdio>

#include "base/StringTable.h"
#include "midi/MidiStrings.h"

namespace corv {

namespace {

// The table's pattern filled with the numbers, and with the name when the pattern is the named one. The
// patterns are the table's own, each with the conversions its arguments here match.
template <typename... TArgs>
std::string Fill(int id, TArgs... args) {
    const std::string pattern(GetString(id));
    char text[512];
    const int length = std::snprintf(text, sizeof text, pattern.c_str(), args...);
    return length > 0 ? std::string(text, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1))
                      : std::string();
}

}  // namespace

std::string MidiPartCaption(unsigned part, const std::string& name, bool shortForm) {
    if (shortForm)
        return name.empty() ? Fill(kStrMidiNumber, part) : Fill(kStrMidiNumberNamed, part, name.c_str());
    return name.empty() ? Fill(kStrMidiPartCaption, part) : Fill(kStrMidiPartCaptionNamed, part, name.c_str());
}

std::string MidiTrackCaption(unsigned part, unsigned track, const std::string& name, bool shortForm) {
    if (shortForm)
        return name.empty() ? Fill(kStrMidiNumber, track) : Fill(kStrMidiNumberNamed, track, name.c_str());
    return name.empty() ? Fill(kStrMidiTrackCaption, part, track)
                        : Fill(kStrMidiTrackCaptionNamed, part, track, name.c_str());
}

}  // namespace corv
