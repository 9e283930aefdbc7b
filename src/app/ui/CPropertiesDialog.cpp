/*
 * Builds the preferences window from Qt widgets and adapts them to the two interfaces through
 * which CDialogPropertiesManager works. Control runs both ways: widget signals call the manager,
 * and the manager reads and writes widgets by control id, or shows them by the handle CreateWindow
 * returned. Construction order matters: the fixed controls come first, then the manager, then its
 * initialisation, and last the button row, which is placed below whatever exists by then. Enter,
 * Escape and the buttons go to the manager as well, so the window closes through EndDialog and not
 * by Qt's own accept or reject.
 */
#include "app/ui/CPropertiesDialog.h"

#include "app/shell/ShellStrings.h"
#include "app/ui/CCVColorDlg.h"
#include "base/StringTable.h"
#include "properties/TLogFont.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {
namespace {

using Manager = CDialogPropertiesManager;

constexpr int kMargin = 7;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 26;
// The autosave rule's buttons change which counts are enabled.
constexpr int kAutosaveFirstId = CDPMExceptionalBehavior::kRuleFirstId;
// Inclusive: the rule's buttons take four consecutive ids starting at kRuleFirstId.
constexpr int kAutosaveLastId = CDPMExceptionalBehavior::kRuleFirstId + 3;

// A label that can also paint a value display: a filled bar or a framed colour.
class CDisplayLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A display without text keeps the label's present text. The colours are only stored here and
    // used at the next paint.
    void SetDisplay(const TValueDisplay& display) {
        m_display = display;
        if (display.hasText)
            setText(QString::fromStdString(display.text));
        // A change of colour alone would not make QLabel repaint, so the repaint is requested here
        // in any case.
        update();
    }

protected:
    // A plain fill is a background with the label's text drawn over it by QLabel. A framed colour
    // covers the whole label and replaces the text.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        if (m_display.fill)
            painter.fillRect(rect(), ColourFromColourRef(m_display.fillColour));
        if (m_display.framedColour) {
            painter.fillRect(rect(), ColourFromColourRef(m_display.colour));
            painter.setPen(Qt::black);
            // An outline one pixel wide reaches one pixel beyond the rectangle's size, hence the
            // -1: for a label of 100 by 20 the frame covers columns 0 to 99 and rows 0 to 19.
            // Without it the right and bottom edges would be cut off.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        // QLabel's paintEvent opens its own painter on this widget, and Qt allows one active
        // painter per device, so this one must end first.
        painter.end();
        if (!m_display.framedColour)
            QLabel::paintEvent(event);
    }

private:
    TValueDisplay m_display;
};

// The banner above the page: the selected category's caption, white on navy in a black frame.
class CBanner : public QWidget {
public:
    // The text is a function asked at every paint, so a new category needs just an update() of the
    // banner, not a new string.
    CBanner(QWidget* parent, std::function<std::string()> text) : QWidget(parent), m_text(std::move(text)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 128));
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.drawText(QRect(9, 8, width() - 10, height() - 8), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(m_text()));
    }

private:
    std::function<std::string()> m_text;
};

// An up-down control: two arrows that ask the dialog to move its position by one.
class CUpDown : public QWidget {
public:
    // The arrows do not change m_position themselves. They report +1 or -1, and the position
    // changes when SetPosition is called.
    CUpDown(QWidget* parent, int minimum, int maximum, std::function<void(int)> step)
        : QWidget(parent), m_minimum(minimum), m_maximum(maximum) {
        m_up = new QToolButton(this);
        m_up->setArrowType(Qt::UpArrow);
        m_down = new QToolButton(this);
        m_down->setArrowType(Qt::DownArrow);
        QObject::connect(m_up, &QToolButton::clicked, this, [step] { step(1); });
        QObject::connect(m_down, &QToolButton::clicked, this, [step] { step(-1); });
    }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    int Position() const { return m_position; }
    // Positions outside the range are pulled to its nearer end: with a range of 1 to 60, 75
    // becomes 60. std::clamp needs the minimum to be no greater than the maximum.
    void SetPosition(int position) { m_position = std::clamp(position, m_minimum, m_maximum); }
    QToolButton* Up() const { return m_up; }

protected:
    void resizeEvent(QResizeEvent*) override {
        m_up->setGeometry(0, 0, width(), height() / 2);
        // The lower arrow takes the remainder, so an odd height leaves no gap: 25 pixels give 12
        // above and 13 below.
        m_down->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }

private:
    int m_minimum;
    int m_maximum;
    int m_position = 0;
    QToolButton* m_up;
    QToolButton* m_down;
};

}  // namespace

