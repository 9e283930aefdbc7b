/*
 * Builds the new-score form and moves values between its controls and the model's settings, in
 * both directions through DoDataExchange. The system-type and page-setup handlers first save the
 * controls with UpdateData(true), then let the model act, then show the result with
 * UpdateData(false), so typed values survive the refill. The model decides which fields can be
 * edited; m_filling marks that the type list is being set by code rather than by the user.
 */
#include "app/main/CNewDocumentDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/main/CTempoDlg.h"
#include "app/shell/CNewEmfDlg.h"

namespace corv {
namespace {

// Ties a number field's caption and range to the settings member it edits, so that the constructor
// and DoDataExchange can loop over the same rows.
struct TValueRow {
    const char* caption;
    CNewEmfDlg::TRange range;
    std::int32_t NewScoreSettings::*field;
};
// Row i belongs to m_values[i]. That array has six entries, so a seventh row needs a larger array
// too.
const std::array<TValueRow, 6> kValueRows = {{
    {"Staves p&er System", CNewEmfDlg::kStavesPerSystem, &NewScoreSettings::stavesPerSystem},
    {"&Number of Systems", CNewEmfDlg::kSystemCount, &NewScoreSettings::systemCount},
    {"&Measures in System", CNewEmfDlg::kMeasuresInSystem, &NewScoreSettings::measuresInSystem},
    {"S&taff Spacing", CNewEmfDlg::kStaffSpacing, &NewScoreSettings::staffSpacing},
    {"S&ystem Spacing", CNewEmfDlg::kSystemSpacing, &NewScoreSettings::systemSpacing},
    {"&Line Spacing", CNewEmfDlg::kLineSpacing, &NewScoreSettings::lineSpacing},
}};

}  // namespace

CNewDocumentDialog::CNewDocumentDialog(CNewEmfDlg& model, TPageSetupRunner pageSetup, QWidget* parent)
    : CDialog(parent),
      m_model(model),
      m_pageSetup(std::move(pageSetup)),
      m_useTitle(new QCheckBox(QStringLiteral("&Title"))),
      m_title(new QLineEdit),
      m_useComposer(new QCheckBox(QStringLiteral("&Composer"))),
      m_composer(new QLineEdit),
      m_partName(new QLineEdit),
      m_typeLabel(new QLabel(QString::fromStdString(model.TypeLabel()))),
      m_type(new QComboBox),
      m_clefs(new QCheckBox(QStringLiteral("Insert Clef Signs &Automatically"))),
      m_pageSetupButton(new QPushButton(QStringLiteral("&Page Setup..."))),
      m_tempoButton(new QPushButton(QStringLiteral("Te&mpo..."))) {
    setWindowTitle(QString::fromStdString(model.WindowTitle()));
    m_title->setObjectName(QStringLiteral("title"));
    m_composer->setObjectName(QStringLiteral("composer"));
    m_partName->setObjectName(QStringLiteral("partName"));
    m_type->setObjectName(QStringLiteral("systemType"));
    m_pageSetupButton->setObjectName(QStringLiteral("pageSetup"));
    m_tempoButton->setObjectName(QStringLiteral("tempo"));
    // The list is filled before its signal is connected: adding the first item moves the current
    // index from -1 to 0, which would otherwise run OnSystemTypeChanged during construction.
    for (const std::string& text : model.ListTexts())
        m_type->addItem(QString::fromStdString(text));
    // QFormLayout sets no buddy for a label passed as a widget, so the label's access key is tied
    // to the list here.
    m_typeLabel->setBuddy(m_type);

    // The controls are created without a parent; placing them in the dialog's layout makes the
    // dialog their owner.
    auto* layout = new QFormLayout(this);
    layout->addRow(m_useTitle, m_title);
    layout->addRow(m_useComposer, m_composer);
    layout->addRow(QStringLiteral("Part name"), m_partName);
    layout->addRow(m_typeLabel, m_type);
    for (std::size_t i = 0; i < kValueRows.size(); ++i) {
        auto* spin = new QSpinBox;
        spin->setRange(kValueRows[i].range.minimum, kValueRows[i].range.maximum);
        // The object name is the caption without its ampersand: "Staves p&er System" gives "Staves
        // per System", so rewording a caption also renames the spin box.
        spin->setObjectName(QString::fromLatin1(kValueRows[i].caption).remove(QLatin1Char('&')));
        m_values[i] = spin;
        auto* label = new QLabel(QString::fromLatin1(kValueRows[i].caption));
        label->setBuddy(spin);
        layout->addRow(label, spin);
    }
    layout->addRow(m_clefs);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pageSetupButton);
    buttons->addWidget(m_tempoButton);
    layout->addRow(buttons);
    AddOkCancelRow(*layout);

