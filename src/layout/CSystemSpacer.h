#pragma once
// Spaces one bar (a CSystem, across all its staves) by time: every distinct event time of the bar becomes a
// column shared by all staves, each column gets the room its events need on either side (accidentals, heads,
// dots, flags, graces and clef changes before it), and the space left over is shared out in proportion to the
// time between columns. Positions run 0..0x8000 over the bar's content. A bar too narrow for its columns is
// widened once by a quarter beyond what they need and spaced again. Every move and the widening go through the
// recorder, so a respacing undoes with the edit that asked for it.
//
// Built on the caller's stack for one run (CSystem::Respace); it keeps nothing between runs.

#include <cstdint>
#include <vector>

namespace corv {

class CMeasure;
class CMeasureChunk;
class COperationRecorder;
class CSystem;

class CSystemSpacer {
public:
    // No staff has an event at a column's time: the old position it records for that staff.
    static constexpr std::int32_t kNoPosition = INT32_MIN;
    // A first spacing that would leave less free room than this widens the bar when it may.
    static constexpr std::int32_t kMinFreeSpace = 0x2000;

    // One distinct event time of the bar.
    struct SpacingColumn {
        std::uint32_t timeKey = 0;  // start in ticks without the grace lead-in
        std::int32_t leftWidth = 0;
        std::int32_t rightWidth = 0;
        std::int32_t newPosition = 0;
        std::vector<std::int32_t> oldPositions;  // per staff index; kNoPosition where the staff has no event
    };

    // Staves firstStaff..lastStaff move (lastStaff is clamped to the last staff); all staves give columns.
    CSystemSpacer(CSystem& system, COperationRecorder* recorder, bool wideningAllowed, std::uint32_t firstStaff,
                  std::uint32_t lastStaff);

    void Run();

    // The steps of Run, public for the tests that look at the columns.
    void CollectColumns();
    void CollectMeasure(const CMeasure& measure);
    void AddToColumn(std::uint32_t timeKey, std::int32_t left, std::int32_t right, int staff, std::int32_t position);
    bool Spread();
    void ApplyPositions();
    bool PlaceVerticalEvents(CMeasure& measure);
    bool PlaceGraceNotesAndClefs(CMeasure& measure);
    bool PlaceOtherChunks(CMeasure& measure);
    // The columns around position p on the staff: (old, new) of the last column whose old position is below
    // p, and of the first at or above it; (0, 0) and (0x8000, 0x8000) where there is none.
    struct Bracket {
        std::int32_t oldLow = 0;
        std::int32_t newLow = 0;
        std::int32_t oldHigh = 0x8000;
        std::int32_t newHigh = 0x8000;
    };
    Bracket FindBracket(int staff, std::int32_t position) const;
    // p carried from the old bracket onto the new one; a bracket of length 0 gives its upper new position.
    std::int32_t MapPosition(int staff, std::int32_t position) const;
    std::int32_t PlaceClef(int staff, const CMeasureChunk& clef) const;

    const std::vector<SpacingColumn>& GetColumns() const { return m_columns; }
    std::int32_t GetNeededWidth() const { return m_neededWidth; }
    // The bar's duration in ticks: its longest measure, or the time signature's length when the bar is locked
    // to a signature at least that long.
    std::uint32_t GetBarDuration() const;

private:
    // Moves the chunk toward the target: the target when the chunk accepts it, else the nearest place it
    // proposes. Answers whether the chunk moved.
    bool MoveChunk(CMeasureChunk& chunk, std::int32_t target);

    std::uint32_t m_firstStaff;
    std::uint32_t m_lastStaff;
    bool m_wideningAllowed;
    std::vector<SpacingColumn> m_columns;
    std::int32_t m_neededWidth = 0;
    CSystem& m_system;
    COperationRecorder* m_recorder;
};

}  // namespace corv
