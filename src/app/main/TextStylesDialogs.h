#pragma once
// The windows of the text style dialogs over their logic (editor/CTextStylesDlg.h, editor/CTextStylesLibDialog.h):
// "Text Styles" with its list and preview, the new style's name, and "Text Style Library". Each window shows what
// its logic holds and passes every press on to it. CTextStylesWindows answers the logic's questions with these
// windows, the font dialog and the program's message boxes; a dialog script answers them in tests.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main/SmallEditingDialogs.h"
#include "doctables/tagETextStyle.h"
#include "editor/ITextStylesWindows.h"

#include <QLabel>

class QListWidget;
class QLineEdit;
class QPushButton;

namespace corv {

// Edit > Text Styles... (handled in CCorvanelle4AppScoreDialogs.cpp).
constexpr int kCmdTextStyles = 33212;

class CDataFolders;
class CMessageBoxes;

// The preview: a text drawn in one style of a style array, on white, from the top left corner; the style's own
// name when no text is given.
class CTextCtrl : public QLabel {
public:
    explicit CTextCtrl(QWidget* parent = nullptr);
    void SetStyles(const std::vector<tagETextStyle>* styles, int index);
    void SetText(std::string text);
    // What the preview draws, and in which style (null when it has no array).
    std::string ShownText() const;
    const tagETextStyle* ShownStyle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<tagETextStyle>* m_styles = nullptr;
    int m_index = 0;
    std::string m_text;
};

// "Text Styles" (dialog 208).
class CTextStylesWindow : public CScoreDialog {
public:
    explicit CTextStylesWindow(CTextStylesDlg& dialog, QWidget* parent = nullptr);
    void OnInitDialog() override;
    QListWidget* List() const { return m_list; }
    CTextCtrl* Preview() const { return m_preview; }
    // The button of a control id: New 1024, Font 1025, Remove 1026, Save to library 2012, Load 2016.
    QPushButton* Button(int id) const;

protected:
    void DoDataExchange(CDataExchange&) override {}

private:
    // The list, the selection, the enable states and the preview as the logic has them.
    void Refresh();
    // The enable states and the preview alone.
    void ShowState();

    CTextStylesDlg& m_dialog;
    QListWidget* m_list;
    CTextCtrl* m_preview;
    std::vector<std::pair<int, QPushButton*>> m_buttons;
    bool m_refreshing = false;
};

// The new style's name (dialog 209): edit box 1152, empty at first.
class CTextStylesNewDlg : public CScoreDialog {
public:
    explicit CTextStylesNewDlg(std::string& name, QWidget* parent = nullptr);
    QLineEdit* NameEdit() const { return m_edit; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::string& m_name;
    QLineEdit* m_edit;
};

// "Text Style Library" (template 341): the library's names, several chosen at once, and Remove.
class CTextStylesLibWindow : public CScoreDialog {
public:
    explicit CTextStylesLibWindow(CTextStylesLibDialog& dialog, QWidget* parent = nullptr);
    void OnInitDialog() override;
    QListWidget* List() const { return m_list; }
    QPushButton* RemoveButton() const { return m_remove; }

protected:
    void DoDataExchange(CDataExchange&) override {}

private:
    void Fill();

    CTextStylesLibDialog& m_dialog;
    QListWidget* m_list;
    QPushButton* m_remove;
};

class CTextStylesWindows : public ITextStylesWindows {
public:
    struct TServices {
        // Shows a score dialog modally (or gives it to the dialog script) and answers 1 for OK.
        std::function<int(CScoreDialog&)> run;
        // The window the dialogs belong to.
        std::function<QWidget*()> parent;
        // The font dialog over a style; true on OK. None: CTextFontDlg, modally.
        std::function<bool(tagETextStyle&)> chooseFont;
        // The program's data folders; null before the program has them (the library is then neither read nor
        // written).
        std::function<const CDataFolders*()> folders;
    };
    CTextStylesWindows(TServices services, CMessageBoxes& boxes);

    bool RunStylesDialog(CTextStylesDlg& dialog) override;
    bool RunLibraryDialog(CTextStylesLibDialog& dialog) override;
    bool ChooseFont(tagETextStyle& style) override;
    bool AskStyleName(std::string& name) override;
    void ShowMessage(const std::string& text, EMessageIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    const CDataFolders& LibraryFolders() const override;

private:
    QWidget* Parent() const { return m_services.parent ? m_services.parent() : nullptr; }

    TServices m_services;
    CMessageBoxes& m_boxes;
    std::unique_ptr<CDataFolders> m_noFolders;
};

}  // namespace corv
