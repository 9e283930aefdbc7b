#pragma once
// The bits of the editor's selection filter that symbols answer in CChunk::MatchesFilter. The filter is the
// editor's mode word masked (CScoreEditor::kSelectFilter, kHoverFilter), so each bit is the mode that asks:
// Insert asks whether the current tool would act on the symbol, Delete whether the symbol shows the tool's
// feature, Select, Voice change, Paste and Properties whether the symbol takes part at all.

namespace corv {

constexpr int kFilterToolActs = 0x10;           // Insert: the current tool would act on the symbol
constexpr int kFilterToolShows = 0x40;          // Delete: the symbol shows the current tool's feature
constexpr int kFilterMarkings = 0x100;          // Select: symbols and markings in general
constexpr int kFilterTexts = 0x400;             // Voice change: voiced symbols and text-like markings
constexpr int kFilterPaste = 0x1000;            // Paste: where a paste can go
constexpr int kFilterPasteReplace = 0x2000;     // Paste Replace
constexpr int kFilterAnyWithoutTool = 0x10000;  // with kFilterToolActs: anything when no tool is chosen
constexpr int kFilterEverything = 0x100000;     // Properties
constexpr int kFilterOptionAll = 0x1;           // option (Ctrl while hovering): every symbol matches

// Insert mode without a tool picks any symbol.
inline bool AsksAnyWithoutTool(int filter, int tool) {
    return (filter & kFilterToolActs) != 0 && (filter & kFilterAnyWithoutTool) != 0 && tool == 0;
}

inline bool ToolInRange(int tool, int first, int last) {
    return tool >= first && tool <= last;
}

}  // namespace corv
