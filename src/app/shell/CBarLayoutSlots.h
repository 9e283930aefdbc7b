#pragma once
// The main window's six saved tool-box layouts, one per layout kind (0 no document, 1 score, 2 MIDI, 3 page
// image, 4 print preview, 5 the score's second mode). Leaving a kind captures its layout into its slot; coming
// back restores it; a kind without a saved slot gets its standard arrangement. The window supplies the
// capturing and showing through ILayoutHost; the main frame owns one.

#include <array>
#include <cstdint>
#include <vector>

namespace corv {

class CBarLayoutSlots {
public:
    static constexpr int kKindCount = 6;
    static constexpr int kPrintPreview = 4;

    class ILayoutHost {
    public:
        virtual ~ILayoutHost() = default;
        // The tool boxes' current arrangement as opaque bytes, and putting one back.
        virtual std::vector<std::uint8_t> CaptureLayout() = 0;
        virtual void RestoreLayout(const std::vector<std::uint8_t>& layout) = 0;
        // The standard arrangement of a kind (which tool boxes show).
        virtual void ShowBarsForKind(int kind) = 0;
    };

    explicit CBarLayoutSlots(ILayoutHost& host) : m_host(host) {}

    int CurrentKind() const { return m_current; }
    bool IsSaved(int kind) const { return kind >= 0 && kind < kKindCount && m_slots[kind].saved; }

    void Capture();
    // Switches to `kind`. Ignored when it is current, or (unforced) when print preview is current and the kind is
    // 1 or 5. A kind above 5 only captures the layout being left.
    void Apply(int kind, bool force);
    // Forgets all slots and arranges the kind that was current again from its standard arrangement.
    void Reset();
    // The last document went away: back to kind 0 (its slot when saved).
    void LastDocumentClosed();

private:
    struct TSlot {
        bool saved = false;
        std::vector<std::uint8_t> layout;
    };

    void SwitchTo(int kind);

    ILayoutHost& m_host;
    int m_current = -1;
    std::array<TSlot, kKindCount> m_slots;
};

}  // namespace corv
