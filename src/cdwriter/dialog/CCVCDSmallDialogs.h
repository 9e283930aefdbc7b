#pragma once
// The CD writer's small windows: the track list control, the message dialog with "Don't show this message next
// time", the initialising notice, a track's property sheet and the write speed dialog.

#include <QDialog>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "cdwriter/CCVCDTrackItem.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;

namespace corv::cdwriter {

// The track list: columns "No", "File" and "Time"; a text too wide for its column ends in "..." and is then
// left-aligned. Rows cannot be dragged or edited; the dialog's buttons order them.
class CMyListCtrl : public QTreeWidget {
public:
    explicit CMyListCtrl(QWidget* parent);
    // Draws one cell of a row: its background, then its text on one line, shortened with "..." when too wide.
    static void DrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         const QStyleOptionViewItem& cell);
};

class CCVCDMsgDlg : public QDialog {
public:
    CCVCDMsgDlg(QWidget* parent, const QString& text, bool question, bool withCheckBox);
    bool DontShowAgain() const;

private:
    // Shows the buttons of the dialog's mode and the check box only when it is wanted.
    void OnInitDialog(bool question, bool withCheckBox);

    QCheckBox* m_check = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_cancel = nullptr;
};

class CCVCDInitializingDlg : public QDialog {
public:
    explicit CCVCDInitializingDlg(QWidget* parent);
};

// A page of a track's property sheet: its rows as read-only label/value pairs.
class CCVCDPropPage : public QWidget {
public:
    CCVCDPropPage(QWidget* parent, const SPropertyPage& page);
};

// The file's path, size and creation time.
class CCVCDPropFile : public CCVCDPropPage {
public:
    using CCVCDPropPage::CCVCDPropPage;
};

// The sound's bit rate, sample size, duration, format, frequency, channels and samples.
class CCVCDPropBasicWav : public CCVCDPropPage {
public:
    using CCVCDPropPage::CCVCDPropPage;
};

// The tags: title, artist, album, year, genre, copyright and comments.
class CCVCDPropAdvWav : public CCVCDPropPage {
public:
    using CCVCDPropPage::CCVCDPropPage;
};

class CCVCDPropertiesDlg : public QDialog {
public:
    CCVCDPropertiesDlg(QWidget* parent, const CCVCDTrackItem& item);
    static void Run(QWidget* parent, const CCVCDTrackItem& item);
};

// Chooses a write speed; "Optimals" lists the speeds the drive keeps (through `findOptimals`), "All" 1x to 50x.
class CCVCDSpeedDlg : public QDialog {
public:
    using TFindOptimals = std::function<std::vector<int>(const std::function<void(int)>& progress)>;
    CCVCDSpeedDlg(QWidget* parent, int speed, TFindOptimals findOptimals);
    int Speed() const { return m_speed; }
    void FillAllSpeeds();
    void OnOptimals();

private:
    void Fill(const std::vector<int>& speeds, int selected);

    int m_speed;
    TFindOptimals m_findOptimals;
    QComboBox* m_combo = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace corv::cdwriter
