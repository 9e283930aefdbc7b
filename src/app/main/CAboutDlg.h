#pragma once
// The About box: the program's name, version and publisher, a short sound, and two extras for support: Shift+Ctrl
// double-click shows the statistics panel, a double-click on the picture the credits. Help > About opens it; the
// first start opens it too, closing after 15 s as if OK was pressed.

#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace corv {

class CLinkStatic;
class IPropertiesOwner;

// The box's sound; the program's is silent where it has no sound output.
class IAboutSound {
public:
    virtual ~IAboutSound() = default;
    // Starts the sound without waiting for it; false when it could not start.
    virtual bool Play() = 0;
    virtual void Stop() = 0;
};

// What the box reads of the running program; the clock and the keyboard can be replaced in tests.
struct TAboutEnvironment {
    const IPropertiesOwner* settings = nullptr;  // the counts 0x90, 0x91, 0x92 and the running time 0xB2
    std::function<std::uint32_t()> tickCount;    // milliseconds, wrapping
    std::uint32_t startTicks = 0;                // tickCount() at start-up
    std::function<Qt::KeyboardModifiers()> modifiers;
    IAboutSound* sound = nullptr;
    std::function<void(const std::string&)> openLink;
    std::string versionText;
};

class CAboutDlg : public QDialog {
public:
    static constexpr int kAutoCloseMs = 15000;
    static constexpr int kPictureId = 1076;
    // The running time of earlier runs in seconds; the program adds each run's time at its end.
    static constexpr std::int32_t kSettingRunningSeconds = 0xB2;

    CAboutDlg(bool autoClose, TAboutEnvironment environment, QWidget* parent = nullptr);

    bool IsAutoCloseActive() const;
    bool IsFullHeight() const { return m_full; }
    std::string StatisticsText() const;
    // The left double-click at `point` (dialog pixels) with the keys held then.
    void OnDoubleClick(const QPoint& point, Qt::KeyboardModifiers modifiers);
    // The auto-close timer's end.
    void OnTimer();
    QLabel* Picture() const { return m_picture; }

    void accept() override;
    void reject() override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Compact height, the sound unless Shift is held, the auto-close timer.
    void OnInitDialog(bool autoClose);
    void PlaySound();
    void ShowStatistics();

    TAboutEnvironment m_env;
    QLabel* m_picture = nullptr;
    CLinkStatic* m_link = nullptr;
    QPlainTextEdit* m_statistics = nullptr;
    QTimer* m_timer = nullptr;
    int m_compactHeight = 0;
    int m_fullHeight = 0;
    bool m_full = false;
};

}  // namespace corv
