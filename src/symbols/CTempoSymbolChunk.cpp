#include "symbols/CTempoSymbolChunk.h"

#include <algorithm>
#include <array>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "platform/CodePage.h"
#include "symbols/CTempoMarkChunk.h"

namespace corv {
namespace {

struct TTempoWord {
    const char* text;
    std::int32_t width;
    int command;
    std::int32_t tempo;
};

// Words 1 to 9.
constexpr std::array<TTempoWord, 9> kWords = {{
    {"Lento", 5, 16518, 30},
    {"Largo", 5, 16519, 60},
    {"Adagio", 6, 16520, 90},
    {"Andante", 7, 16521, 120},
    {"Allegro", 6, 16522, 150},
    {"Allegretto", 8, 16523, 180},
    {"Presto", 5, 16524, 210},
    {"Prestissimo", 10, 16525, 240},
    {"a tempo", 6, 16562, 0},
}};

constexpr int kUnknownWordCommand = 16522;

std::int32_t ClampWord(std::int32_t word) {
    return std::clamp(word, CTempoSymbolChunk::kFirstWord, CTempoSymbolChunk::kATempo);
}

const TTempoWord& WordRow(std::int32_t word) {
    return kWords[static_cast<std::size_t>(ClampWord(word) - 1)];
}

const CScore* ScoreOf(const CMeasureChunk& chunk) {
    const auto* measure =
        dynamic_cast<const CMeasure*>(chunk.GetMeasure() ? &chunk.GetMeasure()->GetMeasureObject() : nullptr);
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    const CSystemManager* manager = staff ? staff->GetSystemManager() : nullptr;
    const CPart* part = manager ? manager->GetPart() : nullptr;
    return part ? part->GetScore() : nullptr;
}

}  // namespace

CTempoSymbolChunk::CTempoSymbolChunk(TObjectId id)
    : CSimpleMeasureChunk(kTempoWordKind, id, kDefaultStaffPosition, kFirstWord), m_tempo(DefaultTempo(kFirstWord)) {
    RecalcWidth();
}

void CTempoSymbolChunk::SetWord(std::int32_t word) {
    SetSymbolNumber(ClampWord(word));
    SetTempo(DefaultTempo(word));
    RecalcWidth();
}

const char* CTempoSymbolChunk::WordText(std::int32_t word) {
    return WordRow(word).text;
}

std::int32_t CTempoSymbolChunk::DefaultTempo(std::int32_t word) {
    return WordRow(word).tempo;
}

int CTempoSymbolChunk::GetToolCommand() const {
    const std::int32_t word = GetWord();
    return word >= kFirstWord && word <= kATempo ? WordRow(word).command : kUnknownWordCommand;
}

void CTempoSymbolChunk::SetUncommonName(const std::string& text) {
    m_customText = text;
    RecalcWidth();
}

void CTempoSymbolChunk::RecalcWidth() {
    SetWidth(m_customText.empty() ? WordRow(GetWord()).width : TextWidth(m_customText));
}

std::int32_t CTempoSymbolChunk::GetQuarterTempo() const {
    if (m_tempo != 0)
        return m_tempo;
    CScore::TDefaultTempo tempo;
    if (const CScore* score = ScoreOf(*this))
        tempo = score->GetDefaultTempo();
    const std::int64_t beat = CTempoMarkChunk::BeatUnitLength(tempo.beatUnit, tempo.dotted ? 1 : 0);
    return static_cast<std::int32_t>(tempo.beatsPerMinute * beat / CTempoMarkChunk::kQuarterLength);
}

void CTempoSymbolChunk::Load(CDizReadStream& in) {
    CSimpleMeasureChunk::Load(in);
    SetSymbolNumber(ClampWord(GetSymbolNumber()));
    m_tempo = static_cast<std::int32_t>(in.ReadBE(2));
    m_customText = in.ReadString(kTextCodeUtf8);
    RecalcWidth();
    // A second copy of the hidden flag; it wins over the first.
    SetHidden(in.ReadBE(1) != 0);
}

void CTempoSymbolChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CSimpleMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(m_tempo) & 0xFFFF, 2);
    out.WriteString(m_customText, kTextCodeUtf8);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
}

}  // namespace corv
