// The text style dialogs' windows. The logic keeps the rows sorted and says what is enabled; the windows only
// mirror it after every press.

#include "app/main/TextStylesDialogs.h"

#include "app/main/TextStyleFont.h"
#include "app/shell/ShellStrings.h"
#include "app/ui/CCVColorDlg.h"
#include "app/ui/CMessageBoxes.h"
#include "base/StringTable.h"
#include "editor/CTextStylesDlg.h"
#include "editor/CTextStylesLibDialog.h"
#include "platform/CDataFolders.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace corv {
namespace {

// A style's font for drawing: its height is in pixels at zoom 100 (negative: the character height).
QFont DrawingFont(const tagETextStyle& style) {
    // The face comes without a size, so the height is added here, in pixels.
    QFont font = TextStyleFace(style);
    // The sign is dropped, so heights of -16 and 16 both draw at 16 pixels. Zero is left out
    // because Qt takes only pixel sizes above zero; such a style keeps the default font's size.
    if (style.lfHeight != 0)
        font.setPixelSize(std::max(1, std::abs(style.lfHeight)));
    return font;
}

}  // namespace

// --- preview -------------------------------------------------------------------------------------------------

CTextCtrl::CTextCtrl(QWidget* parent) : QLabel(parent) {
    setMinimumSize(320, 80);
    setFrameShape(QFrame::StyledPanel);
}

// Keeps the pointer and not a copy, so the array must live as long as it is shown here. The index
// is stored unchecked, since ShownStyle tests it at each use. The repaint is asked for even when
// both arguments are unchanged, because the style itself may have been edited.
void CTextCtrl::SetStyles(const std::vector<tagETextStyle>* styles, int index) {
    m_styles = styles;
    m_index = index;
    update();
}

void CTextCtrl::SetText(std::string text) {
    m_text = std::move(text);
    update();
}

const tagETextStyle* CTextCtrl::ShownStyle() const {
    // Covers a missing array, an index of -1 and an index past the end: with three styles, 0 to 2
    // give a style and 3 gives null. The test is made on each call because the array can shrink
    // after SetStyles.
    if (m_styles == nullptr || m_index < 0 || static_cast<std::size_t>(m_index) >= m_styles->size())
        return nullptr;
    return &(*m_styles)[static_cast<std::size_t>(m_index)];
}

// An empty result can mean that there is no style to show; with a style, an empty m_text falls
// back to the style's name.
std::string CTextCtrl::ShownText() const {
    const tagETextStyle* style = ShownStyle();
    if (style == nullptr)
        return {};
    return m_text.empty() ? style->GetName() : m_text;
}

void CTextCtrl::paintEvent(QPaintEvent* event) {
    const tagETextStyle* style = ShownStyle();
    if (style == nullptr) {
        // With no style, the plain label is painted, frame included. The path below does not call
        // the base class and fills the whole rectangle itself.
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(DrawingFont(*style));
    painter.setPen(ColourFromColourRef(style->colour));
    painter.setBackgroundMode(Qt::TransparentMode);
    // No word wrap is asked for, so a line that is too long or a font that is too tall is cut off
    // at the edge of the widget.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(ShownText()));
}

// --- Text Styles ---------------------------------------------------------------------------------------------

CTextStylesWindow::CTextStylesWindow(CTextStylesDlg& dialog, QWidget* parent)
    : CScoreDialog(parent), m_dialog(dialog), m_list(new QListWidget), m_preview(new CTextCtrl) {
    setWindowTitle(QStringLiteral("Text Styles"));
    auto* layout = new QFormLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list);
    auto* column = new QVBoxLayout;
    // Ties each control id to its caption and to the logic's method, so a new button needs one
    // more row here and no handler of its own.
    const struct {
        int id;
        const char* text;
        void (CTextStylesDlg::*press)();
    } buttons[] = {{CTextStylesDlg::kNewId, "&New...", &CTextStylesDlg::OnNew},
                   {CTextStylesDlg::kFontId, "&Font...", &CTextStylesDlg::OnFont},
                   {CTextStylesDlg::kRemoveId, "&Remove", &CTextStylesDlg::OnRemove},
                   {CTextStylesDlg::kSaveToLibraryId, "&Save to library", &CTextStylesDlg::OnSaveToLibrary},
                   {CTextStylesDlg::kLoadFromLibraryId, "&Load from library...", &CTextStylesDlg::OnLoadFromLibrary}};
    for (const auto& each : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(each.text));
        column->addWidget(button);
        m_buttons.emplace_back(each.id, button);
        // Copied out of the table because the lambda runs long after the constructor has returned,
        // when the local array no longer exists.
        const auto press = each.press;
        connect(button, &QPushButton::clicked, this, [this, press] {
            (m_dialog.*press)();
            // A press may add, remove or reorder rows, so the whole list is read again and not
            // just the button states.
            Refresh();
        });
    }
    column->addStretch();
    row->addLayout(column);
    layout->addRow(row);
    layout->addRow(m_preview);
    AddOkCancelRow(*layout);
    // Refresh also changes the current row while it empties and refills the list. Without the
    // guard those passing rows would reach SelectRow and overwrite the selection that Refresh is
    // about to read back.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int index) {
        if (m_refreshing)
            return;
        m_dialog.SelectRow(index);
        // Selecting a row leaves the rows as they are, so the list is not rebuilt from within its
        // own signal.
        ShowState();
    });
}

