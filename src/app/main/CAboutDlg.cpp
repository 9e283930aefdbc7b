/*
 * Builds the About box from an environment of version text, settings, sound and callbacks, several
 * of which may be missing and are tested before use. The constructor lays out the widgets, and
 * OnInitDialog then measures a full and a compact height, between which OnDoubleClick switches as
 * it shows or hides the statistics. The OK button and the auto-close timer both end in accept,
 * while cancelling goes to reject; each stops the timer before anything else.
 */
#include "app/main/CAboutDlg.h"

#include "app/main/CAboutDevelopersDlg.h"
#include "app/ui/CLinkStatic.h"
#include "base/StringTable.h"
#include "properties/IPropertiesOwner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace corv {

namespace {

constexpr int kStrStatistics = 24;
constexpr int kStrAppTitle = 57344;
constexpr std::int32_t kSettingRecognitions = 0x90;
constexpr std::int32_t kSettingMidiConversions = 0x91;
constexpr std::int32_t kSettingStartCount = 0x92;

// The box's picture: the program's initials on a navy square.
QPixmap Emblem() {
    // A new QPixmap has undefined contents, so it is filled before the letters are drawn.
    QPixmap pixmap(64, 64);
    pixmap.fill(QColor(0, 0, 128));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("CS"));
    return pixmap;
}

}  // namespace

// The environment is moved into m_env, so the body must read m_env and not the parameter.
// OnInitDialog comes last because it measures the finished layout.
CAboutDlg::CAboutDlg(bool autoClose, TAboutEnvironment environment, QWidget* parent)
    : QDialog(parent), m_env(std::move(environment)) {
    const QString title =
        QString::fromUtf8(GetString(kStrAppTitle).data(), static_cast<int>(GetString(kStrAppTitle).size()));
    setWindowTitle(QStringLiteral("About ") + title);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_picture = new QLabel(this);
    m_picture->setPixmap(Emblem());
    m_picture->setObjectName(QStringLiteral("picture%1").arg(kPictureId));
    top->addWidget(m_picture);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(title, this));
    texts->addWidget(new QLabel(QStringLiteral("Version ") + QString::fromStdString(m_env.versionText), this));
    texts->addWidget(new QLabel(QStringLiteral("Published by the Corvanelle Studio project"), this));
    m_link = new CLinkStatic(QStringLiteral("https://corvanelle-studio.example/"), this, m_env.openLink);
    texts->addWidget(m_link);
    top->addLayout(texts);
    layout->addLayout(top);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CAboutDlg::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    m_statistics = new QPlainTextEdit(this);
    m_statistics->setReadOnly(true);
    // One tab stop of 16 dialog units (a dialog unit is a quarter of the average character width).
    m_statistics->setTabStopDistance(16.0 * fontMetrics().averageCharWidth() / 4);
    m_statistics->setFixedHeight(120);
    layout->addWidget(m_statistics);
    OnInitDialog(autoClose);
}

void CAboutDlg::OnInitDialog(bool autoClose) {
    adjustSize();
    // Places the widgets now, before the window is shown. Without it the panel's top edge read
    // below would not yet be its real position, and it has to be read before the panel is hidden.
    layout()->activate();
    // Compact: the window ends where the statistics panel begins.
    m_fullHeight = height();
    m_compactHeight = m_statistics->geometry().top();
    m_statistics->hide();
    // Falls back to the size hint if the measured top edge is not a usable height.
    setFixedHeight(m_compactHeight > 0 ? m_compactHeight : sizeHint().height());

    // Shift held while the box opens keeps it silent; without a modifiers callback the sound
    // plays.
    if (!(m_env.modifiers && (m_env.modifiers() & Qt::ShiftModifier)))
        PlaySound();
    if (autoClose) {
        // The timer exists only for an auto-closing box, which is why other methods test m_timer
        // for null.
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
        m_timer->start(kAutoCloseMs);
    }
}

void CAboutDlg::PlaySound() {
    // A second attempt is made only when the first reports failure, and its result is ignored.
    if (m_env.sound != nullptr && !m_env.sound->Play())
        m_env.sound->Play();
}

bool CAboutDlg::IsAutoCloseActive() const {
    return m_timer != nullptr && m_timer->isActive();
}

void CAboutDlg::OnTimer() {
    accept();
}

// The timer stops even when Shift keeps the box open, so after a replay of the sound the box no
// longer closes by itself.
void CAboutDlg::accept() {
    if (m_timer != nullptr)
        m_timer->stop();
    if (m_env.modifiers && (m_env.modifiers() & Qt::ShiftModifier)) {
        PlaySound();
        return;
    }
    if (m_env.sound != nullptr)
        m_env.sound->Stop();
    QDialog::accept();
}

// Shift is not looked at here, so Escape or the window's close button ends the box even while it
// is held.
void CAboutDlg::reject() {
    if (m_timer != nullptr)
        m_timer->stop();
    if (m_env.sound != nullptr)
        m_env.sound->Stop();
    QDialog::reject();
}

std::string CAboutDlg::StatisticsText() const {
    return m_statistics->toPlainText().toStdString();
}

void CAboutDlg::ShowStatistics() {
    const IPropertiesOwner* settings = m_env.settings;
    // Without a tick callback the start value stands in, which makes the elapsed time 0.
    const std::uint32_t now = m_env.tickCount ? m_env.tickCount() : m_env.startTicks;
    const std::uint32_t stored = settings ? settings->GetSettingDword(kSettingRunningSeconds) : 0;
    // With a start of 0xFFFFFC18 and a count now of 1000, the difference is 2000 ms, so 2 seconds
    // are added to the stored ones.
    const std::uint32_t seconds = stored + (now - m_env.startTicks) / 1000;  // unsigned: the tick count wraps
    const std::string format(GetString(kStrStatistics));
    char text[1024];
    // The format comes from the string table, so its placeholders must match these arguments in
    // order and type: a string, six integers, a string. 3725 seconds are passed as 1, 2 and 5.
    // Text beyond the buffer is cut off.
    std::snprintf(text, sizeof text, format.c_str(), m_env.versionText.c_str(),
                  settings ? settings->GetSettingInt(kSettingStartCount) : 0, static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                  settings ? settings->GetSettingInt(kSettingRecognitions) : 0,
                  settings ? settings->GetSettingInt(kSettingMidiConversions) : 0, __DATE__);
    m_statistics->setPlainText(QString::fromUtf8(text).remove(QLatin1Char('\r')));
}

void CAboutDlg::OnDoubleClick(const QPoint& point, Qt::KeyboardModifiers modifiers) {
    // Tested before the picture, so a double-click on the picture with both keys held switches the
    // statistics and does not open the credits.
    if ((modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier)) {
        QApplication::beep();
        m_full = !m_full;
        // The text is made anew at each opening, so the running time is current.
        if (m_full)
            ShowStatistics();
        m_statistics->setVisible(m_full);
        setFixedHeight(m_full ? m_fullHeight : m_compactHeight);
    } else if (m_picture->geometry().contains(point)) {
        CAboutDevelopersDlg credits(this);
        credits.exec();
    }
}

void CAboutDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    // The event's position and the picture's geometry are both relative to this dialog, so they
    // can be compared directly.
    OnDoubleClick(event->position().toPoint(), event->modifiers());
    QDialog::mouseDoubleClickEvent(event);
}

}  // namespace corv
