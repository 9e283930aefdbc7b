#pragma once
// The playback console's bitmap controls: the image cache they all draw from, the bitmap push button with three
// looks and hover, the bitmap check box and the drop-down button of an editable combo. The images are the
// program's own, drawn once on first request and kept until the program ends; an id the program has no image for
// gives null, and the control then leaves that slot empty.

#include <QAbstractButton>
#include <QCursor>
#include <QPixmap>

#include <array>
#include <map>

namespace corv {

class CMCBitmapCache {
public:
    static CMCBitmapCache& Instance();
    // The image of the id, made on first request; null when the program has none.
    const QPixmap* Bitmap(int id);
    // Replaces (or with a null pixmap takes away) the image of an id.
    void Put(int id, const QPixmap& pixmap);
    QCursor Cursor(int id);

private:
    std::map<int, QPixmap> m_bitmaps;
    std::map<int, bool> m_missing;
};

class CMCButton : public QAbstractButton {
public:
    static constexpr int kLooks = 3;
    static constexpr QRgb kTransparent = 0xFF00FF;

    explicit CMCButton(QWidget* parent = nullptr);

    // Normal and pushed images of the three looks; the first two are required, 0 leaves a slot empty. True when
    // every given image loaded.
    bool SetBitmaps(int normal0, int pushed0, int normal1 = 0, int pushed1 = 0, int normal2 = 0, int pushed2 = 0);
    bool SetDisabledBitmaps(int look0, int look1 = 0, int look2 = 0);
    bool SetHoverBitmaps(int look0, int look1 = 0, int look2 = 0);
    bool SetMask(int id);
    // The union of the sizes of every loaded image.
    QSize GetBitmapSize() const;
    // Looks 0, 1 and 2; any other value is ignored. Repaints only on a change.
    void SetLook(int look);
    int GetLook() const { return m_look; }
    // Set: images stretched over the button (through the mask when there is one); clear: drawn from the top-left
    // corner with magenta as the transparent colour.
    void SetMaskedDrawing(bool masked) { m_maskedDrawing = masked; }
    bool IsHover() const { return m_hover; }
    // The id of the image the button draws in its present state; 0 when that slot is empty.
    virtual int ShownBitmap() const;

    QSize sizeHint() const override { return GetBitmapSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    enum ESlot { kNormal = 0, kPushed = 3, kDisabled = 6, kHover = 9, kMaskSlot = 12, kSlots = 13 };
    int SlotId(int slot) const { return m_ids[static_cast<std::size_t>(slot)]; }
    void DrawImage(QPainter& painter, int id) const;

private:
    bool Load(int slot, int id);

    std::array<int, kSlots> m_ids{};
    int m_look = 0;
    bool m_hover = false;
    bool m_maskedDrawing = true;
};

// A bitmap check box: checked draws the pushed image of the look, unchecked the normal one. A press flips the
// state; the parent reads it on the click that follows the release.
class CMCCheckBox : public CMCButton {
public:
    explicit CMCCheckBox(QWidget* parent = nullptr) : CMCButton(parent) {}
    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked);
    int ShownBitmap() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_checked = false;
};

// The drop-down button of an editable combo.
class CMCComboButton : public CMCButton {
public:
    using CMCButton::CMCButton;
};

// Image ids the controls and the console use.
namespace ConsoleImages {
constexpr int kDropNormal = 148;
constexpr int kDropMask = 149;
constexpr int kDropPushed = 150;
constexpr int kBarTrack = 761;
constexpr int kBarTrackMask = 762;
constexpr int kBarThumb = 763;
constexpr int kBarThumbMask = 764;
constexpr int kCheckMask = 20813;
constexpr int kCheckChecked = 20814;
constexpr int kCheckUnchecked = 20815;
constexpr int kPopupTrack = 20817;
constexpr int kPopupThumb = 20819;
constexpr int kDropCursor = 219;
}  // namespace ConsoleImages

}  // namespace corv