// An unknown id gives null. ShowState uses the result without a test, so the ids it asks for must
// stay in the constructor's table.
QPushButton* CTextStylesWindow::Button(int id) const {
    for (const auto& [buttonId, button] : m_buttons)
        if (buttonId == id)
            return button;
    return nullptr;
}

void CTextStylesWindow::OnInitDialog() {
    CScoreDialog::OnInitDialog();
    // The sample is handed over once, when the dialog opens; later refreshes change only the style
    // it is drawn in.
    m_preview->SetText(m_dialog.GetSample());
    Refresh();
}

void CTextStylesWindow::Refresh() {
    m_refreshing = true;
    m_list->clear();
    for (const CTextStylesDlg::TRow& row : m_dialog.Rows()) {
        auto* item = new QListWidgetItem(QString::fromStdString(row.name));
        // Stores the logic's item value with the entry; the handlers in this window work with the
        // row number alone.
        item->setData(Qt::UserRole, row.item);
        m_list->addItem(item);
    }
    // Has to follow the filling, since a row can be selected only once it exists, and still comes
    // under the guard so that the logic is not told its own selection.
    m_list->setCurrentRow(m_dialog.GetSelectedRow());
    m_refreshing = false;
    ShowState();
}

// Font and Load from library are not touched here and so stay enabled throughout.
void CTextStylesWindow::ShowState() {
    m_list->setEnabled(m_dialog.IsListEnabled());
    Button(CTextStylesDlg::kNewId)->setEnabled(m_dialog.IsNewEnabled());
    Button(CTextStylesDlg::kRemoveId)->setEnabled(m_dialog.IsRemoveEnabled());
    Button(CTextStylesDlg::kSaveToLibraryId)->setEnabled(m_dialog.IsSaveToLibraryEnabled());
    // GetCurrent is an index into the style array, while GetSelectedRow counts the sorted rows, so
    // the two can differ for the same style and must not be swapped.
    m_preview->SetStyles(&m_dialog.GetWorking().Styles(), m_dialog.GetCurrent());
}

// --- the new style's name ------------------------------------------------------------------------------------

CTextStylesNewDlg::CTextStylesNewDlg(std::string& name, QWidget* parent)
    : CScoreDialog(parent), m_name(name), m_edit(new QLineEdit) {
    setWindowTitle(QStringLiteral("New text style"));
    // Typed and pasted text both stop one character short of kNameSize.
    m_edit->setMaxLength(tagETextStyle::kNameSize - 1);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Name:"), m_edit);
    AddOkCancelRow(*layout);
}

void CTextStylesNewDlg::DoDataExchange(CDataExchange& exchange) {
    // Links the edit box to the caller's string, which m_name refers to, so the typed name arrives
    // there without a getter.
    exchange.Text(m_edit, m_name);
}

