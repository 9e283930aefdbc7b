/*
 * Holds the choices for a new score or a new part: a system type picked from a list, the staff and
 * spacing numbers that follow from it, and the page setup. DoModal and RunForPartInsert set the
 * mode, let InitDialog fill everything, then hand the dialog to a window callback. A listed type
 * takes its numbers from the template table through ApplySystemType, while the custom type takes
 * them from the application's settings. OnOk settles the result, and for the custom type writes
 * the numbers back into the layout and the settings.
 */
#include "app/shell/CNewEmfDlg.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "model/NewPartSettings.h"
#include "properties/IPropertiesOwner.h"

namespace corv {
namespace {

// The list as the dialog's resources give it: a five-character prefix, '+' first for the types a part can be
// added with, then the name shown.
constexpr std::array<std::string_view, CNewEmfDlg::kTypeCount> kTypeResources = {
    "+00  Solo / Part",    "+01  Piano",  "-02  Vocal, Piano",  "-03  Solo, Piano", "-04  TAB only",
    "-05  Guitar and TAB", "-06  SA, TB", "-07  SA, TB, Piano", "-08  S, A, T, B",  "-09  S, A, T, B, Piano",
    "+10  Duet",           "+11  Organ",  "-12  Quartet",       "-13  Quintet",     "-14  Small Orchestra",
    "-15  Orchestra",      "+16  Drum",   "-17  Custom",
};
// "+01  Piano" loses "+01  " and shows as "Piano"; an entry with another prefix length would be
// cut wrongly.
constexpr std::size_t kPrefixLength = 5;
// Part-insert mode offers the insertable types among the first eight only.
constexpr int kInsertableWithin = 8;

static_assert(CNewEmfDlg::kCustomType == TNewPartSettings::kCustomSystemType,
              "the dialog's custom type is the builder's");

// The six remembered values of the custom type with the defaults of a first start.
struct TCustomSetting {
    std::int32_t id;
    std::int32_t fallback;
    std::int32_t NewScoreSettings::*field;
};
// Loading and storing both walk this table, so a further remembered value needs just one more row.
constexpr std::array<TCustomSetting, 6> kCustomSettings = {{
    {CNewEmfDlg::kSettingStavesPerSystem, 2, &NewScoreSettings::stavesPerSystem},
    {CNewEmfDlg::kSettingSystemCount, 3, &NewScoreSettings::systemCount},
    {CNewEmfDlg::kSettingMeasuresInSystem, 4, &NewScoreSettings::measuresInSystem},
    {CNewEmfDlg::kSettingStaffSpacing, 317, &NewScoreSettings::staffSpacing},
    {CNewEmfDlg::kSettingSystemSpacing, 400, &NewScoreSettings::systemSpacing},
    {CNewEmfDlg::kSettingLineSpacing, 50, &NewScoreSettings::lineSpacing},
}};

}  // namespace

std::string CNewEmfDlg::TypeName(int type) {
    if (type < 0 || type >= kTypeCount)
        return {};
    return std::string(kTypeResources[static_cast<std::size_t>(type)].substr(kPrefixLength));
}

bool CNewEmfDlg::IsInsertable(int type) {
    return type >= 0 && type < kTypeCount && kTypeResources[static_cast<std::size_t>(type)][0] == '+';
}

CNewEmfDlg::CNewEmfDlg(CSystemTemplateTable table, IPropertiesOwner* app, std::int32_t paperKind,
                       std::int32_t orientation)
    : m_table(std::move(table)),
      m_app(app),
      m_choice{NewScoreSettings(), TSystemTemplateLayout{}, CPageTemplate(),
               CPageTemplateList(paperKind, orientation)} {
    m_choice.pageLayout.SetDefaults();
    m_choice.pageLayout.SetPaper(kPaperUnset, kPortrait);
}

int CNewEmfDlg::DoModal(const TWindowRunner& window) {
    // Set before InitDialog, which filters the list and picks the starting type by it.
    m_newDocument = true;
    InitDialog();
    return window(*this);
}

int CNewEmfDlg::RunForPartInsert(const std::string& scoreTitle, const std::string& scoreComposer,
                                 const TWindowRunner& window) {
    m_newDocument = false;
    // Kept in members because InitDialog, not this method, puts them into the settings.
    m_scoreTitle = scoreTitle;
    m_scoreComposer = scoreComposer;
    InitDialog();
    return window(*this);
}

std::int32_t CNewEmfDlg::GetSetting(std::int32_t id, std::int32_t fallback) const {
    // The fallback counts only without an owner; with one, its answer is taken as it is.
    return m_app ? m_app->GetSettingInt(id) : fallback;
}

void CNewEmfDlg::SetSetting(std::int32_t id, std::int32_t value) {
    if (m_app)
        m_app->SetSettingInt(id, value);
}

void CNewEmfDlg::LoadCustomValues() {
    // `.*` binds more loosely than `.`, so this reads the member pointer from the row and then
    // applies it to the settings.
    for (const TCustomSetting& setting : kCustomSettings)
        m_choice.settings.*setting.field = GetSetting(setting.id, setting.fallback);
}

void CNewEmfDlg::StoreCustomValues() {
    for (const TCustomSetting& setting : kCustomSettings)
        SetSetting(setting.id, m_choice.settings.*setting.field);
}

void CNewEmfDlg::InitDialog() {
    NewScoreSettings& settings = m_choice.settings;
    int type = GetSetting(kSettingListPosition, 0);

    m_listTexts.clear();
    m_listTypes.clear();
    for (int t = 0; t < kTypeCount; ++t) {
        // With the present prefixes a part is offered types 0 and 1 only: 10, 11 and 16 have the
        // '+' too but lie past the first eight.
        if (!m_newDocument && (t >= kInsertableWithin || !IsInsertable(t)))
            continue;
        m_listTexts.push_back(TypeName(t));
        m_listTypes.push_back(t);
    }

    m_choice.pageLayout.SetDefaults();
    m_choice.pageLayout.SetPaper(kPaperUnset, kPortrait);

    // A remembered type the list doesn't have (an older or damaged setting) starts at the first entry.
    if (!m_newDocument || type < 0 || type >= kTypeCount)
        type = 0;
    // The search can't fail: a new document lists every type, and type 0 is in the part list as
    // well.
    m_listPosition = static_cast<int>(std::find(m_listTypes.begin(), m_listTypes.end(), type) - m_listTypes.begin());
    settings.systemType = type;

    if (!m_newDocument) {
        settings.title = m_scoreTitle;
        settings.composer = m_scoreComposer;
    }
    if (type == kCustomType) {
        // The layout is fetched here directly because the custom numbers come from the settings,
        // not from the template as ApplySystemType would take them.
        GetSystemTemplateLayout(m_choice.layout, m_table, type, m_choice.pageTemplates.GetOrientation() == kLandscape);
        LoadCustomValues();
    } else {
        ApplySystemType(type, true);
    }
    // A remembered or template staff count may lie outside the range the dialog allows.
    settings.stavesPerSystem = std::clamp(settings.stavesPerSystem, kStavesPerSystem.minimum, kStavesPerSystem.maximum);
}

std::string CNewEmfDlg::WindowTitle() const {
    return m_newDocument ? "New Corvanelle Document" : "New Part Settings";
}

std::string CNewEmfDlg::TypeLabel() const {
    return m_newDocument ? "&System Type in Score" : "System Type in Part";
}

int CNewEmfDlg::TypeAtPosition(int position) const {
    if (position < 0 || position >= static_cast<int>(m_listTypes.size()))
        return -1;
    return m_listTypes[static_cast<std::size_t>(position)];
}

void CNewEmfDlg::OnSystemTypeChosen(int position) {
    const int type = TypeAtPosition(position);
    if (type < 0)
        return;
    m_listPosition = position;
    // Stored at once, so the choice is remembered even if the dialog is cancelled. InitDialog
    // reads it back as a type, which works because position and type are equal in both lists; a
    // list with gaps would break that.
    SetSetting(kSettingListPosition, position);
    ApplySystemType(type, false);
    if (type == kCustomType)
        LoadCustomValues();
}

// Copies a type's template into the layout and the settings. False means the table gave no layout:
// the type is then already changed, but the layout and the numbers are still the earlier ones.
// Without `force` the custom type is only recorded, and the caller loads its numbers.
bool CNewEmfDlg::ApplySystemType(int type, bool force) {
    NewScoreSettings& settings = m_choice.settings;
    settings.systemType = type;
    if (type == kCustomType && !force)
        return true;
    TSystemTemplateLayout layout;
    if (!GetSystemTemplateLayout(layout, m_table, type, m_choice.pageTemplates.GetOrientation() == kLandscape))
        return false;
    m_choice.layout = layout;
    // At least 1, so that a template with no staves uses entry 0 below instead of index -1.
    const int staves = std::max<int>(layout.staffCount, 1);
    const TSystemTemplateLayout::TStaff& first = layout.staves[0];
    const TSystemTemplateLayout::TStaff& last = layout.staves[static_cast<std::size_t>(staves - 1)];
    settings.stavesPerSystem = layout.staffCount;
    settings.systemCount = layout.systemsPerPage;
    settings.measuresInSystem = layout.measuresPerSystem;
    // A staff's distance is the space that follows it, so the last staff's is the gap between
    // systems. Distances 300, 300 and 450 give a staff spacing of 300 and a system spacing of 450;
    // with a single staff both come from the same entry.
    settings.staffSpacing = first.distance;
    settings.systemSpacing = last.distance;
    settings.lineSpacing = first.lineSpacing;
    // Resets the whole tables first, so that going from a larger type to a smaller one leaves no
    // values behind in the unused entries.
    settings.firstStaffValues.fill(1);
    settings.secondStaffValues.fill(0);
    const int copied = std::min<int>(layout.staffCount, NewScoreSettings::kStaffTableSize);
    for (int s = 0; s < copied; ++s) {
        settings.firstStaffValues[static_cast<std::size_t>(s)] = layout.staves[static_cast<std::size_t>(s)].value1;
        settings.secondStaffValues[static_cast<std::size_t>(s)] = layout.staves[static_cast<std::size_t>(s)].value2;
    }
    return true;
}

void CNewEmfDlg::SetTempo(std::int32_t beatUnit, std::int32_t dots, std::int32_t beatsPerMinute) {
    m_choice.settings.tempoBeatUnit = beatUnit;
    m_choice.settings.tempoDots = dots;
    m_choice.settings.beatsPerMinute = beatsPerMinute;
}

void CNewEmfDlg::RunPageSetup(const std::function<int(CPageTemplateList&)>& pageSetup) {
    // The page setup works on a copy, so any answer other than 1 leaves the choice untouched.
    CPageTemplateList copy = m_choice.pageTemplates;
    if (pageSetup(copy) != 1)
        return;
    // Compared before the assignment below, after which both orientations would be equal.
    const bool turned = copy.GetOrientation() != m_choice.pageTemplates.GetOrientation();
    m_choice.pageTemplates = copy;
    // The new score's page follows the set's orientation, and with it the values of a listed type: a landscape
    // page holds fewer systems.
    const std::int32_t orientation = copy.GetOrientation() == kLandscape ? kLandscape : kPortrait;
    m_choice.pageLayout.SetPaper(kPaperUnset, orientation);
    // The custom type is left out so that turning the page doesn't replace the user's own numbers.
    if (turned && m_choice.settings.systemType != kCustomType)
        ApplySystemType(m_choice.settings.systemType, true);
}

void CNewEmfDlg::OnOk() {
    NewScoreSettings& settings = m_choice.settings;
    // Systems may not stand closer than the staves within them: 500 and 400 become 500 and 500. It
    // comes first because the layout and the stored settings below use the raised value.
    settings.systemSpacing = std::max(settings.systemSpacing, settings.staffSpacing);
    if (!m_newDocument) {
        const int type = TypeAtPosition(m_listPosition);
        settings.systemType = type < 0 ? 0 : type;
    }
    // A listed type already has its layout from ApplySystemType; only the custom one is built from
    // the numbers.
    if (settings.systemType != kCustomType)
        return;
    TSystemTemplateLayout& layout = m_choice.layout;
    // Bounds the index into the layout's staves, whatever number was entered.
    const int staves = std::clamp(settings.stavesPerSystem, kStavesPerSystem.minimum, kStavesPerSystem.maximum);
    layout.staffCount = static_cast<std::int16_t>(staves);
    layout.systemsPerPage = static_cast<std::int16_t>(settings.systemCount);
    for (int s = 0; s < staves; ++s) {
        TSystemTemplateLayout::TStaff& staff = layout.staves[static_cast<std::size_t>(s)];
        // The reverse of the reading in ApplySystemType: with 2 staves and spacings 317 and 400,
        // staff 0 gets 317 and staff 1, the last, gets 400.
        staff.distance = static_cast<std::uint16_t>(s + 1 < staves ? settings.staffSpacing : settings.systemSpacing);
        staff.staffNumber = static_cast<std::uint8_t>(s);
    }
    // Unlike the list position, the custom numbers are remembered only on OK.
    StoreCustomValues();
}

}  // namespace corv
