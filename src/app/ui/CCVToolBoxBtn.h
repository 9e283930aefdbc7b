#pragma once
// A tool-box button: a command id, a face for each of four states (normal, hot, disabled, pressed or checked)
// and, for some, a sub-palette of related tools that pops up beside it when the button is held 500 ms, pressed
// with Shift or dragged off. A short click posts the command; a button with id -1 is an inert blank.

#include <array>
#include <memory>

#include "app/ui/CCVToolBoxCtrl.h"

namespace corv {

class IToolTimer;

class CCVToolBoxBtn : public CCVToolBoxCtrl {
public:
    static constexpr int kHoldMilliseconds = 500;
    static constexpr int kCornerSize = 10;    // the sub-palette mark at the bottom-right corner
    static constexpr int kSmallCaption = 12;  // a sub-palette's frame rises by its caption above the button

    // `bitmaps`: normal, hot, disabled, pressed; they name the face set (the rehearsal marks have two sets).
    CCVToolBoxBtn(CCVToolBox& box, int command, std::array<int, 4> bitmaps, int width, int height);
    ~CCVToolBoxBtn() override;

    int CommandId() const override { return m_command; }
    void SetChecked(bool checked) override;
    bool IsChecked() const override { return m_checked; }
    void ToolChanged(int command) override;
    void CloseSubPalette() override;
    CCVToolBox* SubPalette() const override { return m_subPalette.get(); }

    // A new hidden sub-palette of this button's size, titled `title`, with id `id`.
    CCVToolBox* CreateSubPalette(int id, const QString& title);
    // Takes the look, id and checked state of `other` (a sub-palette's tool chosen last).
    void TakeLook(const CCVToolBoxBtn& other);
    void SetBitmaps(std::array<int, 4> bitmaps);
    const std::array<int, 4>& Bitmaps() const { return m_bitmaps; }
    // 0 normal, 1 hot, 3 pressed.
    int HoverState() const { return m_hover; }
    // The face the button shows now: 2 disabled, else 3 checked, else the hover state.
    int FaceIndex() const;
    bool IsInert() const { return m_command == -1 || !isEnabled(); }
    void OpenSubPalette();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The left-button-up steps: release, let the box take this button's look, post the command.
    void Release();

    int m_command;
    std::array<int, 4> m_bitmaps;
    int m_hover = 0;
    bool m_checked = false;
    bool m_pressed = false;
    std::unique_ptr<CCVToolBox> m_subPalette;
    std::unique_ptr<IToolTimer> m_holdTimer;
};

}  // namespace corv