// --- Text Style Library --------------------------------------------------------------------------------------

CTextStylesLibWindow::CTextStylesLibWindow(CTextStylesLibDialog& dialog, QWidget* parent)
    : CScoreDialog(parent),
      m_dialog(dialog),
      m_list(new QListWidget),
      m_remove(new QPushButton(QStringLiteral("Remove"))) {
    setWindowTitle(QStringLiteral("Text Style Library"));
    // In this mode a click switches one row on or off and leaves the others alone, without any
    // modifier key.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* layout = new QFormLayout(this);
    layout->addRow(
        new QLabel(QStringLiteral("Select text styles, that you want to add to active DIZ document and click 'OK'.")));
    layout->addRow(m_list);
    layout->addRow(m_remove);
    AddOkCancelRow(*layout);
    // The signal does not say which rows changed, so the state of every row is passed on each
    // time, the unselected ones included.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        for (int row = 0; row < m_list->count(); ++row)
            m_dialog.SetSelected(row, m_list->item(row)->isSelected());
    });
    // The logic already knows the chosen rows from the selection handler, so OnRemove needs no
    // arguments; Fill then shows what is left.
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_dialog.OnRemove();
        Fill();
    });
}

void CTextStylesLibWindow::OnInitDialog() {
    CScoreDialog::OnInitDialog();
    Fill();
}

void CTextStylesLibWindow::Fill() {
    // Holds back the list's signals until the function returns. Otherwise clearing a list with
    // chosen rows could run the selection handler in the middle of the rebuild and change the
    // logic's marks.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const std::string& name : m_dialog.Rows())
        m_list->addItem(QString::fromStdString(name));
}

// --- the windows the logic asks for --------------------------------------------------------------------------

CTextStylesWindows::CTextStylesWindows(TServices services, CMessageBoxes& boxes)
    : m_services(std::move(services)), m_boxes(boxes), m_noFolders(std::make_unique<CDataFolders>("", "")) {}

// Both an unset function and a null answer lead to m_noFolders, so callers get a valid reference
// in either case. The function is asked on each call, so folders that become available later are
// picked up.
const CDataFolders& CTextStylesWindows::LibraryFolders() const {
    const CDataFolders* folders = m_services.folders ? m_services.folders() : nullptr;
    return folders != nullptr ? *folders : *m_noFolders;
}

bool CTextStylesWindows::RunStylesDialog(CTextStylesDlg& dialog) {
    CTextStylesWindow window(dialog, Parent());
    // The window lives on the stack, so run must not return before the dialog is finished. Any
    // answer other than 1 counts as Cancel.
    return m_services.run(window) == 1;
}

bool CTextStylesWindows::RunLibraryDialog(CTextStylesLibDialog& dialog) {
    CTextStylesLibWindow window(dialog, Parent());
    return m_services.run(window) == 1;
}

bool CTextStylesWindows::ChooseFont(tagETextStyle& style) {
    // A supplied chooser replaces the built-in dialog completely and works on the caller's style
    // directly.
    if (m_services.chooseFont)
        return m_services.chooseFont(style);
    CTextFontDlg chooser(style, Parent());
    if (chooser.exec() != QDialog::Accepted)
        return false;
    // Assigned only after OK, so this function writes nothing to the style when the chooser is
    // cancelled.
    style = chooser.ChosenStyle();
    return true;
}

bool CTextStylesWindows::AskStyleName(std::string& name) {
    // Makes the box open empty whatever the caller's string held; the old text is gone even if the
    // dialog is then cancelled.
    name.clear();
    CTextStylesNewDlg window(name, Parent());
    return m_services.run(window) == 1;
}

void CTextStylesWindows::ShowMessage(const std::string& text, EMessageIcon icon) {
    m_boxes.Show(text, std::string(GetString(kStrAppTitle)), icon);
}

bool CTextStylesWindows::AskYesNo(const std::string& text, const std::string& caption) {
    // The box answers with a button's number: 6 counts as Yes here, and any other answer as No.
    return m_boxes.Show(text, caption, EMessageIcon::Question, EMessageButtons::YesNo) == 6;
}

}  // namespace corv
