/*
 * Turns a dynamic's kind into its letters, width, tool command and MIDI volume through one table,
 * kKinds, whose lookups all go through KindRow. Setting a kind resets the volume to the table's
 * default and refits the width, while loading keeps the stored volume. The mark also lists the
 * measures and events that refer to it, so that its destructor can reach them; those lists are not
 * written with the body.
 */
#include "symbols/CDynaSymbolChunk.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/GoverningMarks.h"
#include "platform/CodePage.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

struct TDynamicKind {
    const char* letters;
    std::int32_t width;  // 0: the width the mark has stays
    int command;
    std::int32_t volume;
};

// The row index is the kind number stored in files, so rows must keep their places. Kind 7, for
// example, is "mf" with width 3 and volume 85.
constexpr std::array<TDynamicKind, CDynaSymbolChunk::kKindCount> kKinds = {{
    {"", 0, 16513, 0},
    {"", 0, 16513, 0},
    {"", 0, 16513, 0},
    {"ppp", 3, 16508, 45},
    {"pp", 2, 16509, 55},
    {"p", 1, 16510, 65},
    {"mp", 3, 16511, 75},
    {"mf", 3, 16512, 85},
    {"f", 1, 16513, 95},
    {"ff", 2, 16514, 105},
    {"fff", 2, 16515, 115},
    {"sf", 0, 16513, 110},
    {"sfz", 0, 16513, 110},
    {"pppp", 4, 16554, 35},
    {"ffff", 3, 16555, 125},
    {"fp", 2, 16558, 80},
}};

// Out-of-range kinds fall to the nearest end of the table: -1 becomes 0, and 20 becomes 15, "fp"
// with volume 80.
std::int32_t ClampKind(std::int32_t kind) {
    return std::clamp(kind, 0, CDynaSymbolChunk::kKindCount - 1);
}

const TDynamicKind& KindRow(std::int32_t kind) {
    return kKinds[static_cast<std::size_t>(ClampKind(kind))];
}

}  // namespace

CDynaSymbolChunk::CDynaSymbolChunk(TObjectId id)
    : CSimpleMeasureChunk(kDynamicKind, id, kDefaultStaffPosition, 0), m_volume(DefaultVolume(0)) {}

CDynaSymbolChunk::~CDynaSymbolChunk() {
    static constexpr TGovernedLinks<CMeasure, CDynaSymbolChunk, CVerticalEventChunk> kLinks{
        &CMeasure::GetStartDynamic, &CMeasure::SetStartDynamic,       &CMeasure::GetEndDynamic,
        &CMeasure::SetEndDynamic,   &CVerticalEventChunk::GetDynamic, &CVerticalEventChunk::SetDynamic};
    // The three lists are handed over with matching getter and setter pairs, in the order start,
    // end, event. Swapping two pairs would tie a list to the wrong link.
    ReleaseGoverned(*this, m_startMeasures, m_endMeasures, m_events, kLinks);
}

void CDynaSymbolChunk::AddMeasure(CMeasure* measure, bool second) {
    AddOnce(second ? m_endMeasures : m_startMeasures, measure);
}

void CDynaSymbolChunk::RemoveMeasure(CMeasure* measure, bool second) {
    RemoveListed(second ? m_endMeasures : m_startMeasures, measure);
}

void CDynaSymbolChunk::AddEvent(CVerticalEventChunk& event) {
    AddOnce(m_events, &event);
}

void CDynaSymbolChunk::RemoveEvent(CVerticalEventChunk& event) {
    RemoveListed(m_events, &event);
}

void CDynaSymbolChunk::SetDynamicKind(std::int32_t dynamicKind) {
    SetSymbolNumber(ClampKind(dynamicKind));
    // DefaultVolume clamps for itself, so the raw argument finds the same row as the number just
    // stored.
    m_volume = DefaultVolume(dynamicKind);
    // Must follow SetSymbolNumber, because the width is looked up from the stored kind.
    RecalcWidth();
}

const char* CDynaSymbolChunk::KindLetters(std::int32_t dynamicKind) {
    return KindRow(dynamicKind).letters;
}

std::int32_t CDynaSymbolChunk::DefaultVolume(std::int32_t dynamicKind) {
    return KindRow(dynamicKind).volume;
}

int CDynaSymbolChunk::GetToolCommand() const {
    return KindRow(GetDynamicKind()).command;
}

void CDynaSymbolChunk::SetUncommonName(const std::string& text) {
    m_customText = text;
    RecalcWidth();
}

void CDynaSymbolChunk::RecalcWidth() {
    // A custom text takes precedence over the kind's width. Without one, kinds such as "sf", whose
    // table width is 0, leave the current width alone.
    if (!m_customText.empty())
        SetWidth(TextWidth(m_customText));
    else if (const std::int32_t width = KindRow(GetDynamicKind()).width; width > 0)
        SetWidth(width);
}

void CDynaSymbolChunk::Load(CDizReadStream& in) {
    CSimpleMeasureChunk::Load(in);
    // A kind past the table would index outside it.
    SetSymbolNumber(ClampKind(GetSymbolNumber()));
    // Assigned directly, since SetDynamicKind would replace a volume the user changed with the
    // kind's default.
    m_volume = static_cast<std::int32_t>(in.ReadBE(2));
    m_customText = in.ReadString(kTextCodeUtf8);
    RecalcWidth();
}

void CDynaSymbolChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CSimpleMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(m_volume) & 0xFFFF, 2);
    out.WriteString(m_customText, kTextCodeUtf8);
}

}  // namespace corv
