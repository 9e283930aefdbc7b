#pragma once
// The percussion map editor's picture without a window: a field for every staff position of one map (the map
// of a percussion staff of 1 to 5 lines) and a field for every General MIDI drum sound (keys 35 to 81), laid out
// on a 460 x 400 drawing area; the hit test, and the links the user makes by dragging between a position and a
// drum or breaks by right-clicking a position. A drum stands at one position at most, a position holds one drum.
// The drum set dialog draws it and feeds it the mouse.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/DrumKeyMaps.h"

namespace corv {

using TDrumMap = std::array<std::uint8_t, kDrumMapSlots>;

// The built-in map for a staff of `lineCount` lines (1..5, others clamped).
TDrumMap GetDefaultDrumKeyMap(int lineCount);

struct CDrumField {
    static constexpr int kDrum = 0;
    static constexpr int kPosition = 1;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int key = 0;    // 0: none
    int index = 0;  // the staff position, or the running number of a drum field
    int kind = kDrum;
    int x1 = -1;  // link points; the second is (-1, -1) when absent
    int y1 = -1;
    int x2 = -1;
    int y2 = -1;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class CDrumMapEditor {
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 400;
    static constexpr int kFirstDrum = 35;
    static constexpr int kLastDrum = 81;
    static constexpr int kRowPitch = 15;
    static constexpr int kRowHeight = 13;

    // Edits `block` (kept by the caller) from the map of `lineCount` lines, clamped to 1..5.
    void Init(TDrumKeyMaps* block, int lineCount);
    int GetLineCount() const { return m_lines; }
    const TDrumMap& GetMap() const { return m_map; }
    // The current map goes into the block at its line count.
    void Store();
    // Stores, then edits the map of another line count.
    void SwitchTo(int lineCount);
    // The current map becomes the built-in one of its line count.
    void RestoreDefault();

    const std::vector<CDrumField>& DrumFields() const { return m_drums; }
    const std::vector<CDrumField>& PositionFields() const { return m_positions; }
    // The drum field of a key, null for one outside 35..81.
    const CDrumField* DrumFieldOf(int key) const;
    // The staff lines drawn: the count shown (3 for the two-line map) and the row of the bottom line.
    int StaffLines() const;
    int BottomLineRow() const;
    // The field under the point: drum fields first, then positions, each last to first.
    const CDrumField* HitTest(int x, int y) const;

    // Mouse. A press starts a drag on the field under the point; a move makes a field of the other kind the
    // target; the release on a target links the pair. A right press cancels a drag, or else unlinks the position
    // under the point. Each answers whether the picture changed.
    bool Press(int x, int y);
    bool Move(int x, int y);
    bool Release();
    bool RightPress(int x, int y);
    bool CancelDrag();
    const CDrumField* Dragged() const { return m_dragged; }
    const CDrumField* Target() const { return m_target; }

    // The drum key `key` moves to `position`, leaving every other position that held it.
    void Link(int position, int key);

private:
    void Build();

    TDrumKeyMaps* m_block = nullptr;
    int m_lines = 5;
    TDrumMap m_map{};
    std::vector<CDrumField> m_drums;
    std::vector<CDrumField> m_positions;
    const CDrumField* m_dragged = nullptr;
    const CDrumField* m_target = nullptr;
};

}  // namespace corv
