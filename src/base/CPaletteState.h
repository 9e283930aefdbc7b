#pragma once
// The palette state a score document carries: which palette tools are selected, the custom tool values, the
// edit-mode word and where each palette bar and sub-palette floats. The document owns one and saves it in the
// score header; the palette windows fill and restore it. A state read from a file without a usable block is
// invalid, and restoring an invalid state gives the default placements.

#include <array>
#include <cstdint>

namespace corv {

class CDizReadStream;
class CDizWriteStream;

class CPaletteState {
public:
    static constexpr int kToolCount = 174;
    static constexpr int kCustomValueCount = 5;
    static constexpr int kBarCount = 7;
    static constexpr int kSubPaletteCount = 18;  // in the order of their command ids

    // Where a bar or sub-palette floats: x and y are the screen position of its frame's top-left corner,
    // meaningful only when it is visible.
    struct TPlacement {
        bool visible = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const TPlacement&) const = default;
    };
    using TBars = std::array<TPlacement, kBarCount>;
    using TSubPalettes = std::array<TPlacement, kSubPaletteCount>;

    bool IsValid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }
    std::uint32_t GetEditMode() const { return m_editMode; }
    void SetEditMode(std::uint32_t editMode) { m_editMode = editMode; }
    bool IsToolSelected(int tool) const { return m_toolSelected.at(static_cast<std::size_t>(tool)); }
    void SetToolSelected(int tool, bool selected) { m_toolSelected.at(static_cast<std::size_t>(tool)) = selected; }
    std::uint16_t GetCustomValue(int index) const { return m_customValues.at(static_cast<std::size_t>(index)); }
    void SetCustomValue(int index, std::uint16_t value) { m_customValues.at(static_cast<std::size_t>(index)) = value; }
    const TPlacement& GetBar(int bar) const { return m_bars.at(static_cast<std::size_t>(bar)); }
    void SetBar(int bar, const TPlacement& placement) { m_bars.at(static_cast<std::size_t>(bar)) = placement; }
    const TPlacement& GetSubPalette(int index) const { return m_subPalettes.at(static_cast<std::size_t>(index)); }
    void SetSubPalette(int index, const TPlacement& placement) {
        m_subPalettes.at(static_cast<std::size_t>(index)) = placement;
    }

    const TBars& GetBars() const { return m_bars; }
    const TSubPalettes& GetSubPalettes() const { return m_subPalettes; }

    // The block of the score header: an invalid state writes only its present byte 0.
    void Write(CDizWriteStream& out) const;
    // Reads the block into this state. A block whose counts differ from this program's is read past and leaves
    // the state invalid; a block cut short marks the stream damaged (the state is then invalid too).
    void Read(CDizReadStream& in);

    bool operator==(const CPaletteState&) const = default;

private:
    bool m_valid = false;
    std::uint32_t m_editMode = 0;
    std::array<bool, kToolCount> m_toolSelected{};
    std::array<std::uint16_t, kCustomValueCount> m_customValues{};
    TBars m_bars{};
    TSubPalettes m_subPalettes{};
};

}  // namespace corv
