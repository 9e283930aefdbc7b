/*
 * Draws buttons from pictures known by number. CMCBitmapCache makes a picture with MakeImage when
 * its number is first asked for and keeps it for all buttons, while each CMCButton holds only
 * numbers, in slots for normal, pushed, disabled and hover in several looks, plus one for a mask.
 * On painting, ShownBitmap picks a number from the button's state and DrawImage looks it up and
 * draws it. CMCCheckBox reuses the normal and pushed slots for its two states.
 */
#include "app/ui/CMCButton.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace corv {

namespace {
// DrawImage cuts out pixels of kTransparent, so this colour has to agree with that constant or the
// area around the plate would show.
const QColor kMagenta(0xFF, 0x00, 0xFF);

// The transport symbols, drawn on magenta (transparent) in a rounded plate.
enum class ESymbol { Rewind, Stop, Play, Pause, Record };

QPixmap TransportImage(ESymbol symbol, QColor plate, QColor mark, bool pressed) {
    QPixmap pixmap(28, 22);
    pixmap.fill(kMagenta);
    QPainter painter(&pixmap);
    // Smoothed edges would blend with the magenta, no longer match the key colour exactly and stay
    // behind as a fringe.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(pressed ? plate.darker(130) : plate);
    painter.drawRoundedRect(QRect(1, 1, 25, 19), 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    // Used for both x and y, so a pressed mark moves right and down: the Stop square goes from (9,
    // 6) to (10, 7).
    const int dx = pressed ? 1 : 0;
    switch (symbol) {
        case ESymbol::Rewind:
            painter.drawRect(8 + dx, 6 + dx, 2, 10);
            painter.drawPolygon(
                QPolygon({QPoint(19 + dx, 6 + dx), QPoint(11 + dx, 11 + dx), QPoint(19 + dx, 16 + dx)}));
            break;
        case ESymbol::Stop:
            painter.drawRect(9 + dx, 6 + dx, 9, 9);
            break;
        case ESymbol::Play:
            painter.drawPolygon(
                QPolygon({QPoint(10 + dx, 5 + dx), QPoint(19 + dx, 11 + dx), QPoint(10 + dx, 17 + dx)}));
            break;
        case ESymbol::Pause:
            painter.drawRect(9 + dx, 6 + dx, 3, 10);
            painter.drawRect(15 + dx, 6 + dx, 3, 10);
            break;
        case ESymbol::Record:
            painter.drawEllipse(QPoint(13 + dx, 11 + dx), 5, 5);
            break;
    }
    return pixmap;
}

// The default frame colour is an invalid QColor, which means no frame.
QPixmap Filled(QSize size, QColor fill, QColor frame = QColor()) {
    QPixmap pixmap(size);
    pixmap.fill(fill);
    if (frame.isValid()) {
        QPainter painter(&pixmap);
        painter.setPen(frame);
        // A one pixel pen reaches one pixel beyond the given width and height; for 60 by 12,
        // passing 59 and 11 keeps the right and bottom edges inside.
        painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    }
    return pixmap;
}

// A mask for AND drawing: black where the image shows, white where the background stays.
QPixmap RoundMask(QSize size, bool vertical) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The short ends get the full half-size radius: a 9 by 12 thumb has radii 4.5 and 3, a 60 by
    // 12 track 3 and 6.
    if (vertical)
        painter.drawRoundedRect(QRect(0, 0, size.width(), size.height()), size.width() / 2.0, 3);
    else
        painter.drawRoundedRect(QRect(0, 0, size.width(), size.height()), 3, size.height() / 2.0);
    return pixmap;
}

QPixmap Check(bool checked) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(checked ? QColor(250, 200, 40) : QColor(235, 235, 235));
    painter.drawRect(1, 1, 11, 11);
    if (checked) {
        painter.setPen(QPen(QColor(30, 30, 30), 2));
        painter.drawLine(3, 7, 6, 10);
        painter.drawLine(6, 10, 11, 3);
    }
    return pixmap;
}

QPixmap DropArrow(bool pressed) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(pressed ? QColor(190, 190, 190) : QColor(225, 225, 225));
    painter.drawRect(0, 0, 13, 13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawPolygon(QPolygon({QPoint(3, 5), QPoint(11, 5), QPoint(7, 10)}));
    return pixmap;
}

