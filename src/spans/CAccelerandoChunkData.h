#pragma once
// Gradual changes of tempo over a stretch of a staff ("acc-"): an accelerando, a decelerando or a ritenuto,
// printed as its word (or a custom text) at its start. Its two percentages, of the tempo in force where it
// starts, ramp the tempo from the start to the end; the MIDI twin reads them back.
//
// Record body after the base fields: base position (i32), subtype (u16), begin and end value (u16 each),
// custom text (string, read above version 576).

#include <cstdint>
#include <string>
#include <vector>

#include "spans/CAnchoredSpanData.h"

namespace corv {

// The tempo-changing families' common values: the height of their text line and the two percentages.
class CTempoChunkData : public CAnchoredSpanData {
public:
    static constexpr std::int32_t kDefaultBasePosition = 0x8801000;

    CTempoChunkData(const char (&family)[4], TObjectId id) : CAnchoredSpanData(family, id) {}
    // Every associated event lets go of the span.
    ~CTempoChunkData() override;

    std::int32_t GetBasePitch() const override { return m_basePosition; }
    void SetBasePitch(std::int32_t position) override { m_basePosition = position; }
    // Percentages of the starting tempo at the start and at the end of the span.
    int GetBeginValue() const { return m_begin; }
    int GetEndValue() const { return m_end; }
    // Each tells the MIDI twin.
    void SetBeginValue(int value);
    void SetEndValue(int value);

    // The associated vertical events: every event of the staff from the start anchor up to the end anchor, or
    // to the end of the staff without one; none without a start anchor. Each event lists the span among its
    // span data and tells it when it goes away.
    const std::vector<CVerticalEventChunk*>& GetAssociatedEvents() const { return m_events; }
    CVerticalEventChunk* GetFirstAssociated() const override;
    CVerticalEventChunk* GetLastAssociated() const override;
    // An event joins (leaves) the list and the event's span data; the MIDI twin, when there is one, takes (drops)
    // the MIDI notes of the heads of its four voice slots and rebuilds the event's MIDI measure. Adding a listed
    // event or removing an unlisted one changes nothing.
    void AddAssociated(CVerticalEventChunk& event);
    void RemoveAssociated(CVerticalEventChunk& event);
    // Every associated event leaves, then the covered ones join in staff order.
    void Reassociate();
    void RefreshCoveredNotes() override { Reassociate(); }
    bool KeepsCoveredNotes() const override { return true; }
    void ReleaseMembers() override;
    // An associated event that is going away leaves the list; the event clears its own.
    void ForgetMember(CChunk& member) override;
    // The members are the associated events: an event that moves takes along the anchor of the span it begins
    // or ends.
    void CollectMembers(std::vector<CScoreObject*>& list) const override;
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    // The pieces, then the associated events.
    void RebuildPieces() override;
    // For the MIDI twin: the first associated event's tick (its system's start tick plus the event's time in
    // ticks), and the last one's tick plus its longest duration; 0 without an event or a MIDI system.
    std::int32_t GetStartTick() const;
    std::int32_t GetEndTick() const;

protected:
    void SetValues(int begin, int end);

private:
    void TellTwinAboutEvent(const CVerticalEventChunk& event, bool joined) const;

    std::vector<CVerticalEventChunk*> m_events;  // not owned; each lists this span
    std::int32_t m_basePosition = kDefaultBasePosition;
    int m_begin = 100;
    int m_end = 150;
};

// The word shows only in the first piece; the dashed line of the extent only in the editor's nudge (0x1000)
// and hidden-symbols (0x2000) modes.
class CAccelerandoChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    // The tempo line plays for every voice.
    int GetVoice() const override { return -1; }
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // "Accelerando", "Decelerando" and "Ritenuto"; the tempo line is no text to the selection filter.
    bool IsFamilyTool(int tool) const override { return tool == 16526 || tool == 16527 || tool == 16552; }
    bool MatchesFilter(int filter, int tool, int options) const override {
        return MatchesCommonFilter(filter, tool, options, false);
    }
};

class CAccelerandoChunkData : public CTempoChunkData {
public:
    static constexpr int kAccelerando = 3;
    static constexpr int kDecelerando = 4;
    static constexpr int kRitenuto = 9;
    // Files up to this version carry no custom text.
    static constexpr std::uint16_t kLastVersionWithoutText = 576;

    // A new span is an accelerando from 100 % to 150 %; SetSubtype picks another kind and its ramp.
    explicit CAccelerandoChunkData(TObjectId id);

    int GetSubtype() const override { return m_subtype; }
    // Sets the kind and the ramp a new span of that kind takes: accelerando 100 to 150, decelerando 100 to 35,
    // ritenuto 100 to 50; any other kind becomes an accelerando.
    void SetSubtype(int subtype);
    void InitSubtype(int subtype) override { SetSubtype(subtype); }
    std::int32_t GetEndExtension(std::int32_t space) const override { return space * 9 / 8; }
    // "Delete accelerando" for an accelerando, "Delete descelerando" for the other kinds.
    int GetDeleteUndoName() const override { return m_subtype == kAccelerando ? 44059 : 44061; }
    void SetUncommonName(const std::string& text) override { m_text = text; }
    // Both percentages as one "Accelerando/descelerando properties" edit (COpAccelBeginEndValues).
    bool SetBeginEndValuesWithUndo(COperationRecorder* recorder, int begin, int end);
    std::string GetUncommonName() const override { return m_text; }
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;

private:
    int m_subtype = kAccelerando;
    std::string m_text;
};

}  // namespace corv
