#pragma once
// What the "VST Playback Setup" dialog does, without the window: the working list of plug-in paths (property 1824,
// one a line, the first the instrument), the selection, the changed flag, which buttons are enabled and what the
// editor and parameter buttons say, Apply, and the default list. The dialog shows this and forwards its buttons.

#include <functional>
#include <string>
#include <vector>

namespace corv {

class CNativeSoundsPlayer;

// The default plug-in list: empty, for the program takes no plug-in paths from other programs' settings.
std::string GetDefaultPluginList();

struct TVstSetupButtons {
    static constexpr int kStrShowEditor = 50043;
    static constexpr int kStrHideEditor = 50044;
    static constexpr int kStrShowParameters = 50045;
    static constexpr int kStrHideParameters = 50046;

    bool change = false;
    bool remove = false;
    bool moveUp = false;
    bool moveDown = false;
    bool apply = false;
    bool showEditor = false;
    bool showParameters = false;
    int editorCaption = kStrShowEditor;
    int parametersCaption = kStrShowParameters;

    bool operator==(const TVstSetupButtons&) const = default;
};

class CNativePlaybackSetupModel {
public:
    // `list`: the stored text; text after the last line feed is no entry.
    explicit CNativePlaybackSetupModel(const std::string& list);

    const std::vector<std::string>& Entries() const { return m_entries; }
    // -1: none.
    int Selection() const { return m_selection; }
    void Select(int index);
    bool IsChanged() const { return m_changed; }

    // Add appends the path and selects it; Change replaces the selected entry and keeps it selected. Both mark the
    // list changed, as Remove does. A reorder alone does not: it is stored with the next change.
    void Add(const std::string& path);
    void Change(const std::string& path);
    void MoveUp();
    void MoveDown();
    void Remove();
    // The list becomes the default list, marked changed.
    void DefaultPlugins();

    // Drops empty entries, stores the list as lines, restarts the player when one is open so the new chain plays at
    // once (its failures are not reported), and clears the changed flag.
    void Apply(const std::function<void(const std::string&)>& store, CNativeSoundsPlayer* player);
    // OK: applies a changed list; answers whether the dialog may close (it stays while the list is still changed).
    bool Ok(const std::function<void(const std::string&)>& store, CNativeSoundsPlayer* player);

    // The buttons' states and captions, with `player` the open player or null.
    TVstSetupButtons Buttons(const CNativeSoundsPlayer* player) const;

    // The entries as stored: each followed by a line feed.
    static std::string ListText(const std::vector<std::string>& entries);

private:
    std::vector<std::string> m_entries;
    int m_selection = -1;
    bool m_changed = false;
};

}  // namespace corv
