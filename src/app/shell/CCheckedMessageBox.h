#pragma once
// The program's message box with an optional "do not ask again" check box: icon, a message of several lines, up
// to three buttons with standard or custom captions. This class holds what the box shows and turns the button
// pressed into the result; a window (ICheckedMessageBoxView) shows it. It stores nothing: callers keep the
// check box's answer in their settings.

#include <array>
#include <string>
#include <string_view>

namespace corv {

class CCheckedMessageBox;

// Results, as the standard message box numbers them.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Type bits: the low four the button set, the next four the icon.
constexpr int kMbIconStop = 0x10;
constexpr int kMbIconQuestion = 0x20;
constexpr int kMbIconInformation = 0x40;
constexpr int kMbIconExclamation = 0x30;

enum class EMessageIcon { Stop, Question, Information, Exclamation };

// Shows the box modally; answers the button pressed (0, 1 or 2), or -1 for Escape or the close box, and leaves
// the check box's final state in `check`.
class ICheckedMessageBoxView {
public:
    virtual ~ICheckedMessageBoxView() = default;
    virtual int Exec(const CCheckedMessageBox& box, int& check) = 0;
};

class CCheckedMessageBox {
public:
    CCheckedMessageBox() = default;

    // Standard captions of the type's button set.
    int Show(ICheckedMessageBoxView& view, std::string caption, std::string text, std::string checkText, int type,
             int check);
    // Texts from the string table.
    int Show(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId, int type, int check);
    // Custom captions: set 3, or 4 when button3 is empty, or 0 when button2 is empty (tested in that order).
    int ShowCustom(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId, std::string button1,
                   std::string button2, std::string button3, int check);
    // Captions from the string table (0 is absent), the type bits ORed in, `defaultButton` 1 to 3.
    int ShowCustomIds(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId, int button1Id,
                      int button2Id, int button3Id, int typeBits, int check, int defaultButton);
    int ShowTwoButtons(ICheckedMessageBoxView& view, int captionId, std::string text, int button1Id, int button2Id);

    // -1 unless a show operation filled the box; else the result of the button the view reports.
    int DoModal(ICheckedMessageBoxView& view);

    int ButtonSet() const { return m_type & 0xF; }
    EMessageIcon Icon() const;
    // 1 to 3 visible buttons of the set.
    int ButtonCount() const;
    // The caption of button 0..2: custom when set, else the set's standard one; empty for a hidden button.
    std::string ButtonCaption(int index) const;
    // The result of button 0..2 for the set; -1 for Escape, which acts as the second button except in set 0.
    int ResultOfButton(int index) const;
    // Lines of the message: every line feed and every carriage return breaks (CR LF makes two breaks).
    int MessageLineCount() const;
    static int CountLines(std::string_view text);

    const std::string& Caption() const { return m_caption; }
    const std::string& Text() const { return m_text; }
    const std::string& CheckText() const { return m_checkText; }
    bool ShowsCheckBox() const { return m_showCheckBox; }
    int Check() const { return m_check; }
    int DefaultButton() const { return m_defaultButton; }
    bool IsButtonEnabled(int index) const { return (m_enabledButtons >> (2 - index)) & 1; }
    void SetEnabledButtons(int mask) { m_enabledButtons = mask; }

private:
    void Fill(std::string caption, std::string text, std::string checkText, int type, int check);

    int m_check = 0;
    int m_defaultButton = -1;
    int m_enabledButtons = 7;  // bit 2 first, bit 1 second, bit 0 third button
    bool m_ready = false;
    bool m_showCheckBox = true;
    std::string m_caption;
    std::string m_text;
    std::string m_checkText;
    int m_type = 0;
    bool m_custom = false;
    std::array<std::string, 3> m_buttons;
};

// For callers without a box object: the check box starts at *check (1 when null) and its final state is written
// back through the pointer.
int CheckedMessageBoxIds(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId, int button1Id,
                         int button2Id, int button3Id, int typeBits, int* check, int defaultButton);
int CheckedMessageBoxType(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId, int type,
                          int* check);

}  // namespace corv