// Draws the picture for a number. An unknown number gives a null pixmap, which Bitmap records as
// missing.
QPixmap MakeImage(int id) {
    using namespace ConsoleImages;
    const QColor plate(200, 204, 210);
    const QColor lit(120, 200, 120);
    const QColor dark(30, 30, 30);
    switch (id) {
        case kDropNormal:
            return DropArrow(false);
        case kDropPushed:
            return DropArrow(true);
        case kDropMask:
            return Filled(QSize(14, 14), Qt::black);
        // Numbers of one symbol differ in state: here 661 is the plain plate, 660 the darker one
        // with its mark shifted, and 663 a lighter one.
        case 660:
            return TransportImage(ESymbol::Rewind, plate, dark, true);
        case 661:
            return TransportImage(ESymbol::Rewind, plate, dark, false);
        case 663:
            return TransportImage(ESymbol::Rewind, plate.lighter(115), dark, false);
        case 664:
            return TransportImage(ESymbol::Stop, lit, dark, true);
        case 665:
            return TransportImage(ESymbol::Stop, lit, dark, false);
        case 666:
            return TransportImage(ESymbol::Stop, plate, dark, false);
        case 667:
            return TransportImage(ESymbol::Stop, lit.lighter(115), dark, false);
        case 652:
            return TransportImage(ESymbol::Pause, lit, dark, true);
        case 653:
            return TransportImage(ESymbol::Play, plate, dark, false);
        case 655:
            return TransportImage(ESymbol::Play, lit, dark, false);
        case 656:
            return TransportImage(ESymbol::Record, QColor(230, 90, 80), dark, true);
        case 657:
            return TransportImage(ESymbol::Record, plate, QColor(170, 40, 40), false);
        case 658:
            return TransportImage(ESymbol::Record, plate, QColor(150, 150, 150), false);
        case 659:
            return TransportImage(ESymbol::Record, plate.lighter(115), QColor(190, 40, 40), false);
        case kBarTrack:
            return Filled(QSize(60, 12), QColor(70, 74, 80), QColor(40, 40, 40));
        case kBarTrackMask:
            return RoundMask(QSize(60, 12), false);
        case kBarThumb:
            return Filled(QSize(9, 12), QColor(235, 235, 225), QColor(60, 60, 60));
        case kBarThumbMask:
            return RoundMask(QSize(9, 12), true);
        case kCheckMask:
            return Filled(QSize(14, 14), Qt::white);
        case kCheckChecked:
            return Check(true);
        case kCheckUnchecked:
            return Check(false);
        case kPopupTrack:
            return Filled(QSize(11, 40), QColor(210, 210, 210), QColor(150, 150, 150));
        case kPopupThumb:
            return Filled(QSize(11, 14), QColor(120, 120, 130), QColor(60, 60, 60));
        default:
            return QPixmap();
    }
}

// Copies the image over `target` through the mask: AND with the mask, then OR with the image.
void DrawThroughMask(QPainter& painter, const QRect& target, const QPixmap& image, const QPixmap* mask) {
    // Without a mask the image is simply stretched over the whole target.
    if (mask == nullptr) {
        painter.drawPixmap(target, image);
        return;
    }
    // Where the mask is white the background stays; where it is black the image replaces it.
    QPixmap shown = image.scaled(target.size());
    const QBitmap keep = mask->scaled(target.size()).createMaskFromColor(Qt::white, Qt::MaskOutColor);
    shown.setMask(keep);
    painter.drawPixmap(target.topLeft(), shown);
}
}  // namespace

CMCBitmapCache& CMCBitmapCache::Instance() {
    static CMCBitmapCache cache;
    return cache;
}

// Answers a pointer into the cache, which keeps ownership. Put for the same number erases that
// entry, so callers should look the picture up again for each use instead of holding on to the
// pointer.
const QPixmap* CMCBitmapCache::Bitmap(int id) {
    if (id == 0)
        return nullptr;
    auto found = m_bitmaps.find(id);
    if (found == m_bitmaps.end()) {
        // A number that failed once is not tried again until Put supplies a picture for it.
        if (m_missing.count(id))
            return nullptr;
        QPixmap made = MakeImage(id);
        if (made.isNull()) {
            m_missing[id] = true;
            return nullptr;
        }
        found = m_bitmaps.emplace(id, made).first;
    }
    return &found->second;
}

// Removes the number from both maps first, so it is never both present and missing. A null pixmap
// marks it missing, even if MakeImage could draw it.
void CMCBitmapCache::Put(int id, const QPixmap& pixmap) {
    m_bitmaps.erase(id);
    m_missing.erase(id);
    if (pixmap.isNull())
        m_missing[id] = true;
    else
        m_bitmaps[id] = pixmap;
}

QCursor CMCBitmapCache::Cursor(int id) {
    return id == ConsoleImages::kDropCursor ? QCursor(Qt::PointingHandCursor) : QCursor(Qt::ArrowCursor);
}

CMCButton::CMCButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

bool CMCButton::Load(int slot, int id) {
    // Emptied first, so a failed load leaves an empty slot and not the previous picture. Number 0
    // empties a slot on purpose and counts as success.
    m_ids[static_cast<std::size_t>(slot)] = 0;
    if (id == 0)
        return true;
    if (CMCBitmapCache::Instance().Bitmap(id) == nullptr)
        return false;
    m_ids[static_cast<std::size_t>(slot)] = id;
    return true;
}

