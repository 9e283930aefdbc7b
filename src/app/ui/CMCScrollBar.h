#pragma once
// The console's bitmap scroll bar: a track image with a thumb image that travels between two points, the range and
// the position it stands for, dragging, and steps with auto-repeat while the mouse button is held beside the thumb.
// It reports like a standard scroll bar: 0 a step back, 1 a step forward, 5 the position while the thumb is
// dragged, 4 the final position on release; it sends no page codes.

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/ui/ToolTimer.h"

namespace corv {

// The auto-repeat of a held button: a step at once (the owner's), the first repeat after 7 ticks of 50 ms, then
// the wait halves (rounded up) down to one tick, so 350, 150 and then every 50 ms. Ticks with the pointer outside
// the control count nothing.
class CMCRepetition {
public:
    static constexpr int kTickMs = 50;
    static constexpr int kFirstWait = 7;

    explicit CMCRepetition(IToolTimerSource& timers) : m_timers(timers) {}
    virtual ~CMCRepetition() = default;

    void StartRepetition();
    void StopRepetition();
    bool IsRepeating() const { return m_running; }
    void SetPointerInside(bool inside) { m_inside = inside; }
    int RepeatCount() const { return m_repeats; }

protected:
    virtual void OnRepeat() = 0;

private:
    void Tick();

    IToolTimerSource& m_timers;
    std::unique_ptr<IToolTimer> m_timer;
    int m_ticks = 0;
    int m_totalTicks = 0;
    int m_repeats = 0;
    int m_wait = kFirstWait;
    bool m_inside = false;
    bool m_running = false;
};

class CMCScrollBar : public QWidget, protected CMCRepetition {
public:
    static constexpr int kLineBack = 0;
    static constexpr int kLineForward = 1;
    static constexpr int kThumbPosition = 4;
    static constexpr int kThumbTrack = 5;

    using TScrollHandler = std::function<void(int code, int position)>;

    CMCScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr, IToolTimerSource& timers = QtToolTimers());

    // Track and thumb images, the travel from (left, top) to (right, bottom), and the optional masks and disabled
    // images. True when every given image loaded.
    bool SetBitmaps(int track, int thumb, int left, int top, int right, int bottom, int trackMask = 0,
                    int thumbMask = 0, int disabledTrack = 0, int disabledThumb = 0);
    void SetBackground(QColor colour);
    void SetScrollHandler(TScrollHandler handler) { m_handler = std::move(handler); }

    void SetScrollRange(int minimum, int maximum, bool redraw = true);
    int GetScrollMin() const { return m_min; }
    int GetScrollMax() const { return m_max; }
    int GetScrollPos() const { return m_pos; }
    // The position the dragged thumb stands for (the stored position when not dragging).
    int GetTrackPos() const { return m_dragging ? m_trackPos : m_pos; }
    void SetScrollPos(int position, bool redraw = true);

    // The thumb's leading coordinate for a position, and the position of a leading coordinate.
    int ThumbLead(int position) const;
    int PositionOfLead(int lead) const;
    QRect ThumbRect() const;
    bool IsDragging() const { return m_dragging; }
    using CMCRepetition::IsRepeating;
    using CMCRepetition::RepeatCount;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void OnRepeat() override;

private:
    int Along(QPoint point) const { return m_orientation == Qt::Horizontal ? point.x() : point.y(); }
    int ThumbExtent() const;
    void Report(int code, int position);
    // Whether the point lies on the side of the thumb the held step goes to.
    bool BesideThumb(QPoint point) const;

    Qt::Orientation m_orientation;
    TScrollHandler m_handler;
    int m_min = 0;
    int m_max = 0;
    int m_pos = 0;
    int m_trackPos = 0;
    QPoint m_travelStart;
    QPoint m_travelEnd;
    bool m_travelSet = false;
    int m_grab = 0;
    bool m_dragging = false;
    int m_lastReported = 0;
    int m_stepCode = -1;
    QPoint m_pointer;
    QColor m_background;
    int m_track = 0;
    int m_thumb = 0;
    int m_trackMask = 0;
    int m_thumbMask = 0;
    int m_disabledTrack = 0;
    int m_disabledThumb = 0;
};

// The console's position bar, which behaves as the scroll bar does.
class CLScroll : public CMCScrollBar {
public:
    using CMCScrollBar::CMCScrollBar;
};

}  // namespace corv
