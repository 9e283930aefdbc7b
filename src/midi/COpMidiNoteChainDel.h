#pragma once
// Undoable deletion of a whole tie chain from its head: every note of the chain goes, the last first, and the
// inverse puts them back in their measures under their ids with their ties, so the chain sounds and reads as
// before (deleting the notes one by one would bring them back untied).

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/COpMidiEvent.h"

namespace corv {

class CMidiNote;

class COpMidiNoteChainDel final : public COpMidiEvent {
public:
    explicit COpMidiNoteChainDel(const CMidiNote& head);
    // For inverses: the head named by `other`'s path.
    explicit COpMidiNoteChainDel(const CMidiAtomOperation& other);
    ~COpMidiNoteChainDel() override;

    // One note of a chain kept outside the model: the measure it lay in and its copy.
    struct TPiece {
        std::int32_t measureId = 0;
        std::int32_t instrumentId = 0;
        std::unique_ptr<CMidiNote> copy;
        int rank = -1;  // its place among the events at its place in event order
    };

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    std::vector<TPiece> m_pieces;  // head first, filled by the last execution
    int m_endRank = -1;            // the chain's end event's place among the events at its place
};

class COpMidiNoteChainIns final : public COpMidiEvent {
public:
    // Puts the pieces back (head first) into the measures of the track `other`'s path names.
    COpMidiNoteChainIns(const CMidiAtomOperation& other, std::vector<COpMidiNoteChainDel::TPiece> pieces,
                        int endRank = -1);
    ~COpMidiNoteChainIns() override;

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    std::vector<COpMidiNoteChainDel::TPiece> m_pieces;
    int m_endRank = -1;  // where the chain's end event goes back among the events at its place
    bool m_applied = false;
};

}  // namespace corv
