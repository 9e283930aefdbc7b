#pragma once
// The families drawn as a line at a height of their own over the chords of one voice or all (octave lines and
// trills): the voice, the base position, an end that reaches 9/8 of a staff space past the end anchor, and the
// chords the line covers. The members are collected again at every rebuild; each chord keeps the line in its own
// list, so an octave line moves the keys its chords sound and a trill hands their notes to its MIDI twin.

#include <cstdint>
#include <vector>

#include "spans/CAnchoredSpanData.h"

namespace corv {

class CStemChunk;

class CLineSpanData : public CAnchoredSpanData {
public:
    CLineSpanData(const char (&family)[4], TObjectId id, std::int32_t basePosition)
        : CAnchoredSpanData(family, id), m_basePosition(basePosition) {}

    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice; }
    std::int32_t GetBasePitch() const override { return m_basePosition; }
    void SetBasePitch(std::int32_t position) override { m_basePosition = position; }
    std::int32_t GetEndExtension(std::int32_t space) const override { return space * 9 / 8; }

    // The covered chords (GetAssociatedStems) are collected again; chords whose membership changed are
    // reported to the score's change channel when the family moves their keys.
    void Reassociate();
    void RefreshCoveredNotes() override { Reassociate(); }
    bool KeepsCoveredNotes() const override { return true; }
    // Every member lets go of the line; chords whose keys it moved are reported changed.
    void ReleaseMembers() override;
    // The pieces, then the members.
    void RebuildPieces() override;
    void RefreshAfterVoiceChange() override { Reassociate(); }

protected:
    // For the records: reads the voice byte (as ReadVoice) into the marking.
    void LoadVoice(CDizReadStream& in) { m_voice = ReadVoice(in); }
    // Whether the members' keys depend on the line: their vertical events are then reported changed.
    virtual bool MovesMemberKeys() const { return false; }
    // Reports the vertical events of the chords, one per measure, to the score's change channel.
    static void ReportKeysChanged(const std::vector<CStemChunk*>& chords);

private:
    int m_voice = -1;
    std::int32_t m_basePosition;
};

}  // namespace corv
