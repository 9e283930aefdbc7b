#pragma once
// A tool-box slider (120 x 16, 0..100) whose thumb is dragged with the left button; each new position is sent to
// the main window at once and the release is posted. The tempo slider is spring-loaded instead: while dragged it
// sends the playback engine a tempo-scaling word, and released it springs back to the centre.

#include <cstdint>

#include "app/ui/CCVToolBoxCtrl.h"

namespace corv {

class CCVToolBoxSlider : public CCVToolBoxCtrl {
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 16;
    static constexpr int kThumbWidth = 15;

    CCVToolBoxSlider(CCVToolBox& box, int command);

    int CommandId() const override { return m_command; }
    int Position() const { return m_position; }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    bool IsDragging() const { return m_dragging; }
    // Clamps to the range; a change is sent to the main window and repainted.
    virtual void SetPosition(int position);
    // The thumb's left edge for the current position.
    int ThumbX() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The steps after the button is let go, before the release is posted.
    virtual void Released() {}
    // Stores a clamped position; false when it did not change.
    bool Store(int position);

private:
    int m_command;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 50;
    bool m_dragging = false;
    bool m_hot = false;
    bool m_inSetPosition = false;
};

// Where the tempo slider's word goes: the timer library's MIDI message entry (parameter -1).
class ITempoWordSink {
public:
    virtual ~ITempoWordSink() = default;
    virtual void SendTempoWord(std::uint32_t word) = 0;
};

class CCVTempoToolBoxSlider : public CCVToolBoxSlider {
public:
    // The word's marker byte; the slow-down and speed-up factors follow in 12 bits each.
    static constexpr std::uint32_t kTempoWord = 0x9D000000;

    CCVTempoToolBoxSlider(CCVToolBox& box, int command, ITempoWordSink* sink);
    void SetSink(ITempoWordSink* sink) { m_sink = sink; }
    // The word for a position: f = g = 100 at the centre, f up to 300 at the left end, g up to 300 at the right.
    std::uint32_t TempoWord(int position) const;
    void SetPosition(int position) override;

protected:
    void Released() override;

private:
    ITempoWordSink* m_sink;
};

}  // namespace corv
