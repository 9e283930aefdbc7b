#pragma once
// The settings the new-score dialog collects for a score to be built: titles, the system type, spacing, the
// tempo and two per-staff tables of the chosen template. The dialog owns one; the document keeps a copy for
// the score it creates.

#include <array>
#include <cstdint>
#include <string>

namespace corv {

struct NewScoreSettings {
    static constexpr std::size_t kMaxTitleLength = 15;  // characters of the default title kept
    static constexpr std::size_t kStaffTableSize = 64;

    // Title "Untitled", texts empty, clefs automatic, title and composer in use, a quarter at 120 per minute.
    // The fields without a stated default are set by the dialog before use; they start at 0 here.
    NewScoreSettings();

    // First per-staff table all 1, second all 0 (when a score is created from the record).
    void ResetTables();

    std::string title;
    std::string composer;
    std::int32_t systemType = 0;
    bool insertClefsAutomatically = true;
    std::int32_t lineSpacing = 0;  // 18 to 180
    std::string partName;
    bool useTitle = true;
    bool useComposer = true;
    std::int32_t stavesPerSystem = 0;   // 1 or 2
    std::int32_t systemCount = 0;       // 1 to 32
    std::int32_t measuresInSystem = 0;  // 1 to 16
    std::int32_t staffSpacing = 0;      // 72 to 720
    std::int32_t systemSpacing = 0;     // 120 to 1200
    std::int32_t further = 0;
    std::int32_t tempoBeatUnit = 4;  // note-value code: a quarter
    std::int32_t tempoDots = 0;
    std::int32_t beatsPerMinute = 120;
    std::array<std::int32_t, kStaffTableSize> firstStaffValues{};
    std::array<std::int32_t, kStaffTableSize> secondStaffValues{};
};

}  // namespace corv