    connect(m_type, &QComboBox::currentIndexChanged, this, &CNewDocumentDialog::OnSystemTypeChanged);
    connect(m_tempoButton, &QPushButton::clicked, this, &CNewDocumentDialog::OnTempo);
    connect(m_pageSetupButton, &QPushButton::clicked, this, &CNewDocumentDialog::OnPageSetup);
}

// The system type is not saved here, since the model learns of a new choice through
// OnSystemTypeChosen.
void CNewDocumentDialog::DoDataExchange(CDataExchange& exchange) {
    NewScoreSettings& settings = m_model.Settings();
    int useTitle = settings.useTitle ? 1 : 0;
    int useComposer = settings.useComposer ? 1 : 0;
    int clefs = settings.insertClefsAutomatically ? 1 : 0;
    exchange.Check(m_useTitle, useTitle);
    exchange.Text(m_title, settings.title);
    exchange.Check(m_useComposer, useComposer);
    exchange.Text(m_composer, settings.composer);
    exchange.Text(m_partName, settings.partName);
    for (std::size_t i = 0; i < kValueRows.size(); ++i)
        exchange.Number(m_values[i], settings.*kValueRows[i].field, kValueRows[i].range.minimum,
                        kValueRows[i].range.maximum);
    exchange.Check(m_clefs, clefs);
    if (exchange.IsSaving()) {
        // The flags pass through local ints and are stored only when no field failed, so a
        // rejected number leaves these three settings as they were.
        if (!exchange.Failed()) {
            settings.useTitle = useTitle != 0;
            settings.useComposer = useComposer != 0;
            settings.insertClefsAutomatically = clefs != 0;
        }
        return;
    }
    // setCurrentIndex emits currentIndexChanged when the index differs; without the guard the
    // handler would start a save in the middle of this refill.
    m_filling = true;
    m_type->setCurrentIndex(m_model.ListPosition());
    m_filling = false;
    UpdateEnabling();
}

// The number fields and the clef box follow one rule of the model; title, composer and tempo
// follow another. Page Setup depends only on whether a runner was supplied.
void CNewDocumentDialog::UpdateEnabling() {
    const bool custom = m_model.ValuesEditable();
    for (QSpinBox* spin : m_values)
        spin->setEnabled(custom);
    m_clefs->setEnabled(custom);
    const bool titles = m_model.TitlesEditable();
    m_useTitle->setEnabled(titles);
    m_title->setEnabled(titles);
    m_useComposer->setEnabled(titles);
    m_composer->setEnabled(titles);
    m_tempoButton->setEnabled(titles);
    m_pageSetupButton->setEnabled(static_cast<bool>(m_pageSetup));
}

void CNewDocumentDialog::OnSystemTypeChanged(int position) {
    if (m_filling)
        return;
    // The values typed so far are kept only when valid; the new type shows its own.
    if (!UpdateData(true)) {
        // The model has not been told of the new position, so the refill puts the list back on the
        // old type.
        UpdateData(false);
        return;
    }
    m_model.OnSystemTypeChosen(position);
    UpdateData(false);
}

void CNewDocumentDialog::OnTempo() {
    // The tempo dialog opens with its own first values, not the tempo chosen before.
    CTempoValues values;
    CTempoDlg tempo(values, this);
    // 1 is the accepted result; after a cancel `values` is dropped and the model's tempo stays.
    if (tempo.DoModal() == 1)
        m_model.SetTempo(values.beatUnit, values.dots, values.beatsPerMinute);
}

void CNewDocumentDialog::OnPageSetup() {
    // Typed values must reach the model before the refill below overwrites the controls, so an
    // invalid field keeps the page setup from opening.
    if (!m_pageSetup || !UpdateData(true))
        return;
    m_model.RunPageSetup(m_pageSetup);
    UpdateData(false);
}

void CNewDocumentDialog::accept() {
    // Invalid input keeps the dialog open. OnOk runs after the save, so the model already holds
    // the typed values.
    if (!UpdateData(true))
        return;
    m_model.OnOk();
    QDialog::accept();
}

}  // namespace corv
