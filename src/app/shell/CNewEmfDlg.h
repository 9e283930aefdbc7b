#pragma once
// The values and rules of the New Document dialog, kept apart from its widget so that what it decides is tested
// without windows. It runs in two modes: for File > New (title, composer, system type and its values, tempo and
// page set-up of a new score) and for adding a part to an open score (only the system type and its values, among
// the types a part can take). The widget (app/main/CNewDocumentDialog.h) binds the settings to its controls and
// calls the handlers below; after OK the caller reads Choice() and hands it to the new-score builder.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/NewScoreBuilder.h"
#include "doctables/CSystemTemplateTable.h"

namespace corv {

class IPropertiesOwner;

class CNewEmfDlg {
public:
    // Application settings the dialog remembers: the last list position and the six values of the custom type.
    static constexpr std::int32_t kSettingListPosition = 0xe0;
    static constexpr std::int32_t kSettingStavesPerSystem = 0xe1;
    static constexpr std::int32_t kSettingSystemCount = 0xe2;
    static constexpr std::int32_t kSettingStaffSpacing = 0xe3;
    static constexpr std::int32_t kSettingSystemSpacing = 0xe4;
    static constexpr std::int32_t kSettingLineSpacing = 0xe5;
    static constexpr std::int32_t kSettingMeasuresInSystem = 0xe6;

    // The page-setup dialog's answer that means Apply; only OK (1) is taken over.
    static constexpr int kPageSetupApply = 20900;

    struct TRange {
        std::int32_t minimum;
        std::int32_t maximum;
    };
    static constexpr TRange kStavesPerSystem{1, 2};
    static constexpr TRange kSystemCount{1, 32};
    static constexpr TRange kMeasuresInSystem{1, 16};
    static constexpr TRange kStaffSpacing{72, 720};
    static constexpr TRange kSystemSpacing{120, 1200};
    static constexpr TRange kLineSpacing{18, 180};

    // The system types in list order; "Custom", the last, is the type whose values the user edits.
    static constexpr int kTypeCount = 18;
    static constexpr int kCustomType = kTypeCount - 1;
    // Display name of a system type, and whether a part can be added with it (part-insert mode lists only those
    // among the first eight).
    static std::string TypeName(int type);
    static bool IsInsertable(int type);

    // `table` is the staff-system template table read for this dialog; `app` holds the remembered settings (may
    // be null: nothing is remembered). The page-template set starts from the application's default paper and
    // orientation.
    CNewEmfDlg(CSystemTemplateTable table, IPropertiesOwner* app, std::int32_t paperKind, std::int32_t orientation);

    // Runs the dialog for a new score: `window` shows it and answers 1 for OK, 2 for Cancel.
    using TWindowRunner = std::function<int(CNewEmfDlg&)>;
    int DoModal(const TWindowRunner& window);
    // Runs it for a part added to a score with this title and composer (shown, not editable).
    int RunForPartInsert(const std::string& scoreTitle, const std::string& scoreComposer, const TWindowRunner& window);

    // The start of the dialog in its mode: the remembered type (or 0), the list, the page layout in portrait, the
    // type's values.
    void InitDialog();

    bool IsNewDocumentMode() const { return m_newDocument; }
    // The texts of the list as shown, and the position of the chosen type in it.
    const std::vector<std::string>& ListTexts() const { return m_listTexts; }
    int ListPosition() const { return m_listPosition; }
    // True while the six values, their spins and the automatic clefs box can be edited (the custom type).
    bool ValuesEditable() const { return m_choice.settings.systemType == kCustomType; }
    // Title, composer and Tempo... are for new scores only.
    bool TitlesEditable() const { return m_newDocument; }
    std::string WindowTitle() const;
    std::string TypeLabel() const;

    // The list's selection changed to `position` (the widget has taken the controls' values first): remembers the
    // position, applies the type; the custom type takes its remembered values.
    void OnSystemTypeChosen(int position);
    // Fills the template layout and the settings from template `type` for the page-template set's orientation,
    // unless the type is the custom one and `force` is off. False when the table has no such template (the values
    // then stay).
    bool ApplySystemType(int type, bool force);

    // Tempo...: the tempo dialog's answer, when it was not cancelled.
    void SetTempo(std::int32_t beatUnit, std::int32_t dots, std::int32_t beatsPerMinute);
    // Page Setup...: `pageSetup` edits a copy of the page-template set and answers its result; only OK replaces
    // the set. The values of the type follow the set's orientation.
    void RunPageSetup(const std::function<int(CPageTemplateList&)>& pageSetup);

    // OK after the controls' values were taken: system spacing at least the staff spacing; for the custom type
    // the template layout from the six values, which are remembered.
    void OnOk();

    NewScoreSettings& Settings() { return m_choice.settings; }
    const TNewScoreChoice& Choice() const { return m_choice; }
    const CSystemTemplateTable& Table() const { return m_table; }

private:
    int TypeAtPosition(int position) const;
    void LoadCustomValues();
    void StoreCustomValues();
    std::int32_t GetSetting(std::int32_t id, std::int32_t fallback) const;
    void SetSetting(std::int32_t id, std::int32_t value);

    CSystemTemplateTable m_table;
    IPropertiesOwner* m_app;
    bool m_newDocument = true;
    std::string m_scoreTitle;
    std::string m_scoreComposer;
    TNewScoreChoice m_choice;
    std::vector<std::string> m_listTexts;
    std::vector<int> m_listTypes;  // the system type of each list position
    int m_listPosition = 0;
};

}  // namespace corv
