/*
 * Keeps one tool-box arrangement per layout kind: the layout being left is captured into its slot,
 * then the new kind's slot is restored or its standard arrangement shown.
 */
#include "app/shell/CBarLayoutSlots.h"

namespace corv {

void CBarLayoutSlots::Capture() {
    if (m_current < 0 || m_current >= kKindCount)
        return;
    m_slots[m_current].saved = true;
    m_slots[m_current].layout = m_host.CaptureLayout();
}

void CBarLayoutSlots::Apply(int kind, bool force) {
    if (kind == m_current)
        return;
    if (!force && m_current == kPrintPreview && (kind == 1 || kind == 5))
        return;
    Capture();
    if (kind < 0 || kind >= kKindCount)
        return;
    SwitchTo(kind);
}

void CBarLayoutSlots::SwitchTo(int kind) {
    const int previous = m_current;
    m_current = kind;
    if (m_slots[kind].saved && previous != -1) {
        m_host.RestoreLayout(m_slots[kind].layout);
        return;
    }
    m_host.ShowBarsForKind(kind);
    // Captured at once, so the kind has a saved slot from its first showing.
    Capture();
}

void CBarLayoutSlots::Reset() {
    const int kind = m_current;
    for (auto& slot : m_slots)
        slot = {};
    // With no kind current, Apply can't capture the old arrangement into a slot just cleared.
    m_current = -1;
    Apply(kind < 0 ? 0 : kind, false);
}

void CBarLayoutSlots::LastDocumentClosed() {
    if (m_current == 0)
        return;
    Capture();
    SwitchTo(0);
}

}  // namespace corv