// The set, the settings store and the flags pass straight to the manager, which also receives this
// dialog twice, once as its controls and once as its services.
CPropertiesDialog::CPropertiesDialog(CPropertySet& set, ISettingsStore* settings, bool reloadDefaults,
                                     int initialCaptionId, TPreferencesDialogHooks hooks, QWidget* parent)
    : QDialog(parent), m_hooks(std::move(hooks)) {
    setFont(QApplication::font());  // every control takes the desktop's UI font
    CreateFixedControls();
    m_manager =
        std::make_unique<CDialogPropertiesManager>(set, *this, *this, settings, reloadDefaults, initialCaptionId);
    setWindowTitle(QString::fromStdString(m_manager->Title()));
    // The page's origin, derived from the fixed controls: 7 + 160 + 23 - 7 = 183 across and 7 + 30
    // + 15 - 7 = 45 down. Moving the list or the banner moves the page along with it.
    const int originX = m_categories->x() + m_categories->width() + 23 - kMargin;
    const int originY = m_banner->y() + m_banner->height() + 15 - kMargin;
    m_manager->OnInitDialog(originX, originY);
    // Connected after OnInitDialog, so row changes made while the list is being filled do not
    // reach OnCategoryChanged.
    QObject::connect(m_categories, &QListWidget::currentRowChanged, this, [this] {
        m_manager->OnCategoryChanged();
        m_banner->update();
    });
    PlaceButtons();
}

CPropertiesDialog::~CPropertiesDialog() {
    m_manager.reset();  // destroys the created windows while the dialog still stands
}

// Runs before the manager exists. The callbacks therefore read m_manager when they are called, not
// when they are connected.
void CPropertiesDialog::CreateFixedControls() {
    m_categories = new QListWidget(this);
    m_categories->setGeometry(kMargin, kMargin, kCategoryListWidth, 380);
    m_fixed[Manager::kIdCategoryList] = m_categories;
    // The empty string covers a paint while there is no manager, before the constructor makes it
    // or after the destructor has reset it.
    m_banner = new CBanner(this, [this] { return m_manager ? m_manager->BannerText() : std::string(); });
    m_banner->setGeometry(kMargin + kCategoryListWidth + 16, kMargin, 520, kBannerHeight);
    m_fixed[Manager::kIdBanner] = m_banner;
    const struct {
        int id;
        const char* text;
    } buttons[] = {{Manager::kIdOk, "OK"},
                   {Manager::kIdCancel, "Cancel"},
                   {Manager::kIdApply, "Apply"},
                   {Manager::kIdRestoreDefault, "Restore default"}};
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(entry.text), this);
        // Push buttons in a QDialog are auto-default, so Enter would press the one with focus.
        // Turning that off keeps Enter on OK.
        button->setAutoDefault(false);
        button->setDefault(entry.id == Manager::kIdOk);
        const int id = entry.id;
        QObject::connect(button, &QPushButton::clicked, this, [this, id] { m_manager->OnButton(id); });
        m_fixed[id] = button;
    }
}

