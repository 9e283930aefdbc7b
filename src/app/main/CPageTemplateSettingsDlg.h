#pragma once
// The Page Setup window that edits one page layout of the page-layout library, and its live page preview whose
// margin lines can be dragged. The values and rules are app/shell/CPageTemplateSettings.h.

#include <array>
#include <functional>

#include <QWidget>

#include "app/shell/CPageTemplateSettings.h"
#include "app/ui/CDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace corv {

// The page drawn to scale with its four margin lines; with an editor attached the lines follow the mouse.
class CPagePreviewWnd : public QWidget {
public:
    explicit CPagePreviewWnd(QWidget* parent = nullptr);

    // The page as the dialog last handed it over; `erase` also repaints the background and the shadow.
    void SetPage(std::int32_t width, std::int32_t height, const TPageMargins& margins, bool erase);
    // The editor whose margins a drag changes; `changed` runs after each change.
    void Attach(CPageTemplateSettings* editor, std::function<void()> changed);
    unsigned DragState() const { return m_dragState; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::int32_t m_width = 77724;
    std::int32_t m_height = 100584;
    TPageMargins m_margins;
    bool m_erase = true;
    CPageTemplateSettings* m_editor = nullptr;
    std::function<void()> m_changed;
    unsigned m_dragState = 0;
    bool m_captured = false;
};

class CPageTemplateSettingsDlg : public CDialog {
public:
    explicit CPageTemplateSettingsDlg(CPageTemplateSettings& model, QWidget* parent = nullptr);

    void accept() override;
    CPagePreviewWnd* Preview() const { return m_preview; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void Refresh();
    void ShowValues();
    void Repaint(bool erase);

    CPageTemplateSettings& m_model;
    bool m_writing = false;
    QLineEdit* m_name;
    QComboBox* m_paper;
    QComboBox* m_orientation;
    std::array<QLineEdit*, CPageTemplateSettings::kFieldCount> m_edits{};
    std::array<QSpinBox*, CPageTemplateSettings::kFieldCount> m_spins{};
    std::array<QLabel*, CPageTemplateSettings::kFieldCount> m_units{};
    CPagePreviewWnd* m_preview;
};

}  // namespace corv
