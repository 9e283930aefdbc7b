#pragma once
// The undoable operations of arpeggios. An arpeggio is no chunk of a measure's list: its path names its vertical
// event (level 4) and the arpeggio's id at level 5, and each Apply finds it in the event again. Insertion and
// deletion invert into each other; the deletion keeps the arpeggio's record so that undo gives back its values,
// while its links to the arpeggios above and below come back through the connect operations recorded before it.
// Bodies in ArpeggioOperations.cpp.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/CScoreValueOperation.h"

namespace corv {

class CArpeggioChunk;
class CVerticalEventChunk;

// A new arpeggio with the style in the event, under the id; false when the event has an arpeggio already.
class COpArpeggioIns : public CScoreAtomOperation {
public:
    COpArpeggioIns(CVerticalEventChunk* event, TObjectId id, std::uint8_t style);
    // Brings back a deleted arpeggio from its kept record.
    COpArpeggioIns(const CScoreAtomOperation& path, std::vector<std::uint8_t> record);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    std::uint8_t m_style = 0;
    std::vector<std::uint8_t> m_record;
};

// Deletes an arpeggio that has no links left (the caller disconnects it first).
class COpArpeggioDel : public CScoreAtomOperation {
public:
    explicit COpArpeggioDel(CArpeggioChunk* arpeggio);
    explicit COpArpeggioDel(const CScoreAtomOperation& insertion);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    std::vector<std::uint8_t> m_record;
};

// Links `lower` under `upper` (connect) or takes the link between them away (disconnect). The second
// arpeggio has a path of its own; connecting is refused when it would close a ring, disconnecting when the two
// are not linked.
class COpArpeggioConnect : public CScoreAtomOperation {
public:
    COpArpeggioConnect(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpArpeggioConnect(const COpArpeggioConnect& of, bool connect);

    TIdPath m_lowerIds{};
    bool m_connect;
};

// The highest and lowest staff step an arpeggio covers.
using TArpeggioRange = std::pair<std::int32_t, std::int32_t>;
class COpArpeggioChangePitches : public CScoreValueOperation<COpArpeggioChangePitches, TArpeggioRange> {
public:
    COpArpeggioChangePitches(CArpeggioChunk* arpeggio, std::int32_t highest, std::int32_t lowest);
    COpArpeggioChangePitches(TInverseOf tag, const COpArpeggioChangePitches& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The playback setting of an arpeggio's chain.
class COpArpeggioProperty : public CScoreValueOperation<COpArpeggioProperty, std::uint8_t> {
public:
    COpArpeggioProperty(CArpeggioChunk* arpeggio, std::uint8_t playback);
    COpArpeggioProperty(TInverseOf tag, const COpArpeggioProperty& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

}  // namespace corv
