/*
 * Draws a scroll bar from bitmaps and turns mouse input into codes for a handler, with a
 * timer-driven repetition for held presses. ThumbLead and PositionOfLead convert between scroll
 * positions and pixels along the bar, and painting, hit testing and dragging all build on them. A
 * drag moves the position itself and then reports it; a press on the track only reports a step,
 * and the handler must answer with SetScrollPos for the thumb to move. The repetition runs from
 * such a press until the release, or until the bar is disabled or its window's activation changes.
 */
#include "app/ui/CMCScrollBar.h"

#include <QBitmap>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "app/ui/CMCButton.h"

namespace corv {

// Resets the counters and arms the first tick. The timer is made on first use and kept for later
// presses.
void CMCRepetition::StartRepetition() {
    m_ticks = 0;
    m_totalTicks = 0;
    m_repeats = 0;
    m_wait = kFirstWait;
    m_inside = true;
    m_running = true;
    if (!m_timer)
        m_timer = m_timers.MakeTimer();
    m_timer->Start(kTickMs, [this] { Tick(); });
}

void CMCRepetition::StopRepetition() {
    m_running = false;
    if (m_timer)
        m_timer->Stop();
}

// Each tick arms the next. Ticks count towards a repeat only while the pointer is inside, so
// moving out pauses the repeats without losing the speed reached.
void CMCRepetition::Tick() {
    if (!m_running)
        return;
    ++m_totalTicks;
    if (m_inside && ++m_ticks >= m_wait) {
        m_ticks = 0;
        // Halves the wait, rounding down, but not below one tick: 10 becomes 5, 2, 1 and then
        // stays 1, so the repeats speed up.
        m_wait = std::max(1, m_wait - (m_wait + 1) / 2);
        ++m_repeats;
        OnRepeat();
    }
    // Tested again because OnRepeat may have stopped the repetition.
    if (m_running)
        m_timer->Start(kTickMs, [this] { Tick(); });
}

namespace {
// Stretches the image over the target. Where a mask exists, the parts under its white pixels are
// drawn and the rest stays transparent. A missing image draws nothing.
void DrawMasked(QPainter& painter, const QRect& target, int imageId, int maskId) {
    const QPixmap* image = CMCBitmapCache::Instance().Bitmap(imageId);
    if (image == nullptr)
        return;
    QPixmap shown = image->scaled(target.size());
    if (const QPixmap* mask = CMCBitmapCache::Instance().Bitmap(maskId))
        shown.setMask(mask->scaled(target.size()).createMaskFromColor(Qt::white, Qt::MaskOutColor));
    painter.drawPixmap(target.topLeft(), shown);
}
}  // namespace

CMCScrollBar::CMCScrollBar(Qt::Orientation orientation, QWidget* parent, IToolTimerSource& timers)
    : QWidget(parent), CMCRepetition(timers), m_orientation(orientation), m_background(palette().window().color()) {
    // Qt then does not clear the widget before painting, so paintEvent has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CMCScrollBar::SetBitmaps(int track, int thumb, int left, int top, int right, int bottom, int trackMask,
                              int thumbMask, int disabledTrack, int disabledThumb) {
    CMCBitmapCache& cache = CMCBitmapCache::Instance();
    bool ok = true;
    // Id 0 empties a slot without counting as a failure. An id without an image also empties it
    // but makes the result false, and the remaining ids are still taken.
    auto take = [&](int id, int& slot) {
        slot = 0;
        if (id == 0)
            return;
        if (cache.Bitmap(id) == nullptr)
            ok = false;
        else
            slot = id;
    };
    take(track, m_track);
    take(thumb, m_thumb);
    take(trackMask, m_trackMask);
    take(thumbMask, m_thumbMask);
    take(disabledTrack, m_disabledTrack);
    take(disabledThumb, m_disabledThumb);
    m_travelStart = QPoint(left, top);
    m_travelEnd = QPoint(right, bottom);
    m_travelSet = true;
    update();
    return ok && m_track != 0 && m_thumb != 0;
}

void CMCScrollBar::SetBackground(QColor colour) {
    m_background = colour;
    update();
}

void CMCScrollBar::SetScrollRange(int minimum, int maximum, bool redraw) {
    m_min = minimum;
    m_max = maximum;
    // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
    // allow; a reversed range pins the position to the minimum.
    m_pos = std::clamp(m_pos, m_min, std::max(m_min, m_max));
    if (redraw)
        update();
}

void CMCScrollBar::SetScrollPos(int position, bool redraw) {
    m_pos = std::clamp(position, m_min, std::max(m_min, m_max));
    if (redraw)
        update();
}

// The image's own size along the bar; the thumb does not grow or shrink with the range.
int CMCScrollBar::ThumbExtent() const {
    const QPixmap* thumb = CMCBitmapCache::Instance().Bitmap(m_thumb);
    if (thumb == nullptr)
        return 0;
    return m_orientation == Qt::Horizontal ? thumb->width() : thumb->height();
}

// The pixel where the thumb begins. With travel 0 to 128, a thumb of 20 and range 0 to 11, 108
// pixels are free and position 4 gives 39. An empty range centres the thumb, here at 54.
int CMCScrollBar::ThumbLead(int position) const {
    const int s = Along(m_travelStart);
    const int e = Along(m_travelEnd);
    const int t = ThumbExtent();
    const int room = e - t - s;
    if (m_max <= m_min)
        return s + room / 2;
    const double share = static_cast<double>(position - m_min) / (m_max - m_min);
    const int lead = s + static_cast<int>(std::lround(room * share));
    return std::clamp(lead, s, std::max(s, e - t));
}

// The inverse of ThumbLead, rounded to the nearest position: in the same example 39 gives 4 and 45
// gives 5. Without free room or range it returns the minimum, which also avoids dividing by zero.
int CMCScrollBar::PositionOfLead(int lead) const {
    const int s = Along(m_travelStart);
    const int room = Along(m_travelEnd) - ThumbExtent() - s;
    if (room <= 0 || m_max <= m_min)
        return m_min;
    const double share = static_cast<double>(lead - s) / room;
    return std::clamp(m_min + static_cast<int>(std::lround(share * (m_max - m_min))), m_min, m_max);
}

QRect CMCScrollBar::ThumbRect() const {
    const QPixmap* thumb = CMCBitmapCache::Instance().Bitmap(m_thumb);
    if (thumb == nullptr)
        return QRect();
    // During a drag the tracked position counts, so a SetScrollPos from outside does not pull the
    // thumb from under the pointer. The thumb rests on whole positions, not on single pixels.
    const int lead = ThumbLead(m_dragging ? m_trackPos : m_pos);
    if (m_orientation == Qt::Horizontal)
        return QRect(lead, 0, thumb->width(), height());
    return QRect(0, lead, width(), thumb->height());
}

void CMCScrollBar::Report(int code, int position) {
    if (m_handler)
        m_handler(code, position);
}

// True while the pointer is still on the side of the thumb where the step began.
bool CMCScrollBar::BesideThumb(QPoint point) const {
    const QRect thumb = ThumbRect();
    const int along = Along(point);
    const int lead = m_orientation == Qt::Horizontal ? thumb.left() : thumb.top();
    const int trail = m_orientation == Qt::Horizontal ? thumb.right() : thumb.bottom();
    return m_stepCode == kLineBack ? along < lead : along > trail;
}

void CMCScrollBar::paintEvent(QPaintEvent*) {
    // Track and thumb are composed off screen and copied in one go, which avoids flicker. The
    // inner block ends the painter before the buffer is read.
    QPixmap buffer(size());
    buffer.fill(m_background);
    {
        QPainter painter(&buffer);
        const bool disabled = !isEnabled();
        const int track = disabled && m_disabledTrack != 0 ? m_disabledTrack : m_track;
        const int thumb = disabled && m_disabledThumb != 0 ? m_disabledThumb : m_thumb;
        DrawMasked(painter, rect(), track, m_trackMask);
        DrawMasked(painter, ThumbRect(), thumb, m_thumbMask);
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CMCScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const QRect thumb = ThumbRect();
    if (thumb.contains(point)) {
        m_dragging = true;
        m_trackPos = m_pos;
        m_lastReported = m_pos;
        // Where within the thumb it was gripped: a press at 45 on a thumb starting at 39 gives 6,
        // and subtracting this while dragging keeps the thumb from jumping to the pointer.
        m_grab = Along(point) - (m_orientation == Qt::Horizontal ? thumb.left() : thumb.top());
        return;
    }
    const int lead = m_orientation == Qt::Horizontal ? thumb.left() : thumb.top();
    m_stepCode = Along(point) < lead ? kLineBack : kLineForward;
    m_pointer = point;
    // The first step goes out at once with the unchanged position; the repetition supplies the
    // later ones.
    Report(m_stepCode, m_pos);
    StartRepetition();
}

void CMCScrollBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    m_pointer = point;
    if (IsRepeating())
        SetPointerInside(rect().contains(point));
    if (!m_dragging)
        return;
    const int s = Along(m_travelStart);
    const int lead = std::clamp(Along(point) - m_grab, s, std::max(s, Along(m_travelEnd) - ThumbExtent()));
    const int position = PositionOfLead(lead);
    // Small moves that round to the same position are not reported: with the numbers at ThumbLead,
    // a lead from 39 to 44 stays at position 4. The new position is stored before the report, so
    // the handler can already read it.
    if (position != m_lastReported) {
        m_lastReported = position;
        m_trackPos = position;
        m_pos = position;
        Report(kThumbTrack, position);
        update();
    }
}

void CMCScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging) {
        m_dragging = false;
        // The tracked position wins over one set from outside during the drag, and the final
        // report comes even if nothing moved.
        m_pos = m_trackPos;
        Report(kThumbPosition, m_pos);
        update();
    }
    StopRepetition();
    m_stepCode = -1;
}

void CMCScrollBar::resizeEvent(QResizeEvent* event) {
    // Moves the end of travel with the far edge, keeping the margin there: growing from 100 to 130
    // turns an end of 95 into 125. Without a valid old size there is no difference to apply.
    if (m_travelSet && event->oldSize().isValid()) {
        const QSize change = event->size() - event->oldSize();
        m_travelEnd += QPoint(change.width(), change.height());
    }
    QWidget::resizeEvent(event);
}

void CMCScrollBar::changeEvent(QEvent* event) {
    // The release may not arrive after such a change, and the steps would otherwise go on.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ActivationChange)
        StopRepetition();
    QWidget::changeEvent(event);
}

// Once the thumb has reached the pointer nothing is reported, but the ticks continue, so moving
// the pointer further on resumes the steps.
void CMCScrollBar::OnRepeat() {
    if (m_stepCode >= 0 && BesideThumb(m_pointer))
        Report(m_stepCode, m_pos);
}

}  // namespace corv
