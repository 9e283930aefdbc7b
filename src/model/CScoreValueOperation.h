#pragma once
// Operations that set one value of one score object: each keeps the new and the old value, inverts into its own
// class with the two exchanged, and (where it has a merge kind) folds a later change of the same target, the
// same parameter and a matching value into itself, so a drag becomes one step. The small classes of the family
// live here; their Apply bodies are in CScoreValueOperation.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/CScore.h"
#include "model/CScoreAtomOperation.h"
#include "symbols/COpClefIns.h"

namespace corv {

class CKeySignatureChunk;
class CNoteBaseChunk;
class CStemChunk;
class CTimeSignatureChunk;

// Merge kinds of the families that fold successive changes together.
constexpr std::int32_t kMergeMeasureChunkMove = 1;
constexpr std::int32_t kMergeSystemResize = 2;
constexpr std::int32_t kMergeStemHeight = 4;
// The vertical-position drags of rests and measure-position symbols.
constexpr std::int32_t kMergeBasePitch = 5;
constexpr std::int32_t kMergeJumpSymbolPos = 6;
constexpr std::int32_t kMergeNoteParam = 8;

template <typename TDerived, typename TValue>
class CScoreValueOperation : public CScoreAtomOperation {
public:
    // Tag of the constructor that builds the inverse of an operation from its stored ids and values.
    struct TInverseOf {};

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override {
        return std::make_unique<TDerived>(TInverseOf{}, static_cast<const TDerived&>(*this));
    }
    bool CanMerge(const COperation& other) const override {
        const CScoreValueOperation* same = dynamic_cast<const TDerived*>(&other);
        return GetMergeKind() != 0 && same && IsSameTarget(*same) && same->m_index == m_index && same->m_old == m_new;
    }
    // The target's key and the parameter index.
    std::uint64_t GetMergeKey() const override {
        return MixMergeKey(CScoreAtomOperation::GetMergeKey(), static_cast<std::uint32_t>(m_index));
    }
    bool Merge(const COperation& other) override {
        m_new = static_cast<const CScoreValueOperation&>(static_cast<const TDerived&>(other)).m_new;
        return true;
    }

    const TValue& GetNewValue() const { return m_new; }
    const TValue& GetOldValue() const { return m_old; }
    std::int32_t GetIndex() const { return m_index; }

protected:
    CScoreValueOperation(std::int32_t mergeKind, std::int32_t index, TValue newValue)
        : CScoreAtomOperation(mergeKind), m_new(std::move(newValue)), m_index(index) {}
    CScoreValueOperation(TInverseOf, const CScoreValueOperation& of)
        : CScoreAtomOperation(of.GetMergeKind()), m_new(of.m_old), m_old(of.m_new), m_index(of.m_index) {
        CopyPathFrom(of);
    }
    void SetOldValue(TValue value) { m_old = std::move(value); }

