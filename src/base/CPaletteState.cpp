/*
 * Saves and restores the palette state as one block of a stream. Write and Read must keep the same
 * field order: present byte, edit mode, tools, custom values, bars, sub-palettes. Each list is
 * preceded by its count, which lets Read step over a list of another size and still reach the next
 * one.
 */
#include "base/CPaletteState.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv {
namespace {

void WritePlacements(CDizWriteStream& out, const auto& placements) {
    out.WriteBE(static_cast<std::uint32_t>(placements.size()), 4);
    for (const CPaletteState::TPlacement& placement : placements) {
        out.WriteBE(placement.visible ? 1 : 0, 1);
        // A hidden placement takes 1 byte and a visible one 9; the position of a hidden one is not
        // saved and reads back as 0, 0.
        if (placement.visible) {
            out.WriteBE(static_cast<std::uint32_t>(placement.x), 4);
            out.WriteBE(static_cast<std::uint32_t>(placement.y), 4);
        }
    }
}

CPaletteState::TPlacement ReadPlacement(CDizReadStream& in) {
    CPaletteState::TPlacement placement;
    placement.visible = in.ReadBE(1) != 0;
    if (placement.visible) {
        placement.x = static_cast<std::int32_t>(in.ReadBE(4));
        placement.y = static_cast<std::int32_t>(in.ReadBE(4));
    }
    return placement;
}

// Reads a counted list of placements. A count other than the expected one is read past entry by entry and
// answers false. The count comes from the file: the loop stops as soon as the stream runs out.
bool ReadPlacements(CDizReadStream& in, auto& placements) {
    const std::uint32_t count = in.ReadBE(4);
    if (count != placements.size()) {
        // Entries are 1 or 9 bytes long, so the list cannot be skipped by multiplying as SkipItems
        // does.
        for (std::uint32_t i = 0; i < count && !in.IsDamaged(); ++i)
            ReadPlacement(in);
        return false;
    }
    for (auto& placement : placements)
        placement = ReadPlacement(in);
    return true;
}

// Steps over `count` items of `itemSize` bytes without trusting the count further than the data goes.
void SkipItems(CDizReadStream& in, std::uint32_t count, int itemSize) {
    // Widened first because a damaged count such as 0xFFFFFFFF times 2 does not fit 32 bits; the
    // check below then makes the narrowing to int fit.
    const std::int64_t bytes = static_cast<std::int64_t>(count) * itemSize;
    if (bytes > in.Size() - in.Position()) {
        in.MarkDamaged();
        in.SetPosition(in.Size());
        return;
    }
    in.SetPosition(in.Position() + static_cast<int>(bytes));
}

}  // namespace

void CPaletteState::Write(CDizWriteStream& out) const {
    out.WriteBE(m_valid ? 1 : 0, 1);
    if (!m_valid)
        return;
    out.WriteBE(m_editMode, 4);
    out.WriteBE(kToolCount, 4);
    for (const bool selected : m_toolSelected)
        out.WriteBE(selected ? 1 : 0, 1);
    out.WriteBE(kCustomValueCount, 4);
    for (const std::uint16_t value : m_customValues)
        out.WriteBE(value, 2);
    WritePlacements(out, m_bars);
    WritePlacements(out, m_subPalettes);
}

void CPaletteState::Read(CDizReadStream& in) {
    *this = CPaletteState();
    if (in.ReadBE(1) == 0)
        return;
    bool valid = true;
    m_editMode = in.ReadBE(4);

    const std::uint32_t toolCount = in.ReadBE(4);
    if (toolCount == kToolCount) {
        for (bool& selected : m_toolSelected)
            selected = in.ReadBE(1) != 0;
    } else {
        SkipItems(in, toolCount, 1);
        valid = false;
    }
    const std::uint32_t customCount = in.ReadBE(4);
    if (customCount == kCustomValueCount) {
        for (std::uint16_t& value : m_customValues)
            value = static_cast<std::uint16_t>(in.ReadBE(2));
    } else {
        SkipItems(in, customCount, 2);
        valid = false;
    }
    // The call stands left of && so that it runs even when valid is already false; otherwise the
    // list would stay unread and the stream would stop inside the block.
    valid = ReadPlacements(in, m_bars) && valid;
    valid = ReadPlacements(in, m_subPalettes) && valid;
    // Fields read before a mismatch or damage keep their values, so only m_valid tells whether
    // they count.
    m_valid = valid && !in.IsDamaged();
}

}  // namespace corv
