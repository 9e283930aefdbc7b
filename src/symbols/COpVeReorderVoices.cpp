// Permuting the voice slots of a vertical event.

#include "symbols/COpVeReorderVoices.h"

namespace corv {

COpVeReorderVoices::COpVeReorderVoices(CVerticalEventChunk* event, const TOrder& order) : m_order(order) {
    SetPathFromChunk(event);
}

COpVeReorderVoices::COpVeReorderVoices(const COpVeReorderVoices& of, const TOrder& order) : m_order(order) {
    CopyPathFrom(of);
}

COpVeReorderVoices::TOrder COpVeReorderVoices::Invert(const TOrder& order) {
    // Here -1 means that no slot has claimed this source yet. For order {2, 0, 1, 3} the loop
    // writes inverse[2] = 0, inverse[0] = 1, inverse[1] = 2 and inverse[3] = 3, giving {1, 2, 0,
    // 3}.
    TOrder inverse{-1, -1, -1, -1};
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const int from = order[static_cast<std::size_t>(slot)];
        // The range test must come first, as it guards the index. {0, 0, 1, 2} stops at slot 1,
        // because source 0 is already claimed.
        if (from < 0 || from >= CVerticalEventChunk::kVoiceSlots || inverse[static_cast<std::size_t>(from)] != -1)
            return order;
        inverse[static_cast<std::size_t>(from)] = slot;
    }
    return inverse;
}

bool COpVeReorderVoices::ApplyDirect(CVerticalEventChunk& event, const TOrder& order) {
    return event.ReorderVoices(order);
}

bool COpVeReorderVoices::Apply() {
    auto* event = dynamic_cast<CVerticalEventChunk*>(GetChunk());
    return event && ApplyDirect(*event, m_order);
}

std::unique_ptr<CAtomOperation> COpVeReorderVoices::CreateAtomInverse() const {
    // The constructor taking an operation and an order is private, so make_unique could not call
    // it.
    return std::unique_ptr<CAtomOperation>(new COpVeReorderVoices(*this, Invert(m_order)));
}

}  // namespace corv