    TValue m_new;
    TValue m_old{};
    std::int32_t m_index;
};

// Declares a value operation: its live-object constructor (defined in the .cpp, capturing the old value), the
// inverse constructor, and Apply. Other headers of value operations (COpGridValue.h) use it too.
#define CORV_SCORE_VALUE_OPERATION(Name, Value, ...)                            \
    class Name : public CScoreValueOperation<Name, Value> {                     \
    public:                                                                     \
        Name(__VA_ARGS__);                                                      \
        Name(TInverseOf tag, const Name& of) : CScoreValueOperation(tag, of) {} \
                                                                                \
    protected:                                                                  \
        bool Apply() override;                                                  \
    }

// The score header's title and composer.
using TTitleComposer = std::pair<std::string, std::string>;
class COpScoreTitleComposer : public CScoreValueOperation<COpScoreTitleComposer, TTitleComposer> {
public:
    COpScoreTitleComposer(CScore* score, std::string title, std::string composer);
    COpScoreTitleComposer(TInverseOf tag, const COpScoreTitleComposer& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// Score parameter `index` (0: the first-edit flag).
class COpScoreParam : public CScoreValueOperation<COpScoreParam, bool> {
public:
    COpScoreParam(CScore* score, int index, bool value);
    COpScoreParam(TInverseOf tag, const COpScoreParam& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The score's default tempo: beat unit, dotted flag and beats per minute.
class COpScoreDefaultTempo : public CScoreValueOperation<COpScoreDefaultTempo, CScore::TDefaultTempo> {
public:
    COpScoreDefaultTempo(CScore* score, const CScore::TDefaultTempo& tempo);
    COpScoreDefaultTempo(TInverseOf tag, const COpScoreDefaultTempo& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The automatic drum track's plan and the part that plays it (0: none), by value.
struct TDrumTrackSetting {
    CDrumTrackList list = CDrumTrackList();
    TObjectId partId = 0;
    bool operator==(const TDrumTrackSetting& other) const;
};
// A part no longer in the score fails the operation; without a part the drum track plays nowhere.
class COpScoreDrumTrack : public CScoreValueOperation<COpScoreDrumTrack, TDrumTrackSetting> {
public:
    COpScoreDrumTrack(CScore* score, const CDrumTrackList& list, IScorePart* part);
    COpScoreDrumTrack(TInverseOf tag, const COpScoreDrumTrack& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The whole text style array, element count included.
class COpScoreTextStylesChange : public CScoreValueOperation<COpScoreTextStylesChange, CETextStyleMgr> {
public:
    COpScoreTextStylesChange(CScore* score, const CETextStyleMgr& styles);
    COpScoreTextStylesChange(TInverseOf tag, const COpScoreTextStylesChange& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The whole instrument template table (the score's voices).
class COpScoreVoicesChange : public CScoreValueOperation<COpScoreVoicesChange, CInstrumentTemplateTable> {
public:
    COpScoreVoicesChange(CScore* score, const CInstrumentTemplateTable& table);
    COpScoreVoicesChange(TInverseOf tag, const COpScoreVoicesChange& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The part's name and its parameters. Each ApplyDirect is the change itself, which Apply makes on the resolved
// part and an edit without a history makes at once.
class COpPartName : public CScoreValueOperation<COpPartName, std::string> {
public:
    COpPartName(CPart* part, std::string name);
    COpPartName(TInverseOf tag, const COpPartName& of) : CScoreValueOperation(tag, of) {}

    static void ApplyDirect(CPart& part, const std::string& name);

protected:
    bool Apply() override;
};

// Part parameter `index` (0 show title, 1 show composer, 2 and 3 their offsets); other indexes read 0 and
// change nothing.
class COpPartParam : public CScoreValueOperation<COpPartParam, std::int32_t> {
public:
    COpPartParam(CPart* part, int index, std::int32_t value);
    COpPartParam(TInverseOf tag, const COpPartParam& of) : CScoreValueOperation(tag, of) {}

    static void ApplyDirect(CPart& part, int index, std::int32_t value);

protected:
    bool Apply() override;
};
// The system's nominal width, page units. Setting it also resets the width the line layout gave the system;
// each execution keeps that width and the layout's insets as they were, and the inverse puts them back, so that
// what was measured on the laid-out system (the lengths of its markings) comes out the same after undo.
class COpSystemResize : public CScoreValueOperation<COpSystemResize, std::int32_t> {
public:
    COpSystemResize(CSystem* system, std::int32_t width);
    COpSystemResize(TInverseOf tag, const COpSystemResize& of)
        : CScoreValueOperation(tag, of), m_restored(of.m_before) {}

protected:
    bool Apply() override;

private:
    struct TLaidOut {
        std::int32_t scaledWidth = 0;
        std::int32_t leftInset = 0;
        std::int32_t rightInset = 0;
    };
    std::optional<TLaidOut> m_before;
    std::optional<TLaidOut> m_restored;
};
// Spacing parameter `index` 0..4, or the lock-to-time-signature flag at 5.
class COpSystemFavSysParam : public CScoreValueOperation<COpSystemFavSysParam, std::int32_t> {
public:
    COpSystemFavSysParam(CSystem* system, int index, std::int32_t value);
    COpSystemFavSysParam(TInverseOf tag, const COpSystemFavSysParam& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
class COpSystemSetMultiRest : public CScoreValueOperation<COpSystemSetMultiRest, std::int32_t> {
public:
    COpSystemSetMultiRest(CSystem* system, std::int32_t count);
    COpSystemSetMultiRest(TInverseOf tag, const COpSystemSetMultiRest& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The staff's bracketing flags.
class COpStaffBracketing : public CScoreValueOperation<COpStaffBracketing, std::uint32_t> {
public:
    COpStaffBracketing(CStaff* staff, std::uint32_t flags);
    COpStaffBracketing(TInverseOf tag, const COpStaffBracketing& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The staff's instrument-template index.
class COpStaffTemplate : public CScoreValueOperation<COpStaffTemplate, std::int32_t> {
public:
    COpStaffTemplate(CStaff* staff, std::int32_t index);
    COpStaffTemplate(TInverseOf tag, const COpStaffTemplate& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The staff's own name and abbreviation (empty: the template's are shown).
using TNameAbbreviation = std::pair<std::string, std::string>;
class COpStaffNameAbbr : public CScoreValueOperation<COpStaffNameAbbr, TNameAbbreviation> {
public:
    COpStaffNameAbbr(CStaff* staff, std::string name, std::string abbreviation);
    COpStaffNameAbbr(TInverseOf tag, const COpStaffNameAbbr& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The staff's ossia kind and its own values as CStaff::SaveOwnValues writes them (names, grouping, template,
// voices, drum maps): what a part emptied for its deletion puts back on its first staff.
struct TStaffValues {
    std::int32_t ossiaKind = 0;
    std::vector<std::uint8_t> ownValues;
    bool operator==(const TStaffValues&) const = default;
};
CORV_SCORE_VALUE_OPERATION(COpStaffOwnValues, TStaffValues, CStaff* staff, TStaffValues values);
// Measure geometry parameter `index` (see CMeasure::GetParam).
class COpMeasureParam : public CScoreValueOperation<COpMeasureParam, std::int32_t> {
public:
    COpMeasureParam(CMeasure* measure, int index, std::int32_t value);
    COpMeasureParam(TInverseOf tag, const COpMeasureParam& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The value is the hidden state: the measure's shown flag is its opposite.
class COpHideMeasure : public CScoreValueOperation<COpHideMeasure, bool> {
public:
    COpHideMeasure(CMeasure* measure, bool hidden);
    COpHideMeasure(TInverseOf tag, const COpHideMeasure& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The measure's repeat-last flag (see CMeasure::MakeRepeatLastWithUndo).
class COpMeasureMakeRepeatLast : public CScoreValueOperation<COpMeasureMakeRepeatLast, bool> {
public:
    COpMeasureMakeRepeatLast(CMeasure* measure, bool repeatLast);
    COpMeasureMakeRepeatLast(TInverseOf tag, const COpMeasureMakeRepeatLast& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
CORV_SCORE_VALUE_OPERATION(COpHideChunk, bool, CMeasureChunk* chunk, bool hidden);
// A chunk's position in its measure (0..0x8000) and its rank among the saved chunks of that position
// (CMeasure::RankAtPositionOfChunk). A new move has no rank yet: its first execution sorts the chunk into place
// and keeps the rank it got. Every later execution (redo, and the inverse's undo) puts the chunk back at its kept
// rank, since among chunks of equal position the sort alone would not restore their order. Moves compare by
// position only, so that a drag's steps merge.
struct TChunkPlace {
    std::int32_t position = 0;
    int index = -1;
    bool operator==(const TChunkPlace& other) const { return position == other.position; }
};
// A new place spells the measure afresh: the move keeps the saved spellings of the notes it re-spelled in the
// staves about the measure, which its inverse gives back (see COpMeasureChunkChangeMeasure).
class COpMeasureChunkMove : public CScoreValueOperation<COpMeasureChunkMove, TChunkPlace> {
public:
    // `rank`: the saved chunks of the new position that stand before the chunk; -1 takes the sorted place.
    COpMeasureChunkMove(CMeasureChunk* chunk, std::int32_t position, int rank = -1);
    COpMeasureChunkMove(TInverseOf tag, const COpMeasureChunkMove& of)
        : CScoreValueOperation(tag, of), m_restore(of.m_respelled) {}
    // A folded drag keeps the spellings from before its first step.
    bool Merge(const COperation& other) override;

protected:
    bool Apply() override;

private:
    // Filled by Apply: the spellings from before of the notes the move re-spelled.
    std::vector<TKeptSpelling> m_respelled;
    // Given to an inverse: the spellings to put back once the chunk is back in place.
    std::vector<TKeptSpelling> m_restore;
};

// Barline parameter `index` (0 kind, 1 hidden, 2 page layout, 3 repeat count).
class COpBarlineParam : public CScoreValueOperation<COpBarlineParam, std::int32_t> {
public:
    COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value);
    COpBarlineParam(TInverseOf tag, const COpBarlineParam& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The ending numbers (a bit per ending) of the ending that opens at the barline; the bars are renumbered.
class COpBarlineAltRepeatNum : public CScoreValueOperation<COpBarlineAltRepeatNum, std::uint32_t> {
public:
    COpBarlineAltRepeatNum(CBarlineChunk* barline, std::uint32_t numbers);
    COpBarlineAltRepeatNum(TInverseOf tag, const COpBarlineAltRepeatNum& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// Whether an ending closes at the barline; the bars are renumbered.
class COpBarlineAltRepeatEnd : public CScoreValueOperation<COpBarlineAltRepeatEnd, bool> {
public:
    COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool end);
    COpBarlineAltRepeatEnd(TInverseOf tag, const COpBarlineAltRepeatEnd& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
class COpHideJumpSymbol : public CScoreValueOperation<COpHideJumpSymbol, bool> {
public:
    COpHideJumpSymbol(CJumpChunk* jump, bool hidden);
    COpHideJumpSymbol(TInverseOf tag, const COpHideJumpSymbol& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// A jump's staff-position word and horizontal offset (page units).
using TJumpPlace = std::pair<std::uint32_t, std::int32_t>;
class COpJumpSymbolPos : public CScoreValueOperation<COpJumpSymbolPos, TJumpPlace> {
public:
    COpJumpSymbolPos(CJumpChunk* jump, std::uint32_t staffPosition, std::int32_t xOffset);
    COpJumpSymbolPos(TInverseOf tag, const COpJumpSymbolPos& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

// Note parameter `index` (CNoteChunk::GetParam: 0 accidental, 1 pitch with the tied notes, 2 pitch alone,
// 3 stored velocity, 4 head kind). Successive changes of one parameter of one note fold into one.
class COpNoteParam : public CScoreValueOperation<COpNoteParam, std::int32_t> {
public:
    COpNoteParam(CNoteBaseChunk* note, int index, std::int32_t value);
    COpNoteParam(TInverseOf tag, const COpNoteParam& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// A chord's stored stem length, 1/256 staff steps; the steps of a drag fold into one.
class COpStemHeight : public CScoreValueOperation<COpStemHeight, std::int32_t> {
public:
    COpStemHeight(CStemChunk* chord, std::int32_t length);
    COpStemHeight(TInverseOf tag, const COpStemHeight& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// A chord's fifteen articulation bytes (CStemArticulations).
using TArticulationBytes = std::array<std::uint8_t, 15>;
class COpStemArticulationChg : public CScoreValueOperation<COpStemArticulationChg, TArticulationBytes> {
public:
    COpStemArticulationChg(CStemChunk* chord, const TArticulationBytes& bytes);
    COpStemArticulationChg(TInverseOf tag, const COpStemArticulationChg& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

// The hidden flags of key and time signatures; a signature is found through its first governed measure
// (system): the path ends there and names the signature's id at the chunk level. Their values: COpSignatureChg.h.
class COpHideKeySignature : public CScoreValueOperation<COpHideKeySignature, bool> {
public:
    COpHideKeySignature(CKeySignatureChunk* signature, bool hidden);
    COpHideKeySignature(TInverseOf tag, const COpHideKeySignature& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
class COpHideTimeSignature : public CScoreValueOperation<COpHideTimeSignature, bool> {
public:
    COpHideTimeSignature(CTimeSignatureChunk* signature, bool hidden);
    COpHideTimeSignature(TInverseOf tag, const COpHideTimeSignature& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

// CORV_SCORE_VALUE_OPERATION stays defined for the value operations declared in other headers (COpGridValue.h,
// COpStaffVoiceMix.h).

}  // namespace corv
