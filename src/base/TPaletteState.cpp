/*
 * Stores a palette state in a stream and reads it back. A one-byte flag comes first, and an
 * invalid state ends there; otherwise edit mode, tools, custom values, bars and sub-palettes
 * follow, each list led by its count. Writer and reader must keep the same order and widths. The
 * reader steps over a list of unexpected length so that later parts still line up, then marks the
 * state invalid.
 */
#include "base/TPaletteState.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv {
namespace {

void WritePlacements(CDizWriteStream& out, const auto& placements) {
    out.WriteBE(static_cast<std::uint32_t>(placements.size()), 4);
    for (const TPaletteState::TPlacement& placement : placements) {
        out.WriteBE(placement.visible ? 1 : 0, 1);
        // A hidden entry takes one byte and a visible one nine; the position of a hidden entry is
        // not stored and reads back as the default.
        if (placement.visible) {
            out.WriteBE(static_cast<std::uint32_t>(placement.x), 4);
            out.WriteBE(static_cast<std::uint32_t>(placement.y), 4);
        }
    }
}

TPaletteState::TPlacement ReadPlacement(CDizReadStream& in) {
    TPaletteState::TPlacement placement;
    placement.visible = in.ReadBE(1) != 0;
    if (placement.visible) {
        // Negative coordinates survive the trip through unsigned: -5 is stored as 0xFFFFFFFB.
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
        // Entries take one or nine bytes, so they must be decoded one at a time; SkipItems works
        // only for items of a fixed size.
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
    // Widened before multiplying, since 0xFFFFFFFF items of two bytes would wrap in 32 bits.
    const std::int64_t bytes = static_cast<std::int64_t>(count) * itemSize;
    if (bytes > in.Size() - in.Position()) {
        in.MarkDamaged();
        in.SetPosition(in.Size());
        return;
    }
    in.SetPosition(in.Position() + static_cast<int>(bytes));
}

}  // namespace

void WritePaletteState(const TPaletteState& state, CDizWriteStream& out) {
    out.WriteBE(state.IsValid() ? 1 : 0, 1);
    if (!state.IsValid())
        return;
    out.WriteBE(state.GetEditMode(), 4);
    out.WriteBE(TPaletteState::kToolCount, 4);
    for (int tool = 0; tool < TPaletteState::kToolCount; ++tool)
        out.WriteBE(state.IsToolSelected(tool) ? 1 : 0, 1);
    out.WriteBE(TPaletteState::kCustomValueCount, 4);
    for (int index = 0; index < TPaletteState::kCustomValueCount; ++index)
        out.WriteBE(state.GetCustomValue(index), 2);
    WritePlacements(out, state.GetBars());
    WritePlacements(out, state.GetSubPalettes());
}

void ReadPaletteState(TPaletteState& state, CDizReadStream& in) {
    // Starts from the defaults, so that nothing of the previous state is left even on the early
    // return.
    state = TPaletteState();
    if (in.ReadBE(1) == 0)
        return;
    bool valid = true;
    state.SetEditMode(in.ReadBE(4));

    const std::uint32_t toolCount = in.ReadBE(4);
    if (toolCount == TPaletteState::kToolCount) {
        for (int tool = 0; tool < TPaletteState::kToolCount; ++tool)
            state.SetToolSelected(tool, in.ReadBE(1) != 0);
    } else {
        SkipItems(in, toolCount, 1);
        valid = false;
    }
    const std::uint32_t customCount = in.ReadBE(4);
    if (customCount == TPaletteState::kCustomValueCount) {
        for (int index = 0; index < TPaletteState::kCustomValueCount; ++index)
            state.SetCustomValue(index, static_cast<std::uint16_t>(in.ReadBE(2)));
    } else {
        SkipItems(in, customCount, 2);
        valid = false;
    }
    TPaletteState::TBars bars;
    TPaletteState::TSubPalettes subPalettes;
    // The read stands left of && so that it runs even when `valid` is already false; skipping it
    // would make the next list start at the wrong bytes.
    valid = ReadPlacements(in, bars) && valid;
    valid = ReadPlacements(in, subPalettes) && valid;
    for (int bar = 0; bar < TPaletteState::kBarCount; ++bar)
        state.SetBar(bar, bars[static_cast<std::size_t>(bar)]);
    for (int index = 0; index < TPaletteState::kSubPaletteCount; ++index)
        state.SetSubPalette(index, subPalettes[static_cast<std::size_t>(index)]);
    // Values read before the damage stay in the state; this flag is what tells the caller not to
    // rely on them.
    state.SetValid(valid && !in.IsDamaged());
}

}  // namespace corv
