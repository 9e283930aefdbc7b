// Ctrl+click picks the palette tool of the symbol under the pointer: a note gives its value (and its dots and
// accidental), a rest, clef, signature, barline, mark or line gives the tool that inserts it, so that the next
// Insert-mode click makes another one like it.

#include "app/shell/CPaletteManager.h"
#include "base/ScoreKinds.h"
#include "editor/CScoreEditor.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CLayoutBox.h"
#include "layout/CStaffLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CLongChunk.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"

#include <array>
#include <vector>

namespace corv {

namespace {

// Set for the duration of one pick and cleared again before PickToolFromScore returns, whether or
// not a tool was found.
constexpr std::uint32_t kModePicking = 0x4000;
// Sharp keys follow this number directly: three sharps give 16482 + 3 = 16485. Flat keys count
// from the constant below, where one flat is the first tool, so three flats give 16492.
constexpr int kToolNoKey = 16482;
constexpr int kToolFirstFlatKey = 16490;
// Custom palette values: the multi-measure rest's bars, the time signature's fraction, the tuplet's numbers.
constexpr std::size_t kCustomRestBars = 0;
// These slots must match the ones the custom tools read, because a picked value travels to the
// next insertion through the palette manager.
constexpr std::size_t kCustomTimeNumerator = 1;
constexpr std::size_t kCustomTimeDenominator = 2;
constexpr std::size_t kCustomTupletActual = 3;
constexpr std::size_t kCustomTupletNormal = 4;

// A row's place in the table below is its offset from the first time-signature tool, so rows
// cannot be reordered or inserted without changing the tools they stand for.
struct TTimeTool {
    std::int32_t numerator;
    std::int32_t denominator;
};
// The time-signature tools in order from 16474; denominator 0 is the symbol form.
constexpr std::array<TTimeTool, 8> kTimeTools = {{{4, 0}, {2, 0}, {2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}}};

// Two dots or more give the double-dot tool; 0 means that no dot tool is to be selected.
int DotsTool(int dots) {
    return dots >= 2 ? kToolDoubleDot : dots == 1 ? kToolDot : 0;
}

// The low three bits of the byte are ignored: 0x83 is treated as 0x80 and gives 16416. Bytes that
// match no case give 0, which the caller skips.
int AccidentalTool(std::uint8_t accidental) {
    switch (accidental & 0xF8) {
        case 0x80:
            return 16416;
        case 0xC0:
            return 16417;
        case 0x20:
            return 16418;
        case 0x30:
            return 16419;
        case 0x08:
            return 16420;
        default:
            return 0;
    }
}

// Codes count from 1, so code 1 is the first tool and code 3 the third. Code 0 or a code beyond
// the last tool falls outside the range and gives 0, never a neighbouring tool of another palette.
int ValueTool(int code, int first, int last) {
    const int tool = first + code - 1;
    return tool >= first && tool <= last ? tool : 0;
}

// The tool of a mark or line that names its own.
int OwnTool(CScoreObject& symbol) {
    if (auto* s = dynamic_cast<CBarlineChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CJumpChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CArpeggioChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CBreathChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CDynaSymbolChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CExpressionChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CGuitarChordChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CPedalChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CRehearsalChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CTempoMarkChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CTempoSymbolChunk*>(&symbol))
        return s->GetToolCommand();
    if (auto* s = dynamic_cast<CTextChunk*>(&symbol))
        return s->GetToolCommand();
    return 0;
}

}  // namespace

// Works from the hover state: m_hitBox gives the symbol, and without one the bar under the point
// is examined. Returns false when nothing was found that a tool can insert; the palette selection
// and the edit mode are then left as they were.
bool CScoreEditor::PickToolFromScore(CPoint point) {
    CPaletteManager& palettes = m_host.GetPaletteManager();
    palettes.SetEditModeFlags(kModePicking, kModePicking);
    int tool = 0;
    std::vector<int> further;
    CScoreObject* symbol =
        m_hitBox != nullptr && m_hitBox->GetOwner() != nullptr ? &m_hitBox->GetOwner()->GetLayoutObject() : nullptr;
    // A note head contributes its accidental, then the stem takes its place as the symbol, since
    // the value and the dots are read from there.
    if (auto* note = dynamic_cast<CNoteChunk*>(symbol)) {
        further.push_back(AccidentalTool(note->GetAccidental()));
        symbol = note->GetStem();
    }
    if (symbol != nullptr) {
        if (auto* chord = dynamic_cast<CStemChunk*>(symbol)) {
            tool = ValueTool(chord->GetDurationCode(), kToolBreve, kToolLastNote);
            // The dots go in front of the accidental already in the list, so they are selected
            // first.
            further.insert(further.begin(), DotsTool(chord->GetDots()));
        } else if (auto* rest = dynamic_cast<CRestChunk*>(symbol)) {
            tool = ValueTool(rest->GetDurationCode(), kToolFirstRest, kToolLastRest);
            further.push_back(DotsTool(rest->GetDots()));
        } else if (auto* clef = dynamic_cast<CClefChunk*>(symbol)) {
            tool = ValueTool(clef->GetClefKind(), kToolFirstClef, kToolLastClef);
        } else if (auto* time = dynamic_cast<CTimeSignatureChunk*>(symbol)) {
            // The custom tool is assumed until a table row matches both numbers. 3/4 matches row 4
            // and gives the fifth time tool; 5/4 matches none, so the custom tool stays and
            // receives 5 and 4 as its values.
            tool = kToolCustomTimeSignature;
            for (std::size_t i = 0; i < kTimeTools.size(); ++i)
                if (kTimeTools[i].numerator == time->GetNumerator() &&
                    kTimeTools[i].denominator == time->GetDenominator())
                    tool = kToolFirstTime + static_cast<int>(i);
            // A denominator of 0 stands for a symbol form and is no usable fraction, so it is not
            // stored as a custom value.
            if (tool == kToolCustomTimeSignature && time->GetNumerator() > 0 && time->GetDenominator() > 0) {
                palettes.SetCustomValue(kCustomTimeNumerator, static_cast<std::uint16_t>(time->GetNumerator()));
                palettes.SetCustomValue(kCustomTimeDenominator, static_cast<std::uint16_t>(time->GetDenominator()));
            }
        } else if (auto* key = dynamic_cast<CKeySignatureChunk*>(symbol)) {
            const int count = key->GetCount();
            // A count above kMaxCount leaves tool at 0, and nothing is picked. Bit 0x20 of the key
            // kind chooses the flat tools.
            if (count == 0)
                tool = kToolNoKey;
            else if (count <= CKeySignatureChunk::kMaxCount)
                tool = (key->GetKeyKind() & 0x20) != 0 ? kToolFirstFlatKey + count - 1 : kToolNoKey + count;
        } else if (auto* piece = dynamic_cast<CLongChunk*>(symbol)) {
            CLongChunkData* data = piece->GetData();
            if (auto* tuplet = dynamic_cast<CTupletChunkData*>(data)) {
                tool = tuplet->GetToolCommand();
                // Only the custom tuplet tool needs its numbers stored; the other tuplet tools
                // already say which numbers they stand for.
                if (tool == kToolCustomRhythmicGroup) {
                    palettes.SetCustomValue(kCustomTupletActual, static_cast<std::uint16_t>(tuplet->GetActualCount()));
                    palettes.SetCustomValue(kCustomTupletNormal, static_cast<std::uint16_t>(tuplet->GetNormalCount()));
                }
            } else if (auto* pedal = dynamic_cast<CLongPedalChunkData*>(data)) {
                tool = pedal->GetToolCommand();
            }
        } else {
            tool = OwnTool(*symbol);
        }
    } else if (m_staff != nullptr) {
        // Without a symbol, the bar itself: a repeat of the bar before, or a multi-measure rest.
        std::int32_t position = 0;
        CMeasure* measure = MeasureAt(ToPagePoint(point).x, position, false);
        CSystem* system = measure != nullptr ? measure->GetSystem() : nullptr;
        // The repeat sign is tested before the multi-measure rest, so a bar that is both gives the
        // repeat tool.
        if (measure != nullptr && measure->IsRepeatLast()) {
            tool = kToolRepeatLast;
        } else if (system != nullptr && system->GetMultiRestCount() > 0) {
            palettes.SetCustomValue(kCustomRestBars, static_cast<std::uint16_t>(system->GetMultiRestCount()));
            tool = kToolMultiMeasureRest;
        }
    }
    if (tool != 0) {
        // As the tool's own command does: Insert mode with that tool, then the dots or accidental it carries.
        palettes.ClearPaletteSelection(true);
        // The select-filter bits are replaced as a group, so the mode in use before the pick goes
        // off as Insert goes on.
        palettes.SetEditModeFlags(kSelectFilter, kModeInsert);
        palettes.SelectPaletteTool(tool);
        // The extra tools are selected after the main one, on top of a selection that was cleared
        // before it. Zeros stand for an absent dot or accidental.
        for (const int extra : further)
            if (extra != 0)
                palettes.SelectPaletteTool(extra);
        m_host.RefreshCursor();
    }
    palettes.SetEditModeFlags(kModePicking, 0);
    return tool != 0;
}

}  // namespace corv
