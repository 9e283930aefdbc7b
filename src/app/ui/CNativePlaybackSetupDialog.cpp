/*
 * Builds the setup dialog's widgets and keeps them in step with the list model. A button press
 * changes the model or the player's windows, then the list is filled again and the buttons are set
 * from the model's state; selecting a row goes the other way, into the model. The stored list is
 * read once, at construction, and the storing service is handed to the model only by Apply and OK.
 * While the dialog is alive it is registered as the open setup dialog.
 */
#include "app/ui/CNativePlaybackSetupDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "base/StringTable.h"
#include "playback/CNativeSoundsPlayer.h"

namespace corv {

namespace {
// The view need not end in a zero byte, so its length goes along with the pointer.
QString TableText(int id) {
    const std::string_view text = GetString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

// The model must read through m_services, because the parameter has been moved from by then. This
// relies on m_services being declared before m_model.
CNativePlaybackSetupDialog::CNativePlaybackSetupDialog(TServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_model(m_services.readList ? m_services.readList() : "") {
    setWindowTitle(QStringLiteral("VST Playback Setup"));
    auto* layout = new QGridLayout(this);
    m_list = new QListWidget;
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_list, 0, 0, 8, 1);
    const std::pair<EControl, const char*> buttons[] = {{kAdd, "&Add..."},
                                                        {kChange, "&Change..."},
                                                        {kMoveUp, "Move &Up"},
                                                        {kMoveDown, "Move &Down"},
                                                        {kRemove, "&Remove"},
                                                        {kApply, "A&pply"},
                                                        {kEditor, "Show &Editor"},
                                                        {kParameters, "Show Pa&rameters"},
                                                        {kDefaultPlugins, "De&fault Plugins"},
                                                        {kOk, "OK"},
                                                        {kCancel, "Cancel"}};
    // Nine of the eleven buttons go into column 1, rows 0 to 8. The check box has row 9 and OK and
    // Cancel row 10, so another button here means moving those down.
    int row = 0;
    for (const auto& [control, text] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(text));
        m_buttons[control] = button;
        if (control == kOk || control == kCancel)
            continue;
        layout->addWidget(button, row++, 1);
        // The id is copied into the handler, since the loop's variables are gone when the button
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, id = control] { Press(id); });
    }
    m_modWheel = new QCheckBox(QStringLiteral("Use &Mod Wheel Controller for Velocity"));
    layout->addWidget(m_modWheel, 9, 0, 1, 2);
    auto* okCancel = new QHBoxLayout;
    okCancel->addStretch();
    okCancel->addWidget(m_buttons[kOk]);
    okCancel->addWidget(m_buttons[kCancel]);
    layout->addLayout(okCancel, 10, 0, 1, 2);
    m_buttons[kOk]->setDefault(true);
    // accept is virtual, so this reaches the override below, which can refuse to close.
    connect(m_buttons[kOk], &QPushButton::clicked, this, &QDialog::accept);
    connect(m_buttons[kCancel], &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int selected) {
        m_model.Select(selected);
        RefreshButtons();
    });
    // The buttons must be in the map by now, because filling the list also sets their states.
    FillList();
    SetOpenVstSetupDialog(this);
}

CNativePlaybackSetupDialog::~CNativePlaybackSetupDialog() {
    // Another dialog may have registered itself since; its entry must stay.
    if (OpenVstSetupDialog() == this)
        SetOpenVstSetupDialog(nullptr);
}

void CNativePlaybackSetupDialog::SetOption(int option) {
    m_modWheel->setChecked(option == 1);
}

int CNativePlaybackSetupDialog::Option() const {
    return m_modWheel->isChecked() ? 1 : 0;
}

void CNativePlaybackSetupDialog::FillList() {
    // Clearing and adding rows moves the current row. Unblocked, those signals would overwrite the
    // model's selection before it is restored below. RefreshButtons is called by hand for the same
    // reason.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const std::string& entry : m_model.Entries())
        m_list->addItem(QString::fromStdString(entry));
    m_list->setCurrentRow(m_model.Selection());
    RefreshButtons();
}

void CNativePlaybackSetupDialog::RefreshButtons() {
    const TVstSetupButtons state = m_model.Buttons(CurrentNativeSoundsPlayer());
    m_buttons[kChange]->setEnabled(state.change);
    m_buttons[kRemove]->setEnabled(state.remove);
    m_buttons[kMoveUp]->setEnabled(state.moveUp);
    m_buttons[kMoveDown]->setEnabled(state.moveDown);
    m_buttons[kApply]->setEnabled(state.apply);
    m_buttons[kEditor]->setEnabled(state.showEditor);
    m_buttons[kParameters]->setEnabled(state.showParameters);
    // The captions come as string table ids and replace the texts given in the constructor.
    m_buttons[kEditor]->setText(TableText(state.editorCaption));
    m_buttons[kParameters]->setText(TableText(state.parametersCaption));
}

// Carries out one button, then shows the result by filling the list again, even when the file
// choice was cancelled. The selection is read before the model changes.
void CNativePlaybackSetupDialog::Press(EControl control) {
    CNativeSoundsPlayer* player = CurrentNativeSoundsPlayer();
    const int selected = m_model.Selection();
    switch (control) {
        case kAdd:
        case kChange:
            // A missing service counts as Cancel: the model stays as it is.
            if (const std::optional<std::string> path =
                    m_services.choosePlugin ? m_services.choosePlugin() : std::nullopt) {
                control == kAdd ? m_model.Add(*path) : m_model.Change(*path);
            }
            break;
        case kMoveUp:
            m_model.MoveUp();
            break;
        case kMoveDown:
            m_model.MoveDown();
            break;
        case kRemove:
            m_model.Remove();
            break;
        case kApply:
            m_model.Apply(m_services.storeList, player);
            break;
        case kEditor:
            // The row number serves as the player's plug-in index, so both a player and a selected
            // row are needed.
            if (player && selected >= 0)
                player->IsEditorVisible(selected) ? player->HideEditor(selected) : player->ShowEditor(selected);
            break;
        case kParameters:
            if (player && selected >= 0) {
                player->AreParametersVisible(selected) ? player->HideParameters(selected)
                                                       : player->ShowParameters(selected);
            }
            break;
        case kDefaultPlugins:
            m_model.DefaultPlugins();
            break;
        // OK and Cancel have their own connections; a control without a case changes nothing.
        default:
            return;
    }
    FillList();
}

// Closes only if the model reports success. Otherwise the dialog stays open and shows the model's
// present list.
void CNativePlaybackSetupDialog::accept() {
    if (m_model.Ok(m_services.storeList, CurrentNativeSoundsPlayer()))
        QDialog::accept();
    else
        FillList();
}

}  // namespace corv