// Hidden windows are measured as well, so the size fits the largest page and does not change with
// the category.
void CPropertiesDialog::PlaceButtons() {
    int right = m_banner->geometry().right();
    int bottom = m_categories->geometry().bottom();
    for (QWidget* widget : m_created)
        if (widget != nullptr) {
            right = std::max(right, widget->geometry().right());
            bottom = std::max(bottom, widget->geometry().bottom());
        }
    const int top = bottom + 2 * kMargin;
    // Right-aligns four buttons with three gaps. If no page reaches past the banner or the list,
    // right is 702 and bottom 386, so top is 400, the buttons start at x = 241, 358, 475 and 592,
    // and the dialog becomes 710 by 433.
    int x = right - 4 * (kButtonWidth + kMargin) + kMargin;
    for (const int id : {Manager::kIdOk, Manager::kIdCancel, Manager::kIdApply, Manager::kIdRestoreDefault}) {
        m_fixed[id]->setGeometry(x, top, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kMargin;
    }
    setFixedSize(right + kMargin + 1, top + kButtonHeight + kMargin);
}

// Makes one widget from its description and returns its handle, which is its index in m_created.
// The widget starts hidden until ShowWindow is called with that handle; the other methods find it
// by control id.
int CPropertiesDialog::CreateWindow(const TDialogWindow& window) {
    QWidget* widget = nullptr;
    const QString text = QString::fromStdString(window.text);
    const int id = window.id;
    switch (window.kind) {
        case EDialogWindowKind::GroupBox:
            widget = new QGroupBox(text, this);
            break;
        case EDialogWindowKind::Static:
            widget = new CDisplayLabel(text, this);
            static_cast<QLabel*>(widget)->setWordWrap(true);
            break;
        case EDialogWindowKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, this, [this, id] { m_manager->OnButton(id); });
            widget = button;
            break;
        }
        case EDialogWindowKind::CheckBox: {
            auto* box = new QCheckBox(text, this);
            // clicked fires for the user and for Click(), but not for setChecked, so the manager
            // can set a box through SetCheck without being called back.
            QObject::connect(box, &QCheckBox::clicked, this, [this, id] { m_manager->OnButton(id); });
            widget = box;
            break;
        }
        case EDialogWindowKind::RadioButton: {
            auto* radio = new QRadioButton(text, this);
            // Buttons are exclusive within the run that starts at a group's first button.
            QButtonGroup* group = nullptr;
            // All radio buttons share the dialog as parent, so without explicit groups Qt would
            // make them one exclusive set. A button that starts no group joins the group of the
            // latest radio button created before it: with A (starts), B, C (starts), D, B joins A
            // and D joins C. Creation order therefore decides the grouping.
            if (!window.startsGroup)
                for (auto it = m_created.rbegin(); it != m_created.rend() && group == nullptr; ++it)
                    if (auto* previous = qobject_cast<QRadioButton*>(*it))
                        group = previous->group();
            if (group == nullptr)
                group = new QButtonGroup(radio);
            group->addButton(radio);
            QObject::connect(radio, &QRadioButton::clicked, this, [this, id] {
                m_manager->OnButton(id);
                // OnButton comes first, so the manager has handled the click before it is told
                // that the autosave controls changed.
                if (id >= kAutosaveFirstId && id <= kAutosaveLastId)
                    m_manager->OnSpecialControlChanged();
            });
            widget = radio;
            break;
        }
        case EDialogWindowKind::Edit:
            widget = new QLineEdit(this);
            break;
        case EDialogWindowKind::Spin:
            widget = new CUpDown(this, window.rangeMinimum, window.rangeMaximum,
                                 [this, id](int delta) { m_manager->OnSpinDelta(id, delta); });
            break;
        case EDialogWindowKind::ComboBox: {
            auto* combo = new QComboBox(this);
            QStringList entries;
            for (const std::string& entry : window.entries)
                entries << QString::fromStdString(entry);
            // Selection indexes refer to the list as shown, so for a sorted box they do not follow
            // the order of window.entries.
            if (window.sorted)
                entries.sort();
            combo->addItems(entries);
            // Filling an empty combo box selects its first entry. Clearing that leaves the box
            // blank until a value is set.
            combo->setCurrentIndex(-1);
            if (id == CDPMExceptionalBehavior::kUnitsId)
                QObject::connect(combo, &QComboBox::activated, this, [this] { m_manager->OnSpecialControlChanged(); });
            widget = combo;
            break;
        }
        case EDialogWindowKind::Slider: {
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setRange(window.rangeMinimum, window.rangeMaximum);
            slider->setTickPosition(QSlider::NoTicks);
            // Unlike clicked and activated, valueChanged also fires when SetPosition changes the
            // value, so the label follows values set by the program.
            QObject::connect(slider, &QSlider::valueChanged, this, [this, id] { m_manager->UpdateSliderLabel(id); });
            widget = slider;
            break;
        }
    }
    int height = window.rect.bottom - window.rect.top;
    // For example, a declared height of 120 with a size hint of 26 gives 26, while a declared 20
    // stays 20.
    if (window.kind == EDialogWindowKind::ComboBox)
        height = std::min(height, widget->sizeHint().height());  // the declared height includes the open list
    // The rectangle is used as pixels in the dialog's coordinates. An empty or inverted one still
    // gives a widget of at least one pixel each way.
    widget->setGeometry(window.rect.left, window.rect.top, std::max(1, window.rect.right - window.rect.left),
                        std::max(1, height));
    widget->hide();
    m_created.push_back(widget);
    m_byId.emplace(id, widget);
    return static_cast<int>(m_created.size()) - 1;
}

// A handle outside the present range is ignored, so a negative one can stand for no window.
void CPropertiesDialog::ShowWindow(int handle, bool show) {
    if (handle >= 0 && handle < static_cast<int>(m_created.size()) && m_created[static_cast<std::size_t>(handle)])
        m_created[static_cast<std::size_t>(handle)]->setVisible(show);
}

