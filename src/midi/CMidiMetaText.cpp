/*
 * Stores the text of MIDI meta events and gives it to the file code as plain bytes. Reading and
 * saving go through the virtual SetText and GetText, so a kind can pass a new text on to its track
 * or instrument, or answer with the instrument's name. Cloning bypasses both and copies the stored
 * text directly.
 */
#include "midi/CMidiMetaText.h"

#include "doctables/CMidiInstrument.h"
#include "midi/CMidiFileBuffer.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"

namespace corv {

std::vector<std::uint8_t> CMidiMetaText::GetData() const {
    const std::string text = GetText();
    return {text.begin(), text.end()};
}

bool CMidiMetaText::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    if (length < 0)
        return false;
    if (length > 0 && static_cast<std::uint64_t>(length) <= reader.GetRemaining())
        SetText(reader.ReadString(static_cast<std::size_t>(length)));
    else
        SetText({});
    return true;
}

CMidiTrackEvent* CMidiMetaText::Clone() const {
    CMidiMetaText* copy = MakeCopy();
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    // Assigned directly, because SetText on an instrument name's copy would rename the instrument
    // both share.
    copy->m_text = m_text;
    return copy;
}

CMidiCopyrightText::CMidiCopyrightText(std::int32_t id) : CMidiMetaText(id, kMetaCopyright) {}

CMidiTrackNameText::CMidiTrackNameText(std::int32_t id) : CMidiMetaText(id, kMetaTrackName) {}

void CMidiTrackNameText::SetText(std::string text) {
    // Stored first, so that the track's refresh already finds the new text.
    CMidiMetaText::SetText(std::move(text));
    if (CMidiTrack* track = GetTrack())
        track->RefreshNameFromMeta();
}

CMidiLyricText::CMidiLyricText(std::int32_t id) : CMidiMetaText(id, kMetaLyric) {}

CMidiInstrumentNameText::CMidiInstrumentNameText(std::int32_t id) : CMidiMetaText(id, kMetaInstrumentName) {}

std::string CMidiInstrumentNameText::GetText() const {
    return m_instrument ? m_instrument->GetName() : StoredText();
}

void CMidiInstrumentNameText::SetText(std::string text) {
    // Must come before the text is moved from. The stored text is set as well, so GetText still
    // gives this name once the instrument is unbound.
    if (m_instrument)
        m_instrument->SetName(text);
    CMidiMetaText::SetText(std::move(text));
}

bool CMidiInstrumentNameText::WriteToFile(CMidiFileBuffer& buffer, int mode) const {
    if (m_instrument) {
        // The prefix is an event of its own, so a delta time of 0 has to stand between it and the
        // name.
        const std::uint8_t prefix[4] = {0xFF, kMetaChannelPrefix, 0x01,
                                        static_cast<std::uint8_t>(m_instrument->GetChannel() & 0x0F)};
        if (!buffer.WriteBytes(4, prefix) || !buffer.WriteVarLen(0))
            return false;
    }
    return CMidiMetaText::WriteToFile(buffer, mode);
}

CMidiMetaText* CMidiInstrumentNameText::MakeCopy() const {
    auto* copy = new CMidiInstrumentNameText(GetId());
    copy->m_instrument = m_instrument;
    return copy;
}

}  // namespace corv
