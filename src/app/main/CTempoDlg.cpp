#include "app/main/CTempoDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <iterator>

namespace corv {

namespace {

struct TBeatUnit {
    int code;  // note-value code
    const char* name;
};
constexpr std::array<TBeatUnit, 5> kBeatUnits = {{
    {2, "Whole"},
    {3, "Half"},
    {4, "Quarter"},
    {5, "Eighth"},
    {6, "Sixteenth"},
}};
constexpr int kQuarterIndex = 2;

}  // namespace

CTempoDlg::CTempoDlg(int& beatUnit, bool& dotted, int& beatsPerMinute, QWidget* parent)
    : CDialog(parent),
      m_beatUnit(beatUnit),
      m_dotted(dotted),
      m_beatsPerMinute(beatsPerMinute),
      m_unit(new QComboBox),
      m_dot(new QCheckBox(QStringLiteral("&Dotted"))),
      m_rate(new QSpinBox) {
    setWindowTitle(QStringLiteral("Tempo"));
    for (const TBeatUnit& unit : kBeatUnits)
        m_unit->addItem(QString::fromLatin1(unit.name));
    m_rate->setRange(1, 1000);  // OK refuses what lies outside the tempo range
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Beat:"), m_unit);
    layout->addRow(QString(), m_dot);
    layout->addRow(QStringLiteral("Beats per &minute:"), m_rate);
    AddOkCancelRow(*layout);
}

void CTempoDlg::DoDataExchange(CDataExchange& exchange) {
    const auto found = std::find_if(kBeatUnits.begin(), kBeatUnits.end(),
                                    [this](const TBeatUnit& unit) { return unit.code == m_beatUnit; });
    int index = found != kBeatUnits.end() ? static_cast<int>(std::distance(kBeatUnits.begin(), found)) : kQuarterIndex;
    exchange.Index(m_unit, index);
    int dotted = m_dotted ? 1 : 0;
    exchange.Check(m_dot, dotted);
    std::int32_t rate = m_beatsPerMinute;
    exchange.Number(m_rate, rate, kMinBeatsPerMinute, kMaxBeatsPerMinute);
    if (exchange.IsSaving() && !exchange.Failed()) {
        m_beatUnit =
            kBeatUnits[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(kBeatUnits.size()) - 1))].code;
        m_dotted = dotted != 0;
        m_beatsPerMinute = rate;
    }
}

}  // namespace corv
