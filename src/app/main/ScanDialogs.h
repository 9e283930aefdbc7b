#pragma once
// The small dialogs around scanning: the advice shown before choosing a scanner, the list of scanners to choose
// from, the report of a page on which no image was detected, the request for the next page of a run, and the
// choice of what to do with the scanned pages. SelectScanner is the program's "Select Scanner" command.

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;

namespace corv {

class IPropertiesOwner;
struct CScanSource;

// Settings of scanning.
constexpr int kSettingScanFlags = 208;
constexpr int kSettingScanResolution = 209;
constexpr int kSettingScanBrightness = 210;
constexpr int kSettingScannerAdvice = 214;
constexpr int kSettingSelectBeforeScan = 215;
constexpr int kSettingScanBits = 216;

// "Select Scanner": advice on the choice, then "Never show this again"; ends with 1 or 2.
class CSelectScannerDlg : public QDialog {
public:
    explicit CSelectScannerDlg(QWidget* parent = nullptr);
    bool NeverShowAgain() const;

private:
    QCheckBox* m_never;
};

// The scanners SANE knows, to choose the one to scan with.
class CScanSourceDlg : public QDialog {
public:
    CScanSourceDlg(const std::vector<CScanSource>& sources, const std::string& current, QWidget* parent = nullptr);
    // The chosen device name; empty when none.
    std::string Chosen() const;
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
    std::vector<std::string> m_names;
};

// "No image detected": 1 "Select driver", 4 "Scan in B/W", 2 "Cancel".
class CScanBlankPageDlg : public QDialog {
public:
    static constexpr int kSelectDriver = 1;
    static constexpr int kScanBlackAndWhite = 4;
    explicit CScanBlankPageDlg(QWidget* parent = nullptr);
};

// "Place next page into scanner.": 1 "Next Page", 1024 "Finish", 2 "Cancel".
class CScanNextPage : public QDialog {
public:
    static constexpr int kNextPage = 1;
    static constexpr int kFinish = 1024;
    CScanNextPage(int scanned, QWidget* parent = nullptr);
};

// What to do with the scanned pages: 1 "Save As and Begin Recognition", 1024 "Open Pages in Image Editor",
// 1025 "Scan &Next Page" (when offered), 2 "Cancel".
class CPostScanDlg : public QDialog {
public:
    static constexpr int kRecognize = 1;
    static constexpr int kOpenInEditor = 1024;
    static constexpr int kScanNext = 1025;
    explicit CPostScanDlg(bool offerNextPage = false, QWidget* parent = nullptr);
};

// The same choice after a scan through the scanner's own interface, which can go on with the next page.
class CPostScanUIDlg : public CPostScanDlg {
public:
    explicit CPostScanUIDlg(QWidget* parent = nullptr) : CPostScanDlg(true, parent) {}
};

// The choice of scanner: the list of SANE's scanners; the chosen one becomes the default source. False when the
// user cancelled or no scanner is there (the user is told).
bool SelectScanSourceFor(QWidget* parent);
// The program's "Select Scanner" command: the advice while setting 214 asks for it, then the scan depth back to
// gray (setting 216) and the choice of scanner.
void SelectScanner(IPropertiesOwner& properties, QWidget* parent);

}  // namespace corv
