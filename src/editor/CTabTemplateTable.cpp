/*
 * Parses tablature tunings from text into a map keyed by display name, and writes the user's share
 * of that map back out. Load runs Read twice and the order matters, because an entry read later
 * overwrites an earlier one of the same name, its builtIn flag included. Store puts a tuning in as
 * a user entry, which WriteUserCopy then picks up; Match and Find only look entries up.
 */
#include "editor/CTabTemplateTable.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/FileIo.h"

namespace corv {

std::string CTabTemplateTable::DisplayName(std::string written) {
    std::replace(written.begin(), written.end(), '_', ' ');
    return written;
}

std::string CTabTemplateTable::WrittenName(std::string display) {
    std::replace(display.begin(), display.end(), ' ', '_');
    return display;
}

void CTabTemplateTable::Read(const std::string& path, bool builtIn) {
    std::ifstream in(path);
    if (!in)
        return;
    // One template a line; a damaged line is skipped without losing the lines after it.
    for (std::string line; std::getline(in, line);) {
        std::istringstream tokens(line);
        std::string name;
        long long count = 0;
        // A number too large for long long fails to extract, and a smaller one is checked here
        // before the cast to int, so neither can wrap into the valid range.
        if (!(tokens >> name) || !(tokens >> count) || count < 1 || count > kMaxStrings)
            continue;
        std::vector<int> pitches;
        bool complete = true;
        for (long long i = 0; i < count; ++i) {
            long long pitch = 0;
            if (!(tokens >> pitch) || pitch < 0 || pitch > 127) {
                complete = false;
                break;
            }
            pitches.push_back(static_cast<int>(pitch));
        }
        if (!complete)
            continue;
        // Reached only once every key is read, so a damaged line leaves an earlier entry of that
        // name as it was.
        TTemplate& entry = m_entries[DisplayName(name)];
        entry.name = name;
        entry.count = static_cast<int>(count);
        entry.pitches = std::move(pitches);
        entry.builtIn = builtIn;
    }
}

void CTabTemplateTable::Load(const std::string& programCopy, const std::string& userCopy) {
    m_entries.clear();
    Read(programCopy, true);
    Read(userCopy, false);
}

bool CTabTemplateTable::WriteUserCopy(const std::string& userCopy) const {
    std::string text;
    for (const auto& [key, entry] : m_entries) {
        if (entry.builtIn)
            continue;
        text += entry.name + ' ' + std::to_string(entry.count);
        for (int pitch : entry.pitches)
            text += ' ' + std::to_string(pitch);
        text += '\n';
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return WriteFileAtomically(userCopy, {bytes, text.size()});
}

void CTabTemplateTable::Store(const std::string& displayName, const std::vector<int>& pitches, int count) {
    count = std::clamp(count, 1, kMaxStrings);
    TTemplate& entry = m_entries[displayName];
    entry.name = WrittenName(displayName);
    entry.count = count;
    // With count 6 and four pitches given, four are copied and the resize fills the last two with
    // 64; with eight given, the last two are dropped.
    entry.pitches.assign(pitches.begin(), pitches.begin() + std::min<std::ptrdiff_t>(count, std::ssize(pitches)));
    entry.pitches.resize(static_cast<std::size_t>(count), 64);
    entry.builtIn = false;
}

std::string CTabTemplateTable::Match(const std::vector<int>& pitches, int count) const {
    for (const auto& [key, entry] : m_entries) {
        if (count <= 0)
            return key;
        if (entry.count != count || std::ssize(pitches) < count)
            continue;
        // Read and Store both leave exactly entry.count keys in an entry, so this comparison stays
        // within the length checked above.
        if (std::equal(entry.pitches.begin(), entry.pitches.end(), pitches.begin()))
            return key;
    }
    return {};
}

const CTabTemplateTable::TTemplate* CTabTemplateTable::Find(const std::string& displayName) const {
    const auto found = m_entries.find(displayName);
    return found != m_entries.end() ? &found->second : nullptr;
}

}  // namespace corv
