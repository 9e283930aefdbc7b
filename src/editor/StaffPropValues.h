#pragma once
// The staff properties dialog's values and rules, without a window: the table of staff types, the choices the
// user makes (visibility, line spacing, measures per line, staff type with its tuning or drum map) with the
// rules that enable the controls, and the apply pass that carries the choices into the part as one undo step.
// The dialog widget shows these values; the score editor fills them from the clicked staff and runs the pass.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/DrumKeyMaps.h"

namespace corv {

class COperationRecorder;
class IStagedProgress;
class CPart;
class CStaff;
class CStaffLayout;

// One row of the staff type list: the list's text, the measures' line count (-1: the tuning's string count),
// bottom-line step and invisible-line mask, and the staff kind.
struct TStaffTypeRow {
    const char* item;
    std::int32_t lines;
    std::int32_t base;
    std::int32_t flag;
    int kind;
};

constexpr int kStaffKindStandard = 0;
constexpr int kStaffKindPercussion = 1;
constexpr int kStaffKindTablature = 2;
constexpr int kStaffTypeCount = 10;
constexpr int kStaffTypeCustomTab = 4;
extern const std::array<TStaffTypeRow, kStaffTypeCount> kStaffTypes;

// The row whose four columns match; 0 without one.
int FindStaffTypeRow(std::int32_t lines, std::int32_t base, std::int32_t flag, int kind);
bool IsTablatureRow(int row);
bool IsPercussionRow(int row);

// A custom tablature tuning: the open string keys, string 1 (the highest) first, and the string count.
struct TTabTuning {
    static constexpr int kMaxStrings = 20;
    std::array<int, kMaxStrings> pitches{76, 71, 67, 62, 57, 52, 64, 64, 64, 64,
                                         64, 64, 64, 64, 64, 64, 64, 64, 64, 64};
    int count = 6;
    // The first `count` keys.
    std::vector<int> Used() const;
    bool operator==(const TTabTuning&) const = default;
};

struct TStaffPropValues {
    // "Apply to:" choices.
    static constexpr int kAllParts = 0;
    static constexpr int kEntirePart = 1;
    static constexpr int kSystemOn = 2;
    static constexpr int kCurrentLine = 3;
    static constexpr int kHide = 0;
    static constexpr int kShow = 1;
    static constexpr int kMinMeasures = 1;
    static constexpr int kMaxMeasures = 20;

    std::string partName;
    int applyTo = kEntirePart;
    bool applyToTouched = false;
    int visibility = 0;
    int showHide = kShow;
    int applyLineSpacing = 0;
    bool lineSpacingAvailable = false;
    int setMeasures = 0;
    std::int32_t measuresPerLine = 4;
    int applyStaffType = 0;
    int typeIndex = 0;
    int convertFingerings = 1;
    bool wasTablature = false;
    TTabTuning tuning;
    TDrumKeyMaps drumMaps{};
    bool drumMapChanged = false;

    // Which controls the user may use, after the rules below.
    struct TEnables {
        bool lineSpacing = false;
        bool hide = false;
        bool show = false;
        bool measures = false;
        bool typeList = false;
        bool convertFingerings = false;
        bool percussionMap = false;
        bool customTab = false;
    };
    TEnables Enables() const;
    // Hiding is never offered for every part: visibility with "All parts" forces Show Staff.
    void ApplyRules();
    // The user chose an "Apply to:" item; later type changes leave it alone.
    void ChooseApplyTo(int index);
    // The user ticked "Apply staff type" or chose a type: until the user picked "Apply to:" once, the change
    // applies to the entire part.
    void TypeChanged();
    // OK asks before hiding a staff (its notation goes) while the preference asks to be told.
    bool AsksBeforeHiding(bool notify) const { return visibility != 0 && showHide == kHide && notify; }
    // Line count of the chosen row's percussion map (the hidden middle line of a two-line staff not counted).
    int PercussionMapLines() const;

    // The values for the staff: its name, drum maps and type; `entry` is the clicked row of a system line (null
    // for a click beside the lines), which offers the line's spacing and preselects Show Staff.
    static TStaffPropValues ForStaff(const CStaff& staff, const CStaffLayout* entry);
};

// Carries the choices into the part, inside one undo group "Staff properties": the range of staves and systems,
// the line spacing, the visibility, the drum map, the staff type, the measures per line, then re-pagination.
// With `keepSpacing` (the document's "Minimize reformating") the bars' widths within each line are kept; without
// it the part is only re-paginated. Reports six steps (one per stage) to `progress` when given. False when a step
// was refused; the recorder's open transaction is then aborted, so the part is as it was.
bool ApplyStaffProperties(COperationRecorder& recorder, CPart& part, CStaff& staff, CStaffLayout* entry,
                          const TStaffPropValues& values, bool keepSpacing, IStagedProgress* progress = nullptr);

}  // namespace corv
