#pragma once
// Gradual changes of loudness over a stretch of a staff: the crescendo words ("cre-", printed "crescendo" or
// "decrescendo", or a custom text) and the hairpins ("dyn-", an opening or closing wedge). Both carry a velocity
// ramp from a begin to an end velocity and may be limited to one voice.
//
// Record body after the base fields: voice (i8, read from files above version 523), kind (u32), base position
// (i32), begin and end velocity (u8 each); then the crescendo words' custom text (string, read above version
// 576) or the hairpin's half opening (i32).

#include <cstdint>
#include <string>

#include "spans/CAnchoredSpanData.h"

namespace corv {

class CDynamicsChunkData : public CAnchoredSpanData {
public:
    static constexpr int kCrescendo = 1;
    static constexpr int kDiminuendo = 2;
    static constexpr int kDefaultSoftVelocity = 50;
    static constexpr int kDefaultLoudVelocity = 105;
    // Files up to this version carry no voice.
    static constexpr std::uint16_t kLastVersionWithoutVoice = 523;

    // A new marking is a crescendo, ramping from the soft to the loud velocity; SetSubtype makes a diminuendo.
    CDynamicsChunkData(const char (&family)[4], TObjectId id, std::int32_t basePosition);

    int GetSubtype() const override { return m_kind; }
    // Sets the kind and the ramp a new marking of that kind takes (any kind but 1 or 2 becomes 1).
    void SetSubtype(int kind, int softVelocity = kDefaultSoftVelocity, int loudVelocity = kDefaultLoudVelocity);
    void InitSubtype(int subtype) override { SetSubtype(subtype); }
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice; }
    std::int32_t GetBasePitch() const override { return m_basePosition; }
    void SetBasePitch(std::int32_t position) override { m_basePosition = position; }
    int GetBeginVelocity() const { return m_begin; }
    int GetEndVelocity() const { return m_end; }
    // Each tells the MIDI twin.
    void SetBeginVelocity(int velocity);
    void SetEndVelocity(int velocity);
    // Both as one "Dynamics properties" edit (COpDynamicsBeginEndVelocity).
    bool SetBeginEndVelocityWithUndo(COperationRecorder* recorder, int begin, int end);
    // The covered chords (AddAssociated, RemoveAssociated, GetAssociatedStems, StartsAtEvent, EndsAtEvent of
    // the base), collected again between the two anchors; none when either anchor is missing.
    void Reassociate();
    void RefreshCoveredNotes() override { Reassociate(); }
    bool KeepsCoveredNotes() const override { return true; }
    void RefreshAfterVoiceChange() override { Reassociate(); }
    // The pieces, then the covered chords.
    void RebuildPieces() override;
    // The marking reaches 9/8 of a staff space past its end anchor.
    std::int32_t GetEndExtension(std::int32_t space) const override { return space * 9 / 8; }
    // "Delete crescendo" or "Delete decrescendo".
    int GetDeleteUndoName() const override { return m_kind == kCrescendo ? 44063 : 44065; }
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    int m_kind = kCrescendo;
    int m_voice = -1;
    std::int32_t m_basePosition;
    int m_begin = kDefaultSoftVelocity;
    int m_end = kDefaultLoudVelocity;
};

// The word shows only in the first piece; the dashed line of its extent only in the editor's nudge (0x1000)
// and hidden-symbols (0x2000) modes.
class CCrescendoChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // The crescendo and decrescendo word tools.
    bool IsFamilyTool(int tool) const override { return tool == 16506 || tool == 16507; }
};

class CCrescendoChunkData : public CDynamicsChunkData {
public:
    static constexpr std::int32_t kDefaultBasePosition = 0x8801000;
    // Files up to this version carry no custom text.
    static constexpr std::uint16_t kLastVersionWithoutText = 576;

    explicit CCrescendoChunkData(TObjectId id);

    void SetUncommonName(const std::string& text) override { m_text = text; }
    std::string GetUncommonName() const override { return m_text; }
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;

private:
    std::string m_text;
};

// Every piece draws its share of one wedge over the whole span: the point at the span's start for a crescendo,
// at its end for a diminuendo.
class CHarpinChunk : public CAnchoredSpanPiece {
public:
    // Handle kinds of the legs at the open end, read as bits (kSpanHandle...): 0x10 the upper leg, 0x20 the lower.
    static constexpr std::int32_t kUpperLegAtStart = 0x19;
    static constexpr std::int32_t kUpperLegAtEnd = 0x1a;
    static constexpr std::int32_t kLowerLegAtStart = 0x29;
    static constexpr std::int32_t kLowerLegAtEnd = 0x2a;

    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // The wedge's height: the base position less and plus the half opening.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t space) const override;
    // At the point, one handle at the base position (kind 5 or 6); at the open end one on each leg, which also
    // set the opening.
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    // The opening (bit 0x8) follows the dragged distance from the base, at least the hairpin's minimum; then the
    // base drag.
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // The crescendo and decrescendo hairpin tools.
    bool IsFamilyTool(int tool) const override { return tool == 16504 || tool == 16505; }
};

class CHairpinChunkData : public CDynamicsChunkData {
public:
    static constexpr std::int32_t kDefaultBasePosition = 0x8801300;
    static constexpr std::int32_t kDefaultHalfOpening = 512;
    // A dragged opening never closes below this many staff-position units.
    static constexpr std::int32_t kMinHalfOpening = 128;

    explicit CHairpinChunkData(TObjectId id);

    bool IsFamilyFlag2() const override { return true; }
    std::int32_t GetProperty0() const override { return m_halfOpening; }
    void SetProperty0(std::int32_t halfOpening) override { m_halfOpening = halfOpening; }
    // The half opening a handle dragged to staff position y gives: its distance from the base position, at
    // least kMinHalfOpening.
    std::int32_t HalfOpeningForDrag(std::int32_t y) const;
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;

private:
    std::int32_t m_halfOpening = kDefaultHalfOpening;
};

}  // namespace corv