// The fixed controls stay. Handles given out earlier become invalid, and the next CreateWindow
// starts again at 0.
void CPropertiesDialog::DestroyWindows() {
    for (QWidget* widget : m_created)
        delete widget;
    m_created.clear();
    m_byId.clear();
}

// Fixed controls are searched first, so a created window with the same id as one of them cannot be
// reached through this method.
QWidget* CPropertiesDialog::Control(int id) const {
    if (const auto fixed = m_fixed.find(id); fixed != m_fixed.end())
        return fixed->second;
    const auto created = m_byId.find(id);
    return created == m_byId.end() ? nullptr : created->second;
}

// Emits clicked and so runs the manager's handler, which SetCheck does not. A disabled button
// ignores it.
void CPropertiesDialog::Click(int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id)))
        button->click();
}

bool CPropertiesDialog::HasControl(int id) const {
    return Control(id) != nullptr;
}

// A combo box gives its current entry's text, which is empty when nothing is selected. An unknown
// id also gives an empty string.
std::string CPropertiesDialog::GetText(int id) const {
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText().toStdString();
    return {};
}

// Combo boxes are left alone here; their choice is changed through SetSelection.
void CPropertiesDialog::SetText(int id, const std::string& text) {
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(QString::fromStdString(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(QString::fromStdString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(QString::fromStdString(text));
}

bool CPropertiesDialog::GetCheck(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button != nullptr && button->isCheckable() && button->isChecked();
}

// Ids that are unknown or belong to a button that cannot be checked are ignored.
void CPropertiesDialog::SetCheck(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    if (button == nullptr || !button->isCheckable())
        return;
    // An exclusive group refuses to clear its checked button directly.
    QButtonGroup* group = button->group();
    const bool exclusive = group != nullptr && group->exclusive();
    // Exclusivity is lifted only for the moment of clearing. Once it is back the group may have no
    // checked button, and the next click again checks exactly one.
    if (exclusive && !checked)
        group->setExclusive(false);
    button->setChecked(checked);
    if (exclusive && !checked)
        group->setExclusive(true);
}

// -1 means no selection, and also an unknown id or a control without a selection.
int CPropertiesDialog::GetSelection(int id) const {
    QWidget* widget = Control(id);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(widget))
        return list->currentRow();
    return -1;
}

// A combo index out of range clears the selection: with 3 entries, 3 becomes -1. Changing the
// category list's row emits currentRowChanged, so once the constructor has connected it this also
// switches the page, as a click would.
void CPropertiesDialog::SetSelection(int id, int index) {
    QWidget* widget = Control(id);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    else if (auto* list = qobject_cast<QListWidget*>(widget))
        list->setCurrentRow(index);
}

std::vector<std::string> CPropertiesDialog::GetEntries(int id) const {
    std::vector<std::string> entries;
    QWidget* widget = Control(id);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        for (int i = 0; i < combo->count(); ++i)
            entries.push_back(combo->itemText(i).toStdString());
    else if (auto* list = qobject_cast<QListWidget*>(widget))
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(list->item(i)->text().toStdString());
    return entries;
}

void CPropertiesDialog::AddEntry(int id, const std::string& text) {
    QWidget* widget = Control(id);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->addItem(QString::fromStdString(text));
    else if (auto* list = qobject_cast<QListWidget*>(widget))
        list->addItem(QString::fromStdString(text));
}

int CPropertiesDialog::GetPosition(int id) const {
    QWidget* widget = Control(id);
    if (auto* slider = qobject_cast<QSlider*>(widget))
        return slider->value();
    // CUpDown has no Q_OBJECT macro, which qobject_cast requires, so it is recognised by
    // dynamic_cast.
    if (auto* upDown = dynamic_cast<CUpDown*>(widget))
        return upDown->Position();
    return 0;
}

// Both kinds of control hold the value within their range, so GetPosition may return something
// other than what was set.
void CPropertiesDialog::SetPosition(int id, int position) {
    QWidget* widget = Control(id);
    if (auto* slider = qobject_cast<QSlider*>(widget))
        slider->setValue(position);
    else if (auto* upDown = dynamic_cast<CUpDown*>(widget))
        upDown->SetPosition(position);
}

// For any other control or an unknown id the two arguments stay unchanged, so the caller should
// give them values first.
void CPropertiesDialog::GetRange(int id, int& minimum, int& maximum) const {
    QWidget* widget = Control(id);
    if (auto* upDown = dynamic_cast<CUpDown*>(widget)) {
        minimum = upDown->Minimum();
        maximum = upDown->Maximum();
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        minimum = slider->minimum();
        maximum = slider->maximum();
    }
}

void CPropertiesDialog::Enable(int id, bool enable) {
    if (QWidget* widget = Control(id))
        widget->setEnabled(enable);
}

bool CPropertiesDialog::IsEnabled(int id) const {
    QWidget* widget = Control(id);
    return widget != nullptr && widget->isEnabled();
}

void CPropertiesDialog::SetFocus(int id) {
    QWidget* widget = Control(id);
    if (widget == nullptr)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    // Selecting the whole text lets the next keystroke replace it.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
}

void CPropertiesDialog::PaintValueDisplay(int id, const TValueDisplay& display) {
    if (auto* label = dynamic_cast<CDisplayLabel*>(Control(id)))
        label->SetDisplay(display);
}

void CPropertiesDialog::ShowNumberError(bool integer) {
    if (m_hooks.showMessage)
        m_hooks.showMessage(std::string(GetString(integer ? kStrEnterInteger : kStrEnterNumber)));
}

// The record serves as the dialog's initial choice and is written only after OK, so cancelling
// leaves it untouched.
bool CPropertiesDialog::ChooseFont(TLogFont& font) {
    QFont initial(QString::fromUtf8(font.Face().data(), static_cast<int>(font.Face().size())));
    // Only the size of the height counts here, not its sign. A height of 0 or a weight of 0 keeps
    // Qt's default.
    if (font.height != 0)
        initial.setPixelSize(std::abs(font.height));
    if (font.weight > 0)
        initial.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    initial.setItalic(font.italic != 0);
    initial.setUnderline(font.underline != 0);
    initial.setStrikeOut(font.strikeOut != 0);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, this);
    if (!ok)
        return false;
    font.SetFace(chosen.family().toStdString());
    // pixelSize() is -1 for a font given in points, so the size is then converted at 96 dots per
    // inch: 12 points give 12 * 96 / 72 = 16 pixels, stored as -16.
    const int pixels =
        chosen.pixelSize() > 0 ? chosen.pixelSize() : static_cast<int>(std::lround(chosen.pointSizeF() * 96.0 / 72.0));
    font.height = -pixels;  // a character height, as the font record keeps it
    font.weight = chosen.weight();
    font.italic = chosen.italic() ? 1 : 0;
    font.underline = chosen.underline() ? 1 : 0;
    font.strikeOut = chosen.strikeOut() ? 1 : 0;
    return true;
}

bool CPropertiesDialog::ChooseColour(std::uint32_t& colour) {
    return CCVColorDlg::Choose(colour, this);
}

// Without a hook the result is the same as when no printer was chosen.
std::optional<std::string> CPropertiesDialog::ChoosePdfPrinter() {
    return m_hooks.choosePdfPrinter ? m_hooks.choosePdfPrinter() : std::nullopt;
}

std::optional<std::string> CPropertiesDialog::ChoosePlugInFile(const std::string& current) {
    // The plug-in host loads shared libraries.
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(current),
                                                      QStringLiteral("VST Plugins (*.so);;All Files (*)"));
    // The file dialog returns an empty path on cancel, which is passed on as no choice.
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

void CPropertiesDialog::SendCommand(int commandId) {
    if (m_hooks.sendCommand)
        m_hooks.sendCommand(commandId);
}

void CPropertiesDialog::AfterApply() {
    if (m_hooks.afterApply)
        m_hooks.afterApply();
}

void CPropertiesDialog::EndDialog(int result) {
    // Calls QDialog::done directly because accept and reject are overridden to ask the manager,
    // and going through them would call OnButton again.
    QDialog::done(result == Manager::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

// The dialog stays open unless the manager answers with EndDialog, so the manager decides whether
// the dialog may close.
void CPropertiesDialog::accept() {
    m_manager->OnButton(Manager::kIdOk);
}

// Qt calls this for Escape and for the window's close button, so both take the same path as
// Cancel.
void CPropertiesDialog::reject() {
    m_manager->OnButton(Manager::kIdCancel);
}

// The hooks are copied into each dialog, so one runner can serve several runs. Qt's result is
// turned back into the id of OK or Cancel.
int CPreferencesDialogRunner::RunPreferences(CPropertySet& set, ISettingsStore* settings, bool reloadDefaults,
                                             int initialCaptionId) {
    CPropertiesDialog dialog(set, settings, reloadDefaults, initialCaptionId, m_hooks, m_parent);
    return dialog.exec() == QDialog::Accepted ? Manager::kIdOk : Manager::kIdCancel;
}

}  // namespace corv
