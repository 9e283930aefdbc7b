#pragma once
// "Effect parameters": one row of controls per parameter of a plug-in (name, minimum, slider, maximum, value,
// unit), as many rows as the panel's height holds from the first shown parameter, and a scroll bar that pages
// through them. Modeless; the user's close box hides it and tells the listener. The arithmetic and texts are
// VstParameterRows'.

#include <QDialog>
#include <QFrame>
#include <QWidget>

#include <memory>
#include <vector>

#include "playback/VstWindows.h"

class QLabel;
class QLineEdit;
class QScrollBar;
class QSlider;

namespace corv {

class CNativeEffectParamsDialog;

// One row: the six controls of parameter `Parameter()`, laid out by the row's columns.
class CNativeEffectParamControls : public QWidget {
public:
    CNativeEffectParamControls(CVstEffect& effect, int id, QWidget* parent);

    void SetParameter(int index);
    int Parameter() const { return m_index; }
    // Reads the row's texts and the slider from the plug-in.
    void Refresh();
    // The plug-in's value moved elsewhere (its editor): the slider and the value follow.
    void SetParameterValue(float value);

    QLabel& Name() const { return *m_name; }
    QLabel& Minimum() const { return *m_minimum; }
    QLabel& Maximum() const { return *m_maximum; }
    QSlider& Slider() const { return *m_slider; }
    QLineEdit& Value() const { return *m_value; }
    QLabel& Unit() const { return *m_unit; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSliderAction(int action);

    CVstEffect& m_effect;
    int m_index = -1;
    QLabel* m_name;
    QLabel* m_minimum;
    QSlider* m_slider;
    QLabel* m_maximum;
    QLineEdit* m_value;
    QLabel* m_unit;
};

// The rows from the first shown parameter on, as many as the height inside its sunken border holds; the dialog's
// scroll bar follows.
class CNativeEffectParamsPanel : public QFrame {
public:
    CNativeEffectParamsPanel(CVstPlugin* plugin, QScrollBar& scrollBar, QWidget* parent);

    void Layout();
    void SetFirstParameter(int first);
    int FirstParameter() const { return m_first; }
    int ParameterCount() const;
    const std::vector<CNativeEffectParamControls*>& Rows() const { return m_rows; }
    void SetParameterValue(int index, float value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CVstPlugin* m_plugin;
    QScrollBar& m_scrollBar;
    int m_first = 0;
    std::vector<CNativeEffectParamControls*> m_rows;
};

class CNativeEffectParamsDialog : public QDialog, public IVstWindow {
public:
    static constexpr int kMinimumPanelHeight = 26;

    CNativeEffectParamsDialog(CVstPlugin* plugin, CVstWndListener& listener, QWidget* owner = nullptr);

    void Show() override { show(); }
    void Hide() override { hide(); }
    bool IsVisible() const override { return isVisible(); }
    void SetParameterValue(int index, float value) override { m_panel->SetParameterValue(index, value); }

    CNativeEffectParamsPanel& Panel() const { return *m_panel; }
    QScrollBar& ScrollBar() const { return *m_scrollBar; }
    QLabel& PluginLine() const { return *m_pluginLine; }
    QLabel& ManufacturerLine() const { return *m_manufacturerLine; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnScrollAction(int action);

    CVstWndListener& m_listener;
    QLabel* m_pluginLine;
    QLabel* m_manufacturerLine;
    QScrollBar* m_scrollBar;
    CNativeEffectParamsPanel* m_panel;
};

}  // namespace corv
