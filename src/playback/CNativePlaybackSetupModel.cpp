/*
 * Keeps an editable list of plug-in paths with one selected index and a changed flag. The list
 * comes in as text through CNativeSoundsPlayer::PluginLines and leaves as text through ListText,
 * which Apply hands to the store callback before it restarts a given player. After each edit the
 * selection is either -1 or a valid index, and the edit methods index the list with it directly.
 */
#include "playback/CNativePlaybackSetupModel.h"

#include <algorithm>
#include <utility>

#include "playback/CNativeSoundsPlayer.h"

namespace corv {

std::string GetDefaultPluginList() {
    return std::string();
}

CNativePlaybackSetupModel::CNativePlaybackSetupModel(const std::string& list)
    : m_entries(CNativeSoundsPlayer::PluginLines(list)) {}

void CNativePlaybackSetupModel::Select(int index) {
    m_selection = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1;
}

void CNativePlaybackSetupModel::Add(const std::string& path) {
    m_entries.push_back(path);
    m_selection = static_cast<int>(m_entries.size()) - 1;
    m_changed = true;
}

void CNativePlaybackSetupModel::Change(const std::string& path) {
    if (m_selection < 0)
        return;
    m_entries[static_cast<std::size_t>(m_selection)] = path;
    m_changed = true;
}

void CNativePlaybackSetupModel::MoveUp() {
    // The instrument stays first: only entries from the third on move up.
    if (m_selection < 2)
        return;
    std::swap(m_entries[static_cast<std::size_t>(m_selection)], m_entries[static_cast<std::size_t>(m_selection - 1)]);
    --m_selection;
}

void CNativePlaybackSetupModel::MoveDown() {
    // With three entries only index 1 can move down: 0 is the instrument and 2 is already last.
    if (m_selection <= 0 || m_selection + 1 >= static_cast<int>(m_entries.size()))
        return;
    std::swap(m_entries[static_cast<std::size_t>(m_selection)], m_entries[static_cast<std::size_t>(m_selection + 1)]);
    ++m_selection;
}

void CNativePlaybackSetupModel::Remove() {
    // The first entry, the instrument, cannot be removed.
    if (m_selection <= 0)
        return;
    m_entries.erase(m_entries.begin() + m_selection);
    // Cleared, since the old index now names the next entry or lies past the end.
    m_selection = -1;
    m_changed = true;
}

void CNativePlaybackSetupModel::DefaultPlugins() {
    std::string defaults = GetDefaultPluginList();
    // PluginLines drops text that has no closing line feed, so a last path without one would be
    // lost.
    if (!defaults.empty() && defaults.back() != '\n')
        defaults += '\n';
    m_entries = CNativeSoundsPlayer::PluginLines(defaults);
    m_selection = -1;
    m_changed = true;
}

std::string CNativePlaybackSetupModel::ListText(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries)
        text += entry + '\n';
    return text;
}

void CNativePlaybackSetupModel::Apply(const std::function<void(const std::string&)>& store,
                                      CNativeSoundsPlayer* player) {
    std::erase_if(m_entries, [](const std::string& entry) { return entry.empty(); });
    // Dropping entries can leave the index past the end: selection 2 of three entries, one of them
    // empty, becomes -1.
    if (m_selection >= static_cast<int>(m_entries.size()))
        m_selection = -1;
    // Stored first, so a player whose list callback reads the stored text loads the new entries.
    store(ListText(m_entries));
    if (player) {
        player->StopEngine();
        player->Close();
        player->Open();
        player->StartEngine();
    }
    m_changed = false;
}

bool CNativePlaybackSetupModel::Ok(const std::function<void(const std::string&)>& store, CNativeSoundsPlayer* player) {
    if (m_changed)
        Apply(store, player);
    return !m_changed;
}

TVstSetupButtons CNativePlaybackSetupModel::Buttons(const CNativeSoundsPlayer* player) const {
    TVstSetupButtons buttons;
    const int count = static_cast<int>(m_entries.size());
    const bool selected = m_selection >= 0;
    buttons.change = selected;
    // These limits mirror the early returns in Remove, MoveUp and MoveDown; change them together.
    buttons.remove = m_selection > 0;
    buttons.moveUp = m_selection >= 2;
    buttons.moveDown = m_selection > 0 && m_selection + 1 < count;
    buttons.apply = m_changed && player != nullptr;
    // Windows are found by plug-in index, so a changed list keeps these off until Apply clears the
    // flag.
    buttons.showEditor = buttons.showParameters = player != nullptr && !m_changed && selected;
    if (player && selected) {
        if (player->IsEditorVisible(m_selection))
            buttons.editorCaption = TVstSetupButtons::kStrHideEditor;
        if (player->AreParametersVisible(m_selection))
            buttons.parametersCaption = TVstSetupButtons::kStrHideParameters;
    }
    return buttons;
}

}  // namespace corv
