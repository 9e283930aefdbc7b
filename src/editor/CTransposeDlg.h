#pragma once
// The Transpose sheet without its window: the choices of the Type page (what to transpose: clef, key or pitch,
// and how), kept between runs in six application settings, and of the Limits page (which bars, staves and
// voice), and the command that runs the transposition on OK as one undoable step. The window over it shows the
// two pages as tabs and reports each user action here.

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace corv {

class CHitList;
class CScoreEditor;
class IPropertiesOwner;

// The Type page's choices as the settings keep them.
struct TransposeSettings {
    static constexpr int kFlags = 0x310;  // bits: 1 enharmonic, 2 adjust stems, 4 symbols, 8 ask, 16 move rests
    static constexpr int kType = 0x311;
    static constexpr int kDirection = 0x312;
    static constexpr int kSemitones = 0x313;
    static constexpr int kOctaves = 0x314;
    static constexpr int kStrategy = 0x315;

    int type = 1;
    int direction = 2;
    int semitones = 0;
    bool enharmonic = false;
    int octaves = 0;
    bool adjustStems = false;
    bool transposeSymbols = true;
    bool askForChordSymbol = false;
    bool moveRests = false;
    int strategy = 1;

    // Without an owner the values stay as they are.
    void Load(const IPropertiesOwner* app);
    void Save(IPropertiesOwner* app) const;
};

class CTransposeRangePage {
public:
    enum Range { kEntireScore = 0, kSelectedArea = 1, kMeasure = 2 };

    int range = kEntireScore;
    int from = 1;
    int through = 1;
    int partChoice = 0;   // 0 "All Parts", then the staves of the part
    int voiceChoice = 0;  // 0 "All Voices", then voices 1..4
    int firstBar = 1;
    int lastBar = 1;
    std::vector<std::string> partNames;  // "All Parts" first

    bool HasSelection() const { return m_selection != nullptr; }
    const CHitList* GetSelection() const { return m_selection.get(); }
    void SetSelection(std::unique_ptr<CHitList> selection);

    bool IsSelectedAreaEnabled() const { return HasSelection(); }
    bool IsFromThroughEnabled() const { return range == kMeasure; }
    bool IsPartEnabled() const { return range != kSelectedArea; }
    // A single staff and a pitch change: only then may one voice be chosen (else "All Voices" is forced).
    bool IsVoiceEnabled(int type) const;
    // After a range, part or type change: the voice falls back to all where it cannot be chosen.
    void UpdateEnabled(int type);
    // The data check on leaving the page: from and through inside the part's bars, through not before from.
    bool Validate() const;

private:
    std::unique_ptr<CHitList> m_selection;
};

class CTransposeTypePage {
public:
    enum Type { kClef = 0, kKey = 1, kPitch = 2 };
    static constexpr int kControlKeyNames = 1089;

    explicit CTransposeTypePage(CTransposeRangePage& limits) : m_limits(limits) {}

    // The settings, the key and clef the music starts with, and the staff that Clef transposes (-1 none).
    void Init(const TransposeSettings& settings, int initialKey, int initialClef, int currentStaff);
    TransposeSettings GetSettings() const;

    // The key's names, for instance "D Major" and "B Minor".
    static std::string MajorName(int key);
    static std::string MinorName(int key);
    std::string GetMajorText() const { return MajorName(key); }
    std::string GetMinorText() const { return MinorName(key); }

    // Type radio clicked: what the page shows for the type left is remembered, that of the type entered restored.
    void SetType(int newType);
    // The scroll bar: clefs 1..9 for Clef; keys -7..7 for Key, the bar's position being minus the key.
    int GetScrollMinimum() const { return type == kClef ? 1 : -7; }
    int GetScrollMaximum() const { return type == kClef ? 9 : 7; }
    int GetScrollPosition() const { return type == kClef ? clef : -key; }
    void SetScrollPosition(int position);
    void LineUp() { SetScrollPosition(GetScrollPosition() - 1); }
    void LineDown() { SetScrollPosition(GetScrollPosition() + 1); }
    void PageUp();
    void PageDown();

    bool IsKeyEnabled() const { return type != kPitch; }
    bool IsOctavesEnabled() const { return type == kClef; }
    bool IsMoveNotesEnabled() const { return type == kKey; }
    bool IsDirectionEnabled() const { return type == kKey && moveNotes; }
    bool IsSemitonesEnabled() const { return type == kPitch; }
    bool IsAskEnabled() const { return transposeSymbols; }

    int type = kKey;
    bool moveNotes = true;
    int direction = 2;  // with moveNotes; 2 closest, 1 up, -1 down
    int semitones = 0;
    bool enharmonic = false;
    int octaves = 0;
    bool adjustStems = false;
    bool transposeSymbols = true;
    bool askForChordSymbol = false;
    bool moveRests = false;
    int strategy = 1;
    int key = 0;
    int clef = 1;
    int initialKey = 0;
    int initialClef = 1;

private:
    CTransposeRangePage& m_limits;
    int m_currentStaff = -1;
    int m_lastKey = 0;
    int m_lastClef = 1;
    int m_keyPartChoice = 0;
    int m_clefPartChoice = 1;
};

// Edit > Transpose on a score editor. Prepare reads the settings and the editor's selection and state into the
// pages; Apply runs the pass as one "Transpose" step. Finish, however the sheet closed, clears the selection.
class CTransposeCommand {
public:
    CTransposeCommand(CScoreEditor& editor, IPropertiesOwner* app);

    void Prepare();
    // OK: clamps octaves and semitones, stores the settings, transposes. False when the pass did nothing.
    bool Apply();
    void Finish();
    // The pass reported notes it could not spell (message 24744 tells the user).
    bool HasFailed() const { return m_failed; }

    CTransposeTypePage& TypePage() { return m_type; }
    CTransposeRangePage& LimitsPage() { return m_limits; }

private:
    CScoreEditor& m_editor;
    IPropertiesOwner* m_app;
    TransposeSettings m_settings;
    CTransposeRangePage m_limits;
    CTransposeTypePage m_type{m_limits};
    bool m_failed = false;
};

}  // namespace corv
