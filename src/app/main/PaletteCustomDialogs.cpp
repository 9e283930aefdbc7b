/*
 * Lets the user edit the custom values of three palette tools, one small dialog for each. All
 * three share one array of 16-bit values held by the caller, and each dialog touches only its own
 * slots, so the other tools' values survive. The runner picks the dialog by command, and the
 * dialog's data exchange writes the accepted numbers into the array.
 */
#include "app/main/PaletteCustomDialogs.h"

#include "app/shell/PaletteTable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace corv {

namespace {

// Custom values in the palette state's order.
constexpr std::size_t kRestCount = 0;
// These are positions in the shared array, so they must stay distinct and in step with whoever
// else reads it.
constexpr std::size_t kTimeNumerator = 1;
constexpr std::size_t kTimeDenominator = 2;
constexpr std::size_t kGroupDivisions = 3;
constexpr std::size_t kGroupValue = 4;

QSpinBox* MakeSpin(int minimum, int maximum) {
    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    return spin;
}

// Moves one 16-bit value through a spin control; nothing is stored when the transfer failed.
void Exchange(CDataExchange& exchange, QSpinBox* control, std::uint16_t& value, int minimum, int maximum) {
    // The exchange works on a 32-bit number, so the value is widened here and narrowed again only
    // after the range check; the limits passed in must therefore fit 16 bits.
    std::int32_t number = value;
    exchange.Number(control, number, minimum, maximum);
    if (exchange.IsSaving() && !exchange.Failed())
        value = static_cast<std::uint16_t>(number);
}

}  // namespace

CPalCustomRestDlg::CPalCustomRestDlg(TCustomToolValues& values, QWidget* parent)
    : CDialog(parent), m_values(values), m_count(MakeSpin(1, 127)) {
    setWindowTitle(QStringLiteral("Multiple-measure Rest"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Measure &Count:"), m_count);
    AddOkCancelRow(*layout);
}

void CPalCustomRestDlg::DoDataExchange(CDataExchange& exchange) {
    // The limits repeat those of the spin box, so the two must be changed together.
    Exchange(exchange, m_count, m_values[kRestCount], 1, 127);
}

CPalCustomTimeSignatureDlg::CPalCustomTimeSignatureDlg(TCustomToolValues& values, QWidget* parent)
    : CDialog(parent), m_values(values), m_numerator(MakeSpin(1, 64)), m_denominator(MakeSpin(1, 64)) {
    setWindowTitle(QStringLiteral("Time Signature"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Numerator:"), m_numerator);
    layout->addRow(QStringLiteral("&Denominator:"), m_denominator);
    AddOkCancelRow(*layout);
}

void CPalCustomTimeSignatureDlg::DoDataExchange(CDataExchange& exchange) {
    Exchange(exchange, m_numerator, m_values[kTimeNumerator], 1, 64);
    Exchange(exchange, m_denominator, m_values[kTimeDenominator], 1, 64);
}

CPalCustomRhytmicGroupDlg::CPalCustomRhytmicGroupDlg(TCustomToolValues& values, QWidget* parent)
    : CDialog(parent), m_values(values), m_divisions(MakeSpin(0, 999)), m_value(MakeSpin(0, 999)) {
    setWindowTitle(QStringLiteral("Rhythmic Groups"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_divisions);
    row->addWidget(new QLabel(QStringLiteral(":")));
    row->addWidget(m_value);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Divisions : &Value"), row);
    AddOkCancelRow(*layout);
}

void CPalCustomRhytmicGroupDlg::DoDataExchange(CDataExchange& exchange) {
    // Both are checked before either is kept, so a refused OK changes nothing.
    TCustomToolValues edited = m_values;
    // With 7 : 0 entered, the 7 passes and the 0 is refused; only the copy holds the 7, and it is
    // dropped.
    Exchange(exchange, m_divisions, edited[kGroupDivisions], 1, 64);
    Exchange(exchange, m_value, edited[kGroupValue], 1, 64);
    // When the controls are being filled the copy is simply discarded.
    if (exchange.IsSaving() && !exchange.Failed())
        m_values = edited;
}

// The dialog lives only for this call and writes through the reference, so the values are already
// up to date when true comes back.
bool RunPaletteCustomDialog(int command, TCustomToolValues& values, QWidget* parent) {
    switch (command) {
        case kToolMultiMeasureRest:
            return CPalCustomRestDlg(values, parent).DoModal() == 1;
        case kToolCustomTimeSignature:
            return CPalCustomTimeSignatureDlg(values, parent).DoModal() == 1;
        case kToolCustomRhythmicGroup:
            return CPalCustomRhytmicGroupDlg(values, parent).DoModal() == 1;
        default:
            return false;
    }
}

}  // namespace corv
