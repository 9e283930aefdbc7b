/*
 * Turns a request for a message box into captions, a button set and an icon, and the button
 * pressed into a result code. Each show operation stores its texts through Fill and ends in
 * DoModal, which hands the box itself to the view; the view reads the captions back through the
 * accessors. Custom captions change only the words on the buttons: the results still come from the
 * button set's row in the table. A filled box is good for one DoModal.
 */
#include "app/shell/CCheckedMessageBox.h"

#include "base/StringTable.h"

namespace corv {

namespace {

// Captions and results share one index, the one the view reports as pressed; -1 fills the result
// of a hidden button.
struct TButtonSet {
    const char* captions[3];
    int results[3];
};

// Button sets 0 to 5; a null caption is a hidden button.
constexpr TButtonSet kButtonSets[] = {
    {{"OK", nullptr, nullptr}, {kIdOk, -1, -1}},
    {{"OK", "Cancel", nullptr}, {kIdOk, kIdCancel, -1}},
    {{"Abort", "Retry", "Ignore"}, {kIdAbort, kIdRetry, kIdIgnore}},
    {{"Yes", "No", "Cancel"}, {kIdYes, kIdNo, kIdCancel}},
    {{"Yes", "No", nullptr}, {kIdYes, kIdNo, -1}},
    {{"Retry", "Cancel", nullptr}, {kIdRetry, kIdCancel, -1}},
};
// The type's low four bits can name sets up to 15, so the lookups test against this count before
// they index the table.
constexpr int kSetCount = sizeof kButtonSets / sizeof kButtonSets[0];

// Id 0 means no text and never reaches the string table.
std::string TextOf(int id) {
    return id == 0 ? std::string() : std::string(GetString(id));
}

}  // namespace

void CCheckedMessageBox::Fill(std::string caption, std::string text, std::string checkText, int type, int check) {
    m_caption = std::move(caption);
    m_text = std::move(text);
    m_checkText = std::move(checkText);
    m_type = type;
    m_check = check;
    m_ready = true;
}

int CCheckedMessageBox::Show(ICheckedMessageBoxView& view, std::string caption, std::string text, std::string checkText,
                             int type, int check) {
    m_custom = false;
    // Set on each call, since an earlier ShowTwoButtons on the same box turned the check box off.
    m_showCheckBox = true;
    Fill(std::move(caption), std::move(text), std::move(checkText), type, check);
    return DoModal(view);
}

int CCheckedMessageBox::Show(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId, int type,
                             int check) {
    return Show(view, TextOf(captionId), TextOf(textId), TextOf(checkTextId), type, check);
}

int CCheckedMessageBox::ShowCustom(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId,
                                   std::string button1, std::string button2, std::string button3, int check) {
    // The captions present decide the set and so the results: one gives kIdOk, two give kIdYes and
    // kIdNo, three add kIdCancel.
    const int set = button2.empty() ? 0 : button3.empty() ? 4 : 3;
    m_custom = true;
    m_buttons = {std::move(button1), set == 0 ? std::string() : std::move(button2),
                 set == 3 ? std::move(button3) : std::string()};
    Fill(TextOf(captionId), TextOf(textId), TextOf(checkTextId), set, check);
    return DoModal(view);
}

int CCheckedMessageBox::ShowCustomIds(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId,
                                      int button1Id, int button2Id, int button3Id, int typeBits, int check,
                                      int defaultButton) {
    const int set = button2Id == 0 ? 0 : button3Id == 0 ? 4 : 3;
    m_custom = true;
    m_buttons = {TextOf(button1Id), set == 0 ? std::string() : TextOf(button2Id),
                 set == 3 ? TextOf(button3Id) : std::string()};
    m_defaultButton = defaultButton;
    // Only the icon bits of typeBits pass, because its low four would alter the set: two captions
    // with 0x21 give 4 | 0x20 = 0x24.
    Fill(TextOf(captionId), TextOf(textId), TextOf(checkTextId), set | (typeBits & 0xF0), check);
    return DoModal(view);
}

int CCheckedMessageBox::ShowTwoButtons(ICheckedMessageBoxView& view, int captionId, std::string text, int button1Id,
                                       int button2Id) {
    m_custom = true;
    m_showCheckBox = false;
    m_buttons = {TextOf(button1Id), TextOf(button2Id), std::string()};
    // Type 4 carries no icon bits, so Icon() falls to its default, the exclamation mark; the
    // answers are kIdYes and kIdNo.
    Fill(TextOf(captionId), std::move(text), {}, 4, 0);
    return DoModal(view);
}

int CCheckedMessageBox::DoModal(ICheckedMessageBoxView& view) {
    if (!m_ready)
        return -1;
    int check = m_check;
    const int pressed = view.Exec(*this, check);
    // Stored whichever way the box was closed, so Check() answers after Escape too.
    m_check = check;
    // Stays -1 when a lone OK button is left by Escape. Elsewhere Escape takes index 1: kIdCancel
    // in set 1, kIdNo in set 3.
    int result = -1;
    if (pressed >= 0 && pressed < 3)
        result = ResultOfButton(pressed);
    else if (ButtonSet() != 0)
        result = ResultOfButton(1);  // Escape and the close box act as the second button
    // The box can be filled again, as after its window was destroyed.
    m_ready = false;
    // Custom captions last for one showing.
    m_custom = false;
    return result;
}

EMessageIcon CCheckedMessageBox::Icon() const {
    switch (m_type & 0xF0) {
        case kMbIconStop:
            return EMessageIcon::Stop;
        case kMbIconQuestion:
            return EMessageIcon::Question;
        case kMbIconInformation:
            return EMessageIcon::Information;
        default:
            return EMessageIcon::Exclamation;
    }
}

int CCheckedMessageBox::ButtonCount() const {
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (!ButtonCaption(i).empty())
            ++count;
    return count;
}

std::string CCheckedMessageBox::ButtonCaption(int index) const {
    const int set = ButtonSet();
    // The set decides which buttons exist: a custom caption in a place the set hides is not
    // returned.
    if (index < 0 || index > 2 || set >= kSetCount || kButtonSets[set].captions[index] == nullptr)
        return {};
    if (m_custom)
        return m_buttons[static_cast<std::size_t>(index)];
    return kButtonSets[set].captions[index];
}

int CCheckedMessageBox::ResultOfButton(int index) const {
    const int set = ButtonSet();
    if (index < 0 || index > 2 || set >= kSetCount)
        return -1;
    return kButtonSets[set].results[index];
}

// An empty text counts as one line, and "a\r\nb" as three.
int CCheckedMessageBox::CountLines(std::string_view text) {
    int lines = 1;
    for (char c : text)
        if (c == '\n' || c == '\r')
            ++lines;
    return lines;
}

int CCheckedMessageBox::MessageLineCount() const {
    return CountLines(m_text);
}

int CheckedMessageBoxIds(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId, int button1Id,
                         int button2Id, int button3Id, int typeBits, int* check, int defaultButton) {
    CCheckedMessageBox box;
    const int result = box.ShowCustomIds(view, captionId, textId, checkTextId, button1Id, button2Id, button3Id,
                                         typeBits, check ? *check : 1, defaultButton);
    if (check)
        *check = box.Check();
    return result;
}

int CheckedMessageBoxType(ICheckedMessageBoxView& view, int captionId, int textId, int checkTextId, int type,
                          int* check) {
    CCheckedMessageBox box;
    const int result = box.Show(view, captionId, textId, checkTextId, type, check ? *check : 1);
    if (check)
        *check = box.Check();
    return result;
}

}  // namespace corv
