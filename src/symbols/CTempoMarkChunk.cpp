/*
 * Tempo is kept as beats per minute of a dotted note value and converted to and from quarter notes
 * through the beat's length in ticks. BeatUnitLength supplies that length to both GetQuarterTempo
 * and SetQuarterTempoWithUndo, which scale in opposite directions with truncating integer
 * division. Load and WriteBody handle the base class part first and then the same fields in the
 * same order.
 */
#include "symbols/CTempoMarkChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"

namespace corv {
namespace {

// Shifts that would pass the 63 value bits of a length give 0 instead of undefined results.
std::int64_t ShiftRight(std::int64_t value, std::int64_t by) {
    // The count must not be negative; both calls in BeatUnitLength keep to that.
    return by >= 62 ? 0 : value >> by;
}

constexpr std::int32_t kQuarterCode = 4;
// Longer dots and values than these add nothing a tick can hold.
constexpr std::int32_t kMaxDots = 16;
constexpr std::int32_t kMaxFractionExponent = 30;

}  // namespace

CTempoMarkChunk::CTempoMarkChunk(TObjectId id) : CMeasureSimplePosChunk(kTempoMarkKind, id, kDefaultStaffPosition) {}

std::int64_t CTempoMarkChunk::BeatUnitLength(std::int32_t beatValue, std::int32_t dots) {
    // Codes below 1 keep this quarter length. Code 5 halves it to 0x2000, code 2 gives 0x10000.
    std::int64_t base = kQuarterLength;
    if (beatValue > kQuarterCode)
        base = ShiftRight(kQuarterLength, beatValue - kQuarterCode);
    else if (beatValue >= 1 && beatValue < kQuarterCode)
        base = kQuarterLength << (kQuarterCode - beatValue);
    std::int64_t length = 0;
    // Each dot adds half of the previous addition: a quarter with two dots is 0x4000 + 0x2000 +
    // 0x1000 = 0x7000.
    for (std::int32_t k = 0; k <= std::clamp(dots, 0, kMaxDots); ++k)
        length += ShiftRight(base, k);
    return length;
}

void CTempoMarkChunk::GetBeatFraction(std::int64_t& numerator, std::int64_t& denominator) const {
    // 1 / 2^(value - 2) for the value, and each dot half of the previous addition: (2^(dots+1) - 1) / 2^(e + dots).
    const std::int32_t value = m_data.beatValue <= 0 ? kQuarterCode : m_data.beatValue;
    const std::int32_t dots = std::clamp(m_data.dots, 0, kMaxDots);
    // For code 5 with two dots the exponent is 5 and the numerator 7, so the beat is 7/32 of a
    // whole note.
    const std::int32_t exponent = std::min(value - 2 + dots, kMaxFractionExponent);
    numerator = (std::int64_t{1} << (dots + 1)) - 1;
    if (exponent >= 0) {
        denominator = std::int64_t{1} << exponent;
    } else {
        // Reached only by code 1 without dots, where the exponent is -1 and the result 2/1.
        numerator <<= -exponent;
        denominator = 1;
    }
}

std::int32_t CTempoMarkChunk::GetQuarterTempo() const {
    // The product is formed in 64 bits before the division: 120 dotted quarters give 120 * 0x6000
    // / 0x4000 = 180.
    return static_cast<std::int32_t>(m_data.beatsPerMinute * BeatUnitLength(m_data.beatValue, m_data.dots) /
                                     kQuarterLength);
}

bool CTempoMarkChunk::SetQuarterTempoWithUndo(COperationRecorder* recorder, std::int32_t quarterTempo) {
    const std::int64_t beat = BeatUnitLength(m_data.beatValue, m_data.dots);
    // A beat too short to have a length cannot carry a tempo.
    if (beat <= 0)
        return false;
    // The upper limit is what the two saved bytes can hold. Truncation can shift the tempo
    // slightly: 100 quarters on a dotted quarter beat become 66, which reads back as 99.
    const auto beatsPerMinute = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{quarterTempo} * kQuarterLength / beat, 0, 0xFFFF));
    return SetDataWithUndo(recorder, m_data.beatValue, m_data.dots, beatsPerMinute);
}

bool CTempoMarkChunk::Delete(COperationRecorder* recorder) {
    return DeleteInGroup(recorder, kUndoRemoveTempoMark);
}

void CTempoMarkChunk::Load(CDizReadStream& in) {
    CMeasureSimplePosChunk::Load(in);
    m_data.beatValue = static_cast<std::int32_t>(in.ReadBE(1));
    m_data.dots = static_cast<std::int32_t>(in.ReadBE(1));
    m_data.beatsPerMinute = static_cast<std::int32_t>(in.ReadBE(2));
    SetHidden(in.ReadBE(1) != 0);
    // The version test must come first, because it skips the read for files without this byte;
    // their marks count as displayed.
    m_data.display = in.GetVersion() < kDisplayVersion || in.ReadBE(1) != 0;
}

void CTempoMarkChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureSimplePosChunk::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(m_data.beatValue) & 0xFF, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_data.dots) & 0xFF, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_data.beatsPerMinute) & 0xFFFF, 2);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
    out.WriteBE(m_data.display ? 1 : 0, 1);
}

}  // namespace corv