bool CMCButton::SetBitmaps(int normal0, int pushed0, int normal1, int pushed1, int normal2, int pushed2) {
    // The first look needs both its pictures. With 661 and 0 the answer is false, though 661 is
    // still stored and shown.
    bool ok = normal0 != 0 && pushed0 != 0;
    // Load stands left of the && so that it runs even after an earlier failure; the other way
    // round, the remaining slots would keep their old numbers.
    ok = Load(kNormal + 0, normal0) && ok;
    ok = Load(kPushed + 0, pushed0) && ok;
    ok = Load(kNormal + 1, normal1) && ok;
    ok = Load(kPushed + 1, pushed1) && ok;
    ok = Load(kNormal + 2, normal2) && ok;
    ok = Load(kPushed + 2, pushed2) && ok;
    update();
    return ok;
}

bool CMCButton::SetDisabledBitmaps(int look0, int look1, int look2) {
    // Separate results make sure that all three slots are loaded before the answers are combined.
    const bool ok0 = Load(kDisabled + 0, look0);
    const bool ok1 = Load(kDisabled + 1, look1);
    const bool ok2 = Load(kDisabled + 2, look2);
    return ok0 && ok1 && ok2;
}

bool CMCButton::SetHoverBitmaps(int look0, int look1, int look2) {
    const bool ok0 = Load(kHover + 0, look0);
    const bool ok1 = Load(kHover + 1, look1);
    const bool ok2 = Load(kHover + 2, look2);
    return ok0 && ok1 && ok2;
}

bool CMCButton::SetMask(int id) {
    return Load(kMaskSlot, id);
}

// Takes the largest width and the largest height separately, over all slots including the mask: 28
// by 22 and 11 by 40 give 28 by 40. With nothing loaded the size is 0 by 0.
QSize CMCButton::GetBitmapSize() const {
    QSize size(0, 0);
    for (int id : m_ids) {
        if (const QPixmap* image = CMCBitmapCache::Instance().Bitmap(id))
            size = size.expandedTo(image->size());
    }
    return size;
}

void CMCButton::SetLook(int look) {
    if (look < 0 || look >= kLooks || look == m_look)
        return;
    m_look = look;
    update();
}

// Disabled comes before pressed, and pressed before hover. A look without a disabled picture
// borrows that of look 0, and one without a hover picture shows its normal one. Pressed has no
// such fallback, so an empty pushed slot answers 0 and nothing is drawn.
int CMCButton::ShownBitmap() const {
    if (!isEnabled())
        return SlotId(kDisabled + m_look) != 0 ? SlotId(kDisabled + m_look) : SlotId(kDisabled);
    if (isDown())
        return SlotId(kPushed + m_look);
    if (m_hover && SlotId(kHover + m_look) != 0)
        return SlotId(kHover + m_look);
    return SlotId(kNormal + m_look);
}

void CMCButton::DrawImage(QPainter& painter, int id) const {
    const QPixmap* image = CMCBitmapCache::Instance().Bitmap(id);
    if (image == nullptr)
        return;
    // Masked drawing stretches the picture to the button, while colour-keyed drawing keeps its own
    // size at the top left corner.
    if (m_maskedDrawing) {
        DrawThroughMask(painter, rect(), *image, CMCBitmapCache::Instance().Bitmap(SlotId(kMaskSlot)));
        return;
    }
    // Works on a copy, since the cached picture is shared and must not take on the mask.
    QPixmap keyed = *image;
    keyed.setMask(image->createMaskFromColor(QColor(kTransparent), Qt::MaskInColor));
    painter.drawPixmap(0, 0, keyed);
}

void CMCButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawImage(painter, ShownBitmap());
}

void CMCButton::enterEvent(QEnterEvent* event) {
    // ShownBitmap reads this flag, so it has to be set before the repaint is asked for.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CMCButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The press handler is virtual, so in a CMCCheckBox the second click of a double click toggles the
// box again.
void CMCButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second press, so that quick clicks are not lost.
    mousePressEvent(event);
}

void CMCCheckBox::SetChecked(bool checked) {
    m_checked = checked;
    update();
}

// Pushed pictures stand for checked and normal ones for unchecked; the disabled, pressed and hover
// states do not alter the picture.
int CMCCheckBox::ShownBitmap() const {
    return m_checked ? SlotId(kPushed + GetLook()) : SlotId(kNormal + GetLook());
}

void CMCCheckBox::mousePressEvent(QMouseEvent* event) {
    // The base class goes first, so code connected to pressed() still finds the old state. The box
    // toggles on the press itself, and letting go elsewhere does not undo it.
    CMCButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_checked = !m_checked;
        update();
    }
}

}  // namespace corv
